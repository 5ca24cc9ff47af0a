kavoset_fuzz(rebuild_json SOURCES ${PROJECT_SOURCE_DIR}/fuzz/rebuild_json_fuzz.cpp LIBS kavoset_rebuild_host)
kavoset_fuzz(rebuild_archive SOURCES ${PROJECT_SOURCE_DIR}/fuzz/rebuild_archive_fuzz.cpp LIBS kavoset_rebuild_host
             RUNS 1500)
