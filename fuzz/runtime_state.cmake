kavoset_fuzz(runtime_state SOURCES ${PROJECT_SOURCE_DIR}/fuzz/runtime_state_fuzz.cpp
             LIBS kavoset_runtime kavoset_snes kavoset_host kavoset_services kavoset_mods kavoset_launcher
             RUNS 3000)
