// The mods views' rules without drawing: search, order, selection repair,
// "Disable all", the integer editor's snap and the resource pick chain.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "fake_room.h"
#include "launcher/mods/mod_views.h"

namespace {

struct ModsModel {
  LauncherModel m;
  TrovikLauncherCModProvider p;
  explicit ModsModel(FakeMods& mods) : p(mods.provider()) {
    std::memset(&m, 0, sizeof m);
    m.mod_provider = &p;
  }
};

TEST(ModSearch, PackagesAndFeatures) {
  FakeMods mods;
  TrovikLauncherCModPackage& pk = mods.add_package("speed.boost", "Turbo Speed");
  std::snprintf(pk.author, sizeof pk.author, "Ana");
  EXPECT_TRUE(mod_text_matches("", pk));
  EXPECT_TRUE(mod_text_matches("TURBO", pk));
  EXPECT_FALSE(mod_text_matches("speed turbo", pk));
  EXPECT_TRUE(mod_text_matches("speed speed.b", pk));  // across the blank between name and id
  EXPECT_TRUE(mod_text_matches("ana", pk));
  TrovikLauncherCModFeature& f = mods.add_feature("hud", "Clean HUD", "Display", "ui.pack");
  f.maturity = 1;
  EXPECT_TRUE(mod_feature_text_matches("experimental", f));
  EXPECT_TRUE(mod_feature_text_matches("UI.PACK", f));
  EXPECT_FALSE(mod_feature_text_matches("developer", f));
  f.maturity = 2;
  EXPECT_TRUE(mod_feature_text_matches("Developer", f));
}

TEST(ModFeatureList, StableSortAndSelectionRepair) {
  FakeMods mods;
  mods.add_feature("z", "Zed", "beta");
  mods.add_feature("a", "Same", "Beta");  // capitals sort first
  mods.add_feature("b", "Same", "");
  mods.add_feature("c", "Same", "", "apkg");
  mods.add_feature("hidden", "Hidden", "").concealed = 1;
  mods.conceal_all = 1;
  ModsModel mm(mods);
  mm.m.mod_feature_selected = 7;
  int listed = 0;
  auto list = mod_feature_list(&mm.m, 5, &listed);
  EXPECT_EQ(listed, 4);
  std::vector<int> order;
  for (const auto& item : list) order.push_back(item.index);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
  // 7 becomes 4, which is concealed: the first sorted item takes over.
  EXPECT_EQ(mm.m.mod_feature_selected, 3);
  // A search that matches nothing leaves the selection on the first listed index.
  mm.m.mod_feature_selected = 4;
  std::snprintf(mm.m.mod_search, sizeof mm.m.mod_search, "nothing like it");
  list = mod_feature_list(&mm.m, 5, &listed);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(mm.m.mod_feature_selected, 0);
  list = mod_feature_list(&mm.m, 0, &listed);
  EXPECT_EQ(mm.m.mod_feature_selected, 0);
  EXPECT_EQ(listed, 0);
}

TEST(ModPackages, SelectionRepairIgnoresTheSearch) {
  FakeMods mods;
  mods.add_package("p0", "Zero");
  mods.add_package("p1", "One");
  mods.add_package("p2", "Two");
  mods.add_feature("only", "Only", "", "p1").concealed = 1;  // p1's every feature concealed
  mods.conceal_all = 1;
  ModsModel mm(mods);
  mm.m.mod_package_selected = 1;
  mod_package_selection_repair(&mm.m);
  EXPECT_EQ(mm.m.mod_package_selected, 0);
  mm.m.mod_package_selected = 2;
  std::snprintf(mm.m.mod_search, sizeof mm.m.mod_search, "zero");
  mod_package_selection_repair(&mm.m);
  EXPECT_EQ(mm.m.mod_package_selected, 2);  // listed, though hidden by the search
  FakeMods none;
  ModsModel empty(none);
  empty.m.mod_package_selected = 5;
  mod_package_selection_repair(&empty.m);
  EXPECT_EQ(empty.m.mod_package_selected, 5);
}

TEST(ModDisableAll, FailureRestoresEverything) {
  FakeMods mods;
  for (const char* id : {"one", "two", "three"}) mods.add_feature(id, id).enabled = 1;
  mods.add_feature("secret", "Secret").enabled = 1;
  mods.features.back().concealed = 1;
  mods.conceal_all = 1;
  mods.failing_enables = {"two:0", "one:1"};  // the roll-back's own failure must not hide the first error
  ModsModel mm(mods);
  mod_disable_all(&mm.m);
  EXPECT_STREQ(mm.m.mod_status, "cannot switch two:0");
  EXPECT_EQ(mods.log, (std::vector<std::string>{"feature_enable(one:0)", "feature_enable(two:0)",
                                                "feature_enable(one:1)"}));
  mods.failing_enables.clear();
  mods.log.clear();
  for (auto& f : mods.features) f.enabled = 1;
  mod_disable_all(&mm.m);
  EXPECT_STREQ(mm.m.mod_status, "All mod features disabled. Changes apply on PLAY.");
  EXPECT_EQ(mods.features[3].enabled, 1);  // concealed stays on
  EXPECT_EQ(mods.features[0].enabled + mods.features[1].enabled + mods.features[2].enabled, 0);
}

TEST(ModDisableAll, RestoresInReverseOrder) {
  FakeMods mods;
  for (const char* id : {"one", "two", "three"}) mods.add_feature(id, id).enabled = 1;
  mods.failing_enables = {"three:0"};
  ModsModel mm(mods);
  mod_disable_all(&mm.m);
  EXPECT_EQ(mods.log, (std::vector<std::string>{"feature_enable(one:0)", "feature_enable(two:0)",
                                                "feature_enable(three:0)", "feature_enable(two:1)",
                                                "feature_enable(one:1)"}));
  for (const auto& f : mods.features) EXPECT_EQ(f.enabled, 1);
}

TEST(ModIntegerEditor, SnapAndParse) {
  struct Row {
    int64_t value, min, max, step, want;
  };
  const Row rows[] = {{47, 0, 100, 5, 45}, {250, 0, 100, 5, 100}, {-3, 0, 100, 5, 0}, {10, 1, 10, 4, 9},
                      {6, 1, 10, 4, 5},    {7, 0, 10, 0, 7},      {7, 0, 10, -2, 7}, {3, 8, 2, 1, 8},
                      {INT64_MAX, INT64_MIN, INT64_MAX, 3, INT64_MAX}, {INT64_MAX, INT64_MIN, INT64_MAX, 2, INT64_MAX - 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(mod_integer_snap(r.value, r.min, r.max, r.step), r.want);
  }
  EXPECT_EQ(mod_integer_parse("", 5), 0);
  EXPECT_EQ(mod_integer_parse("  -12", 5), -12);
  EXPECT_EQ(mod_integer_parse("12x", 5), 5);
  EXPECT_EQ(mod_integer_parse("99999999999999999999", 5), 5);
}

// A picker that answers later, one request per "frame".
std::deque<PickRequest>* g_requests = nullptr;
void queue_pick(LauncherModel*, PickRequest r) { g_requests->push_back(std::move(r)); }

struct PickerScope {
  std::deque<PickRequest> requests;
  PickerScope() {
    g_requests = &requests;
    mod_resource_set_picker(queue_pick);
  }
  ~PickerScope() {
    mod_resource_set_picker(nullptr);
    g_requests = nullptr;
  }
  PickRequest take() {
    PickRequest r = std::move(requests.front());
    requests.pop_front();
    return r;
  }
};

TEST(ModResourcePick, ChainAdvancesOnLaterFrames) {
  PickerScope picker;
  FakeMods mods;
  mods.add_feature("f", "Feature");
  TrovikLauncherCModResource& a = mods.add_resource("f", "a", "First file", true);
  std::snprintf(a.file_patterns, sizeof a.file_patterns, "*.sfc, *.smc,");
  std::snprintf(a.file_description, sizeof a.file_description, "Game images");
  mods.add_resource("f", "opt", "Optional", false);
  mods.add_resource("f", "b", "Second folder", true);
  std::snprintf(mods.resources["f"][2].format, 64, "folder");
  ModsModel mm(mods);
  prompt_missing_mod_resources(&mm.m, "pkg", "f", 0);
  ASSERT_EQ(picker.requests.size(), 1u);
  PickRequest first = picker.take();
  EXPECT_EQ(first.kind, 0);
  EXPECT_EQ(first.title, "First file");
  EXPECT_EQ(first.patterns, (std::vector<std::string>{"*.sfc", " *.smc"}));
  EXPECT_EQ(first.filter_label, "Game images");
  first.on_pick("/games/one.sfc");  // a later frame
  EXPECT_STREQ(mm.m.mod_status, "First file verified. Changes apply on PLAY.");
  ASSERT_EQ(picker.requests.size(), 1u);
  PickRequest second = picker.take();
  EXPECT_EQ(second.kind, 2);
  EXPECT_EQ(second.title, "Second folder");
  second.on_pick(nullptr);
  EXPECT_STREQ(mm.m.mod_status, "Second folder not selected. Select it under Files before PLAY.");
  EXPECT_TRUE(picker.requests.empty());
  // Now the first has a path: asking again starts at the second.
  prompt_missing_mod_resources(&mm.m, "pkg", "f", 0);
  ASSERT_EQ(picker.requests.size(), 1u);
  EXPECT_EQ(picker.take().title, "Second folder");
  // A refused path ends the chain with the provider's text.
  mods.refused_paths = {"/bad"};
  prompt_missing_mod_resources(&mm.m, "pkg", "f", 2);
  picker.take().on_pick("/bad");
  EXPECT_STREQ(mm.m.mod_status, "refused");
  EXPECT_TRUE(picker.requests.empty());
  prompt_missing_mod_resources(&mm.m, "pkg", "f", 3);  // past the end
  EXPECT_TRUE(picker.requests.empty());
}

TEST(ModResourcePick, FolderFormatIsExact) {
  TrovikLauncherCModResource r;
  std::memset(&r, 0, sizeof r);
  for (const char* f : {"directory", "folder"}) {
    std::snprintf(r.format, sizeof r.format, "%s", f);
    EXPECT_TRUE(mod_resource_is_folder(r));
  }
  for (const char* f : {"Folder", "dir", "folder ", ""}) {
    std::snprintf(r.format, sizeof r.format, "%s", f);
    EXPECT_FALSE(mod_resource_is_folder(r));
  }
  EXPECT_TRUE(mod_resource_patterns("").empty());
}

}  // namespace
