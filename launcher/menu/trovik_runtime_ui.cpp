#include "launcher/menu/trovik_runtime_ui.h"

#include <cstdlib>
#include <cstring>

#include "base/utf8_cut.h"

static const char* const kDefaultSection = "Settings";
static const char* const kDefaultConfirm = "Press again to confirm";
static constexpr int32_t kStatusFrames = 90;
static constexpr int32_t kPromptFrames = 180;

// ---- section paths ----

static const char* item_path(const TrovikRuntimeUiItem* it) {
  return it->section && it->section[0] ? it->section : kDefaultSection;
}

// Paths that start with "/", hold "//" or end in "/" are shown nowhere.
static bool path_valid(const char* s) {
  if (s[0] == '/') return false;
  size_t n = std::strlen(s);
  if (n && s[n - 1] == '/') return false;
  return std::strstr(s, "//") == nullptr;
}

static size_t top_length(const char* s) {
  const char* slash = std::strchr(s, '/');
  return slash ? (size_t)(slash - s) : std::strlen(s);
}

enum PageMatch { kNotOnPage, kItemEntry, kFolderEntry };

// Where path s stands on the page "section[/folder]": an item of it, a folder
// of it (name and length of the next component), or neither.
static PageMatch page_match(const char* s, const char* section, const char* folder, const char** name,
                            size_t* name_len) {
  size_t sl = std::strlen(section);
  if (std::strncmp(s, section, sl) != 0) return kNotOnPage;
  const char* rest = s + sl;
  if (folder[0]) {
    size_t fl = std::strlen(folder);
    if (rest[0] != '/' || std::strncmp(rest + 1, folder, fl) != 0) return kNotOnPage;
    rest += 1 + fl;
  }
  if (rest[0] == '\0') return kItemEntry;
  if (rest[0] != '/' || rest[1] == '\0') return kNotOnPage;
  *name = rest + 1;
  *name_len = top_length(rest + 1);
  return kFolderEntry;
}

static bool section_valid(const TrovikRuntimeUi* ui) {
  return ui && ui->current_section >= 0 && (size_t)ui->current_section < ui->section_count;
}

// Walks the current page; stops at entry `want` (or runs to the end when
// want is SIZE_MAX) and answers the number of entries passed.
static size_t page_walk(const TrovikRuntimeUi* ui, size_t want, const TrovikRuntimeUiItem** item_out,
                        const char** folder_name, size_t* folder_len) {
  if (!section_valid(ui)) return 0;
  const char* section = ui->sections[ui->current_section];
  size_t count = 0;
  for (size_t i = 0; i < ui->desc.item_count; ++i) {
    const TrovikRuntimeUiItem* it = &ui->desc.items[i];
    const char* s = item_path(it);
    if (!path_valid(s)) continue;
    const char* name = nullptr;
    size_t len = 0;
    PageMatch m = page_match(s, section, ui->folder_path, &name, &len);
    if (m == kNotOnPage) continue;
    if (m == kFolderEntry) {
      // A folder stands where its first item stands.
      bool seen = false;
      for (size_t j = 0; j < i && !seen; ++j) {
        const char* sj = item_path(&ui->desc.items[j]);
        const char* nj = nullptr;
        size_t lj = 0;
        if (path_valid(sj) && page_match(sj, section, ui->folder_path, &nj, &lj) == kFolderEntry && lj == len &&
            std::strncmp(nj, name, len) == 0)
          seen = true;
      }
      if (seen) continue;
    }
    if (count == want) {
      if (item_out) *item_out = m == kItemEntry ? it : nullptr;
      if (folder_name) *folder_name = m == kFolderEntry ? name : nullptr;
      if (folder_len) *folder_len = len;
      return count;
    }
    ++count;
  }
  return count;
}

static bool entry_at(const TrovikRuntimeUi* ui, size_t index, const TrovikRuntimeUiItem** item, const char** name,
                     size_t* len) {
  *item = nullptr;
  *name = nullptr;
  *len = 0;
  if (index == SIZE_MAX) return false;
  page_walk(ui, index, item, name, len);
  return *item || *name;
}

// ---- status ----

static void show_status(TrovikRuntimeUi* ui, const char* text, int32_t frames, bool drop_pending) {
  ++ui->status_serial;
  utf8_copy_cut(ui->status, sizeof ui->status, text);
  ui->status_frames = ui->status[0] ? frames : 0;
  ui->status_fraction = 0.0f;
  if (drop_pending) ui->pending_confirm = nullptr;
}

static bool same_key(const TrovikRuntimeUiItem* a, const TrovikRuntimeUiItem* b) {
  if (!a || !b) return false;
  if (!a->key || !b->key) return !a->key && !b->key;
  return std::strcmp(a->key, b->key) == 0;
}

static void clear_navigation(TrovikRuntimeUi* ui) {
  ui->entry_cursor = 0;
  ui->folder_path[0] = '\0';
  ui->folder_depth = 0;
}

// ---- lifecycle ----

TrovikRuntimeUi* trovik_runtime_ui_create(const TrovikRuntimeUiDesc* desc) {
  if (!desc || !desc->items || desc->item_count == 0) return nullptr;
  TrovikRuntimeUi* ui = static_cast<TrovikRuntimeUi*>(std::calloc(1, sizeof(TrovikRuntimeUi)));
  if (!ui) return nullptr;
  ui->desc = *desc;
  ui->backdrop_dim = 150.0f / 255.0f;
  ui->panel_opacity = 1.0f;
  ui->sections = static_cast<char**>(std::calloc(desc->item_count, sizeof(char*)));
  if (!ui->sections) {
    std::free(ui);
    return nullptr;
  }
  for (size_t i = 0; i < desc->item_count; ++i) {
    const char* s = item_path(&desc->items[i]);
    if (!path_valid(s)) continue;
    size_t len = top_length(s);
    bool known = false;
    for (size_t k = 0; k < ui->section_count && !known; ++k)
      known = std::strlen(ui->sections[k]) == len && std::strncmp(ui->sections[k], s, len) == 0;
    if (known) continue;
    char* name = static_cast<char*>(std::malloc(len + 1));
    if (!name) continue;  // left out
    std::memcpy(name, s, len);
    name[len] = '\0';
    ui->sections[ui->section_count++] = name;
  }
  return ui;
}

void trovik_runtime_ui_destroy(TrovikRuntimeUi* ui) {
  if (!ui) return;
  if (ui->open && ui->desc.on_visibility) ui->desc.on_visibility(ui->desc.user_data, 0);
  for (size_t k = 0; k < ui->section_count; ++k) std::free(ui->sections[k]);
  std::free(ui->sections);
  std::free(ui->owned_items);
  std::free(ui->owned_view_labels);
  std::free(ui->owned_view_values);
  std::free(ui->confirm_prompts);
  std::free(ui);
}

void trovik_runtime_ui_open(TrovikRuntimeUi* ui) {
  if (!ui) return;
  ui->focus = 0;
  clear_navigation(ui);
  if (!ui->open) {
    ui->open = 1;
    if (ui->desc.on_visibility) ui->desc.on_visibility(ui->desc.user_data, 1);
  }
}

void trovik_runtime_ui_close(TrovikRuntimeUi* ui) {
  if (!ui) return;
  ui->text_editing = 0;
  if (ui->pending_confirm) {
    ui->pending_confirm = nullptr;
    ui->status[0] = '\0';
    ui->status_frames = 0;
    ui->status_fraction = 0.0f;
  }
  if (ui->open) {
    ui->open = 0;
    ui->focus = 0;
    ui->folder_path[0] = '\0';
    ui->folder_depth = 0;
    if (ui->desc.on_visibility) ui->desc.on_visibility(ui->desc.user_data, 0);
  }
}

int trovik_runtime_ui_is_open(const TrovikRuntimeUi* ui) { return ui && ui->open ? 1 : 0; }

// ---- sections, pages and folders ----

void trovik_runtime_ui_enter_section(TrovikRuntimeUi* ui, int index) {
  if (!ui || index < 0 || (size_t)index >= ui->section_count) return;
  ui->current_section = index;
  ui->focus = 1;
  clear_navigation(ui);
}

void trovik_runtime_ui_leave_section(TrovikRuntimeUi* ui) {
  if (!ui) return;
  ui->focus = 0;
  clear_navigation(ui);
}

size_t trovik_runtime_ui_page_entry_count(const TrovikRuntimeUi* ui) {
  return page_walk(ui, SIZE_MAX, nullptr, nullptr, nullptr);
}

const TrovikRuntimeUiItem* trovik_runtime_ui_page_entry(const TrovikRuntimeUi* ui, size_t index, char* name,
                                                        size_t size) {
  if (name && size) name[0] = '\0';
  const TrovikRuntimeUiItem* item;
  const char* folder;
  size_t len;
  if (!entry_at(ui, index, &item, &folder, &len)) return nullptr;
  if (folder && name && size) {
    size_t n = len < size - 1 ? len : size - 1;
    std::memcpy(name, folder, n);
    name[n] = '\0';
  }
  return item;
}

int trovik_runtime_ui_enter_folder(TrovikRuntimeUi* ui, size_t index) {
  if (!ui || ui->folder_depth >= kTrovikUiMaxDepth) return 0;
  const TrovikRuntimeUiItem* item;
  const char* folder;
  size_t len;
  if (!entry_at(ui, index, &item, &folder, &len) || !folder) return 0;
  size_t path_len = std::strlen(ui->folder_path);
  size_t sep = path_len ? 1 : 0;
  if (len + sep + path_len > kTrovikUiPathMax) return 0;
  ui->folder_cursors[ui->folder_depth++] = (int)index;
  if (sep) ui->folder_path[path_len++] = '/';
  std::memcpy(ui->folder_path + path_len, folder, len);
  ui->folder_path[path_len + len] = '\0';
  ui->entry_cursor = 0;
  return 1;
}

int trovik_runtime_ui_leave_folder(TrovikRuntimeUi* ui) {
  if (!ui || !ui->folder_path[0]) return 0;
  char* slash = std::strrchr(ui->folder_path, '/');
  if (slash)
    *slash = '\0';
  else
    ui->folder_path[0] = '\0';
  ui->entry_cursor = ui->folder_depth > 0 ? ui->folder_cursors[--ui->folder_depth] : 0;
  return 1;
}

void trovik_runtime_ui_page_title(const TrovikRuntimeUi* ui, char* out, size_t size) {
  if (!out || !size) return;
  out[0] = '\0';
  if (!section_valid(ui)) return;
  size_t w = 0;
  auto put = [&](char c) {
    if (w + 4 < size) out[w++] = c;
  };
  for (const char* p = ui->sections[ui->current_section]; *p; ++p) put(*p);
  if (ui->folder_path[0]) {
    put(' ');
    put('>');
    put(' ');
    for (const char* p = ui->folder_path; *p; ++p) {
      if (*p == '/') {
        put(' ');
        put('>');
        put(' ');
      } else {
        put(*p);
      }
    }
  }
  out[w] = '\0';
}

// ---- values ----

int trovik_runtime_ui_item_enabled(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item) {
  if (!ui || !item) return 0;
  if (!ui->desc.is_enabled) return 1;
  return ui->desc.is_enabled(ui->desc.user_data, item) ? 1 : 0;
}

int trovik_runtime_ui_current_value(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, int32_t* value) {
  if (!ui || !item || !value || !ui->desc.get_value) return 0;
  return ui->desc.get_value(ui->desc.user_data, item, value) ? 1 : 0;
}

void trovik_runtime_ui_current_text(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, char* buffer,
                                    size_t size) {
  if (!buffer || !size) return;
  buffer[0] = '\0';
  if (ui && item && ui->desc.get_text && !ui->desc.get_text(ui->desc.user_data, item, buffer, size))
    buffer[0] = '\0';
  buffer[size - 1] = '\0';
}

int trovik_runtime_ui_commit_text(TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, const char* text) {
  if (!ui || !item || !text || !ui->desc.set_text) return 0;
  const uint32_t serial = ui->status_serial;
  if (!ui->desc.set_text(ui->desc.user_data, item, text)) return 0;
  if (ui->desc.on_changed) ui->desc.on_changed(ui->desc.user_data);
  if (ui->status_serial == serial) show_status(ui, "Saved", kStatusFrames, true);
  return 1;
}

int trovik_runtime_ui_wants_text_input(const TrovikRuntimeUi* ui) { return ui && ui->open && ui->text_editing; }

static float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

void trovik_runtime_ui_set_backdrop(TrovikRuntimeUi* ui, float dimming, float opacity) {
  if (!ui) return;
  ui->backdrop_dim = clamp01(dimming);
  ui->panel_opacity = clamp01(opacity);
}

void trovik_runtime_ui_set_status(TrovikRuntimeUi* ui, const char* text) {
  if (ui) show_status(ui, text, kPromptFrames, true);
}

static void ask_confirmation(TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, const char* prompt) {
  show_status(ui, prompt, kPromptFrames, false);
  ui->pending_confirm = item;
}

int trovik_runtime_ui_confirm(TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, const char* prompt) {
  if (!ui) return 0;
  if (ui->pending_confirm && same_key(ui->pending_confirm, item) && ui->status_frames > 0) {
    ui->pending_confirm = nullptr;
    return 1;
  }
  ask_confirmation(ui, item, prompt ? prompt : kDefaultConfirm);
  return 0;
}

void trovik_runtime_ui_set_toast(TrovikRuntimeUi* ui, const char* title, const char* message) {
  if (!ui) return;
  utf8_copy_cut(ui->toast_title, sizeof ui->toast_title, title);
  utf8_copy_cut(ui->toast_message, sizeof ui->toast_message, message);
}

int trovik_runtime_ui_toast_visible(const TrovikRuntimeUi* ui) {
  return ui && (ui->toast_title[0] || ui->toast_message[0]) ? 1 : 0;
}

static const char* item_section_text(const TrovikRuntimeUiItem* it) { return it->section ? it->section : ""; }

size_t trovik_runtime_ui_section_item_count(const TrovikRuntimeUi* ui, size_t section) {
  if (!ui || section >= ui->section_count) return 0;
  size_t n = 0;
  for (size_t i = 0; i < ui->desc.item_count; ++i)
    if (std::strcmp(item_section_text(&ui->desc.items[i]), ui->sections[section]) == 0) ++n;
  return n;
}

const TrovikRuntimeUiItem* trovik_runtime_ui_section_item(const TrovikRuntimeUi* ui, size_t section, size_t n) {
  if (!ui || section >= ui->section_count) return nullptr;
  for (size_t i = 0; i < ui->desc.item_count; ++i)
    if (std::strcmp(item_section_text(&ui->desc.items[i]), ui->sections[section]) == 0 && n-- == 0)
      return &ui->desc.items[i];
  return nullptr;
}

// ---- adjusting and input ----

static const char* confirm_prompt_of(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item) {
  if (!ui->confirm_prompts || item < ui->desc.items || item >= ui->desc.items + ui->desc.item_count)
    return nullptr;
  return ui->confirm_prompts[item - ui->desc.items];
}

static int64_t wrap(int64_t v, int64_t n) { return ((v % n) + n) % n; }

static bool next_value(const TrovikRuntimeUiItem* it, int32_t value, int direction, int repeat, int32_t* out) {
  int64_t v = value;
  if (it->kind == TROVIK_UI_TOGGLE) {
    if (repeat) return false;
    *out = value == 0 ? 1 : 0;
    return true;
  }
  if (it->kind == TROVIK_UI_CHOICE) {
    int64_t n = it->choice_count ? (int64_t)it->choice_count : (int64_t)it->max - it->min + 1;
    if (n < 1) return false;
    if (it->choice_values) {
      int64_t index = 0;
      for (int64_t i = 0; i < n; ++i)
        if (it->choice_values[i] == value) {
          index = i;
          break;
        }
      *out = it->choice_values[wrap(index + direction, n)];
    } else {
      *out = (int32_t)(it->min + wrap(v - it->min + direction, n));
    }
    return true;
  }
  // Range: step, no wrap.
  int64_t step = it->step < 1 ? 1 : it->step;
  v += direction * step;
  if (v < it->min) v = it->min;
  if (v > it->max) v = it->max;
  *out = (int32_t)v;
  return true;
}

void trovik_runtime_ui_adjust_current(TrovikRuntimeUi* ui, int direction, int activate, int repeat) {
  if (!section_valid(ui) || ui->entry_cursor < 0) return;
  const TrovikRuntimeUiItem* it;
  const char* folder;
  size_t len;
  if (!entry_at(ui, (size_t)ui->entry_cursor, &it, &folder, &len)) return;
  if (folder) {
    if (activate && !repeat) trovik_runtime_ui_enter_folder(ui, (size_t)ui->entry_cursor);
    return;
  }
  if (!trovik_runtime_ui_item_enabled(ui, it)) return;
  const TrovikRuntimeUiDesc& d = ui->desc;
  switch (it->kind) {
    case TROVIK_UI_ACTION: {
      if (!activate || repeat || !d.run_action) return;
      if (const char* prompt = confirm_prompt_of(ui, it)) {
        if (ui->pending_confirm && same_key(ui->pending_confirm, it) && ui->status_frames > 0) {
          ui->pending_confirm = nullptr;
        } else {
          ask_confirmation(ui, it, prompt);
          return;
        }
      }
      const uint32_t serial = ui->status_serial;
      if (d.run_action(d.user_data, it) && ui->status_serial == serial)
        show_status(ui, "Done", kStatusFrames, true);
      return;
    }
    case TROVIK_UI_TEXT:
      if (!activate || repeat) return;
      ui->edit_buffer[0] = '\0';
      if (d.get_text && !d.get_text(d.user_data, it, ui->edit_buffer, sizeof ui->edit_buffer))
        ui->edit_buffer[0] = '\0';
      ui->edit_buffer[sizeof ui->edit_buffer - 1] = '\0';
      ui->text_editing = 1;
      return;
    case TROVIK_UI_TOGGLE:
    case TROVIK_UI_RANGE:
    case TROVIK_UI_CHOICE: {
      if (!d.set_value || !d.get_value) return;
      int32_t value = 0, next = 0;
      if (!d.get_value(d.user_data, it, &value)) return;
      if (!next_value(it, value, direction < 0 ? -1 : 1, repeat, &next) || next == value) return;
      // "Saved" once the change is kept: a callback that could not keep it
      // says so itself, and that stands.
      const uint32_t serial = ui->status_serial;
      if (!d.set_value(d.user_data, it, next)) return;
      if (d.on_changed) d.on_changed(d.user_data);
      if (ui->status_serial == serial) show_status(ui, "Saved", kStatusFrames, true);
      return;
    }
    default:  // readings and drawings
      return;
  }
}

static void move_cursor(int* cursor, size_t count, int delta) {
  if (count == 0) {
    *cursor = 0;
    return;
  }
  *cursor = (int)wrap((int64_t)*cursor + delta, (int64_t)count);
}

int trovik_runtime_ui_handle_input(TrovikRuntimeUi* ui, int input, int pressed, int repeat) {
  if (!ui) return 0;
  if (!ui->open) {
    if (input != TROVIK_UI_IN_ESC || !pressed || repeat) return 0;
    trovik_runtime_ui_open(ui);
    return 1;
  }
  if (!pressed || input < 0 || input > TROVIK_UI_IN_ENTER) return 1;
  switch (input) {
    case TROVIK_UI_IN_ESC:
      if (!repeat) trovik_runtime_ui_close(ui);
      break;
    case TROVIK_UI_IN_BACK:
      if (repeat) break;
      if (!ui->focus)
        trovik_runtime_ui_close(ui);
      else if (ui->folder_path[0])
        trovik_runtime_ui_leave_folder(ui);
      else
        trovik_runtime_ui_leave_section(ui);
      break;
    case TROVIK_UI_IN_UP:
    case TROVIK_UI_IN_DOWN: {
      int delta = input == TROVIK_UI_IN_UP ? -1 : 1;
      if (!ui->focus)
        move_cursor(&ui->current_section, ui->section_count, delta);
      else
        move_cursor(&ui->entry_cursor, trovik_runtime_ui_page_entry_count(ui), delta);
      break;
    }
    case TROVIK_UI_IN_LEFT:
    case TROVIK_UI_IN_RIGHT:
      if (ui->focus) trovik_runtime_ui_adjust_current(ui, input == TROVIK_UI_IN_LEFT ? -1 : 1, 0, repeat);
      break;
    case TROVIK_UI_IN_ENTER:
      if (ui->focus)
        trovik_runtime_ui_adjust_current(ui, 1, 1, repeat);
      else if (!repeat && section_valid(ui))
        trovik_runtime_ui_enter_section(ui, ui->current_section);
      break;
  }
  return 1;
}
