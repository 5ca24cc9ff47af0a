#include "services/diag/trace_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/le_bytes.h"
#include "base/player_files.h"
#include "services/diag/diag_queue.h"

namespace {
constexpr uint32_t kRingBytes = 0x400000;
constexpr uint32_t kMaxRow = 8192;
constexpr size_t kPathCapacity = 2048;
constexpr size_t kFileBuffer = 0x10000;
constexpr uint64_t kFlushEveryMs = 1000;

enum { kErrQueueFull = 1, kErrRow = 2, kErrFile = 3 };
}  // namespace

struct SnesTraceWriter {
  DiagQueue q;
  std::string base_path;
  std::string header;
  uint64_t segment_bytes = 0;
  int keep_segments = 0;
};

namespace {
// The writer thread's open segment.
struct Segment {
  std::FILE* f = nullptr;
  unsigned number = 0;
  uint64_t bytes = 0;
  std::vector<char> buffer = std::vector<char>(kFileBuffer);
};
}  // namespace

static std::string segment_path(const SnesTraceWriter* w, unsigned n) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%03u.csv", n);
  return w->base_path + suffix;
}

static bool close_segment(Segment* s) {
  if (!s->f) return true;
  bool ok = std::fclose(s->f) == 0;
  s->f = nullptr;
  return ok;
}

// A segment is written in place by the player-file writer: a pipe, a device
// or a folder at its name (or a link to one) is refused by name on standard
// error, never opened, and the open never waits. Only a segment this writer
// made goes, by unlink, which never takes a folder.
static bool open_segment(const SnesTraceWriter* w, Segment* s, unsigned n) {
  if (n > (unsigned)w->keep_segments) {
    std::string old = segment_path(w, n - (unsigned)w->keep_segments);
    if (unlink(old.c_str()) != 0 && errno != ENOENT) return false;
  }
  std::FILE* f = CreatePlayerFileSaying("trace writer", segment_path(w, n).c_str());
  if (!f) return false;
  bool ok = std::setvbuf(f, s->buffer.data(), _IOFBF, s->buffer.size()) == 0;
  ok = ok && (w->header.empty() || std::fwrite(w->header.data(), 1, w->header.size(), f) == w->header.size());
  if (!ok) {
    std::fclose(f);
    return false;
  }
  s->f = f;
  s->number = n;
  s->bytes = w->header.size();
  return true;
}

static void create_parent_folder(const std::string& base) {
  size_t cut = base.rfind('/');
  if (cut == std::string::npos || cut == 0) return;
  ::mkdir(base.substr(0, cut).c_str(), 0777);  // an existing folder is fine
}

enum DrainResult { kDrained, kLeaveLoop, kEndNow };

// Writes every published row; stops early on the thread's own errors.
static DrainResult drain(SnesTraceWriter* w, Segment* seg, bool* unflushed, uint64_t* last_flush) {
  uint8_t row[kMaxRow];
  while (diag_queue_pending(&w->q) >= 4) {
    uint8_t count_bytes[4];
    diag_queue_take(&w->q, count_bytes, 4);
    uint32_t n = le_get32(count_bytes);
    if (n == 0 || n > kMaxRow) {
      diag_set_error(&w->q, kErrRow);
      return kLeaveLoop;
    }
    diag_queue_take(&w->q, row, n);
    diag_queue_release(&w->q);
    if (seg->bytes >= w->segment_bytes) {
      bool closed = close_segment(seg);
      if (!closed || !open_segment(w, seg, seg->number + 1)) {
        diag_set_error(&w->q, kErrFile);
        return kEndNow;
      }
    }
    if (std::fwrite(row, 1, n, seg->f) != n) {
      diag_set_error(&w->q, kErrFile);
      close_segment(seg);
      return kEndNow;
    }
    seg->bytes += n;
    *unflushed = true;
    uint64_t now = diag_now_ms();
    if (now - *last_flush >= kFlushEveryMs) {
      *last_flush = now;
      *unflushed = false;
      if (std::fflush(seg->f) != 0) {
        diag_set_error(&w->q, kErrFile);
        return kLeaveLoop;
      }
    }
  }
  return kDrained;
}

static void writer_main(void* arg) {
  SnesTraceWriter* w = static_cast<SnesTraceWriter*>(arg);
  diag_name_this_thread("snes-trace-writer");
  create_parent_folder(w->base_path);
  Segment seg;
  if (!open_segment(w, &seg, 1)) {
    diag_set_error(&w->q, kErrFile);
    return;
  }
  bool unflushed = false;
  uint64_t last_flush = diag_now_ms();
  for (;;) {
    DrainResult r = drain(w, &seg, &unflushed, &last_flush);
    if (r == kEndNow) return;
    if (r == kLeaveLoop) break;
    // Rows published before the producer set stop or an error are still written.
    bool ending = w->q.error.load(std::memory_order_acquire) || w->q.stop.load(std::memory_order_acquire);
    if (diag_queue_pending(&w->q) != 0) continue;
    if (ending) break;
    diag_sleep_ms(2);
    if (unflushed && diag_now_ms() - last_flush >= kFlushEveryMs) {
      last_flush = diag_now_ms();
      unflushed = false;
      if (std::fflush(seg.f) != 0) {
        diag_set_error(&w->q, kErrFile);
        break;
      }
    }
  }
  if (!close_segment(&seg)) diag_set_error(&w->q, kErrFile);
}

SnesTraceWriter* SnesTraceWriterOpen(const char* base_path, const char* header, uint64_t segment_bytes,
                                     int keep_segments) {
  if (!base_path || !*base_path || !header || segment_bytes == 0 || keep_segments <= 0) return nullptr;
  if (std::strlen(base_path) >= kPathCapacity) return nullptr;
  SnesTraceWriter* w = new (std::nothrow) SnesTraceWriter;
  if (!w) return nullptr;
  w->base_path = base_path;
  w->header = header;
  w->segment_bytes = segment_bytes;
  w->keep_segments = keep_segments;
  if (!diag_queue_start(&w->q, kRingBytes, writer_main, w)) {
    delete w;
    return nullptr;
  }
  return w;
}

bool SnesTraceWriterWrite(SnesTraceWriter* w, const void* row, size_t length) {
  if (!w || diag_queue_refusing(&w->q)) return false;
  if (!row || length == 0 || length > kMaxRow) {
    diag_set_error(&w->q, kErrRow);
    return false;
  }
  if (diag_queue_free(&w->q) < length + 4) {
    diag_set_error(&w->q, kErrQueueFull);
    return false;
  }
  uint8_t count[4];
  le_put32(count, (uint32_t)length);
  diag_queue_put(&w->q, count, 4);
  diag_queue_put(&w->q, row, length);
  diag_queue_publish(&w->q);
  return true;
}

static const char* const kErrorText[4] = {nullptr, "disk writer fell behind; bounded queue full",
                                          "diagnostic row exceeds its bounded buffer",
                                          "cannot write diagnostic file"};

const char* SnesTraceWriterError(SnesTraceWriter* w) {
  return w ? kErrorText[diag_queue_error(&w->q)] : nullptr;
}

const char* SnesTraceWriterClose(SnesTraceWriter* w) {
  if (!w) return nullptr;
  const char* text = kErrorText[diag_queue_finish(&w->q)];
  delete w;
  return text;
}
