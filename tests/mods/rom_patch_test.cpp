// The patch applier against IPS and BPS patches made by a small writer of
// the test's own, one case or more for every status code.
#include <cstdlib>
#include <cstring>

#include "base/crc32.h"
#include "mods/rom_patch.h"
#include "tests/mods/mods_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Result {
  int status;
  Bytes data;
};

Result run_patch(const Bytes& src, const Bytes& patch, uint64_t limit = 16777216) {
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  uint64_t len = 99;
  int status = snes_rom_patch_apply(src.data(), src.size(), patch.data(), patch.size(), limit, &out, &len);
  Result r{status, {}};
  if (status == kRomPatchOk) {
    r.data.assign(out, out + len);
    std::free(out);
  } else {
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(len, 0u);
  }
  return r;
}

// ---- IPS writer ----
void append(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

struct Ips {
  Bytes b;
  Ips() { append(b, "PATCH"); }
  void be(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  Ips& data(uint32_t offset, const Bytes& bytes) {
    be(offset, 3);
    be(static_cast<uint32_t>(bytes.size()), 2);
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Ips& run(uint32_t offset, uint16_t length, uint8_t fill) {
    be(offset, 3);
    be(0, 2);
    be(length, 2);
    b.push_back(fill);
    return *this;
  }
  Bytes end(const Bytes& tail = {}) {
    Bytes out = b;
    append(out, "EOF");
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }
};

// ---- BPS writer ----
void number(Bytes& b, uint64_t v) {
  for (;;) {
    uint8_t x = v & 0x7F;
    v >>= 7;
    if (v == 0) {
      b.push_back(0x80 | x);
      return;
    }
    b.push_back(x);
    --v;
  }
}
void le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
struct Bps {
  Bytes body;
  Bps(uint64_t source_size, uint64_t target_size, const std::string& meta = "") {
    append(body, "BPS1");
    number(body, source_size);
    number(body, target_size);
    number(body, meta.size());
    body.insert(body.end(), meta.begin(), meta.end());
  }
  Bps& action(int kind, uint64_t length) {
    number(body, ((length - 1) << 2) | static_cast<uint64_t>(kind));
    return *this;
  }
  Bps& source_read(uint64_t n) { return action(0, n); }
  Bps& target_read(const Bytes& bytes) {
    action(1, bytes.size());
    body.insert(body.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bps& copy(int kind, uint64_t n, int64_t relative) {
    action(kind, n);
    number(body, (static_cast<uint64_t>(relative < 0 ? -relative : relative) << 1) | (relative < 0 ? 1 : 0));
    return *this;
  }
  Bytes finish(uint32_t source_crc, uint32_t target_crc) const {
    Bytes out = body;
    le32(out, source_crc);
    le32(out, target_crc);
    le32(out, crc32_compute(out.data(), out.size()));
    return out;
  }
};
uint32_t crc(const Bytes& b) { return crc32_compute(b.data(), b.size()); }

}  // namespace

TEST(RomPatch, IpsRecords) {
  Bytes src(1024);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i);
  Result r = run_patch(src, Ips().end());
  ASSERT_EQ(r.status, kRomPatchOk);
  EXPECT_EQ(r.data, src);

  r = run_patch(src, Ips().data(0x100000, {0xAB}).end());
  ASSERT_EQ(r.status, kRomPatchOk);
  ASSERT_EQ(r.data.size(), 1048577u);
  EXPECT_TRUE(std::equal(src.begin(), src.end(), r.data.begin()));
  EXPECT_TRUE(std::all_of(r.data.begin() + 1024, r.data.end() - 1, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(r.data.back(), 0xAB);

  r = run_patch(src, Ips().data(2, {9, 9}).run(1020, 8, 0x77).end());
  ASSERT_EQ(r.status, kRomPatchOk);
  ASSERT_EQ(r.data.size(), 1028u);
  EXPECT_EQ(r.data[2], 9);
  EXPECT_EQ(r.data[4], 4);
  EXPECT_EQ(r.data[1027], 0x77);

  Bytes two_k(2048, 1);
  r = run_patch(two_k, Ips().end({0x00, 0x04, 0x00}));
  ASSERT_EQ(r.status, kRomPatchOk);
  EXPECT_EQ(r.data.size(), 1024u);
  r = run_patch(src, Ips().end({0x00, 0x08, 0x00}));  // truncation never lengthens
  EXPECT_EQ(r.data.size(), 1024u);

  struct Case {
    const char* what;
    Bytes patch;
    uint64_t limit;
    int status;
  } cases[] = {
      {"two bytes after EOF", Ips().end({0, 4}), 16777216, kRomPatchInvalid},
      {"four bytes after EOF", Ips().end({0, 4, 0, 0}), 16777216, kRomPatchInvalid},
      {"run of length 0", Ips().run(0, 0, 1).end(), 16777216, kRomPatchInvalid},
      {"no EOF", Ips().data(0, {1}).b, 16777216, kRomPatchInvalid},
      {"cut record header", [] { Bytes b = Ips().b; b.insert(b.end(), {0, 0, 1, 0}); return b; }(), 16777216,
       kRomPatchInvalid},
      {"record data past the patch", [] { Bytes b = Ips().b; b.insert(b.end(), {0, 0, 1, 0, 9, 1, 2}); return b; }(),
       16777216, kRomPatchInvalid},
      {"record ending at the limit", Ips().data(4095, {1}).end(), 4096, kRomPatchOk},
      {"record past the limit", Ips().data(4096, {1}).end(), 4096, kRomPatchTooLarge},
      {"run past the limit", Ips().run(4000, 97, 1).end(), 4096, kRomPatchTooLarge},
      {"source above the limit", Ips().end(), 1000, kRomPatchTooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(run_patch(src, c.patch, c.limit).status, c.status) << c.what;
}

TEST(RomPatch, BpsActions) {
  Bytes src = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  // "abcd", "XY" read, "YYY" by a target copy one byte behind the output,
  // "gh" by a source copy forward and "bc" by one backward.
  Bytes want = {'a', 'b', 'c', 'd', 'X', 'Y', 'Y', 'Y', 'Y', 'g', 'h', 'b', 'c'};
  Bps bps(src.size(), want.size(), "meta");
  bps.source_read(4).target_read({'X', 'Y'}).copy(3, 3, 5).copy(2, 2, 6).copy(2, 2, -7);
  Bytes patch = bps.finish(crc(src), crc(want));
  Result r = run_patch(src, patch);
  ASSERT_EQ(r.status, kRomPatchOk);
  EXPECT_EQ(r.data, want);

  for (size_t i = 0; i < patch.size(); ++i) {
    Bytes bad = patch;
    bad[i] ^= 0x01;
    EXPECT_EQ(run_patch(src, bad).status, kRomPatchInvalid) << "byte " << i;
  }
  Bytes other = src;
  other[3] = 'z';
  EXPECT_EQ(run_patch(other, patch).status, kRomPatchWrongSource);
  EXPECT_EQ(run_patch(Bytes(src.begin(), src.end() - 1), patch).status, kRomPatchWrongSource);
  EXPECT_EQ(run_patch(src, bps.finish(crc(src), crc(want) ^ 1)).status, kRomPatchBadResult);
  EXPECT_EQ(run_patch(src, patch, want.size() - 1).status, kRomPatchTooLarge);
  EXPECT_EQ(run_patch(src, patch, want.size()).status, kRomPatchOk);
  EXPECT_EQ(run_patch(src, patch, 4).status, kRomPatchTooLarge);  // the target decides, not the source

#if !defined(__SANITIZE_ADDRESS__)
  // The allocation itself fails for a target that passes every earlier check
  // (128 TiB: more than the address space a process gets).
  {
    Bps huge(src.size(), uint64_t{1} << 47);
    huge.source_read(1);
    EXPECT_EQ(run_patch(src, huge.finish(crc(src), 0), uint64_t{1} << 48).status, kRomPatchOutOfMemory);
  }
#endif

  auto status_of = [&](const Bps& b) { return run_patch(src, b.finish(crc(src), 0)).status; };
  uint64_t big = uint64_t{1} << 61;
  struct Case {
    const char* what;
    Bps patch;
  } cases[] = {
      {"source read past the source", Bps(8, 10).source_read(10)},
      {"target read into the footer", [] { Bps b(8, 8); b.action(1, 8); return b; }()},
      {"action past the target size", Bps(8, 4).source_read(5)},
      {"source copy below 0", Bps(8, 4).copy(2, 2, -1)},
      {"source copy past the end", Bps(8, 4).copy(2, 4, 6)},
      {"target copy at the output position", Bps(8, 4).source_read(1).copy(3, 1, 1)},
      {"target copy below 0", Bps(8, 4).source_read(1).copy(3, 1, -1)},
      {"target copy with nothing written", Bps(8, 4).copy(3, 1, 0)},
      {"short output", Bps(8, 4).source_read(2)},
      {"huge source read", Bps(8, 4).source_read(big)},
      {"huge target read", Bps(8, 4).action(1, big)},
      {"huge source copy offset", Bps(8, 4).copy(2, 1, static_cast<int64_t>(big))},
      {"huge target copy offset", Bps(8, 4).source_read(1).copy(3, 1, -static_cast<int64_t>(big))},
      {"huge forward target copy", Bps(8, 4).source_read(1).copy(3, 1, static_cast<int64_t>(big))},
      {"metadata past the footer", [] { Bps b(8, 0); b.body.pop_back(); number(b.body, 1000); return b; }()},
  };
  for (const Case& c : cases) EXPECT_EQ(status_of(c.patch), kRomPatchInvalid) << c.what;

  // A ninth number byte without the end flag.
  Bytes nine;
  append(nine, "BPS1");
  nine.insert(nine.end(), 9, 0x01);
  Bps tail(0, 0);
  tail.body = nine;
  EXPECT_EQ(status_of(tail), kRomPatchInvalid);
}

TEST(RomPatch, ArgumentsDetectionAndTexts) {
  Bytes src(16, 0), ips = Ips().end();
  uint8_t* out = nullptr;
  uint64_t len = 0;
  EXPECT_EQ(snes_rom_patch_apply(src.data(), 16, ips.data(), ips.size(), 100, &out, nullptr), kRomPatchInvalid);
  EXPECT_EQ(snes_rom_patch_apply(nullptr, 0, ips.data(), ips.size(), 100, &out, &len), kRomPatchInvalid);
  EXPECT_EQ(snes_rom_patch_apply(src.data(), 16, ips.data(), ips.size(), 100, nullptr, &len), kRomPatchInvalid);
  EXPECT_EQ(snes_rom_patch_apply(src.data(), 16, ips.data(), ips.size(), 0, &out, &len), kRomPatchInvalid);
  EXPECT_EQ(snes_rom_patch_apply(src.data(), 16, ips.data(), 7, 100, &out, &len), kRomPatchInvalid);
  Bytes unknown(32, 'Z');
  EXPECT_EQ(snes_rom_patch_apply(src.data(), 16, unknown.data(), unknown.size(), 100, &out, &len), kRomPatchInvalid);
  EXPECT_EQ(snes_rom_patch_apply(src.data(), 0, ips.data(), ips.size(), 100, &out, &len), kRomPatchOk);
  std::free(out);

  const uint8_t patch7[] = {'P', 'A', 'T', 'C', 'H', 'E', 'O'};
  const uint8_t bps15[15] = {'B', 'P', 'S', '1'};
  const uint8_t bps16[16] = {'B', 'P', 'S', '1'};
  EXPECT_EQ(snes_rom_patch_detect(ips.data(), ips.size()), 1);
  EXPECT_EQ(snes_rom_patch_detect(patch7, sizeof patch7), 0);
  EXPECT_EQ(snes_rom_patch_detect(bps15, sizeof bps15), 0);
  EXPECT_EQ(snes_rom_patch_detect(bps16, sizeof bps16), 2);
  EXPECT_EQ(snes_rom_patch_detect(nullptr, 100), 0);
  const char* texts[] = {"ok",
                         "patch is not a valid IPS or BPS file",
                         "patch was made for a different source ROM",
                         "patched result failed its own checksum",
                         "patched result exceeds the size limit",
                         "out of memory",
                         "unknown patch error"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(snes_rom_patch_status_text(i), texts[i]);
  EXPECT_STREQ(snes_rom_patch_status_text(9), "unknown patch error");
  EXPECT_STREQ(snes_rom_patch_status_text(-1), "unknown patch error");
}
