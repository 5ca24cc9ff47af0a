// Loader of "N64MESHB" blobs: validates every record before handing out a mesh.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "services/mesh/host_mesh.h"

namespace {

uint32_t rd32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
int32_t rds32(const uint8_t* p) { return (int32_t)rd32(p); }
uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
float rdf(const uint8_t* p) {
  uint32_t u = rd32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

constexpr uint64_t kTextureRec = 12, kMaterialRec = 16, kTriangleRec = 88, kListRec = 40, kLimbRec = 32,
                   kPoseRec = 48;

bool coord_ok(float f) { return std::isfinite(f) && std::fabs(f) <= 1000000.0f; }

HostMesh* fail(HostMesh* m, const char** message, const char* text) {
  host_mesh_free(m);
  if (message) *message = text;
  return nullptr;
}

}  // namespace

void host_mesh_limb_matrix_local(const float t[3], const float r[3], float out[12]) {
  const float k = 0.017453292f;
  float cx = std::cos(r[0] * k), sx = std::sin(r[0] * k);
  float cy = std::cos(r[1] * k), sy = std::sin(r[1] * k);
  float cz = std::cos(r[2] * k), sz = std::sin(r[2] * k);
  // Rz x Ry x Rx written out.
  out[0] = cz * cy;
  out[1] = cz * sy * sx - sz * cx;
  out[2] = cz * sy * cx + sz * sx;
  out[3] = t[0];
  out[4] = sz * cy;
  out[5] = sz * sy * sx + cz * cx;
  out[6] = sz * sy * cx - cz * sx;
  out[7] = t[1];
  out[8] = -sy;
  out[9] = cy * sx;
  out[10] = cy * cx;
  out[11] = t[2];
}

void host_mesh_matrix_mul(const float a[12], const float b[12], float out[12]) {
  float r[12];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j];
      if (j == 3) s += a[i * 4 + 3];
      r[i * 4 + j] = s;
    }
  }
  std::memcpy(out, r, sizeof r);
}

void host_mesh_free(HostMesh* m) {
  if (!m) return;
  std::free(m->textures);
  std::free(m->materials);
  std::free(m->triangles);
  std::free(m->display_lists);
  std::free(m->limbs);
  std::free(m->poses);
  std::free(m->limb_order);
  std::free(m->blob);
  std::free(m->texel_pool);
  std::free(m->rotation_pool);
  std::free(m);
}

static void compute_bounds(HostMesh* m) {
  float* world = (float*)std::malloc(sizeof(float) * 12 * m->limb_count);
  bool any = false;
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  if (world) {
    static const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (uint32_t k = 0; k < m->limb_count; ++k) {
      uint32_t i = m->limb_order[k];
      const HostMeshLimb& l = m->limbs[i];
      float local[12];
      host_mesh_limb_matrix_local(l.translation, l.rotation, local);
      host_mesh_matrix_mul(l.parent < 0 ? kIdentity : &world[12 * (uint32_t)l.parent], local, &world[12 * i]);
    }
    for (uint32_t i = 0; i < m->limb_count; ++i) {
      const HostMeshLimb& l = m->limbs[i];
      if (l.display_list < 0) continue;
      const HostMeshDisplayList& dl = m->display_lists[l.display_list];
      const float* w = &world[12 * i];
      for (uint32_t t = dl.first_triangle; t < dl.first_triangle + dl.triangle_count; ++t) {
        for (const HostMeshVertex& v : m->triangles[t].v) {
          float p[3];
          for (int r = 0; r < 3; ++r) p[r] = w[r * 4] * v.x + w[r * 4 + 1] * v.y + w[r * 4 + 2] * v.z + w[r * 4 + 3];
          for (int r = 0; r < 3; ++r) {
            if (!any || p[r] < lo[r]) lo[r] = p[r];
            if (!any || p[r] > hi[r]) hi[r] = p[r];
          }
          any = true;
        }
      }
    }
    std::free(world);
  }
  std::memcpy(m->bounds_min, lo, sizeof lo);
  std::memcpy(m->bounds_max, hi, sizeof hi);
}

HostMesh* host_mesh_load(const uint8_t* blob, uint64_t length, const char** message) {
  if (!blob || length < kHostMeshHeaderSize || length > kHostMeshMaxBlob)
    return fail(nullptr, message, "host_mesh: blob missing or implausible size");
  HostMesh* m = (HostMesh*)std::calloc(1, sizeof(HostMesh));
  if (!m) return fail(nullptr, message, "host_mesh: out of memory");
  m->blob = (uint8_t*)std::malloc(length);
  if (!m->blob) return fail(m, message, "host_mesh: out of memory");
  std::memcpy(m->blob, blob, length);
  m->blob_length = length;
  const uint8_t* b = m->blob;

  if (std::memcmp(b, "N64MESHB", 8) != 0) return fail(m, message, "host_mesh: bad magic");
  if (rd32(b + 8) != 1) return fail(m, message, "host_mesh: unsupported version");
  uint32_t counts[6];
  for (int i = 0; i < 6; ++i) {
    counts[i] = rd32(b + 12 + 4 * i);
    if (counts[i] > kHostMeshMaxCount) return fail(m, message, "host_mesh: count out of range");
  }
  if (rd32(b + 80) != length) return fail(m, message, "host_mesh: total_size mismatch");
  float scale = rdf(b + 36);
  if (!std::isfinite(scale) || !(scale > 0)) return fail(m, message, "host_mesh: bad model_scale");
  m->texture_count = counts[0];
  m->material_count = counts[1];
  m->triangle_count = counts[2];
  m->display_list_count = counts[3];
  m->limb_count = counts[4];
  m->pose_count = counts[5];
  m->model_scale = scale;

  // Sections in header order, then the two pools; all ends in 64 bits.
  const uint64_t rec_size[6] = {kTextureRec, kMaterialRec, kTriangleRec, kListRec, kLimbRec, kPoseRec};
  uint64_t off[6];
  for (int i = 0; i < 6; ++i) {
    off[i] = rd32(b + 40 + 4 * i);
    if (off[i] % 4 != 0 || off[i] + (uint64_t)counts[i] * rec_size[i] > length)
      return fail(m, message, "host_mesh: section out of bounds");
  }
  uint64_t texel_off = rd32(b + 64), texel_size = rd32(b + 68);
  uint64_t rot_off = rd32(b + 72), rot_size = rd32(b + 76);
  if (texel_off % 4 || texel_size % 4 || texel_off + texel_size > length || rot_off % 4 || rot_size % 4 ||
      rot_off + rot_size > length)
    return fail(m, message, "host_mesh: section out of bounds");
  if (!m->material_count || !m->triangle_count || !m->display_list_count || !m->limb_count)
    return fail(m, message, "host_mesh: empty mesh");

  uint64_t texel_count = texel_size / 4;
  uint64_t rot_count = rot_size / 4 / 3 * 3;
  auto at_least_one = [](uint64_t n) { return n ? n : 1; };
  m->textures = (HostMeshTexture*)std::calloc(at_least_one(m->texture_count), sizeof(HostMeshTexture));
  m->materials = (HostMeshMaterial*)std::calloc(m->material_count, sizeof(HostMeshMaterial));
  m->triangles = (HostMeshTriangle*)std::calloc(m->triangle_count, sizeof(HostMeshTriangle));
  m->display_lists = (HostMeshDisplayList*)std::calloc(m->display_list_count, sizeof(HostMeshDisplayList));
  m->limbs = (HostMeshLimb*)std::calloc(m->limb_count, sizeof(HostMeshLimb));
  m->poses = (HostMeshPose*)std::calloc(at_least_one(m->pose_count), sizeof(HostMeshPose));
  m->limb_order = (uint32_t*)std::calloc(m->limb_count, sizeof(uint32_t));
  m->texel_pool = (uint32_t*)std::calloc(at_least_one(texel_count), sizeof(uint32_t));
  m->rotation_pool = (float*)std::calloc(at_least_one(rot_count), sizeof(float));
  if (!m->textures || !m->materials || !m->triangles || !m->display_lists || !m->limbs || !m->poses ||
      !m->limb_order || !m->texel_pool || !m->rotation_pool)
    return fail(m, message, "host_mesh: out of memory");
  for (uint64_t i = 0; i < texel_count; ++i) m->texel_pool[i] = rd32(b + texel_off + 4 * i);
  for (uint64_t i = 0; i < rot_count; ++i) m->rotation_pool[i] = rdf(b + rot_off + 4 * i);

  for (uint32_t i = 0; i < m->texture_count; ++i) {
    const uint8_t* r = b + off[0] + kTextureRec * i;
    HostMeshTexture& t = m->textures[i];
    t.width = rd16(r);
    t.height = rd16(r + 2);
    t.wrap_s = r[4];
    t.wrap_t = r[5];
    t.mask_s = r[6];
    t.mask_t = r[7];
    uint64_t first = rd32(r + 8);
    if (t.width < 1 || t.width > 1024 || t.height < 1 || t.height > 1024 || t.wrap_s > 2 || t.wrap_t > 2 ||
        t.mask_s > 10 || t.mask_t > 10 || first + (uint64_t)t.width * t.height > texel_count)
      return fail(m, message, "host_mesh: invalid texture record");
    t.texels = m->texel_pool + first;
  }
  for (uint32_t i = 0; i < m->material_count; ++i) {
    const uint8_t* r = b + off[1] + kMaterialRec * i;
    HostMeshMaterial& mt = m->materials[i];
    mt.flags = rd32(r);
    mt.texture = rds32(r + 4);
    std::memcpy(mt.color_a, r + 8, 4);
    std::memcpy(mt.color_b, r + 12, 4);
    bool tex_ok = mt.texture == -1 || (mt.texture >= 0 && (uint32_t)mt.texture < m->texture_count);
    if (!tex_ok || (mt.texture == -1 && (mt.flags & HOST_MESH_TEXTURED)))
      return fail(m, message, "host_mesh: invalid material texture");
  }
  for (uint32_t i = 0; i < m->triangle_count; ++i) {
    const uint8_t* r = b + off[2] + kTriangleRec * i;
    HostMeshTriangle& t = m->triangles[i];
    t.material = rd32(r);
    if (t.material >= m->material_count) return fail(m, message, "host_mesh: triangle material out of range");
    for (int k = 0; k < 3; ++k) {
      const uint8_t* v = r + 4 + 28 * k;
      HostMeshVertex& d = t.v[k];
      d.x = rdf(v);
      d.y = rdf(v + 4);
      d.z = rdf(v + 8);
      d.u = rdf(v + 12);
      d.v = rdf(v + 16);
      d.nx = (int8_t)v[20];
      d.ny = (int8_t)v[21];
      d.nz = (int8_t)v[22];
      d.r = v[24];
      d.g = v[25];
      d.b = v[26];
      d.a = v[27];
      if (!coord_ok(d.x) || !coord_ok(d.y) || !coord_ok(d.z) || !coord_ok(d.u) || !coord_ok(d.v))
        return fail(m, message, "host_mesh: non-finite vertex");
    }
  }
  for (uint32_t i = 0; i < m->display_list_count; ++i) {
    const uint8_t* r = b + off[3] + kListRec * i;
    HostMeshDisplayList& dl = m->display_lists[i];
    std::memcpy(dl.name, r, 32);
    dl.name[31] = 0;
    dl.first_triangle = rd32(r + 32);
    dl.triangle_count = rd32(r + 36);
    if ((uint64_t)dl.first_triangle + dl.triangle_count > m->triangle_count)
      return fail(m, message, "host_mesh: display list range out of bounds");
  }
  for (uint32_t i = 0; i < m->limb_count; ++i) {
    const uint8_t* r = b + off[4] + kLimbRec * i;
    HostMeshLimb& l = m->limbs[i];
    l.parent = rds32(r);
    l.display_list = rds32(r + 4);
    bool ok = (l.parent == -1 || (l.parent >= 0 && (uint32_t)l.parent < m->limb_count && (uint32_t)l.parent != i)) &&
              (l.display_list == -1 || (l.display_list >= 0 && (uint32_t)l.display_list < m->display_list_count));
    for (int k = 0; k < 3; ++k) {
      l.translation[k] = rdf(r + 8 + 4 * k);
      l.rotation[k] = rdf(r + 20 + 4 * k);
      ok = ok && std::isfinite(l.translation[k]) && std::isfinite(l.rotation[k]);
    }
    if (!ok) return fail(m, message, "host_mesh: invalid limb record");
  }
  {
    // Passes in index order place every limb whose parent is placed.
    uint8_t* placed = (uint8_t*)std::calloc(m->limb_count, 1);
    if (!placed) return fail(m, message, "host_mesh: out of memory");
    uint32_t n = 0;
    bool progress = true;
    while (progress && n < m->limb_count) {
      progress = false;
      for (uint32_t i = 0; i < m->limb_count; ++i) {
        if (placed[i]) continue;
        int32_t p = m->limbs[i].parent;
        if (p == -1 || placed[p]) {
          placed[i] = 1;
          m->limb_order[n++] = i;
          progress = true;
        }
      }
    }
    std::free(placed);
    if (n != m->limb_count) return fail(m, message, "host_mesh: limb parent cycle");
  }
  for (uint32_t i = 0; i < m->pose_count; ++i) {
    const uint8_t* r = b + off[5] + kPoseRec * i;
    HostMeshPose& p = m->poses[i];
    std::memcpy(p.name, r, 32);
    p.name[31] = 0;
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      p.vector[k] = rdf(r + 32 + 4 * k);
      ok = ok && std::isfinite(p.vector[k]);
    }
    p.first_rotation = rd32(r + 44);
    if (!ok || p.first_rotation % 3 != 0 || (uint64_t)p.first_rotation + 3ull * m->limb_count > rot_count)
      return fail(m, message, "host_mesh: invalid pose record");
    p.rotations = m->rotation_pool + p.first_rotation;
    for (uint64_t k = 0; k < 3ull * m->limb_count; ++k)
      if (!std::isfinite(p.rotations[k])) return fail(m, message, "host_mesh: non-finite pose rotation");
  }
  compute_bounds(m);
  if (message) *message = nullptr;
  return m;
}

static int32_t find_named(const char (*first)[32], size_t stride, uint32_t count, const char* name) {
  if (!name) return -1;
  size_t len = strnlen(name, 32);
  if (len >= 32) return -1;  // a name the record cannot hold never matches
  const uint8_t* p = (const uint8_t*)first;
  for (uint32_t i = 0; i < count; ++i, p += stride)
    if (std::strncmp((const char*)p, name, 32) == 0) return (int32_t)i;
  return -1;
}

int32_t host_mesh_find_display_list(const HostMesh* m, const char* name) {
  if (!m) return -1;
  return find_named(&m->display_lists[0].name, sizeof(HostMeshDisplayList), m->display_list_count, name);
}

int32_t host_mesh_find_pose(const HostMesh* m, const char* name) {
  if (!m || !m->pose_count) return -1;
  return find_named(&m->poses[0].name, sizeof(HostMeshPose), m->pose_count, name);
}

int host_mesh_display_list_bounds(const HostMesh* m, int32_t index, float* minimum, float* maximum) {
  if (!m || index < 0 || (uint32_t)index >= m->display_list_count) return 0;
  const HostMeshDisplayList& dl = m->display_lists[index];
  if (!dl.triangle_count) return 0;
  float lo[3], hi[3];
  bool first = true;
  for (uint32_t t = dl.first_triangle; t < dl.first_triangle + dl.triangle_count; ++t) {
    for (const HostMeshVertex& v : m->triangles[t].v) {
      const float p[3] = {v.x, v.y, v.z};
      for (int r = 0; r < 3; ++r) {
        if (first || p[r] < lo[r]) lo[r] = p[r];
        if (first || p[r] > hi[r]) hi[r] = p[r];
      }
      first = false;
    }
  }
  if (minimum) std::memcpy(minimum, lo, sizeof lo);
  if (maximum) std::memcpy(maximum, hi, sizeof hi);
  return 1;
}
