// On-screen display composition, the frozen-screen presentation, the
// Screenshot command and the diagnostic PPM picture dumps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Writes a "P6" picture of 0x00RRGGBB pixels (rows `pitch` bytes apart).
bool ppm_write_stream(std::FILE* f, const uint32_t* pixels, int pitch, int width, int height);
// The file is written only when it is (or becomes) a regular file; false with
// the reason in why (when given) otherwise.
bool ppm_write_file(const char* path, const uint32_t* pixels, int pitch, int width, int height,
                    std::string* why = nullptr);
void WritePpm(const char* path, const uint32_t* pixels, int pitch, int width, int height, uint32_t frame,
              bool announce);

struct HostRect;
// The on-screen display over a picture; a piece that would meet `keep_out`
// (a frozen screen's panel) is left out, so the display never covers it.
void ComposeOsd(uint32_t* pixels, int pitch, int width, int height, int divisor, const HostRect* keep_out = nullptr);
void PresentFrozenWithOverlay();
int ComposeStateThumbnail(uint32_t* pixels, int capacity, int* width, int* height);
// `now_seconds` < 0 reads the performance counter.
void RequestScreenshot(double now_seconds = -1.0);

// One presentation's dumps (screenshot switch, picture series and log).
void host_present_dumps(const uint32_t* pixels, int pitch, int width, int height);
// Forgets the switches read, closes the log and forgets which overlay dumps
// were written (tests).
void host_present_dumps_reset();
