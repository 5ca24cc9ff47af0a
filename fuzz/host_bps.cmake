kavoset_fuzz(host_bps SOURCES ${PROJECT_SOURCE_DIR}/fuzz/host_bps_fuzz.cpp LIBS kavoset_host RUNS 4000)
