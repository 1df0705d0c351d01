# Gives a shared library target the version record that the control panel reads from the
# library file before loading it. The shipped library carries the project version; test
# libraries carry other versions, or a record of another length (WORDS), to be refused.
#
#   tavrin_version_record(<target> VERSION <major.minor.patch.tweak> [WORDS <count>])
set(TAVRIN_VERSION_RECORD_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../comm/api/VersionRecord.cpp)
cmake_path(NORMAL_PATH TAVRIN_VERSION_RECORD_SOURCE)

function(tavrin_version_record target)
    cmake_parse_arguments(PARSE_ARGV 1 record "" "VERSION;WORDS" "")
    if(NOT record_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
        message(FATAL_ERROR "tavrin_version_record: VERSION must read a.b.c.d")
    endif()
    foreach(number IN ITEMS ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
        if(number GREATER 65535)
            message(FATAL_ERROR "tavrin_version_record: each number must fit 16 bits")
        endif()
    endforeach()
    set(definitions TAVRIN_VERSION_MAJOR=${CMAKE_MATCH_1}u TAVRIN_VERSION_MINOR=${CMAKE_MATCH_2}u
                    TAVRIN_VERSION_PATCH=${CMAKE_MATCH_3}u TAVRIN_VERSION_TWEAK=${CMAKE_MATCH_4}u)
    if(record_WORDS)
        list(APPEND definitions TAVRIN_VERSION_RECORD_WORDS=${record_WORDS})
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT TAVRIN_VERSION_RECORD_SOURCE IN_LIST sources)
        target_sources(${target} PRIVATE ${TAVRIN_VERSION_RECORD_SOURCE})
    endif()
    target_compile_definitions(${target} PRIVATE ${definitions})
endfunction()
