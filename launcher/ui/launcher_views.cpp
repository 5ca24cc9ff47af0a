// One launcher frame: backdrop, header with navigation, accent rule, the
// current view's body, the footer and the confirmation modals.
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/mods/launcher_mod_commit.h"
#include "launcher/mods/launcher_mod_visibility.h"
#include "launcher/online/np_views.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_imgui.h"
#include "launcher/ui/launcher_setup_wizard.h"
#include "launcher/ui/launcher_sibling_ui.h"
#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_widgets.h"
#include "mods/mod_provider.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

ImVec4 col(const LauncherTheme& t, int i, float alpha_scale = 1.0f) {
  const float* c = t.colours[i];
  return ImVec4(c[0], c[1], c[2], c[3] * alpha_scale);
}

ImU32 u32(const LauncherTheme& t, int i, float alpha_scale = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(col(t, i, alpha_scale));
}

bool has_text(const char* s) { return s && s[0]; }

// The view drawn last frame, and the one left when it changed: the button
// that leads back to it takes the keyboard's focus on the new view, so the
// next arrow moves from there instead of from a button no longer drawn.
int s_drawn_view = -1;
int s_left_view = -1;
bool s_focus_pending = false;

// Focus for the button just submitted, when a view change by keyboard asks
// for it; the cursor shows, as it did on the button that changed the view.
void take_view_focus() {
  if (!s_focus_pending) return;
  s_focus_pending = false;
  ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
  ImGui::SetNavCursorVisible(true);
}

// Backspace leaves a page as "< Back" does, while no text field, popup,
// capture or held item wants the key.
bool back_key(const LauncherModel* m) {
  return !ImGui::GetIO().WantTextInput && !ImGui::IsAnyItemActive() &&
         !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) &&
         !m->capture_active && !m->hotkey_capture_active && !m->camera_capture_active &&
         ImGui::IsKeyPressed(ImGuiKey_Backspace, false);
}

void header_left(LauncherModel* m, const LauncherTheme& t, float top) {
  float lh = ImGui::GetTextLineHeight();
  float block_h = 1.55f * lh + ImGui::GetStyle().ItemSpacing.y + lh;
  const char* brand_name = m->profile ? m->profile->brand_picture : nullptr;
  if (g_brand.id && g_brand.width) {
    float bw = 44, bh = 33;
    if (has_text(brand_name) && g_brand.height > 0) {
      bw = 32.0f * g_brand.width / g_brand.height;
      if (bw > 130) bw = 130;
      bh = 32;
    }
    float fw = 0, fh = 0;
    launcher_fit_size(g_brand.width, g_brand.height, bw, bh, &fw, &fh);
    float x = ImGui::GetCursorPosX();
    ImGui::SetCursorPosY(top + (block_h - fh) / 2.0f);
    image_fit(g_brand.id, g_brand.width, g_brand.height, bw, bh);
    ImGui::SameLine(0, 12);
    (void)x;
    ImGui::SetCursorPosY(top);
  }
  ImGui::BeginGroup();
  ImGui::SetWindowFontScale(1.55f);
  ImGui::TextUnformatted(m->title ? m->title : "(null)");
  ImGui::SetWindowFontScale(1.0f);
  if (g_wordmark.id && g_wordmark.width) {
    ImGui::Dummy(ImVec2(1, 2));
    image_fit(g_wordmark.id, g_wordmark.width, g_wordmark.height, 240, 20);
  } else if (has_text(m->subtitle)) {
    ImGui::TextColored(col(t, kThDimText), "%s", m->subtitle);
  }
  ImGui::EndGroup();
}

// The lobby room's header label: the mods this match runs with.
void lobby_mods_label(const LauncherModel* m, char* out, size_t size) {
  const RERIReriru::TrovikLauncherCModProvider* p = m->mod_provider;
  if (!p || !p->feature_count || !p->feature_get) {
    std::snprintf(out, size, "%s", T("LOBBY"));
    return;
  }
  RERIReriru::TrovikLauncherCModFeature f{};
  std::string first;
  int shown = 0;
  for (int i = 0, n = p->feature_count(p->context); i < n; ++i) {
    f = {};
    if (!p->feature_get(p->context, i, &f) || !f.enabled || !launcher_mod_feature_listed(p, &f)) continue;
    if (!shown++) first = f.feature_name;
  }
  if (!shown)
    std::snprintf(out, size, "%s", T("Mods: vanilla match"));
  else if (shown == 1)
    std::snprintf(out, size, "Mods: %s", first.c_str());
  else
    std::snprintf(out, size, "Mods: %s +%d more", first.c_str(), shown - 1);
}

void header_right(LauncherModel* m, float top) {
  float right = ImGui::GetWindowContentRegionMax().x;
  ImVec2 keep = ImGui::GetCursorPos();
  if (m->view == 0) {
    const char* labels[8];
    int views[8];
    int n = launcher_header_buttons(m, labels, views, 8);
    float x = right - (n - 1) * 6.0f - n * 110.0f;
    for (int i = 0; i < n; ++i) {
      ImGui::SetCursorPos(ImVec2(x + i * 116.0f, top + 6));
      char id[64];
      std::snprintf(id, sizeof id, "%s##hdr%d", T(labels[i]), i);
      if (ImGui::Button(id, ImVec2(110, 34))) launcher_model_set_view(m, views[i]);
      if (views[i] == s_left_view) take_view_focus();
    }
  } else if (m->view == 7) {
    char label[200];
    lobby_mods_label(m, label, sizeof label);
    ImVec2 s = ImGui::CalcTextSize(label);
    ImGui::SetCursorPos(ImVec2(right - s.x, top + 6 + (34 - s.y) / 2));
    ImGui::TextColored(col(*g_th, kThLink), "%s", label);
  } else {
    ImGui::SetCursorPos(ImVec2(right - 110, top + 6));
    ImVec2 back = ImGui::GetCursorScreenPos();
    if (ImGui::Button(T("< Back"), ImVec2(110, 34)) || back_key(m))
      launcher_model_set_view(m, launcher_back_target(m->view));
    take_view_focus();
    draw_netplay_name_button(m, *g_th, back.x, back.y);
  }
  ImGui::SetCursorPos(keep);
}

void accent_rule(const LauncherTheme& t) {
  ImGui::Dummy(ImVec2(1, 8));
  ImVec2 p = ImGui::GetCursorScreenPos();
  float w = ImGui::GetContentRegionAvail().x;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImU32 l = u32(t, kThLink, 0.9f), r = u32(t, kThLink, 0.15f);
  float half = w / 2.0f;
  const float grow[3] = {6, 4, 2}, alpha[3] = {0.05f / 3, 0.10f / 3, 0.15f / 3};
  for (int i = 0; i < 3; ++i)
    dl->AddRectFilled(ImVec2(p.x - grow[i], p.y - grow[i]), ImVec2(p.x + half + grow[i], p.y + 2 + grow[i]),
                      u32(t, kThLink, alpha[i]), grow[i]);
  dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 2), l, r, r, l);
  ImGui::Dummy(ImVec2(w, 2));
  ImGui::Dummy(ImVec2(1, 12));
}

void wrapped(const LauncherTheme& t, int colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(t, colour));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

void about_page(LauncherModel* m, const LauncherTheme& t) {
  ImGui::BeginChild("about_page", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked(T("ABOUT"));
  std::string text = m->about_text ? m->about_text : "";
  size_t at = 0;
  while (at <= text.size()) {
    size_t next = text.find("\n\n", at);
    std::string para = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    wrapped(t, kThText, T(para.c_str()));
    ImGui::Dummy(ImVec2(1, 6));
    if (next == std::string::npos) break;
    at = next + 2;
  }
  if (g_about_image.id) image_fit(g_about_image.id, g_about_image.width, g_about_image.height, 240, 84);
  if (has_text(m->about_url)) {
    ImGui::Dummy(ImVec2(1, 6));
    const char* label = has_text(m->about_label) ? m->about_label : "Open link";
    // No program to open it with (or none that starts): the player reads
    // why and the address to open by hand, not a button that did nothing.
    if (ImGui::Button(T(label), ImVec2(220, 38)) &&
        !launcher_open_link(m->about_url, label, m->about_url_note, sizeof m->about_url_note))
      std::fprintf(stderr, "[vui] %s\n", m->about_url_note);
    if (m->about_url_note[0]) wrapped(t, kThWarning, m->about_url_note);
  }
  ImGui::EndChild();
}

void credits_page(LauncherModel* m, const LauncherTheme& t) {
  ImGui::BeginChild("credits_page", ImVec2(0, 0),
                    ImGuiChildFlags_NavFlattened | ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY);
  eyebrow_tracked(T("CREDITS"));
  wrapped(t, kThText, has_text(m->credits_text) ? m->credits_text : T("Credits have not been supplied for this title."));
  ImGui::EndChild();
}

void mods_page(LauncherModel* m, const LauncherTheme& t) {
  draw_rom_patch(m, t);
  const TrovikLauncherCModProvider* p = m->mod_provider;
  if (!p) return;
  int32_t bad = p->unloadable_count && p->unloadable_get ? p->unloadable_count(p->context) : 0;
  if (bad > 0) {
    char head[96];
    std::snprintf(head, sizeof head,
                  bad == 1 ? T("%d mod package could not be loaded") : T("%d mod packages could not be loaded"), bad);
    if (ImGui::CollapsingHeader(head, ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::TextColored(col(t, kThDimText), "%s",
                         T("These are not installed. Fix the manifest and restart, or run: vavizi validate <path>"));
      for (int32_t i = 0; i < bad; ++i) {
        RERIReriru::TrovikLauncherCModDiagnostic d{};
        if (!p->unloadable_get(p->context, i, &d)) continue;
        ImGui::TextColored(col(t, kThWarning), "%s", d.message);
        if (d.subject[0]) wrapped(t, kThDimText, d.subject);
      }
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
  }
  // The package and feature listings are the mods views' own; this shell
  // only keeps the choice between them.
  bool features = p->feature_count && p->feature_get && p->feature_option_get && p->feature_enable &&
                  p->feature_set_option;
  if (features) {
    if (ImGui::RadioButton(T("Features"), m->mods_show_features != 0)) m->mods_show_features = 1;
    ImGui::SameLine();
    if (ImGui::RadioButton(T("Installed packages"), m->mods_show_features == 0)) m->mods_show_features = 0;
  } else {
    m->mods_show_features = 0;
  }
}

void view_body(LauncherModel* m, const LauncherTheme& t, int logical_width) {
  switch (m->view) {
    case 0:
      draw_dashboard(m, t, logical_width);
      break;
    case 1:
      draw_settings(m, t);
      break;
    case 2: {
      const LauncherPanel* p =
          find_composed(m->profile ? m->profile->controller_panels : nullptr, "controller_config", m);
      if (p && p->draw) p->draw(m, &t);
      break;
    }
    case 3:
      draw_netplay(m, t);
      break;
    case 7:
      draw_lobby(m, t);
      break;
    case 8:
      draw_netplay_mode_page(m, t);
      break;
    case 4:
      mods_page(m, t);
      break;
    case 5:
      draw_assist_tools(m, &t);
      break;
    case 6:
      credits_page(m, t);
      break;
    case 9:
      draw_netplay_signin(m, t);
      break;
    case 10:
      draw_game_page(m, t);
      break;
    case 11:
      about_page(m, t);
      break;
    default:
      break;
  }
}

void centre_next() {
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}

void two_button_modal(const char* name, bool open, const char* text, const char* cancel, float cancel_w,
                      const char* ok, float ok_w, LauncherModel* m, void (*on_cancel)(LauncherModel*),
                      void (*on_ok)(LauncherModel*)) {
  if (!open) return;
  ImGui::OpenPopup(name);
  centre_next();
  if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 440);
  ImGui::TextWrapped("%s", text);
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  if (ImGui::Button(cancel, ImVec2(cancel_w, 0))) {
    on_cancel(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(ok, ImVec2(ok_w, 0))) {
    on_ok(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_modals(LauncherModel* m) {
  two_button_modal(T("Skip the launcher on boot?"), m->skip_confirm_open != 0,
                   T("The launcher will no longer appear - the game boots straight in. Run with \"--launcher\" or "
                     "set \"SkipLauncher = 0\" in config.ini to bring it back."),
                   T("Cancel"), 120, T("Skip on Boot"), 140, m, launcher_model_skip_cancel,
                   launcher_model_skip_confirm);
  two_button_modal(T("Restore default settings?"), m->restore_confirm_open != 0,
                   T("This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and "
                     "save states are not changed."),
                   T("Cancel"), 120, T("Restore Defaults"), 150, m, launcher_model_cancel_restore_defaults,
                   launcher_model_restore_defaults);
}

}  // namespace

int launcher_back_target(int view) {
  if (view == 0 || view == 7) return -1;
  return view == 3 || view == 9 ? 8 : 0;
}

int launcher_header_buttons(const LauncherModel* m, const char** labels, int* views, int capacity) {
  struct B {
    const char* label;
    int view;
    bool shown;
  } all[] = {{"Game", 10, m->game_item_count > 0},
             {"Settings", 1, true},
             {"Mods", 4, m->mod_provider != nullptr},
             {"Assist Tools", 5, m->assist_tools_offered != 0},
             {"Credits", 6, has_text(m->credits_text)},
             {"About", 11, has_text(m->about_text)}};
  int n = 0;
  for (const B& b : all)
    if (b.shown && n < capacity) {
      labels[n] = b.label;
      views[n] = b.view;
      ++n;
    }
  return n;
}

int launcher_frame_view() { return s_drawn_view; }

void draw_ui(LauncherModel* m, const LauncherTheme& t, int logical_width) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  draw_crt_background(vp->Pos, vp->Size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
  ImGui::Begin("##launcher", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleColor();

  np_shell_frame_switch(m);
  const bool new_view = m->view != s_drawn_view;
  if (new_view) {
    // Only a change made from the keyboard or a pad moves the focus.
    s_focus_pending = s_drawn_view >= 0 && ImGui::GetIO().NavVisible;
    s_left_view = s_drawn_view;
    s_drawn_view = m->view;
  }
  float top = ImGui::GetCursorPosY();
  header_left(m, t, top);
  ImVec2 after = ImGui::GetCursorPos();
  header_right(m, top);
  ImGui::SetCursorPos(after);
  accent_rule(t);

  float h = ImGui::GetContentRegionAvail().y - 92;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  // The body is one stop from the header and the footer (Enter steps in);
  // inside it every region and panel is flattened, so the arrows then go
  // from item to item across them.
  ImGui::BeginChild("body", ImVec2(0, h > 80 ? h : 80), ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
  if (new_view) {
    // Every view is drawn in this one region, which remembers the item the
    // focus held in it and where: a page begins at its first item, not at
    // an item of the page before (no longer drawn, so no focus would show
    // and the next arrow would start from its place mid-page).
    ImGuiWindow* body = ImGui::GetCurrentWindow();
    body->NavLastIds[ImGuiNavLayer_Main] = 0;
    body->NavRectRel[ImGuiNavLayer_Main] = ImRect();
  }
  view_body(m, t, logical_width);
  ImGui::EndChild();
  ImGui::PopStyleColor();
  draw_footer(m, t);

  bool preparing = s_launch_commit && s_launch_commit->active;
  if (!preparing) {
    draw_modals(m);
    draw_netplay_dialogs(m, t);
    draw_setup_wizard_modal(m, t);
    draw_rebuild_prompts(m, t);
  }
  draw_builtin_picker_modal(m, t);
  ImGui::End();
}
