#include "services/mesh/host_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

HostMeshVertex vtx(float x, float y, float z, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255, uint8_t a = 255,
                   float u = 0, float v = 0) {
  HostMeshVertex out{};
  out.x = x;
  out.y = y;
  out.z = z;
  out.u = u;
  out.v = v;
  out.nz = -127;
  out.r = r;
  out.g = g;
  out.b = b;
  out.a = a;
  return out;
}

std::vector<uint8_t> finish(HostMeshBuilder* b, const char** msg = nullptr) {
  uint8_t* blob = nullptr;
  uint64_t size = 0;
  const char* m = nullptr;
  std::vector<uint8_t> out;
  if (host_mesh_builder_finish(b, &blob, &size, &m)) out.assign(blob, blob + size);
  std::free(blob);
  if (msg) *msg = m;
  return out;
}

const float kZero3[3] = {0, 0, 0};

// One texture (2 x 2), one material, one list with one triangle, one limb, one pose.
std::vector<uint8_t> small_blob() {
  HostMeshBuilder* b = host_mesh_builder_create();
  const uint32_t tex[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  EXPECT_EQ(host_mesh_builder_add_texture(b, 2, 2, 0, 0, 0, 0, tex), 0);
  EXPECT_EQ(host_mesh_builder_add_material(b, HOST_MESH_TEXTURED, 0, nullptr, nullptr), 0);
  EXPECT_EQ(host_mesh_builder_begin_display_list(b, "body"), 0);
  HostMeshVertex v[3] = {vtx(0, 0, 2), vtx(4, 0, 2), vtx(0, 4, 2)};
  EXPECT_EQ(host_mesh_builder_add_triangle(b, 0, v), 1);
  EXPECT_EQ(host_mesh_builder_add_limb(b, -1, 0, kZero3, kZero3), 0);
  const float rot[3] = {10, 20, 30};
  EXPECT_EQ(host_mesh_builder_add_pose(b, "idle", kZero3, rot, 1), 0);
  std::vector<uint8_t> blob = finish(b);
  host_mesh_builder_destroy(b);
  return blob;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
void putf(std::vector<uint8_t>& b, size_t at, float f) { std::memcpy(&b[at], &f, 4); }

std::string load_message(const std::vector<uint8_t>& blob, uint64_t len) {
  const char* msg = "unset";
  HostMesh* m = host_mesh_load(blob.data(), len, &msg);
  host_mesh_free(m);
  return m ? "loaded" : (msg ? msg : "null");
}

// Offsets of the small blob's sections (packed in the builder's order).
constexpr size_t kTex = 84, kMat = 96, kTri = 112, kList = 200, kLimb = 240, kPose = 272, kTotal = 348;

TEST(HostMeshLoader, SmallBlobRoundTrip) {
  std::vector<uint8_t> blob = small_blob();
  ASSERT_EQ(blob.size(), kTotal);
  const char* msg = "unset";
  HostMesh* m = host_mesh_load(blob.data(), blob.size(), &msg);
  ASSERT_NE(m, nullptr) << msg;
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(m->texture_count, 1u);
  EXPECT_EQ(m->textures[0].texels[3], 0xFFA0B0C0u);
  EXPECT_EQ(m->materials[0].texture, 0);
  EXPECT_EQ(m->triangles[0].v[1].x, 4.0f);
  EXPECT_EQ(m->triangles[0].v[1].nz, -127);
  EXPECT_EQ(m->triangles[0].v[1].a, 255);
  EXPECT_EQ(host_mesh_find_display_list(m, "body"), 0);
  EXPECT_EQ(host_mesh_find_pose(m, "idle"), 0);
  EXPECT_EQ(m->poses[0].rotations[2], 30.0f);
  EXPECT_EQ(host_mesh_find_display_list(m, std::string(40, 'b').c_str()), -1);
  EXPECT_EQ(host_mesh_find_display_list(nullptr, "body"), -1);
  float lo[3], hi[3];
  ASSERT_EQ(host_mesh_display_list_bounds(m, 0, lo, hi), 1);
  EXPECT_EQ(hi[0], 4.0f);
  EXPECT_EQ(lo[2], 2.0f);
  EXPECT_EQ(host_mesh_display_list_bounds(m, 1, lo, hi), 0);
  EXPECT_EQ(m->bounds_max[1], 4.0f);
  EXPECT_EQ(m->blob_length, kTotal);
  host_mesh_free(m);
  host_mesh_free(nullptr);
}

TEST(HostMeshLoader, RefusalTable) {
  const std::vector<uint8_t> good = small_blob();
  ASSERT_EQ(good.size(), kTotal);
  struct Row {
    const char* what;
    void (*mutate)(std::vector<uint8_t>&);
    const char* message;
  };
  const Row rows[] = {
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "host_mesh: bad magic"},
      {"version", [](std::vector<uint8_t>& b) { put32(b, 8, 2); }, "host_mesh: unsupported version"},
      {"count", [](std::vector<uint8_t>& b) { put32(b, 32, 0x100001); }, "host_mesh: count out of range"},
      {"total-1", [](std::vector<uint8_t>& b) { put32(b, 80, kTotal - 1); }, "host_mesh: total_size mismatch"},
      {"scale 0", [](std::vector<uint8_t>& b) { putf(b, 36, 0); }, "host_mesh: bad model_scale"},
      {"scale -1", [](std::vector<uint8_t>& b) { putf(b, 36, -1); }, "host_mesh: bad model_scale"},
      {"scale inf", [](std::vector<uint8_t>& b) { putf(b, 36, INFINITY); }, "host_mesh: bad model_scale"},
      {"scale nan", [](std::vector<uint8_t>& b) { putf(b, 36, NAN); }, "host_mesh: bad model_scale"},
      {"misaligned", [](std::vector<uint8_t>& b) { put32(b, 40, 86); }, "host_mesh: section out of bounds"},
      {"past end", [](std::vector<uint8_t>& b) { put32(b, 56, kTotal - 28); }, "host_mesh: section out of bounds"},
      {"pool past end", [](std::vector<uint8_t>& b) { put32(b, 68, 32); }, "host_mesh: section out of bounds"},
      {"huge offset", [](std::vector<uint8_t>& b) { put32(b, 48, 0xFFFFFFFC); }, "host_mesh: section out of bounds"},
      {"no limbs", [](std::vector<uint8_t>& b) { put32(b, 28, 0); }, "host_mesh: empty mesh"},
      {"width 1025", [](std::vector<uint8_t>& b) { b[kTex] = 0x01; b[kTex + 1] = 0x04; }, "host_mesh: invalid texture record"},
      {"wrap 3", [](std::vector<uint8_t>& b) { b[kTex + 4] = 3; }, "host_mesh: invalid texture record"},
      {"mask 11", [](std::vector<uint8_t>& b) { b[kTex + 7] = 11; }, "host_mesh: invalid texture record"},
      {"texel past pool", [](std::vector<uint8_t>& b) { put32(b, kTex + 8, 1); }, "host_mesh: invalid texture record"},
      {"textured none", [](std::vector<uint8_t>& b) { put32(b, kMat + 4, 0xFFFFFFFF); }, "host_mesh: invalid material texture"},
      {"texture 1", [](std::vector<uint8_t>& b) { put32(b, kMat + 4, 1); }, "host_mesh: invalid material texture"},
      {"tri material", [](std::vector<uint8_t>& b) { put32(b, kTri, 1); }, "host_mesh: triangle material out of range"},
      {"vertex 1e6+1", [](std::vector<uint8_t>& b) { putf(b, kTri + 4, 1000001.0f); }, "host_mesh: non-finite vertex"},
      {"vertex nan v", [](std::vector<uint8_t>& b) { putf(b, kTri + 60 + 16, NAN); }, "host_mesh: non-finite vertex"},
      {"list range", [](std::vector<uint8_t>& b) { put32(b, kList + 36, 2); }, "host_mesh: display list range out of bounds"},
      {"list range wrap", [](std::vector<uint8_t>& b) { put32(b, kList + 32, 0xFFFFFFFF); }, "host_mesh: display list range out of bounds"},
      {"own parent", [](std::vector<uint8_t>& b) { put32(b, kLimb, 0); }, "host_mesh: invalid limb record"},
      {"bad list", [](std::vector<uint8_t>& b) { put32(b, kLimb + 4, 1); }, "host_mesh: invalid limb record"},
      {"limb nan", [](std::vector<uint8_t>& b) { putf(b, kLimb + 28, NAN); }, "host_mesh: invalid limb record"},
      {"pose first 1", [](std::vector<uint8_t>& b) { put32(b, kPose + 44, 1); }, "host_mesh: invalid pose record"},
      {"pose vector", [](std::vector<uint8_t>& b) { putf(b, kPose + 32, INFINITY); }, "host_mesh: invalid pose record"},
      {"pose rotation", [](std::vector<uint8_t>& b) { putf(b, kTotal - 4, NAN); }, "host_mesh: non-finite pose rotation"},
      {"vertex 1e6", [](std::vector<uint8_t>& b) { putf(b, kTri + 4, 1000000.0f); }, "loaded"},
      {"untextured tex 0", [](std::vector<uint8_t>& b) { put32(b, kMat, 0); }, "loaded"},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> b = good;
    r.mutate(b);
    EXPECT_EQ(load_message(b, b.size()), r.message) << r.what;
  }
  EXPECT_EQ(load_message(good, 83), "host_mesh: blob missing or implausible size");
  const char* msg = nullptr;
  EXPECT_EQ(host_mesh_load(nullptr, 100, &msg), nullptr);
  EXPECT_STREQ(msg, "host_mesh: blob missing or implausible size");
  // A bare header: all counts 0, all offsets 84.
  std::vector<uint8_t> h(84, 0);
  std::memcpy(h.data(), "N64MESHB", 8);
  put32(h, 8, 1);
  putf(h, 36, 1.0f);
  for (size_t at = 40; at < 80; at += 4) put32(h, at, (at == 68 || at == 76) ? 0 : 84);
  put32(h, 80, 84);
  EXPECT_EQ(load_message(h, h.size()), "host_mesh: empty mesh");
}

TEST(HostMeshLoader, TextureSizeLimitsAndLimbOrder) {
  HostMeshBuilder* b = host_mesh_builder_create();
  std::vector<uint32_t> big(1024 * 1024, 0xFF00FF00);
  ASSERT_EQ(host_mesh_builder_add_texture(b, 1024, 1024, 2, 2, 10, 10, big.data()), 0);
  ASSERT_EQ(host_mesh_builder_add_material(b, 0, 0, nullptr, nullptr), 0);
  ASSERT_EQ(host_mesh_builder_begin_display_list(b, "a"), 0);
  HostMeshVertex v[3] = {vtx(0, 0, 2), vtx(1, 0, 2), vtx(0, 1, 2)};
  ASSERT_EQ(host_mesh_builder_add_triangle(b, 0, v), 1);
  // Children listed first: 0 is a child of 2, 1 a child of 0, 2 a root.
  const float t[3] = {1, 0, 0};
  host_mesh_builder_add_limb(b, 2, -1, t, kZero3);
  host_mesh_builder_add_limb(b, 0, -1, t, kZero3);
  host_mesh_builder_add_limb(b, -1, -1, t, kZero3);
  std::vector<uint8_t> blob = finish(b);
  ASSERT_FALSE(blob.empty());
  HostMesh* m = host_mesh_load(blob.data(), blob.size(), nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->limb_order[0], 2u);
  EXPECT_EQ(m->limb_order[1], 0u);
  EXPECT_EQ(m->limb_order[2], 1u);
  for (int k = 0; k < 3; ++k) {  // no limb places a list: bounds all zero
    EXPECT_EQ(m->bounds_min[k], 0.0f);
    EXPECT_EQ(m->bounds_max[k], 0.0f);
  }
  host_mesh_free(m);
  host_mesh_builder_destroy(b);
}

TEST(HostMeshBuilder, RulesAndMessages) {
  HostMeshBuilder* b = host_mesh_builder_create();
  const uint32_t tex[2] = {1, 2};
  EXPECT_EQ(host_mesh_builder_add_material(b, HOST_MESH_TEXTURED, 0, nullptr, nullptr), -1);
  EXPECT_EQ(host_mesh_builder_add_texture(b, 2, 1, 0, 0, 0, 0, tex), 0);
  EXPECT_EQ(host_mesh_builder_add_texture(b, 2, 1, 0, 0, 0, 0, tex), 0);
  const uint32_t tex2[2] = {1, 3};
  EXPECT_EQ(host_mesh_builder_add_texture(b, 2, 1, 0, 0, 0, 0, tex2), 1);
  EXPECT_EQ(host_mesh_builder_add_texture(b, 0x10002, 1, 0, 0, 0, 0, tex), 0);  // taken as 16 bits: width 2
  EXPECT_EQ(host_mesh_builder_add_texture(b, 1025, 1, 0, 0, 0, 0, tex), -1);
  EXPECT_EQ(host_mesh_builder_texture_count(b), 2u);
  EXPECT_EQ(host_mesh_builder_add_material(b, 0, 5, nullptr, nullptr), 0);
  EXPECT_EQ(host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr), 0);  // same 16 bytes
  HostMeshVertex v[3] = {vtx(0, 0, 2), vtx(1, 0, 2), vtx(0, 1, 2)};
  EXPECT_EQ(host_mesh_builder_add_triangle(b, 0, v), 0);  // no list yet
  std::string name31(31, 'n');
  EXPECT_EQ(host_mesh_builder_begin_display_list(b, (name31 + "tail").c_str()), 0);  // stored as 31 characters
  EXPECT_EQ(host_mesh_builder_begin_display_list(b, name31.c_str()), -1);
  EXPECT_EQ(host_mesh_builder_begin_display_list(b, ""), -1);
  EXPECT_EQ(host_mesh_builder_add_triangle(b, 1, v), 0);  // no such material
  EXPECT_EQ(host_mesh_builder_add_triangle(b, 0, v), 1);
  EXPECT_EQ(host_mesh_builder_add_limb(b, -1, 3, kZero3, kZero3), -1);
  EXPECT_EQ(host_mesh_builder_add_limb(b, 0, 0, kZero3, kZero3), 0);  // own parent: finishing refuses it
  const char* msg = nullptr;
  EXPECT_TRUE(finish(b, &msg).empty());
  EXPECT_STREQ(msg, "builder: limb parent out of range");
  host_mesh_builder_destroy(b);

  b = host_mesh_builder_create();
  EXPECT_TRUE(finish(b, &msg).empty());
  EXPECT_STREQ(msg, "builder: empty mesh");
  host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "x");
  host_mesh_builder_add_triangle(b, 0, v);
  host_mesh_builder_add_limb(b, 1, 0, kZero3, kZero3);
  host_mesh_builder_add_limb(b, 0, -1, kZero3, kZero3);
  const float rot[3] = {0, 0, 0};
  ASSERT_EQ(host_mesh_builder_add_pose(b, "p", kZero3, rot, 1), 0);
  EXPECT_EQ(host_mesh_builder_add_pose(b, "p", kZero3, rot, 1), -1);
  EXPECT_TRUE(finish(b, &msg).empty());
  EXPECT_STREQ(msg, "builder: pose limb count mismatch");
  host_mesh_builder_destroy(b);

  // Two limbs parenting each other pass finishing; the loader refuses the cycle.
  b = host_mesh_builder_create();
  host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "x");
  host_mesh_builder_add_triangle(b, 0, v);
  host_mesh_builder_add_limb(b, 1, 0, kZero3, kZero3);
  host_mesh_builder_add_limb(b, 0, -1, kZero3, kZero3);
  host_mesh_builder_set_model_scale(b, 0);
  host_mesh_builder_set_model_scale(b, -2);
  std::vector<uint8_t> blob = finish(b, &msg);
  ASSERT_FALSE(blob.empty());
  EXPECT_EQ(msg, nullptr);
  float scale;
  std::memcpy(&scale, &blob[36], 4);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(load_message(blob, blob.size()), "host_mesh: limb parent cycle");
  EXPECT_EQ(host_mesh_builder_finish(b, nullptr, nullptr, &msg), 0);
  EXPECT_STREQ(msg, "builder: bad arguments");
  host_mesh_builder_destroy(b);
}

TEST(HostMeshBuilder, MinimalBlobIs260BytesAndLoads) {
  HostMeshBuilder* b = host_mesh_builder_create();
  host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "x");
  HostMeshVertex v[3] = {vtx(0, 0, 2), vtx(1, 0, 2), vtx(0, 1, 2)};
  host_mesh_builder_add_triangle(b, 0, v);
  host_mesh_builder_add_limb(b, -1, 0, kZero3, kZero3);
  std::vector<uint8_t> blob = finish(b);
  EXPECT_EQ(blob.size(), 260u);
  EXPECT_EQ(load_message(blob, blob.size()), "loaded");
  host_mesh_builder_destroy(b);
}

TEST(HostMeshBuilder, RefusesAMeshAboveTheLoadersCap) {
  HostMeshBuilder* b = host_mesh_builder_create();
  std::vector<uint32_t> tex(1024 * 1024);
  for (uint32_t i = 0; i < 17; ++i) {  // 17 distinct 4 MiB textures: more than 64 MiB of texels
    tex[0] = i;
    ASSERT_EQ(host_mesh_builder_add_texture(b, 1024, 1024, 0, 0, 0, 0, tex.data()), (int32_t)i);
  }
  host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "x");
  HostMeshVertex v[3] = {vtx(0, 0, 2), vtx(1, 0, 2), vtx(0, 1, 2)};
  host_mesh_builder_add_triangle(b, 0, v);
  host_mesh_builder_add_limb(b, -1, 0, kZero3, kZero3);
  const char* msg = nullptr;
  EXPECT_TRUE(finish(b, &msg).empty());
  EXPECT_STREQ(msg, "builder: mesh too large");
  host_mesh_builder_destroy(b);
}

// --- rasterizer ---

void ortho(void*, float x, float y, float, float* sx, float* sy) {
  *sx = x;
  *sy = y;
}

struct Scene {
  HostMeshBuilder* b = host_mesh_builder_create();
  HostMesh* mesh = nullptr;
  ~Scene() {
    host_mesh_free(mesh);
    host_mesh_builder_destroy(b);
  }
  void quad(uint32_t material, float x0, float y0, float x1, float y1, float z, HostMeshVertex tmpl) {
    HostMeshVertex a = tmpl, c = tmpl, d = tmpl, e = tmpl;
    a.x = x0, a.y = y0, c.x = x1, c.y = y0, d.x = x1, d.y = y1, e.x = x0, e.y = y1;
    a.z = c.z = d.z = e.z = z;
    HostMeshVertex t1[3] = {a, c, d}, t2[3] = {a, d, e};
    ASSERT_EQ(host_mesh_builder_add_triangle(b, material, t1), 1);
    ASSERT_EQ(host_mesh_builder_add_triangle(b, material, t2), 1);
  }
  void load() {
    std::vector<uint8_t> blob = finish(b);
    ASSERT_FALSE(blob.empty());
    const char* msg = nullptr;
    mesh = host_mesh_load(blob.data(), blob.size(), &msg);
    ASSERT_NE(mesh, nullptr) << msg;
  }
};

struct Canvas {
  int w, h;
  std::vector<uint32_t> px;
  Canvas(int w_, int h_, uint32_t fill = 0) : w(w_), h(h_), px((size_t)w_ * h_, fill) {}
  uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
};

HostMeshDrawParams params_for(const HostMesh* m, Canvas& c, int ss = 1) {
  HostMeshDrawParams p;
  host_mesh_draw_params_init(&p);
  p.mesh = m;
  p.project = ortho;
  p.pixels = c.px.data();
  p.stride = (uint64_t)c.w * 4;
  p.width = c.w;
  p.height = c.h;
  p.supersampling = ss;
  return p;
}

TEST(HostMeshDraw, OpaqueQuadAndSharedEdges) {
  Scene s;
  uint32_t m0 = host_mesh_builder_add_material(s.b, HOST_MESH_SHADE, -1, nullptr, nullptr);
  uint32_t add = host_mesh_builder_add_material(s.b, HOST_MESH_ADDITIVE | HOST_MESH_SHADE, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(s.b, "opaque");
  s.quad(m0, 0, 0, 4, 4, 2, vtx(0, 0, 0, 10, 20, 30, 255));
  host_mesh_builder_begin_display_list(s.b, "additive");
  s.quad(add, 0, 0, 4, 4, 2, vtx(0, 0, 0, 100, 0, 0, 255));
  host_mesh_builder_add_limb(s.b, -1, 0, kZero3, kZero3);
  s.load();
  Canvas c(8, 8);
  HostMeshDrawStats st;
  HostMeshDrawParams p = params_for(s.mesh, c);
  p.stats = &st;
  EXPECT_EQ(host_mesh_draw(&p), 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(c.at(x, y), (x < 4 && y < 4) ? 0xFF0A141Eu : 0u) << x << "," << y;
  EXPECT_EQ(st.limbs_drawn, 1);
  EXPECT_EQ(st.triangles_submitted, 2);
  EXPECT_EQ(st.triangles_rasterized, 2);
  EXPECT_EQ(st.min_x, 0);
  EXPECT_EQ(st.max_y, 3);

  // Additive blending shows that pixel centres on the shared diagonal are drawn by both triangles.
  Canvas c2(8, 8);
  HostMeshInstance inst{};
  inst.display_list = 1;
  const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  host_mesh_matrix_compose(inst.matrix, id, 1.0f, nullptr);
  inst.alpha = 1;
  p = params_for(s.mesh, c2);
  p.limb_hook = [](void*, int32_t, int32_t*, float*, float*) { return 0; };  // hide the limb
  p.instances = &inst;
  p.instance_count = 1;
  EXPECT_EQ(host_mesh_draw(&p), 16);
  EXPECT_EQ(c2.at(1, 1), 0xFFC80000u);
  EXPECT_EQ(c2.at(2, 1), 0xFF640000u);
  EXPECT_EQ(c2.at(1, 2), 0xFF640000u);
}

TEST(HostMeshDraw, CoverageAndCutout) {
  Scene s;
  uint32_t red = host_mesh_builder_add_material(s.b, HOST_MESH_SHADE, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(s.b, "half");
  s.quad(red, 0, 0, 0.5f, 1, 2, vtx(0, 0, 0, 255, 0, 0, 255));
  host_mesh_builder_begin_display_list(s.b, "quarter");
  s.quad(red, 0, 0, 0.5f, 0.5f, 2, vtx(0, 0, 0, 255, 0, 0, 255));
  host_mesh_builder_add_limb(s.b, -1, 0, kZero3, kZero3);
  host_mesh_builder_add_limb(s.b, -1, 1, kZero3, kZero3);
  s.load();
  auto draw_list = [&](int list, uint32_t cutout) {
    Canvas c(2, 2);
    HostMeshDrawParams p = params_for(s.mesh, c, 2);
    p.clear_cutout = cutout;
    p.limb_hook_user = &list;
    p.limb_hook = [](void* u, int32_t limb, int32_t*, float*, float*) { return limb == *(int*)u ? 1 : 0; };
    host_mesh_draw(&p);
    return c.at(0, 0);
  };
  EXPECT_EQ(draw_list(0, 0), 0xFF800000u);  // half red
  EXPECT_EQ(draw_list(0, 1), 0xFFFF0000u);  // coverage exactly 0.5 over a clear pixel
  EXPECT_EQ(draw_list(1, 1), 0u);           // below 0.5: left alone
  EXPECT_EQ(draw_list(1, 0), 0xFF400000u);
}

TEST(HostMeshDraw, CullingAndFrontFlag) {
  for (uint32_t flags : {0u, (uint32_t)HOST_MESH_CULL_FRONT, (uint32_t)HOST_MESH_CULL_BACK,
                         (uint32_t)(HOST_MESH_CULL_FRONT | HOST_MESH_CULL_BACK)}) {
    for (uint32_t front : {0u, 1u}) {
      Scene s;
      host_mesh_builder_add_material(s.b, flags, -1, nullptr, nullptr);
      host_mesh_builder_begin_display_list(s.b, "t");
      HostMeshVertex v[3] = {vtx(0, 0, 2), vtx(4, 0, 2), vtx(0, 4, 2)};  // positive area in raster space
      host_mesh_builder_add_triangle(s.b, 0, v);
      host_mesh_builder_add_limb(s.b, -1, 0, kZero3, kZero3);
      s.load();
      Canvas c(6, 6);
      HostMeshDrawParams p = params_for(s.mesh, c);
      p.front = front;
      bool back = front != 0;  // area > 0
      bool removed = ((flags & HOST_MESH_CULL_FRONT) && !back) || ((flags & HOST_MESH_CULL_BACK) && back);
      EXPECT_EQ(host_mesh_draw(&p) > 0, !removed) << flags << " front " << front;
    }
  }
}

TEST(HostMeshDraw, NearPlaneClip) {
  Scene s;
  host_mesh_builder_add_material(s.b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(s.b, "before");
  HostMeshVertex a[3] = {vtx(0, 0, 0.5f), vtx(4, 0, 0.5f), vtx(0, 4, 0.5f)};
  host_mesh_builder_add_triangle(s.b, 0, a);
  host_mesh_builder_begin_display_list(s.b, "crossing");
  HostMeshVertex b[3] = {vtx(0, 0, -2), vtx(4, 0, 3), vtx(0, 4, 3)};  // cut along x + y = 2.4
  host_mesh_builder_add_triangle(s.b, 0, b);
  host_mesh_builder_add_limb(s.b, -1, 0, kZero3, kZero3);
  host_mesh_builder_add_limb(s.b, -1, 1, kZero3, kZero3);
  s.load();
  for (int list : {0, 1}) {
    Canvas c(8, 8);
    HostMeshDrawStats st;
    HostMeshDrawParams p = params_for(s.mesh, c);
    p.stats = &st;
    p.limb_hook_user = &list;
    p.limb_hook = [](void* u, int32_t limb, int32_t*, float*, float*) { return limb == *(int*)u ? 1 : 0; };
    int32_t n = host_mesh_draw(&p);
    if (list == 0) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(st.triangles_rasterized, 0);
    } else {
      EXPECT_GT(n, 0);
      EXPECT_EQ(st.triangles_rasterized, 2);  // the clipped quadrilateral as two triangles
      EXPECT_EQ(c.at(0, 0), 0u);              // the clipped-off corner
    }
  }
}

TEST(HostMeshDraw, TextureSamplingAndWrapModes) {
  const uint32_t row[4] = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040};
  struct Case {
    uint8_t wrap;
    bool bilinear;
    float u;
    uint32_t expect;
  } cases[] = {
      {0, true, 0.5f, 0xFF000010},   // bilinear at a texel centre: exact
      {0, true, 0.0f, 0xFF000028},   // repeat blends the last and first texel
      {1, false, 4.5f, 0xFF000040},  // mirror, period 4: 4 -> 3
      {1, false, 5.5f, 0xFF000030},  // 5 -> 2
      {1, false, 6.5f, 0xFF000020},  // 6 -> 1
      {1, false, 7.5f, 0xFF000010},  // 7 -> 0
      {2, false, -3.0f, 0xFF000010}, // clamp: -3 -> 0
      {0, false, 5.5f, 0xFF000020},  // repeat: 5 -> 1
  };
  for (const Case& k : cases) {
    Scene s;
    ASSERT_EQ(host_mesh_builder_add_texture(s.b, 4, 1, k.wrap, 0, 0, 0, row), 0);
    uint32_t flags = HOST_MESH_TEXTURED | (k.bilinear ? (uint32_t)HOST_MESH_BILINEAR : 0u);
    host_mesh_builder_add_material(s.b, flags, 0, nullptr, nullptr);
    host_mesh_builder_begin_display_list(s.b, "t");
    s.quad(0, 0, 0, 2, 2, 2, vtx(0, 0, 0, 255, 255, 255, 255, k.u, 0.5f));
    host_mesh_builder_add_limb(s.b, -1, 0, kZero3, kZero3);
    s.load();
    Canvas c(2, 2);
    HostMeshDrawParams p = params_for(s.mesh, c);
    host_mesh_draw(&p);
    EXPECT_EQ(c.at(1, 1), k.expect) << "wrap " << (int)k.wrap << " u " << k.u;
  }
}

TEST(HostMeshDraw, AlphaTestAndBlendDepthRules) {
  struct Case {
    uint32_t flags;
    uint8_t alpha;
    bool front_drawn;
    bool back_visible;
  } cases[] = {
      {HOST_MESH_ALPHA_TEST, 125, false, true},  // 0.49: nothing, and no depth
      {HOST_MESH_ALPHA_TEST, 128, true, false},
      {HOST_MESH_BLEND, 0, false, false},  // nothing stored, depth still written
      {HOST_MESH_BLEND | HOST_MESH_NO_DEPTH_WRITE, 0, false, true},
  };
  for (const Case& k : cases) {
    Scene s;
    host_mesh_builder_add_material(s.b, k.flags | HOST_MESH_SHADE, -1, nullptr, nullptr);
    host_mesh_builder_add_material(s.b, HOST_MESH_SHADE, -1, nullptr, nullptr);
    host_mesh_builder_begin_display_list(s.b, "front");
    s.quad(0, 0, 0, 2, 2, 2, vtx(0, 0, 0, 0, 0, 255, k.alpha));
    host_mesh_builder_begin_display_list(s.b, "back");
    s.quad(1, 0, 0, 2, 2, 3, vtx(0, 0, 0, 0, 255, 0, 255));
    host_mesh_builder_add_limb(s.b, -1, 0, kZero3, kZero3);
    host_mesh_builder_add_limb(s.b, -1, 1, kZero3, kZero3);
    s.load();
    Canvas c(2, 2);
    HostMeshDrawParams p = params_for(s.mesh, c);
    host_mesh_draw(&p);
    uint32_t px = c.at(0, 0);
    EXPECT_EQ((px & 0xFF) != 0, k.front_drawn) << std::hex << k.flags << " " << px;
    EXPECT_EQ(((px >> 8) & 0xFF) != 0, k.back_visible) << std::hex << k.flags << " " << px;
  }
}

TEST(HostMeshDraw, InstancesRefusalsAndLimbOrigin) {
  Scene s;
  host_mesh_builder_add_material(s.b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(s.b, "t");
  HostMeshVertex v[3] = {vtx(0, 0, 2), vtx(2, 0, 2), vtx(0, 2, 2)};
  host_mesh_builder_add_triangle(s.b, 0, v);
  const float t[3] = {5, 6, 7};
  const float r[3] = {0, 0, 90};
  host_mesh_builder_add_limb(s.b, -1, -1, t, kZero3);
  host_mesh_builder_add_limb(s.b, 0, -1, t, r);
  s.load();
  std::vector<HostMeshInstance> inst(9);
  const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (auto& i : inst) {
    i.display_list = 0;
    i.alpha = 1;
    host_mesh_matrix_compose(i.matrix, id, 1.0f, nullptr);
  }
  Canvas c(4, 4);
  HostMeshDrawStats st;
  HostMeshDrawParams p = params_for(s.mesh, c);
  p.instances = inst.data();
  p.instance_count = 9;
  p.stats = &st;
  EXPECT_GT(host_mesh_draw(&p), 0);
  EXPECT_EQ(st.triangles_submitted, 8);
  EXPECT_EQ(st.limbs_drawn, 0);
  inst[2].display_list = -1;
  host_mesh_draw(&p);
  EXPECT_EQ(st.triangles_submitted, 7);

  p.stride = 4 * 4 - 1;
  EXPECT_EQ(host_mesh_draw(&p), 0);
  EXPECT_EQ(host_mesh_draw(nullptr), 0);

  // Limb 1 sits at (5,6,7) in limb 0's space, itself at (5,6,7).
  HostMeshDrawParams q = params_for(s.mesh, c);
  float o[3];
  ASSERT_EQ(host_mesh_limb_origin(&q, 1, o), 1);
  EXPECT_FLOAT_EQ(o[0], 10);
  EXPECT_FLOAT_EQ(o[1], 12);
  EXPECT_FLOAT_EQ(o[2], 14);
  EXPECT_EQ(host_mesh_limb_origin(&q, 2, o), 0);
}

}  // namespace
