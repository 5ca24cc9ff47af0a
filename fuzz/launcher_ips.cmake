kavoset_fuzz(launcher_ips SOURCES ${PROJECT_SOURCE_DIR}/fuzz/launcher_ips_fuzz.cpp LIBS kavoset_launcher)
