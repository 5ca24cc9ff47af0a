kavoset_fuzz(snes_header SOURCES ${PROJECT_SOURCE_DIR}/fuzz/snes_header_fuzz.cpp
             LIBS kavoset_snes kavoset_runtime kavoset_services kavoset_mods kavoset_host kavoset_interp RUNS 3000)
