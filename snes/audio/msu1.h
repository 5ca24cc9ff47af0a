// MSU-1 streaming expansion: a data file the guest seeks in and reads, and
// numbered 44.1 kHz stereo tracks it starts, loops, stops and sets the volume
// of, through $2000-$2007.
#pragma once

#include <cstddef>
#include <cstdint>

// Maps (context, base path, track, out, out size) to a track file path.
using Msu1TrackResolver = bool (*)(void* context, const char* base, unsigned track, char* out, size_t size);

void msu1_init();
void msu1_set_rom_path(const char* path);
bool msu1_enabled();
uint8_t msu1_read(uint16_t address);
void msu1_write(uint16_t address, uint8_t value);
// Adds the playing track to `count` interleaved stereo frames (audio lock held).
void msu1_mix(int16_t* out, int count);
void msu1_set_track_resolver(Msu1TrackResolver resolver, void* context);

// The base path in use (empty when none), for messages and tests.
const char* msu1_base_path();
// The output rate the mixer resamples to; null uses RtlAudioOutputRate.
void msu1_set_output_rate_source(double (*rate)());
