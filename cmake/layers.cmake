# The folders of src/ as libraries in one order, and the check that holds every #include to it.
#
# deadkeys_layer(<target> <folder> [<lower target>...] [HOST]) makes the library of
# src/<folder> (an interface library when the folder holds only headers), linked to the lower
# ones. Its sources may include its own folder and the folders of everything below it; only a
# HOST folder may include the platform's own headers.

set(DEADKEYS_PLATFORM_HEADERS
  "unistd.h" "fcntl.h" "termios.h" "poll.h" "dirent.h" "pwd.h" "grp.h" "pthread.h" "signal.h"
  "sys/" "windows.h" "io.h" "conio.h")

function(deadkeys_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "HOST" "" "")
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "/(main|kbdtable_main)\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${LAYER_UNPARSED_ARGUMENTS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${LAYER_UNPARSED_ARGUMENTS})
  endif()
  deadkeys_allowed_below(allowed ${LAYER_UNPARSED_ARGUMENTS})
  list(APPEND allowed ${folder})
  set_property(GLOBAL PROPERTY DEADKEYS_ALLOWED_${target} ${allowed})
  deadkeys_rule(${allowed} FILES ${sources} ${headers})
  if(LAYER_HOST)
    set_property(GLOBAL APPEND PROPERTY DEADKEYS_HOST_FILES ${sources} ${headers})
  endif()
endfunction()

# The folders that the given layer targets (and everything below them) hold.
function(deadkeys_allowed_below out)
  set(allowed "")
  foreach(lower ${ARGN})
    get_property(lower_allowed GLOBAL PROPERTY DEADKEYS_ALLOWED_${lower})
    list(APPEND allowed ${lower_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# Files outside the layers (the front ends), held to what the given layer targets may include.
function(deadkeys_entry_files)
  cmake_parse_arguments(PARSE_ARGV 0 ENTRY "" "" "FILES;BELOW")
  deadkeys_allowed_below(allowed ${ENTRY_BELOW})
  deadkeys_rule(${allowed} FILES ${ENTRY_FILES})
endfunction()

function(deadkeys_rule)
  cmake_parse_arguments(PARSE_ARGV 0 RULE "" "" "FILES")
  string(REPLACE ";" "," allowed "${RULE_UNPARSED_ARGUMENTS}")
  set(rule "")
  foreach(file ${RULE_FILES})
    string(APPEND rule "${file}|${allowed}\n")
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY DEADKEYS_INCLUDE_RULES "${rule}")
  set_property(GLOBAL APPEND PROPERTY DEADKEYS_CHECKED_FILES ${RULE_FILES})
endfunction()

# Writes the rules and checks them on every build where a source changed.
function(deadkeys_include_check)
  get_property(rules GLOBAL PROPERTY DEADKEYS_INCLUDE_RULES)
  get_property(files GLOBAL PROPERTY DEADKEYS_CHECKED_FILES)
  get_property(host_files GLOBAL PROPERTY DEADKEYS_HOST_FILES)
  set(rules_file ${PROJECT_BINARY_DIR}/include_rules.txt)
  set(host_list "")
  foreach(file ${host_files})
    string(APPEND host_list "${file}\n")
  endforeach()
  file(WRITE ${rules_file} "${rules}")
  file(WRITE ${PROJECT_BINARY_DIR}/include_host_files.txt "${host_list}")
  string(REPLACE ";" "," platform_headers "${DEADKEYS_PLATFORM_HEADERS}")
  set(stamp ${PROJECT_BINARY_DIR}/include_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES=${rules_file} -DHOST_FILES=${PROJECT_BINARY_DIR}/include_host_files.txt
            -DPLATFORM_HEADERS=${platform_headers} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR}/src
            -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${rules_file} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking that every #include points down the layers"
    VERBATIM)
  add_custom_target(deadkeys_include_check ALL DEPENDS ${stamp})
endfunction()
