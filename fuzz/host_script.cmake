kavoset_fuzz(host_script SOURCES ${PROJECT_SOURCE_DIR}/fuzz/host_script_fuzz.cpp
             LIBS kavoset_host kavoset_host_video kavoset_launcher kavoset_services kavoset_mods kavoset_runtime
                  kavoset_snes kavoset_host SDL3::SDL3 RUNS 3000)
