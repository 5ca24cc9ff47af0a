kavoset_fuzz(rebuild_json SOURCES ${PROJECT_SOURCE_DIR}/fuzz/rebuild_json_fuzz.cpp LIBS kavoset_host_rebuild)
kavoset_fuzz(rebuild_archive SOURCES ${PROJECT_SOURCE_DIR}/fuzz/rebuild_archive_fuzz.cpp LIBS kavoset_host_rebuild
             RUNS 1500)
