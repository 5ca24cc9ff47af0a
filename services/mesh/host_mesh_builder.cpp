// Builder of "N64MESHB" blobs: the tool-side counterpart of the loader.
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "services/mesh/host_mesh.h"

namespace {

struct BuilderTexture {
  uint16_t width, height;
  uint8_t wrap_s, wrap_t, mask_s, mask_t;
  uint32_t first_texel;
};

struct BuilderMaterial {
  uint8_t bytes[16];  // exactly as in the blob
};

struct BuilderTriangle {
  uint32_t material;
  HostMeshVertex v[3];
};

struct BuilderList {
  char name[32];
  uint32_t first_triangle;
  uint32_t triangle_count;
};

struct BuilderPose {
  char name[32];
  float vector[3];
  uint32_t first_rotation;
  uint32_t triple_count;
};

// A growable array: 16 records first (32 when more are needed at once), then doubling.
template <typename T>
struct Grow {
  T* data = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  bool reserve(uint64_t need) {
    if (need <= capacity) return true;
    if (need > 0x7FFFFFFFull) return false;
    uint64_t cap = capacity ? capacity : (need > 16 ? 32 : 16);
    while (cap < need) cap *= 2;
    T* p = (T*)std::realloc(data, cap * sizeof(T));
    if (!p) return false;
    data = p;
    capacity = (uint32_t)cap;
    return true;
  }
  void release() { std::free(data); }
};

void put_u32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

// The output buffer: 4,096 bytes first, doubling whenever a value would not fit.
struct Out {
  uint8_t* data = nullptr;
  uint64_t size = 0, capacity = 0;
  bool failed = false;
  void bytes(const void* src, uint64_t n) {
    if (failed) return;
    if (size + n > capacity) {
      uint64_t cap = capacity ? capacity : 4096;
      while (cap < size + n) cap *= 2;
      uint8_t* p = (uint8_t*)std::realloc(data, cap);
      if (!p) {
        failed = true;
        return;
      }
      data = p;
      capacity = cap;
    }
    std::memcpy(data + size, src, n);
    size += n;
  }
  void u32(uint32_t v) {
    uint8_t b[4];
    put_u32(b, v);
    bytes(b, 4);
  }
  void s32(int32_t v) { u32((uint32_t)v); }
  void f32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    u32(u);
  }
  void u16(uint16_t v) {
    uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
    bytes(b, 2);
  }
};

bool name_equal(const char* a, const char* b) { return std::strncmp(a, b, 32) == 0; }

void store_name(char dst[32], const char* src) {
  std::memset(dst, 0, 32);
  std::strncpy(dst, src, 31);
}

}  // namespace

struct HostMeshBuilder {
  Grow<BuilderTexture> textures;
  Grow<BuilderMaterial> materials;
  Grow<BuilderTriangle> triangles;
  Grow<BuilderList> lists;
  Grow<HostMeshLimb> limbs;
  Grow<BuilderPose> poses;
  Grow<uint32_t> texels;
  Grow<float> rotations;
  int32_t current_list;
  float model_scale;
  uint32_t out_of_memory;
};

HostMeshBuilder* host_mesh_builder_create() {
  HostMeshBuilder* b = (HostMeshBuilder*)std::calloc(1, sizeof(HostMeshBuilder));
  if (!b) return nullptr;
  b->current_list = -1;
  b->model_scale = 1.0f;
  return b;
}

void host_mesh_builder_destroy(HostMeshBuilder* b) {
  if (!b) return;
  b->textures.release();
  b->materials.release();
  b->triangles.release();
  b->lists.release();
  b->limbs.release();
  b->poses.release();
  b->texels.release();
  b->rotations.release();
  std::free(b);
}

int32_t host_mesh_builder_add_texture(HostMeshBuilder* b, uint32_t width, uint32_t height, uint8_t wrap_s,
                                      uint8_t wrap_t, uint8_t mask_s, uint8_t mask_t, const uint32_t* texels) {
  uint16_t w = (uint16_t)width, h = (uint16_t)height;
  if (!b || w < 1 || w > 1024 || h < 1 || h > 1024 || !texels) return -1;
  uint64_t n = (uint64_t)w * h;
  for (uint32_t i = 0; i < b->textures.count; ++i) {
    const BuilderTexture& t = b->textures.data[i];
    if (t.width == w && t.height == h && t.wrap_s == wrap_s && t.wrap_t == wrap_t && t.mask_s == mask_s &&
        t.mask_t == mask_t && std::memcmp(b->texels.data + t.first_texel, texels, n * 4) == 0)
      return (int32_t)i;
  }
  if (!b->texels.reserve(b->texels.count + n) || !b->textures.reserve(b->textures.count + 1ull)) {
    b->out_of_memory = 1;
    return -1;
  }
  BuilderTexture t{w, h, wrap_s, wrap_t, mask_s, mask_t, b->texels.count};
  std::memcpy(b->texels.data + b->texels.count, texels, n * 4);
  b->texels.count += (uint32_t)n;
  b->textures.data[b->textures.count] = t;
  return (int32_t)b->textures.count++;
}

int32_t host_mesh_builder_add_material(HostMeshBuilder* b, uint32_t flags, int32_t texture, const uint32_t* color_a,
                                       const uint32_t* color_b) {
  if (!b) return -1;
  if (flags & HOST_MESH_TEXTURED) {
    if (texture < 0 || (uint32_t)texture >= b->textures.count) return -1;
  } else {
    texture = -1;
  }
  BuilderMaterial m;
  put_u32(m.bytes, flags);
  put_u32(m.bytes + 4, (uint32_t)texture);
  // A colour holds the bytes red, green, blue, alpha in memory order.
  if (color_a) std::memcpy(m.bytes + 8, color_a, 4);
  else std::memset(m.bytes + 8, 0xFF, 4);
  if (color_b) std::memcpy(m.bytes + 12, color_b, 4);
  else std::memset(m.bytes + 12, 0xFF, 4);
  for (uint32_t i = 0; i < b->materials.count; ++i)
    if (std::memcmp(b->materials.data[i].bytes, m.bytes, 16) == 0) return (int32_t)i;
  if (!b->materials.reserve(b->materials.count + 1ull)) {
    b->out_of_memory = 1;
    return -1;
  }
  b->materials.data[b->materials.count] = m;
  return (int32_t)b->materials.count++;
}

int32_t host_mesh_builder_begin_display_list(HostMeshBuilder* b, const char* name) {
  if (!b || !name || !name[0]) return -1;
  for (uint32_t i = 0; i < b->lists.count; ++i)
    if (name_equal(b->lists.data[i].name, name)) return -1;
  if (!b->lists.reserve(b->lists.count + 1ull)) {
    b->out_of_memory = 1;
    return -1;
  }
  BuilderList& l = b->lists.data[b->lists.count];
  store_name(l.name, name);
  l.first_triangle = b->triangles.count;
  l.triangle_count = 0;
  b->current_list = (int32_t)b->lists.count;
  return (int32_t)b->lists.count++;
}

int host_mesh_builder_add_triangle(HostMeshBuilder* b, uint32_t material, const HostMeshVertex* vertices) {
  if (!b || b->current_list < 0 || material >= b->materials.count || !vertices) return 0;
  if (!b->triangles.reserve(b->triangles.count + 1ull)) {
    b->out_of_memory = 1;
    return 0;
  }
  BuilderTriangle& t = b->triangles.data[b->triangles.count++];
  t.material = material;
  std::memcpy(t.v, vertices, sizeof t.v);
  b->lists.data[b->current_list].triangle_count++;
  return 1;
}

int32_t host_mesh_builder_add_limb(HostMeshBuilder* b, int32_t parent, int32_t display_list, const float* translation,
                                   const float* rotation) {
  if (!b || !translation || !rotation) return -1;
  if (display_list != -1 && (display_list < 0 || (uint32_t)display_list >= b->lists.count)) return -1;
  if (!b->limbs.reserve(b->limbs.count + 1ull)) {
    b->out_of_memory = 1;
    return -1;
  }
  HostMeshLimb& l = b->limbs.data[b->limbs.count];
  l.parent = parent;
  l.display_list = display_list;
  std::memcpy(l.translation, translation, sizeof l.translation);
  std::memcpy(l.rotation, rotation, sizeof l.rotation);
  return (int32_t)b->limbs.count++;
}

int32_t host_mesh_builder_add_pose(HostMeshBuilder* b, const char* name, const float* vector, const float* rotations,
                                   uint32_t triple_count) {
  if (!b || !name || !vector || !rotations || triple_count == 0) return -1;
  for (uint32_t i = 0; i < b->poses.count; ++i)
    if (name_equal(b->poses.data[i].name, name)) return -1;
  uint64_t floats = 3ull * triple_count;
  if (!b->rotations.reserve(b->rotations.count + floats) || !b->poses.reserve(b->poses.count + 1ull)) {
    b->out_of_memory = 1;
    return -1;
  }
  BuilderPose& p = b->poses.data[b->poses.count];
  store_name(p.name, name);
  std::memcpy(p.vector, vector, sizeof p.vector);
  p.first_rotation = b->rotations.count;
  p.triple_count = triple_count;
  std::memcpy(b->rotations.data + b->rotations.count, rotations, floats * 4);
  b->rotations.count += (uint32_t)floats;
  return (int32_t)b->poses.count++;
}

void host_mesh_builder_set_model_scale(HostMeshBuilder* b, float scale) {
  if (b && scale > 0) b->model_scale = scale;
}

int host_mesh_builder_finish(HostMeshBuilder* b, uint8_t** blob, uint64_t* size, const char** message) {
  auto failed = [&](const char* text) {
    if (message) *message = text;
    return 0;
  };
  if (!b || !blob || !size) return failed("builder: bad arguments");
  if (b->out_of_memory) return failed("builder: out of memory during construction");
  if (!b->triangles.count || !b->lists.count || !b->limbs.count || !b->materials.count)
    return failed("builder: empty mesh");
  if (message) *message = nullptr;
  for (uint32_t i = 0; i < b->limbs.count; ++i) {
    int32_t p = b->limbs.data[i].parent;
    if (p < -1 || p >= (int64_t)b->limbs.count || p == (int32_t)i) return failed("builder: limb parent out of range");
  }
  for (uint32_t i = 0; i < b->poses.count; ++i)
    if (b->poses.data[i].triple_count != b->limbs.count) return failed("builder: pose limb count mismatch");

  // Layout in 64 bits: a mesh the loader would refuse for its size is refused here.
  uint64_t tex_off = kHostMeshHeaderSize;
  uint64_t mat_off = tex_off + 12ull * b->textures.count;
  uint64_t tri_off = mat_off + 16ull * b->materials.count;
  uint64_t list_off = tri_off + 88ull * b->triangles.count;
  uint64_t limb_off = list_off + 40ull * b->lists.count;
  uint64_t pose_off = limb_off + 32ull * b->limbs.count;
  uint64_t texel_off = pose_off + 48ull * b->poses.count;
  uint64_t texel_size = 4ull * b->texels.count;
  uint64_t rot_off = texel_off + texel_size;
  uint64_t rot_size = 4ull * b->rotations.count;
  uint64_t total = rot_off + rot_size;
  if (total > kHostMeshMaxBlob) return failed("builder: mesh too large");

  Out o;
  o.bytes("N64MESHB", 8);
  o.u32(1);
  o.u32(b->textures.count);
  o.u32(b->materials.count);
  o.u32(b->triangles.count);
  o.u32(b->lists.count);
  o.u32(b->limbs.count);
  o.u32(b->poses.count);
  o.f32(b->model_scale);
  for (uint64_t v : {tex_off, mat_off, tri_off, list_off, limb_off, pose_off, texel_off, texel_size, rot_off, rot_size,
                     total})
    o.u32((uint32_t)v);
  for (uint32_t i = 0; i < b->textures.count; ++i) {
    const BuilderTexture& t = b->textures.data[i];
    o.u16(t.width);
    o.u16(t.height);
    const uint8_t modes[4] = {t.wrap_s, t.wrap_t, t.mask_s, t.mask_t};
    o.bytes(modes, 4);
    o.u32(t.first_texel);
  }
  for (uint32_t i = 0; i < b->materials.count; ++i) o.bytes(b->materials.data[i].bytes, 16);
  for (uint32_t i = 0; i < b->triangles.count; ++i) {
    const BuilderTriangle& t = b->triangles.data[i];
    o.u32(t.material);
    for (const HostMeshVertex& v : t.v) {
      for (float f : {v.x, v.y, v.z, v.u, v.v}) o.f32(f);
      o.u32((uint32_t)(uint8_t)v.nx | (uint32_t)(uint8_t)v.ny << 8 | (uint32_t)(uint8_t)v.nz << 16);
      const uint8_t col[4] = {v.r, v.g, v.b, v.a};
      o.bytes(col, 4);
    }
  }
  for (uint32_t i = 0; i < b->lists.count; ++i) {
    const BuilderList& l = b->lists.data[i];
    o.bytes(l.name, 32);
    o.u32(l.first_triangle);
    o.u32(l.triangle_count);
  }
  for (uint32_t i = 0; i < b->limbs.count; ++i) {
    const HostMeshLimb& l = b->limbs.data[i];
    o.s32(l.parent);
    o.s32(l.display_list);
    for (float f : l.translation) o.f32(f);
    for (float f : l.rotation) o.f32(f);
  }
  for (uint32_t i = 0; i < b->poses.count; ++i) {
    const BuilderPose& p = b->poses.data[i];
    o.bytes(p.name, 32);
    for (float f : p.vector) o.f32(f);
    o.u32(p.first_rotation);
  }
  for (uint32_t i = 0; i < b->texels.count; ++i) o.u32(b->texels.data[i]);
  for (uint32_t i = 0; i < b->rotations.count; ++i) o.f32(b->rotations.data[i]);
  if (o.failed) {
    std::free(o.data);
    return failed("builder: out of memory");
  }
  if (o.size != total) {
    std::free(o.data);
    return failed("builder: size");
  }
  *blob = o.data;
  *size = o.size;
  return 1;
}

uint32_t host_mesh_builder_texture_count(const HostMeshBuilder* b) { return b ? b->textures.count : 0; }
uint32_t host_mesh_builder_material_count(const HostMeshBuilder* b) { return b ? b->materials.count : 0; }
uint32_t host_mesh_builder_triangle_count(const HostMeshBuilder* b) { return b ? b->triangles.count : 0; }
uint32_t host_mesh_builder_display_list_count(const HostMeshBuilder* b) { return b ? b->lists.count : 0; }
uint32_t host_mesh_builder_limb_count(const HostMeshBuilder* b) { return b ? b->limbs.count : 0; }
