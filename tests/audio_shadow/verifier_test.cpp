#include <gtest/gtest.h>

#include <string>

#include "shadow_fixture.h"

namespace {

TEST(ShadowVerifier, IdenticalMixesAreTrustedExactlyWhenTheFirstWindowCompletes) {
  ShadowState st;
  int64_t n = 0;
  feedWindow(st.s, n, 1.0f, 0, kWindowSamples - 1);
  EXPECT_FALSE(st->trusted);
  EXPECT_EQ(st->windowFill, kShadowWindowPoints - 1);
  feedWindow(st.s, n, 1.0f, 0, 1);
  EXPECT_TRUE(st->trusted);
  EXPECT_EQ(st->windowFill, 0u);
  EXPECT_FLOAT_EQ(st->lastRatio, 1.0f);
  EXPECT_NEAR(st->lastCorrelation, 1.0f, 1e-4);
  EXPECT_FALSE(st->calibrated);  // a ratio of 1.0 needs no correction
  EXPECT_FLOAT_EQ(st->gain, 1.0f);
}

TEST(ShadowVerifier, QuietWindowsAreNeverJudged) {
  ShadowState st;
  int64_t n = 0;
  for (int w = 0; w < 3; w++) {
    for (uint32_t i = 0; i < kWindowSamples; i++, n++) {
      const float hw = 0.001f * (n & 1 ? -1.0f : 1.0f);  // level 0.001, below the 0.002 floor
      shadow_verifier_judge(st.s, hw, hw, hw, hw);
    }
  }
  EXPECT_FALSE(st->trusted);
  EXPECT_EQ(st->goodRun, 0u);
  EXPECT_EQ(st->lastRatio, 0.0f);  // nothing was judged
  EXPECT_EQ(st->windowFill, 0u);
}

TEST(ShadowVerifier, ReMixRunningAheadIsFoundByTheLagSearch) {
  // Half a swell ahead: at lag 0 the two are anti-correlated, at 20 points they match.
  ShadowState st;
  int64_t n = 0;
  feedWindow(st.s, n, 1.0f, 1280);
  EXPECT_TRUE(st->trusted);
  EXPECT_GT(st->lastCorrelation, 0.99f);
}

// Window kinds fed in order, and whether the re-mix is trusted after each.
struct Sequence {
  const char* name;
  const char* windows;  // 'g' good, 'b' bad
  const char* trusted;  // 't' trusted, '-' not
  uint32_t windowsNeeded, failures;
};

TEST(ShadowVerifier, TrustIsWithdrawnAfterThreeStrikesAndTheWaitDoubles) {
  const Sequence rows[] = {
      {"takeover", "g", "t", 1, 0},
      {"three strikes withdraw", "gbbb", "ttt-", 2, 1},
      {"second takeover needs two", "gbbbgg", "ttt--t", 2, 1},
      {"a bad window resets the run", "gbbbgbgg", "ttt----t", 2, 1},
      {"a good window cancels a strike", "gbbgb", "ttttt", 1, 0},
      {"strikes do not carry over", "gbbbggbb", "ttt--ttt", 2, 1},
      {"every withdrawal doubles", "gbbbggbbbggggbbb", "ttt--ttt----ttt-", 8, 3},
  };
  for (const Sequence& r : rows) {
    SCOPED_TRACE(r.name);
    ShadowState st;
    int64_t n = 0;
    const std::string kinds = r.windows, want = r.trusted;
    for (size_t i = 0; i < kinds.size(); i++) {
      if (kinds[i] == 'g')
        feedWindow(st.s, n);
      else
        feedBadWindow(st.s, n);
      EXPECT_EQ(st->trusted, want[i] == 't') << "after window " << i;
    }
    EXPECT_EQ(st->windowsNeeded, r.windowsNeeded);
    EXPECT_EQ(st->failures, r.failures);
  }
}

TEST(ShadowVerifier, WithdrawalLeavesOneReasonAndTheWaitStopsAtSixteen) {
  ShadowState st;
  int64_t n = 0;
  feedWindow(st.s, n);
  feedBadWindow(st.s, n);
  feedBadWindow(st.s, n);
  EXPECT_EQ(st->message[0], 0);
  feedBadWindow(st.s, n);
  EXPECT_STREQ(st->message,
               "shadow/canon correlation 0.00, level ratio 0.00 (driver variant or unsupported feature)");

  for (int round = 0; round < 6; round++) {
    while (!st->trusted) feedWindow(st.s, n);
    for (int b = 0; b < 3; b++) feedBadWindow(st.s, n);
  }
  EXPECT_EQ(st->windowsNeeded, 16u);
  EXPECT_EQ(st->failures, 7u);
}

TEST(ShadowVerifier, CalibrationSettlesOnThreeCloseRatios) {
  struct Row {
    const char* name;
    float ratios[3];
    bool calibrated;
    float gain;
  } rows[] = {
      {"close ratios", {1.3f, 1.32f, 1.28f}, true, 1.0f / 1.3f},
      {"one ratio strays", {1.3f, 1.6f, 1.3f}, false, 1.0f},
      {"quiet re-mix", {0.22f, 0.22f, 0.22f}, true, 4.0f},  // 1/0.22 is capped at 4.0
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ShadowState st;
    int64_t n = 0;
    for (float ratio : r.ratios) feedWindow(st.s, n, ratio);
    EXPECT_FALSE(st->trusted);  // offers give no verdict
    EXPECT_EQ(st->calCount, 3u);
    EXPECT_EQ(st->calibrated, r.calibrated);
    EXPECT_NEAR(st->gain, r.gain, 0.01f);
  }
}

TEST(ShadowVerifier, RatioBandsBeforeAndAfterCalibration) {
  struct Row {
    const char* name;
    int offersFirst;  // offers alternating 2.0 and 1.3, too far apart to settle
    bool calibrated;
    float ratio;
    bool trusted;
  } rows[] = {
      {"near 1 is good at once", 0, false, 1.14f, true},
      {"far off is bad", 0, false, 6.0f, false},
      {"below 0.2 is bad", 0, false, 0.15f, false},
      {"after six offers the wide band holds", 6, false, 1.5f, true},
      {"after six offers outside the wide band", 6, false, 1.8f, false},
      {"calibrated: wide band", 0, true, 1.5f, true},
      {"calibrated: no more offers", 0, true, 1.7f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ShadowState st;
    st->calibrated = r.calibrated;
    int64_t n = 0;
    for (int i = 0; i < r.offersFirst; i++) feedWindow(st.s, n, i % 2 ? 1.3f : 2.0f);
    ASSERT_FALSE(st->trusted);
    ASSERT_EQ(st->calibrated, r.calibrated);
    const uint32_t offers = st->calCount;
    feedWindow(st.s, n, r.ratio);
    EXPECT_EQ(st->trusted, r.trusted);
    EXPECT_EQ(st->calCount, offers);  // none of these is an offer
  }
}

}  // namespace
