// IPS (with the optional truncation size after "EOF") and BPS. Every BPS
// number can reach about 2^63, so each range check is a subtraction against
// a bound already known to be in range, never a sum.
#include "mods/rom_patch.h"

#include <cstdlib>
#include <cstring>

#include "runtime/base/crc32.h"

namespace {

constexpr uint64_t kStartCapacity = 32768;

struct Output {
  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  ~Output() { std::free(data); }
  uint8_t* release() {
    uint8_t* d = data;
    data = nullptr;
    return d;
  }
};

uint64_t grown_capacity(uint64_t capacity, uint64_t needed, uint64_t limit) {
  while (capacity < needed && capacity < limit) capacity = capacity > limit / 2 ? limit : capacity * 2;
  return capacity < limit ? capacity : limit;
}

bool allocate(Output& out, uint64_t needed, uint64_t limit) {
  uint64_t cap = grown_capacity(kStartCapacity, needed, limit);
  if (cap > SIZE_MAX) return false;
  out.data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(cap ? cap : 1), 1));
  out.capacity = cap;
  return out.data != nullptr;
}

// Makes room for end bytes (end <= limit); false when memory runs out.
bool grow(Output& out, uint64_t end, uint64_t limit) {
  if (end <= out.capacity) return true;
  uint64_t cap = grown_capacity(out.capacity, end, limit);
  auto* d = static_cast<uint8_t*>(std::realloc(out.data, static_cast<size_t>(cap)));
  if (!d) return false;
  std::memset(d + out.capacity, 0, static_cast<size_t>(cap - out.capacity));
  out.data = d;
  out.capacity = cap;
  return true;
}

uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

int apply_ips(const uint8_t* src, uint64_t src_len, const uint8_t* patch, uint64_t len, uint64_t limit,
              uint8_t** out_buf, uint64_t* out_len) {
  if (src_len > limit) return kRomPatchTooLarge;
  Output out;
  if (!allocate(out, src_len, limit)) return kRomPatchOutOfMemory;
  if (src_len) std::memcpy(out.data, src, static_cast<size_t>(src_len));
  uint64_t result = src_len;
  uint64_t pos = 5;
  while (len - pos >= 3) {
    if (std::memcmp(patch + pos, "EOF", 3) == 0) {
      uint64_t rest = len - pos - 3;
      if (rest == 3) {
        uint64_t truncate = be(patch + pos + 3, 3);
        if (truncate < result) result = truncate;
      } else if (rest != 0) {
        return kRomPatchInvalid;
      }
      *out_buf = out.release();
      *out_len = result;
      return kRomPatchOk;
    }
    if (len - pos < 5) return kRomPatchInvalid;
    uint64_t offset = be(patch + pos, 3);
    uint64_t size = be(patch + pos + 3, 2);
    pos += 5;
    uint64_t end;
    if (size != 0) {
      if (len - pos < size) return kRomPatchInvalid;
      if (offset + size > limit) return kRomPatchTooLarge;  // both below 2^25
      end = offset + size;
      if (!grow(out, end, limit)) return kRomPatchOutOfMemory;
      std::memcpy(out.data + offset, patch + pos, static_cast<size_t>(size));
      pos += size;
    } else {
      if (len - pos < 3) return kRomPatchInvalid;
      uint64_t run = be(patch + pos, 2);
      if (run == 0) return kRomPatchInvalid;
      if (offset + run > limit) return kRomPatchTooLarge;
      end = offset + run;
      if (!grow(out, end, limit)) return kRomPatchOutOfMemory;
      std::memset(out.data + offset, patch[pos + 2], static_cast<size_t>(run));
      pos += 3;
    }
    if (end > result) result = end;
  }
  return kRomPatchInvalid;
}

struct BpsReader {
  const uint8_t* data;
  uint64_t pos;
  uint64_t end;  // the footer's start

  bool number(uint64_t& out) {
    uint64_t value = 0, shift = 1;
    for (int i = 0; i < 9; ++i) {
      if (pos >= end) return false;
      uint8_t x = data[pos++];
      value += (x & 0x7F) * shift;
      if (x & 0x80) {
        out = value;
        return true;
      }
      shift <<= 7;
      value += shift;
    }
    return false;  // a ninth byte without the end flag
  }
};

int apply_bps(const uint8_t* src, uint64_t src_len, const uint8_t* patch, uint64_t len, uint64_t limit,
              uint8_t** out_buf, uint64_t* out_len) {
  const uint8_t* footer = patch + len - 12;
  if (crc32_compute(patch, static_cast<size_t>(len - 4)) != le32(footer + 8)) return kRomPatchInvalid;
  BpsReader r{patch, 4, len - 12};
  uint64_t source_size = 0, target_size = 0, meta = 0;
  if (!r.number(source_size) || !r.number(target_size) || !r.number(meta)) return kRomPatchInvalid;
  if (meta > r.end - r.pos) return kRomPatchInvalid;
  r.pos += meta;
  if (src_len != source_size || crc32_compute(src, static_cast<size_t>(src_len)) != le32(footer))
    return kRomPatchWrongSource;
  if (target_size > limit) return kRomPatchTooLarge;
  Output out;
  if (!allocate(out, target_size, limit)) return kRomPatchOutOfMemory;
  uint64_t written = 0, src_cursor = 0, tgt_cursor = 0;
  while (r.pos < r.end) {
    uint64_t n = 0;
    if (!r.number(n)) return kRomPatchInvalid;
    uint64_t length = (n >> 2) + 1;
    if (length > target_size - written) return kRomPatchInvalid;
    switch (n & 3) {
      case 0:  // SourceRead
        if (written > src_len || length > src_len - written) return kRomPatchInvalid;
        std::memcpy(out.data + written, src + written, static_cast<size_t>(length));
        break;
      case 1:  // TargetRead
        if (length > r.end - r.pos) return kRomPatchInvalid;
        std::memcpy(out.data + written, patch + r.pos, static_cast<size_t>(length));
        r.pos += length;
        break;
      case 2: {  // SourceCopy
        uint64_t off = 0;
        if (!r.number(off)) return kRomPatchInvalid;
        uint64_t delta = off >> 1;
        if (off & 1) {
          if (delta > src_cursor) return kRomPatchInvalid;
          src_cursor -= delta;
        } else {
          if (delta > src_len - src_cursor) return kRomPatchInvalid;
          src_cursor += delta;
        }
        if (length > src_len - src_cursor) return kRomPatchInvalid;
        std::memcpy(out.data + written, src + src_cursor, static_cast<size_t>(length));
        src_cursor += length;
        break;
      }
      default: {  // TargetCopy, byte by byte so that an overlap repeats
        uint64_t off = 0;
        if (!r.number(off)) return kRomPatchInvalid;
        uint64_t delta = off >> 1;
        if (off & 1) {
          if (delta > tgt_cursor) return kRomPatchInvalid;
          tgt_cursor -= delta;
        } else {
          if (delta >= written - tgt_cursor) return kRomPatchInvalid;
          tgt_cursor += delta;
        }
        if (tgt_cursor >= written) return kRomPatchInvalid;
        for (uint64_t i = 0; i < length; ++i) out.data[written + i] = out.data[tgt_cursor + i];
        tgt_cursor += length;
        break;
      }
    }
    written += length;
  }
  if (written != target_size) return kRomPatchInvalid;
  if (crc32_compute(out.data, static_cast<size_t>(target_size)) != le32(footer + 4)) return kRomPatchBadResult;
  *out_buf = out.release();
  *out_len = target_size;
  return kRomPatchOk;
}

}  // namespace

int snes_rom_patch_detect(const uint8_t* data, uint64_t length) {
  if (!data) return 0;
  if (length >= 8 && std::memcmp(data, "PATCH", 5) == 0) return 1;
  if (length >= 16 && std::memcmp(data, "BPS1", 4) == 0) return 2;
  return 0;
}

const char* snes_rom_patch_status_text(int status) {
  switch (status) {
    case kRomPatchOk: return "ok";
    case kRomPatchInvalid: return "patch is not a valid IPS or BPS file";
    case kRomPatchWrongSource: return "patch was made for a different source ROM";
    case kRomPatchBadResult: return "patched result failed its own checksum";
    case kRomPatchTooLarge: return "patched result exceeds the size limit";
    case kRomPatchOutOfMemory: return "out of memory";
    default: return "unknown patch error";
  }
}

int snes_rom_patch_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t patch_length,
                         uint64_t size_limit, uint8_t** out, uint64_t* out_length) {
  if (out) *out = nullptr;
  if (!out_length) return kRomPatchInvalid;
  *out_length = 0;
  if (!source || !patch || !out || size_limit == 0) return kRomPatchInvalid;
  if (size_limit > SIZE_MAX / 2) size_limit = SIZE_MAX / 2;  // what one allocation can hold
  if (patch_length < 8) return kRomPatchInvalid;
  if (std::memcmp(patch, "PATCH", 5) == 0) return apply_ips(source, source_length, patch, patch_length, size_limit, out, out_length);
  if (patch_length >= 16 && std::memcmp(patch, "BPS1", 4) == 0)
    return apply_bps(source, source_length, patch, patch_length, size_limit, out, out_length);
  return kRomPatchInvalid;
}
