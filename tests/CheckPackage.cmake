# Builds the Debian package from BUILD_DIR, unpacks it into WORK without installing
# it, and checks its layout and that vellomar-cli runs from it.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/root")
execute_process(COMMAND cpack -G DEB -B "${WORK}" WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE result OUTPUT_QUIET)
file(GLOB debs "${WORK}/vellomar_*_*.deb")
list(LENGTH debs count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made no package: ${result}")
endif()
execute_process(COMMAND dpkg-deb -x ${debs} "${WORK}/root" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x failed: ${result}")
endif()

set(root "${WORK}/root/usr")
foreach(file bin/vellomar bin/vellomar-cli share/applications/vellomar.desktop
             share/metainfo/io.github.vellomar.Vellomar.metainfo.xml
             share/man/man1/vellomar.1.gz share/man/man1/vellomar-cli.1.gz
             share/bash-completion/completions/vellomar-cli
             share/doc/vellomar/copyright share/doc/vellomar/changelog.gz
             share/icons/hicolor/scalable/apps/vellomar.svg)
    if(NOT EXISTS "${root}/${file}")
        message(FATAL_ERROR "not in the package: ${file}")
    endif()
endforeach()
foreach(size 16 24 32 48 64 128 256)
    if(NOT EXISTS "${root}/share/icons/hicolor/${size}x${size}/apps/vellomar.png")
        message(FATAL_ERROR "no ${size}-pixel icon in the package")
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
