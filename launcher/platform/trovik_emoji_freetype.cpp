// The colour emoji font backend: a colour font found through fontconfig,
// opened with FreeType; sequences are joined into one glyph with the font's
// own ligature table, drawn at the font's bitmap size and scaled to the
// asked height.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/platform/trovik_emoji.h"

#if KAVOSET_HAVE_FREETYPE

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace {

struct Backend {
  bool tried = false;
  bool ready = false;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<uint8_t> gsub;
};

Backend g;

bool open_backend() {
  if (g.tried) return g.ready;
  g.tried = true;
  if (FT_Init_FreeType(&g.library)) return false;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("emoji:color=true"));
  if (!pattern) return false;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  bool opened = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                FT_New_Face(g.library, reinterpret_cast<const char*>(file), 0, &g.face) == 0;
  FcPatternDestroy(match);
  if (!opened) return false;
  if (!FT_HAS_COLOR(g.face)) return false;
  // Bitmap colour fonts carry fixed sizes; pick the largest.
  if (g.face->num_fixed_sizes > 0) {
    int best = 0;
    for (int i = 1; i < g.face->num_fixed_sizes; ++i)
      if (g.face->available_sizes[i].height > g.face->available_sizes[best].height) best = i;
    if (FT_Select_Size(g.face, best)) return false;
  } else if (FT_Set_Pixel_Sizes(g.face, 0, 128)) {
    return false;
  }
  FT_ULong len = 0;
  if (FT_Load_Sfnt_Table(g.face, TTAG_GSUB, 0, nullptr, &len) == 0 && len > 0) {
    g.gsub.resize(len);
    if (FT_Load_Sfnt_Table(g.face, TTAG_GSUB, 0, g.gsub.data(), &len)) g.gsub.clear();
  }
  g.ready = true;
  return true;
}

// ---- the font's ligatures (substitution lookups of type 4) ----

struct Table {
  const uint8_t* p;
  size_t n;
  bool ok(size_t at, size_t bytes) const { return at <= n && bytes <= n - at; }
  uint16_t u16(size_t at) const { return ok(at, 2) ? (uint16_t)(p[at] << 8 | p[at + 1]) : 0; }
  uint32_t u32(size_t at) const { return (uint32_t)u16(at) << 16 | u16(at + 2); }
};

int coverage_index(const Table& t, size_t cov, uint16_t glyph) {
  uint16_t format = t.u16(cov), count = t.u16(cov + 2);
  for (uint16_t i = 0; i < count; ++i) {
    if (format == 1) {
      if (t.u16(cov + 4 + 2 * i) == glyph) return i;
    } else if (format == 2) {
      size_t r = cov + 4 + 6 * (size_t)i;
      uint16_t lo = t.u16(r), hi = t.u16(r + 2);
      if (glyph >= lo && glyph <= hi) return t.u16(r + 4) + (glyph - lo);
    }
  }
  return -1;
}

// Replaces the components of one ligature at position i; true when done.
bool ligature_at(const Table& t, size_t sub, std::vector<uint16_t>& glyphs, size_t i) {
  if (t.u16(sub) != 1) return false;
  int ci = coverage_index(t, sub + t.u16(sub + 2), glyphs[i]);
  if (ci < 0 || ci >= t.u16(sub + 4)) return false;
  size_t set = sub + t.u16(sub + 6 + 2 * (size_t)ci);
  uint16_t count = t.u16(set);
  for (uint16_t l = 0; l < count; ++l) {
    size_t lig = set + t.u16(set + 2 + 2 * (size_t)l);
    uint16_t out = t.u16(lig), comps = t.u16(lig + 2);
    if (comps < 1 || i + comps > glyphs.size() || !t.ok(lig, 4 + 2 * (size_t)comps)) continue;
    bool match = true;
    for (uint16_t k = 1; k < comps && match; ++k) match = t.u16(lig + 4 + 2 * (size_t)(k - 1)) == glyphs[i + k];
    if (!match) continue;
    glyphs[i] = out;
    glyphs.erase(glyphs.begin() + (long)i + 1, glyphs.begin() + (long)i + comps);
    return true;
  }
  return false;
}

void apply_ligatures(std::vector<uint16_t>& glyphs) {
  if (g.gsub.size() < 10) return;
  const Table t{g.gsub.data(), g.gsub.size()};
  size_t list = t.u16(8);
  uint16_t lookups = t.u16(list);
  for (uint16_t li = 0; li < lookups; ++li) {
    size_t lookup = list + t.u16(list + 2 + 2 * (size_t)li);
    uint16_t type = t.u16(lookup), subs = t.u16(lookup + 4);
    for (size_t i = 0; i < glyphs.size(); ++i) {
      for (uint16_t s = 0; s < subs; ++s) {
        size_t sub = lookup + t.u16(lookup + 6 + 2 * (size_t)s);
        uint16_t sub_type = type;
        if (type == 7) {  // extension: the real subtable lies further on
          sub_type = t.u16(sub + 2);
          sub += t.u32(sub + 4);
        }
        if (sub_type == 4 && ligature_at(t, sub, glyphs, i)) break;
      }
    }
  }
}

// Glyphs of the text; joiners and selectors the font lacks are dropped, and
// any other missing character fails the whole text.
bool glyphs_of(const char* text, size_t length, bool keep_vs16, std::vector<uint16_t>* out) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  for (size_t pos = 0; pos < length;) {
    size_t len;
    uint32_t cp = trovik_emoji_utf8_decode(p + pos, length - pos, &len);
    pos += len;
    bool optional = cp == 0xFE0F || cp == 0x200D || (cp >= 0xE0020 && cp <= 0xE007F);
    if (cp == 0xFE0F && !keep_vs16) continue;
    FT_UInt gid = FT_Get_Char_Index(g.face, cp);
    if (!gid) {
      if (optional) continue;
      return false;
    }
    out->push_back((uint16_t)gid);
  }
  return !out->empty();
}

struct Strip {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // premultiplied
};

bool draw_strip(const std::vector<uint16_t>& glyphs, Strip* s) {
  const int ascent = (int)(g.face->size->metrics.ascender >> 6);
  const int height = (int)((g.face->size->metrics.ascender - g.face->size->metrics.descender) >> 6);
  if (height <= 0) return false;
  // First pass: the pen positions and the strip's width.
  int pen = 0;
  std::vector<int> xs;
  for (uint16_t gid : glyphs) {
    if (FT_Load_Glyph(g.face, gid, FT_LOAD_COLOR)) return false;
    xs.push_back(pen);
    pen += (int)(g.face->glyph->advance.x >> 6);
  }
  if (pen <= 0) return false;
  s->width = pen;
  s->height = height;
  s->bgra.assign((size_t)pen * height * 4, 0);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (FT_Load_Glyph(g.face, glyphs[i], FT_LOAD_COLOR) || FT_Render_Glyph(g.face->glyph, FT_RENDER_MODE_NORMAL))
      return false;
    const FT_Bitmap& bm = g.face->glyph->bitmap;
    const int x0 = xs[i] + g.face->glyph->bitmap_left, y0 = ascent - g.face->glyph->bitmap_top;
    for (unsigned y = 0; y < bm.rows; ++y) {
      const int dy = y0 + (int)y;
      if (dy < 0 || dy >= height) continue;
      const uint8_t* src = bm.buffer + (ptrdiff_t)y * bm.pitch;
      for (unsigned x = 0; x < bm.width; ++x) {
        const int dx = x0 + (int)x;
        if (dx < 0 || dx >= pen) continue;
        uint8_t* d = &s->bgra[((size_t)dy * pen + dx) * 4];
        if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
          std::memcpy(d, src + 4 * x, 4);
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {  // a plain glyph: white with coverage
          d[0] = d[1] = d[2] = d[3] = src[x];
        }
      }
    }
  }
  return true;
}

}  // namespace

int trovik_emoji_render_freetype(const char* text, size_t length, int pixel_size, TrovikEmojiImage* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  if (!text || !length || pixel_size <= 0 || !open_backend()) return 0;
  // Ligatures are tried with and without U+FE0F, since fonts list sequences
  // either way; the form that joins into fewer glyphs wins.
  std::vector<uint16_t> with, without;
  bool a = glyphs_of(text, length, true, &with), b = glyphs_of(text, length, false, &without);
  if (a) apply_ligatures(with);
  if (b) apply_ligatures(without);
  if (!a && !b) return 0;
  const std::vector<uint16_t>& glyphs = !a ? without : !b ? with : (without.size() < with.size() ? without : with);
  Strip strip;
  if (!draw_strip(glyphs, &strip)) return 0;

  const int height = pixel_size;
  const int width = (int)((float)strip.width * (float)height / (float)strip.height + 0.5f);
  if (width < 1 || width > 1024 || height > 1024) return 0;
  uint8_t* px = static_cast<uint8_t*>(std::malloc((size_t)width * height * 4));
  if (!px) return 0;
  // Box average in premultiplied form, then straight R, G, B, A.
  for (int y = 0; y < height; ++y) {
    int sy0 = (int)((int64_t)y * strip.height / height), sy1 = (int)((int64_t)(y + 1) * strip.height / height);
    if (sy1 <= sy0) sy1 = sy0 + 1;
    for (int x = 0; x < width; ++x) {
      int sx0 = (int)((int64_t)x * strip.width / width), sx1 = (int)((int64_t)(x + 1) * strip.width / width);
      if (sx1 <= sx0) sx1 = sx0 + 1;
      uint32_t sum[4] = {0, 0, 0, 0}, count = 0;
      for (int sy = sy0; sy < sy1 && sy < strip.height; ++sy)
        for (int sx = sx0; sx < sx1 && sx < strip.width; ++sx) {
          const uint8_t* s = &strip.bgra[((size_t)sy * strip.width + sx) * 4];
          for (int k = 0; k < 4; ++k) sum[k] += s[k];
          ++count;
        }
      if (!count) count = 1;
      const uint32_t b0 = sum[0] / count, g0 = sum[1] / count, r0 = sum[2] / count, a0 = sum[3] / count;
      uint8_t* d = px + ((size_t)y * width + x) * 4;
      auto straight = [a0](uint32_t c) -> uint8_t {
        if (a0 == 0 || a0 == 255) return (uint8_t)c;
        uint32_t v = c * 255 / a0;
        return (uint8_t)(v > 255 ? 255 : v);
      };
      d[0] = straight(r0);
      d[1] = straight(g0);
      d[2] = straight(b0);
      d[3] = (uint8_t)a0;
    }
  }
  out->width = width;
  out->height = height;
  out->pixels = px;
  return 1;
}

const char* trovik_emoji_freetype_name() { return "freetype"; }

#else

int trovik_emoji_render_freetype(const char*, size_t, int, TrovikEmojiImage* out) {
  if (out) std::memset(out, 0, sizeof *out);
  return 0;
}

const char* trovik_emoji_freetype_name() { return "none"; }

#endif
