# The include root of the source tree that holds `dir`. Every project include
# names its folder from that root ("core/StrUtils.h", "download/TVGuidePool.h"),
# so the top of a file shows which layers it uses.
function(quovix_tree_root out dir)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${dir})
  foreach(_root Shared/src AutoUpdate/src exeexchange toolbar tools src)
    if(_rel STREQUAL _root OR _rel MATCHES "^${_root}/")
      set(${out} ${CMAKE_SOURCE_DIR}/${_root} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${dir} lies in no source tree")
endfunction()

# quovix_publish_root(TARGET [DIR]): the target's users include its headers from
# the root of its tree (DIR defaults to the current folder).
function(quovix_publish_root target)
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 1)
    set(_dir ${ARGV1})
  endif()
  quovix_tree_root(_root ${_dir})
  target_include_directories(${target} PUBLIC ${_root})
endfunction()

# quovix_add_library(NAME DIR [DEPS ...]): one static library per source folder,
# so a folder under construction cannot break the others.
function(quovix_add_library name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${_src})
  quovix_publish_root(${name} ${dir})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# The include roots of the test trees: tests/src (with the helpers in support/),
# tests/Shared and tests/tools.
set(QUOVIX_TEST_ROOTS ${CMAKE_SOURCE_DIR}/tests/src ${CMAKE_SOURCE_DIR}/tests/Shared ${CMAKE_SOURCE_DIR}/tests/tools)

# quovix_add_test(NAME LABEL label SOURCES ... [LIBS ...]): a GoogleTest program,
# its cases discovered when ctest runs.
function(quovix_add_test name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${QUOVIX_TEST_ROOTS})
  target_compile_definitions(${name} PRIVATE QUOVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             QUOVIX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # End-to-end cases run whole programs under their own X server with waits
  # bounded for one such run at a time; two side by side on a 2-core machine
  # now and then overran them.
  if(A_LABEL STREQUAL "e2e")
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${A_LABEL} ${serial})
endfunction()

# quovix_add_bench(NAME SOURCES ... [LIBS ...])
# A test program run as one CTest case inside dbus-run-session, so it talks to
# a fake service on a private bus, never to the desktop's. FAKE names the
# define and the fake's target (FAKE_NOTIFICATIONS quovix_fake_notifications).
function(quovix_add_bus_test name)
  cmake_parse_arguments(A "" "TEST;LABEL" "SOURCES;LIBS;FAKE;ENVIRONMENT" ${ARGN})
  list(GET A_FAKE 0 define)
  list(GET A_FAKE 1 fake)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${QUOVIX_TEST_ROOTS})
  target_compile_definitions(${name} PRIVATE ${define}="$<TARGET_FILE:${fake}>")
  add_dependencies(${name} ${fake})
  find_program(DBUS_RUN_SESSION dbus-run-session REQUIRED)
  add_test(NAME ${A_TEST} COMMAND ${DBUS_RUN_SESSION} -- $<TARGET_FILE:${name}>)
  set_tests_properties(${A_TEST} PROPERTIES LABELS ${A_LABEL} TIMEOUT 120)
  if(A_ENVIRONMENT)
    set_tests_properties(${A_TEST} PROPERTIES ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
endfunction()

function(quovix_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  target_compile_definitions(${name} PRIVATE QUOVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# Every CMakeLists.txt in the immediate subfolders of the current one.
macro(quovix_add_subdirs)
  file(GLOB _subs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_s ${_subs})
    if(IS_DIRECTORY ${_s} AND EXISTS ${_s}/CMakeLists.txt)
      add_subdirectory(${_s})
    endif()
  endforeach()
endmacro()
