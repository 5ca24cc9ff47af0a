// The mod set for online play: its canonical text, the cosmetic allowlist,
// the comparison with a host's set and its adoption, and the plan rows.
#include "mods/mod_hooks.h"
#include "mods/mod_provider.h"
#include "mods/mod_set.h"
#include "tests/mod_archives/archive_test_util.h"

using namespace RERIReriru;

namespace {

const char kCosmeticPlugin[] = "test.archives.cosmetic";
void cosmetic_activate() {}

std::string alpha_manifest(const std::string& version = "1.0") {
  return "format_version = 1\nid = \"alpha\"\nversion = \"" + version + "\"\nname = \"Alpha\"\n[[target]]\n" +
         "game_id = \"" + kGameId + "\"\nrom_sha256 = \"" + test_image_sha() + "\"\n" +
         "[[feature]]\nid = \"hud\"\nname = \"HUD\"\ndefault_enabled = true\n"
         "[[feature]]\nid = \"other\"\nname = \"Other\"\n"
         "[[option]]\nfeature = \"hud\"\nid = \"size\"\nlabel = \"Size\"\ntype = \"integer\"\nmax = 9\ndefault = 2\n"
         "[[option]]\nfeature = \"hud\"\nid = \"color\"\nlabel = \"Color\"\ntype = \"choice\"\ndefault = \"red\"\n"
         "[[option.choice]]\nvalue = \"red\"\nlabel = \"Red\"\n[[option.choice]]\nvalue = \"dark blue\"\n"
         "label = \"Dark blue\"\n";
}

std::string skin_manifest() {
  return "format_version = 1\nid = \"skin\"\nversion = \"2.0\"\nname = \"Skin\"\n[[target]]\n" +
         std::string("game_id = \"") + kGameId + "\"\nrom_sha256 = \"" + test_image_sha() + "\"\n" +
         "[[feature]]\nid = \"look\"\nname = \"Look\"\ndefault_enabled = true\npresentation_only = true\n"
         "[[plugin]]\nfeature = \"look\"\nid = \"" + kCosmeticPlugin + "\"\n";
}

std::string text_of(int (*fn)(char*, uint32_t)) {
  char buf[4096];
  fn(buf, sizeof buf);
  return buf;
}
std::string text_of(unsigned (*fn)(char*, uint32_t)) {
  char buf[4096];
  fn(buf, sizeof buf);
  return buf;
}

struct ModSet : RuntimeFixture {
  void SetUp() override {
    ASSERT_EQ(snes_mod_register_presentation_plugin(kCosmeticPlugin, cosmetic_activate), 1);
    install(root(), "alpha", "1.0", alpha_manifest());
    install(root(), "skin", "2.0", skin_manifest());
    init();
  }
  std::string set() { return text_of(snes_mod_runtime_effective_set_c); }
  unsigned check(const std::string& host, std::string& message) {
    char buf[256];
    unsigned code = snes_mod_runtime_check_set_c(host.c_str(), buf, sizeof buf);
    message = buf;
    return code;
  }
  std::string skin_digest() {
    std::string d;
    EXPECT_TRUE(package_digest(state(), "skin", "2.0", d));
    return d;
  }
};

TEST_F(ModSet, CanonicalTextAndTheCosmeticAllowlist) {
  const std::string alpha = "alpha@1.0/hud color=red size=2\n";
  EXPECT_EQ(set(), alpha + "skin@2.0/look\n");
  EXPECT_EQ(text_of(snes_mod_runtime_unapproved_cosmetics_c), "skin@2.0/look\n");
  std::string upper = skin_digest();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string approvals[] = {"skin@2.0", " ; other@1 ;\tskin@2.0 #  " + upper + " ;", "skin@2.0#" + skin_digest()};
  for (const std::string& allow : approvals) {
    snes_mod_runtime_set_cosmetic_allow_c(allow.c_str());
    EXPECT_EQ(set(), alpha) << allow;
    EXPECT_EQ(text_of(snes_mod_runtime_unapproved_cosmetics_c), "") << allow;
    EXPECT_EQ(text_of(snes_mod_runtime_exempted_packages_c), "skin@2.0#" + skin_digest() + "\n");
  }
  for (const char* refuse : {"skin@2.0#0123", "skin@1.0", "skin", "skin@2.0 x"}) {
    snes_mod_runtime_set_cosmetic_allow_c(refuse);
    EXPECT_EQ(set(), alpha + "skin@2.0/look\n") << refuse;
  }
  char small[5];
  EXPECT_EQ(snes_mod_runtime_get_cosmetic_allow_c(small, sizeof small), 10u);
  EXPECT_STREQ(small, "skin");
  snes_mod_runtime_set_cosmetic_allow_c(nullptr);
  EXPECT_EQ(snes_mod_runtime_get_cosmetic_allow_c(nullptr, 0), 0u);
  // A cosmetic package that ships more than its manifest is not admissible.
  snes_mod_runtime_set_cosmetic_allow_c("skin@2.0");
  write_bytes(root() / "packages" / "skin" / "2.0" / "art.bin", "x");
  init();
  snes_mod_runtime_set_cosmetic_allow_c("skin@2.0");
  EXPECT_EQ(set(), alpha + "skin@2.0/look\n");
  EXPECT_EQ(text_of(snes_mod_runtime_unapproved_cosmetics_c), "");
  snes_mod_runtime_set_cosmetic_allow_c(nullptr);
}

TEST_F(ModSet, CheckExplainsTheFirstDifference) {
  std::string local = set(), message;
  EXPECT_EQ(check(local, message), 0u);
  EXPECT_EQ(message, "");
  struct Case {
    std::string host;
    unsigned code;
    std::string message;
  } cases[] = {
      {local.substr(0, local.size() - 1), 3, "your selection differs; match the host's"},
      {"alpha@2.0/hud\n", 2, "alpha needs version 2.0"},
      {"gamma@1.0/x\n", 1, "missing mod: gamma"},
      {"alpha@1.0/fly\n", 3, "alpha has no feature fly"},
      {"alpha@1.0/hud speed=1\n", 3, "alpha has no option speed"},
      {"alpha@1.0/hud size=12\n", 3, "size=12 not available here"},
      {"alpha@1.0/hud color=dark blue\n", 3, "color=dark not available here"},  // a blank splits the value
      {"junk\n(none)\nno-slash@x\n\nalpha@1.0/other flag\n", 3, "your selection differs; match the host's"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(c.host, message), c.code) << c.host;
    EXPECT_EQ(message, c.message) << c.host;
  }
  char buf[8] = "x";
  EXPECT_EQ(snes_mod_runtime_check_set_c(nullptr, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "no set ");
}

TEST_F(ModSet, AdoptTakesTheHostsSelectionAndSaves) {
  char message[96];
  EXPECT_EQ(snes_mod_runtime_adopt_set_c("(none)\n", message, sizeof message), 0u) << message;
  EXPECT_EQ(set(), "(none)\n");
  EXPECT_TRUE(fs::exists(root() / "state.toml"));
  EXPECT_EQ(snes_mod_runtime_adopt_set_c("alpha@1.0/other\nalpha@1.0/hud size=7\n", message, sizeof message), 0u)
      << message;
  EXPECT_EQ(set(), "alpha@1.0/hud color=red size=7\nalpha@1.0/other\n");
  EXPECT_EQ(snes_mod_runtime_adopt_set_c("alpha@1.0/hud size=12\n", message, sizeof message), 3u);
  EXPECT_STREQ(message, "could not set size=12");
  EXPECT_EQ(snes_mod_runtime_adopt_set_c("beta@1/x\n", message, sizeof message), 1u);
  EXPECT_STREQ(message, "missing mod: beta");
  // The allowlisted cosmetic feature keeps its state through adoption.
  snes_mod_runtime_set_cosmetic_allow_c("skin@2.0");
  ASSERT_EQ(provider_feature_enable(nullptr, "skin", "look", 1), 1);
  EXPECT_EQ(snes_mod_runtime_adopt_set_c("(none)\n", message, sizeof message), 0u);
  EXPECT_EQ(set(), "(none)\n");
  EXPECT_EQ(text_of(snes_mod_runtime_exempted_packages_c).rfind("skin@2.0#", 0), 0u);
  snes_mod_runtime_set_cosmetic_allow_c(nullptr);
}

TEST_F(ModSet, PlanRowsAndUninitialisedAnswers) {
  ModPlanRow rows[4];
  ASSERT_EQ(snes_mod_runtime_plan_rows_c(rows, 4), 2);
  EXPECT_STREQ(rows[0].package_id, "alpha");
  EXPECT_STREQ(rows[0].version, "1.0");
  EXPECT_STREQ(rows[0].name, "Alpha");
  EXPECT_STREQ(rows[0].features, "hud");
  EXPECT_STREQ(rows[1].features, "look");
  EXPECT_EQ(snes_mod_runtime_plan_rows_c(rows, 1), 1);
  EXPECT_EQ(snes_mod_runtime_plan_rows_c(nullptr, 4), 0);
  state() = Runtime{};
  EXPECT_EQ(set(), "(none)\n");
  EXPECT_EQ(snes_mod_runtime_plan_rows_c(rows, 4), 0);
  EXPECT_EQ(text_of(snes_mod_runtime_exempted_packages_c), "");
}

}  // namespace
