kavoset_fuzz(snes_saveload SOURCES ${PROJECT_SOURCE_DIR}/fuzz/snes_saveload_fuzz.cpp
             LIBS kavoset_snes kavoset_runtime kavoset_services kavoset_mods kavoset_host kavoset_interp RUNS 300)
