# Tests of the tunnel state model (included from CMakeLists.txt).
mirvalo_test(test_vpn_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_vpn_controller.cpp DEPS mirvalo_engine)
mirvalo_test(test_tunnel_watchdog SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tunnel_watchdog.cpp DEPS mirvalo_engine)
