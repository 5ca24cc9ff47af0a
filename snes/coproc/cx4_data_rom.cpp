// CX4 data ROM: built from closed forms at load; an optional file only
// cross-checks it, and where the two differ the file wins.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "snes/coproc/cx4_internal.h"
#include "snes/coproc/snes_file_names.h"
#include "base/player_files.h"

static uint64_t isqrt_exact(uint64_t v) {
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
  // Newton from the float estimate, then settle on the exact floor.
  if (r > 0) r = (r + v / r) / 2;
  while (r * r > v) r--;
  while ((r + 1) * (r + 1) <= v) r++;
  return r;
}

static uint32_t floor24(double v) { return static_cast<uint32_t>(static_cast<int64_t>(std::floor(v))) & 0xFFFFFF; }

void cx4_synthesize_data_rom(Cx4* c) {
  if (!c) return;
  uint32_t* t = c->data_rom;
  t[0] = 0xFFFFFF;
  for (uint32_t i = 1; i < 256; i++) t[i] = (0x800000u / i) & 0xFFFFFF;
  t[256] = 0;
  for (uint32_t i = 257; i < 512; i++) t[i] = static_cast<uint32_t>(isqrt_exact(uint64_t(i - 256) << 40)) & 0xFFFFFF;
  for (int j = 0; j < 128; j++) {
    t[512 + j] = floor24(std::sin(j * M_PI / 256.0) * 16777216.0);
    t[640 + j] = floor24(std::asin(j / 128.0) * 5340353.715440872);
    if (j == 64) {
      t[768 + j] = 0x10000;
      t[896 + j] = 11863283;
    } else {
      t[768 + j] = floor24(std::tan(j * M_PI / 256.0) * 65536.0);
      double cv = std::floor(std::cos(j * M_PI / 256.0) * 16777216.0);
      t[896 + j] = cv >= 16777215.0 ? 0xFFFFFF : (static_cast<uint32_t>(cv) & 0xFFFFFF);
    }
  }
  c->data_rom_ready = 1;
}

int cx4_verify_against_file(Cx4* c, const char* path) {
  if (!c || !path || !path[0]) return 0;
  std::string why;
  std::FILE* f = FopenPlayerFile(path, (size_t)-1, &why);
  if (!f) {
    SayPlayerFileRefused("[cx4]", path, why, nullptr);
    return 0;
  }
  uint8_t buf[kCx4DataRomFileBytes];
  size_t got = std::fread(buf, 1, sizeof buf, f);
  uint8_t extra;
  bool longer = got == sizeof buf && std::fread(&extra, 1, 1, f) == 1;
  long size = static_cast<long>(got);
  if (longer && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::fclose(f);
  // A file of another size is some other image: trusting its first 3,072
  // bytes would replace good constants with garbage.
  if (got != sizeof buf || longer) {
    std::fprintf(stderr, "[cx4] %s is %u bytes, expected 3072 \xE2\x80\x94 ignoring\n", path,
                 static_cast<unsigned>(size));
    return 0;
  }
  uint32_t file[1024];
  uint32_t diff = 0, first = 0;
  for (uint32_t i = 0; i < 1024; i++) {
    file[i] = buf[3 * i] | buf[3 * i + 1] << 8 | buf[3 * i + 2] << 16;
    if (file[i] != c->data_rom[i] && diff++ == 0) first = i;
  }
  if (diff == 0) {
    std::fprintf(stderr, "[cx4] data ROM synthesis VERIFIED bit-exact against %s (1024/1024)\n", path);
    return 1;
  }
  std::fprintf(stderr,
               "\n[cx4] ***  SYNTHESIS MISMATCH  ***\n[cx4] %u of 1024 synthesized entries differ from %s (first at "
               "%u:\n[cx4] synth=%#08x file=%#08x). Trusting the FILE and continuing.\n",
               diff, path, first, c->data_rom[first], file[first]);
  std::fprintf(stderr,
               "[cx4] The closed-form model disagrees with this platform's maths library.\n"
               "[cx4] Please report this with the platform and the index above.\n\n");
  std::memcpy(c->data_rom, file, sizeof file);
  return 1;
}

static int try_names(Cx4* c, const std::string& path) {
  return snes_try_name_variants(path, [c](const std::string& p) { return cx4_verify_against_file(c, p.c_str()); });
}

int cx4_load_firmware(Cx4* c, const char* rom_path) {
  if (!c) return 0;
  cx4_synthesize_data_rom(c);
  const char* env = std::getenv("RERIRERIRU_CX4_ROM");
  if (env && env[0] && try_names(c, env)) return 1;
  static const char* const kNames[] = {"cx4.rom", "cx4.data.rom", "firmware/cx4.rom"};
  for (const char* name : kNames)
    if (try_names(c, name)) return 1;
  if (rom_path && std::strlen(rom_path) < 1008) {
    std::string dir = rom_path;
    size_t cut = dir.find_last_of("/\\");
    if (cut != std::string::npos && try_names(c, dir.substr(0, cut + 1) + "cx4.rom")) return 1;
  }
  std::fprintf(stderr,
               "[cx4] data ROM synthesized from closed forms (no cx4.rom present to cross-check against; none is "
               "required)\n");
  return 1;
}

uint32_t cx4_rdrom_hits(const Cx4* c) { return c ? c->rdrom_reads : 0; }

uint32_t cx4_rdrom_block_hits(const Cx4* c, uint32_t quarter) {
  return c && quarter < 4 ? c->rdrom_quarter[quarter] : 0;
}

uint32_t cx4_rdrom_distinct(const Cx4* c) {
  if (!c) return 0;
  uint32_t n = 0;
  for (uint8_t b : c->rdrom_bitmap) n += static_cast<uint32_t>(__builtin_popcount(b));
  return n;
}

void cx4_rdrom_index_range(const Cx4* c, uint32_t* lowest, uint32_t* highest) {
  bool valid = c && c->rdrom_range_valid;
  if (lowest) *lowest = valid ? c->rdrom_lowest : 0;
  if (highest) *highest = valid ? c->rdrom_highest : 0;
}
