// Software rasterizer for host meshes: poses the limbs, shades, clips at the
// near plane, rasterizes perspective-correct triangles into a private
// supersampled buffer and composites it onto the caller's pixels.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "services/mesh/host_mesh.h"

namespace {

const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

struct LimbPlace {
  float world[12];
  int32_t display_list;
  uint32_t visible;
};

// One vertex on its way through clipping: view position and attributes.
struct ClipVert {
  float x, y, z;
  float u, v;
  float sr, sg, sb, sa;
};

// After projection: raster position, 1/z and attributes over z.
struct RasterVert {
  float x, y;
  float iz;
  float u, v, sr, sg, sb, sa;  // each divided by z
};

struct Target {
  int x0, y0, w, h, s;  // drawing rectangle and supersampling
  int bw, bh;  // sample buffer size
  float* depth;
  uint32_t* color;
  uint8_t* covered;
};

struct DrawCtx {
  HostMeshDrawParams p;  // copy with the light normalized
  float near_plane;
  HostMeshDrawStats* stats;
  Target t;
};

float clamp01(float f) { return f < 0 ? 0 : (f > 1 ? 1 : f); }
uint32_t to_byte(float f) { return (uint32_t)(clamp01(f) * 255.0f + 0.5f); }

void transform(const float m[12], float x, float y, float z, float out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m[r * 4] * x + m[r * 4 + 1] * y + m[r * 4 + 2] * z + m[r * 4 + 3];
}

LimbPlace* place_limbs(const HostMeshDrawParams* p) {
  const HostMesh* m = p->mesh;
  LimbPlace* out = (LimbPlace*)std::calloc(m->limb_count ? m->limb_count : 1, sizeof(LimbPlace));
  if (!out) return nullptr;
  bool posed = p->pose >= 0 && (uint32_t)p->pose < m->pose_count;
  for (uint32_t k = 0; k < m->limb_count; ++k) {
    uint32_t i = m->limb_order[k];
    const HostMeshLimb& l = m->limbs[i];
    float t[3] = {l.translation[0], l.translation[1], l.translation[2]};
    float r[3] = {l.rotation[0], l.rotation[1], l.rotation[2]};
    if (posed) std::memcpy(r, m->poses[p->pose].rotations + 3 * i, sizeof r);
    int32_t dl = l.display_list;
    bool visible;
    if (p->limb_hook) {
      int keep = p->limb_hook(p->limb_hook_user, (int32_t)i, &dl, t, r);
      if (dl < -1 || dl >= (int32_t)m->display_list_count) dl = -1;
      visible = keep != 0 && dl != -1;
    } else {
      visible = dl != -1;
    }
    float local[12];
    host_mesh_limb_matrix_local(t, r, local);
    host_mesh_matrix_mul(l.parent < 0 ? p->root : out[l.parent].world, local, out[i].world);
    out[i].display_list = dl;
    out[i].visible = visible ? 1 : 0;
  }
  return out;
}

uint32_t fetch(const HostMeshTexture& tx, int s, int t) { return tx.texels[(size_t)t * tx.width + (size_t)s]; }

int wrap_coord(int c, uint8_t mode, uint8_t mask, int size) {
  int period = mask > 0 ? (1 << mask) : size;
  if (mode == 2) return c < 0 ? 0 : (c > size - 1 ? size - 1 : c);
  int d;
  if (mode == 1) {
    int p2 = 2 * period;
    d = ((c % p2) + p2) % p2;
    if (d >= period) d = p2 - 1 - d;
  } else {
    d = ((c % period) + period) % period;
  }
  return d > size - 1 ? size - 1 : d;
}

void texel_rgba(uint32_t px, float out[4]) {
  out[0] = ((px >> 16) & 0xFF) / 255.0f;
  out[1] = ((px >> 8) & 0xFF) / 255.0f;
  out[2] = (px & 0xFF) / 255.0f;
  out[3] = (px >> 24) / 255.0f;
}

void sample_texture(const HostMeshTexture& tx, bool bilinear, float u, float v, float out[4]) {
  auto at = [&](int s, int t, float c[4]) {
    texel_rgba(fetch(tx, wrap_coord(s, tx.wrap_s, tx.mask_s, tx.width), wrap_coord(t, tx.wrap_t, tx.mask_t, tx.height)), c);
  };
  if (!bilinear) {
    at((int)std::floor(u), (int)std::floor(v), out);
    return;
  }
  float fs0 = std::floor(u - 0.5f), ft0 = std::floor(v - 0.5f);
  int s0 = (int)fs0, t0 = (int)ft0;
  float fs = u - 0.5f - fs0, ft = v - 0.5f - ft0;
  float c00[4], c10[4], c01[4], c11[4];
  at(s0, t0, c00);
  at(s0 + 1, t0, c10);
  at(s0, t0 + 1, c01);
  at(s0 + 1, t0 + 1, c11);
  for (int k = 0; k < 4; ++k) {
    float top = c00[k] + (c10[k] - c00[k]) * fs;
    float bot = c01[k] + (c11[k] - c01[k]) * fs;
    out[k] = top + (bot - top) * ft;
  }
}

void shade_vertex(const DrawCtx& c, const HostMeshMaterial& mt, const float world[12], const HostMeshVertex& v,
                  ClipVert& out) {
  float pos[3];
  transform(world, v.x, v.y, v.z, pos);
  out.x = pos[0];
  out.y = pos[1];
  out.z = pos[2];
  out.u = v.u;
  out.v = v.v;
  out.sa = v.a / 255.0f;
  if (!(mt.flags & HOST_MESH_LIT)) {
    out.sr = v.r / 255.0f;
    out.sg = v.g / 255.0f;
    out.sb = v.b / 255.0f;
    return;
  }
  float n[3] = {v.nx / 127.0f, v.ny / 127.0f, v.nz / 127.0f};
  float w[3];
  for (int r = 0; r < 3; ++r) w[r] = world[r * 4] * n[0] + world[r * 4 + 1] * n[1] + world[r * 4 + 2] * n[2];
  float len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  float intensity = 0;
  if (len > 0.000001f) {
    intensity = (w[0] * c.p.light_dir[0] + w[1] * c.p.light_dir[1] + w[2] * c.p.light_dir[2]) / len;
    if (intensity < 0) intensity = 0;
  }
  float s = clamp01(intensity * c.p.diffuse + c.p.ambient);
  out.sr = out.sg = out.sb = s;
}

ClipVert lerp(const ClipVert& a, const ClipVert& b, float t) {
  ClipVert r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.u = a.u + (b.u - a.u) * t;
  r.v = a.v + (b.v - a.v) * t;
  r.sr = a.sr + (b.sr - a.sr) * t;
  r.sg = a.sg + (b.sg - a.sg) * t;
  r.sb = a.sb + (b.sb - a.sb) * t;
  r.sa = a.sa + (b.sa - a.sa) * t;
  return r;
}

void shade_sample(const DrawCtx& c, const HostMeshMaterial& mt, const RasterVert* pv[3], const float lam[3], float z,
                  float tint_alpha, size_t idx) {
  const HostMesh* m = c.p.mesh;
  auto interp = [&](float RasterVert::*f) {
    return (lam[0] * (pv[0]->*f) + lam[1] * (pv[1]->*f) + lam[2] * (pv[2]->*f)) * z;
  };
  float u = interp(&RasterVert::u), v = interp(&RasterVert::v);
  float shade[4] = {interp(&RasterVert::sr), interp(&RasterVert::sg), interp(&RasterVert::sb), interp(&RasterVert::sa)};
  float col[4] = {1, 1, 1, 1};
  if ((mt.flags & HOST_MESH_TEXTURED) && mt.texture >= 0)
    sample_texture(m->textures[mt.texture], (mt.flags & HOST_MESH_BILINEAR) != 0, u, v, col);
  if (mt.flags & HOST_MESH_SHADE)
    for (int k = 0; k < 4; ++k) col[k] *= shade[k];
  float A[4], B[4];
  for (int k = 0; k < 4; ++k) {
    A[k] = mt.color_a[k] / 255.0f;
    B[k] = mt.color_b[k] / 255.0f;
  }
  if (mt.flags & HOST_MESH_LERP_AB) {
    for (int k = 0; k < 3; ++k) col[k] = B[k] + (A[k] - B[k]) * col[k];
  } else {
    if (mt.flags & HOST_MESH_COLOR_A)
      for (int k = 0; k < 3; ++k) col[k] *= A[k];
    if (mt.flags & HOST_MESH_COLOR_B)
      for (int k = 0; k < 3; ++k) col[k] *= B[k];
  }
  if (mt.flags & HOST_MESH_ALPHA_A) col[3] *= A[3];
  if (mt.flags & HOST_MESH_ALPHA_B) col[3] *= B[3];
  for (int k = 0; k < 3; ++k) col[k] = clamp01(col[k] * c.p.tint[k]);
  float alpha = col[3] * tint_alpha;

  bool blending = (mt.flags & (HOST_MESH_BLEND | HOST_MESH_ADDITIVE)) != 0;
  float cov;
  if (mt.flags & HOST_MESH_ALPHA_TEST) {
    if (!(alpha >= 0.5f)) return;
    cov = std::min(alpha, 1.0f);
  } else if (blending) {
    cov = clamp01(alpha);
  } else {
    if (!(alpha > 0)) return;
    cov = std::min(alpha, 1.0f);
  }
  uint32_t& dst = c.t.color[idx];
  if (blending && c.t.covered[idx]) {
    float d[3] = {((dst >> 16) & 0xFF) / 255.0f, ((dst >> 8) & 0xFF) / 255.0f, (dst & 0xFF) / 255.0f};
    float o[3];
    for (int k = 0; k < 3; ++k)
      o[k] = (mt.flags & HOST_MESH_ADDITIVE) ? std::min(1.0f, col[k] * cov + d[k]) : d[k] + (col[k] - d[k]) * cov;
    dst = 0xFF000000u | to_byte(o[0]) << 16 | to_byte(o[1]) << 8 | to_byte(o[2]);
    c.t.covered[idx] = 1;
  } else if (blending) {
    uint32_t a = (uint32_t)(cov * 255.0f + 0.5f);
    if (a != 0) {
      dst = a << 24 | to_byte(col[0]) << 16 | to_byte(col[1]) << 8 | to_byte(col[2]);
      c.t.covered[idx] = 1;
    }
  } else {
    dst = 0xFF000000u | to_byte(col[0]) << 16 | to_byte(col[1]) << 8 | to_byte(col[2]);
    c.t.covered[idx] = 1;
  }
  if (!(mt.flags & HOST_MESH_NO_DEPTH_WRITE)) c.t.depth[idx] = z;
}

void raster_triangle(DrawCtx& c, const HostMeshMaterial& mt, const RasterVert* a, const RasterVert* b,
                     const RasterVert* d, float tint_alpha) {
  const RasterVert* pv[3] = {a, b, d};
  float area = (pv[1]->x - pv[0]->x) * (pv[2]->y - pv[0]->y) - (pv[1]->y - pv[0]->y) * (pv[2]->x - pv[0]->x);
  if (area == 0 || !std::isfinite(area)) return;
  bool back = (area < 0) != (c.p.front != 0);
  if ((mt.flags & HOST_MESH_CULL_FRONT) && !back) return;
  if ((mt.flags & HOST_MESH_CULL_BACK) && back) return;
  if (area < 0) {
    std::swap(pv[1], pv[2]);
    area = -area;
  }
  float minx = std::min({pv[0]->x, pv[1]->x, pv[2]->x}), maxx = std::max({pv[0]->x, pv[1]->x, pv[2]->x});
  float miny = std::min({pv[0]->y, pv[1]->y, pv[2]->y}), maxy = std::max({pv[0]->y, pv[1]->y, pv[2]->y});
  int j0 = std::max((int)std::floor(minx), 0), j1 = std::min((int)std::ceil(maxx), c.t.bw - 1);
  int i0 = std::max((int)std::floor(miny), 0), i1 = std::min((int)std::ceil(maxy), c.t.bh - 1);
  if (j0 > j1 || i0 > i1) return;
  c.stats->triangles_rasterized++;
  auto edge = [](const RasterVert* p, const RasterVert* q, float x, float y) {
    return (q->x - p->x) * (y - p->y) - (q->y - p->y) * (x - p->x);
  };
  for (int i = i0; i <= i1; ++i) {
    float y = i + 0.5f;
    for (int j = j0; j <= j1; ++j) {
      float x = j + 0.5f;
      float e0 = edge(pv[1], pv[2], x, y), e1 = edge(pv[2], pv[0], x, y), e2 = edge(pv[0], pv[1], x, y);
      if (e0 < 0 || e1 < 0 || e2 < 0) continue;
      float lam[3] = {e0 / area, e1 / area, e2 / area};
      float w = lam[0] * pv[0]->iz + lam[1] * pv[1]->iz + lam[2] * pv[2]->iz;
      if (!(w > 0)) continue;
      float z = 1.0f / w;
      size_t idx = (size_t)i * c.t.bw + j;
      if (!(mt.flags & HOST_MESH_NO_DEPTH_TEST) && z > c.t.depth[idx]) continue;
      shade_sample(c, mt, pv, lam, z, tint_alpha, idx);
    }
  }
}

void draw_triangle(DrawCtx& c, const HostMeshTriangle& tri, const float world[12], float tint_alpha) {
  const HostMeshMaterial& mt = c.p.mesh->materials[tri.material];
  ClipVert in[3];
  for (int k = 0; k < 3; ++k) shade_vertex(c, mt, world, tri.v[k], in[k]);
  ClipVert out[4];
  int n = 0;
  for (int k = 0; k < 3; ++k) {
    const ClipVert& a = in[k];
    const ClipVert& b = in[(k + 1) % 3];
    bool ain = a.z >= c.near_plane, bin = b.z >= c.near_plane;
    if (ain && n < 4) out[n++] = a;
    if (ain != bin && n < 4) out[n++] = lerp(a, b, (c.near_plane - a.z) / (b.z - a.z));
  }
  if (n < 3) return;
  RasterVert rv[4];
  for (int k = 0; k < n; ++k) {
    float sx = 0, sy = 0;
    c.p.project(c.p.project_user, out[k].x, out[k].y, out[k].z, &sx, &sy);
    float iz = 1.0f / out[k].z;
    rv[k] = RasterVert{(sx - c.t.x0) * c.t.s, (sy - c.t.y0) * c.t.s, iz, out[k].u * iz, out[k].v * iz,
                       out[k].sr * iz, out[k].sg * iz, out[k].sb * iz, out[k].sa * iz};
  }
  raster_triangle(c, mt, &rv[0], &rv[1], &rv[2], tint_alpha);
  if (n == 4) raster_triangle(c, mt, &rv[0], &rv[2], &rv[3], tint_alpha);
}

// Calls `fn(list, world, tint_alpha)` for every drawn limb and instance.
template <typename Fn>
void for_each_drawn(const DrawCtx& c, const LimbPlace* place, int instances, Fn fn) {
  const HostMesh* m = c.p.mesh;
  for (uint32_t k = 0; k < m->limb_count; ++k) {
    uint32_t i = m->limb_order[k];
    if (place[i].visible) fn(m->display_lists[place[i].display_list], place[i].world, c.p.tint[3], true);
  }
  for (int i = 0; i < instances; ++i) {
    const HostMeshInstance& in = c.p.instances[i];
    if (in.display_list < 0 || (uint32_t)in.display_list >= m->display_list_count) continue;
    fn(m->display_lists[in.display_list], in.matrix, c.p.tint[3] * in.alpha, false);
  }
}

void composite(DrawCtx& c) {
  const Target& t = c.t;
  int s = t.s;
  for (int py = 0; py < t.h; ++py) {
    uint32_t* row = (uint32_t*)((uint8_t*)c.p.pixels + (size_t)(t.y0 + py) * c.p.stride);
    for (int px = 0; px < t.w; ++px) {
      float asum = 0, sum[3] = {0, 0, 0};
      for (int sy = 0; sy < s; ++sy) {
        for (int sx = 0; sx < s; ++sx) {
          size_t idx = (size_t)(py * s + sy) * t.bw + (px * s + sx);
          if (!t.covered[idx]) continue;
          uint32_t col = t.color[idx];
          float a = (col >> 24) / 255.0f;
          asum += a;
          sum[0] += ((col >> 16) & 0xFF) / 255.0f * a;
          sum[1] += ((col >> 8) & 0xFF) / 255.0f * a;
          sum[2] += (col & 0xFF) / 255.0f * a;
        }
      }
      if (asum == 0) continue;
      float src[3] = {sum[0] / asum, sum[1] / asum, sum[2] / asum};
      float cov = asum / (float)(s * s);
      uint32_t& d = row[t.x0 + px];
      float o[3];
      if (c.p.clear_cutout && d == 0) {
        if (cov < 0.5f) continue;
        std::memcpy(o, src, sizeof o);
      } else {
        float dc[3] = {((d >> 16) & 0xFF) / 255.0f, ((d >> 8) & 0xFF) / 255.0f, (d & 0xFF) / 255.0f};
        for (int k = 0; k < 3; ++k) o[k] = dc[k] + (src[k] - dc[k]) * cov;
      }
      d = 0xFF000000u | to_byte(o[0]) << 16 | to_byte(o[1]) << 8 | to_byte(o[2]);
      HostMeshDrawStats* st = c.stats;
      st->pixels_written++;
      int x = t.x0 + px, y = t.y0 + py;
      st->min_x = std::min(st->min_x, x);
      st->min_y = std::min(st->min_y, y);
      st->max_x = std::max(st->max_x, x);
      st->max_y = std::max(st->max_y, y);
    }
  }
}

}  // namespace

void host_mesh_draw_params_init(HostMeshDrawParams* p) {
  if (!p) return;
  std::memset(p, 0, sizeof *p);
  p->pose = -1;
  std::memcpy(p->root, kIdentity, sizeof kIdentity);
  p->near_plane = 1.0f;
  p->supersampling = 1;
  p->light_dir[2] = -1.0f;
  p->ambient = 1.0f;
  for (float& f : p->tint) f = 1.0f;
}

float* host_mesh_matrix_compose(float out[12], const float m[9], float scale, const float* translation) {
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) out[r * 4 + k] = m[r * 3 + k] * scale;
    out[r * 4 + 3] = translation ? translation[r] : 0.0f;
  }
  return out;
}

int host_mesh_limb_origin(const HostMeshDrawParams* p, int32_t limb, float out[3]) {
  if (!p || !p->mesh || limb < 0 || (uint32_t)limb >= p->mesh->limb_count) return 0;
  LimbPlace* place = place_limbs(p);
  if (!place) return 0;
  if (out)
    for (int r = 0; r < 3; ++r) out[r] = place[limb].world[r * 4 + 3];
  std::free(place);
  return 1;
}

int32_t host_mesh_draw(const HostMeshDrawParams* params) {
  if (!params || !params->mesh || !params->pixels || !params->project || params->width < 1 || params->height < 1 ||
      params->stride < (uint64_t)params->width * 4)
    return 0;
  DrawCtx c{};
  c.p = *params;
  HostMeshDrawStats local_stats;
  c.stats = params->stats ? params->stats : &local_stats;
  *c.stats = HostMeshDrawStats{0, 0, 0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  LimbPlace* place = place_limbs(params);
  if (!place) return 0;
  float* L = c.p.light_dir;
  float len = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
  if (len > 0.000001f)
    for (int k = 0; k < 3; ++k) L[k] /= len;
  c.near_plane = std::max(c.p.near_plane, 0.001f);
  int s = std::clamp(c.p.supersampling, 1, 4);

  int cx0 = 0, cy0 = 0, cx1 = c.p.width, cy1 = c.p.height;
  if (c.p.scissor_width >= 1 && c.p.scissor_height >= 1) {
    cx0 = std::max(cx0, c.p.scissor_x);
    cy0 = std::max(cy0, c.p.scissor_y);
    cx1 = std::min<int64_t>(cx1, (int64_t)c.p.scissor_x + c.p.scissor_width);
    cy1 = std::min<int64_t>(cy1, (int64_t)c.p.scissor_y + c.p.scissor_height);
  }
  int instances = std::clamp(c.p.instance_count, 0, 8);
  if (!c.p.instances) instances = 0;
  int32_t result = 0;
  if (cx0 < cx1 && cy0 < cy1) {
    // Projected extent of everything that will be drawn.
    float ex0 = INFINITY, ey0 = INFINITY, ex1 = -INFINITY, ey1 = -INFINITY;
    int32_t submitted = 0;
    for_each_drawn(c, place, instances, [&](const HostMeshDisplayList& dl, const float* world, float, bool) {
      for (uint32_t t = dl.first_triangle; t < dl.first_triangle + dl.triangle_count; ++t) {
        ++submitted;
        for (const HostMeshVertex& v : c.p.mesh->triangles[t].v) {
          float pos[3];
          transform(world, v.x, v.y, v.z, pos);
          float sx = NAN, sy = NAN;
          c.p.project(c.p.project_user, pos[0], pos[1], std::max(pos[2], c.near_plane), &sx, &sy);
          if (!std::isfinite(sx) || !std::isfinite(sy)) continue;
          ex0 = std::min(ex0, sx);
          ey0 = std::min(ey0, sy);
          ex1 = std::max(ex1, sx);
          ey1 = std::max(ey1, sy);
        }
      }
    });
    c.stats->triangles_submitted = submitted;
    if (submitted > 0 && std::isfinite(ex0)) {
      // Clamp before converting: a far-off extent must not overflow int.
      auto lim = [](double v) { return (int)std::clamp(v, -1e9, 1e9); };
      int x0 = std::max(lim(std::floor(ex0)) - 1, cx0), x1 = std::min(lim(std::ceil(ex1)) + 2, cx1);
      int y0 = std::max(lim(std::floor(ey0)) - 1, cy0), y1 = std::min(lim(std::ceil(ey1)) + 2, cy1);
      if (x0 < x1 && y0 < y1) {
        c.t.x0 = x0;
        c.t.y0 = y0;
        c.t.w = x1 - x0;
        c.t.h = y1 - y0;
        c.t.s = s;
        c.t.bw = c.t.w * s;
        c.t.bh = c.t.h * s;
        size_t n = (size_t)c.t.bw * c.t.bh;
        c.t.depth = (float*)std::malloc(n * sizeof(float));
        c.t.color = (uint32_t*)std::calloc(n, sizeof(uint32_t));
        c.t.covered = (uint8_t*)std::calloc(n, 1);
        if (c.t.depth && c.t.color && c.t.covered) {
          for (size_t i = 0; i < n; ++i) c.t.depth[i] = INFINITY;
          for_each_drawn(c, place, instances, [&](const HostMeshDisplayList& dl, const float* world, float ta, bool limb) {
            if (limb) c.stats->limbs_drawn++;
            for (uint32_t t = dl.first_triangle; t < dl.first_triangle + dl.triangle_count; ++t)
              draw_triangle(c, c.p.mesh->triangles[t], world, ta);
          });
          composite(c);
          result = c.stats->pixels_written;
        }
        std::free(c.t.depth);
        std::free(c.t.color);
        std::free(c.t.covered);
      }
    }
  }
  std::free(place);
  return result;
}
