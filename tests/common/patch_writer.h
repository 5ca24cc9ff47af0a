// IPS, IPS32 and BPS patches written byte by byte, for the tests of the
// patch applier and of its callers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/crc32.h"

namespace patch_writer {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline void put_be(Bytes& b, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back((uint8_t)(v >> (8 * i)));
}

inline void put_le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}

// IPS: a header, records of offset (3 bytes, 4 for IPS32), size and data
// (size 0: a run of one byte), then the end marker.
struct Ips {
  Bytes b;
  int width;
  explicit Ips(int w = 3) : b(bytes(w == 3 ? "PATCH" : "IPS32")), width(w) {}
  Ips& data(uint64_t offset, const std::string& d) {
    put_be(b, offset, width);
    put_be(b, d.size(), 2);
    b.insert(b.end(), d.begin(), d.end());
    return *this;
  }
  Ips& run(uint64_t offset, uint16_t len, uint8_t fill) {
    put_be(b, offset, width);
    put_be(b, 0, 2);
    put_be(b, len, 2);
    b.push_back(fill);
    return *this;
  }
  Ips& end() {
    Bytes m = bytes(width == 3 ? "EOF" : "EEOF");
    b.insert(b.end(), m.begin(), m.end());
    return *this;
  }
  Ips& raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// BPS's numbers: seven bits a byte, low first, the last byte marked.
inline void bps_number(Bytes& b, uint64_t v) {
  for (;;) {
    uint8_t x = v & 0x7F;
    v >>= 7;
    if (!v) {
      b.push_back(x | 0x80);
      return;
    }
    b.push_back(x);
    --v;
  }
}

// BPS: sizes and metadata, actions (0 source read, 1 target read, 2 source
// copy, 3 target copy), then the footer's three checksums.
struct Bps {
  Bytes b = bytes("BPS1");
  Bps(uint64_t source, uint64_t target, const std::string& meta = "") {
    bps_number(b, source);
    bps_number(b, target);
    bps_number(b, meta.size());
    b.insert(b.end(), meta.begin(), meta.end());
  }
  Bps& action(int kind, uint64_t length) {
    bps_number(b, ((length - 1) << 2) | (uint64_t)kind);
    return *this;
  }
  Bps& step(int64_t delta) {
    bps_number(b, delta < 0 ? ((uint64_t)-delta << 1) | 1 : (uint64_t)delta << 1);
    return *this;
  }
  Bps& literal(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bps& source_read(uint64_t len) { return action(0, len); }
  Bps& target_read(const std::string& d) { return action(1, d.size()).literal(d); }
  Bps& copy(int kind, uint64_t len, int64_t delta) { return action(kind, len).step(delta); }
  // The footer from the source and the target the actions should give.
  Bytes finish(const Bytes& src, const Bytes& target) const {
    Bytes p = b;
    put_le32(p, crc32_compute(src.data(), src.size()));
    put_le32(p, crc32_compute(target.data(), target.size()));
    put_le32(p, crc32_compute(p.data(), p.size()));
    return p;
  }
};

}  // namespace patch_writer
