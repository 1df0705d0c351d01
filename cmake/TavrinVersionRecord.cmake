# Gives a shared library target the version record that the control panel reads from the
# library file before loading it. The shipped library carries the project version; test
# libraries carry other versions, or a record of another length (WORDS), to be refused.
#
#   tavrin_version_record(<target> VERSION <major.minor.patch.tweak> [WORDS <count>]
#                         [DESCRIPTION <text>])
#
# On Linux the record is an ELF note (comm/api/VersionRecord.cpp). On Windows it is a real
# VERSIONINFO resource (platform/win/VersionResource.rc.in), whose root block is the same
# 52-byte record; DESCRIPTION is its file description (default: the project's).
set(TAVRIN_VERSION_RECORD_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../comm/api/VersionRecord.cpp)
cmake_path(NORMAL_PATH TAVRIN_VERSION_RECORD_SOURCE)
set(TAVRIN_VERSION_RESOURCE_TEMPLATE
    ${CMAKE_CURRENT_LIST_DIR}/../platform/win/VersionResource.rc.in)
cmake_path(NORMAL_PATH TAVRIN_VERSION_RESOURCE_TEMPLATE)

function(tavrin_version_record target)
    cmake_parse_arguments(PARSE_ARGV 1 record "" "VERSION;WORDS;DESCRIPTION" "")
    if(NOT record_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
        message(FATAL_ERROR "tavrin_version_record: VERSION must read a.b.c.d")
    endif()
    foreach(number IN ITEMS ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
        if(number GREATER 65535)
            message(FATAL_ERROR "tavrin_version_record: each number must fit 16 bits")
        endif()
    endforeach()
    if(WIN32)
        if(record_WORDS)
            message(FATAL_ERROR "tavrin_version_record: a version resource has no WORDS")
        endif()
        _tavrin_version_resource(${target} ${record_VERSION} "${record_DESCRIPTION}")
        return()
    endif()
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

# The resource script of one target: its numbers and description filled in now, its file name
# once the build knows it.
function(_tavrin_version_resource target version description)
    if(NOT description)
        set(description "${PROJECT_DESCRIPTION}")
    endif()
    set(TAVRIN_RC_VERSION ${version})
    string(REPLACE "." "," TAVRIN_RC_VERSION_COMMAS ${version})
    set(TAVRIN_RC_DESCRIPTION "${description}")
    set(TAVRIN_RC_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${TAVRIN_VERSION_RESOURCE_TEMPLATE} ${resource}.in @ONLY)
    file(GENERATE OUTPUT ${resource} INPUT ${resource}.in)
    target_sources(${target} PRIVATE ${resource})
endfunction()
