#include "launcher/jobs/ips_patch.h"

#include <cstdlib>
#include <cstring>

#include "runtime/base/crc32.h"

static bool starts_with(const uint8_t* p, uint64_t n, const char* tag) {
  size_t k = std::strlen(tag);
  return p && n >= k && std::memcmp(p, tag, k) == 0;
}

int ips_detect_format(const uint8_t* patch, uint64_t n) {
  if (!patch || n < 4) return 0;
  if (n >= 5 && starts_with(patch, n, "PATCH")) return 1;
  if (n >= 5 && starts_with(patch, n, "IPS32")) return 2;
  if (starts_with(patch, n, "BPS1")) return 3;
  return 0;
}

bool rom_patch_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t n,
                     uint8_t** out, uint64_t* out_length) {
  if (ips_detect_format(patch, n) == 3) return bps_apply(source, source_length, patch, n, out, out_length);
  return ips_apply(source, source_length, patch, n, out, out_length);
}

// ---- IPS / IPS32 ----

static uint64_t read_be(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

bool ips_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t n, uint8_t** out,
               uint64_t* out_length) {
  if (!out || !out_length || (source_length && !source) || !patch || n < 5) return false;
  int width;
  const char* marker;
  if (starts_with(patch, n, "PATCH")) {
    width = 3;
    marker = "EOF";
  } else if (starts_with(patch, n, "IPS32")) {
    width = 4;
    marker = "EEOF";
  } else {
    return false;
  }
  if (n < 5u + (uint64_t)width) return false;

  uint64_t limit = source_length > kRomPatchMaxOutput ? source_length : kRomPatchMaxOutput;
  uint64_t capacity = source_length ? source_length : 4096;
  uint64_t length = source_length;
  uint8_t* buf = static_cast<uint8_t*>(std::malloc((size_t)capacity));
  if (!buf) return false;
  if (source_length) std::memcpy(buf, source, (size_t)source_length);

  uint64_t pos = 5;
  for (;;) {
    if (n - pos < (uint64_t)width) break;  // a clean end without the marker
    if (std::memcmp(patch + pos, marker, (size_t)width) == 0) break;
    uint64_t offset = read_be(patch + pos, width);
    pos += width;
    if (n - pos < 2) goto fail;
    uint64_t size = read_be(patch + pos, 2);
    pos += 2;
    uint64_t run = 0;
    uint8_t fill = 0;
    if (size == 0) {
      if (n - pos < 3) goto fail;
      run = read_be(patch + pos, 2);
      fill = patch[pos + 2];
      pos += 3;
    } else if (n - pos < size) {
      goto fail;
    }
    uint64_t end = offset + (size ? size : run);
    if (end > limit) goto fail;
    if (capacity < end) {
      while (capacity < end) capacity *= 2;
      if (capacity > limit) capacity = limit;  // never more than the cap, which is at least end
      uint8_t* grown = static_cast<uint8_t*>(std::realloc(buf, (size_t)capacity));
      if (!grown) goto fail;
      buf = grown;
    }
    if (end > length) {
      std::memset(buf + length, 0, (size_t)(end - length));
      length = end;
    }
    if (size) {
      std::memcpy(buf + offset, patch + pos, (size_t)size);
      pos += size;
    } else {
      std::memset(buf + offset, fill, (size_t)run);
    }
  }
  *out = buf;
  *out_length = length;
  return true;
fail:
  std::free(buf);
  return false;
}

// ---- BPS ----

static uint32_t read_le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// BPS number: seven bits a byte, least significant first, top bit ends it,
// the running shift added after each non-final byte. Never reads at or past end.
static bool bps_number(const uint8_t* p, uint64_t* pos, uint64_t end, uint64_t* value) {
  uint64_t data = 0, shift = 1;
  for (int i = 0; i < 10; ++i) {
    if (*pos >= end) return false;
    uint8_t x = p[(*pos)++];
    uint64_t part = (uint64_t)(x & 0x7F);
    if (part && shift > UINT64_MAX / part) return false;
    part *= shift;
    if (data > UINT64_MAX - part) return false;
    data += part;
    if (x & 0x80) {
      *value = data;
      return true;
    }
    if (shift > (UINT64_MAX >> 7)) return false;
    shift <<= 7;
    if (data > UINT64_MAX - shift) return false;
    data += shift;
  }
  return false;
}

// Moves a copy position by a signed step (bit 0 the sign, the rest the size).
static bool bps_step(uint64_t code, int64_t* position) {
  int64_t mag = (int64_t)(code >> 1);
  if (code & 1) {
    if (*position < mag) return false;  // would go negative
    *position -= mag;
  } else {
    if (*position > INT64_MAX - mag) return false;
    *position += mag;
  }
  return true;
}

bool bps_apply(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t n, uint8_t** out,
               uint64_t* out_length) {
  uint64_t limit = source_length > kRomPatchMaxOutput ? source_length : kRomPatchMaxOutput;
  return bps_apply_capped(source, source_length, patch, n, out, out_length, limit);
}

bool bps_apply_capped(const uint8_t* source, uint64_t source_length, const uint8_t* patch, uint64_t n,
                      uint8_t** out, uint64_t* out_length, uint64_t limit) {
  if (!out || !out_length || (source_length && !source) || !patch || n < 19) return false;
  if (!starts_with(patch, n, "BPS1")) return false;
  const uint64_t footer = n - 12;
  if (zazoviru_crc32_compute(patch, n - 4) != read_le32(patch + n - 4)) return false;
  if (zazoviru_crc32_compute(source, source_length) != read_le32(patch + footer)) return false;

  uint64_t pos = 4, src_size, target_size, meta_size;
  if (!bps_number(patch, &pos, footer, &src_size) || !bps_number(patch, &pos, footer, &target_size) ||
      !bps_number(patch, &pos, footer, &meta_size))
    return false;
  if (src_size != source_length) return false;
  if (meta_size > footer - pos) return false;
  pos += meta_size;
  if (target_size > limit) return false;

  uint8_t* dst = static_cast<uint8_t*>(std::malloc(target_size ? (size_t)target_size : 1));
  if (!dst) return false;
  uint64_t o = 0;
  int64_t src_rel = 0, dst_rel = 0;
  while (o < target_size) {
    uint64_t code;
    if (pos >= footer || !bps_number(patch, &pos, footer, &code)) goto fail;
    uint64_t len = (code >> 2) + 1;
    if (len > target_size - o) goto fail;
    switch (code & 3) {
      case 0:  // source read
        if (o + len > source_length) goto fail;
        std::memcpy(dst + o, source + o, (size_t)len);
        o += len;
        break;
      case 1:  // target read
        if (len > footer - pos) goto fail;
        std::memcpy(dst + o, patch + pos, (size_t)len);
        pos += len;
        o += len;
        break;
      case 2: {  // source copy
        uint64_t step;
        if (!bps_number(patch, &pos, footer, &step) || !bps_step(step, &src_rel)) goto fail;
        for (uint64_t i = 0; i < len; ++i) {
          if ((uint64_t)src_rel >= source_length) goto fail;
          dst[o++] = source[src_rel++];
        }
        break;
      }
      default: {  // target copy: may overlap, repeating bytes just written
        uint64_t step;
        if (!bps_number(patch, &pos, footer, &step) || !bps_step(step, &dst_rel)) goto fail;
        for (uint64_t i = 0; i < len; ++i) {
          if ((uint64_t)dst_rel >= o) goto fail;
          dst[o++] = dst[dst_rel++];
        }
        break;
      }
    }
  }
  if (pos != footer) goto fail;
  if (zazoviru_crc32_compute(dst, target_size) != read_le32(patch + n - 8)) goto fail;
  *out = dst;
  *out_length = target_size;
  return true;
fail:
  std::free(dst);
  return false;
}
