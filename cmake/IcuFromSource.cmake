# ICU's common library built from its source (Debian's, by `apt-get source icu`) for
# a build that cannot link the system's, WebAssembly: ICU::uc, with the few items of
# ICU's data that the engine reads (grapheme rules, emoji properties) built in.
# VELLOMAR_ICU_SOURCE is the source's `source` folder; icupkg (Debian's icu-devtools)
# packs the data where the build runs.

file(GLOB icu_common_sources ${VELLOMAR_ICU_SOURCE}/common/*.cpp)
file(GLOB icu_full_data ${VELLOMAR_ICU_SOURCE}/data/in/icudt*l.dat)
if(NOT icu_common_sources OR NOT icu_full_data)
    message(FATAL_ERROR "VELLOMAR_ICU_SOURCE=${VELLOMAR_ICU_SOURCE} holds no ICU source with its data")
endif()
get_filename_component(icu_data_name ${icu_full_data} NAME_WE) # icudt72l
string(REGEX REPLACE "^icudt([0-9]+)l$" "\\1" icu_major ${icu_data_name})
find_program(ICUPKG icupkg PATHS /usr/sbin REQUIRED)

set(icu_items brkitr/char.brk brkitr/res_index.res brkitr/root.res res_index.res pool.res uemoji.icu)
set(icu_data_dir ${CMAKE_CURRENT_BINARY_DIR}/icu-data)
list(JOIN icu_items "\n" icu_item_list)
file(WRITE ${icu_data_dir}/items.txt "${icu_item_list}\n")
add_custom_command(
    OUTPUT ${icu_data_dir}/IcuData.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icu_data_dir}/items/brkitr
    COMMAND ${ICUPKG} -x ${icu_data_dir}/items.txt -d ${icu_data_dir}/items ${icu_full_data}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${icu_data_dir}/${icu_data_name}.dat
    # The root of the break rules names the other rules and dictionaries, which stay out.
    COMMAND ${ICUPKG} -tl --ignore-deps -a ${icu_data_dir}/items.txt -s ${icu_data_dir}/items new
            ${icu_data_dir}/${icu_data_name}.dat
    COMMAND ${CMAKE_COMMAND} -DDAT=${icu_data_dir}/${icu_data_name}.dat -DOUT=${icu_data_dir}/IcuData.cpp
            -DSYMBOL=icudt${icu_major}_dat -P ${CMAKE_CURRENT_LIST_DIR}/IcuDataSource.cmake
    DEPENDS ${icu_full_data} ${CMAKE_CURRENT_LIST_DIR}/IcuDataSource.cmake
    COMMENT "Packing the engine's items of ICU's data")

add_library(vellomar_icuuc STATIC ${icu_common_sources} ${icu_data_dir}/IcuData.cpp)
target_include_directories(vellomar_icuuc SYSTEM PUBLIC ${VELLOMAR_ICU_SOURCE}/common)
target_compile_definitions(vellomar_icuuc PRIVATE U_COMMON_IMPLEMENTATION
                           PUBLIC U_STATIC_IMPLEMENTATION U_CHARSET_IS_UTF8=1 U_USING_ICU_NAMESPACE=0)
target_compile_options(vellomar_icuuc PRIVATE -w) # ICU's code, ICU's warnings
set_target_properties(vellomar_icuuc PROPERTIES CXX_STANDARD 17)
add_library(ICU::uc ALIAS vellomar_icuuc)
