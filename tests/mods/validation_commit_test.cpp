// Validation order and resource checks, selection queries and rules, the
// commit (image check, state file, MSU-1 variable), plugin activation and the
// live hooks.
#include <unistd.h>

#include <cstring>

#include "mods/mod_hooks.h"
#include "mods/mod_runtime_host.h"
#include "tests/mods/mods_test_util.h"

using namespace RERIReriru;

namespace {

int g_activations_a, g_activations_b, g_resets, g_frames, g_filter_calls[2];
void activate_a() { ++g_activations_a; }
void activate_b() { ++g_activations_b; }
void on_reset() { ++g_resets; }
void on_frame() { ++g_frames; }
int filter_pass(uint16_t, uint8_t) { return ++g_filter_calls[0], 0; }
int filter_eat(uint16_t address, uint8_t value) { return ++g_filter_calls[1], address == 0x2140 && value == 0x12; }

std::string feature(const std::string& id, bool on, const std::string& extra = "") {
  return "[[feature]]\nid = \"" + id + "\"\nname = \"" + id + "\"\ndefault_enabled = " + (on ? "true" : "false") +
         "\n" + extra;
}
std::string plugin(const std::string& f, const std::string& id) {
  return "[[plugin]]\nfeature = \"" + f + "\"\nid = \"" + id + "\"\n";
}
std::string resource(const std::string& f, const std::string& id, const std::string& extra = "") {
  return "[[resource]]\nfeature = \"" + f + "\"\nid = \"" + id + "\"\nlabel = \"" + id + "\"\n" + extra;
}
// A package of the test identity without the head's feature.
std::string package(const std::string& id, const std::string& version = "1.0.0",
                    const std::string& game = kGameId) {
  return "format_version = 1\nid = \"" + id + "\"\nversion = \"" + version + "\"\nname = \"P\"\n[[target]]\n" +
         "game_id = \"" + game + "\"\nrom_sha256 = \"" + test_image_sha() + "\"\n";
}

struct ModRuntime : ::testing::Test {
  ScratchDir dir;
  EnvGuard msu{"RERIRERIRU_MSU1"};
  fs::path root() const { return dir / "mods"; }
  fs::path image() const { return dir / "game.sfc"; }
  void SetUp() override {
    write_bytes(image(), test_image());
    ASSERT_EQ(snes_mod_register_activation_plugin("test.a", activate_a), 1);
    ASSERT_EQ(snes_mod_register_activation_plugin("test.b", activate_b), 1);
  }
  bool init() {
    std::string error;
    bool ok = mod_runtime_initialize(root(), kGameId, test_image_sha(), &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  const Package& pkg(const std::string& id) { return *selected_package(state(), id); }
  void TearDown() override {
    // Activation empties the frame and filter lists and the battery-RAM request.
    state() = Runtime{};
    state().initialized = true;
    mod_runtime_activate_plugins();
    state() = Runtime{};
  }
};

std::vector<std::string> describe(const std::vector<Diagnostic>& ds) {
  std::vector<std::string> out;
  for (const Diagnostic& d : ds)
    out.push_back(d.package_id + "/" + d.feature_id + " " + d.related_package_id + "/" + d.related_feature_id + " " +
                  d.subject + " " + d.message);
  return out;
}

}  // namespace

TEST_F(ModRuntime, ValidationOrderAndPluginBindings) {
  install(root(), "a.other", "1.0.0",
          package("a.other", "1.0.0", "another-game") + feature("x", true) + resource("x", "r") + plugin("x", "nope"));
  install(root(), "b.res", "1.0.0",
          package("b.res") + feature("on", true) + feature("off", false) + resource("on", "file") +
              resource("on", "pack", "format = \"folder\"\n") + resource("on", "opt", "required = false\n") +
              resource("off", "never") + plugin("on", "missing.plugin") + plugin("on", "test.b"));
  install(root(), "c.first", "1.0.0", package("c.first") + feature("one", true) + plugin("one", "test.a"));
  install(root(), "d.second", "1.0.0", package("d.second") + feature("two", true) + plugin("two", "test.a"));
  ASSERT_TRUE(init());
  Runtime& rt = state();
  EXPECT_FALSE(rt.valid);
  const std::vector<std::string> expected = {
      "a.other/x / target:kavoset-usa This feature does not support the selected stock ROM.",
      "b.res/on / resource:file Required: select a file",
      "b.res/on / resource:pack Required: select a folder",
      "b.res/on / plugin:missing.plugin The executable does not provide this trusted plugin.",
      "d.second/two c.first/one plugin:test.a Two enabled features claim the same trusted plugin.",
      "c.first/one d.second/two plugin:test.a Two enabled features claim the same trusted plugin.",
  };
  EXPECT_EQ(describe(rt.diagnostics), expected);
  ASSERT_EQ(rt.plugins.size(), 2u);
  EXPECT_EQ(rt.plugins[0].plugin_id, "test.a");
  EXPECT_EQ(rt.plugins[0].package_id, "c.first");  // the first claimant keeps it
  EXPECT_EQ(rt.plugins[1].plugin_id, "test.b");
  EXPECT_EQ(rt.plugins[1].activate, &activate_b);
}

TEST_F(ModRuntime, ResourceFileStatuses) {
  std::string img = test_image();
  std::string digest = test_image_sha();
  write_bytes(dir / "plain.sfc", img);
  write_bytes(dir / "headered.sfc", std::string(512, '\0') + img);
  write_bytes(dir / "other.sfc", std::string(4096, 'Q'));
  fs::create_directories(dir / "pack");
  write_bytes(dir / "huge.sfc", "");
  ASSERT_EQ(truncate((dir / "huge.sfc").c_str(), 67108865), 0);
  Resource file, folder, optional, sized, hashed, sha1;
  folder.format = "folder";
  optional.required = false;
  sized.size = 100;
  hashed.normalized_sha256 = digest;
  sha1.normalized_sha1 = std::string(40, 'a');
  struct Case {
    const Resource* r;
    std::string path;
    const char* status;
    bool ok;
  } cases[] = {
      {&file, "", "Required: select a file", false},
      {&folder, "", "Required: select a folder", false},
      {&optional, "", "Not selected", true},
      {&folder, (dir / "plain.sfc").string(), "Folder not found", false},
      {&folder, (dir / "pack").string(), "Selected", true},
      {&file, (dir / "pack").string(), "File not found", false},
      {&file, (dir / "absent").string(), "File not found", false},
      {&sized, (dir / "plain.sfc").string(), "File size does not match", false},
      {&file, (dir / "plain.sfc").string(), "Selected", true},
      {&sha1, (dir / "plain.sfc").string(), "Selected; identity verified at launch", true},
      {&hashed, (dir / "plain.sfc").string(), "ROM verified", true},
      {&hashed, (dir / "headered.sfc").string(), "ROM verified", true},
      {&hashed, (dir / "other.sfc").string(), "Wrong ROM: select the original supported version", false},
      {&hashed, (dir / "huge.sfc").string(), "ROM size is invalid", false},
  };
  for (const Case& c : cases) {
    std::string status;
    EXPECT_EQ(validate_resource_file(*c.r, c.path, &status), c.ok) << c.path;
    EXPECT_EQ(status, c.status) << c.path;
  }
  // Same size and write time: the remembered digest is used; a new time rehashes.
  fs::path p = dir / "plain.sfc";
  auto when = fs::last_write_time(p);
  write_bytes(p, std::string(4096, 'Q'));
  fs::last_write_time(p, when);
  EXPECT_TRUE(validate_resource_file(hashed, p.string(), nullptr));
  fs::last_write_time(p, when + std::chrono::seconds(5));
  EXPECT_FALSE(validate_resource_file(hashed, p.string(), nullptr));
}

TEST_F(ModRuntime, MissingFilesListsWhatFits) {
  install(root(), "m", "1.0.0",
          package("m") + feature("ab", false) + feature("cd", false) + feature("ok", false) + resource("ab", "r") +
              resource("cd", "r") + resource("ok", "r", "required = false\n"));
  ASSERT_TRUE(init());
  char buf[8];
  EXPECT_EQ(snes_mod_runtime_missing_files_c("m", buf, 4), 2);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(snes_mod_runtime_missing_files_c("m", buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "ab,cd");
  EXPECT_EQ(snes_mod_runtime_missing_files_c("absent", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(ModRuntime, SelectionQueriesAndRules) {
  install(root(), "v", "1.9.0", package("v", "1.9.0") + feature("f", true));
  install(root(), "v", "1.10.0", package("v", "1.10.0") + feature("f", true));
  install(root(), "s1", "1.0.0",
          package("s1") + feature("f", false) + resource("f", "bios", "shared_key = \"bios\"\n"));
  install(root(), "s2", "1.0.0",
          package("s2") + feature("f", false) + feature("g", false) +
              resource("g", "firm", "shared_key = \"bios\"\n") +
              "[[option]]\nfeature = \"f\"\nid = \"o\"\nlabel = \"O\"\ntype = \"choice\"\ndefault = \"long-choice\"\n"
              "[[option.choice]]\nvalue = \"long-choice\"\nlabel = \"L\"\n");
  install(root(), "r", "1.0.0",
          package("r") + feature("mine", false) + feature("same", true) + feature("free", true) +
              plugin("mine", "test.a") + plugin("same", "test.a") + plugin("free", "test.b"));
  install(root(), "q", "1.0.0", package("q") + feature("theirs", true) + plugin("theirs", "test.a"));
  ASSERT_TRUE(init());
  Runtime& rt = state();
  EXPECT_EQ(pkg("v").version, "1.9.0");  // byte order, not numeric
  rt.selections["v"].version = "1.10.0";
  EXPECT_EQ(pkg("v").version, "1.10.0");
  rt.selections["v"].version = "7.0";
  EXPECT_EQ(pkg("v").version, "1.9.0");

  EXPECT_EQ(snes_mod_runtime_feature_enabled_c("v", "f"), 1);
  rt.selections["v"].features["f"] = {false, true, {}, {}};
  EXPECT_EQ(snes_mod_runtime_feature_enabled_c("v", "f"), 0);
  EXPECT_EQ(snes_mod_runtime_feature_enabled_c("v", "nope"), 0);
  EXPECT_EQ(snes_mod_runtime_feature_enabled_c(nullptr, "f"), 0);

  // A shared key chosen under another package's feature.
  rt.selections["s2"].features["g"].resource_paths["firm"] = "/bios/0123456";
  char buf[16];
  EXPECT_EQ(snes_mod_runtime_resource_path_c("s1", "f", "bios", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/bios/0123456");
  EXPECT_EQ(rt.shared_resources.at("bios"), "/bios/0123456");
  rt.shared_resources["bios"] = "/abcdefghi";  // 10 bytes: no room for the zero
  EXPECT_EQ(snes_mod_runtime_resource_path_c("s1", "f", "bios", buf, 10), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(snes_mod_runtime_feature_option_value_c("s2", "f", "o", buf, 10), 1);
  EXPECT_STREQ(buf, "long-choi");
  EXPECT_EQ(snes_mod_runtime_feature_option_value_c("s2", "f", "x", buf, 10), 0);

  // Switching "mine" on turns off the enabled rivals, in and outside its package.
  rt.selections["r"].features["mine"] = {true, true, {}, {}};
  deselect_plugin_rivals(rt, pkg("r"), *find_feature(pkg("r"), "mine"));
  EXPECT_TRUE(feature_enabled(rt, pkg("r"), *find_feature(pkg("r"), "mine")));
  const FeatureSelection& same = rt.selections["r"].features["same"];
  const FeatureSelection& theirs = rt.selections["q"].features["theirs"];
  EXPECT_TRUE(!same.enabled && same.explicit_);
  EXPECT_TRUE(!theirs.enabled && theirs.explicit_);
  EXPECT_TRUE(feature_enabled(rt, pkg("r"), *find_feature(pkg("r"), "free")));

  state().initialized = false;
  EXPECT_EQ(snes_mod_runtime_feature_enabled_c("v", "f"), 0);
}

TEST_F(ModRuntime, PresentationClaims) {
  ASSERT_EQ(snes_mod_register_presentation_plugin("test.look", activate_a), 1);
  fs::path d = install(root(), "look", "1.0.0", package("look") + feature("f", true) + plugin("f", "test.look"));
  write_bytes(d / "sub" / "manifest.toml", "x");
  install(root(), "sim", "1.0.0", package("sim") + feature("f", true) + plugin("f", "test.a"));
  ASSERT_TRUE(init());
  Runtime& rt = state();
  EXPECT_TRUE(claim_admissible(rt, pkg("look"), pkg("look").features[0]));
  write_bytes(d / "readme.txt", "x");
  EXPECT_TRUE(claim_admissible(rt, pkg("look"), pkg("look").features[0]));  // remembered until re-initialised
  ASSERT_TRUE(init());
  EXPECT_FALSE(claim_admissible(state(), pkg("look"), pkg("look").features[0]));
  EXPECT_FALSE(claim_admissible(state(), pkg("sim"), pkg("sim").features[0]));  // not a presentation plugin
}

TEST_F(ModRuntime, CommitChecksImageValidatesSavesAndSetsMsu1) {
  state() = Runtime{};
  setenv("RERIRERIRU_MSU1", "/inherited", 1);
  EXPECT_TRUE(mod_runtime_commit(image().c_str(), nullptr));  // not initialised: nothing at all
  EXPECT_STREQ(std::getenv("RERIRERIRU_MSU1"), "/inherited");

  // A selected mod is for the title's image only.
  fs::path selected = install(root(), "m1", "1.0.0", package("m1") + feature("f", true));
  ASSERT_TRUE(init());
  write_bytes(dir / "wrong.sfc", "not the game");
  std::string error;
  EXPECT_FALSE(mod_runtime_commit((dir / "wrong.sfc").c_str(), &error));
  EXPECT_EQ(error, "The selected ROM does not match this mod catalog target.");
  EXPECT_EQ(state().refusal, "the selected mods are made for another image than " + (dir / "wrong.sfc").string());
  EXPECT_FALSE(fs::exists(root() / "state.toml"));
  EXPECT_FALSE(mod_runtime_commit((dir / "absent.sfc").c_str(), &error));
  EXPECT_EQ(error, "cannot open " + (dir / "absent.sfc").string());

  // No packages, so no mod selected: any image commits, an empty selection
  // is saved and the inherited variable removed.
  fs::remove_all(selected);
  ASSERT_TRUE(init());
  EXPECT_EQ(snes_mod_runtime_enabled_feature_count_c(), 0);
  EXPECT_EQ(snes_mod_runtime_commit_c((dir / "wrong.sfc").c_str()), 1);
  EXPECT_STREQ(snes_mod_runtime_refusal_c(), "");
  EXPECT_EQ(snes_mod_runtime_commit_c(image().c_str()), 1);
  EXPECT_EQ(std::getenv("RERIRERIRU_MSU1"), nullptr);
  EXPECT_TRUE(fs::exists(root() / "state.toml"));
  EXPECT_STREQ(snes_mod_runtime_last_error_c(), "");
}

TEST_F(ModRuntime, CommitPicksTheFirstMsu1PackAndChecksEveryOne) {
  const std::string msu = "identity = \"snes.msu1.pack\"\nformat = \"folder\"\n";
  install(root(), "m1", "1.0.0", package("m1") + feature("f", true) + resource("f", "pack", msu));
  install(root(), "m2", "1.0.0",
          package("m2") + feature("a", true) + feature("b", true) + resource("a", "pack", msu) +
              resource("b", "pack", msu + "required = false\n"));
  fs::create_directories(dir / "p1");
  fs::create_directories(dir / "p2");
  ASSERT_TRUE(init());
  Runtime& rt = state();
  std::string error;
  EXPECT_FALSE(mod_runtime_commit(nullptr, &error));  // required packs not chosen
  EXPECT_EQ(error, "Resolve the highlighted mod conflicts before Play.");
  EXPECT_TRUE(rt.committed_valid);
  EXPECT_FALSE(rt.valid);

  rt.selections["m1"].features["f"].resource_paths["pack"] = (dir / "p1").string();
  rt.selections["m2"].features["a"].resource_paths["pack"] = (dir / "p2").string();
  ASSERT_TRUE(mod_runtime_commit(nullptr, &error)) << error;  // null path: no image check
  EXPECT_EQ(std::string(std::getenv("RERIRERIRU_MSU1")), (dir / "p1").string());
  EXPECT_NE(read_bytes(root() / "state.toml").find((dir / "p2").string()), std::string::npos);

  // An optional pack on a later feature is still checked.
  rt.selections["m2"].features["b"].resource_paths["pack"] = (dir / "gone").string();
  EXPECT_FALSE(mod_runtime_commit(image().c_str(), &error));
  EXPECT_EQ(error, "Folder not found");

  // Packs switched off, or optional and not chosen: the variable is cleared.
  rt.selections["m2"].features["b"].resource_paths.clear();
  rt.selections["m1"].features["f"] = {false, true, {}, {}};
  rt.selections["m2"].features["a"] = {false, true, {}, {}};
  ASSERT_TRUE(mod_runtime_commit(image().c_str(), &error)) << error;
  EXPECT_EQ(std::getenv("RERIRERIRU_MSU1"), nullptr);
}

TEST_F(ModRuntime, ActivationRunsCommittedPluginsAndRebuildsHookLists) {
  install(root(), "p", "1.0.0", package("p") + feature("f", true) + plugin("f", "test.a"));
  ASSERT_TRUE(init());
  ASSERT_EQ(snes_mod_register_reset_callback(on_reset), 1);
  ASSERT_EQ(snes_mod_register_reset_callback(on_reset), 1);
  ASSERT_EQ(snes_mod_register_frame_callback(on_frame), 1);
  ASSERT_EQ(snes_mod_request_synthetic_sram_c(8192), 1);
  int activations = g_activations_a, resets = g_resets, frames = g_frames;
  mod_runtime_activate_plugins();  // nothing committed yet
  EXPECT_EQ(g_activations_a, activations);
  EXPECT_EQ(g_resets, resets + 1);  // registered once
  snes_mod_runtime_frame_tick_c();
  EXPECT_EQ(g_frames, frames);  // the frame list was emptied
  EXPECT_EQ(snes_mod_runtime_synthetic_sram_size_c(), 0u);
  ASSERT_TRUE(mod_runtime_commit(image().c_str(), nullptr));
  snes_mod_runtime_activate_plugins_c();
  EXPECT_EQ(g_activations_a, activations + 1);
}

TEST(ModHooks, FiltersFramesAndRegistration) {
  EXPECT_EQ(snes_mod_runtime_filter_apu_write_c(0x2140, 0x12), 0);  // nothing registered
  snes_mod_runtime_frame_tick_c();
  ASSERT_EQ(snes_mod_register_apu_write_callback(filter_pass), 1);
  ASSERT_EQ(snes_mod_register_apu_write_callback(filter_eat), 1);
  ASSERT_EQ(snes_mod_register_apu_write_callback(filter_pass), 1);  // not added twice
  EXPECT_EQ(snes_mod_register_apu_write_callback(nullptr), 0);
  g_filter_calls[0] = g_filter_calls[1] = 0;
  EXPECT_EQ(snes_mod_runtime_filter_apu_write_c(0x12140, 0x112), 1);  // cut to 16 and 8 bits
  EXPECT_EQ(snes_mod_runtime_filter_apu_write_c(0x2141, 0x12), 0);
  EXPECT_EQ(g_filter_calls[0], 2);
  EXPECT_EQ(g_filter_calls[1], 2);
  ASSERT_EQ(snes_mod_register_frame_callback(on_frame), 1);
  ASSERT_EQ(snes_mod_register_frame_callback(on_frame), 1);
  int frames = g_frames;
  snes_mod_runtime_frame_tick_c();
  EXPECT_EQ(g_frames, frames + 1);

  EXPECT_EQ(snes_mod_register_activation_plugin("Test.caps", activate_a), 0);
  EXPECT_EQ(snes_mod_register_activation_plugin(".dot", activate_a), 0);
  EXPECT_EQ(snes_mod_register_activation_plugin("dot.", activate_a), 0);
  EXPECT_EQ(snes_mod_register_activation_plugin(nullptr, activate_a), 0);
  EXPECT_EQ(snes_mod_register_activation_plugin("hooks.one", nullptr), 0);
  EXPECT_EQ(snes_mod_register_activation_plugin("hooks.one", activate_a), 1);
  EXPECT_EQ(snes_mod_register_activation_plugin("hooks.one", activate_b), 0);
  EXPECT_EQ(snes_mod_register_activation_plugin("hooks.one", activate_a), 1);

  // Battery-RAM requests: powers of two from 1 KiB to 128 KiB, one size per run.
  for (unsigned bad : {0u, 512u, 3000u, 262144u, 1536u}) EXPECT_EQ(snes_mod_request_synthetic_sram_c(bad), 0) << bad;
  EXPECT_EQ(snes_mod_request_synthetic_sram_c(8192), 1);
  EXPECT_EQ(snes_mod_request_synthetic_sram_c(16384), 0);
  EXPECT_EQ(snes_mod_request_synthetic_sram_c(8192), 1);
  EXPECT_EQ(snes_mod_runtime_synthetic_sram_size_c(), 8192u);
  state() = Runtime{};
  state().initialized = true;
  mod_runtime_activate_plugins();
  EXPECT_EQ(snes_mod_runtime_synthetic_sram_size_c(), 0u);
  for (unsigned size = 1024; size <= 131072; size *= 2) {
    EXPECT_EQ(snes_mod_request_synthetic_sram_c(size), 1) << size;
    mod_runtime_activate_plugins();
  }
  EXPECT_EQ(snes_mod_runtime_filter_apu_write_c(0x2140, 0x12), 0);  // the filter list was emptied
  state() = Runtime{};
}
