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

# One QtTest executable registered with CTest.
function(mirvalo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test mirvalo_test_support ${ARG_DEPS})
  mirvalo_warnings(${name})
  mirvalo_use_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FATAL_WARNINGS=0;LC_ALL=C.UTF-8"
    TIMEOUT 300)
  foreach(cost IN LISTS MIRVALO_TEST_COSTS)
    if(cost MATCHES "^${name}:([0-9]+)$")
      set_tests_properties(${name} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()
