set(_mods_fuzz_libs kavoset_mods kavoset_runtime kavoset_snes kavoset_host kavoset_services kavoset_interp)
kavoset_fuzz(mods_manifest SOURCES ${PROJECT_SOURCE_DIR}/fuzz/mods_manifest_fuzz.cpp LIBS ${_mods_fuzz_libs} RUNS 1500)
kavoset_fuzz(mods_state SOURCES ${PROJECT_SOURCE_DIR}/fuzz/mods_state_fuzz.cpp LIBS ${_mods_fuzz_libs} RUNS 1000)
kavoset_fuzz(mods_rom_patch SOURCES ${PROJECT_SOURCE_DIR}/fuzz/mods_rom_patch_fuzz.cpp LIBS kavoset_mods kavoset_host
             RUNS 4000)
