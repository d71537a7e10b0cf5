# Holds the engine's layering and its one door. Every include of a file in core/,
# app/, cli/ or web/ that names one of our files, whether written from the checkout's
# root ("core/cut/X.h") or relative to the file ("../cut/X.h", "X.h"), must name a
# layer that the file may use:
#   core/base/      nothing of ours
#   core/decode/    base/            core/cut/   base/
#   core/write/     base/, decode/   core/pipeline/ (the door) any layer
#   textarea/ (the windows' text area over Scintilla)   the door and base/
#   app/, cli/, web/, win32/         the door and base/, and their own files; the
#                                    windows (app/, win32/) textarea/ too
# The door's own templates over the cutters' output are the engine's: a front end
# hands the door a ResultSink.
# Run as
#   cmake -DSOURCE_DIR=<checkout> -P tests/CheckLayers.cmake
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)

set(may_use_core/base "")
set(may_use_core/decode "core/base|core/decode")
set(may_use_core/cut "core/base|core/cut")
set(may_use_core/write "core/base|core/decode|core/write")
set(may_use_core/pipeline "core/base|core/decode|core/cut|core/write|core/pipeline")
set(may_use_textarea "core/base|core/pipeline|textarea")
set(may_use_app "core/base|core/pipeline|textarea|app")
set(may_use_cli "core/base|core/pipeline|cli")
set(may_use_web "core/base|core/pipeline|web")
set(may_use_win32 "core/base|core/pipeline|textarea|win32")
set(engine_only "core/pipeline/CutTemplates.h|core/pipeline/FormedWriter.h")
set(ours "core/base|core/decode|core/cut|core/write|core/pipeline|textarea|app|cli|web|win32")

set(failures "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.cpp ${SOURCE_DIR}/app/*.h
     ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/cli/*.h ${SOURCE_DIR}/cli/*.cpp ${SOURCE_DIR}/web/*.h ${SOURCE_DIR}/web/*.cpp ${SOURCE_DIR}/win32/*.h
     ${SOURCE_DIR}/win32/*.cpp ${SOURCE_DIR}/textarea/*.h ${SOURCE_DIR}/textarea/*.cpp)
foreach(file IN LISTS files)
    if(NOT file MATCHES "^(core/base|core/decode|core/cut|core/write|core/pipeline|textarea|app|cli|web|win32)/")
        message(FATAL_ERROR "${file} lies in no layer: give its folder a place here")
    endif()
    set(layer ${CMAKE_MATCH_1})
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
        string(REGEX MATCH "[\"<]([^\">]+)[\">]" _ "${line}")
        set(named ${CMAKE_MATCH_1})
        # Written relative to the file, or from the root: what it names in the checkout.
        if(EXISTS ${SOURCE_DIR}/${folder}/${named})
            get_filename_component(target ${SOURCE_DIR}/${folder}/${named} ABSOLUTE)
            file(RELATIVE_PATH target ${SOURCE_DIR} ${target})
        else()
            set(target ${named})
        endif()
        if(NOT target MATCHES "^(${ours})/")
            continue() # the system's, a library's, or made by the build
        endif()
        set(used ${CMAKE_MATCH_1})
        if(NOT used STREQUAL layer AND NOT used MATCHES "^(${may_use_${layer}})$")
            string(APPEND failures "  ${file} (${layer}) includes ${target}\n")
        elseif(layer MATCHES "^(textarea|app|cli|web|win32)$" AND target MATCHES "^(${engine_only})$")
            string(APPEND failures "  ${file} (${layer}) includes ${target}, the engine's own\n")
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "Includes that cross the engine's layers or pass its door:\n${failures}")
endif()
