#include "base/patch_apply.h"

#include <cstdlib>
#include <cstring>

#include "base/crc32.h"
#include "base/le_bytes.h"

namespace {

// A zero-filled working buffer that frees itself unless released.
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

bool allocate(Output& out, uint64_t capacity) {
  if (capacity > SIZE_MAX) return false;
  out.data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(capacity ? capacity : 1), 1));
  out.capacity = capacity;
  return out.data != nullptr;
}

// Room for end bytes (end <= limit), the new part zero; false when memory runs out.
bool grow(Output& out, uint64_t end, uint64_t limit) {
  if (end <= out.capacity) return true;
  uint64_t cap = grown_capacity(out.capacity ? out.capacity : 1, end, limit);
  auto* d = static_cast<uint8_t*>(std::realloc(out.data, static_cast<size_t>(cap)));
  if (!d) return false;
  std::memset(d + out.capacity, 0, static_cast<size_t>(cap - out.capacity));
  out.data = d;
  out.capacity = cap;
  return true;
}

uint64_t be(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// A BPS number: seven bits a byte, least significant first, the top bit
// ends it, the running shift added after each non-final byte. Never reads
// at or past end; false for a number longer than max_bytes or past 64 bits.
bool bps_number(const uint8_t* p, uint64_t& pos, uint64_t end, int max_bytes, uint64_t& value) {
  uint64_t data = 0, shift = 1;
  for (int i = 0; i < max_bytes; ++i) {
    if (pos >= end) return false;
    const uint8_t x = p[pos++];
    uint64_t part = x & 0x7F;
    if (part && shift > UINT64_MAX / part) return false;
    part *= shift;
    if (data > UINT64_MAX - part) return false;
    data += part;
    if (x & 0x80) {
      value = data;
      return true;
    }
    if (shift > (UINT64_MAX >> 7)) return false;
    shift <<= 7;
    if (data > UINT64_MAX - shift) return false;
    data += shift;
  }
  return false;
}

// Moves a copy cursor by a signed step (bit 0 the sign, the rest the size)
// within 0..bound; false when it would leave that range.
bool bps_step(uint64_t code, uint64_t& cursor, uint64_t bound) {
  const uint64_t delta = code >> 1;
  if (code & 1) {
    if (delta > cursor) return false;
    cursor -= delta;
  } else {
    if (delta > bound - cursor) return false;
    cursor += delta;
  }
  return true;
}

}  // namespace

int patch_apply_ips(const uint8_t* src, uint64_t src_len, const uint8_t* patch, uint64_t len, int width,
                    const PatchRules& rules, uint8_t** out_buf, uint64_t* out_len) {
  const uint64_t limit = rules.size_limit;
  if (src_len > limit) return kPatchTooLarge;
  Output out;
  const uint64_t first = rules.start_capacity ? grown_capacity(rules.start_capacity, src_len, limit)
                                              : (src_len ? src_len : 4096);
  if (!allocate(out, first)) return kPatchOutOfMemory;
  if (src_len) std::memcpy(out.data, src, static_cast<size_t>(src_len));
  const char* marker = width == 3 ? "EOF" : "EEOF";
  uint64_t result = src_len;
  uint64_t pos = 5;
  for (;;) {
    if (len - pos < static_cast<uint64_t>(width)) {
      if (rules.ips_needs_end) return kPatchInvalid;
      break;  // a clean end after the last record
    }
    if (std::memcmp(patch + pos, marker, static_cast<size_t>(width)) == 0) {
      if (rules.ips_truncation) {
        const uint64_t rest = len - pos - width;
        if (rest == 3) {
          const uint64_t size = be(patch + pos + width, 3);
          if (size < result) result = size;  // never lengthens
        } else if (rest != 0) {
          return kPatchInvalid;
        }
      }
      break;
    }
    if (len - pos < static_cast<uint64_t>(width) + 2) return kPatchInvalid;
    const uint64_t offset = be(patch + pos, width);
    const uint64_t size = be(patch + pos + width, 2);
    pos += width + 2;
    uint64_t end;
    if (size != 0) {
      if (len - pos < size) return kPatchInvalid;
      if (offset > limit || size > limit - offset) return kPatchTooLarge;
      end = offset + size;
      if (!grow(out, end, limit)) return kPatchOutOfMemory;
      std::memcpy(out.data + offset, patch + pos, static_cast<size_t>(size));
      pos += size;
    } else {
      if (len - pos < 3) return kPatchInvalid;
      const uint64_t run = be(patch + pos, 2);
      if (run == 0 && !rules.ips_empty_runs) return kPatchInvalid;
      if (offset > limit || run > limit - offset) return kPatchTooLarge;
      end = offset + run;
      if (!grow(out, end, limit)) return kPatchOutOfMemory;
      std::memset(out.data + offset, patch[pos + 2], static_cast<size_t>(run));
      pos += 3;
    }
    if (end > result) result = end;
  }
  *out_buf = out.release();
  *out_len = result;
  return kPatchOk;
}

int patch_apply_bps(const uint8_t* src, uint64_t src_len, const uint8_t* patch, uint64_t len,
                    const PatchRules& rules, uint8_t** out_buf, uint64_t* out_len) {
  const uint64_t footer = len - 12;
  if (crc32_compute(patch, static_cast<size_t>(len - 4)) != le_get32(patch + len - 4)) return kPatchInvalid;
  const int digits = rules.bps_number_bytes;
  uint64_t pos = 4, source_size = 0, target_size = 0, meta = 0;
  if (!bps_number(patch, pos, footer, digits, source_size) || !bps_number(patch, pos, footer, digits, target_size) ||
      !bps_number(patch, pos, footer, digits, meta))
    return kPatchInvalid;
  if (meta > footer - pos) return kPatchInvalid;
  pos += meta;
  if (src_len != source_size || crc32_compute(src, static_cast<size_t>(src_len)) != le_get32(patch + footer))
    return kPatchWrongSource;
  if (target_size > rules.size_limit) return kPatchTooLarge;
  Output out;
  const uint64_t first =
      rules.start_capacity ? grown_capacity(rules.start_capacity, target_size, rules.size_limit) : target_size;
  if (!allocate(out, first)) return kPatchOutOfMemory;
  uint64_t written = 0, src_cursor = 0, tgt_cursor = 0;
  while (pos < footer) {
    uint64_t n = 0;
    if (!bps_number(patch, pos, footer, digits, n)) return kPatchInvalid;
    const uint64_t length = (n >> 2) + 1;
    if (length > target_size - written) return kPatchInvalid;
    switch (n & 3) {
      case 0:  // SourceRead: the same positions of the source
        if (written > src_len || length > src_len - written) return kPatchInvalid;
        std::memcpy(out.data + written, src + written, static_cast<size_t>(length));
        break;
      case 1:  // TargetRead: bytes of the patch
        if (length > footer - pos) return kPatchInvalid;
        std::memcpy(out.data + written, patch + pos, static_cast<size_t>(length));
        pos += length;
        break;
      case 2: {  // SourceCopy
        uint64_t step = 0;
        if (!bps_number(patch, pos, footer, digits, step) || !bps_step(step, src_cursor, src_len) ||
            length > src_len - src_cursor)
          return kPatchInvalid;
        std::memcpy(out.data + written, src + src_cursor, static_cast<size_t>(length));
        src_cursor += length;
        break;
      }
      default: {  // TargetCopy, byte by byte so that an overlap repeats what it just wrote
        uint64_t step = 0;
        if (!bps_number(patch, pos, footer, digits, step) || !bps_step(step, tgt_cursor, written) ||
            tgt_cursor >= written)
          return kPatchInvalid;
        for (uint64_t i = 0; i < length; ++i) out.data[written + i] = out.data[tgt_cursor + i];
        tgt_cursor += length;
        break;
      }
    }
    written += length;
  }
  if (written != target_size) return kPatchInvalid;
  if (crc32_compute(out.data, static_cast<size_t>(target_size)) != le_get32(patch + len - 8)) return kPatchBadResult;
  *out_buf = out.release();
  *out_len = target_size;
  return kPatchOk;
}
