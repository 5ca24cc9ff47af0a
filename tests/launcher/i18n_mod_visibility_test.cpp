// Text lookup and the mod listing filters.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "launcher/model/launcher_i18n.h"
#include "launcher/mods/launcher_mod_visibility.h"

namespace {

std::vector<TrovikLauncherCModFeature> s_features;

int32_t count(void*) { return (int32_t)s_features.size(); }
int get(void*, int32_t i, TrovikLauncherCModFeature* out) {
  if (i == 1) return 0;  // one fetch fails
  *out = s_features[(size_t)i];
  return 1;
}

TrovikLauncherCModFeature feature(const char* package, int enabled, int concealed) {
  TrovikLauncherCModFeature f{};
  std::snprintf(f.package_id, sizeof f.package_id, "%s", package);
  f.enabled = enabled;
  f.concealed = concealed;
  return f;
}

TEST(LauncherI18n, TextsPassUnchanged) {
  const char* t = "PLAY";
  EXPECT_EQ(launcher_i18n_text(t), t);
  EXPECT_STREQ(launcher_i18n_text(nullptr), "");
  EXPECT_STREQ(launcher_i18n_language(), "en");
}

TEST(ModVisibility, FeaturesAndPackages) {
  s_features = {feature("pkg.mixed", 1, 1), feature("pkg.skip", 1, 0), feature("pkg.mixed", 0, 0),
                feature("pkg.hidden", 1, 1), feature("pkg.hidden", 0, 1)};
  TrovikLauncherCModProvider p{};
  p.feature_count = count;
  p.feature_get = get;

  const TrovikLauncherCModFeature concealed_off = feature("x", 0, 1), concealed_on = feature("x", 1, 1),
                                  plain = feature("x", 0, 0);
  // The flag clear: concealed features list only while enabled.
  EXPECT_EQ(launcher_mod_feature_listed(&p, &concealed_off), 0);
  EXPECT_EQ(launcher_mod_feature_listed(&p, &concealed_on), 1);
  EXPECT_EQ(launcher_mod_feature_listed(&p, &plain), 1);
  EXPECT_EQ(launcher_mod_feature_concealed(&p, &concealed_on), 0);
  EXPECT_EQ(launcher_mod_package_listed(&p, "pkg.hidden"), 1);
  EXPECT_EQ(launcher_mod_listed_feature_count(&p), 3);  // index 1 fails to fetch, index 4 is disabled

  p.conceal_all = 1;
  EXPECT_EQ(launcher_mod_feature_listed(&p, &concealed_on), 0);
  EXPECT_EQ(launcher_mod_feature_concealed(&p, &concealed_on), 1);
  EXPECT_EQ(launcher_mod_package_listed(&p, "pkg.mixed"), 1);
  EXPECT_EQ(launcher_mod_package_listed(&p, "pkg.hidden"), 0);
  EXPECT_EQ(launcher_mod_package_listed(&p, "pkg.none"), 1);  // no features at all
  EXPECT_EQ(launcher_mod_package_listed(&p, nullptr), 1);
  EXPECT_EQ(launcher_mod_listed_feature_count(&p), 1);

  // No provider: every package, plain features, enabled concealed ones.
  EXPECT_EQ(launcher_mod_package_listed(nullptr, "pkg.hidden"), 1);
  EXPECT_EQ(launcher_mod_feature_listed(nullptr, &concealed_on), 1);
  EXPECT_EQ(launcher_mod_feature_listed(nullptr, &concealed_off), 0);
  EXPECT_EQ(launcher_mod_feature_listed(nullptr, nullptr), 0);
  EXPECT_EQ(launcher_mod_listed_feature_count(nullptr), 0);
  s_features.clear();
}

}  // namespace
