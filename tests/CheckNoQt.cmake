# Fails when PROGRAM needs a Qt library to run: the engine below the door is
# standard C++, and builds where Qt does not. Run as
#   cmake -DPROGRAM=<program> -P tests/CheckNoQt.cmake
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "ldd ${PROGRAM} failed")
endif()
if(libraries MATCHES "libQt[^ ]*")
    message(FATAL_ERROR "${PROGRAM} needs ${CMAKE_MATCH_0}")
endif()
