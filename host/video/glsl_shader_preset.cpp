// Reading shader presets and shader sources (no OpenGL here).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/video/glsl_shader.h"
#include "host/base/util.h"
#include "base/text_lines.h"

// Presets and sources are player files: regular files of bounded size only.
static bool read_file(const std::string& path, std::string* out) {
  std::string why;
  size_t len = 0;
  char* text = ReadPlayerFile(path.c_str(), kShaderFileMaxBytes, &len, &why);
  if (!text) {
    std::fprintf(stderr, "Unable to read file '%s': %s\n", path.c_str(), why.c_str());
    return false;
  }
  out->assign(text, len);
  std::free(text);
  return true;
}

// A pass scale: finite and above 0, and no larger than the largest texture
// side, so no size computed from it leaves the int range.
static bool parse_scale(const char* v, float* out, const char* file, int line, const char* key) {
  char* end = nullptr;
  double d = std::strtod(v, &end);
  if (end == v || !std::isfinite(d) || d <= 0 || d > kGlslMaxTextureSide) {
    std::fprintf(stderr, "%s:%d: %s = %s must be above 0 and at most %d; the preset is refused\n", file, line, key, v,
                 kGlslMaxTextureSide);
    return false;
  }
  *out = (float)d;
  return true;
}

static std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static std::string join(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return folder + name;
}

static bool ieq(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
  return *a == *b;
}

static bool parse_bool(const char* v) {
  return ieq(v, "true") || ieq(v, "1") || ieq(v, "yes") || ieq(v, "on");
}

static int parse_scale_type(const char* v) {
  if (ieq(v, "source")) return kScaleSource;
  if (ieq(v, "viewport")) return kScaleViewport;
  if (ieq(v, "absolute")) return kScaleAbsolute;
  return kScaleNone;
}

// "clamp" names the legacy clamp mode, which a core-profile context refuses;
// clamp to edge is the closest it accepts.
static int parse_wrap(const char* v) {
  if (ieq(v, "repeat")) return kWrapRepeat;
  if (ieq(v, "clamp_to_edge") || ieq(v, "clamp")) return kWrapEdge;
  return kWrapBorder;
}

// Matches "<word><n>" with n a decimal index below count; returns n or -1.
static int indexed_key(const char* key, const char* word, int count) {
  size_t wl = std::strlen(word);
  if (std::strncmp(key, word, wl) != 0) return -1;
  const char* d = key + wl;
  if (!*d) return -1;
  int n = 0;
  for (; *d; ++d) {
    if (!std::isdigit((unsigned char)*d)) return -1;
    n = n * 10 + (*d - '0');
    if (n > 1000) return -1;
  }
  return n < count ? n : -1;
}

static GlslParam* find_param(GlslShader* p, const std::string& name) {
  for (auto& q : p->params)
    if (q.name == name) return &q;
  return nullptr;
}

static GlslLut* find_lut(GlslShader* p, const std::string& name) {
  for (auto& l : p->luts)
    if (l.name == name) return &l;
  return nullptr;
}

static void split_names(const char* v, std::vector<std::string>* out) {
  std::string cur;
  for (const char* c = v;; ++c) {
    if (*c == ';' || *c == 0) {
      std::string_view name = text_trim(cur, kTextBlanks);
      if (!name.empty()) out->push_back(std::string(name));
      cur.clear();
      if (!*c) break;
    } else {
      cur += *c;
    }
  }
}

static bool apply_key(GlslShader* p, const std::string& folder, const char* key, const char* val,
                      const char* file, int line) {
  const int N = p->pass_count;
  int n;
  if ((n = indexed_key(key, "shader", N)) >= 0) {
    p->passes[n + 1].path = join(folder, val);
  } else if ((n = indexed_key(key, "filter_linear", N)) >= 0) {
    p->passes[n + 1].filter = parse_bool(val) ? kFilterLinear : kFilterNearest;
  } else if ((n = indexed_key(key, "scale_type_x", N)) >= 0) {
    p->passes[n + 1].scale_type_x = parse_scale_type(val);
  } else if ((n = indexed_key(key, "scale_type_y", N)) >= 0) {
    p->passes[n + 1].scale_type_y = parse_scale_type(val);
  } else if ((n = indexed_key(key, "scale_type", N)) >= 0) {
    p->passes[n + 1].scale_type_x = p->passes[n + 1].scale_type_y = parse_scale_type(val);
  } else if ((n = indexed_key(key, "scale_x", N)) >= 0) {
    return parse_scale(val, &p->passes[n + 1].scale_x, file, line, key);
  } else if ((n = indexed_key(key, "scale_y", N)) >= 0) {
    return parse_scale(val, &p->passes[n + 1].scale_y, file, line, key);
  } else if ((n = indexed_key(key, "scale", N)) >= 0) {
    if (!parse_scale(val, &p->passes[n + 1].scale_x, file, line, key)) return false;
    p->passes[n + 1].scale_y = p->passes[n + 1].scale_x;
  } else if ((n = indexed_key(key, "wrap_mode", N)) >= 0) {
    p->passes[n + 1].wrap = parse_wrap(val);
  } else if ((n = indexed_key(key, "mipmap_input", N)) >= 0) {
    p->passes[n + 1].mipmap_input = parse_bool(val);
  } else if ((n = indexed_key(key, "frame_count_mod", N)) >= 0) {
    p->passes[n + 1].frame_count_mod = (unsigned)std::strtoul(val, nullptr, 10);
  } else if ((n = indexed_key(key, "float_framebuffer", N)) >= 0) {
    p->passes[n + 1].float_fb = parse_bool(val);
  } else if ((n = indexed_key(key, "srgb_framebuffer", N)) >= 0) {
    p->passes[n + 1].srgb_fb = parse_bool(val);
  } else if (indexed_key(key, "alias", N) >= 0) {
    // accepted, not used
  } else if (!std::strcmp(key, "textures")) {
    if (p->luts.empty()) {
      std::vector<std::string> names;
      split_names(val, &names);
      for (auto& nm : names) {
        if (p->luts.size() >= (size_t)kGlslMaxTextures) break;
        GlslLut l;
        l.name = nm;
        p->luts.push_back(l);
      }
    }
  } else if (!std::strcmp(key, "parameters")) {
    std::vector<std::string> names;
    split_names(val, &names);
    for (auto& nm : names)
      if (!find_param(p, nm)) {
        GlslParam q;
        q.name = nm;
        p->params.push_back(q);
      }
  } else {
    std::string k = key;
    auto ends = [&](const char* suf, std::string* base) {
      size_t sl = std::strlen(suf);
      if (k.size() <= sl || k.compare(k.size() - sl, sl, suf) != 0) return false;
      *base = k.substr(0, k.size() - sl);
      return true;
    };
    std::string base;
    GlslLut* l;
    if ((l = find_lut(p, k))) {
      l->path = join(folder, val);
    } else if (ends("_wrap_mode", &base) && (l = find_lut(p, base))) {
      l->wrap = parse_wrap(val);
    } else if (ends("_mipmap", &base) && (l = find_lut(p, base))) {
      l->mipmap = parse_bool(val);
    } else if (ends("_linear", &base) && (l = find_lut(p, base))) {
      l->linear = parse_bool(val);
    } else if (GlslParam* q = find_param(p, k)) {
      q->value = (float)std::atof(val);
      q->set_by_preset = true;
    } else {
      std::fprintf(stderr, "%s:%d: Unknown key '%s'\n", file, line, key);
    }
  }
  return true;
}

bool glsl_preset_parse(const char* path, GlslShader* p) {
  size_t len = std::strlen(path);
  if (len > 4 && len >= 5 && std::strcmp(path + len - 5, ".glsl") == 0) {
    p->pass_count = 1;
    p->passes[1] = GlslPass{};
    p->passes[1].path = path;
    return true;
  }
  std::string text;
  if (!read_file(path, &text)) return false;
  const std::string folder = folder_of(path);
  int line_no = 0;
  bool first = true;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() + 1 : eol + 1;
    ++line_no;
    // Comments and carriage returns out, then "key = value"; a quoted value
    // keeps what is inside the quotes.
    bool in_q = false;
    std::string clean;
    for (char c : line) {
      if (c == '"') in_q = !in_q;
      if (c == '#' && !in_q) break;
      if (c == '\r') continue;
      clean += c;
    }
    if (text_trim_left(clean, kTextBlanks).empty()) continue;
    std::string_view k, v;
    if (!text_split_key_value(clean, &k, &v, kTextBlanks)) {
      std::fprintf(stderr, "%s:%d: Expecting key=value\n", path, line_no);
      continue;
    }
    std::string key(k), val(v);
    if (!val.empty() && val[0] == '"') {
      size_t close = val.find('"', 1);
      val = close == std::string::npos ? val.substr(1) : val.substr(1, close - 1);
    }
    if (first) {
      first = false;
      if (key != "shaders") {
        std::fprintf(stderr, "%s:%d: Expecting 'shaders'\n", path, line_no);
        break;
      }
      char* end = nullptr;
      long n = std::strtol(val.c_str(), &end, 10);
      if (end == val.c_str() || n < 1 || n > kGlslMaxPasses) break;
      p->pass_count = (int)n;
      continue;
    }
    if (!apply_key(p, folder, key.c_str(), val.c_str(), path, line_no)) {
      p->pass_count = 0;
      return false;
    }
  }
  if (p->pass_count == 0) {
    std::fprintf(stderr, "Unable to read file '%s'\n", path);
    return false;
  }
  return true;
}

// Next token of s from *at: quoted or up to white space.
static std::string token(const std::string& s, size_t* at) {
  size_t i = s.find_first_not_of(" \t", *at);
  if (i == std::string::npos) {
    *at = s.size();
    return std::string();
  }
  if (s[i] == '"') {
    size_t close = s.find('"', i + 1);
    std::string t = s.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    *at = close == std::string::npos ? s.size() : close + 1;
    return t;
  }
  size_t e = s.find_first_of(" \t", i);
  *at = e == std::string::npos ? s.size() : e;
  return s.substr(i, *at - i);
}

static bool read_source(const std::string& path, GlslShader* p, std::string* out,
                        std::vector<std::string>* chain) {
  for (const auto& c : *chain)
    if (c == path) {
      std::fprintf(stderr, "Shader include cycle: '%s' includes itself\n", path.c_str());
      return false;
    }
  if ((int)chain->size() > kGlslMaxIncludeDepth) {
    std::fprintf(stderr, "Shader includes nest deeper than %d at '%s'\n", kGlslMaxIncludeDepth, path.c_str());
    return false;
  }
  std::string text;
  if (!read_file(path, &text)) return true;
  chain->push_back(path);
  const std::string folder = folder_of(path);
  size_t pos = 0;
  bool ok = true;
  while (ok && pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() : eol + 1;
    line = std::string(text_trim_left(line, kTextBlanks));
    if (line.compare(0, 8, "#include") == 0) {
      size_t at = 8;
      std::string name = token(line, &at);
      ok = read_source(join(folder, name), p, out, chain);
    } else if (line.compare(0, 17, "#pragma parameter") == 0) {
      size_t at = 17;
      std::string name = token(line, &at);
      token(line, &at);  // description
      float init = (float)std::atof(token(line, &at).c_str());
      float mn = (float)std::atof(token(line, &at).c_str());
      float mx = (float)std::atof(token(line, &at).c_str());
      GlslParam* q = find_param(p, name);
      if (!q) {
        GlslParam np;
        np.name = name;
        p->params.push_back(np);
        q = &p->params.back();
      }
      if (!q->set_by_preset) q->value = init;
      q->minimum = mn;
      q->maximum = mx;
    } else {
      *out += line;
      *out += '\n';
    }
  }
  chain->pop_back();
  return ok;
}

bool glsl_read_source(const char* path, GlslShader* preset, std::string* out) {
  std::vector<std::string> chain;
  out->clear();
  return read_source(path, preset, out, &chain);
}

void glsl_clamp_params(GlslShader* p) {
  for (auto& q : p->params) {
    if (q.value < q.minimum) q.value = q.minimum;
    if (q.value > q.maximum) q.value = q.maximum;
  }
}
