# Scintilla's own Win32 layer, from the scintilla folder of Debian's source of SciTE
# (VELLOMAR_SCINTILLA_SOURCE, which scripts/windows fetches with apt-get source), as a
# static library: the Win32 window's text area. Built as its own makefile builds it,
# with its own warnings.
set(VELLOMAR_SCINTILLA_SOURCE "" CACHE PATH "The scintilla folder of Debian's SciTE source")
if(NOT EXISTS "${VELLOMAR_SCINTILLA_SOURCE}/win32/ScintillaWin.cxx")
    message(FATAL_ERROR "VELLOMAR_SCINTILLA_SOURCE must name the scintilla folder of SciTE's source")
endif()
file(GLOB scintilla_sources CONFIGURE_DEPENDS ${VELLOMAR_SCINTILLA_SOURCE}/src/*.cxx)
add_library(vellomar_scintilla STATIC ${scintilla_sources} ${VELLOMAR_SCINTILLA_SOURCE}/win32/HanjaDic.cxx
            ${VELLOMAR_SCINTILLA_SOURCE}/win32/PlatWin.cxx ${VELLOMAR_SCINTILLA_SOURCE}/win32/ScintillaWin.cxx)
target_include_directories(vellomar_scintilla SYSTEM PUBLIC ${VELLOMAR_SCINTILLA_SOURCE}/include
                           PRIVATE ${VELLOMAR_SCINTILLA_SOURCE}/src)
target_compile_features(vellomar_scintilla PRIVATE cxx_std_17)
target_compile_definitions(vellomar_scintilla PRIVATE NDEBUG)
target_link_libraries(vellomar_scintilla PUBLIC gdi32 user32 imm32 ole32 uuid oleaut32 msimg32)
