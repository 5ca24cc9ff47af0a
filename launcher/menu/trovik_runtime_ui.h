// In-game settings menu model: items grouped into sections and folders,
// navigation state, value changes through the host's callbacks, a status line
// and a toast. Drawing is separate (the software renderer below, and the UI
// toolkit's drawing elsewhere).
#pragma once

#include <cstddef>
#include <cstdint>

enum TrovikRuntimeUiKind : int32_t {
  TROVIK_UI_TOGGLE = 0,
  TROVIK_UI_RANGE = 1,
  TROVIK_UI_CHOICE = 2,
  TROVIK_UI_ACTION = 3,
  TROVIK_UI_TEXT = 4,
  TROVIK_UI_READING = 5,
  TROVIK_UI_DRAWING = 6,
};

enum TrovikRuntimeUiInput : int {
  TROVIK_UI_IN_ESC = 0,
  TROVIK_UI_IN_BACK = 1,
  TROVIK_UI_IN_UP = 2,
  TROVIK_UI_IN_DOWN = 3,
  TROVIK_UI_IN_LEFT = 4,
  TROVIK_UI_IN_RIGHT = 5,
  TROVIK_UI_IN_ENTER = 6,
};

struct TrovikRuntimeUiItem {
  const char* key;
  const char* section;  // "Top/Folder/..."; absent or empty means "Settings"
  const char* label;
  const char* help;
  int32_t kind;
  int32_t min, max, step;
  const char* const* choices;
  size_t choice_count;  // 0: the choice spans min..max
  const int32_t* choice_values;
  const void* drawing;
};

struct TrovikRuntimeUiDesc {
  const char* title;
  const char* subtitle;
  const TrovikRuntimeUiItem* items;
  size_t item_count;
  void* user_data;
  int (*get_value)(void* user, const TrovikRuntimeUiItem* item, int32_t* value);
  int (*set_value)(void* user, const TrovikRuntimeUiItem* item, int32_t value);
  int (*run_action)(void* user, const TrovikRuntimeUiItem* item);
  int (*is_enabled)(void* user, const TrovikRuntimeUiItem* item);
  void (*on_changed)(void* user);
  void (*on_visibility)(void* user, int shown);
  int (*get_text)(void* user, const TrovikRuntimeUiItem* item, char* buffer, size_t size);
  int (*set_text)(void* user, const TrovikRuntimeUiItem* item, const char* text);
  const char* system_name;
  const char* select_hint;
  const char* back_hint;
  uint32_t layout_flags;  // bit 0: large layout
};

constexpr int kTrovikUiMaxDepth = 8;
constexpr size_t kTrovikUiPathMax = 191;

struct TrovikRuntimeUi {
  TrovikRuntimeUiDesc desc;
  char** sections;
  size_t section_count;
  int current_section;
  int entry_cursor;
  int open;
  int focus;  // set: the cursor moves over the page; clear: over the section list
  char folder_path[kTrovikUiPathMax + 1];
  int folder_depth;
  int folder_cursors[kTrovikUiMaxDepth];
  int32_t status_frames;
  float status_fraction;
  // Room for a refusal with its reason ("Slot 2 NOT loaded: saves/<its
  // SHA-256>/save_02.sav is a folder"); the drawing wraps it.
  char status[192];
  // Counts every status set, so that a host callback that said how its
  // change went (a refusal) is not followed by "Saved" or "Done".
  uint32_t status_serial;
  const TrovikRuntimeUiItem* pending_confirm;
  int text_editing;
  char edit_buffer[128];
  float backdrop_dim;
  float panel_opacity;
  char toast_title[96];
  char toast_message[320];
  // Owned when built by trovik_runtime_ui_create_standard.
  TrovikRuntimeUiItem* owned_items;
  const char** owned_view_labels;
  int32_t* owned_view_values;
  const char** confirm_prompts;  // one per item, or null
};

TrovikRuntimeUi* trovik_runtime_ui_create(const TrovikRuntimeUiDesc* desc);
void trovik_runtime_ui_destroy(TrovikRuntimeUi* ui);
void trovik_runtime_ui_open(TrovikRuntimeUi* ui);
void trovik_runtime_ui_close(TrovikRuntimeUi* ui);
int trovik_runtime_ui_is_open(const TrovikRuntimeUi* ui);
int trovik_runtime_ui_handle_input(TrovikRuntimeUi* ui, int input, int pressed, int repeat);
void trovik_runtime_ui_enter_section(TrovikRuntimeUi* ui, int index);
void trovik_runtime_ui_leave_section(TrovikRuntimeUi* ui);
size_t trovik_runtime_ui_page_entry_count(const TrovikRuntimeUi* ui);
// The item of entry index, or null for a folder entry (its name then in name).
const TrovikRuntimeUiItem* trovik_runtime_ui_page_entry(const TrovikRuntimeUi* ui, size_t index, char* name,
                                                        size_t size);
int trovik_runtime_ui_enter_folder(TrovikRuntimeUi* ui, size_t index);
int trovik_runtime_ui_leave_folder(TrovikRuntimeUi* ui);
void trovik_runtime_ui_page_title(const TrovikRuntimeUi* ui, char* out, size_t size);
void trovik_runtime_ui_adjust_current(TrovikRuntimeUi* ui, int direction, int activate, int repeat);
int trovik_runtime_ui_item_enabled(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item);
int trovik_runtime_ui_current_value(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, int32_t* value);
void trovik_runtime_ui_current_text(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, char* buffer,
                                    size_t size);
int trovik_runtime_ui_commit_text(TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, const char* text);
int trovik_runtime_ui_wants_text_input(const TrovikRuntimeUi* ui);
void trovik_runtime_ui_set_backdrop(TrovikRuntimeUi* ui, float dimming, float opacity);
void trovik_runtime_ui_set_status(TrovikRuntimeUi* ui, const char* text);
int trovik_runtime_ui_confirm(TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, const char* prompt);
void trovik_runtime_ui_set_toast(TrovikRuntimeUi* ui, const char* title, const char* message);
int trovik_runtime_ui_toast_visible(const TrovikRuntimeUi* ui);
size_t trovik_runtime_ui_section_item_count(const TrovikRuntimeUi* ui, size_t section);
const TrovikRuntimeUiItem* trovik_runtime_ui_section_item(const TrovikRuntimeUi* ui, size_t section, size_t n);

// ---- standard items ----

struct TrovikRuntimeUiStandardDesc {
  TrovikRuntimeUiDesc base;  // items and item_count are ignored
  uint64_t item_flags;
  uint32_t view_mode_options;  // bit 1 fixed widescreen, bit 2 adaptive
  const char* native_label;
  const char* fixed_label;
  const char* adaptive_label;
  int32_t max_window_scale;      // 0 or less: 8
  int32_t max_resolution_scale;  // 0 or less: 8
  const TrovikRuntimeUiItem* extra_items;
  size_t extra_item_count;
  int32_t state_slot_count;  // 0 or less: 10
};

extern const char* const kFullscreenChoices[3];
extern const char* const kTextureFilterChoices[2];
extern const char* const kFmvFilterChoices[4];

TrovikRuntimeUi* trovik_runtime_ui_create_standard(const TrovikRuntimeUiStandardDesc* desc);
// Another help line for a standard item (the text must outlive the menu),
// for a run where the item's usual words would not hold; 0 when the menu has
// no such item.
int trovik_runtime_ui_set_item_help(TrovikRuntimeUi* ui, const char* key, const char* help);

// ---- software drawing into a 0xAARRGGBB frame ----

// 64 glyphs for codes 32 to 95: row r in bits 5r..5r+4, bit 4 the leftmost column.
extern const uint64_t* const kMenuFont5x7;

void trovik_runtime_ui_render_argb8888(TrovikRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride);
void render_toast_argb(const TrovikRuntimeUi* ui, uint32_t* pixels, int width, int height, int stride, int scale);
