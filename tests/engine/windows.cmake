# Tests of the Windows engine against the simulated host (included from CMakeLists.txt).
add_library(mirvalo_windows_world STATIC
  ${CMAKE_CURRENT_LIST_DIR}/test_windows_world.h ${CMAKE_CURRENT_LIST_DIR}/test_windows_world.cpp)
target_link_libraries(mirvalo_windows_world PUBLIC mirvalo_engine_windows mirvalo_simhost mirvalo_fake_mcore)
mirvalo_warnings(mirvalo_windows_world)
mirvalo_use_pch(mirvalo_windows_world)

foreach(concern routes connect core verify stress bypass safety recovery events selftest)
  mirvalo_test(test_windows_${concern} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_windows_${concern}.cpp
    DEPS mirvalo_windows_world)
endforeach()
