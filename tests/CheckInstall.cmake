# Installs the build into PREFIX and checks that every file lands where desktops look.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/vellomar bin/vellomar-cli share/applications/vellomar.desktop
             share/icons/hicolor/128x128/apps/vellomar.png share/icons/hicolor/scalable/apps/vellomar.svg
             share/man/man1/vellomar-cli.1.gz share/metainfo/io.github.vellomar.Vellomar.metainfo.xml)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
