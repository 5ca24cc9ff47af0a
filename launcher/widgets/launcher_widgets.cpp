// The launcher's shared drawing pieces: CRT backdrop, glowing call to action,
// letter-spaced heading, tick or cross, fitted picture, left-elided text.
#include "launcher/widgets/launcher_widgets.h"

#include <imgui_internal.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/utf8_cut.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_model_internal.h"

const LauncherTheme* g_th = nullptr;

namespace {

const char kEllipsis[] = "\xE2\x80\xA6";
float s_dim = 1.0f;  // a disabled call to action draws at the style's disabled alpha

const LauncherTheme& theme() {
  static LauncherTheme fallback;
  static bool filled = false;
  if (g_th) return *g_th;
  if (!filled) {
    launcher_theme_by_name(&fallback, nullptr);
    filled = true;
  }
  return fallback;
}

// Colour i with its alpha scaled (and dimmed inside a disabled block).
ImU32 rgba(const LauncherTheme& t, int i, float alpha_scale = 1.0f) {
  const float* c = t.colours[i];
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], c[3] * alpha_scale * s_dim));
}

float measure_imgui(const char* s) { return ImGui::CalcTextSize(s).x; }

}  // namespace

void draw_crt_background(const ImVec2& p, const ImVec2& s) {
  const LauncherTheme& t = theme();
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  float split = p.y + 0.42f * s.y;
  ImU32 c0 = rgba(t, kThBackground), c1 = rgba(t, kThBackdropMid);
  bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, split), c0, c0, c1, c1);
  bg->AddRectFilledMultiColor(ImVec2(p.x, split), ImVec2(p.x + s.x, p.y + s.y), c1, c1, c0, c0);
  ImU32 glow = rgba(t, kThAccent, 0.1f), clear = rgba(t, kThAccent, 0.0f);
  bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, p.y + 90.0f), glow, glow, clear, clear);
  if (t.scanlines) {
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    ImU32 line = rgba(t, kThScanline);
    for (float y = p.y; y < p.y + s.y; y += 3.0f) fg->AddRectFilled(ImVec2(p.x, y), ImVec2(p.x + s.x, y + 1.0f), line);
  }
}

bool neon_cta(const char* id, const char* label, const ImVec2& s, bool enabled, bool arrow) {
  const LauncherTheme& t = theme();
  ImVec2 p = ImGui::GetCursorScreenPos();
  float r = t.metrics[kThControlRounding];
  if (!enabled) ImGui::BeginDisabled();
  bool clicked = ImGui::InvisibleButton(id, s);
  bool hovered = enabled && ImGui::IsItemHovered();
  bool focused = ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
  if (!enabled) ImGui::EndDisabled();
  s_dim = enabled ? 1.0f : ImGui::GetStyle().DisabledAlpha;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float g = hovered ? 0.16f : 0.1f;
  for (int n = 6; n >= 1; --n) {
    float grow = 2.0f * n;
    dl->AddRectFilled(ImVec2(p.x - grow, p.y - grow), ImVec2(p.x + s.x + grow, p.y + s.y + grow),
                      rgba(t, kThAccent, (7 - n) * g / 6.0f), r + grow);
  }
  ImVec2 q(p.x + s.x, p.y + s.y);
  dl->AddRectFilled(p, q, rgba(t, kThAccentDeep), r);
  dl->PushClipRect(p, q, true);
  ImU32 top = rgba(t, kThAccent), bottom = rgba(t, kThAccentDeep);
  dl->AddRectFilledMultiColor(p, q, top, top, bottom, bottom);
  dl->PopClipRect();
  dl->AddRect(p, q, rgba(t, kThAccent, hovered ? 0.9f : 0.5f), r, 0, 1.0f);
  if (focused)
    dl->AddRect(ImVec2(p.x - 2, p.y - 2), ImVec2(q.x + 2, q.y + 2), rgba(t, kThFocus), r + 2.0f, 0,
                t.metrics[kThFocusRing]);
  ImVec2 ts = ImGui::CalcTextSize(label);
  float ty = p.y + s.y / 2.0f - ImGui::GetTextLineHeight() / 2.0f;
  ImU32 on = rgba(t, kThOnAccent);
  if (!arrow) {
    dl->AddText(ImVec2(p.x + (s.x - ts.x) / 2.0f, ty), on, label);
  } else {
    float f = p.x + (s.x - (ts.x + 21.0f)) / 2.0f;
    float mid = p.y + s.y / 2.0f, half = 0.55f * 11.0f;
    dl->AddTriangleFilled(ImVec2(f, mid - half), ImVec2(f, mid + half), ImVec2(f + 11.0f, mid), on);
    dl->AddText(ImVec2(f + 21.0f, ty), on, label);
  }
  s_dim = 1.0f;
  return clicked && enabled;
}

void eyebrow_tracked(const char* text) {
  const LauncherTheme& t = theme();
  ImVec2 p = ImGui::GetCursorScreenPos();
  float lh = ImGui::GetTextLineHeight();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImU32 c = rgba(t, kThLink);
  dl->AddRectFilled(ImVec2(p.x, p.y + 0.12f * lh), ImVec2(p.x + 3.0f, p.y + 0.9f * lh), c, 1.5f);
  float x = p.x + 10.0f;
  for (const char* s = text ? text : ""; *s; ++s) {
    char one[2] = {*s, 0};
    dl->AddText(ImVec2(x, p.y), c, one);
    x += ImGui::CalcTextSize(one).x + 2.2f;
  }
  ImGui::Dummy(ImVec2(x - p.x, lh));
}

void state_mark(bool ok, const LauncherTheme& t) {
  ImVec2 p = ImGui::GetCursorScreenPos();
  float h = ImGui::GetTextLineHeight(), m = p.y + h / 2.0f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (ok) {
    ImVec2 pts[3] = {ImVec2(p.x + 0.16f * h, p.y + 0.5f * h), ImVec2(p.x + 0.4f * h, m + 0.26f * h),
                     ImVec2(p.x + 0.84f * h, m - 0.26f * h)};
    dl->AddPolyline(pts, 3, rgba(t, kThSuccess), 0, 2.0f);
  } else {
    ImU32 c = rgba(t, kThWarning);
    dl->AddLine(ImVec2(p.x + 0.22f * h, m - 0.24f * h), ImVec2(p.x + 0.78f * h, m + 0.24f * h), c, 2.0f);
    dl->AddLine(ImVec2(p.x + 0.22f * h, m + 0.24f * h), ImVec2(p.x + 0.78f * h, m - 0.24f * h), c, 2.0f);
  }
  ImGui::Dummy(ImVec2(h, h));
}

void launcher_fit_size(int w, int h, float bw, float bh, float* ow, float* oh) {
  if (w <= 0 || h <= 0) {
    *ow = bw;
    *oh = bh;
    return;
  }
  float sx = bw / (float)w, sy = bh / (float)h, s = sx < sy ? sx : sy;
  *ow = (float)w * s;
  *oh = (float)h * s;
}

void image_fit(uintptr_t tex, int w, int h, float bw, float bh) {
  if (!tex || w <= 0 || h <= 0) {
    ImGui::Dummy(ImVec2(bw, bh));
    return;
  }
  float dw = 0, dh = 0;
  launcher_fit_size(w, h, bw, bh, &dw, &dh);
  ImGui::Image(ImTextureRef((ImTextureID)(intptr_t)tex), ImVec2(dw, dh), ImVec2(0, 0), ImVec2(1, 1));
}

int elide_left_with(const char* text, float max_w, char* out, size_t size, float (*measure)(const char*)) {
  const char* s = text ? text : "";
  std::string shown = s;
  if (measure(s) > max_w) {
    shown = kEllipsis;
    std::string cand;
    for (size_t cut = 1, n = std::strlen(s); cut < n; ++cut) {
      if (!utf8_is_cut(s, cut)) continue;
      cand.assign(kEllipsis).append(s + cut);
      if (measure(cand.c_str()) <= max_w) {
        shown = cand;
        break;
      }
    }
  }
  if (!size) return 0;
  lm_copy_text(out, size, shown.c_str());
  return (int)std::strlen(out);
}

int launcher_format(char* out, size_t size, const char* fmt, ...) {
  if (!out || !size) return 0;
  va_list ap;
  va_start(ap, fmt);
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string text(n > 0 ? (size_t)n : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  lm_copy_text(out, size, text.c_str());
  return (int)std::strlen(out);
}

void launcher_wrapped_tooltip(const char* text, float wrap) {
  if (!text || !text[0]) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(wrap);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

bool launcher_begin_list(const char* id, const char* preview, int flags) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(style.WindowPadding.x, style.FramePadding.y));
  const bool open = ImGui::BeginCombo(id, preview, flags);
  ImGui::PopStyleVar();
  return open;
}

int elide_left(const char* text, float max_w, char* out, size_t size) {
  return elide_left_with(text, max_w, out, size, measure_imgui);
}

static void report_imgui_error(ImGuiContext*, void*, const char* message) {
  std::fprintf(stderr, "[imgui-error] %s\n", message);
}

void launcher_imgui_report_errors() {
  if (ImGuiContext* ctx = ImGui::GetCurrentContext()) ctx->ErrorCallback = report_imgui_error;
}
