// Host mesh: a small rigid, hierarchical 3D model carried as one "N64MESHB"
// blob, its loader, a software rasterizer drawing it into 32-bit pixels, and
// a builder writing such blobs.
#pragma once

#include <cstdint>

struct HostMeshVertex {
  float x, y, z;
  float u, v;  // texture coordinates in texels
  int8_t nx, ny, nz;  // unit length = 127
  uint8_t r, g, b, a;
};

struct HostMeshTexture {
  uint16_t width, height;
  uint8_t wrap_s, wrap_t;  // 0 repeat, 1 mirror, 2 clamp
  uint8_t mask_s, mask_t;  // 0-10; period 2^mask when non-zero
  const uint32_t* texels;  // 0xAARRGGBB, row by row
};

struct HostMeshMaterial {
  uint32_t flags;
  int32_t texture;  // -1 for none
  uint8_t color_a[4];  // red, green, blue, alpha
  uint8_t color_b[4];
};

enum : uint32_t {
  HOST_MESH_TEXTURED = 0x0001,
  HOST_MESH_SHADE = 0x0002,
  HOST_MESH_LIT = 0x0004,
  HOST_MESH_COLOR_A = 0x0008,
  HOST_MESH_ALPHA_A = 0x0010,
  HOST_MESH_COLOR_B = 0x0020,
  HOST_MESH_ALPHA_B = 0x0040,
  HOST_MESH_BLEND = 0x0080,
  HOST_MESH_ALPHA_TEST = 0x0100,
  HOST_MESH_CULL_FRONT = 0x0200,
  HOST_MESH_CULL_BACK = 0x0400,
  HOST_MESH_BILINEAR = 0x0800,
  HOST_MESH_NO_DEPTH_WRITE = 0x1000,
  HOST_MESH_NO_DEPTH_TEST = 0x2000,
  HOST_MESH_ADDITIVE = 0x4000,
  HOST_MESH_LERP_AB = 0x8000,
};

struct HostMeshTriangle {
  uint32_t material;
  HostMeshVertex v[3];
};

struct HostMeshDisplayList {
  char name[32];
  uint32_t first_triangle;
  uint32_t triangle_count;
};

struct HostMeshLimb {
  int32_t parent;  // -1 for a root
  int32_t display_list;  // -1 for none
  float translation[3];
  float rotation[3];  // degrees
};

struct HostMeshPose {
  char name[32];
  float vector[3];
  uint32_t first_rotation;  // index into the rotation pool, in floats
  const float* rotations;  // limb-count triples
};

struct HostMesh {
  uint32_t texture_count, material_count, triangle_count, display_list_count, limb_count, pose_count;
  HostMeshTexture* textures;
  HostMeshMaterial* materials;
  HostMeshTriangle* triangles;
  HostMeshDisplayList* display_lists;
  HostMeshLimb* limbs;
  HostMeshPose* poses;
  uint32_t* limb_order;  // every parent before its children
  float model_scale;
  float bounds_min[3];
  float bounds_max[3];
  uint8_t* blob;
  uint64_t blob_length;
  uint32_t* texel_pool;
  float* rotation_pool;
};

constexpr uint64_t kHostMeshHeaderSize = 84;
constexpr uint64_t kHostMeshMaxBlob = 64ull << 20;
constexpr uint32_t kHostMeshMaxCount = 0x100000;

HostMesh* host_mesh_load(const uint8_t* blob, uint64_t length, const char** message);
void host_mesh_free(HostMesh* mesh);
int32_t host_mesh_find_display_list(const HostMesh* mesh, const char* name);
int32_t host_mesh_find_pose(const HostMesh* mesh, const char* name);
int host_mesh_display_list_bounds(const HostMesh* mesh, int32_t index, float* minimum, float* maximum);

// 3-by-4 affine matrices, row-major: a limb's local matrix T x Rz x Ry x Rx
// (degrees), and a product with the implied last row (0, 0, 0, 1).
void host_mesh_limb_matrix_local(const float translation[3], const float rotation[3], float out[12]);
void host_mesh_matrix_mul(const float a[12], const float b[12], float out[12]);

// --- rasterizer ---

struct HostMeshInstance {
  int32_t display_list;
  float matrix[12];
  float alpha;
};

struct HostMeshDrawStats {
  int32_t limbs_drawn;
  int32_t triangles_submitted;
  int32_t triangles_rasterized;
  int32_t pixels_written;
  int32_t min_x, min_y, max_x, max_y;
};

typedef void (*HostMeshProjectFn)(void* user, float x, float y, float z, float* screen_x, float* screen_y);
typedef int (*HostMeshLimbHookFn)(void* user, int32_t limb, int32_t* display_list, float translation[3],
                                  float rotation[3]);

struct HostMeshDrawParams {
  const HostMesh* mesh;
  int32_t pose;
  float root[12];
  HostMeshProjectFn project;
  void* project_user;
  float near_plane;
  HostMeshLimbHookFn limb_hook;
  void* limb_hook_user;
  uint32_t* pixels;
  uint64_t stride;
  int32_t width, height;
  int32_t scissor_x, scissor_y, scissor_width, scissor_height;
  int32_t supersampling;
  uint32_t front;
  float light_dir[3];
  float ambient;
  float diffuse;
  float tint[4];
  uint32_t clear_cutout;
  const HostMeshInstance* instances;
  int32_t instance_count;
  HostMeshDrawStats* stats;
};

void host_mesh_draw_params_init(HostMeshDrawParams* params);
float* host_mesh_matrix_compose(float out[12], const float m[9], float scale, const float* translation);
int host_mesh_limb_origin(const HostMeshDrawParams* params, int32_t limb, float out[3]);
int32_t host_mesh_draw(const HostMeshDrawParams* params);

// --- builder ---

struct HostMeshBuilder;

HostMeshBuilder* host_mesh_builder_create();
void host_mesh_builder_destroy(HostMeshBuilder* b);
int32_t host_mesh_builder_add_texture(HostMeshBuilder* b, uint32_t width, uint32_t height, uint8_t wrap_s,
                                      uint8_t wrap_t, uint8_t mask_s, uint8_t mask_t, const uint32_t* texels);
int32_t host_mesh_builder_add_material(HostMeshBuilder* b, uint32_t flags, int32_t texture, const uint32_t* color_a,
                                       const uint32_t* color_b);
int32_t host_mesh_builder_begin_display_list(HostMeshBuilder* b, const char* name);
int host_mesh_builder_add_triangle(HostMeshBuilder* b, uint32_t material, const HostMeshVertex* vertices);
int32_t host_mesh_builder_add_limb(HostMeshBuilder* b, int32_t parent, int32_t display_list, const float* translation,
                                   const float* rotation);
int32_t host_mesh_builder_add_pose(HostMeshBuilder* b, const char* name, const float* vector, const float* rotations,
                                   uint32_t triple_count);
void host_mesh_builder_set_model_scale(HostMeshBuilder* b, float scale);
int host_mesh_builder_finish(HostMeshBuilder* b, uint8_t** blob, uint64_t* size, const char** message);
uint32_t host_mesh_builder_texture_count(const HostMeshBuilder* b);
uint32_t host_mesh_builder_material_count(const HostMeshBuilder* b);
uint32_t host_mesh_builder_triangle_count(const HostMeshBuilder* b);
uint32_t host_mesh_builder_display_list_count(const HostMeshBuilder* b);
uint32_t host_mesh_builder_limb_count(const HostMeshBuilder* b);
