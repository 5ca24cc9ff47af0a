#include "services/diag/replay_writer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "base/fnv1a.h"
#include "base/le_bytes.h"
#include "base/player_files.h"
#include "services/diag/diag_queue.h"
#include "services/diag/dump_files.h"

namespace {
constexpr uint32_t kRingBytes = 0x1000000;
constexpr uint32_t kHeaderBytes = 28;
constexpr uint32_t kMaxCommand = 0xFFFFFF;
constexpr size_t kFileBuffer = 0x10000;
constexpr uint64_t kFlushEveryMs = 100;

enum { kErrQueueFull = 1, kErrInvalid = 2, kErrFile = 3 };
enum Kind : uint32_t { kBegin = 0, kSnapshot = 1, kLine = 2, kFrame = 3, kRemove = 4, kEnd = 5 };

// Fixed places of the texts in a begin command's payload.
constexpr size_t kPathAt = 0, kPathCap = 1280;
constexpr size_t kHeaderAt = 1280, kHeaderCap = 512;
constexpr size_t kConfigAt = 1792, kConfigCap = 1200;
constexpr size_t kModStateAt = 2992, kModStateCap = 1200;
constexpr size_t kModsAt = 4192, kModsCap = 16384;
constexpr size_t kBeginBytes = kModsAt + kModsCap;  // 20,576
constexpr size_t kRemovePathCap = 1400;

struct Piece {
  const void* data;
  size_t length;
};

struct Command {
  uint32_t kind, length, frame, piece[4];
};

// What the writer thread holds open.
struct ReplayFiles {
  std::FILE* replay = nullptr;
  std::FILE* sav = nullptr;
  std::vector<char> replay_buffer = std::vector<char>(kFileBuffer);
  std::vector<char> sav_buffer = std::vector<char>(kFileBuffer);
  uint64_t offset = 0;
  // Every file this writer made; only these may be removed on request.
  std::vector<std::string> created;
  bool flush_pending = false;
  uint64_t last_flush = 0;
};
}  // namespace

struct SnesReplayWriter {
  DiagQueue q;
};

// ---- Producer ----

static bool enqueue(SnesReplayWriter* w, uint32_t kind, uint32_t frame, const uint32_t piece[4],
                    const Piece* parts, int count) {
  size_t total = 0;
  for (int i = 0; i < count; i++) total += parts[i].length;
  if (diag_queue_free(&w->q) < kHeaderBytes + total) {
    diag_set_error(&w->q, kErrQueueFull);
    return false;
  }
  uint8_t header[kHeaderBytes];
  const uint32_t fields[7] = {kind, (uint32_t)total, frame, piece[0], piece[1], piece[2], piece[3]};
  for (int i = 0; i < 7; i++) le_put32(header + 4 * i, fields[i]);
  diag_queue_put(&w->q, header, sizeof header);
  for (int i = 0; i < count; i++) diag_queue_put(&w->q, parts[i].data, parts[i].length);
  diag_queue_publish(&w->q);
  return true;
}

static bool refuse(SnesReplayWriter* w) {
  diag_set_error(&w->q, kErrInvalid);
  return false;
}

// A text that fits its field with its terminator; null counts as empty.
static bool fits(const char* text, size_t capacity) { return !text || std::strlen(text) < capacity; }

static void place(std::array<char, kBeginBytes>* payload, size_t at, const char* text) {
  if (text) std::memcpy(payload->data() + at, text, std::strlen(text));
}

bool SnesReplayWriterBegin(SnesReplayWriter* w, const char* replay_path, const char* header,
                           const char* config_path, const char* mod_state_path, const char* mods_text) {
  if (!w || diag_queue_refusing(&w->q)) return false;
  if (!replay_path || !*replay_path || !fits(replay_path, kPathCap) || !fits(header, kHeaderCap) ||
      !fits(config_path, kConfigCap) || !fits(mod_state_path, kModStateCap) || !fits(mods_text, kModsCap))
    return refuse(w);
  std::array<char, kBeginBytes> payload{};
  place(&payload, kPathAt, replay_path);
  place(&payload, kHeaderAt, header);
  place(&payload, kConfigAt, config_path);
  place(&payload, kModStateAt, mod_state_path);
  place(&payload, kModsAt, mods_text);
  const uint32_t piece[4] = {(uint32_t)kBeginBytes, 0, 0, 0};
  const Piece part = {payload.data(), payload.size()};
  return enqueue(w, kBegin, 0, piece, &part, 1);
}

bool SnesReplayWriterSnapshot(SnesReplayWriter* w, const void* bytes, size_t length) {
  if (!w || diag_queue_refusing(&w->q)) return false;
  if ((!bytes && length) || length > kMaxCommand - kHeaderBytes) return refuse(w);
  const uint32_t piece[4] = {(uint32_t)length, 0, 0, 0};
  const Piece part = {bytes, length};
  return enqueue(w, kSnapshot, 0, piece, &part, 1);
}

bool SnesReplayWriterLine(SnesReplayWriter* w, const char* text) {
  if (!w || !text || diag_queue_refusing(&w->q)) return false;
  size_t length = std::strlen(text);
  if (length > kMaxCommand - kHeaderBytes) return refuse(w);
  const uint32_t piece[4] = {(uint32_t)length, 0, 0, 0};
  const Piece part = {text, length};
  return enqueue(w, kLine, 0, piece, &part, 1);
}

bool SnesReplayWriterFrame(SnesReplayWriter* w, uint32_t frame, const void* p0, size_t n0, const void* p1,
                           size_t n1, const void* p2, size_t n2, const void* p3, size_t n3) {
  if (!w || diag_queue_refusing(&w->q)) return false;
  const Piece parts[4] = {{p0, n0}, {p1, n1}, {p2, n2}, {p3, n3}};
  uint64_t total = 0;
  uint32_t piece[4];
  for (int i = 0; i < 4; i++) {
    if (parts[i].length > kMaxCommand || (!parts[i].data && parts[i].length)) return refuse(w);
    piece[i] = (uint32_t)parts[i].length;
    total += parts[i].length;
  }
  if (total + kHeaderBytes > kMaxCommand) return refuse(w);
  return enqueue(w, kFrame, frame, piece, parts, 4);
}

bool SnesReplayWriterRemove(SnesReplayWriter* w, const char* path) {
  if (!w || diag_queue_refusing(&w->q)) return false;
  if (!path || std::strlen(path) >= kRemovePathCap) return refuse(w);
  const size_t length = std::strlen(path) + 1;
  const uint32_t piece[4] = {(uint32_t)length, 0, 0, 0};
  const Piece part = {path, length};
  return enqueue(w, kRemove, 0, piece, &part, 1);
}

bool SnesReplayWriterEnd(SnesReplayWriter* w) {
  if (!w || diag_queue_refusing(&w->q)) return false;
  const uint32_t piece[4] = {0, 0, 0, 0};
  return enqueue(w, kEnd, 0, piece, nullptr, 0);
}

// ---- Writer thread ----

static bool close_replay(ReplayFiles* f) {
  bool ok = true;
  if (f->sav) ok = std::fclose(f->sav) == 0 && ok;
  if (f->replay) ok = std::fclose(f->replay) == 0 && ok;
  f->sav = f->replay = nullptr;
  f->flush_pending = false;
  return ok;
}

static bool flush_replay(ReplayFiles* f) {
  bool ok = true;
  if (f->replay) ok = std::fflush(f->replay) == 0 && ok;
  if (f->sav) ok = std::fflush(f->sav) == 0 && ok;
  f->flush_pending = false;
  f->last_flush = diag_now_ms();
  return ok;
}

// The replay file and its snapshots are written in place by the player-file
// writer: a pipe, a device or a folder at the name (or a link to one) is
// refused by name on standard error and never opened.
static std::FILE* create_buffered(const std::string& path, std::vector<char>* buffer) {
  std::FILE* f = CreatePlayerFileSaying("replay writer", path.c_str());
  if (f) std::setvbuf(f, buffer->data(), _IOFBF, buffer->size());
  return f;
}

// Copies source to destination when the source exists: read as a player's
// file is (never waiting on a pipe), written whole through a temporary file
// of its own. *made tells whether the destination was written.
static bool copy_optional(const char* source, const std::string& destination, bool* made) {
  *made = false;
  if (!*source) return true;
  std::string why;
  size_t n = 0;
  char* bytes = ReadPlayerFile(source, kSettingsFileMaxBytes, &n, &why);
  if (!bytes) return PlayerFileMissing(source);
  *made = file_replace(destination.c_str(), bytes, n, &why);
  std::free(bytes);
  if (!*made) std::fprintf(stderr, "replay writer: cannot write %s: %s\n", destination.c_str(), why.c_str());
  return *made;
}

static std::string field(const uint8_t* payload, size_t at, size_t capacity) {
  const char* p = reinterpret_cast<const char*>(payload + at);
  return std::string(p, strnlen(p, capacity));
}

static bool begin_replay(ReplayFiles* f, const uint8_t* payload, uint32_t length) {
  if (length != kBeginBytes) return false;
  if ((f->replay || f->sav) && !close_replay(f)) return false;
  const std::string path = field(payload, kPathAt, kPathCap);
  const std::string header = field(payload, kHeaderAt, kHeaderCap);
  const std::string config = field(payload, kConfigAt, kConfigCap);
  const std::string mod_state = field(payload, kModStateAt, kModStateCap);
  const std::string mods = field(payload, kModsAt, kModsCap);
  f->replay = create_buffered(path, &f->replay_buffer);
  if (!f->replay) return false;
  f->created.push_back(path);
  f->sav = create_buffered(path + ".sav", &f->sav_buffer);
  if (!f->sav) return false;
  f->created.push_back(path + ".sav");
  f->offset = 0;
  if (!header.empty() && std::fwrite(header.data(), 1, header.size(), f->replay) != header.size())
    return false;
  const struct {
    const std::string& source;
    const char* suffix;
  } copies[] = {{config, ".config.ini"}, {mod_state, ".mods.toml"}};
  for (const auto& c : copies) {
    bool made = false;
    bool ok = copy_optional(c.source.c_str(), path + c.suffix, &made);
    if (made) f->created.push_back(path + c.suffix);
    if (!ok) return false;
  }
  std::string why;
  DumpWriteResult r = dump_write_file((path + ".mods.txt").c_str(), mods.data(), mods.size(), &why);
  if (r != kDumpCannotOpen) f->created.push_back(path + ".mods.txt");
  if (r != kDumpWritten)
    std::fprintf(stderr, "replay writer: cannot write %s.mods.txt: %s\n", path.c_str(), why.c_str());
  return r == kDumpWritten;
}

static bool write_snapshot(ReplayFiles* f, const uint8_t* payload, uint32_t length) {
  if (!f->replay || !f->sav) return false;
  if (length && std::fwrite(payload, 1, length, f->sav) != length) return false;
  if (std::fprintf(f->replay, "S %zu %u %08x\n", (size_t)f->offset, length, fnv1a_bytes(payload, length)) < 0)
    return false;
  f->offset += length;
  return true;
}

static bool write_frame(ReplayFiles* f, const Command& c, const uint8_t* payload) {
  uint64_t sum = (uint64_t)c.piece[0] + c.piece[1] + c.piece[2] + c.piece[3];
  if (!f->replay || sum != c.length) return false;
  uint32_t h[4];
  for (int i = 0; i < 4; i++) {
    h[i] = fnv1a_bytes(payload, c.piece[i]);
    payload += c.piece[i];
  }
  return std::fprintf(f->replay, "H %u %08x %08x %08x %08x\n", c.frame, h[0], h[1], h[2], h[3]) >= 0;
}

// Deletes only what this writer made, so a replay command stream cannot reach
// other files.
static int remove_created(ReplayFiles* f, const uint8_t* payload, uint32_t length) {
  const std::string path = field(payload, 0, length);
  auto it = std::find(f->created.begin(), f->created.end(), path);
  if (it == f->created.end()) return kErrInvalid;
  f->created.erase(it);
  // unlink never takes a folder that came to stand at the name since.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return kErrFile;
  return 0;
}

// 0, or the error code that ends the thread.
static int run_command(ReplayFiles* f, const Command& c, const uint8_t* payload) {
  bool wrote = false;
  switch (c.kind) {
    case kBegin:
      if (!begin_replay(f, payload, c.length)) return kErrFile;
      wrote = true;
      break;
    case kSnapshot:
      if (!write_snapshot(f, payload, c.length)) return kErrFile;
      wrote = true;
      break;
    case kLine:
      if (!f->replay || (c.length && std::fwrite(payload, 1, c.length, f->replay) != c.length))
        return kErrFile;
      wrote = true;
      break;
    case kFrame:
      if (!write_frame(f, c, payload)) return kErrFile;
      wrote = true;
      break;
    case kRemove:
      return remove_created(f, payload, c.length);
    case kEnd:
      return close_replay(f) ? 0 : kErrFile;
    default:
      return kErrFile;
  }
  if (wrote) {
    if (diag_now_ms() - f->last_flush >= kFlushEveryMs) return flush_replay(f) ? 0 : kErrFile;
    f->flush_pending = true;
  }
  return 0;
}

static bool take_command(DiagQueue* q, Command* c, std::vector<uint8_t>* payload) {
  uint32_t pending = diag_queue_pending(q);
  uint8_t header[kHeaderBytes];
  diag_queue_take(q, header, sizeof header);
  uint32_t fields[7];
  for (int i = 0; i < 7; i++) fields[i] = le_get32(header + 4 * i);
  *c = {fields[0], fields[1], fields[2], {fields[3], fields[4], fields[5], fields[6]}};
  if (c->length > pending - kHeaderBytes) return false;
  payload->resize(c->length);
  if (c->length) diag_queue_take(q, payload->data(), c->length);
  diag_queue_release(q);
  return true;
}

static void writer_main(void* arg) {
  SnesReplayWriter* w = static_cast<SnesReplayWriter*>(arg);
  diag_name_this_thread("snes-replay-writer");
  ReplayFiles files;
  files.last_flush = diag_now_ms();
  std::vector<uint8_t> payload;
  for (;;) {
    if (diag_queue_pending(&w->q) >= kHeaderBytes) {
      Command c;
      int err = take_command(&w->q, &c, &payload) ? run_command(&files, c, payload.data()) : kErrFile;
      if (err) {
        diag_set_error(&w->q, err);
        close_replay(&files);
        return;
      }
      continue;
    }
    bool ending = w->q.error.load(std::memory_order_acquire) || w->q.stop.load(std::memory_order_acquire);
    if (diag_queue_pending(&w->q) != 0) continue;
    if (ending) break;
    diag_sleep_ms(2);
    if (files.flush_pending && diag_now_ms() - files.last_flush >= kFlushEveryMs && !flush_replay(&files)) {
      diag_set_error(&w->q, kErrFile);
      break;
    }
  }
  if (!close_replay(&files)) diag_set_error(&w->q, kErrFile);
}

SnesReplayWriter* SnesReplayWriterCreate() {
  SnesReplayWriter* w = new (std::nothrow) SnesReplayWriter;
  if (!w) return nullptr;
  if (!diag_queue_start(&w->q, kRingBytes, writer_main, w)) {
    delete w;
    return nullptr;
  }
  return w;
}

static const char* const kErrorText[4] = {nullptr, "replay disk writer fell behind; bounded queue full",
                                          "invalid or oversized replay write", "replay file write failed"};

const char* SnesReplayWriterError(SnesReplayWriter* w) {
  return w ? kErrorText[diag_queue_error(&w->q)] : nullptr;
}

const char* SnesReplayWriterDestroy(SnesReplayWriter* w) {
  if (!w) return nullptr;
  const char* text = kErrorText[diag_queue_finish(&w->q)];
  delete w;
  return text;
}
