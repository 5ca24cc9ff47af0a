#include "snes/audio/msu1.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/audio_lock.h"
#include "base/player_files.h"

namespace {

constexpr size_t kBaseMax = 1024;
constexpr size_t kTrackPathMax = 1056;
const char kMsuId[6] = {'S', '-', 'M', 'S', 'U', '1'};

struct Msu1State {
  bool msuOn, baseFromRom, haveBase;
  char basePath[kBaseMax];
  std::FILE* trackFile;
  uint32_t loopFrame, audioOffset;
  bool playing, repeat, trackMissing;
  uint8_t volume;
  uint16_t trackLow;
  std::FILE* dataFile;
  bool dataTried;
  uint8_t seekAddress[4];
};

Msu1State s_msu;
double s_mix_phase = 0;
int16_t s_mix_carry[8 * 2];
int s_mix_carry_count = 0;
int16_t* s_mix_buf = nullptr;
size_t s_mix_buf_cap = 0;  // in frames
Msu1TrackResolver s_track_resolver = nullptr;
void* s_track_context = nullptr;
double (*s_rate_source)() = nullptr;

struct Lock {
  Lock() { RtlApuLock(); }
  ~Lock() { RtlApuUnlock(); }
};

bool ieq(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
  return *a == *b;
}

void set_base(const char* text) {
  std::snprintf(s_msu.basePath, kBaseMax, "%.1023s", text);
  s_msu.haveBase = true;
}

// A folder given as the base: pick the stem with the most "stem-N.pcm" tracks.
void scan_pack_folder() {
  struct stat st;
  if (stat(s_msu.basePath, &st) != 0 || !S_ISDIR(st.st_mode)) return;
  char folder[kBaseMax];
  std::snprintf(folder, sizeof folder, "%s", s_msu.basePath);
  size_t len = std::strlen(folder);
  while (len > 0 && (folder[len - 1] == '/' || folder[len - 1] == '\\')) folder[--len] = 0;
  DIR* d = opendir(folder[0] ? folder : "/");
  if (!d) return;
  constexpr int kMaxPrefixes = 16;
  char prefixes[kMaxPrefixes][256];
  int counts[kMaxPrefixes] = {0};
  int nprefix = 0;
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    size_t n = std::strlen(name);
    if (n <= 6 || !ieq(name + n - 4, ".pcm")) continue;
    size_t i = n - 4;
    if (!std::isdigit((unsigned char)name[i - 1])) continue;
    while (i > 0 && std::isdigit((unsigned char)name[i - 1])) --i;
    if (i == 0 || name[i - 1] != '-') continue;
    size_t plen = i - 1;
    if (plen >= sizeof prefixes[0]) continue;
    int found = -1;
    for (int p = 0; p < nprefix; ++p)
      if (std::strlen(prefixes[p]) == plen && std::strncmp(prefixes[p], name, plen) == 0) found = p;
    if (found < 0) {
      if (nprefix >= kMaxPrefixes) continue;
      std::memcpy(prefixes[nprefix], name, plen);
      prefixes[nprefix][plen] = 0;
      found = nprefix++;
    }
    counts[found]++;
  }
  closedir(d);
  if (nprefix == 0) return;
  int best = 0;
  for (int p = 1; p < nprefix; ++p)
    if (counts[p] > counts[best]) best = p;
  char base[kBaseMax];
  int w = std::snprintf(base, sizeof base, "%s/%s", folder, prefixes[best]);
  if (w < 0 || (size_t)w >= sizeof base) {
    std::fprintf(stderr, "[MSU-1] pack base too long; keeping the folder\n");
    return;
  }
  std::snprintf(s_msu.basePath, kBaseMax, "%s", base);
  std::printf("[MSU-1] pack base auto-detected: %s (%d tracks)\n", s_msu.basePath, counts[best]);
  std::fflush(stdout);
}

// Builds "<base><suffix>" or fails when it does not fit.
bool base_plus(char* out, size_t size, const char* suffix_fmt, unsigned n, bool with_number) {
  int w = with_number ? std::snprintf(out, size, suffix_fmt, s_msu.basePath, n)
                      : std::snprintf(out, size, suffix_fmt, s_msu.basePath);
  return w >= 0 && (size_t)w < size;
}

bool open_data() {
  if (s_msu.dataFile) return true;
  if (s_msu.dataTried) return false;
  s_msu.dataTried = true;
  char path[kBaseMax + 8];
  if (!base_plus(path, sizeof path, "%s.msu", 0, false)) return false;
  s_msu.dataFile = FopenPlayerFile(path, (size_t)-1, nullptr);  // never waits on a pipe
  return s_msu.dataFile != nullptr;
}

void select_track(unsigned t) {
  if (s_msu.trackFile) std::fclose(s_msu.trackFile);
  s_msu.trackFile = nullptr;
  s_msu.playing = false;
  s_msu.trackMissing = false;
  s_mix_phase = 0;
  s_mix_carry_count = 0;
  char path[kTrackPathMax];
  if (s_track_resolver) {
    char buf[kTrackPathMax];
    buf[0] = 0;
    if (!s_track_resolver(s_track_context, s_msu.basePath, t, buf, sizeof buf) || !buf[0] ||
        !std::memchr(buf, 0, sizeof buf)) {
      s_msu.trackMissing = true;
      return;
    }
    std::memcpy(path, buf, sizeof path);
  } else if (!base_plus(path, sizeof path, "%s-%u.pcm", t, true)) {
    s_msu.trackMissing = true;
    return;
  }
  std::FILE* f = FopenPlayerFile(path, (size_t)-1, nullptr);
  if (!f) {
    s_msu.trackMissing = true;
    return;
  }
  uint8_t hdr[8];
  if (std::fread(hdr, 1, 8, f) == 8 && std::memcmp(hdr, "MSU1", 4) == 0) {
    s_msu.audioOffset = 8;
    s_msu.loopFrame = (uint32_t)hdr[4] | (uint32_t)hdr[5] << 8 | (uint32_t)hdr[6] << 16 | (uint32_t)hdr[7] << 24;
  } else {
    s_msu.audioOffset = 0;
    s_msu.loopFrame = 0;
    std::fseek(f, 0, SEEK_SET);
  }
  s_msu.trackFile = f;
}

}  // namespace

void msu1_init() {
  if (s_msu.trackFile) std::fclose(s_msu.trackFile);
  if (s_msu.dataFile) std::fclose(s_msu.dataFile);
  s_msu = Msu1State{};
  s_msu.volume = 255;
  s_mix_phase = 0;
  s_mix_carry_count = 0;
  const char* v = std::getenv("RERIRERIRU_MSU1");
  if (!v || !*v) return;
  s_msu.msuOn = true;
  if (std::strcmp(v, "1") == 0 || ieq(v, "on") || ieq(v, "true") || ieq(v, "auto")) {
    s_msu.baseFromRom = true;
  } else {
    set_base(v);
    scan_pack_folder();
  }
  std::printf("[MSU-1] enabled: base='%s'\n", s_msu.haveBase ? s_msu.basePath : "(awaiting ROM path)");
  std::fflush(stdout);
}

void msu1_set_rom_path(const char* path) {
  if (!s_msu.msuOn || !s_msu.baseFromRom || s_msu.haveBase || !path || !*path) return;
  set_base(path);
  char* dot = std::strrchr(s_msu.basePath, '.');
  char* slash = std::strrchr(s_msu.basePath, '/');
  char* bslash = std::strrchr(s_msu.basePath, '\\');
  char* sep = slash > bslash ? slash : bslash;
  if (dot && (!sep || dot > sep)) *dot = 0;
}

bool msu1_enabled() { return s_msu.msuOn && s_msu.haveBase; }
const char* msu1_base_path() { return s_msu.haveBase ? s_msu.basePath : ""; }
void msu1_set_output_rate_source(double (*rate)()) { s_rate_source = rate; }

uint8_t msu1_read(uint16_t address) {
  if (!msu1_enabled()) return 0;
  Lock lock;
  int reg = address & 7;
  switch (reg) {
    case 0:
      return (uint8_t)(1 | (s_msu.trackMissing ? 8 : 0) | (s_msu.playing ? 0x10 : 0) | (s_msu.repeat ? 0x20 : 0));
    case 1: {
      if (!open_data()) return 0;
      int c = std::fgetc(s_msu.dataFile);
      return c == EOF ? 0 : (uint8_t)c;
    }
    default:
      return (uint8_t)kMsuId[reg - 2];
  }
}

void msu1_write(uint16_t address, uint8_t value) {
  if (!msu1_enabled()) return;
  Lock lock;
  switch (address & 7) {
    case 0:
    case 1:
    case 2:
      s_msu.seekAddress[address & 7] = value;
      break;
    case 3: {
      s_msu.seekAddress[3] = value;
      uint32_t at = (uint32_t)s_msu.seekAddress[0] | (uint32_t)s_msu.seekAddress[1] << 8 |
                    (uint32_t)s_msu.seekAddress[2] << 16 | (uint32_t)s_msu.seekAddress[3] << 24;
      // The full 32-bit address reaches past 2 GiB: seek with a 64-bit offset.
      if (open_data()) fseeko(s_msu.dataFile, (off_t)at, SEEK_SET);
      break;
    }
    case 4:
      s_msu.trackLow = value;
      break;
    case 5:
      select_track((unsigned)value * 256 + s_msu.trackLow);
      break;
    case 6:
      s_msu.volume = value;
      break;
    case 7:
      s_msu.repeat = (value & 2) != 0;
      s_msu.playing = (value & 1) && s_msu.trackFile && !s_msu.trackMissing;
      break;
  }
}

void msu1_set_track_resolver(Msu1TrackResolver resolver, void* context) {
  Lock lock;
  s_track_resolver = resolver;
  s_track_context = context;
}

void msu1_mix(int16_t* out, int count) {
  if (!msu1_enabled() || !s_msu.playing || !s_msu.trackFile || count <= 0 || !out) return;
  double rate = s_rate_source ? s_rate_source() : 0.0;
  double step = rate < 1.0 ? 1.0 : 44100.0 / rate;
  long n = (long)std::floor((count - 1) * step + s_mix_phase) + 2;
  if (n < 2) n = 2;
  if ((size_t)n > s_mix_buf_cap) {
    int16_t* grown = static_cast<int16_t*>(std::realloc(s_mix_buf, (size_t)n * 4));
    if (!grown) return;
    s_mix_buf = grown;
    s_mix_buf_cap = (size_t)n;
  }
  long carried = s_mix_carry_count < n ? s_mix_carry_count : n;
  std::memcpy(s_mix_buf, s_mix_carry, (size_t)carried * 4);
  long have = carried;
  bool jumped = false;
  while (have < n) {
    size_t got = std::fread(s_mix_buf + have * 2, 4, (size_t)(n - have), s_msu.trackFile);
    have += (long)got;
    if (have >= n) break;
    if (s_msu.repeat && !jumped) {
      jumped = true;
      if (fseeko(s_msu.trackFile, (off_t)s_msu.audioOffset + 4 * (off_t)s_msu.loopFrame, SEEK_SET) != 0) {
        s_msu.playing = false;
        break;
      }
      continue;
    }
    s_msu.playing = false;
    break;
  }
  if (have < n) std::memset(s_mix_buf + have * 2, 0, (size_t)(n - have) * 4);
  if (s_msu.volume) {
    for (int i = 0; i < count; ++i) {
      double p = i * step + s_mix_phase;
      long k = (long)std::floor(p);
      double f = p - k;
      long k0 = k < n - 1 ? k : n - 1, k1 = k + 1 < n - 1 ? k + 1 : n - 1;
      for (int c = 0; c < 2; ++c) {
        int a = s_mix_buf[k0 * 2 + c], b = s_mix_buf[k1 * 2 + c];
        int value = (int)(a + (b - a) * f);
        int mixed = out[i * 2 + c] + (int)s_msu.volume * value / 255;
        out[i * 2 + c] = (int16_t)(mixed < -32768 ? -32768 : mixed > 32767 ? 32767 : mixed);
      }
    }
  }
  long consumed = (long)std::floor(count * step + s_mix_phase);
  if (consumed > n) consumed = n;
  long keep = n - consumed < 8 ? n - consumed : 8;
  std::memcpy(s_mix_carry, s_mix_buf + consumed * 2, (size_t)keep * 4);
  s_mix_carry_count = (int)keep;
  s_mix_phase = count * step + s_mix_phase - consumed;
}
