# The Windows engine: connect and disconnect, routes and adapters, exit verification and the
# watchdog (included from CMakeLists.txt).
mirvalo_library(engine_windows
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pending_step.h ${CMAKE_CURRENT_LIST_DIR}/pending_step.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bypass_script.h ${CMAKE_CURRENT_LIST_DIR}/bypass_script.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcp_probe.h ${CMAKE_CURRENT_LIST_DIR}/tcp_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_commands.h ${CMAKE_CURRENT_LIST_DIR}/engine_commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/journal_store.h ${CMAKE_CURRENT_LIST_DIR}/journal_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_session.h ${CMAKE_CURRENT_LIST_DIR}/core_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/route_rules.h ${CMAKE_CURRENT_LIST_DIR}/route_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tun_adapters.h ${CMAKE_CURRENT_LIST_DIR}/tun_adapters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/route_table.h ${CMAKE_CURRENT_LIST_DIR}/route_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bypass_set.h ${CMAKE_CURRENT_LIST_DIR}/bypass_set.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exit_rules.h ${CMAKE_CURRENT_LIST_DIR}/exit_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exit_probes.h ${CMAKE_CURRENT_LIST_DIR}/exit_probes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connect_rules.h
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_connect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_verify.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_selftest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_vpn_recovery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recovery_journal.h ${CMAKE_CURRENT_LIST_DIR}/recovery_journal.cpp
  DEPS
    mirvalo_engine mirvalo_engine_config mirvalo_routing mirvalo_parental mirvalo_diag mirvalo_api
    mirvalo_mcore mirvalo_i18n QCoro6::Core QCoro6::Network Qt6::Network)
