// The launcher's palettes and metrics, asset paths, and the font atlas and
// style rebuilt for each display scale.
#include "launcher/widgets/launcher_theme.h"

#include <SDL3/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <imgui_internal.h>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/emoji_display.h"
#include "launcher/platform/trovik_emoji.h"
#include "base/player_files.h"


namespace {

struct Rgb {
  float r, g, b;
};

struct Preset {
  const char* name;
  Rgb c[13];
  int scanlines;
};

// Colours 0..12 of each preset; 13..16 and the metrics are shared.
const Preset kPresets[] = {
    {"default",
     {{0.039f, 0.051f, 0.086f}, {0.071f, 0.09f, 0.145f}, {0.078f, 0.102f, 0.157f}, {0.125f, 0.165f, 0.243f},
      {0.106f, 0.137f, 0.208f}, {0.145f, 0.188f, 0.278f}, {0.169f, 0.208f, 0.314f}, {0.604f, 0.361f, 1.0f},
      {0.431f, 0.247f, 0.812f}, {1, 1, 1}, {0.604f, 0.361f, 1.0f}, {0.925f, 0.933f, 0.965f},
      {0.529f, 0.565f, 0.659f}},
     1},
    {"ps",
     {{0.039f, 0.047f, 0.078f}, {0.063f, 0.078f, 0.122f}, {0.071f, 0.094f, 0.149f}, {0.11f, 0.153f, 0.251f},
      {0.086f, 0.114f, 0.18f}, {0.129f, 0.176f, 0.271f}, {0.157f, 0.196f, 0.282f}, {0.18f, 0.49f, 1.0f},
      {0.102f, 0.353f, 0.839f}, {1, 1, 1}, {0.18f, 0.49f, 1.0f}, {0.91f, 0.925f, 0.961f}, {0.494f, 0.541f, 0.639f}},
     0},
    {"gba",
     {{0.047f, 0.043f, 0.09f}, {0.082f, 0.075f, 0.145f}, {0.094f, 0.086f, 0.165f}, {0.145f, 0.133f, 0.247f},
      {0.118f, 0.11f, 0.2f}, {0.161f, 0.149f, 0.271f}, {0.204f, 0.188f, 0.325f}, {0.463f, 0.427f, 0.945f},
      {0.325f, 0.29f, 0.741f}, {1, 1, 1}, {0.463f, 0.427f, 0.945f}, {0.922f, 0.918f, 0.957f},
      {0.525f, 0.51f, 0.647f}},
     0},
    {"gbc",
     {{0.055f, 0.039f, 0.063f}, {0.09f, 0.063f, 0.102f}, {0.102f, 0.071f, 0.114f}, {0.157f, 0.106f, 0.176f},
      {0.129f, 0.09f, 0.145f}, {0.18f, 0.125f, 0.204f}, {0.235f, 0.161f, 0.263f}, {0.859f, 0.239f, 0.616f},
      {0.643f, 0.157f, 0.451f}, {1, 1, 1}, {0.604f, 0.361f, 1.0f}, {0.937f, 0.918f, 0.945f}, {0.596f, 0.541f, 0.62f}},
     0},
    {"gb",
     {{0.043f, 0.055f, 0.031f}, {0.071f, 0.09f, 0.051f}, {0.082f, 0.102f, 0.059f}, {0.122f, 0.153f, 0.086f},
      {0.098f, 0.125f, 0.071f}, {0.141f, 0.176f, 0.098f}, {0.18f, 0.22f, 0.125f}, {0.545f, 0.675f, 0.059f},
      {0.376f, 0.51f, 0.098f}, {0.043f, 0.055f, 0.031f}, {0.604f, 0.361f, 1.0f}, {0.914f, 0.929f, 0.878f},
      {0.545f, 0.573f, 0.475f}},
     0},
    {"ge",
     {{0.035f, 0.047f, 0.075f}, {0.059f, 0.082f, 0.129f}, {0.067f, 0.094f, 0.149f}, {0.106f, 0.153f, 0.235f},
      {0.082f, 0.114f, 0.176f}, {0.122f, 0.173f, 0.263f}, {0.149f, 0.204f, 0.298f}, {0.09f, 0.635f, 0.902f},
      {0.055f, 0.451f, 0.702f}, {1, 1, 1}, {0.09f, 0.635f, 0.902f}, {0.914f, 0.929f, 0.961f},
      {0.498f, 0.545f, 0.643f}},
     1},
    {"n64",
     {{0.075f, 0.078f, 0.086f}, {0.106f, 0.11f, 0.122f}, {0.098f, 0.102f, 0.114f}, {0.145f, 0.153f, 0.169f},
      {0.125f, 0.129f, 0.145f}, {0.176f, 0.184f, 0.204f}, {0.204f, 0.212f, 0.235f}, {0.878f, 0.227f, 0.184f},
      {0.686f, 0.145f, 0.114f}, {1, 1, 1}, {0.204f, 0.451f, 0.878f}, {0.929f, 0.933f, 0.945f},
      {0.541f, 0.557f, 0.596f}},
     0},
    {"nes",
     {{0.051f, 0.055f, 0.063f}, {0.086f, 0.094f, 0.106f}, {0.098f, 0.106f, 0.118f}, {0.149f, 0.161f, 0.18f},
      {0.125f, 0.137f, 0.153f}, {0.173f, 0.188f, 0.212f}, {0.2f, 0.216f, 0.239f}, {0.898f, 0.196f, 0.153f},
      {0.659f, 0.118f, 0.09f}, {1, 1, 1}, {0.898f, 0.196f, 0.153f}, {0.925f, 0.925f, 0.933f},
      {0.541f, 0.557f, 0.588f}},
     1},
    {"nds",
     {{0.035f, 0.043f, 0.055f}, {0.059f, 0.071f, 0.086f}, {0.075f, 0.086f, 0.102f}, {0.114f, 0.133f, 0.157f},
      {0.094f, 0.11f, 0.129f}, {0.133f, 0.165f, 0.192f}, {0.204f, 0.235f, 0.267f}, {0.078f, 0.788f, 0.886f},
      {0.047f, 0.553f, 0.667f}, {0.02f, 0.043f, 0.055f}, {0.329f, 0.573f, 0.929f}, {0.925f, 0.941f, 0.957f},
      {0.557f, 0.596f, 0.639f}},
     0},
};

bool prefix_ci(const char* s, const char* p) {
  for (; *p; ++s, ++p) {
    char a = *s, b = *p;
    if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

const Preset& preset_for(const char* name) {
  if (!name) return kPresets[0];
  // Order matters: "gba" and "gbc" before any other "gb".
  const char* const order[] = {"ps", "gba", "gbc", "gb", "ge", "n64", "nes", "nds"};
  for (const char* p : order)
    if (prefix_ci(name, p))
      for (const Preset& q : kPresets)
        if (!std::strcmp(q.name, p)) return q;
  return kPresets[0];
}

void set4(float* dst, float r, float g, float b, float a) {
  dst[0] = r;
  dst[1] = g;
  dst[2] = b;
  dst[3] = a;
}

// A font the toolkit may read whole: a regular file of a font's size (a pipe
// or a device would hang the read, a huge file fill the memory).
bool file_opens(const char* path) { return path && path[0] && PlayerFileReadable(path, kTextureFileMaxBytes); }

ImVec4 col(const LauncherTheme& t, int i) {
  return ImVec4(t.colours[i][0], t.colours[i][1], t.colours[i][2], t.colours[i][3]);
}

// Renders the sprites anew when the glyph size changed, within the byte budget.
void render_sprites(int px) {
  if (px == g_emoji_px) return;
  g_emoji_px = px;
  g_emoji_sprite_bytes = 0;
  for (EmojiSprite& s : g_emoji_sprites) {
    s.pixels.clear();
    s.rendered = false;
    if (g_emoji_sprite_bytes > kEmojiMaxSpriteBytes) continue;
    TrovikEmojiImage img{};
    if (!trovik_emoji_render(s.sequence.data(), s.sequence.size(), px, &img) || !img.pixels) continue;
    size_t bytes = (size_t)img.width * img.height * 4;
    s.pixels.assign(img.pixels, img.pixels + bytes);
    s.width = img.width;
    s.height = img.height;
    s.rendered = true;
    g_emoji_sprite_bytes += (int64_t)bytes;
    trovik_emoji_free(&img);
  }
}

void add_sprite_glyphs(ImFont* font, float size) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  for (EmojiSprite& s : g_emoji_sprites) {
    s.glyph_id = -1;
    if (!s.rendered || !font) continue;
    s.glyph_id = atlas->AddCustomRectFontGlyphForSize(font, size, (ImWchar)s.code_point, s.width, s.height,
                                                      (float)s.width + 1.0f,
                                                      ImVec2(0.0f, (size - (float)s.height) / 2.0f));
  }
  for (EmojiSprite& s : g_emoji_sprites) {
    ImFontAtlasRect r;
    if (s.glyph_id < 0 || !atlas->GetCustomRect(s.glyph_id, &r) || !atlas->TexData) continue;
    ImTextureData* tex = atlas->TexData;
    if (tex->Format != ImTextureFormat_RGBA32) continue;
    int w = s.width < r.w ? s.width : r.w, h = s.height < r.h ? s.height : r.h;
    for (int y = 0; y < h; ++y)
      std::memcpy(tex->GetPixelsAt(r.x, r.y + y), s.pixels.data() + (size_t)y * s.width * 4, (size_t)w * 4);
    ImFontAtlasTextureBlockQueueUpload(atlas, tex, r.x, r.y, w, h);
  }
}

}  // namespace

LauncherTheme* launcher_theme_by_name(LauncherTheme* out, const char* name) {
  const Preset& p = preset_for(name);
  for (int i = 0; i < 13; ++i) set4(out->colours[i], p.c[i].r, p.c[i].g, p.c[i].b, 1.0f);
  set4(out->colours[kThSuccess], 0.275f, 0.89f, 0.608f, 1.0f);
  set4(out->colours[kThWarning], 0.961f, 0.698f, 0.235f, 1.0f);
  set4(out->colours[kThFocus], 0.22f, 0.882f, 0.902f, 1.0f);
  set4(out->colours[kThScanline], 0.0f, 0.0f, 0.0f, 0.18f);
  const float metrics[kThMetricCount] = {4, 8, 16, 24, 6, 14, 44, 18, 34, 13, 2.5f};
  std::memcpy(out->metrics, metrics, sizeof metrics);
  out->scanlines = p.scanlines;
  return out;
}

std::string launcher_asset_join(const char* folder, const char* name) {
  std::string n = name ? name : "";
  for (char& c : n)
    if (c == '\\') c = '/';
  bool letter = n.size() >= 3 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z')) && n[1] == ':' &&
                n[2] == '/';
  if ((!n.empty() && n[0] == '/') || letter) return n;
  std::string f = folder ? folder : "";
  for (char& c : f)
    if (c == '\\') c = '/';
  if (!f.empty() && !n.empty() && f.back() != '/') f += '/';
  return f + n;
}

std::string launcher_font_path(const char* bundled, const char* const* system, int count) {
  if (file_opens(bundled)) return bundled;
  for (int i = 0; system && i < count; ++i)
    if (file_opens(system[i])) return system[i];
  return bundled ? bundled : "";
}

std::string asset(const char* relative) {
  const char* base = SDL_GetBasePath();
  return launcher_asset_join(base ? base : "", relative);
}

void apply_scale(const LauncherTheme& t, float scale, const char* main_font, const char* jp_font,
                 const char* symbol_font, const char* emoji_font) {
  // Latin-1, General Punctuation (dashes, quotes, the ellipsis), the
  // multiplication-style and arrow marks the screens draw.
  static const ImWchar kMainRanges[] = {0x20, 0xFF, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2700, 0x27BF, 0};
  static const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0,
                                          0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
#ifdef IMGUI_USE_WCHAR32
  static const ImWchar kEmojiRanges[] = {0x1F300, 0x1F5FF, 0x1F600, 0x1F64F, 0x1F680, 0x1F6FF, 0x1F900, 0x1F9FF, 0};
#endif
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  if (scale <= 0.0f) scale = 1.0f;
  float size = t.metrics[kThFontSize];

  ImFontConfig cfg;
  cfg.OversampleH = cfg.OversampleV = 2;
  cfg.RasterizerDensity = scale;
  cfg.GlyphRanges = kMainRanges;
  ImFont* main = file_opens(main_font) ? io.Fonts->AddFontFromFileTTF(main_font, size, &cfg) : nullptr;
  if (!main) {
    ImFontConfig def;
    def.SizePixels = size;
    def.RasterizerDensity = scale;
    main = io.Fonts->AddFontDefault(&def);
  }
  auto merge = [&](const char* path, const ImWchar* ranges, bool snap) {
    if (!file_opens(path)) return;
    ImFontConfig m;
    m.MergeMode = true;
    m.OversampleH = m.OversampleV = 2;
    m.RasterizerDensity = scale;
    m.PixelSnapH = snap;
    m.GlyphRanges = ranges;
    io.Fonts->AddFontFromFileTTF(path, size, &m);
  };
  merge(jp_font, io.Fonts->GetGlyphRangesJapanese(), false);
  merge(symbol_font, kSymbolRanges, true);
#ifdef IMGUI_USE_WCHAR32
  merge(emoji_font, kEmojiRanges, true);
#else
  (void)emoji_font;  // code points above the BMP need 32-bit glyph codes
#endif
  io.FontDefault = main;

  render_sprites((int)std::lround(size));
  add_sprite_glyphs(main, size);
  g_emoji_atlas_dirty = false;

  static bool told = false;
  if (!told) {
    told = true;
    std::fprintf(stderr, "[vui] color emoji backend: %s; flags: %s\n", trovik_emoji_backend_name(),
                 trovik_emoji_flags_available() ? "bundled sheet" : "provider");
  }

  ImGuiStyle& st = ImGui::GetStyle();
  st = ImGuiStyle();
  ImGui::StyleColorsDark(&st);
  float pad = t.metrics[kThWindowPadding];
  st.WindowPadding = ImVec2(pad, pad);
  st.FramePadding = ImVec2(t.metrics[kThSpacingX], t.metrics[kThSpacingY]);
  st.ItemSpacing = ImVec2(t.metrics[kThSpacingX], t.metrics[kThSpacingY]);
  st.WindowRounding = st.ChildRounding = t.metrics[kThWindowRounding];
  st.FrameRounding = st.GrabRounding = t.metrics[kThControlRounding];
  st.ChildBorderSize = st.FrameBorderSize = 1.0f;
  ImVec4* c = st.Colors;
  c[ImGuiCol_Text] = col(t, kThText);
  c[ImGuiCol_TextDisabled] = col(t, kThDimText);
  c[ImGuiCol_WindowBg] = col(t, kThBackground);
  c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = col(t, kThSurface);
  c[ImGuiCol_Border] = col(t, kThBorder);
  c[ImGuiCol_FrameBg] = col(t, kThControl);
  c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = col(t, kThControlHovered);
  c[ImGuiCol_ScrollbarBg] = col(t, kThSurface);
  c[ImGuiCol_ScrollbarGrab] = col(t, kThBorder);
  c[ImGuiCol_ScrollbarGrabHovered] = col(t, kThControlHovered);
  c[ImGuiCol_CheckMark] = col(t, kThAccent);
  c[ImGuiCol_Button] = col(t, kThControl);
  c[ImGuiCol_ButtonHovered] = col(t, kThControlHovered);
  c[ImGuiCol_ButtonActive] = col(t, kThAccent);
  c[ImGuiCol_Header] = c[ImGuiCol_HeaderHovered] = col(t, kThControlHovered);
  c[ImGuiCol_HeaderActive] = col(t, kThAccent);
  c[ImGuiCol_Separator] = col(t, kThBorder);
  c[ImGuiCol_TextLink] = col(t, kThLink);
  c[ImGuiCol_NavCursor] = col(t, kThFocus);
}
