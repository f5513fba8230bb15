# The tunnel state model (included from CMakeLists.txt).
mirvalo_library(engine
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/vpn_status.h ${CMAKE_CURRENT_LIST_DIR}/vpn_status.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connection_event.h ${CMAKE_CURRENT_LIST_DIR}/connection_event.cpp
    ${CMAKE_CURRENT_LIST_DIR}/self_test_report.h ${CMAKE_CURRENT_LIST_DIR}/self_test_report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vpn_controller.h ${CMAKE_CURRENT_LIST_DIR}/vpn_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tunnel_watchdog.h ${CMAKE_CURRENT_LIST_DIR}/tunnel_watchdog.cpp
  DEPS
    mirvalo_mcore mirvalo_diag mirvalo_api mirvalo_i18n QCoro6::Core)
# The QML module reads the tunnel's state as a foreign type: its metatypes let the QML compiler and
# qmllint see its properties.
qt_extract_metatypes(mirvalo_engine)
