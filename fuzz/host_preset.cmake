kavoset_fuzz(host_preset SOURCES ${PROJECT_SOURCE_DIR}/fuzz/host_preset_fuzz.cpp
             LIBS kavoset_host_video kavoset_host kavoset_services SDL3::SDL3 OpenGL::GL RUNS 3000)
