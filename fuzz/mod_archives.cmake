set(_mod_archive_fuzz_libs kavoset_mods kavoset_runtime kavoset_snes kavoset_host kavoset_services kavoset_interp)
kavoset_fuzz(mods_inflate SOURCES ${PROJECT_SOURCE_DIR}/fuzz/mods_inflate_fuzz.cpp LIBS ${_mod_archive_fuzz_libs}
             RUNS 20000)
kavoset_fuzz(mods_archive SOURCES ${PROJECT_SOURCE_DIR}/fuzz/mods_archive_fuzz.cpp LIBS ${_mod_archive_fuzz_libs}
             RUNS 1500)
