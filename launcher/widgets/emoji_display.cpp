#include "launcher/widgets/emoji_display.h"

#include <cstring>

#include "launcher/widgets/imgui_compat.h"

std::vector<EmojiSprite> g_emoji_sprites;
std::unordered_map<std::string, int32_t> g_emoji_lookup;
int32_t g_emoji_px = 0;
int64_t g_emoji_sprite_bytes = 0;
std::atomic<bool> g_emoji_atlas_dirty{false};

const EmojiRenderer& emoji_default_renderer() {
  static const EmojiRenderer r = {trovik_emoji_scan, trovik_emoji_render, trovik_emoji_free};
  return r;
}

void emoji_reset() {
  g_emoji_sprites.clear();
  g_emoji_lookup.clear();
  g_emoji_px = 0;
  g_emoji_sprite_bytes = 0;
  g_emoji_atlas_dirty = false;
}

// The private code point standing for a sequence, or -1: shown as its bytes.
static int32_t sprite_for(const EmojiRenderer& r, const char* seq, size_t len) {
  if (g_emoji_px <= 0) return -1;
  std::string key(seq, len);
  auto it = g_emoji_lookup.find(key);
  if (it != g_emoji_lookup.end()) {
    const EmojiSprite& s = g_emoji_sprites[static_cast<size_t>(it->second)];
    return s.rendered ? s.code_point : -1;
  }
  if (g_emoji_sprites.size() > kEmojiMaxSprites - 1 || g_emoji_sprite_bytes > kEmojiMaxSpriteBytes) return -1;
  EmojiSprite s;
  s.sequence = key;
  s.code_point = kEmojiFirstCodePoint + static_cast<int32_t>(g_emoji_sprites.size());
  s.width = s.height = 0;
  s.rendered = false;
  s.glyph_id = -1;
  TrovikEmojiImage img = {};
  if (r.render(seq, len, g_emoji_px, &img) && img.pixels && img.width > 0 && img.height > 0) {
    size_t bytes = static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4;
    s.pixels.assign(img.pixels, img.pixels + bytes);
    s.width = img.width;
    s.height = img.height;
    s.rendered = true;
    g_emoji_atlas_dirty = true;
    g_emoji_sprite_bytes += static_cast<int64_t>(bytes);
  }
  if (img.pixels) r.release(&img);
  int32_t index = static_cast<int32_t>(g_emoji_sprites.size());
  g_emoji_lookup.emplace(key, index);
  int32_t cp = s.rendered ? s.code_point : -1;
  g_emoji_sprites.push_back(std::move(s));
  return cp;
}

void emoji_display_with(const EmojiRenderer& r, const char* text, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  if (!text || !text[0]) return;
  size_t len = std::strlen(text), pos = 0, o = 0;
  auto put = [&](const char* p, size_t n) {
    size_t room = capacity - 1 - o;
    if (n > room) n = room;
    std::memcpy(out + o, p, n);
    o += n;
  };
  while (pos < len && o < capacity - 1) {
    size_t start = 0, slen = 0;
    if (!r.scan(text, len, pos, &start, &slen) || start < pos || slen == 0 || start + slen > len) {
      put(text + pos, len - pos);
      break;
    }
    put(text + pos, start - pos);
    if (o >= capacity - 1) break;
    int32_t cp = sprite_for(r, text + start, slen);
    if (cp >= 0) {
      if (o + 4 >= capacity) break;  // never cut a private character
      out[o++] = static_cast<char>(0xF0 | (cp >> 18));
      out[o++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      put(text + start, slen);
    }
    pos = start + slen;
  }
  out[o] = 0;
}

void emoji_display(const char* text, char* out, size_t capacity) {
  emoji_display_with(emoji_default_renderer(), text, out, capacity);
}

void emoji_restore(const char* text, char* out) {
  if (!out) return;
  out[0] = 0;
  if (!text || !text[0]) return;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t len = std::strlen(text), i = 0, o = 0;
  const size_t limit = kEmojiRestoreBytes - 1;
  while (i < len) {
    uint8_t b = p[i];
    size_t n = 1;
    if (b >= 0xC0 && b < 0xE0) n = 2;
    else if (b >= 0xE0 && b < 0xF0) n = 3;
    else if (b >= 0xF0 && b < 0xF8) n = 4;
    if (n > len - i) n = 1;
    const char* piece = text + i;
    size_t plen = n;
    if (n == 4) {
      int32_t cp = ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
      int64_t idx = static_cast<int64_t>(cp) - kEmojiFirstCodePoint;
      if (idx >= 0 && idx < static_cast<int64_t>(g_emoji_sprites.size())) {
        const std::string& seq = g_emoji_sprites[static_cast<size_t>(idx)].sequence;
        piece = seq.data();
        plen = seq.size();
      }
    }
    if (o + plen > limit) break;
    std::memcpy(out + o, piece, plen);
    o += plen;
    i += n;
  }
  out[o] = 0;
}

bool emoji_input_rewrite(char* buffer, int buffer_size, int* buffer_length, int cursor, int* new_cursor) {
  char restored[kEmojiRestoreBytes];
  char shown[kEmojiRestoreBytes];
  emoji_restore(buffer, restored);
  emoji_display(restored, shown, sizeof shown);
  if (std::strcmp(shown, buffer) == 0) return false;
  int shown_len = static_cast<int>(std::strlen(shown));
  if (shown_len >= buffer_size) return false;
  int len = static_cast<int>(std::strlen(buffer));
  int c = cursor < 0 ? 0 : cursor > len ? len : cursor;
  if (c > static_cast<int>(kEmojiRestoreBytes) - 1) c = static_cast<int>(kEmojiRestoreBytes) - 1;
  char prefix[kEmojiRestoreBytes];
  std::memcpy(prefix, buffer, static_cast<size_t>(c));
  prefix[c] = 0;
  char prefix_restored[kEmojiRestoreBytes];
  char prefix_shown[kEmojiRestoreBytes];
  emoji_restore(prefix, prefix_restored);
  emoji_display(prefix_restored, prefix_shown, sizeof prefix_shown);
  std::memcpy(buffer, shown, static_cast<size_t>(shown_len) + 1);
  if (buffer_length) *buffer_length = shown_len;
  if (new_cursor) *new_cursor = static_cast<int>(std::strlen(prefix_shown));
  return true;
}

int emoji_input_callback(ImGuiInputTextCallbackData* data) {
  if (!data || data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  int len = data->BufTextLen, cursor = 0;
  if (emoji_input_rewrite(data->Buf, data->BufSize, &len, data->CursorPos, &cursor)) {
    data->BufTextLen = len;
    data->BufDirty = true;
    data->CursorPos = data->SelectionStart = data->SelectionEnd = cursor;
  }
  return 0;
}
