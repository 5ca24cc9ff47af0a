kavoset_fuzz(ppu_render SOURCES ${PROJECT_SOURCE_DIR}/fuzz/ppu_render_fuzz.cpp
             LIBS kavoset_snes_video RUNS 300)
