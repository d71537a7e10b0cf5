# Unpacks the Debian package DEB into WORK without installing it, and checks its
# layout and that vellomar-cli runs from it. scripts/package runs it on the package
# it builds.
include(${CMAKE_CURRENT_LIST_DIR}/InstalledFiles.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/root")
execute_process(COMMAND dpkg-deb -x "${DEB}" "${WORK}/root" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x failed: ${result}")
endif()

set(root "${WORK}/root/usr")
foreach(file IN LISTS VELLOMAR_PACKAGE_FILES)
    if(NOT EXISTS "${root}/${file}")
        message(FATAL_ERROR "not in the package: ${file}")
    endif()
endforeach()

execute_process(COMMAND "${root}/bin/vellomar-cli" --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version MATCHES "^vellomar-cli [0-9]")
    message(FATAL_ERROR "vellomar-cli --version from the package: ${result} ${version}")
endif()
file(WRITE "${WORK}/a.txt" "abcdefghij\r\nklmnop\r\nqrstuvwxy\r\n")
execute_process(COMMAND "${root}/bin/vellomar-cli" -q -w 10 "${WORK}/a.txt" RESULT_VARIABLE result)
file(READ "${WORK}/a.txt处理后.txt" output HEX)
# abcdefghij CR LF klmnopqrst CR LF uvwxy CR LF
if(NOT result EQUAL 0 OR NOT output STREQUAL "6162636465666768696a0d0a6b6c6d6e6f70717273740d0a75767778790d0a")
    message(FATAL_ERROR "vellomar-cli from the package: ${result} '${output}'")
endif()
file(REMOVE_RECURSE "${WORK}")
