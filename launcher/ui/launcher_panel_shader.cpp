// The display panel's shader row and the presets found under assets/shaders.
// The folder is walked when the row first shows, when the folder changes,
// every couple of seconds while the row stays on screen and when its list
// opens; never on every frame, so a large or slow folder cannot stall the UI.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/model/launcher_i18n.h"
#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_pick.h"
#include "launcher/ui/launcher_screens.h"
#include "launcher/model/system_profile.h"
#include "launcher/widgets/launcher_widgets.h"

namespace fs = std::filesystem;

std::vector<ShaderPresetEntry> g_shader_presets;

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

std::string s_root_override;
std::string s_root;
bool s_scanned = false;
double s_scanned_at = 0;
fs::file_time_type s_root_time{};
bool s_root_existed = false;
unsigned s_generation = 0;  // one more for every walk

// The preset the stored text names, -1 none: asked again only when the text
// or the list changed, so a frame costs no file queries.
int matched_preset(const char* stored) {
  static std::string s_for;
  static unsigned s_gen = ~0u;
  static int s_index = -1;
  if (s_gen != s_generation || s_for != stored) {
    s_for = stored;
    s_gen = s_generation;
    s_index = -1;
    for (size_t i = 0; i < g_shader_presets.size() && s_index < 0; ++i)
      if (shader_path_matches(g_shader_presets[i].path.c_str(), stored)) s_index = (int)i;
  }
  return s_index;
}

std::string slashes(std::string p) {
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

bool hidden_component(const fs::path& rel) {
  for (const fs::path& part : rel) {
    std::string s = part.string();
    if (!s.empty() && (s[0] == '_' || s[0] == '.')) return true;
  }
  return false;
}

std::string preset_label(const fs::path& rel) {
  std::string r = slashes(rel.string());
  size_t slash = r.rfind('/'), dot = r.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) r.erase(dot);
  bool start = true;
  for (char& c : r) {
    if (c == '-' || c == '/' || c == '_') c = ' ';
    if (start && c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    start = std::isspace((unsigned char)c) != 0;
  }
  return r;
}

bool preset_extension(const fs::path& p) {
  std::string e = p.extension().string();
  for (char& c : e) c = (char)std::tolower((unsigned char)c);
  return e == ".glsl" || e == ".glslp";
}

// Whether the root's own entry changed since the last walk (a file added or
// removed directly inside it, or the folder appearing or going).
bool root_changed() {
  std::error_code ec;
  fs::file_time_type t = fs::last_write_time(s_root, ec);
  bool exists = !ec;
  return exists != s_root_existed || (exists && t != s_root_time);
}

double now_seconds() { return (double)SDL_GetTicksNS() / 1e9; }

}  // namespace

void shader_presets_set_root(const char* root) {
  s_root_override = root ? root : "";
  s_scanned = false;
}

const std::string& shader_presets_root() {
  s_root = s_root_override.empty() ? slashes(asset("assets/shaders")) : s_root_override;
  return s_root;
}

void refresh_shader_presets() {
  g_shader_presets.clear();
  const std::string& root = shader_presets_root();
  std::error_code ec;
  s_root_time = fs::last_write_time(root, ec);
  s_root_existed = !ec;
  s_scanned = true;
  ++s_generation;
  fs::file_status st = fs::status(root, ec);
  if (ec || !fs::exists(st)) return;
  fs::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::error_code tec;
    fs::file_type type = e.symlink_status(tec).type();
    if (tec) continue;
    if (type == fs::file_type::symlink || type == fs::file_type::unknown || type == fs::file_type::none) {
      if (!fs::is_regular_file(e.path(), tec) || tec) continue;
    } else if (type != fs::file_type::regular) {
      continue;
    }
    if (!preset_extension(e.path())) continue;
    std::error_code rec;
    fs::path rel = fs::relative(e.path(), root, rec);
    if (rec || rel.empty() || hidden_component(rel)) continue;
    g_shader_presets.push_back({preset_label(rel), slashes(e.path().string())});
  }
  std::sort(g_shader_presets.begin(), g_shader_presets.end(),
            [](const ShaderPresetEntry& a, const ShaderPresetEntry& b) { return a.label < b.label; });
}

bool shader_presets_refresh_if_stale(double now) {
  shader_presets_root();
  if (s_scanned && now - s_scanned_at < kShaderPresetRefreshSeconds && now >= s_scanned_at && !root_changed())
    return false;
  refresh_shader_presets();
  s_scanned_at = now;
  return true;
}

bool shader_path_matches(const char* preset_path, const char* stored) {
  if (!preset_path || !stored || !stored[0]) return false;
  std::error_code ec;
  if (fs::equivalent(preset_path, stored, ec) && !ec) return true;
  std::error_code ec2;
  return fs::equivalent(preset_path, asset(stored), ec2) && !ec2;
}

std::string shader_stored_text(const LauncherModel* m, const std::string& preset_path) {
  bool snes = m && m->system_label && !std::strcmp(m->system_label, kSnesConsoleLabel);
  std::error_code ec;
  fs::path rel = snes ? fs::relative(preset_path, shader_presets_root(), ec) : fs::relative(preset_path, ec);
  if (ec || rel.empty()) return preset_path;
  std::string r = slashes(rel.string());
  return snes ? "assets/shaders/" + r : r;
}

void draw_shader_row(LauncherModel* m, const LauncherTheme& t) {
  float gap = t.metrics[kThSpacingY];
  ImGui::AlignTextToFramePadding();
  const float* dim = t.colours[kThDimText];
  ImGui::TextColored(ImVec4(dim[0], dim[1], dim[2], dim[3]), "%s", T("Shader"));
  ImGui::SameLine(0, 16);
  float w = ImGui::GetContentRegionAvail().x - 78 - 72 - 64 - 3 * gap;
  shader_presets_refresh_if_stale(now_seconds());
  const char* stored = m->settings.shader;
  int match = matched_preset(stored);
  std::string preview = match >= 0 ? g_shader_presets[match].label : (stored[0] ? T("Custom") : T("None"));
  ImGui::SetNextItemWidth(w > 120 ? w : 120);
  if (launcher_begin_list("##shader_preset", preview.c_str())) {
    if (ImGui::IsWindowAppearing()) {
      refresh_shader_presets();
      s_scanned_at = now_seconds();
      match = matched_preset(stored);
    }
    if (ImGui::Selectable(T("None"), !stored[0])) launcher_model_clear_shader_path(m);
    for (size_t i = 0; i < g_shader_presets.size(); ++i) {
      const ShaderPresetEntry& p = g_shader_presets[i];
      bool on = (int)i == match;
      ImGui::PushID((int)i);
      if (ImGui::Selectable(p.label.c_str(), on)) launcher_model_set_shader_path(m, shader_stored_text(m, p.path).c_str());
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", p.path.c_str());
      ImGui::PopID();
    }
    if (stored[0] && match < 0) {
      ImGui::BeginDisabled();
      ImGui::Selectable(T("Custom"), true);
      ImGui::EndDisabled();
    }
    ImGui::EndCombo();
  }
  if (stored[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", stored);
  ImGui::SameLine(0, gap);
  if (ImGui::Button(T("Browse"), ImVec2(78, 30)))
    ui_pick_file(m, T("Select GLSL shader"), {"*.glsl", "*.glslp"}, T("GLSL shader (.glsl .glslp)"),
                 [m](const char* path) {
                   if (path) launcher_model_set_shader_path(m, path);
                 });
  ImGui::SameLine(0, gap);
  if (ImGui::Button(T("Folder"), ImVec2(72, 30))) {
    std::error_code ec;
    fs::create_directories(shader_presets_root(), ec);
    ImGuiPlatformIO& pio = ImGui::GetPlatformIO();
    if (pio.Platform_OpenInShellFn) pio.Platform_OpenInShellFn(ImGui::GetCurrentContext(), shader_presets_root().c_str());
    s_scanned = false;
  }
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) ImGui::SetTooltip("%s", T("Open assets/shaders to add presets."));
  ImGui::SameLine(0, gap);
  bool empty = !stored[0];
  if (empty) ImGui::BeginDisabled();
  if (ImGui::Button(T("Clear"), ImVec2(64, 30))) launcher_model_clear_shader_path(m);
  if (empty) ImGui::EndDisabled();
}
