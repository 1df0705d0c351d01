# The one way a CMakeLists picks the sources of the system being built.
#
#   tavrin_system_sources(<variable> <pattern>... [LINUX_ONLY <pattern>...]
#                         [WINDOWS_ONLY <pattern>...])
#
# Sets <variable> to the files that the patterns match (globs, relative to the current source
# folder or absolute), for this system:
# - A file whose name ends in "Windows.cpp" is the Windows twin of the file of the same name
#   without "Windows": on Windows it stands in for that file, on Linux it is left out. A twin
#   without a Linux file is simply Windows-only.
# - Files that LINUX_ONLY matches are taken on Linux and left out on Windows; files that
#   WINDOWS_ONLY matches, the other way round.
# The result is sorted, so that it does not depend on the order of the patterns.
function(tavrin_system_sources variable)
    cmake_parse_arguments(PARSE_ARGV 1 picked "" "" "LINUX_ONLY;WINDOWS_ONLY")
    _tavrin_glob(sources ${picked_UNPARSED_ARGUMENTS})
    _tavrin_glob(linux_only ${picked_LINUX_ONLY})
    _tavrin_glob(windows_only ${picked_WINDOWS_ONLY})
    if(WIN32)
        list(APPEND sources ${windows_only})
        set(left_out ${linux_only})
        foreach(file IN LISTS sources)
            if(file MATCHES "^(.*)Windows\\.cpp$")
                list(APPEND left_out ${CMAKE_MATCH_1}.cpp)
            endif()
        endforeach()
    else()
        list(APPEND sources ${linux_only})
        set(left_out ${windows_only})
        foreach(file IN LISTS sources)
            if(file MATCHES "Windows\\.cpp$")
                list(APPEND left_out ${file})
            endif()
        endforeach()
    endif()
    if(left_out)
        list(REMOVE_ITEM sources ${left_out})
    endif()
    list(REMOVE_DUPLICATES sources)
    list(SORT sources)
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# The files the patterns match, as absolute paths without "..".
function(_tavrin_glob variable)
    set(files "")
    foreach(pattern IN LISTS ARGN)
        if(NOT IS_ABSOLUTE ${pattern})
            set(pattern ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
        endif()
        file(GLOB matched CONFIGURE_DEPENDS ${pattern})
        foreach(file IN LISTS matched)
            cmake_path(NORMAL_PATH file)
            list(APPEND files ${file})
        endforeach()
    endforeach()
    set(${variable} ${files} PARENT_SCOPE)
endfunction()
