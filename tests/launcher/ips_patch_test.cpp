// IPS, IPS32 and BPS patches built here and applied in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "launcher/jobs/ips_patch.h"
#include "tests/common/patch_writer.h"

namespace {

using namespace patch_writer;

struct Result {
  bool ok = false;
  Bytes out;
};

Result apply(bool (*fn)(const uint8_t*, uint64_t, const uint8_t*, uint64_t, uint8_t**, uint64_t*), const Bytes& src,
             const Bytes& patch) {
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  uint64_t len = 12345;
  Result r;
  r.ok = fn(src.empty() ? nullptr : src.data(), src.size(), patch.data(), patch.size(), &out, &len);
  if (r.ok) {
    r.out.assign(out, out + len);
    std::free(out);
  } else {
    EXPECT_EQ(out, reinterpret_cast<uint8_t*>(1));  // untouched on failure
    EXPECT_EQ(len, 12345u);
  }
  return r;
}

TEST(IpsPatch, RecordsRunsGrowthAndEnds) {
  const Bytes src = bytes("ABCDEFGH");
  struct Case {
    const char* name;
    Bytes patch;
    bool ok;
    std::string want;
  } cases[] = {
      {"header and EOF copy the source", Ips(3).end().b, true, "ABCDEFGH"},
      {"data inside", Ips(3).data(2, "xy").end().b, true, "ABxyEFGH"},
      {"run inside", Ips(3).run(1, 3, '#').end().b, true, "A###EFGH"},
      {"growth zero-fills the gap", Ips(3).data(10, "Z").end().b, true, std::string("ABCDEFGH\0\0Z", 11)},
      {"clean end without EOF", Ips(3).data(0, "a").b, true, "aBCDEFGH"},
      {"IPS32 with EEOF", Ips(4).data(7, "!").run(8, 2, 'r').end().b, true, "ABCDEFG!rr"},
      {"bytes after EOF ignored (truncation size)", [] {
         Ips p(3);
         p.data(0, "q").end();
         put_be(p.b, 4, 3);
         return p.b;
       }(),
       true, "qBCDEFGH"},
      {"record cut in its data", [] {
         Ips p(3);
         p.data(0, "abcd");
         p.b.pop_back();
         return p.b;
       }(),
       false, ""},
      {"record cut in its size", [] {
         Bytes b = bytes("PATCH");
         put_be(b, 1, 3);
         b.push_back(0);
         return b;
       }(),
       false, ""},
      {"run cut short", [] {
         Bytes b = bytes("PATCH");
         put_be(b, 1, 3);
         put_be(b, 0, 2);
         put_be(b, 5, 2);
         return b;
       }(),
       false, ""},
      {"header only is too short", bytes("PATCH"), false, ""},
      {"IPS32 needs nine bytes", bytes("IPS32EOF"), false, ""},
      {"unknown header", bytes("PATCX" "EOF"), false, ""},
  };
  for (const Case& c : cases) {
    Result r = apply(rom_patch_apply, src, c.patch);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(std::string(r.out.begin(), r.out.end()), c.want) << c.name;
    }
  }
}

TEST(IpsPatch, EmptySourceAndOutputCap) {
  Result r = apply(ips_apply, {}, Ips(3).data(5000, "end").run(0, 2, 'x').end().b);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.out.size(), 5003u);
  EXPECT_EQ(r.out[0], 'x');
  EXPECT_EQ(r.out[2], 0);
  EXPECT_EQ(r.out[5002], 'd');

  // An IPS32 record near 4 GiB is refused before anything is allocated.
  EXPECT_FALSE(apply(ips_apply, bytes("abc"), Ips(4).data(0xFFFFFF00u, "x").end().b).ok);
  EXPECT_FALSE(apply(ips_apply, {}, Ips(4).run(kRomPatchMaxOutput, 1, 1).end().b).ok);
  Result edge = apply(ips_apply, {}, Ips(4).data(kRomPatchMaxOutput - 1, "x").end().b);
  ASSERT_TRUE(edge.ok);
  EXPECT_EQ(edge.out.size(), kRomPatchMaxOutput);
}

// ---- BPS ----

TEST(BpsPatch, AllFourActions) {
  const Bytes src = bytes("0123456789");
  // "01" source read, "ab" target read, "789" source copy from 7, then
  // "ab78" target copy from 2, then "12" source copy stepping back.
  const Bytes want = bytes("01ab789ab7812");
  Bps p(src.size(), want.size(), "meta");
  p.source_read(2).target_read("ab").copy(2, 3, 7).copy(3, 4, 2).copy(2, 2, -9);
  Result r = apply(rom_patch_apply, src, p.finish(src, want));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.out, want);
}

TEST(BpsPatch, OverlappingTargetCopyRepeatsAByte) {
  const Bytes src = bytes("xy");
  const Bytes want = bytes("xQQQQQQ");
  Bps p(src.size(), want.size());
  p.source_read(1).target_read("Q").copy(3, 5, 1);
  Result r = apply(bps_apply, src, p.finish(src, want));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.out, want);
}

TEST(BpsPatch, RefusalsLeaveOutputsUntouched) {
  const Bytes src = bytes("0123456789");
  const Bytes want = bytes("0123");
  Bps good(src.size(), want.size());
  good.source_read(4);
  Bytes patch = good.finish(src, want);
  ASSERT_TRUE(apply(bps_apply, src, patch).ok);

  Bytes flipped = patch;
  flipped[5] ^= 1;
  EXPECT_FALSE(apply(bps_apply, src, flipped).ok) << "patch CRC";
  EXPECT_FALSE(apply(bps_apply, bytes("0123456780"), patch).ok) << "wrong source";
  Bytes wrong_target = good.finish(src, bytes("9999"));
  EXPECT_FALSE(apply(bps_apply, src, wrong_target).ok) << "target CRC";

  struct Case {
    const char* name;
    Bps patch;
    Bytes target;
  } cases[] = {
      {"declared source size differs", [] { return Bps(9, 4).source_read(4); }(), want},
      {"length past the target", [] { return Bps(10, 4).source_read(5); }(), want},
      {"source read past the source", [] { return Bps(10, 12).source_read(12); }(), Bytes(12, 0)},
      {"actions run out before the target is full", [] { return Bps(10, 4).source_read(2); }(), want},
      {"an action after the target is full", [] { return Bps(10, 4).source_read(4).source_read(1); }(), want},
      {"source copy before 0", [] { return Bps(10, 4).copy(2, 4, -1); }(), want},
      {"source copy past the end", [] { return Bps(10, 4).copy(2, 4, 8); }(), want},
      {"target copy of unwritten bytes", [] { return Bps(10, 4).source_read(1).copy(3, 3, 1); }(), want},
      {"target read into the footer", [] { return Bps(10, 40).target_read("abc"); }(), Bytes(40, 0)},
      {"zero target with an action", [] { return Bps(10, 0).source_read(1); }(), Bytes()},
      {"target beyond the cap", [] { return Bps(10, kRomPatchMaxOutput + 1); }(), Bytes()},
  };
  for (const Case& c : cases) EXPECT_FALSE(apply(bps_apply, src, c.patch.finish(src, c.target)).ok) << c.name;

  // Metadata larger than the patch, and a number that overflows 64 bits.
  Bytes meta = bytes("BPS1");
  bps_number(meta, 10);
  bps_number(meta, 0);
  bps_number(meta, 1000);
  Bps wrap(0, 0);
  wrap.b = meta;
  EXPECT_FALSE(apply(bps_apply, src, wrap.finish(src, {})).ok);
  Bps huge(0, 0);
  huge.b = bytes("BPS1");
  for (int i = 0; i < 10; ++i) huge.b.push_back(0x7F);
  huge.b.push_back(0x80);
  EXPECT_FALSE(apply(bps_apply, src, huge.finish(src, {})).ok);
}

TEST(BpsPatch, SmallestPatchAndDetection) {
  // "BPS1", three one-byte numbers and the footer: 19 bytes, an empty target.
  Bytes p19 = Bps(0, 0).finish({}, {});
  ASSERT_EQ(p19.size(), 19u);
  Result r = apply(rom_patch_apply, {}, p19);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.out.empty());
  Bytes p18(p19.begin(), p19.end() - 1);
  EXPECT_FALSE(apply(bps_apply, {}, p18).ok);

  EXPECT_EQ(ips_detect_format(nullptr, 10), 0);
  EXPECT_EQ(ips_detect_format(bytes("PATC").data(), 4), 0);
  EXPECT_EQ(ips_detect_format(bytes("PATCH").data(), 5), 1);
  EXPECT_EQ(ips_detect_format(bytes("IPS32").data(), 5), 2);
  EXPECT_EQ(ips_detect_format(bytes("BPS1").data(), 4), 3);
  EXPECT_EQ(ips_detect_format(bytes("XXXX").data(), 4), 0);
}

}  // namespace
