// Television colour tables: display primaries to sRGB through XYZ, with the
// display's gamma, scale and black level.
#include "snes/video/color_lut.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

struct Params { double rx, ry, gx, gy, bx, by, wx, wy, gamma, scale, black; };

const Params kParams[3] = {
    {0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329, 2.4, 0.92, 0.004},
    {0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329, 2.5, 0.9, 0.012},
    {0.625, 0.34, 0.28, 0.595, 0.155, 0.07, 0.3127, 0.329, 2.35, 0.95, 0.002},
};
const Params kSrgb = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3127, 0.329, 0, 0, 0};

uint32_t* s_table;
int s_active;

struct M3 { double m[3][3]; };

}  // namespace

static M3 inverse(const M3& a) {
  const double(*m)[3] = a.m;
  double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  M3 r;
  r.m[0][0] = c00 / det;
  r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  r.m[1][0] = c01 / det;
  r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  r.m[2][0] = c02 / det;
  r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return r;
}

static M3 mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// RGB to XYZ of a set of primaries and white point.
static M3 rgb_to_xyz(const Params& p) {
  const double xs[3] = {p.rx, p.gx, p.bx}, ys[3] = {p.ry, p.gy, p.by};
  M3 m;
  for (int c = 0; c < 3; c++) {
    m.m[0][c] = xs[c] / ys[c];
    m.m[1][c] = 1.0;
    m.m[2][c] = (1.0 - xs[c] - ys[c]) / ys[c];
  }
  const double w[3] = {p.wx / p.wy, 1.0, (1.0 - p.wx - p.wy) / p.wy};
  M3 inv = inverse(m);
  double sc[3];
  for (int i = 0; i < 3; i++) sc[i] = inv.m[i][0] * w[0] + inv.m[i][1] * w[1] + inv.m[i][2] * w[2];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) m.m[r][c] *= sc[c];
  return m;
}

static uint8_t encode(double v, double black) {
  double u;
  if (v < 0) {
    u = black;
  } else {
    u = (v < 1 ? v : 1) * (1 - black) + black;
    if (u >= 1) u = 1;
  }
  double e = u <= 0.0031308 ? 12.92 * u : 1.055 * std::pow(u, 1 / 2.4) - 0.055;
  if (e > 1) e = 1;
  return (uint8_t)(e * 255 + 0.5);
}

static bool build(int kind) {
  if (!s_table) {
    s_table = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 32768));
    if (!s_table) {
      s_active = 0;
      return false;
    }
  }
  const Params& p = kParams[kind - 1];
  const M3 conv = mul(inverse(rgb_to_xyz(kSrgb)), rgb_to_xyz(p));
  for (int i = 0; i < 32768; i++) {
    double in[3] = {(i & 31) / 31.0, ((i >> 5) & 31) / 31.0, (i >> 10) / 31.0};
    for (double& c : in) {
      c = std::pow(c, p.gamma) * p.scale;
      if (c > 1) c = 1;
    }
    uint8_t out[3];
    for (int r = 0; r < 3; r++)
      out[r] = encode(conv.m[r][0] * in[0] + conv.m[r][1] * in[1] + conv.m[r][2] * in[2], p.black);
    s_table[i] = (uint32_t)out[0] << 16 | (uint32_t)out[1] << 8 | out[2];
  }
  return true;
}

int snes_color_lut_kind_from_name(const char* name, int* kind) {
  if (!name || !kind) return 0;
  static const char* const kNames[4] = {"raw", "crt", "composite", "trinitron"};
  for (int i = 0; i < 4; i++)
    if (std::strcmp(name, kNames[i]) == 0) {
      *kind = i;
      return 1;
    }
  return 0;
}

const char* snes_color_lut_kind_name(int kind) {
  static const char* const kDisplay[4] = {"Raw", "CRT", "Composite", "Trinitron"};
  return kind >= 0 && kind <= 3 ? kDisplay[kind] : "Raw";
}

int snes_color_lut_setup_kind(int kind) {
  s_active = 0;
  if (kind == 0) return 0;
  if (kind < 1 || kind > 3) return -1;
  if (!build(kind)) return -1;
  s_active = 1;
  return 1;
}

int snes_color_lut_setup() {
  // The switch is read once and kept for the run.
  static int s_env_kind = -2;  // -2 unread, -1 none or unknown
  if (s_env_kind == -2) {
    const char* v = std::getenv("RERIRERIRU_SCREEN");
    int k;
    s_env_kind = (v && *v && snes_color_lut_kind_from_name(v, &k)) ? k : -1;
  }
  const int kind = s_env_kind;
  if (kind <= 0) return 0;
  s_active = 0;
  if (!build(kind)) return 0;
  s_active = 1;
  return 1;
}

int snes_color_lut_active() { return s_active; }

void snes_color_lut_map(const uint32_t* src, uint32_t* dst, size_t count) {
  if (!src || !dst) return;
  if (!s_active || !s_table) {
    if (src != dst) std::memmove(dst, src, count * sizeof(uint32_t));
    return;
  }
  for (size_t i = 0; i < count; i++) {
    uint32_t p = src[i];
    uint32_t idx = ((p >> 19) & 31) | ((p >> 11) & 31) << 5 | ((p >> 3) & 31) << 10;
    dst[i] = (p & 0xFF000000u) | s_table[idx];
  }
}

uint32_t snes_color_lut_entry(uint16_t bgr555) { return s_table ? s_table[bgr555 & 0x7FFF] : 0; }
