// The in-game settings menu with Dear ImGui: a centred window with the
// sections, the page's entries, a footer with hints, the status line and
// "Resume", plus the toast. All state is the model's; keyboard and pad
// navigation reach the model from the host, this drawing reacts to the
// mouse and to typing into an edit box.
#include "launcher/ui/runtime_ui_imgui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "launcher/menu/trovik_runtime_ui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_theme.h"

namespace {

ImVec4 colour(const LauncherTheme& t, int i, float alpha_scale = 1.0f) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3] * alpha_scale);
}
ImU32 colour_u32(const LauncherTheme& t, int i, float alpha_scale = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(colour(t, i, alpha_scale));
}

const char* or_text(const char* s, const char* fallback) { return s && s[0] ? s : fallback; }

// The pointer selects what it moves onto; resting, it leaves the selection
// to the arrow keys and the pad.
bool pointer_moved() {
  const ImVec2 d = ImGui::GetIO().MouseDelta;
  return d.x != 0 || d.y != 0;
}
bool hovered_by_motion() { return ImGui::IsItemHovered() && pointer_moved(); }

void draw_sections(TrovikRuntimeUi* ui, const LauncherTheme& theme, bool sections_page) {
  const float row_h = theme.metrics[kThRowHeight];
  for (size_t i = 0; i < ui->section_count; ++i) {
    ImGui::PushID((int)i);
    const bool current = (int)i == ui->current_section;
    const bool clicked = ImGui::Selectable(ui->sections[i] ? ui->sections[i] : "", current, 0, ImVec2(0, row_h));
    const bool hovered = hovered_by_motion();
    if (sections_page) {
      if (clicked) {
        trovik_runtime_ui_enter_section(ui, (int)i);
      } else if (hovered && !current) {
        const int focus = ui->focus;
        trovik_runtime_ui_enter_section(ui, (int)i);
        ui->focus = focus;
      }
    } else if ((clicked || hovered) && !current) {
      const int focus = ui->focus;
      trovik_runtime_ui_enter_section(ui, (int)i);
      ui->focus = focus;
    }
    ImGui::PopID();
  }
}

void stroke_drawing(ImDrawList* dl, const TrovikRuntimeUiDrawing* d, ImVec2 origin, float scale, ImU32 col) {
  if (!d || !d->strokes) return;
  const float* p = d->strokes;
  ImVec2 pts[512];
  for (;;) {
    int n = (int)p[0];
    if (n < 2) break;
    ++p;
    int kept = n < 512 ? n : 512;
    for (int k = 0; k < kept; ++k) pts[k] = ImVec2(origin.x + p[2 * k] * scale, origin.y + p[2 * k + 1] * scale);
    p += 2 * n;
    dl->AddPolyline(pts, kept, col, ImDrawFlags_None, 1.8f);
  }
}

float drawing_scale(const TrovikRuntimeUiDrawing* d, float wrap) {
  if (!d || d->width <= 0) return 1.0f;
  return std::min(1.0f, std::min(240.0f, 0.6f * wrap) / d->width);
}

void select_entry(TrovikRuntimeUi* ui, size_t i) {
  ui->entry_cursor = (int)i;
  ui->focus = 1;
}

// The selected entry is brought into view when the cursor moved to it (the
// arrow keys or the pad), not while the wheel scrolls the page.
int s_shown_cursor = -1, s_shown_section = -1;

void keep_in_view(float top, float bottom) {
  const float wy = ImGui::GetWindowPos().y, pad = ImGui::GetStyle().WindowPadding.y;
  const float view_top = wy + pad, view_bottom = wy + ImGui::GetWindowHeight() - pad;
  if (top < view_top) ImGui::SetScrollY(ImGui::GetScrollY() - (view_top - top));
  else if (bottom > view_bottom) ImGui::SetScrollY(ImGui::GetScrollY() + (bottom - view_bottom));
}

// small: how far the small layout shrank (1 at its full size).
void draw_items(TrovikRuntimeUi* ui, const LauncherTheme& theme, bool large, float small) {
  const float gap = theme.metrics[kThSpacingY], indent = theme.metrics[kThSpacingX],
              row_h = theme.metrics[kThRowHeight];
  const size_t count = trovik_runtime_ui_page_entry_count(ui);
  const bool moved = ui->focus && (ui->entry_cursor != s_shown_cursor || ui->current_section != s_shown_section);
  s_shown_cursor = ui->focus ? ui->entry_cursor : -1;
  s_shown_section = ui->current_section;
  // Brings the entry just drawn into view: from its top to where the next
  // one starts.
  struct ViewKeeper {
    bool on;
    float top;
    ~ViewKeeper() {
      if (on) keep_in_view(top, ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y);
    }
  };
  for (size_t i = 0; i < count; ++i) {
    const ViewKeeper keeper{moved && (int)i == ui->entry_cursor, ImGui::GetCursorScreenPos().y};
    char name[96];
    const TrovikRuntimeUiItem* item = trovik_runtime_ui_page_entry(ui, i, name, sizeof name);
    const bool selected = ui->focus && (int)i == ui->entry_cursor;
    ImGui::PushID((int)i);
    if (!item) {
      if (name[0]) {
        char text[112];
        std::snprintf(text, sizeof text, "%s  >", name);
        bool clicked = ImGui::Selectable(text, selected, 0, ImVec2(0, row_h));
        if (clicked || hovered_by_motion()) select_entry(ui, i);
        if (clicked && trovik_runtime_ui_enter_folder(ui, i)) {
          ImGui::PopID();
          return;
        }
      }
      ImGui::PopID();
      continue;
    }
    if (item->kind == TROVIK_UI_READING || item->kind == TROVIK_UI_DRAWING) {
      const float wrap = std::max(40.0f, ImGui::GetContentRegionAvail().x - 2 * indent);
      const auto* d = static_cast<const TrovikRuntimeUiDrawing*>(item->drawing);
      float h = 0, scale = 1;
      if (item->kind == TROVIK_UI_READING) {
        h = ImGui::CalcTextSize(item->help ? item->help : "", nullptr, false, wrap).y;
      } else {
        scale = drawing_scale(d, wrap);
        h = d ? d->height * scale : 0;
      }
      const ImVec2 top = ImGui::GetCursorScreenPos();
      if (ImGui::Selectable("##reading", selected, 0, ImVec2(0, h + 2 * gap)) || hovered_by_motion())
        select_entry(ui, i);
      ImDrawList* dl = ImGui::GetWindowDrawList();
      const ImVec2 at(top.x + indent, top.y + gap);
      if (item->kind == TROVIK_UI_READING) {
        dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, colour_u32(theme, kThText), item->help ? item->help : "",
                    nullptr, wrap);
      } else {
        stroke_drawing(dl, d, at, scale, colour_u32(theme, kThText));
      }
      ImGui::PopID();
      continue;
    }

    char value[128];
    if (item->kind == TROVIK_UI_TEXT) {
      char text[128];
      trovik_runtime_ui_current_text(ui, item, text, sizeof text);
      std::snprintf(value, sizeof value, "%s", text[0] ? text : "(not set)");
    } else {
      trovik_runtime_ui_value_text(ui, item, value, sizeof value);
    }
    const bool enabled = trovik_runtime_ui_item_enabled(ui, item) != 0;
    const bool integer = item->kind == TROVIK_UI_RANGE;
    const bool text_item = item->kind == TROVIK_UI_TEXT;
    if (!enabled) ImGui::BeginDisabled();
    const bool has_help = item->help && item->help[0];
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float row_w = ImGui::GetContentRegionAvail().x;
    const float base_h = row_h + (has_help ? gap : 0);
    const float m = large ? std::max(76.0f, 0.9f * base_h) : 38.0f * small;
    const float g2 = large ? 12.0f : 6.0f * small;
    // The help wraps inside the row, left of a range's buttons, and the row
    // grows by its extra lines, so no description runs past the right edge
    // or under the buttons.
    const float buttons = integer && enabled ? 2 * m + g2 + gap : 0;
    const float help_wrap = std::max(40.0f, row_w - 2 * indent - buttons);
    const float help_extra =
        has_help ? std::max(0.0f, ImGui::CalcTextSize(item->help, nullptr, false, help_wrap).y -
                                      ImGui::GetTextLineHeight())
                 : 0.0f;
    const float h = base_h + help_extra;
    const float frame_h = ImGui::GetFrameHeight();
    const float box_h = large ? std::max(0.72f * base_h, frame_h) : frame_h;

    const ImGuiSelectableFlags flags = (integer || text_item) ? ImGuiSelectableFlags_AllowOverlap : 0;
    const bool clicked = ImGui::Selectable("##setting", selected, flags, ImVec2(0, h));
    if (clicked || hovered_by_motion()) select_entry(ui, i);
    if (clicked && !integer) trovik_runtime_ui_adjust_current(ui, +1, 1, 0);
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const float right = top.x + row_w;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float label_alpha = enabled ? 1.0f : 0.65f;
    dl->AddText(ImVec2(top.x + indent, top.y + gap), colour_u32(theme, enabled ? kThText : kThDimText, label_alpha),
                item->label ? item->label : "");
    const bool editing = ui->text_editing && text_item && selected;
    if (!editing) {
      const float reserve = integer ? 2 * m + g2 + gap : 0;
      const float vw = ImGui::CalcTextSize(value).x;
      dl->AddText(ImVec2(right - indent - reserve - vw, top.y + gap),
                  colour_u32(theme, selected && enabled ? kThLink : kThDimText), value);
    }
    if (has_help)
      dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                  ImVec2(top.x + indent, top.y + gap + ImGui::GetTextLineHeight() + 2), colour_u32(theme, kThDimText),
                  item->help, nullptr, help_wrap);

    if (editing && enabled) {
      const float bw = large ? std::clamp(0.42f * row_w, 240.0f, 520.0f) : 200.0f;
      ImGui::SetCursorScreenPos(ImVec2(right - indent - bw, top.y + (h - box_h) / 2));
      ImGui::SetNextItemWidth(bw);
      if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
      if (large) ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                                     ImVec2(ImGui::GetStyle().FramePadding.x, (box_h - ImGui::GetFontSize()) / 2));
      const bool entered =
          ImGui::InputText("##edit", ui->edit_buffer, sizeof ui->edit_buffer,
                           ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue);
      if (large) ImGui::PopStyleVar();
      if (entered) {
        trovik_runtime_ui_commit_text(ui, item, ui->edit_buffer);
        ui->text_editing = 0;
      } else if (ImGui::IsKeyPressed(ImGuiKey_Escape) ||
                 (ImGui::IsAnyItemActive() && !ImGui::IsItemActive() && !ImGui::IsItemActivated())) {
        ui->text_editing = 0;
      }
    }
    if (integer && enabled) {
      const float plus_x = right - gap - m, minus_x = plus_x - g2 - m, y = top.y + (h - box_h) / 2;
      ImGui::SetCursorScreenPos(ImVec2(minus_x, y));
      if (ImGui::Button("-", ImVec2(m, box_h))) {
        select_entry(ui, i);
        trovik_runtime_ui_adjust_current(ui, -1, 1, 0);
      }
      ImGui::SetCursorScreenPos(ImVec2(plus_x, y));
      if (ImGui::Button("+", ImVec2(m, box_h))) {
        select_entry(ui, i);
        trovik_runtime_ui_adjust_current(ui, +1, 1, 0);
      }
    }
    ImGui::SetCursorScreenPos(after);
    ImGui::Dummy(ImVec2(0, 0));
    if (!enabled) ImGui::EndDisabled();
    ImGui::PopID();
  }
}

void draw_toast(TrovikRuntimeUi* ui, const LauncherTheme& theme) {
  const ImGuiIO& io = ImGui::GetIO();
  if (io.DisplaySize.x <= 0 || io.DisplaySize.y <= 0) return;
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, theme.metrics[kThWindowPadding]), ImGuiCond_Always,
                          ImVec2(0.5f, 0.0f));
  ImGui::SetNextWindowBgAlpha(0.92f * ui->panel_opacity);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, theme.metrics[kThWindowRounding]);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                      ImVec2(theme.metrics[kThWindowPadding], theme.metrics[kThSpacingX]));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, colour(theme, kThSurface));
  ImGui::PushStyleColor(ImGuiCol_Border, colour(theme, kThLink, 0.85f));
  ImGui::PushStyleColor(ImGuiCol_Text, colour(theme, kThText));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMouseInputs |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin("##trovik-runtime-ui-toast", nullptr, flags)) {
    if (ui->toast_title[0]) {
      ImGui::TextColored(colour(theme, kThLink), "%s", ui->toast_title);
      if (ui->toast_message[0]) ImGui::Separator();
    }
    if (ui->toast_message[0]) ImGui::TextUnformatted(ui->toast_message);
  }
  ImGui::End();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(3);
}

// Metrics 1 to 6 of the large layout grow with the display (and those of
// the small one shrink with a small one).
void scale_metrics(LauncherTheme* t, float k) {
  for (int m = kThSpacingY; m <= kThRowHeight; ++m) t->metrics[m] *= k;
}

// The smallest window the small layout is drawn whole for (scale 2), and how
// far it shrinks in a smaller one.
constexpr float kFullWidth = 598, kFullHeight = 448, kSmallest = 0.6f;

// The footer's hints: as many whole ones as fit on one line of `width`;
// the first alone (to be wrapped) when none does.
std::string hint_line(const TrovikRuntimeUi* ui, bool large, float width) {
  if (large) return "Tap a section or setting";
  const std::string parts[] = {std::string(or_text(ui->desc.select_hint, "Select")) + "  Select",
                               std::string(or_text(ui->desc.back_hint, "Back")) + "  Back",
                               "D-pad / Arrows  Navigate"};
  std::string line = parts[0];
  for (size_t i = 1; i < std::size(parts); ++i) {
    const std::string longer = line + "    " + parts[i];
    if (ImGui::CalcTextSize(longer.c_str()).x > width) break;
    line = longer;
  }
  return line;
}

}  // namespace

void trovik_runtime_ui_value_text(const TrovikRuntimeUi* ui, const TrovikRuntimeUiItem* item, char* out,
                                  size_t size) {
  if (!out || !size) return;
  out[0] = 0;
  if (!item) return;
  if (item->kind == TROVIK_UI_ACTION) {
    std::snprintf(out, size, "OPEN");
    return;
  }
  int32_t v = 0;
  if (!trovik_runtime_ui_current_value(ui, item, &v)) {
    std::snprintf(out, size, "Unavailable");
    return;
  }
  const char* label = nullptr;
  if (item->kind == TROVIK_UI_TOGGLE) {
    label = v ? "On" : "Off";
  } else if (item->kind == TROVIK_UI_CHOICE && item->choices) {
    label = "Unavailable";
    if (item->choice_values) {
      for (size_t k = 0; k < item->choice_count; ++k)
        if (item->choice_values[k] == v) {
          label = item->choices[k];
          break;
        }
    } else if (v >= item->min && (size_t)(v - item->min) < item->choice_count) {
      label = item->choices[v - item->min];
    }
    if (!label) label = "";
  }
  if (label) {
    std::snprintf(out, size, "%s", label);
  } else if (item->key && !std::strcmp(item->key, "input.gyro_sensitivity")) {
    std::snprintf(out, size, "%.2fx", v / 100.0);
  } else {
    std::snprintf(out, size, "%d", (int)v);
  }
}

bool trovik_runtime_ui_status_tick(TrovikRuntimeUi* ui, float seconds) {
  if (!ui || ui->status_frames <= 0) return false;
  const float f = 60.0f * seconds + ui->status_fraction;
  if (f >= (float)ui->status_frames) {
    ui->status_frames = 0;
    ui->status_fraction = 0;
    return false;
  }
  const float whole = std::floor(f);
  ui->status_frames -= (int32_t)whole;
  ui->status_fraction = f - whole;
  return true;
}

void trovik_runtime_ui_render_imgui(TrovikRuntimeUi* ui) {
  if (!ui || !ImGui::GetCurrentContext()) return;
  const ImGuiIO& io = ImGui::GetIO();
  if (!ui->open) {
    if (trovik_runtime_ui_toast_visible(ui)) {
      LauncherTheme theme;
      launcher_theme_by_name(&theme, ui->desc.system_name);
      draw_toast(ui, theme);
    }
    return;
  }
  LauncherTheme theme;
  launcher_theme_by_name(&theme, ui->desc.system_name);
  const float dw = io.DisplaySize.x, dh = io.DisplaySize.y;
  if (dw <= 0 || dh <= 0) return;

  ImGui::GetBackgroundDrawList()->AddRectFilled(
      ImVec2(0, 0), ImVec2(dw, dh), IM_COL32(0, 0, 0, (int)std::lround(255.0f * ui->backdrop_dim)));

  const bool large = (ui->desc.layout_flags & 1) != 0;
  const float s = std::min(dw, dh);
  ImVec2 size;
  float threshold;
  // Below the size this layout was drawn for (a game window at scale 2),
  // letters, rows and gaps shrink together, down to letters still read (a
  // window at scale 1).
  float small = 1;
  if (large) {
    const float k = std::min(124.0f, std::max(92.0f, 0.085f * s)) / theme.metrics[kThRowHeight];
    scale_metrics(&theme, k);
    const float margin = 2 * std::max(20.0f, 0.025f * s);
    size = ImVec2(std::max(0.0f, std::min(dw, dw - margin)), std::max(0.0f, std::min(dh, dh - margin)));
    threshold = 900;
  } else {
    small = std::clamp(std::min(dw / kFullWidth, dh / kFullHeight), kSmallest, 1.0f);
    if (small < 1) scale_metrics(&theme, small);
    const float margin = 48 * small;
    size = ImVec2(std::min(dw - margin, 780.0f), std::min(dh - margin, 680.0f));
    threshold = 640 * small;
  }
  const float pad = theme.metrics[kThWindowPadding], spacing = theme.metrics[kThSpacingY];

  ImGui::SetNextWindowPos(ImVec2(dw * 0.5f, dh * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, theme.metrics[kThWindowRounding]);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, theme.metrics[kThControlRounding]);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, theme.metrics[kThControlRounding]);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad, pad));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing, spacing));
  const float bar = std::max(30.0f, 1.5f * pad);
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, large ? bar : ImGui::GetStyle().ScrollbarSize);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, large ? bar : ImGui::GetStyle().GrabMinSize);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, colour(theme, kThBackground, 0.98f * ui->panel_opacity));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, colour(theme, kThSurface, 0.96f * ui->panel_opacity));
  ImGui::PushStyleColor(ImGuiCol_Border, colour(theme, kThBorder));
  ImGui::PushStyleColor(ImGuiCol_Text, colour(theme, kThText));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, colour(theme, kThDimText));
  ImGui::PushStyleColor(ImGuiCol_Header, colour(theme, kThControlHovered));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colour(theme, kThControlHovered));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, colour(theme, kThRaised));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, colour(theme, kThAccentDeep));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, colour(theme, kThAccentDeep));
  ImGui::PushStyleColor(ImGuiCol_Button, colour(theme, kThControl));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                           ImGuiWindowFlags_NoSavedSettings;
  if (!ui->text_editing) flags |= ImGuiWindowFlags_NoNav;
  ImGui::Begin("##trovik-runtime-ui", nullptr, flags);
  bool pushed_font = false;
  if (large) {
    const float want = std::clamp(0.036f * s, 34.0f, 48.0f);
    const float k = std::clamp(want / std::max(1.0f, ImGui::GetFontSize()), 1.0f, 4.0f);
    ImGui::PushFont(nullptr, ImGui::GetFontSize() * k);
    pushed_font = true;
  } else if (small < 1) {
    ImGui::PushFont(nullptr, ImGui::GetFontSize() * small);
    pushed_font = true;
  }

  // The title, and the console's name at the right where it fits beside
  // it, else on a line of its own (wrapped), never over the title.
  ImGui::TextColored(colour(theme, kThLink), "%s", or_text(ui->desc.title, "Settings"));
  if (ui->desc.subtitle && ui->desc.subtitle[0]) {
    ImGui::SameLine();
    const float w = ImGui::CalcTextSize(ui->desc.subtitle).x;
    const float right = ImGui::GetWindowWidth() - pad;
    if (ImGui::GetCursorPosX() + w <= right) {
      ImGui::SetCursorPosX(right - w);
      ImGui::TextDisabled("%s", ui->desc.subtitle);
    } else {
      ImGui::NewLine();
      ImGui::PushTextWrapPos(right);
      ImGui::PushStyleColor(ImGuiCol_Text, colour(theme, kThDimText));
      ImGui::TextWrapped("%s", ui->desc.subtitle);
      ImGui::PopStyleColor();
      ImGui::PopTextWrapPos();
    }
  }
  ImGui::Separator();

  const float row_h = theme.metrics[kThRowHeight];
  const float text_w = ImGui::CalcTextSize("Resume").x;
  float bw = 2 * pad + text_w, bh = 0;
  if (large) {
    bw = std::max(bw, 320.0f);
    bh = std::max(0.82f * row_h, ImGui::GetFrameHeight());
  }
  // A status ("Slot 1 NOT saved: too large") takes the hints' place while
  // it shows, wrapped to the room left of "Resume": the footer grows to hold
  // all of it rather than cut it. The hints are as many whole ones as the
  // room holds on one line (the first wrapped when even it does not).
  const bool status = ui->status_frames > 0;
  const float note_right = ImGui::GetWindowWidth() - pad - bw - spacing;
  const float note_w = std::max(40.0f, note_right - pad);
  const std::string hints = status ? std::string() : hint_line(ui, large, note_w);
  const char* note = status ? ui->status : hints.c_str();
  const float note_h = ImGui::CalcTextSize(note, nullptr, false, note_w).y;
  // Below the body: a spacing, the separator, a spacing and the row, whose
  // height is the taller of the (wrapped) note and the button.
  const float footer = std::max(large ? 2 * spacing + std::max(0.82f * row_h, ImGui::GetFrameHeight())
                                      : ImGui::GetTextLineHeightWithSpacing() + pad + 2,
                                2 * spacing + 2 + std::max({note_h, bh, ImGui::GetFrameHeight()}));
  const float body_h = ImGui::GetContentRegionAvail().y - footer;
  char page_title[256];
  if (ImGui::GetWindowWidth() >= threshold) {
    const float sw = large ? std::clamp(0.2f * ImGui::GetWindowWidth(), 280.0f, 520.0f) : 190.0f * small;
    ImGui::BeginChild("##sections", ImVec2(sw, body_h), ImGuiChildFlags_Borders);
    draw_sections(ui, theme, false);
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("##items", ImVec2(0, body_h), ImGuiChildFlags_Borders);
    if (ui->folder_depth > 0) {
      if (ImGui::SmallButton("< Back")) trovik_runtime_ui_leave_folder(ui);
      ImGui::SameLine();
      trovik_runtime_ui_page_title(ui, page_title, sizeof page_title);
      ImGui::TextColored(colour(theme, kThLink), "%s", page_title);
    }
    ImGui::Separator();
    draw_items(ui, theme, large, small);
    ImGui::EndChild();
  } else {
    ImGui::BeginChild("##content", ImVec2(0, body_h), ImGuiChildFlags_Borders);
    if (ui->focus) {
      if (ImGui::SmallButton("< Back") && !trovik_runtime_ui_leave_folder(ui)) trovik_runtime_ui_leave_section(ui);
      ImGui::SameLine();
      trovik_runtime_ui_page_title(ui, page_title, sizeof page_title);
      ImGui::TextUnformatted(page_title);
      ImGui::Separator();
      draw_items(ui, theme, large, small);
    } else {
      draw_sections(ui, theme, true);
    }
    ImGui::EndChild();
  }

  ImGui::Separator();
  ImGui::PushTextWrapPos(pad + note_w);
  ImGui::PushStyleColor(ImGuiCol_Text, colour(theme, status ? kThLink : kThDimText));
  ImGui::TextWrapped("%s", note);
  ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
  if (status) trovik_runtime_ui_status_tick(ui, io.DeltaTime);
  ImGui::SameLine();
  ImGui::SetCursorPosX(ImGui::GetWindowWidth() - pad - bw);
  if (ImGui::Button("Resume", ImVec2(bw, bh))) trovik_runtime_ui_close(ui);

  if (pushed_font) ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleColor(11);
  ImGui::PopStyleVar(7);
  if (trovik_runtime_ui_toast_visible(ui)) draw_toast(ui, theme);
}
