#include "mods/guarded_patch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Every test leaves the process-wide registry empty and its depth at 0.
class GuardedPatchTest : public ::testing::Test {
 protected:
  void TearDown() override {
    guarded_patch_revert_all();
    while (guarded_patch_registered_count() > 0) guarded_patch_unregister(guarded_patch_registered_at(0));
  }
  std::array<uint8_t, 16> mem{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Records a test leaves registered outlive TearDown's clean-up.
  GuardedPatch a{}, b{};
  std::vector<GuardedPatch> recs;
  const uint8_t prior[2] = {3, 4};
  const uint8_t repl[2] = {0xAA, 0xBB};
  void init(GuardedPatch& p, size_t at) { ASSERT_EQ(guarded_patch_init(&p, nullptr, &mem[at], 2, &mem[at], repl), 0); }
};

TEST_F(GuardedPatchTest, InitRefusesBadLengthsAndZeroesTheRecord) {
  GuardedPatch p;
  for (uint64_t len : {0ull, 257ull}) {
    std::memset(&p, 0x5A, sizeof p);
    EXPECT_EQ(guarded_patch_init(&p, "x", mem.data(), len, prior, repl), GUARDED_PATCH_INVALID);
    GuardedPatch zero{};
    zero.last_status = GUARDED_PATCH_INVALID;
    EXPECT_EQ(std::memcmp(&p, &zero, sizeof p), 0);
  }
  EXPECT_EQ(guarded_patch_init(nullptr, "x", mem.data(), 2, prior, repl), GUARDED_PATCH_INVALID);
  EXPECT_EQ(guarded_patch_init(&p, "x", nullptr, 2, prior, repl), GUARDED_PATCH_INVALID);
  EXPECT_EQ(guarded_patch_init(&p, "x", mem.data(), 2, nullptr, repl), GUARDED_PATCH_INVALID);
  ASSERT_EQ(guarded_patch_init(&p, nullptr, &mem[2], 2, prior, repl), GUARDED_PATCH_OK);
  EXPECT_STREQ(p.name, "guarded_patch");
  // An invalid record is refused before its last status is touched.
  p.length = 0;
  p.last_status = 77;
  EXPECT_EQ(guarded_patch_apply(&p), GUARDED_PATCH_INVALID);
  EXPECT_EQ(p.last_status, 77);
  EXPECT_EQ(guarded_patch_apply(nullptr), GUARDED_PATCH_INVALID);
}

TEST_F(GuardedPatchTest, ApplyRevertVerifyAndMismatches) {
  GuardedPatch p;
  init(p, 2);
  EXPECT_EQ(guarded_patch_verify(&p), GUARDED_PATCH_OK);
  EXPECT_EQ(guarded_patch_apply(&p), GUARDED_PATCH_OK);
  EXPECT_EQ(mem[2], 0xAA);
  EXPECT_EQ(mem[3], 0xBB);
  EXPECT_EQ(guarded_patch_apply(&p), GUARDED_PATCH_ALREADY_APPLIED);
  EXPECT_EQ(p.apply_count, 1u);
  EXPECT_EQ(guarded_patch_verify(&p), GUARDED_PATCH_OK);
  mem[3] = 0x11;  // someone overwrote the patched bytes
  EXPECT_EQ(guarded_patch_verify(&p), GUARDED_PATCH_PATCH_MISMATCH);
  EXPECT_EQ(guarded_patch_revert(&p), GUARDED_PATCH_PATCH_MISMATCH);
  EXPECT_EQ(mem[2], 3);  // the prior bytes come back all the same
  EXPECT_EQ(mem[3], 4);
  EXPECT_EQ(p.mismatch_count, 2u);
  EXPECT_EQ(guarded_patch_revert(&p), GUARDED_PATCH_NOT_APPLIED);
  mem[2] = 0x99;  // memory no longer holds what the patch expects
  EXPECT_EQ(guarded_patch_apply(&p), GUARDED_PATCH_EXPECTED_MISMATCH);
  EXPECT_EQ(mem[2], 0x99);
  EXPECT_EQ(mem[3], 4);
  EXPECT_EQ(p.mismatch_count, 3u);
  EXPECT_EQ(guarded_patch_verify(&p), GUARDED_PATCH_EXPECTED_MISMATCH);
  EXPECT_EQ(p.last_status, GUARDED_PATCH_EXPECTED_MISMATCH);
}

TEST_F(GuardedPatchTest, SuspendNestsAndResumeDropsDisturbedPatches) {
  init(a, 0);
  init(b, 8);
  ASSERT_EQ(guarded_patch_register(&a), 0);
  ASSERT_EQ(guarded_patch_register(&b), 0);
  ASSERT_EQ(guarded_patch_apply(&a), 0);
  ASSERT_EQ(guarded_patch_apply(&b), 0);
  guarded_patch_suspend_all();
  guarded_patch_suspend_all();
  EXPECT_EQ(mem[0], 1);
  EXPECT_EQ(mem[8], 9);
  guarded_patch_resume_all();
  EXPECT_EQ(mem[0], 1);  // still one level deep
  // A revert of a suspended patch is refused and keeps it suspended.
  EXPECT_EQ(guarded_patch_revert(&a), GUARDED_PATCH_NOT_APPLIED);
  EXPECT_TRUE(a.suspended);
  mem[9] = 0x42;  // written over b's prior bytes while it is out
  guarded_patch_resume_all();
  EXPECT_EQ(mem[0], 0xAA);
  EXPECT_FALSE(a.suspended);
  EXPECT_EQ(b.last_status, GUARDED_PATCH_EXPECTED_MISMATCH);
  EXPECT_FALSE(b.applied);
  EXPECT_EQ(mem[8], 9);
  EXPECT_EQ(mem[9], 0x42);
  guarded_patch_resume_all();  // depth 0: nothing
  EXPECT_EQ(mem[0], 0xAA);
}

TEST_F(GuardedPatchTest, ApplyingASuspendedPatchPutsItBackAtOnce) {
  init(a, 4);
  ASSERT_EQ(guarded_patch_register(&a), 0);
  ASSERT_EQ(guarded_patch_apply(&a), 0);
  guarded_patch_suspend_all();
  EXPECT_EQ(guarded_patch_apply(&a), GUARDED_PATCH_OK);
  EXPECT_EQ(mem[4], 0xAA);
  EXPECT_EQ(a.apply_count, 2u);
  guarded_patch_resume_all();
  EXPECT_EQ(mem[4], 0xAA);
  EXPECT_EQ(a.last_status, GUARDED_PATCH_OK);
}

TEST_F(GuardedPatchTest, RevertAllWhileSuspendedWritesNothingAndClearsTheDepth) {
  init(a, 0);
  init(b, 8);
  guarded_patch_register(&a);
  guarded_patch_register(&b);
  guarded_patch_apply(&a);
  guarded_patch_suspend_all();
  guarded_patch_apply(&b);  // b is applied and not suspended
  mem[0] = 0x77;           // a suspended patch's bytes changed: revert_all must not touch them
  guarded_patch_revert_all();
  EXPECT_EQ(mem[0], 0x77);
  EXPECT_EQ(mem[8], 9);
  EXPECT_FALSE(a.applied || a.suspended || b.applied || b.suspended);
  guarded_patch_resume_all();  // depth was set to 0
  EXPECT_EQ(mem[8], 9);
  EXPECT_EQ(guarded_patch_registered_count(), 2u);
}

TEST_F(GuardedPatchTest, RegistryLimitsAndOrder) {
  recs.resize(65);
  for (auto& r : recs) ASSERT_EQ(guarded_patch_init(&r, nullptr, mem.data(), 1, mem.data(), repl), 0);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(guarded_patch_register(&recs[i]), 0);
  EXPECT_EQ(guarded_patch_register(&recs[64]), GUARDED_PATCH_REGISTRY_FULL);
  EXPECT_EQ(guarded_patch_register(&recs[3]), 0);
  EXPECT_EQ(guarded_patch_registered_count(), 64u);
  for (int i = 63; i >= 3; --i) guarded_patch_unregister(&recs[i]);
  guarded_patch_unregister(&recs[0]);
  EXPECT_EQ(guarded_patch_registered_at(0), &recs[2]);
  EXPECT_EQ(guarded_patch_registered_at(1), &recs[1]);
  EXPECT_EQ(guarded_patch_registered_at(2), nullptr);
  guarded_patch_unregister(&recs[64]);  // not registered: nothing
  EXPECT_EQ(guarded_patch_registered_count(), 2u);
}

TEST(GuardedPatchNames, Table) {
  const char* names[] = {"ok", "already-applied", "not-applied", "expected-mismatch", "patch-mismatch", "invalid",
                         "registry-full", "unknown"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(guarded_patch_status_name(i), names[i]);
  EXPECT_STREQ(guarded_patch_status_name(-1), "unknown");
}

}  // namespace
