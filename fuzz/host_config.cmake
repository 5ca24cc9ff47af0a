kavoset_fuzz(host_config SOURCES ${PROJECT_SOURCE_DIR}/fuzz/host_config_fuzz.cpp LIBS kavoset_host RUNS 3000)
