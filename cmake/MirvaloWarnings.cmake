# One place for the warning flags every target of ours gets.
function(mirvalo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(MIRVALO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # QCoro coroutines and Qt's generated code live in the same translation units.
  target_compile_options(${target} PRIVATE -fcoroutines)
endfunction()

# A static library of one area of the client, named mirvalo_<area>.
function(mirvalo_library area)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(mirvalo_${area} STATIC ${ARG_SOURCES})
  target_include_directories(mirvalo_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(mirvalo_${area} PUBLIC ${ARG_DEPS})
  mirvalo_warnings(mirvalo_${area})
  mirvalo_use_pch(mirvalo_${area})
endfunction()

# One QtTest executable registered with CTest. SHARES n: ctest runs it as n tests at once, each
# taking its share of the rows of a long table (tests/support/test_share.h); the first keeps the
# name, the others are <name>_share2 … <name>_share<n>.
function(mirvalo_test name)
  cmake_parse_arguments(ARG "" "SHARES" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test mirvalo_test_support ${ARG_DEPS})
  mirvalo_warnings(${name})
  mirvalo_use_pch(${name})
  set(cost 0)
  foreach(entry IN LISTS MIRVALO_TEST_COSTS)
    if(entry MATCHES "^${name}:([0-9]+)$")
      set(cost ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(shares 1)
  if(ARG_SHARES)
    set(shares ${ARG_SHARES})
  endif()
  set(tests)
  foreach(share RANGE 1 ${shares})
    set(test ${name})
    if(share GREATER 1)
      set(test ${name}_share${share})
    endif()
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FATAL_WARNINGS=0;LC_ALL=C.UTF-8;MIRVALO_TEST_SHARE=${share}/${shares}"
      TIMEOUT 300 COST ${cost})
    list(APPEND tests ${test})
  endforeach()
  # Helpers that add to a test's properties reach every share through this.
  set_target_properties(${name} PROPERTIES MIRVALO_TESTS "${tests}")
endfunction()
