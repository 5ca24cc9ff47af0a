kavoset_fuzz(apu_state SOURCES ${PROJECT_SOURCE_DIR}/fuzz/apu_state_fuzz.cpp ${PROJECT_SOURCE_DIR}/runtime/core/audio/rtl_apu_machine.cpp
             LIBS kavoset_snes_audio RUNS 300)
