// The one IPS/BPS applier under the launcher's rules and the mod runtime's:
// the cases where the two sets of rules part, each under both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/patch_apply.h"
#include "tests/common/patch_writer.h"

namespace {

using namespace patch_writer;

// The launcher's image patches and the mod runtime's variants.
const PatchRules kLauncher{64ull << 20, 0, false, false, true, 10};
const PatchRules kMods{16ull << 20, 32768, true, true, false, 9};

struct Result {
  int status = -1;
  Bytes out;
};

Result ips(const PatchRules& rules, const Bytes& src, const Ips& p) {
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  uint64_t len = 12345;
  Result r;
  r.status = patch_apply_ips(src.data(), src.size(), p.b.data(), p.b.size(), p.width, rules, &out, &len);
  if (r.status == kPatchOk) {
    r.out.assign(out, out + len);
    std::free(out);
  } else {
    EXPECT_EQ(out, reinterpret_cast<uint8_t*>(1));
    EXPECT_EQ(len, 12345u);
  }
  return r;
}

struct IpsCase {
  const char* what;
  Ips patch;
  int launcher;  // status under each set of rules
  int mods;
  std::string launcher_out;  // the result when it applies
  std::string mods_out;
};

TEST(PatchApply, IpsRulesPartWhereTheyShould) {
  const Bytes src = bytes("0123456789");
  const IpsCase cases[] = {
      {"header and EOF alone", Ips().end(), kPatchOk, kPatchOk, "0123456789", "0123456789"},
      {"data and run records", Ips().data(1, "ab").run(6, 3, 'z').end(), kPatchOk, kPatchOk, "0ab345zzz9",
       "0ab345zzz9"},
      {"growth reads zero between", Ips().data(12, "X").end(), kPatchOk, kPatchOk,
       std::string("0123456789\0\0X", 13), std::string("0123456789\0\0X", 13)},
      {"EOF then a truncation size", Ips().data(0, "A").end().raw({0, 0, 4}), kPatchOk, kPatchOk, "A123456789",
       "A123"},
      {"truncation never lengthens", Ips().end().raw({0, 0, 40}), kPatchOk, kPatchOk, "0123456789", "0123456789"},
      {"EOF then two stray bytes", Ips().end().raw({0, 4}), kPatchOk, kPatchInvalid, "0123456789", ""},
      {"EOF then four stray bytes", Ips().end().raw({0, 0, 0, 4}), kPatchOk, kPatchInvalid, "0123456789", ""},
      {"no EOF after the last record", Ips().data(0, "A"), kPatchOk, kPatchInvalid, "A123456789", ""},
      {"two bytes left, no EOF", Ips().data(0, "A").raw({'E', 'O'}), kPatchOk, kPatchInvalid, "A123456789", ""},
      {"a record cut short", Ips().raw({0, 0, 1, 0}), kPatchInvalid, kPatchInvalid, "", ""},
      {"data cut short", Ips().raw({0, 0, 1, 0, 4, 'a'}), kPatchInvalid, kPatchInvalid, "", ""},
      {"run cut short", Ips().raw({0, 0, 1, 0, 0, 0, 4}), kPatchInvalid, kPatchInvalid, "", ""},
      {"an empty run", Ips().run(12, 0, 'z').end(), kPatchOk, kPatchInvalid, std::string("0123456789\0\0", 12), ""},
      {"IPS32 with its own end", Ips(4).data(0x04000000, "Q").end(), kPatchTooLarge, kPatchTooLarge, "", ""},
      {"IPS32 small offset", Ips(4).data(2, "Q").end(), kPatchOk, kPatchOk, "01Q3456789", "01Q3456789"},
  };
  for (const IpsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Result l = ips(kLauncher, src, c.patch);
    Result m = ips(kMods, src, c.patch);
    EXPECT_EQ(l.status, c.launcher);
    EXPECT_EQ(m.status, c.mods);
    if (l.status == kPatchOk) {
      EXPECT_EQ(std::string(l.out.begin(), l.out.end()), c.launcher_out);
    }
    if (m.status == kPatchOk) {
      EXPECT_EQ(std::string(m.out.begin(), m.out.end()), c.mods_out);
    }
  }
}

TEST(PatchApply, IpsSizeLimitAndEmptySource) {
  PatchRules small = kMods;
  small.size_limit = 16;
  const Bytes src = bytes("0123456789");
  EXPECT_EQ(ips(small, src, Ips().data(15, "x").end()).status, kPatchOk);  // ends right at the limit
  EXPECT_EQ(ips(small, src, Ips().data(16, "x").end()).status, kPatchTooLarge);
  EXPECT_EQ(ips(small, src, Ips().run(10, 7, 'r').end()).status, kPatchTooLarge);
  EXPECT_EQ(ips(small, bytes("01234567890123456"), Ips().end()).status, kPatchTooLarge);  // the source itself
  // Built from nothing, past the first buffer under both rules.
  for (const PatchRules& rules : {kLauncher, kMods}) {
    Result r = ips(rules, Bytes(), Ips().run(40000, 2, 'k').end());
    ASSERT_EQ(r.status, kPatchOk);
    ASSERT_EQ(r.out.size(), 40002u);
    EXPECT_EQ(r.out[39999], 0);
    EXPECT_EQ(r.out[40001], 'k');
  }
}

// ---- BPS ----

Result bps(const PatchRules& rules, const Bytes& src, const Bytes& patch) {
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  uint64_t len = 12345;
  Result r;
  r.status = patch_apply_bps(src.data(), src.size(), patch.data(), patch.size(), rules, &out, &len);
  if (r.status == kPatchOk) {
    r.out.assign(out, out + len);
    std::free(out);
  } else {
    EXPECT_EQ(out, reinterpret_cast<uint8_t*>(1));
  }
  return r;
}

TEST(PatchApply, BpsActionsAndChecksums) {
  const Bytes src = bytes("0123456789");
  // "01" source read, "ab" target read, "789" source copy from 7, "ab78"
  // target copy from 2, then "12" source copy stepping back.
  const std::string want = "01ab789ab7812";
  Bps p(10, want.size());
  p.action(0, 2).action(1, 2).literal("ab").action(2, 3).step(7).action(3, 4).step(2).action(2, 2).step(-9);
  const Bytes good = p.finish(src, bytes(want));
  Bytes flipped = good;
  flipped[6] ^= 1;
  Bytes other = src;
  other[0] = 'x';
  for (const PatchRules& rules : {kLauncher, kMods}) {
    Result r = bps(rules, src, good);
    ASSERT_EQ(r.status, kPatchOk);
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), want);
    EXPECT_EQ(bps(rules, src, flipped).status, kPatchInvalid);  // the patch's own checksum
    EXPECT_EQ(bps(rules, other, good).status, kPatchWrongSource);  // another source of the same size
    EXPECT_EQ(bps(rules, bytes("012345678"), good).status, kPatchWrongSource);  // another size
    // Right checksums over actions that build another image than the target's.
    EXPECT_EQ(bps(rules, src, p.finish(src, bytes("01ab789ab7813"))).status, kPatchBadResult);
  }
}

TEST(PatchApply, BpsOverlapEmptyTargetAndBounds) {
  const Bytes src = bytes("abc");
  for (const PatchRules& rules : {kLauncher, kMods}) {
    // A target copy one byte behind the output repeats that byte.
    Bps rep(3, 6);
    rep.action(0, 1).action(3, 5).step(0);
    Result r = bps(rules, src, rep.finish(src, bytes("aaaaaa")));
    ASSERT_EQ(r.status, kPatchOk);
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "aaaaaa");
    // An empty target: no action at all.
    Result e = bps(rules, src, Bps(3, 0, "meta").finish(src, bytes("")));
    EXPECT_EQ(e.status, kPatchOk);
    EXPECT_TRUE(e.out.empty());
    // An action past the target, a source read past the source, a copy
    // before the start or at the output position, a missing action.
    EXPECT_EQ(bps(rules, src, Bps(3, 2).action(0, 3).finish(src, bytes("abc"))).status, kPatchInvalid);
    EXPECT_EQ(bps(rules, src, Bps(3, 4).action(0, 4).finish(src, bytes("abcd"))).status, kPatchInvalid);
    EXPECT_EQ(bps(rules, src, Bps(3, 1).action(2, 1).step(-1).finish(src, bytes("a"))).status, kPatchInvalid);
    EXPECT_EQ(bps(rules, src, Bps(3, 1).action(2, 1).step(3).finish(src, bytes("a"))).status, kPatchInvalid);
    EXPECT_EQ(bps(rules, src, Bps(3, 2).action(0, 1).action(3, 1).step(1).finish(src, bytes("aa"))).status,
              kPatchInvalid);
    EXPECT_EQ(bps(rules, src, Bps(3, 2).action(0, 1).finish(src, bytes("a"))).status, kPatchInvalid);
    // Metadata declared longer than what is left before the footer.
    Bytes meta = Bps(3, 0).finish(src, bytes(""));
    meta[6] = 40 | 0x80;
    meta.erase(meta.end() - 4, meta.end());  // drop the footer's patch CRC
    put_le32(meta, crc32_compute(meta.data(), meta.size()));
    EXPECT_EQ(bps(rules, src, meta).status, kPatchInvalid);
  }
  // A target above the limit, and one whose size takes ten bytes: the
  // launcher reads ten-byte numbers, the mod runtime at most nine.
  PatchRules tiny = kLauncher;
  tiny.size_limit = 2;
  EXPECT_EQ(bps(tiny, src, Bps(3, 3).action(0, 3).finish(src, bytes("abc"))).status, kPatchTooLarge);
  Bytes ten = bytes("BPS1");
  bps_number(ten, 3);
  ten.insert(ten.end(), 9, 0x00);
  ten.push_back(0x80);
  bps_number(ten, 0);
  put_le32(ten, crc32_compute(src.data(), src.size()));
  put_le32(ten, 0);
  put_le32(ten, crc32_compute(ten.data(), ten.size()));
  EXPECT_EQ(bps(kLauncher, src, ten).status, kPatchTooLarge);
  EXPECT_EQ(bps(kMods, src, ten).status, kPatchInvalid);
}

}  // namespace
