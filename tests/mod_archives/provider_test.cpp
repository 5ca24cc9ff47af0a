// The launcher provider table: counts, getters and their records, mutators
// and their last-error rules, and the small flat entries beside it.
#include <cstring>

#include "mods/mod_provider.h"
#include "tests/mod_archives/archive_test_util.h"

using namespace RERIReriru;

namespace {

const TrovikLauncherCModProvider& table() { return *mod_runtime_launcher_provider(); }

std::string options_text() {
  return "[[option]]\nfeature = \"f\"\nid = \"speed\"\nlabel = \"Speed\"\ntype = \"integer\"\nmax = 20\nstep = 5\n"
         "default = 10\n[[option]]\nfeature = \"f\"\nid = \"mode\"\nlabel = \"Mode\"\ntype = \"choice\"\n"
         "default = \"a\"\n[[option.choice]]\nvalue = \"a\"\nlabel = \"First\"\n[[option.choice]]\nvalue = \"b\"\n"
         "label = \"Second\"\n";
}

struct Provider : RuntimeFixture {
  void SetUp() override {
    install(root(), "alpha", "1.10.0", manifest_head("alpha", "1.10.0") + options_text());
    install(root(), "alpha", "1.9.0", manifest_head("alpha", "1.9.0") + options_text());
    install(root(), "beta", "1.0", manifest_head("beta", "1.0") + "[[feature]]\nid = \"g\"\nname = \"G\"\n" +
                                       "[[resource]]\nfeature = \"g\"\nid = \"img\"\nlabel = \"Image\"\n");
    init();
  }
  int find_feature_index(const std::string& package, const std::string& feature) {
    for (int32_t i = 0; i < table().feature_count(nullptr); ++i) {
      TrovikLauncherCModFeature f{};
      if (table().feature_get(nullptr, i, &f) && package == f.package_id && feature == f.feature_id) return i;
    }
    return -1;
  }
};

TEST(ProviderTable, HandedOutOnlyOnceInitialised) {
  state() = Runtime{};
  EXPECT_EQ(snes_mod_runtime_launcher_provider_c(), nullptr);
  const TrovikLauncherCModProvider& t = table();
  EXPECT_STREQ(t.archive_extension, ".snesmod");
  EXPECT_STREQ(t.picker_label, "RERIReriru mod package (.snesmod)");
  EXPECT_EQ(t.context, nullptr);
  EXPECT_EQ(t.apply_lobby_mods, nullptr);
  EXPECT_EQ(t.unloadable_count, nullptr);
  EXPECT_EQ(t.unloadable_get, nullptr);
  EXPECT_EQ(t.conceal_all, 0);
  EXPECT_NE(t.feature_count, nullptr);
  EXPECT_NE(t.feature_set_option, nullptr);
  EXPECT_EQ(sizeof(TrovikLauncherCModInstalledRow), 384u);
}

TEST_F(Provider, PackagesVersionsAndTheEngineOwnedPackage) {
  EXPECT_EQ(snes_mod_runtime_launcher_provider_c(), &table());
  // Coverage capture is neither offered nor on: hidden as a package, listed as a concealed feature.
  ASSERT_EQ(table().package_count(nullptr), 2);
  TrovikLauncherCModPackage p{};
  ASSERT_EQ(table().package_get(nullptr, 0, &p), 1);
  EXPECT_STREQ(p.package_id, "alpha");
  EXPECT_STREQ(p.version, "1.9.0");  // byte order: "1.9.0" sorts last
  EXPECT_STREQ(p.status, "Installed");
  EXPECT_EQ(p.option_count, 2);
  EXPECT_EQ(p.removable, 1);
  std::memset(&p, 0x55, sizeof p);
  EXPECT_EQ(table().package_get(nullptr, 2, &p), 0);
  EXPECT_EQ(p.enabled, 0x55555555);  // untouched
  EXPECT_EQ(table().feature_count(nullptr), 4);  // alpha f, beta f and g, coverage
  int cov = find_feature_index("rerireriru.diagnostics.coverage", "capture");
  ASSERT_GE(cov, 0);
  TrovikLauncherCModFeature f{};
  ASSERT_EQ(table().feature_get(nullptr, cov, &f), 1);
  EXPECT_EQ(f.concealed, 1);
  EXPECT_EQ(std::string(f.status).rfind("Disabled (", 0), 0u) << f.status;
  ASSERT_EQ(table().version_count(nullptr, "alpha"), 2);
  TrovikLauncherCModVersion v{};
  ASSERT_EQ(table().version_get(nullptr, "alpha", 0, &v), 1);
  EXPECT_STREQ(v.version, "1.10.0");
  EXPECT_EQ(v.selected, 0);
  ASSERT_EQ(table().version_get(nullptr, "alpha", 1, &v), 1);
  EXPECT_STREQ(v.version, "1.9.0");
  EXPECT_EQ(v.selected, 1);
  EXPECT_EQ(v.removable, 1);
  EXPECT_EQ(table().version_get(nullptr, "alpha", 2, &v), 0);
  EXPECT_EQ(table().version_count(nullptr, nullptr), 0);
}

TEST_F(Provider, FeatureOptionsChoicesResourcesAndDiagnostics) {
  int fi = find_feature_index("alpha", "f");
  ASSERT_GE(fi, 0);
  TrovikLauncherCModOption o{};
  ASSERT_EQ(table().feature_option_get(nullptr, "alpha", "f", 0, &o), 1);
  EXPECT_STREQ(o.option_id, "speed");
  EXPECT_EQ(o.type, 2);
  EXPECT_EQ(o.maximum, 20);
  EXPECT_EQ(o.step, 5);
  EXPECT_STREQ(o.current_value, "10");
  ASSERT_EQ(table().feature_option_get(nullptr, "alpha", "f", 1, &o), 1);
  EXPECT_EQ(o.type, 1);
  EXPECT_EQ(o.choice_count, 2);
  EXPECT_EQ(table().feature_option_get(nullptr, "alpha", "f", 2, &o), 0);
  TrovikLauncherCModChoice c{};
  ASSERT_EQ(table().feature_choice_get(nullptr, "alpha", "f", "mode", 1, &c), 1);
  EXPECT_STREQ(c.value, "b");
  EXPECT_STREQ(c.label, "Second");
  EXPECT_EQ(table().option_get(nullptr, "alpha", 0, &o), 0);
  EXPECT_EQ(table().choice_get(nullptr, "alpha", "mode", 0, &c), 0);
  // A required resource without a path: the enabled feature needs attention.
  ASSERT_EQ(table().feature_resource_count(nullptr, "beta", "g"), 1);
  ASSERT_EQ(table().feature_enable(nullptr, "beta", "g", 1), 1);
  TrovikLauncherCModResource r{};
  ASSERT_EQ(table().feature_resource_get(nullptr, "beta", "g", 0, &r), 1);
  EXPECT_STREQ(r.resource_id, "img");
  EXPECT_EQ(r.required, 1);
  EXPECT_EQ(r.valid, 0);
  EXPECT_STRNE(r.status, "");
  ASSERT_GE(table().diagnostic_count(nullptr, "beta", "g"), 1);
  TrovikLauncherCModDiagnostic d{};
  ASSERT_EQ(table().diagnostic_get(nullptr, "beta", "g", 0, &d), 1);
  EXPECT_EQ(d.severity, 2);
  EXPECT_EQ(std::string(d.subject), "resource:img");
  TrovikLauncherCModFeature f{};
  ASSERT_EQ(table().feature_get(nullptr, find_feature_index("beta", "g"), &f), 1);
  EXPECT_STREQ(f.status, "Needs attention");
  EXPECT_EQ(f.enabled, 1);
  TrovikLauncherCModPackage p{};
  ASSERT_EQ(table().package_get(nullptr, 1, &p), 1);
  EXPECT_STREQ(p.status, "Needs attention");
  // Choosing a file (stored unchecked) and the error text after success.
  write_bytes(dir / "img.bin", "x");
  EXPECT_EQ(table().feature_resource_set_path(nullptr, "beta", "g", "img", (dir / "img.bin").c_str()), 1);
  EXPECT_EQ(table().feature_resource_set_path(nullptr, "beta", "g", "nope", "x"), 0);
  EXPECT_STREQ(table().error(nullptr), "");
}

TEST_F(Provider, MutatorsAndTheirErrors) {
  EXPECT_EQ(table().select(nullptr, "alpha", "3.0"), 0);
  EXPECT_STREQ(table().error(nullptr), "Unknown package version.");
  EXPECT_EQ(state().selections["alpha"].version, "1.9.0");
  EXPECT_EQ(table().set_option(nullptr, "alpha", "speed", "5"), 0);
  EXPECT_STREQ(table().error(nullptr), "Package-level options are not used; edit the feature.");
  EXPECT_EQ(table().feature_set_option(nullptr, "alpha", "f", "speed", "7"), 0);
  EXPECT_STRNE(table().error(nullptr), "");
  EXPECT_EQ(table().feature_set_option(nullptr, "alpha", "f", "speed", "015"), 1);
  EXPECT_STREQ(table().error(nullptr), "");
  TrovikLauncherCModOption o{};
  ASSERT_EQ(table().feature_option_get(nullptr, "alpha", "f", 0, &o), 1);
  EXPECT_STREQ(o.current_value, "015");  // stored as given
  EXPECT_EQ(table().feature_set_option(nullptr, "alpha", "f", "nope", "1"), 0);
  EXPECT_EQ(table().feature_enable(nullptr, "alpha", "nope", 1), 0);
  ASSERT_EQ(table().select(nullptr, "alpha", "1.10.0"), 1);
  TrovikLauncherCModPackage p{};
  ASSERT_EQ(table().package_get(nullptr, 0, &p), 1);
  EXPECT_STREQ(p.version, "1.10.0");
  ASSERT_EQ(table().enable(nullptr, "alpha", 1), 1);
  ASSERT_EQ(table().package_get(nullptr, 0, &p), 1);
  EXPECT_STREQ(p.status, "Enabled");
  TrovikLauncherCModVersion v{};
  ASSERT_EQ(table().version_get(nullptr, "alpha", 0, &v), 1);
  EXPECT_EQ(v.removable, 0);
}

TEST_F(Provider, RemoveRefusalsAndFallback) {
  ASSERT_EQ(table().select(nullptr, "alpha", "1.10.0"), 1);
  ASSERT_EQ(table().enable(nullptr, "alpha", 1), 1);
  EXPECT_EQ(table().remove(nullptr, "alpha", "1.10.0"), 0);
  EXPECT_STREQ(table().error(nullptr), "Disable this package's features before removing it.");
  EXPECT_EQ(table().remove(nullptr, "alpha", "0.1"), 0);
  EXPECT_STREQ(table().error(nullptr), "Cannot remove package version.");
  EXPECT_EQ(table().remove(nullptr, "rerireriru.diagnostics.coverage", "1.0.0"), 0);
  std::string digest;
  ASSERT_TRUE(package_digest(state(), "alpha", "1.10.0", digest));
  ASSERT_EQ(table().enable(nullptr, "alpha", 0), 1);
  ASSERT_EQ(table().remove(nullptr, "alpha", "1.10.0"), 1) << table().error(nullptr);
  EXPECT_FALSE(fs::exists(root() / "packages" / "alpha" / "1.10.0"));
  EXPECT_TRUE(fs::exists(root() / "packages" / "alpha" / "1.9.0"));
  EXPECT_EQ(state().digest_memo.count({"alpha", "1.10.0"}), 0u);
  EXPECT_EQ(state().selections["alpha"].version, "1.10.0");  // kept; the version in force falls back
  TrovikLauncherCModPackage p{};
  ASSERT_EQ(table().package_get(nullptr, 0, &p), 1);
  EXPECT_STREQ(p.version, "1.9.0");
}

TEST_F(Provider, LongIdsAreCutInRecordsAndLeftOutOfRows) {
  std::string long_id(96, 'l');
  install(root(), long_id, "1.0", manifest_head(long_id, "1.0"));
  init();
  TrovikLauncherCModPackage p{};
  ASSERT_EQ(table().package_get(nullptr, 2, &p), 1);
  EXPECT_EQ(std::string(p.package_id), std::string(95, 'l'));
  EXPECT_EQ(table().version_count(nullptr, p.package_id), 0);
  TrovikLauncherCModInstalledRow rows[8];
  ASSERT_EQ(snes_mod_runtime_installed_rows_c(rows, 8), 3);
  EXPECT_STREQ(rows[0].package_id, "alpha");
  EXPECT_STREQ(rows[0].version, "1.10.0");
  EXPECT_STREQ(rows[0].display_name, "Demo");
  EXPECT_STREQ(rows[2].package_id, "beta");
  EXPECT_EQ(snes_mod_runtime_installed_rows_c(rows, 1), 1);
  EXPECT_EQ(snes_mod_runtime_installed_rows_c(rows, 0), 0);
}

TEST_F(Provider, FlatEntries) {
  char name[8];
  EXPECT_EQ(snes_mod_runtime_have_package_c("alpha", nullptr, name, sizeof name), 1);
  EXPECT_STREQ(name, "Demo");
  EXPECT_EQ(snes_mod_runtime_have_package_c("alpha", "1.9.0", nullptr, 0), 1);
  EXPECT_EQ(snes_mod_runtime_have_package_c("alpha", "2.0", nullptr, 0), 0);
  EXPECT_EQ(snes_mod_runtime_have_package_c("nope", nullptr, name, sizeof name), -1);
  EXPECT_STREQ(name, "");
  char path[1024];
  ASSERT_EQ(snes_mod_runtime_package_root_c("alpha", "", path, sizeof path), 1);
  EXPECT_EQ(fs::path(path), root() / "packages" / "alpha" / "1.9.0");
  ASSERT_EQ(snes_mod_runtime_package_root_c("alpha", "1.10.0", path, sizeof path), 1);
  EXPECT_EQ(fs::path(path).filename(), "1.10.0");
  size_t fits = std::strlen(path) + 1;
  EXPECT_EQ(snes_mod_runtime_package_root_c("alpha", "1.10.0", path, static_cast<uint32_t>(fits - 1)), 0);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(snes_mod_runtime_package_root_c("alpha", "3.0", path, sizeof path), 0);
  snes_mod_runtime_free_blob_c(nullptr);
}

}  // namespace
