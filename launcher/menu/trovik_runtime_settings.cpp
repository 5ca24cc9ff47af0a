// The standard in-game settings items shared by every title's menu.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "launcher/menu/trovik_runtime_ui.h"

const char* const kFullscreenChoices[3] = {"Windowed", "Borderless", "Exclusive"};
const char* const kTextureFilterChoices[2] = {"Nearest", "Linear"};
const char* const kFmvFilterChoices[4] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

namespace {

// Where an item's highest value comes from when it is not fixed.
enum RangeFrom { kFixed, kWindowScale, kResolutionScale, kStateSlots, kViewMode };

struct StandardItem {
  int bit;
  const char* key;
  const char* section;
  const char* label;
  int32_t kind;
  int32_t min, max, step;
  RangeFrom range;
  const char* const* choices;
  size_t choice_count;
  const char* prompt;
  const char* help;
};

constexpr int32_t kOnOff = TROVIK_UI_TOGGLE, kRange = TROVIK_UI_RANGE, kChoice = TROVIK_UI_CHOICE,
                  kAction = TROVIK_UI_ACTION;

// In the order the items are placed.
const StandardItem kStandard[] = {
    {0, "display.fullscreen", "Display", "Fullscreen", kChoice, 0, 2, 1, kFixed, kFullscreenChoices, 3, nullptr,
     "Choose windowed or fullscreen output."},
    {1, "display.window_scale", "Display", "Window scale", kRange, 1, 0, 1, kWindowScale, nullptr, 0, nullptr,
     "Resize the window in native-size steps."},
    {2, "display.view_mode", "Display", "View mode", kChoice, 0, 2, 1, kViewMode, nullptr, 0, nullptr,
     "Native, fixed widescreen, or live window aspect."},
    {3, "display.widescreen_hud", "Display", "Edge HUD", kOnOff, 0, 1, 1, kFixed, nullptr, 0, nullptr,
     "Anchor status groups to widescreen edges."},
    {19, "display.menu_dim", "Display", "Game dimming", kRange, 0, 100, 10, kFixed, nullptr, 0, nullptr,
     "How dark the game gets behind a menu."},
    {19, "display.menu_opacity", "Display", "Menu opacity", kRange, 0, 100, 10, kFixed, nullptr, 0, nullptr,
     "How solid the menus' backgrounds are."},
    {4, "graphics.integer_scale", "Graphics", "Integer scaling", kOnOff, 0, 1, 1, kFixed, nullptr, 0, nullptr,
     "Snap output to whole native-pixel multiples."},
    {5, "graphics.linear_filter", "Graphics", "Smooth pixels (blurry)", kOnOff, 0, 1, 1, kFixed, nullptr, 0, nullptr,
     "Off: sharp, crisp pixels. On: a softened, blurred picture."},
    {6, "graphics.texture_filter", "Graphics", "Texture filtering", kChoice, 0, 1, 1, kFixed, kTextureFilterChoices,
     2, nullptr, "Choose nearest or linear sampling."},
    {16, "graphics.fmv_filter", "Graphics", "FMV filtering", kChoice, 0, 3, 1, kFixed, kFmvFilterChoices, 4, nullptr,
     "Choose how full-motion video is scaled up."},
    {7, "graphics.resolution_scale", "Graphics", "Resolution scale", kRange, 1, 0, 1, kResolutionScale, nullptr, 0,
     nullptr, "Set the internal rendering resolution."},
    {8, "graphics.color_correction", "Graphics", "Color correction", kOnOff, 0, 1, 1, kFixed, nullptr, 0, nullptr,
     "Use display-aware handheld color correction."},
    {9, "graphics.lcd_ghosting", "Graphics", "LCD ghosting", kOnOff, 0, 1, 1, kFixed, nullptr, 0, nullptr,
     "Simulate the original LCD response."},
    {10, "audio.enabled", "Audio", "Audio", kOnOff, 0, 1, 1, kFixed, nullptr, 0, nullptr,
     "Enable or mute game audio output."},
    {11, "audio.volume", "Audio", "Volume", kRange, 0, 100, 5, kFixed, nullptr, 0, nullptr,
     "Set the in-game mixer volume."},
    {12, "system.resume", "System", "Resume game", kAction, 0, 0, 0, kFixed, nullptr, 0, nullptr,
     "Close settings and return to the game."},
    {21, "system.state_slot", "System", "State slot", kRange, 1, 0, 1, kStateSlots, nullptr, 0, nullptr,
     "The slot Save state and Load state use."},
    {13, "system.save_state", "System", "Save state", kAction, 0, 0, 0, kFixed, nullptr, 0, nullptr,
     "Save the current state."},
    {14, "system.load_state", "System", "Load state", kAction, 0, 0, 0, kFixed, nullptr, 0, nullptr,
     "Load the current state slot."},
    {20, "system.pause_in_menu", "System", "Pause in menu", kOnOff, 0, 1, 1, kFixed, nullptr, 0, nullptr,
     "Hold the game while a menu is open."},
    {15, "system.reset", "System", "Reset game", kAction, 0, 0, 0, kFixed, nullptr, 0, nullptr,
     "Reset the emulated machine."},
    {17, "system.return_to_launcher", "System", "Return to launcher", kAction, 0, 0, 0, kFixed, nullptr, 0,
     "Press again for the launcher", "Close the game, open the launcher. Press twice."},
    {18, "system.quit", "System", "Quit game", kAction, 0, 0, 0, kFixed, nullptr, 0, "Press again to quit",
     "Close the game. Press twice."},
};

int32_t or_default(int32_t v, int32_t fallback) { return v <= 0 ? fallback : v; }

}  // namespace

TrovikRuntimeUi* trovik_runtime_ui_create_standard(const TrovikRuntimeUiStandardDesc* desc) {
  if (!desc) return nullptr;
  const uint64_t flags = desc->item_flags;
  const bool two_extra = (flags >> 19) & 1;
  size_t n = (size_t)std::popcount(flags) + (two_extra ? 1 : 0) + desc->extra_item_count;
  if (n == 0) return nullptr;

  TrovikRuntimeUiItem* items = static_cast<TrovikRuntimeUiItem*>(std::calloc(n, sizeof(TrovikRuntimeUiItem)));
  const char** prompts = nullptr;
  const char** view_labels = nullptr;
  int32_t* view_values = nullptr;
  size_t view_count = 0;
  bool failed = !items;
  if (!failed && (((flags >> 17) & 1) || ((flags >> 18) & 1))) {
    prompts = static_cast<const char**>(std::calloc(n, sizeof(const char*)));
    failed = !prompts;
  }
  if (!failed && ((flags >> 2) & 1)) {
    view_count = 1 + ((desc->view_mode_options >> 1) & 1) + ((desc->view_mode_options >> 2) & 1);
    view_labels = static_cast<const char**>(std::calloc(view_count, sizeof(const char*)));
    view_values = static_cast<int32_t*>(std::calloc(view_count, sizeof(int32_t)));
    failed = !view_labels || !view_values;
  }
  if (failed) {
    std::free(items);
    std::free(prompts);
    std::free(view_labels);
    std::free(view_values);
    return nullptr;
  }
  if (view_labels) {
    size_t k = 0;
    view_labels[k] = desc->native_label ? desc->native_label : "Native";
    view_values[k++] = 0;
    if ((desc->view_mode_options >> 1) & 1) {
      view_labels[k] = desc->fixed_label ? desc->fixed_label : "16:9 fixed";
      view_values[k++] = 1;
    }
    if ((desc->view_mode_options >> 2) & 1) {
      view_labels[k] = desc->adaptive_label ? desc->adaptive_label : "Adaptive";
      view_values[k++] = 2;
    }
  }

  size_t placed = 0;
  for (const StandardItem& s : kStandard) {
    if (!((flags >> s.bit) & 1)) continue;
    TrovikRuntimeUiItem& it = items[placed];
    it.key = s.key;
    it.section = s.section;
    it.label = s.label;
    it.help = s.help;
    it.kind = s.kind;
    it.min = s.min;
    it.max = s.max;
    it.step = s.step;
    it.choices = s.choices;
    it.choice_count = s.choice_count;
    switch (s.range) {
      case kWindowScale: it.max = or_default(desc->max_window_scale, 8); break;
      case kResolutionScale: it.max = or_default(desc->max_resolution_scale, 8); break;
      case kStateSlots: it.max = or_default(desc->state_slot_count, 10); break;
      case kViewMode:
        it.choices = view_labels;
        it.choice_count = view_count;
        it.choice_values = view_values;
        break;
      case kFixed: break;
    }
    if (s.prompt && prompts) prompts[placed] = s.prompt;
    ++placed;
  }
  for (size_t i = 0; i < desc->extra_item_count && desc->extra_items; ++i) items[placed++] = desc->extra_items[i];

  TrovikRuntimeUiDesc base = desc->base;
  base.items = items;
  base.item_count = placed;
  TrovikRuntimeUi* ui = trovik_runtime_ui_create(&base);
  if (!ui) {
    std::free(items);
    std::free(prompts);
    std::free(view_labels);
    std::free(view_values);
    return nullptr;
  }
  ui->owned_items = items;
  ui->owned_view_labels = view_labels;
  ui->owned_view_values = view_values;
  ui->confirm_prompts = prompts;
  return ui;
}

int trovik_runtime_ui_set_item_help(TrovikRuntimeUi* ui, const char* key, const char* help) {
  if (!ui || !ui->owned_items || !key) return 0;
  for (size_t i = 0; i < ui->desc.item_count; ++i)
    if (ui->owned_items[i].key && !std::strcmp(ui->owned_items[i].key, key)) {
      ui->owned_items[i].help = help;
      return 1;
    }
  return 0;
}
