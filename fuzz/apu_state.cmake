kavoset_fuzz(apu_state SOURCES ${PROJECT_SOURCE_DIR}/fuzz/apu_state_fuzz.cpp
             ${PROJECT_SOURCE_DIR}/host/audio_lock.cpp ${PROJECT_SOURCE_DIR}/runtime/rtl_apu_machine.cpp
             ${PROJECT_SOURCE_DIR}/runtime/state_stream.cpp
             LIBS kavoset_snes_audio RUNS 300)
