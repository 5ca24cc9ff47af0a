kavoset_fuzz(host_keybinds SOURCES ${PROJECT_SOURCE_DIR}/fuzz/host_keybinds_fuzz.cpp LIBS kavoset_host SDL3::SDL3
             RUNS 2000)
