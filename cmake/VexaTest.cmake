# ctest entries of the project. Every entry carries a time limit, so a hang
# fails within seconds under the entry's own name instead of stalling the
# whole run; entries that share folders, registry keys, class registrations
# or fixed ports name a common resource lock, so `ctest -j` never runs them
# at the same time.
#
#   vexa_add_test(NAME name COMMAND program [args...] TIMEOUT seconds
#                 [RESOURCE_LOCK lock...] [RUN_SERIAL]
#                 [ENVIRONMENT VAR=value...] [WORKING_DIRECTORY folder])
#
# Shared lock names: "installation" (classes registered in the prefix and
# the installer's folders), "click_count_port" (port 80), "url_handlers"
# (the prefix's http handler), "notices" (the notice place on the screen)
# and "screen" (tests that read what is on the screen, through screenshots
# or the window under the pointer, and tests that put top-most or
# full-screen windows over it).
#
# Choose the timeout from the measured run time: about three times the
# normal time, and for programs run under Wine never under 180 seconds (a
# cold Wine start on a loaded two-core machine has taken 45 of them).
include_guard(GLOBAL)

function(vexa_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 ARG "RUN_SERIAL" "NAME;TIMEOUT;WORKING_DIRECTORY"
                          "COMMAND;RESOURCE_LOCK;ENVIRONMENT")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "vexa_add_test(${ARG_NAME}): unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_NAME)
        message(FATAL_ERROR "vexa_add_test: NAME is required")
    endif()
    if(NOT ARG_COMMAND)
        message(FATAL_ERROR "vexa_add_test(${ARG_NAME}): COMMAND is required")
    endif()
    if(NOT DEFINED ARG_TIMEOUT)
        message(FATAL_ERROR "vexa_add_test(${ARG_NAME}): TIMEOUT seconds is required, so that a hang fails fast")
    endif()
    # ctest reads 0 as "no limit": refuse it along with anything not a count.
    if(NOT ARG_TIMEOUT MATCHES "^[1-9][0-9]*$")
        message(FATAL_ERROR "vexa_add_test(${ARG_NAME}): TIMEOUT must be a positive number of seconds, not '${ARG_TIMEOUT}'")
    endif()

    set(where)
    if(ARG_WORKING_DIRECTORY)
        set(where WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}")
    endif()
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND} ${where})
    set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    if(ARG_RESOURCE_LOCK)
        set_tests_properties(${ARG_NAME} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    if(ARG_RUN_SERIAL)
        set_tests_properties(${ARG_NAME} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(ARG_ENVIRONMENT)
        set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
endfunction()

# Refuses a configuration in which a list file of the project adds a ctest
# entry with a bare add_test (an entry without a time limit). Called once by
# the top-level list file.
function(vexa_check_no_bare_add_test)
    # The project's own folders only: build folders (a Wine prefix among
    # them) are large and hold nothing of ours.
    file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/*")
    set(lists "${CMAKE_SOURCE_DIR}/CMakeLists.txt")
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${child}" AND NOT child MATCHES "^(build|\\.)")
            file(GLOB_RECURSE found LIST_DIRECTORIES false
                 "${CMAKE_SOURCE_DIR}/${child}/CMakeLists.txt" "${CMAKE_SOURCE_DIR}/${child}/*.cmake")
            list(APPEND lists ${found})
        endif()
    endforeach()
    foreach(list IN LISTS lists)
        file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${list}")
        # Third-party sources keep their own lists; this module is the one
        # place that may call add_test.
        if(relative MATCHES "^third_party/src/" OR relative STREQUAL "cmake/VexaTest.cmake")
            continue()
        endif()
        file(STRINGS "${list}" calls REGEX "^[ \t]*add_test[ \t]*\\(")
        if(calls)
            message(FATAL_ERROR "${relative} calls add_test: use vexa_add_test, which requires a TIMEOUT")
        endif()
    endforeach()
endfunction()
