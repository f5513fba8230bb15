# The Windows engine: connect and disconnect, routes and adapters, exit verification and the
# watchdog (included from CMakeLists.txt).
mirvalo_library(engine_windows
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pending_step.h ${CMAKE_CURRENT_LIST_DIR}/pending_step.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bypass_script.h ${CMAKE_CURRENT_LIST_DIR}/bypass_script.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp_probe.h ${CMAKE_CURRENT_LIST_DIR}/tcp_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_connect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_routes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_verify.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_recovery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recovery_journal.h ${CMAKE_CURRENT_LIST_DIR}/recovery_journal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/v6_block.h
  DEPS
    mirvalo_engine mirvalo_engine_config mirvalo_routing mirvalo_parental mirvalo_diag mirvalo_api
    mirvalo_mcore mirvalo_i18n QCoro6::Core QCoro6::Network Qt6::Network)
