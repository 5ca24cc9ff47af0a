// The in-game settings menu model and the standard item set.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "launcher/menu/trovik_runtime_ui.h"

namespace {

struct Host {
  std::map<std::string, int32_t> values;
  std::map<std::string, std::string> texts;
  std::vector<std::string> actions;
  std::vector<int> visibility;
  int changed = 0;
  std::string disabled;
};

Host* host_of(void* u) { return static_cast<Host*>(u); }

int get_value(void* u, const TrovikRuntimeUiItem* it, int32_t* v) {
  auto f = host_of(u)->values.find(it->key);
  if (f == host_of(u)->values.end()) return 0;
  *v = f->second;
  return 1;
}
int set_value(void* u, const TrovikRuntimeUiItem* it, int32_t v) {
  host_of(u)->values[it->key] = v;
  return 1;
}
int run_action(void* u, const TrovikRuntimeUiItem* it) {
  host_of(u)->actions.push_back(it->key);
  return 1;
}
int is_enabled(void* u, const TrovikRuntimeUiItem* it) { return host_of(u)->disabled != it->key; }
void on_changed(void* u) { host_of(u)->changed++; }
void on_visibility(void* u, int shown) { host_of(u)->visibility.push_back(shown); }
int get_text(void* u, const TrovikRuntimeUiItem* it, char* buf, size_t size) {
  auto f = host_of(u)->texts.find(it->key);
  if (f == host_of(u)->texts.end()) return 0;
  snprintf(buf, size, "%s", f->second.c_str());
  return 1;
}
int set_text(void* u, const TrovikRuntimeUiItem* it, const char* text) {
  host_of(u)->texts[it->key] = text;
  return 1;
}

TrovikRuntimeUiDesc make_desc(Host* h, const TrovikRuntimeUiItem* items, size_t n) {
  TrovikRuntimeUiDesc d{};
  d.title = "Kavoset";
  d.subtitle = "SNES";
  d.items = items;
  d.item_count = n;
  d.user_data = h;
  d.get_value = get_value;
  d.set_value = set_value;
  d.run_action = run_action;
  d.is_enabled = is_enabled;
  d.on_changed = on_changed;
  d.on_visibility = on_visibility;
  d.get_text = get_text;
  d.set_text = set_text;
  d.system_name = "snes";
  return d;
}

const int32_t kVals[] = {0, 1, 2};

TrovikRuntimeUiItem item(const char* key, const char* section, int32_t kind, int32_t min = 0, int32_t max = 1,
                         int32_t step = 1) {
  TrovikRuntimeUiItem it{};
  it.key = key;
  it.section = section;
  it.label = key;
  it.help = "help";
  it.kind = kind;
  it.min = min;
  it.max = max;
  it.step = step;
  return it;
}

class RuntimeUi : public ::testing::Test {
 protected:
  std::vector<TrovikRuntimeUiItem> items;
  Host host;
  TrovikRuntimeUi* ui = nullptr;

  void SetUp() override {
    items = {
        item("d.toggle", "Display", TROVIK_UI_TOGGLE),
        item("d.adv.range", "Display/Advanced", TROVIK_UI_RANGE, 0, 100, 10),
        item("d.choice", "Display", TROVIK_UI_CHOICE, 0, 2),
        item("d.more.act", "Display/Advanced/More", TROVIK_UI_ACTION, 0, 0, 0),
        item("d.adv.text", "Display/Advanced", TROVIK_UI_TEXT),
        item("a.volume", "Audio", TROVIK_UI_RANGE, 0, 100, 10),
        item("bad.lead", "/Audio", TROVIK_UI_TOGGLE),
        item("bad.double", "Audio//x", TROVIK_UI_TOGGLE),
        item("bad.trail", "Audio/", TROVIK_UI_TOGGLE),
        item("s.reading", nullptr, TROVIK_UI_READING),
        item("s.plain", "", TROVIK_UI_CHOICE, 1, 3),
    };
    items[2].choice_values = kVals;
    items[2].choice_count = 3;
    host.values = {{"d.toggle", 0}, {"d.adv.range", 95}, {"d.choice", 7}, {"a.volume", 50}, {"s.plain", 3}};
    host.texts = {{"d.adv.text", "hello"}};
    auto d = make_desc(&host, items.data(), items.size());
    ui = trovik_runtime_ui_create(&d);
    ASSERT_NE(ui, nullptr);
  }
  void TearDown() override { trovik_runtime_ui_destroy(ui); }

  std::string page_title() {
    char buf[128];
    trovik_runtime_ui_page_title(ui, buf, sizeof buf);
    return buf;
  }
  std::string entry_name(size_t i) {
    char name[64];
    const TrovikRuntimeUiItem* it = trovik_runtime_ui_page_entry(ui, i, name, sizeof name);
    return it ? std::string(it->key) : "[" + std::string(name) + "]";
  }
};

TEST_F(RuntimeUi, SectionsPagesAndFolders) {
  ASSERT_EQ(ui->section_count, 3u);
  EXPECT_STREQ(ui->sections[0], "Display");
  EXPECT_STREQ(ui->sections[1], "Audio");
  EXPECT_STREQ(ui->sections[2], "Settings");
  trovik_runtime_ui_enter_section(ui, 0);
  ASSERT_EQ(trovik_runtime_ui_page_entry_count(ui), 3u);
  EXPECT_EQ(entry_name(0), "d.toggle");
  EXPECT_EQ(entry_name(1), "[Advanced]");
  EXPECT_EQ(entry_name(2), "d.choice");
  EXPECT_EQ(entry_name(3), "[]");
  EXPECT_EQ(trovik_runtime_ui_enter_folder(ui, 0), 0);  // not a folder
  EXPECT_EQ(trovik_runtime_ui_enter_folder(ui, 1), 1);
  EXPECT_EQ(page_title(), "Display > Advanced");
  EXPECT_EQ(entry_name(0), "d.adv.range");
  EXPECT_EQ(entry_name(1), "[More]");
  EXPECT_EQ(entry_name(2), "d.adv.text");
  EXPECT_EQ(trovik_runtime_ui_enter_folder(ui, 1), 1);
  EXPECT_EQ(page_title(), "Display > Advanced > More");
  char small[8];
  trovik_runtime_ui_page_title(ui, small, sizeof small);
  EXPECT_STREQ(small, "Disp");  // written + 4 stays below the size
  trovik_runtime_ui_enter_section(ui, 1);
  ASSERT_EQ(trovik_runtime_ui_page_entry_count(ui), 1u);  // the malformed paths are shown nowhere
  EXPECT_EQ(entry_name(0), "a.volume");
  trovik_runtime_ui_enter_section(ui, 2);
  EXPECT_EQ(trovik_runtime_ui_page_entry_count(ui), 2u);
  EXPECT_EQ(trovik_runtime_ui_section_item_count(ui, 0), 2u);  // exact "Display" only
  EXPECT_STREQ(trovik_runtime_ui_section_item(ui, 0, 1)->key, "d.choice");
  EXPECT_EQ(trovik_runtime_ui_section_item_count(ui, 2), 0u);  // absent sections count as ""
  EXPECT_EQ(trovik_runtime_ui_section_item(ui, 5, 0), nullptr);
}

// One table of input sequences from a fresh model.
TEST_F(RuntimeUi, InputSequences) {
  enum { E = 0, B = 1, U = 2, D = 3, L = 4, R = 5, N = 6 };
  struct Case {
    std::vector<int> inputs;
    int open, section, focus, cursor;
    const char* folder;
    const char* status;
  } cases[] = {
      {{D}, 0, 0, 0, 0, "", ""},  // closed: only Esc opens
      {{E}, 1, 0, 0, 0, "", ""},
      {{E, E}, 0, 0, 0, 0, "", ""},
      {{E, U}, 1, 2, 0, 0, "", ""},  // wraps to the last section
      {{E, D, D, D}, 1, 0, 0, 0, "", ""},
      {{E, N}, 1, 0, 1, 0, "", ""},
      {{E, N, U}, 1, 0, 1, 2, "", ""},
      {{E, N, D, D, D}, 1, 0, 1, 0, "", ""},
      {{E, N, D, N}, 1, 0, 1, 0, "Advanced", ""},
      {{E, N, D, N, D, N}, 1, 0, 1, 0, "Advanced/More", ""},
      {{E, N, D, N, D, N, B}, 1, 0, 1, 1, "Advanced", ""},
      {{E, N, D, N, B}, 1, 0, 1, 1, "", ""},  // back on the folder entry
      {{E, N, D, N, B, B}, 1, 0, 0, 0, "", ""},
      {{E, N, B, B}, 0, 0, 0, 0, "", ""},
      {{E, N, R}, 1, 0, 1, 0, "", "Saved"},     // toggle
      {{E, N, D, D, R}, 1, 0, 1, 2, "", "Saved"},  // choice
      {{E, N, L}, 1, 0, 1, 0, "", "Saved"},
      {{E, D, N, R}, 1, 1, 1, 0, "", "Saved"},
      {{E, N, D, N, R}, 1, 0, 1, 0, "Advanced", "Saved"},  // 95 -> 100
      {{E, N, D, N, R, E, E, N, D, N, R}, 1, 0, 1, 0, "Advanced", "Saved"},
      {{E, N, D, N, D, N, N}, 1, 0, 1, 0, "Advanced/More", "Done"},
      {{E, D, D, N, D, R}, 1, 2, 1, 1, "", "Saved"},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    TearDown();
    SetUp();
    for (int in : cases[c].inputs) trovik_runtime_ui_handle_input(ui, in, 1, 0);
    EXPECT_EQ(ui->open, cases[c].open) << c;
    EXPECT_EQ(ui->current_section, cases[c].section) << c;
    EXPECT_EQ(ui->focus, cases[c].focus) << c;
    EXPECT_EQ(ui->entry_cursor, cases[c].cursor) << c;
    EXPECT_STREQ(ui->folder_path, cases[c].folder) << c;
    EXPECT_STREQ(ui->status, cases[c].status) << c;
  }
}

TEST_F(RuntimeUi, ValueArithmetic) {
  trovik_runtime_ui_handle_input(ui, 0, 1, 0);
  trovik_runtime_ui_enter_section(ui, 0);
  trovik_runtime_ui_enter_folder(ui, 1);
  // Range 0..100 step 10 at 95: Right gives 100, Right again does nothing.
  trovik_runtime_ui_handle_input(ui, 5, 1, 0);
  EXPECT_EQ(host.values["d.adv.range"], 100);
  ui->status[0] = '\0';
  ui->status_frames = 0;
  trovik_runtime_ui_handle_input(ui, 5, 1, 1);
  EXPECT_STREQ(ui->status, "");
  EXPECT_EQ(host.changed, 1);
  trovik_runtime_ui_handle_input(ui, 4, 1, 1);  // repeats step ranges
  EXPECT_EQ(host.values["d.adv.range"], 90);

  // Choice with values {0,1,2} at 7: Right selects index 1.
  trovik_runtime_ui_enter_section(ui, 0);
  ui->entry_cursor = 2;
  trovik_runtime_ui_handle_input(ui, 5, 1, 0);
  EXPECT_EQ(host.values["d.choice"], 1);
  trovik_runtime_ui_handle_input(ui, 4, 1, 0);
  trovik_runtime_ui_handle_input(ui, 4, 1, 0);
  EXPECT_EQ(host.values["d.choice"], 2);  // wraps backwards

  // Choice without labels, 1..3 at 3: Right gives 1, Left from 1 gives 3.
  trovik_runtime_ui_enter_section(ui, 2);
  ui->entry_cursor = 1;
  trovik_runtime_ui_handle_input(ui, 5, 1, 0);
  EXPECT_EQ(host.values["s.plain"], 1);
  trovik_runtime_ui_handle_input(ui, 4, 1, 0);
  EXPECT_EQ(host.values["s.plain"], 3);
  ui->entry_cursor = 0;  // a reading does nothing
  int before = host.changed;
  trovik_runtime_ui_handle_input(ui, 6, 1, 0);
  EXPECT_EQ(host.changed, before);

  // A toggle ignores repeats; a refused item does nothing.
  trovik_runtime_ui_enter_section(ui, 0);
  trovik_runtime_ui_handle_input(ui, 5, 1, 1);
  EXPECT_EQ(host.values["d.toggle"], 0);
  trovik_runtime_ui_handle_input(ui, 6, 1, 0);
  EXPECT_EQ(host.values["d.toggle"], 1);
  host.disabled = "d.toggle";
  trovik_runtime_ui_handle_input(ui, 6, 1, 0);
  EXPECT_EQ(host.values["d.toggle"], 1);
  EXPECT_EQ(trovik_runtime_ui_item_enabled(ui, &items[0]), 0);
}

TEST_F(RuntimeUi, TextEditing) {
  trovik_runtime_ui_open(ui);
  trovik_runtime_ui_enter_section(ui, 0);
  trovik_runtime_ui_enter_folder(ui, 1);
  ui->entry_cursor = 2;
  EXPECT_EQ(trovik_runtime_ui_wants_text_input(ui), 0);
  trovik_runtime_ui_handle_input(ui, 6, 1, 0);
  EXPECT_EQ(trovik_runtime_ui_wants_text_input(ui), 1);
  EXPECT_STREQ(ui->edit_buffer, "hello");
  EXPECT_EQ(trovik_runtime_ui_commit_text(ui, &items[4], "world"), 1);
  EXPECT_EQ(host.texts["d.adv.text"], "world");
  EXPECT_STREQ(ui->status, "Saved");
  char buf[4];
  trovik_runtime_ui_current_text(ui, &items[4], buf, sizeof buf);
  EXPECT_STREQ(buf, "wor");
  trovik_runtime_ui_current_text(ui, &items[0], buf, sizeof buf);  // get_text fails
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(trovik_runtime_ui_commit_text(ui, &items[4], nullptr), 0);
  trovik_runtime_ui_close(ui);
  EXPECT_EQ(ui->text_editing, 0);
}

TEST_F(RuntimeUi, VisibilityDepthAndNulls) {
  trovik_runtime_ui_open(ui);
  trovik_runtime_ui_open(ui);
  trovik_runtime_ui_close(ui);
  trovik_runtime_ui_close(ui);
  EXPECT_EQ(host.visibility, (std::vector<int>{1, 0}));
  EXPECT_EQ(trovik_runtime_ui_handle_input(ui, 3, 1, 0), 0);
  EXPECT_EQ(trovik_runtime_ui_handle_input(ui, 0, 1, 1), 0);  // a repeat does not open
  EXPECT_EQ(trovik_runtime_ui_handle_input(ui, 0, 1, 0), 1);
  EXPECT_EQ(trovik_runtime_ui_handle_input(ui, 9, 1, 0), 1);  // consumed
  EXPECT_EQ(trovik_runtime_ui_handle_input(ui, 0, 0, 0), 1);  // a release is consumed
  EXPECT_EQ(ui->open, 1);

  EXPECT_EQ(trovik_runtime_ui_create(nullptr), nullptr);
  TrovikRuntimeUiDesc empty{};
  EXPECT_EQ(trovik_runtime_ui_create(&empty), nullptr);
  trovik_runtime_ui_destroy(nullptr);
  EXPECT_EQ(trovik_runtime_ui_handle_input(nullptr, 0, 1, 0), 0);
  EXPECT_EQ(trovik_runtime_ui_page_entry_count(nullptr), 0u);
  trovik_runtime_ui_set_backdrop(ui, 2.0f, -1.0f);
  EXPECT_EQ(ui->backdrop_dim, 1.0f);
  EXPECT_EQ(ui->panel_opacity, 0.0f);
  trovik_runtime_ui_set_toast(ui, nullptr, std::string(400, 'm').c_str());
  EXPECT_EQ(trovik_runtime_ui_toast_visible(ui), 1);
  EXPECT_EQ(std::string(ui->toast_message).size(), 319u);

  // Nine nested folders: the ninth is refused.
  std::string path = "Deep";
  std::vector<std::string> paths;
  paths.reserve(9);
  for (int i = 0; i < 9; ++i) paths.push_back(path += "/f" + std::to_string(i));
  std::vector<TrovikRuntimeUiItem> deep;
  for (const std::string& p : paths) deep.push_back(item("k", p.c_str(), TROVIK_UI_TOGGLE));
  Host h2;
  auto d = make_desc(&h2, deep.data(), deep.size());
  TrovikRuntimeUi* ui2 = trovik_runtime_ui_create(&d);
  trovik_runtime_ui_open(ui2);
  trovik_runtime_ui_enter_section(ui2, 0);
  // Each level holds its own item first, then the next folder.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(trovik_runtime_ui_enter_folder(ui2, i ? 1 : 0), 1) << i;
  EXPECT_EQ(ui2->folder_depth, 8);
  EXPECT_EQ(trovik_runtime_ui_enter_folder(ui2, 1), 0);
  ui2->entry_cursor = 1;
  trovik_runtime_ui_adjust_current(ui2, 1, 1, 0);
  EXPECT_EQ(ui2->folder_depth, 8);
  trovik_runtime_ui_destroy(ui2);  // open: tells the host it closed
  EXPECT_EQ(h2.visibility, (std::vector<int>{1, 0}));
}

TEST(RuntimeUiFolders, PathLongerThan191BytesIsRefused) {
  std::string a(100, 'a'), b(91, 'b');
  std::string p1 = "S/" + a + "/" + b;  // 100 + 1 + 91 = 192 bytes of folder path
  std::string p2 = "S/" + a + "/" + b.substr(1);
  TrovikRuntimeUiItem items[2] = {item("k1", p1.c_str(), TROVIK_UI_TOGGLE), item("k2", p2.c_str(), TROVIK_UI_TOGGLE)};
  Host h;
  auto d = make_desc(&h, items, 2);
  TrovikRuntimeUi* ui = trovik_runtime_ui_create(&d);
  trovik_runtime_ui_enter_section(ui, 0);
  ASSERT_EQ(trovik_runtime_ui_enter_folder(ui, 0), 1);
  EXPECT_EQ(trovik_runtime_ui_page_entry_count(ui), 2u);
  EXPECT_EQ(trovik_runtime_ui_enter_folder(ui, 0), 0);  // 192 bytes
  EXPECT_EQ(trovik_runtime_ui_enter_folder(ui, 1), 1);  // 191 bytes
  EXPECT_EQ(std::string(ui->folder_path).size(), 191u);
  trovik_runtime_ui_destroy(ui);
}

// ---- standard items ----

struct Std {
  Host host;
  TrovikRuntimeUiStandardDesc desc{};
  Std() {
    desc.base = make_desc(&host, nullptr, 0);
  }
};

std::vector<std::string> keys(const TrovikRuntimeUi* ui) {
  std::vector<std::string> k;
  for (size_t i = 0; i < ui->desc.item_count; ++i) k.push_back(ui->desc.items[i].key);
  return k;
}

TEST(RuntimeUiStandard, HostRequestAndLimits) {
  Std s;
  s.desc.item_flags = (1ull << 0) | (1ull << 1) | (1ull << 4) | (1ull << 5) | (0x3Full << 10) | (1ull << 21);
  s.desc.max_window_scale = 10;
  s.desc.state_slot_count = 10;
  TrovikRuntimeUiItem extra = item("game.mute", "Game/Voices", TROVIK_UI_TOGGLE);
  s.desc.extra_items = &extra;
  s.desc.extra_item_count = 1;
  TrovikRuntimeUi* ui = trovik_runtime_ui_create_standard(&s.desc);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(keys(ui), (std::vector<std::string>{"display.fullscreen", "display.window_scale",
                                                "graphics.integer_scale", "graphics.linear_filter", "audio.enabled",
                                                "audio.volume", "system.resume", "system.state_slot",
                                                "system.save_state", "system.load_state", "system.reset",
                                                "game.mute"}));
  ASSERT_EQ(ui->section_count, 5u);
  EXPECT_STREQ(ui->sections[4], "Game");
  const TrovikRuntimeUiItem* it = ui->desc.items;
  EXPECT_EQ(it[0].choice_count, 3u);
  EXPECT_STREQ(it[0].choices[2], "Exclusive");
  EXPECT_EQ(it[1].max, 10);
  EXPECT_EQ(it[5].step, 5);
  EXPECT_EQ(it[7].min, 1);
  EXPECT_EQ(it[7].max, 10);
  EXPECT_EQ(it[6].kind, TROVIK_UI_ACTION);
  EXPECT_EQ(it[6].step, 0);
  EXPECT_STREQ(it[3].label, "Smooth pixels (blurry)");
  EXPECT_EQ(ui->confirm_prompts, nullptr);
  trovik_runtime_ui_destroy(ui);

  Std d;
  d.desc.item_flags = (1ull << 1) | (1ull << 21) | (1ull << 7);
  d.desc.max_window_scale = 0;
  d.desc.state_slot_count = -3;
  ui = trovik_runtime_ui_create_standard(&d.desc);
  EXPECT_EQ(ui->desc.items[0].max, 8);
  EXPECT_EQ(ui->desc.items[1].max, 8);   // resolution scale default
  EXPECT_EQ(ui->desc.items[2].max, 10);  // state slots
  trovik_runtime_ui_destroy(ui);
}

TEST(RuntimeUiStandard, FlagEdgesAndViewMode) {
  Std s;
  EXPECT_EQ(trovik_runtime_ui_create_standard(nullptr), nullptr);
  EXPECT_EQ(trovik_runtime_ui_create_standard(&s.desc), nullptr);  // no flags, no extras
  s.desc.item_flags = 1ull << 19;
  TrovikRuntimeUi* ui = trovik_runtime_ui_create_standard(&s.desc);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(keys(ui), (std::vector<std::string>{"display.menu_dim", "display.menu_opacity"}));
  EXPECT_STREQ(ui->desc.items[1].section, "Display");
  trovik_runtime_ui_destroy(ui);

  s.desc.item_flags = 1ull << 2;
  s.desc.view_mode_options = 4;
  ui = trovik_runtime_ui_create_standard(&s.desc);
  const TrovikRuntimeUiItem& vm = ui->desc.items[0];
  ASSERT_EQ(vm.choice_count, 2u);
  EXPECT_STREQ(vm.choices[0], "Native");
  EXPECT_STREQ(vm.choices[1], "Adaptive");
  EXPECT_EQ(vm.choice_values[1], 2);
  s.host.values["display.view_mode"] = 0;
  trovik_runtime_ui_open(ui);
  trovik_runtime_ui_enter_section(ui, 0);
  trovik_runtime_ui_handle_input(ui, 5, 1, 0);
  EXPECT_EQ(s.host.values["display.view_mode"], 2);
  trovik_runtime_ui_destroy(ui);

  s.desc.item_flags = 1ull << 40;  // a bit without an item selects nothing
  EXPECT_EQ(trovik_runtime_ui_create_standard(&s.desc), nullptr);
}

TEST(RuntimeUiStandard, QuitNeedsASecondPressWhileThePromptShows) {
  Std s;
  s.desc.item_flags = (1ull << 18) | (1ull << 12);
  TrovikRuntimeUi* ui = trovik_runtime_ui_create_standard(&s.desc);
  ASSERT_NE(ui, nullptr);
  trovik_runtime_ui_open(ui);
  trovik_runtime_ui_enter_section(ui, 0);
  ui->entry_cursor = 1;
  trovik_runtime_ui_handle_input(ui, 6, 1, 0);
  EXPECT_STREQ(ui->status, "Press again to quit");
  EXPECT_EQ(ui->status_frames, 180);
  EXPECT_TRUE(s.host.actions.empty());
  trovik_runtime_ui_handle_input(ui, 6, 1, 1);  // a repeat is not a second press
  EXPECT_TRUE(s.host.actions.empty());
  trovik_runtime_ui_handle_input(ui, 6, 1, 0);
  EXPECT_EQ(s.host.actions, (std::vector<std::string>{"system.quit"}));
  EXPECT_STREQ(ui->status, "Done");
  EXPECT_EQ(ui->pending_confirm, nullptr);

  // Once the prompt has run out, Enter asks again.
  trovik_runtime_ui_handle_input(ui, 6, 1, 0);
  ui->status_frames = 0;
  trovik_runtime_ui_handle_input(ui, 6, 1, 0);
  EXPECT_EQ(s.host.actions.size(), 1u);
  EXPECT_STREQ(ui->status, "Press again to quit");
  // Another status replaces the prompt and drops it.
  trovik_runtime_ui_set_status(ui, "State saved");
  trovik_runtime_ui_handle_input(ui, 6, 1, 0);
  EXPECT_EQ(s.host.actions.size(), 1u);
  // Closing drops a pending confirmation with its status.
  trovik_runtime_ui_close(ui);
  EXPECT_STREQ(ui->status, "");
  EXPECT_EQ(ui->pending_confirm, nullptr);

  // The generic confirmation.
  EXPECT_EQ(trovik_runtime_ui_confirm(ui, &ui->desc.items[0], nullptr), 0);
  EXPECT_STREQ(ui->status, "Press again to confirm");
  EXPECT_EQ(trovik_runtime_ui_confirm(ui, &ui->desc.items[1], nullptr), 0);  // another key
  EXPECT_EQ(trovik_runtime_ui_confirm(ui, &ui->desc.items[1], ""), 1);
  EXPECT_EQ(trovik_runtime_ui_confirm(ui, &ui->desc.items[1], ""), 0);
  EXPECT_EQ(ui->status_frames, 0);  // an empty prompt shows for no frames
  trovik_runtime_ui_destroy(ui);
}

}  // namespace
