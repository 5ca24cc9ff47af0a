// The image digests of a boot, kept per image or taken at every boot: over
// images that differ by one byte, changed in place and built anew, both forms
// name every image alike (its SHA-256, the cartridge's FNV-1a) and the image
// check decides the same slots.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generated/dispatch_v2.h"
#include "base/fnv1a.h"
#include "base/hex_text.h"
#include "base/image_digest.h"
#include "base/sha256.h"
#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/coverage/tier2_capture_internal.h"
#include "runtime/core/routine_proof.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"
#include "tests/common/listing_image.h"

namespace {

using testdir::listing_image;
using testdir::listing_image_lorom;

std::string hex_of(const uint8_t* bytes, size_t size) {
  uint8_t d[32];
  sha256_compute(bytes, size, d);
  char hex[65];
  hex_encode(d, 32, hex);
  return hex;
}

class ImageDigest : public ::testing::Test {
 protected:
  ImageDigest() : literal_(image_digest_literal()) {}
  void TearDown() override {
    image_digest_set_literal(literal_);
    routine_proof_clear();
    snes_program_module_select(&g_program_module);
    interp_bridge_reset_scheduling_state();
    interp_bridge_set_master_deadline(0);
  }
  // What a boot of the bytes names and decides.
  struct Boot {
    std::string digest;
    uint32_t rom_hash;
    std::set<std::pair<uint32_t, uint8_t>> off;
    uint32_t matching;
    bool operator==(const Boot&) const = default;
  };
  static Boot boot(const std::vector<uint8_t>& image) {
    static GameInfo info;
    info = GameInfo{};
    info.id = "image-digest-test";
    info.save_prefix = "save";
    RtlRegisterGame(&info);
    EXPECT_NE(SnesInit(image.data(), (int)image.size()), nullptr);
    RtlReset(1);
    snes_program_module_select(&g_program_module);
    RoutineProofCounts c{};
    EXPECT_TRUE(routine_proof_check(&g_program_module, g_snes->cart, &c));
    Boot b{tier2_capture_identity().rom, g_snes->cart->romHash, {}, c.matching};
    uint32_t addr = 0;
    uint8_t state = 0;
    for (uint32_t i = 0; routine_proof_off_at(i, &addr, &state, nullptr); i++) b.off.insert({addr, state});
    return b;
  }
  // The same walk of boots under either form: the listing image, one code
  // byte changed in place, the first image again in a new buffer, the
  // changed one in another, the first behind a copier header, and the byte
  // changed back in place.
  static std::vector<Boot> walk() {
    constexpr uint32_t kCodeByte = 0x0385FB;  // an immediate of $03:85F8
    std::vector<Boot> out;
    std::vector<uint8_t> a = listing_image();
    out.push_back(boot(a));
    a[listing_image_lorom(kCodeByte)] ^= 0x10;
    out.push_back(boot(a));
    out.push_back(boot(listing_image()));
    std::vector<uint8_t> changed = a;
    out.push_back(boot(changed));
    std::vector<uint8_t> headed(512, 0x00);
    const std::vector<uint8_t> first = listing_image();
    headed.insert(headed.end(), first.begin(), first.end());
    out.push_back(boot(headed));
    a[listing_image_lorom(kCodeByte)] ^= 0x10;
    out.push_back(boot(a));
    return out;
  }
  bool literal_;
};

TEST_F(ImageDigest, KeptAndLiteralNameAndCheckEveryImageAlike) {
  image_digest_set_literal(true);
  const ImageDigestCounts l0 = image_digest_counts();
  const std::vector<Boot> literal = walk();
  const ImageDigestCounts l1 = image_digest_counts();
  image_digest_set_literal(false);
  const std::vector<Boot> kept = walk();
  const ImageDigestCounts k1 = image_digest_counts();

  ASSERT_EQ(literal.size(), kept.size());
  for (size_t i = 0; i < kept.size(); i++) EXPECT_TRUE(kept[i] == literal[i]) << "boot " << i;
  // Each boot names its own bytes, and the changed byte is what the
  // machine checked.
  const std::vector<uint8_t> first = listing_image();
  std::vector<uint8_t> second = first;
  second[listing_image_lorom(0x0385FB)] ^= 0x10;
  const std::vector<uint8_t>* image_of[] = {&first, &second, &first, &second, &first, &first};
  for (size_t i = 0; i < kept.size(); i++) {
    const std::vector<uint8_t>& im = *image_of[i];
    EXPECT_EQ(kept[i].digest, hex_of(im.data(), im.size())) << "boot " << i;
    EXPECT_EQ(kept[i].rom_hash, fnv1a_bytes(im.data(), im.size())) << "boot " << i;
  }
  EXPECT_TRUE(kept[0].off.empty());
  EXPECT_FALSE(kept[1].off.empty());
  EXPECT_LT(kept[1].matching, kept[0].matching);
  // The literal form hashed at every boot; the kept one each of the two
  // images at most once a digest, and answered the rest from kept bytes.
  EXPECT_GE(l1.hashed - l0.hashed, 2 * literal.size());
  EXPECT_EQ(l1.shared, l0.shared);
  EXPECT_LE(k1.hashed - l1.hashed, 4u);
  EXPECT_EQ((k1.hashed - l1.hashed) + (k1.shared - l1.shared), l1.hashed - l0.hashed);
}

// The kept digests answer equal bytes only: a change at either end, in the
// middle, just inside and just outside the first and the last 4 KiB, one
// byte fewer or more, and images once kept again, the SHA-256 and the
// FNV-1a asked in either order; over images of 8 KiB, of more than 64 KiB
// and of 2 MiB (the cartridge's size), so that a comparison of the ends
// alone shows.
TEST_F(ImageDigest, OnlyEqualBytesShareADigest) {
  image_digest_set_literal(false);
  for (const size_t n : {size_t{8192}, size_t{65536 + 3}, size_t{2} << 20}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> buf(n + 1);
    for (size_t i = 0; i < buf.size(); i++) buf[i] = (uint8_t)(i * 37 + 11);
    struct Step {
      const char* what;
      size_t at;  // byte changed before the calls (n: none)
      size_t size;
    } steps[] = {
        {"first", n, n},
        {"again", n, n},
        {"first byte", 0, n},
        {"last byte", n - 1, n},
        {"middle byte", n / 2, n},
        {"one fewer", n, n - 1},
        {"one more", n, n + 1},
        {"middle back", n / 2, n},
        {"last back", n - 1, n},
        {"first back", 0, n},
        {"again", n, n},
        {"past the first 4 KiB", 4096, n},
        {"before the last 4 KiB", n - 4097, n},
        {"a third in", n / 3, n},
        {"a third back", n / 3, n},
        {"before the last back", n - 4097, n},
        {"past the first back", 4096, n},
        {"again", n, n},
    };
    bool sha_first = true;
    for (const Step& st : steps) {
      if (st.at < n) buf[st.at] ^= 0x5A;
      uint8_t got[32];
      uint32_t fnv = 0;
      if (!sha_first) fnv = image_digest_fnv1a(buf.data(), st.size);
      image_digest_sha256(buf.data(), st.size, got);
      if (sha_first) fnv = image_digest_fnv1a(buf.data(), st.size);
      sha_first = !sha_first;
      char hex[65];
      hex_encode(got, 32, hex);
      EXPECT_EQ(hex, hex_of(buf.data(), st.size)) << st.what;
      EXPECT_EQ(fnv, fnv1a_bytes(buf.data(), st.size)) << st.what;
    }
  }
}

}  // namespace
