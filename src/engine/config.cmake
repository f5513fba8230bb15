# The entry directory and the rewriting of the core's configuration.
mirvalo_library(engine_config
  SOURCES
    entry_info.h
    entry_directory.h entry_directory.cpp
    host_resolver.h host_resolver.cpp
    core_config.h core_config.cpp
  DEPS
    mirvalo_platform mirvalo_api mirvalo_routing mirvalo_parental nlohmann_json::nlohmann_json)
