# Fails when PROGRAM's own search path for libraries (RPATH or RUNPATH) has an entry
# that is empty or relative: the loader reads either from the current folder. Run as
#   cmake -DPROGRAM=<program> -P tests/CheckLibraryPath.cmake
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "Library r(un)?path: \\[[^]]*\\]" paths "${dynamic}")
foreach(path IN LISTS paths)
    string(REGEX REPLACE "^Library r(un)?path: \\[(.*)\\]$" "\\2" entries "${path}")
    string(REPLACE ":" ";" entries "x${entries}x") # empty entries kept, between the marks
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^x|x$" "" entry "${entry}")
        if(NOT entry MATCHES "^(/|\\$ORIGIN)")
            message(FATAL_ERROR "${PROGRAM} looks for libraries in the current folder: ${path}")
        endif()
    endforeach()
endforeach()
