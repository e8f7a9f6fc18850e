// The host mesh: builder blobs the loader accepts, the loader's refusals in their order, the
// skeleton, and the software renderer drawing into a small picture (written as PNG and read
// back at chosen pixels).
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/features/host_mesh.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#undef STB_IMAGE_IMPLEMENTATION
#undef STB_IMAGE_STATIC
#undef STB_IMAGE_WRITE_IMPLEMENTATION
#undef STB_IMAGE_WRITE_STATIC

namespace {

HostMeshVertex vtx(float x, float y, float z, float s, float t, uint8_t a = 255) {
  HostMeshVertex v = {x, y, z, s, t, 0, 0, 127, 255, 255, 255, a};
  return v;
}

// A quad from (x0, y0) to (x1, y1) at depth z as two triangles, texture coordinates (0, 0) to
// (smax, tmax); `reverse` flips the winding.
void add_quad(HostMeshBuilder *b, uint32_t material, float x0, float y0, float x1, float y1, float z,
              float smax, float tmax, bool reverse = false) {
  HostMeshVertex a = vtx(x0, y0, z, 0, 0), c = vtx(x1, y0, z, smax, 0), d = vtx(x1, y1, z, smax, tmax),
                 e = vtx(x0, y1, z, 0, tmax);
  if (reverse) {
    ASSERT_EQ(host_mesh_builder_add_triangle(b, material, &a, &d, &c), 1);
    ASSERT_EQ(host_mesh_builder_add_triangle(b, material, &a, &e, &d), 1);
  } else {
    ASSERT_EQ(host_mesh_builder_add_triangle(b, material, &a, &c, &d), 1);
    ASSERT_EQ(host_mesh_builder_add_triangle(b, material, &a, &d, &e), 1);
  }
}

std::vector<uint8_t> finish(HostMeshBuilder *b) {
  uint8_t *blob = nullptr;
  size_t size = 0;
  const char *error = "unset";
  EXPECT_EQ(host_mesh_builder_finish(b, &blob, &size, &error), 1) << (error ? error : "");
  std::vector<uint8_t> out(blob, blob + size);
  free(blob);
  return out;
}

// Finishes and destroys the builder and loads its blob; null when the load fails.
HostMesh *build_and_load(HostMeshBuilder *b) {
  std::vector<uint8_t> blob = finish(b);
  host_mesh_builder_destroy(b);
  return host_mesh_load(blob.data(), blob.size(), nullptr);
}

// One untextured material with `flags`, one triangle in display list "t", one root limb.
HostMesh *triangle_mesh(uint32_t flags, const HostMeshVertex &v0, const HostMeshVertex &v1, const HostMeshVertex &v2) {
  HostMeshBuilder *b = host_mesh_builder_create();
  host_mesh_builder_add_material(b, flags, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "t");
  EXPECT_EQ(host_mesh_builder_add_triangle(b, 0, &v0, &v1, &v2), 1);
  host_mesh_builder_add_limb(b, -1, 0, 0, 0, 0, 0, 0, 0);
  return build_and_load(b);
}

// One textured material over a 4x4 texture of distinct colours, one quad, one limb.
const uint32_t kTexels[16] = {
    0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF001000, 0xFF002000, 0xFF003000, 0xFF004000,
    0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040, 0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040,
};
std::vector<uint8_t> textured_quad_blob(uint32_t flags, uint8_t wrap, float smax, bool reverse = false,
                                        const uint8_t *colour1 = nullptr) {
  HostMeshBuilder *b = host_mesh_builder_create();
  int tex = host_mesh_builder_add_texture(b, 4, 4, wrap, wrap, 0, 0, kTexels);
  int mat = host_mesh_builder_add_material(b, flags | kHostMeshTextured, tex, colour1, nullptr);
  host_mesh_builder_begin_display_list(b, "quad");
  add_quad(b, (uint32_t)mat, 0, 0, 8, 8, 5, smax, smax, reverse);
  host_mesh_builder_add_limb(b, -1, 0, 0, 0, 0, 0, 0, 0);
  std::vector<uint8_t> blob = finish(b);
  host_mesh_builder_destroy(b);
  return blob;
}

void ortho(void *, float x, float y, float, float *ox, float *oy) {
  *ox = x;
  *oy = y;
}

struct Picture {
  int w, h;
  std::vector<uint32_t> px;
  Picture(int w_, int h_, uint32_t fill) : w(w_), h(h_), px((size_t)w_ * h_, fill) {}
  uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
};

int draw(const HostMesh *mesh, Picture *pic, void (*tweak)(HostMeshDrawParams *) = nullptr,
         HostMeshDrawStats *stats = nullptr) {
  HostMeshDrawParams p;
  host_mesh_draw_params_init(&p);
  p.mesh = mesh;
  p.project = ortho;
  p.target = pic->px.data();
  p.target_width = pic->w;
  p.target_height = pic->h;
  p.target_pitch = 4ull * pic->w;
  p.stats = stats;
  if (tweak) tweak(&p);
  return host_mesh_draw(&p);
}

TEST(HostMeshBuilder, MinimalModelHasTheStatedSizeAndLoads) {
  HostMeshBuilder *b = host_mesh_builder_create();
  uint32_t texels[4] = {1, 2, 3, 4};
  EXPECT_EQ(host_mesh_builder_add_texture(b, 2, 2, 0, 0, 0, 0, texels), 0);
  EXPECT_EQ(host_mesh_builder_add_material(b, 1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(host_mesh_builder_begin_display_list(b, "body"), 0);
  HostMeshVertex v0 = vtx(0, 0, 1, 0, 0), v1 = vtx(1, 0, 1, 1, 0), v2 = vtx(0, 1, 1, 0, 1);
  EXPECT_EQ(host_mesh_builder_add_triangle(b, 0, &v0, &v1, &v2), 1);
  EXPECT_EQ(host_mesh_builder_add_limb(b, -1, 0, 1, 2, 3, 0, 0, 0), 0);
  std::vector<uint8_t> blob = finish(b);
  EXPECT_EQ(blob.size(), 84u + 12 + 16 + 88 + 40 + 32 + 4 * 4);
  const char *error = "unset";
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), &error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(m->textures[0].texels[3], 4u);
  EXPECT_EQ(host_mesh_find_display_list(m, "body"), 0);
  EXPECT_EQ(host_mesh_find_pose(m, "any"), -1);
  EXPECT_FLOAT_EQ(m->bounds_min[0], 1.0f);  // the limb's translation moves the rest-pose bounds
  EXPECT_FLOAT_EQ(m->bounds_max[1], 3.0f);
  EXPECT_FLOAT_EQ(m->bounds_max[2], 4.0f);
  float lo[3], hi[3];
  EXPECT_EQ(host_mesh_display_list_bounds(m, 0, lo, hi), 1);
  EXPECT_FLOAT_EQ(hi[0], 1.0f);
  EXPECT_EQ(host_mesh_display_list_bounds(m, 1, lo, hi), 0);
  host_mesh_free(m);
  host_mesh_builder_destroy(b);
}

TEST(HostMeshBuilder, DeduplicatesAndRejects) {
  HostMeshBuilder *b = host_mesh_builder_create();
  uint32_t tex[64];
  for (int i = 0; i < 64; i++) tex[i] = (uint32_t)i;
  EXPECT_EQ(host_mesh_builder_add_texture(b, 8, 8, 0, 0, 0, 0, tex), 0);
  EXPECT_EQ(host_mesh_builder_add_texture(b, 8, 8, 0, 0, 0, 0, tex), 0);
  EXPECT_EQ(host_mesh_builder_add_texture(b, 8, 8, 1, 0, 0, 0, tex), 1);
  tex[5] = 99;
  EXPECT_EQ(host_mesh_builder_add_texture(b, 8, 8, 0, 0, 0, 0, tex), 2);
  EXPECT_EQ(host_mesh_builder_add_texture(b, 1025, 1, 0, 0, 0, 0, tex), -1);
  EXPECT_EQ(host_mesh_builder_texture_count(b), 3);
  EXPECT_EQ(host_mesh_builder_add_material(b, 0, 5, nullptr, nullptr), 0);  // stored with texture -1
  EXPECT_EQ(host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr), 0);
  EXPECT_EQ(host_mesh_builder_add_material(b, 1, 5, nullptr, nullptr), -1);
  HostMeshVertex v = vtx(0, 0, 1, 0, 0);
  EXPECT_EQ(host_mesh_builder_add_triangle(b, 0, &v, &v, &v), 0);  // no display list yet
  EXPECT_EQ(host_mesh_builder_begin_display_list(b, "a"), 0);
  EXPECT_EQ(host_mesh_builder_begin_display_list(b, "a"), -1);
  EXPECT_EQ(host_mesh_builder_begin_display_list(b, ""), -1);
  host_mesh_builder_set_model_scale(b, 0.0f);
  const char *error = nullptr;
  uint8_t *blob;
  size_t size;
  EXPECT_EQ(host_mesh_builder_finish(b, &blob, &size, &error), 0);
  EXPECT_STREQ(error, "builder: empty mesh");
  EXPECT_EQ(host_mesh_builder_finish(b, nullptr, &size, &error), 0);
  EXPECT_STREQ(error, "builder: bad arguments");
  host_mesh_builder_destroy(b);
}

TEST(HostMeshBuilder, LimbParentsAndPoses) {
  auto build = [](int parent0, int parent1, int pose_limbs, const char **error) {
    HostMeshBuilder *b = host_mesh_builder_create();
    host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
    host_mesh_builder_begin_display_list(b, "d");
    HostMeshVertex v0 = vtx(0, 0, 1, 0, 0), v1 = vtx(1, 0, 1, 0, 0), v2 = vtx(0, 1, 1, 0, 0);
    host_mesh_builder_add_triangle(b, 0, &v0, &v1, &v2);
    host_mesh_builder_add_limb(b, parent0, 0, 0, 0, 0, 0, 0, 0);
    if (parent1 != -2) host_mesh_builder_add_limb(b, parent1, -1, 0, 0, 0, 0, 0, 0);
    float rot[6] = {0, 0, 90, 0, 0, 0};
    if (pose_limbs) host_mesh_builder_add_pose(b, "p", rot, pose_limbs, 0, 0, 0);
    uint8_t *blob = nullptr;
    size_t size = 0;
    int ok = host_mesh_builder_finish(b, &blob, &size, error);
    std::vector<uint8_t> out;
    if (ok) out.assign(blob, blob + size);
    free(blob);
    host_mesh_builder_destroy(b);
    return out;
  };
  const char *error = nullptr;
  EXPECT_TRUE(build(0, -2, 0, &error).empty());
  EXPECT_STREQ(error, "builder: limb parent out of range");
  EXPECT_TRUE(build(-1, -1, 1, &error).empty());
  EXPECT_STREQ(error, "builder: pose limb count mismatch");
  std::vector<uint8_t> cycle = build(1, 0, 0, &error);
  ASSERT_FALSE(cycle.empty());
  EXPECT_EQ(host_mesh_load(cycle.data(), cycle.size(), &error), nullptr);
  EXPECT_STREQ(error, "host_mesh: limb parent cycle");
  std::vector<uint8_t> child_first = build(1, -1, 2, &error);
  HostMesh *m = host_mesh_load(child_first.data(), child_first.size(), &error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->limb_order[0], 1u);
  EXPECT_EQ(m->limb_order[1], 0u);
  // Pose 0 turns limb 0 by 90 degrees about z: its point (1, 0, 1) goes to (0, 1, 1).
  HostMeshDrawParams p;
  host_mesh_draw_params_init(&p);
  p.mesh = m;
  p.pose = host_mesh_find_pose(m, "p");
  ASSERT_EQ(p.pose, 0);
  HostMeshLimbMatrix mats[2];
  ASSERT_EQ(host_mesh_pose_matrix(&p, mats), 1);
  EXPECT_NEAR(mats[0].m[0] * 1 + mats[0].m[1] * 0, 0.0f, 1e-6);
  EXPECT_NEAR(mats[0].m[4] * 1 + mats[0].m[5] * 0, 1.0f, 1e-6);
  EXPECT_EQ(mats[0].visible, 1);
  EXPECT_EQ(mats[1].visible, 0);
  float x, y, z;
  EXPECT_EQ(host_mesh_limb_origin(&p, 1, &x, &y, &z), 1);
  EXPECT_EQ(host_mesh_limb_origin(&p, 2, &x, &y, &z), 0);
  host_mesh_free(m);
}

// Without a pose each limb turns by its own rest rotation: local = T x Rz x Ry x Rx, and a child
// composes with its parent. Limb 0 turns 90 degrees about z, limb 1 about x, limb 2 (a child of
// limb 0) about y.
TEST(HostMeshBuilder, RestRotationsComeFromEachLimbsRecord) {
  HostMeshBuilder *b = host_mesh_builder_create();
  host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "d");
  HostMeshVertex v0 = vtx(0, 0, 1, 0, 0), v1 = vtx(1, 0, 1, 0, 0), v2 = vtx(0, 1, 1, 0, 0);
  host_mesh_builder_add_triangle(b, 0, &v0, &v1, &v2);
  host_mesh_builder_add_limb(b, -1, 0, 1, 2, 3, 0, 0, 90);
  host_mesh_builder_add_limb(b, -1, -1, 4, 5, 6, 90, 0, 0);
  host_mesh_builder_add_limb(b, 0, -1, 0, 0, 0, 0, 90, 0);
  HostMesh *m = build_and_load(b);
  ASSERT_NE(m, nullptr);
  HostMeshDrawParams p;
  host_mesh_draw_params_init(&p);
  p.mesh = m;
  HostMeshLimbMatrix mats[3];
  ASSERT_EQ(host_mesh_pose_matrix(&p, mats), 1);
  const float expect[3][12] = {
      {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3},   // Rz(90), at (1, 2, 3)
      {1, 0, 0, 4, 0, 0, -1, 5, 0, 1, 0, 6},   // Rx(90), at (4, 5, 6)
      {0, -1, 0, 1, 0, 0, 1, 2, -1, 0, 0, 3},  // Rz(90) x Ry(90), at its parent's origin
  };
  for (int l = 0; l < 3; l++)
    for (int i = 0; i < 12; i++) EXPECT_NEAR(mats[l].m[i], expect[l][i], 1e-6) << "limb " << l << " element " << i;
  // The rest-pose bounds take limb 0's turn: (1, 0, 1) and (0, 1, 1) go to (1, 3, 4) and (0, 2, 4).
  EXPECT_NEAR(m->bounds_min[0], 0.0f, 1e-6);
  EXPECT_NEAR(m->bounds_max[1], 3.0f, 1e-6);
  host_mesh_free(m);
}

// The limb callback sees every limb in the limb order and may change its display list,
// translation and rotation; its answer is the visibility, and a display list outside
// -1..count-1 after it becomes -1. Limb 0 (display list 0) sits at (1, 2, 3); its child, limb 1
// (display list 1 of 2), at its origin.
struct LimbOverride {
  int display_list;  // kKeep leaves it
  int visibility;
  bool move;
  std::vector<int> seen;
  static constexpr int kKeep = 99;
};
int override_limb_one(void *user, int limb, int *display_list, float translation[3], float rotation[3]) {
  LimbOverride *o = (LimbOverride *)user;
  o->seen.push_back(limb);
  if (limb != 1) return 1;
  if (o->display_list != LimbOverride::kKeep) *display_list = o->display_list;
  if (o->move) {
    translation[0] = 7, translation[1] = 8, translation[2] = 9;
    rotation[0] = 0, rotation[1] = 0, rotation[2] = 90;
  }
  return o->visibility;
}

TEST(HostMeshBuilder, LimbCallbackOverridesEachLimb) {
  HostMeshBuilder *b = host_mesh_builder_create();
  host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  HostMeshVertex v0 = vtx(0, 0, 1, 0, 0), v1 = vtx(1, 0, 1, 0, 0), v2 = vtx(0, 1, 1, 0, 0);
  host_mesh_builder_begin_display_list(b, "a");
  host_mesh_builder_add_triangle(b, 0, &v0, &v1, &v2);
  host_mesh_builder_begin_display_list(b, "b");
  host_mesh_builder_add_triangle(b, 0, &v0, &v2, &v1);
  host_mesh_builder_add_limb(b, -1, 0, 1, 2, 3, 0, 0, 0);
  host_mesh_builder_add_limb(b, 0, 1, 0, 0, 0, 0, 0, 0);
  HostMesh *m = build_and_load(b);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->display_list_count, 2u);
  const struct {
    const char *what;
    int display_list, visibility;
    bool move;
    int want_list, want_visible;
    float origin[3];
  } cases[] = {
      {"the other display list", 0, 1, false, 0, 1, {1, 2, 3}},
      {"hidden by its answer", LimbOverride::kKeep, 0, false, 1, 0, {1, 2, 3}},
      {"the count: one past the end", 2, 1, false, -1, 0, {1, 2, 3}},
      {"below -1", -2, 1, false, -1, 0, {1, 2, 3}},
      {"-1 stays", -1, 1, false, -1, 0, {1, 2, 3}},
      {"moved and turned", LimbOverride::kKeep, 1, true, 1, 1, {8, 10, 12}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    LimbOverride o = {c.display_list, c.visibility, c.move, {}};
    HostMeshDrawParams p;
    host_mesh_draw_params_init(&p);
    p.mesh = m;
    p.limb_callback = override_limb_one;
    p.limb_user = &o;
    HostMeshLimbMatrix mats[2];
    ASSERT_EQ(host_mesh_pose_matrix(&p, mats), 1);
    EXPECT_EQ(o.seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(mats[0].display_list, 0);
    EXPECT_EQ(mats[0].visible, 1);
    EXPECT_EQ(mats[1].display_list, c.want_list);
    EXPECT_EQ(mats[1].visible, c.want_visible);
    EXPECT_NEAR(mats[1].m[3], c.origin[0], 1e-6);
    EXPECT_NEAR(mats[1].m[7], c.origin[1], 1e-6);
    EXPECT_NEAR(mats[1].m[11], c.origin[2], 1e-6);
    // Rz(90) turns the x axis onto y.
    EXPECT_NEAR(mats[1].m[0], c.move ? 0.0f : 1.0f, 1e-6);
    EXPECT_NEAR(mats[1].m[4], c.move ? 1.0f : 0.0f, 1e-6);
  }
  host_mesh_free(m);
}

// ---- the loader's refusals, in order ----
void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}
void putf(std::vector<uint8_t> &b, size_t at, float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  put32(b, at, u);
}
uint32_t get32(const std::vector<uint8_t> &b, size_t at) {
  return (uint32_t)(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24);
}

TEST(HostMeshLoader, RefusalsInOrder) {
  std::vector<uint8_t> good;
  {
    HostMeshBuilder *b = host_mesh_builder_create();
    uint32_t tex[4] = {0, 0, 0, 0};
    host_mesh_builder_add_texture(b, 2, 2, 0, 0, 0, 0, tex);
    host_mesh_builder_add_material(b, 1, 0, nullptr, nullptr);
    host_mesh_builder_begin_display_list(b, "d");
    HostMeshVertex v0 = vtx(0, 0, 1, 0, 0), v1 = vtx(1, 0, 1, 0, 0), v2 = vtx(0, 1, 1, 0, 0);
    host_mesh_builder_add_triangle(b, 0, &v0, &v1, &v2);
    host_mesh_builder_add_limb(b, -1, 0, 0, 0, 0, 0, 0, 0);
    float rot[3] = {0, 0, 0};
    host_mesh_builder_add_pose(b, "p", rot, 1, 0, 0, 0);
    good = finish(b);
    host_mesh_builder_destroy(b);
  }
  const size_t tex = get32(good, 40), mat = get32(good, 44), tri = get32(good, 48), dl = get32(good, 52),
               limb = get32(good, 56), pose = get32(good, 60), rot = get32(good, 72);
  struct Row {
    const char *name;
    void (*mutate)(std::vector<uint8_t> &, const size_t *);
    const char *message;
  };
  const size_t at[7] = {tex, mat, tri, dl, limb, pose, rot};
  const Row rows[] = {
      {"magic", [](std::vector<uint8_t> &b, const size_t *) { b[0] = 'X'; }, "host_mesh: bad magic"},
      {"version", [](std::vector<uint8_t> &b, const size_t *) { put32(b, 8, 2); }, "host_mesh: unsupported version"},
      {"count", [](std::vector<uint8_t> &b, const size_t *) { put32(b, 32, 0x100001); }, "host_mesh: count out of range"},
      {"total", [](std::vector<uint8_t> &b, const size_t *) { put32(b, 80, 99); }, "host_mesh: total_size mismatch"},
      {"scale -0", [](std::vector<uint8_t> &b, const size_t *) { putf(b, 36, -0.0f); }, "host_mesh: bad model_scale"},
      {"scale nan", [](std::vector<uint8_t> &b, const size_t *) { putf(b, 36, NAN); }, "host_mesh: bad model_scale"},
      {"misaligned", [](std::vector<uint8_t> &b, const size_t *) { put32(b, 44, get32(b, 44) + 2); }, "host_mesh: section out of bounds"},
      {"past end", [](std::vector<uint8_t> &b, const size_t *) { put32(b, 76, 4000); }, "host_mesh: section out of bounds"},
      {"height 1025", [](std::vector<uint8_t> &b, const size_t *a) { b[a[0] + 2] = 0x01; b[a[0] + 3] = 0x04; }, "host_mesh: invalid texture record"},
      {"period 11", [](std::vector<uint8_t> &b, const size_t *a) { b[a[0] + 6] = 11; }, "host_mesh: invalid texture record"},
      {"texels past end", [](std::vector<uint8_t> &b, const size_t *a) { put32(b, a[0] + 8, 1); }, "host_mesh: invalid texture record"},
      {"textured without texture", [](std::vector<uint8_t> &b, const size_t *a) { put32(b, a[1] + 4, 0xFFFFFFFF); }, "host_mesh: invalid material texture"},
      {"texture index 1", [](std::vector<uint8_t> &b, const size_t *a) { put32(b, a[1] + 4, 1); }, "host_mesh: invalid material texture"},
      {"triangle material", [](std::vector<uint8_t> &b, const size_t *a) { put32(b, a[2], 1); }, "host_mesh: triangle material out of range"},
      {"vertex 1000001", [](std::vector<uint8_t> &b, const size_t *a) { putf(b, a[2] + 4, 1000001.0f); }, "host_mesh: non-finite vertex"},
      {"display list range", [](std::vector<uint8_t> &b, const size_t *a) { put32(b, a[3] + 36, 2); }, "host_mesh: display list range out of bounds"},
      {"limb self parent", [](std::vector<uint8_t> &b, const size_t *a) { put32(b, a[4], 0); }, "host_mesh: invalid limb record"},
      {"limb nan", [](std::vector<uint8_t> &b, const size_t *a) { putf(b, a[4] + 8, NAN); }, "host_mesh: invalid limb record"},
      {"pose first rotation", [](std::vector<uint8_t> &b, const size_t *a) { put32(b, a[5] + 44, 1); }, "host_mesh: invalid pose record"},
      {"pose rotation inf", [](std::vector<uint8_t> &b, const size_t *a) { putf(b, a[6] + 4, INFINITY); }, "host_mesh: non-finite pose rotation"},
  };
  for (const Row &r : rows) {
    std::vector<uint8_t> b = good;
    r.mutate(b, at);
    const char *error = nullptr;
    EXPECT_EQ(host_mesh_load(b.data(), b.size(), &error), nullptr) << r.name;
    EXPECT_STREQ(error, r.message) << r.name;
  }
  // A vertex coordinate of exactly 1,000,000 is accepted.
  std::vector<uint8_t> b = good;
  putf(b, tri + 4, 1000000.0f);
  HostMesh *m = host_mesh_load(b.data(), b.size(), nullptr);
  EXPECT_NE(m, nullptr);
  host_mesh_free(m);
}

TEST(HostMeshLoader, SizeAndEmptyHeaders) {
  std::vector<uint8_t> h(84, 0);
  memcpy(h.data(), "N64MESHB", 8);
  put32(h, 8, 1);
  putf(h, 36, 1.0f);
  put32(h, 80, 84);
  const char *error = nullptr;
  EXPECT_EQ(host_mesh_load(h.data(), 83, &error), nullptr);
  EXPECT_STREQ(error, "host_mesh: blob missing or implausible size");
  EXPECT_EQ(host_mesh_load(nullptr, 84, &error), nullptr);
  EXPECT_STREQ(error, "host_mesh: blob missing or implausible size");
  EXPECT_EQ(host_mesh_load(h.data(), h.size(), &error), nullptr);
  EXPECT_STREQ(error, "host_mesh: empty mesh");
  putf(h, 36, 1e-40f);  // a positive subnormal scale passes the scale check
  EXPECT_EQ(host_mesh_load(h.data(), h.size(), &error), nullptr);
  EXPECT_STREQ(error, "host_mesh: empty mesh");
  putf(h, 36, 0.0f);
  EXPECT_EQ(host_mesh_load(h.data(), h.size(), &error), nullptr);
  EXPECT_STREQ(error, "host_mesh: bad model_scale");
}

// ---- drawing ----
TEST(HostMeshDraw, WrapCoordinates) {
  struct Row { int coord, n, mode, period, expect; } rows[] = {
      {4, 4, 1, 4, 3}, {5, 4, 1, 4, 2}, {6, 4, 1, 4, 1}, {7, 4, 1, 4, 0}, {8, 4, 1, 4, 0},
      {-1, 4, 0, 4, 3}, {9, 4, 0, 4, 1}, {-3, 4, 2, 4, 0}, {7, 4, 2, 4, 3}, {5, 4, 0, 8, 3},
  };
  for (const Row &r : rows) EXPECT_EQ(host_mesh_wrap_coord(r.coord, r.n, r.mode, r.period), r.expect) << r.coord;
}

TEST(HostMeshDraw, TexturedQuadRepeatsItsTextureAndIsWrittenAsPng) {
  std::vector<uint8_t> blob = textured_quad_blob(0, 0, 8.0f);  // s, t from 0 to 8 over 8 pixels
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), nullptr);
  ASSERT_NE(m, nullptr);
  Picture pic(12, 12, 0xFF000000);
  HostMeshDrawStats stats;
  EXPECT_EQ(draw(m, &pic, nullptr, &stats), 64);
  EXPECT_EQ(stats.triangles_submitted, 2);
  EXPECT_EQ(stats.limbs_drawn, 1);
  EXPECT_EQ(stats.min_x, 0);
  EXPECT_EQ(stats.max_x, 7);

  char path[] = "/tmp/hovra_mesh_XXXXXX.png";
  int fd = mkstemps(path, 4);
  ASSERT_GE(fd, 0);
  close(fd);
  std::vector<uint8_t> rgba(pic.px.size() * 4);
  for (size_t i = 0; i < pic.px.size(); i++) {
    rgba[4 * i] = (uint8_t)(pic.px[i] >> 16);
    rgba[4 * i + 1] = (uint8_t)(pic.px[i] >> 8);
    rgba[4 * i + 2] = (uint8_t)pic.px[i];
    rgba[4 * i + 3] = (uint8_t)(pic.px[i] >> 24);
  }
  ASSERT_NE(stbi_write_png(path, pic.w, pic.h, 4, rgba.data(), pic.w * 4), 0);
  int w, h, n;
  uint8_t *png = stbi_load(path, &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  unlink(path);
  auto rgb = [&](int x, int y) { return (uint32_t)(png[4 * (y * w + x)] << 16 | png[4 * (y * w + x) + 1] << 8 | png[4 * (y * w + x) + 2]); };
  // Pixel centres (x + 0.5) map to texel floor(x + 0.5) repeated every 4 texels.
  EXPECT_EQ(rgb(0, 0), 0x100000u);
  EXPECT_EQ(rgb(3, 0), 0x400000u);
  EXPECT_EQ(rgb(4, 0), 0x100000u);  // repeat
  EXPECT_EQ(rgb(1, 2), 0x000020u);
  EXPECT_EQ(rgb(7, 7), 0x404040u);
  EXPECT_EQ(rgb(9, 9), 0x000000u);  // outside the quad
  stbi_image_free(png);
  host_mesh_free(m);
}

TEST(HostMeshDraw, MirrorWrapAndBackFaceCulling) {
  std::vector<uint8_t> blob = textured_quad_blob(kHostMeshCullBack, 1, 8.0f);
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), nullptr);
  Picture pic(8, 8, 0xFF000000);
  EXPECT_EQ(draw(m, &pic), 64);
  EXPECT_EQ(pic.at(4, 0) & 0xFFFFFF, 0x400000u);  // s = 4 mirrors to column 3
  EXPECT_EQ(pic.at(7, 0) & 0xFFFFFF, 0x100000u);  // s = 7 -> column 0
  host_mesh_free(m);
  std::vector<uint8_t> reversed = textured_quad_blob(kHostMeshCullBack, 1, 8.0f, true);
  m = host_mesh_load(reversed.data(), reversed.size(), nullptr);
  Picture none(8, 8, 0xFF000000);
  EXPECT_EQ(draw(m, &none), 0);
  EXPECT_EQ(draw(m, &none, [](HostMeshDrawParams *p) { p->flip_winding = 1; }), 64);
  host_mesh_free(m);
}

TEST(HostMeshDraw, ClipRectangleAndInvalidParameters) {
  std::vector<uint8_t> blob = textured_quad_blob(0, 0, 4.0f);
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), nullptr);
  Picture pic(8, 8, 0xFF0000FF);
  EXPECT_EQ(draw(m, &pic, [](HostMeshDrawParams *p) { p->clip_x = 2; p->clip_y = 2; p->clip_w = 3; p->clip_h = 3; }), 9);
  EXPECT_EQ(pic.at(1, 1), 0xFF0000FFu);
  EXPECT_EQ(pic.at(5, 5), 0xFF0000FFu);
  EXPECT_NE(pic.at(2, 2), 0xFF0000FFu);
  Picture untouched(8, 8, 0xFF0000FF);
  EXPECT_EQ(draw(m, &untouched, [](HostMeshDrawParams *p) { p->target_pitch = 4; }), 0);
  EXPECT_EQ(draw(m, &untouched, [](HostMeshDrawParams *p) { p->project = nullptr; }), 0);
  EXPECT_EQ(draw(m, &untouched, [](HostMeshDrawParams *p) { p->near_plane = 6.0f; }), 0);  // wholly nearer
  for (uint32_t px : untouched.px) EXPECT_EQ(px, 0xFF0000FFu);
  host_mesh_free(m);
}

TEST(HostMeshDraw, NonFiniteProjectionsDropTheirTriangles) {
  std::vector<uint8_t> blob = textured_quad_blob(0, 0, 4.0f);
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), nullptr);
  Picture pic(8, 8, 0xFF0000FF);
  HostMeshDrawStats stats;
  // Every triangle of the quad has a vertex at x = 8, which this projection cannot place.
  EXPECT_EQ(draw(m, &pic, [](HostMeshDrawParams *p) {
    p->project = [](void *, float x, float y, float, float *ox, float *oy) {
      *ox = x > 4 ? NAN : x;
      *oy = y;
    };
  }, &stats), 0);
  EXPECT_EQ(stats.triangles_submitted, 2);
  EXPECT_EQ(stats.triangles_rasterized, 0);
  for (uint32_t px : pic.px) EXPECT_EQ(px, 0xFF0000FFu);
  host_mesh_free(m);
}

// Bilinear filtering blends the four texels around the sample: texture coordinates 0..4 over 8
// pixels put pixel (1, 1)'s centre at s = t = 0.75, a quarter of the way from texel (0, 0) to
// (1, 1). Red: top row 16 + (32 - 16) / 4 = 20, bottom row 0, so 20 x 3/4 = 15; green: top 0,
// bottom 20, so 20 / 4 = 5.
TEST(HostMeshDraw, BilinearBlendsBothTexelRows) {
  std::vector<uint8_t> blob = textured_quad_blob(kHostMeshBilinear, 0, 4.0f);
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), nullptr);
  ASSERT_NE(m, nullptr);
  Picture pic(8, 8, 0xFF000000);
  EXPECT_EQ(draw(m, &pic), 64);
  EXPECT_EQ(pic.at(1, 1), 0xFF0F0500u);
  // Pixel (3, 3): s = t = 1.75, a quarter from texel (1, 1) to (2, 2). Green: top row
  // 32 + 16 / 4 = 36, bottom row 0 -> 27; blue: top 0, bottom 32 + 16 / 4 = 36 -> 9.
  EXPECT_EQ(pic.at(3, 3), 0xFF001B09u);
  host_mesh_free(m);
}

// A triangle with one corner behind the near plane is clipped to a quad (four vertices) and
// drawn as two triangles: corners (0, 0) and (8, 0) at depth 10, (0, 8) at depth 0, near plane
// 5. The edges to the far corner cross the plane at their midpoints, (0, 4) and (4, 4), so the
// pixels drawn are those of rows 0-3 with x + y <= 7: 8 + 7 + 6 + 5.
TEST(HostMeshDraw, NearPlaneClipKeepsAllFourCornersOfTheQuad) {
  const HostMeshVertex a = vtx(0, 0, 10, 0, 0), c = vtx(8, 0, 10, 0, 0), far = vtx(0, 8, 0, 0, 0);
  // The clip walks the corners in order: the fourth vertex is a crossing in the first order and
  // a kept corner in the second.
  const HostMeshVertex orders[2][3] = {{a, c, far}, {a, far, c}};
  for (const auto &o : orders) {
    HostMesh *m = triangle_mesh(0, o[0], o[1], o[2]);
    ASSERT_NE(m, nullptr);
    Picture pic(10, 10, 0xFF000000);
    EXPECT_EQ(draw(m, &pic, [](HostMeshDrawParams *p) { p->near_plane = 5.0f; }), 26);
    for (int y = 0; y < 10; y++)
      for (int x = 0; x < 10; x++)
        EXPECT_EQ(pic.at(x, y) != 0xFF000000u, y < 4 && x + y <= 7) << x << ", " << y;
    host_mesh_free(m);
  }
}

TEST(HostMeshDraw, BlendOverThePicture) {
  const uint8_t half[4] = {255, 255, 255, 128};
  std::vector<uint8_t> blob = textured_quad_blob(kHostMeshBlend | kHostMeshMulAlpha1, 0, 4.0f, false, half);
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), nullptr);
  Picture pic(8, 8, 0xFF000000);
  draw(m, &pic);
  // Off the shared diagonal, pixel (1, 0) shows texel (0, 0), $100000, at alpha 128/255: red
  // goes from 0 to 16 x 128/255 = 8.
  EXPECT_EQ(pic.at(1, 0), 0xFF080000u);
  // On the diagonal both triangles cover the sample: the second blends over the first and
  // writes it opaque, so the full texel shows.
  EXPECT_EQ(pic.at(0, 0), 0xFF100000u);
  host_mesh_free(m);
}

// A blended or additive material over samples nothing covers yet writes its alpha as
// alpha x 255 + 0.5, truncated, and the resolve blends the picture by it: white at alpha a over
// black gives a in every channel. Alpha 0 writes nothing; colour_mult's alpha of 0.5 on an
// opaque material gives 127.5 + 0.5, so 128.
TEST(HostMeshDraw, TransparentWriteKeepsTheMaterialsAlpha) {
  const struct {
    uint32_t flags;
    uint8_t alpha;
    uint32_t pixel;
    int written;
    bool half_mult = false;
  } cases[] = {
      {kHostMeshBlend, 128, 0xFF808080u, 1},    {kHostMeshBlend, 1, 0xFF010101u, 1},
      {kHostMeshBlend, 254, 0xFFFEFEFEu, 1},    {kHostMeshAdditive, 128, 0xFF808080u, 1},
      {kHostMeshAdditive, 77, 0xFF4D4D4Du, 1},  {kHostMeshBlend, 0, 0xFF000000u, 0},
      {kHostMeshBlend, 255, 0xFF808080u, 1, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " alpha " << std::dec << int(c.alpha)
                                    << (c.half_mult ? " at half" : ""));
    const uint8_t white[4] = {255, 255, 255, c.alpha};
    HostMeshBuilder *b = host_mesh_builder_create();
    int mat = host_mesh_builder_add_material(b, kHostMeshMulAlpha1 | c.flags, -1, white, nullptr);
    host_mesh_builder_begin_display_list(b, "q");
    add_quad(b, (uint32_t)mat, 0, 0, 8, 8, 5, 0, 0);
    host_mesh_builder_add_limb(b, -1, 0, 0, 0, 0, 0, 0, 0);
    HostMesh *m = build_and_load(b);
    ASSERT_NE(m, nullptr);
    Picture pic(8, 8, 0xFF000000);
    void (*half)(HostMeshDrawParams *) = [](HostMeshDrawParams *p) { p->colour_mult[3] = 0.5f; };
    int written = draw(m, &pic, c.half_mult ? half : nullptr);
    EXPECT_EQ(written, c.written ? 64 : 0);
    EXPECT_EQ(pic.at(5, 2), c.pixel) << "off the shared diagonal";
    host_mesh_free(m);
  }
}

// Lit shading: intensity = ambient + diffuse x max(0, the normal's cosine to the light), here
// 0.25 + 0.5 x cosine, with the default light (0, 0, -1).
TEST(HostMeshDraw, LitShadingFollowsTheNormal) {
  const struct {
    const char *what;
    int8_t nx, ny, nz;
    uint32_t grey;
  } cases[] = {
      {"facing the light", 0, 0, -127, 191},      // 0.75 x 255 + 0.5
      {"facing away", 0, 0, 127, 64},             // the ambient alone
      {"tilted by 45 degrees", 0, 90, -90, 154},  // 0.25 + 0.5 x 0.7071
      {"edge on", 127, 0, 0, 64},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    HostMeshVertex v[3] = {vtx(0, 0, 5, 0, 0), vtx(8, 0, 5, 0, 0), vtx(0, 8, 5, 0, 0)};
    for (HostMeshVertex &x : v) {
      x.nx = c.nx;
      x.ny = c.ny;
      x.nz = c.nz;
    }
    HostMesh *m = triangle_mesh(kHostMeshLit | kHostMeshVertexColour, v[0], v[1], v[2]);
    ASSERT_NE(m, nullptr);
    Picture pic(8, 8, 0xFF000000);
    draw(m, &pic, [](HostMeshDrawParams *p) {
      p->ambient = 0.25f;
      p->diffuse = 0.5f;
    });
    EXPECT_EQ(pic.at(1, 1), 0xFF000000u | c.grey << 16 | c.grey << 8 | c.grey);
    host_mesh_free(m);
  }
}

// A second quad over samples the first (opaque red, depth 5) covered, at pixel (5, 2) away from
// the quads' shared diagonal. Depth 8 is behind the red one, depth 3 in front.
TEST(HostMeshDraw, LaterQuadOverCoveredSamples) {
  const struct {
    const char *what;
    uint32_t flags;
    uint8_t alpha;
    float z;
    uint32_t pixel;
  } cases[] = {
      {"behind: the depth test keeps red", 0, 255, 8, 0xFFFF0000u},
      {"behind without the depth test", kHostMeshNoDepthTest, 255, 8, 0xFF00FF00u},
      {"in front, half alpha, no blending: written as it is", kHostMeshMulAlpha1, 128, 3, 0xFF00FF00u},
      // red 1 - 128/255 -> 127, green 128/255 -> 128
      {"in front, half alpha, blending over red", kHostMeshMulAlpha1 | kHostMeshBlend, 128, 3, 0xFF7F8000u},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, c.alpha};
    HostMeshBuilder *b = host_mesh_builder_create();
    int first = host_mesh_builder_add_material(b, kHostMeshMulColour1, -1, red, nullptr);
    int second = host_mesh_builder_add_material(b, kHostMeshMulColour1 | c.flags, -1, green, nullptr);
    host_mesh_builder_begin_display_list(b, "q");
    add_quad(b, (uint32_t)first, 0, 0, 8, 8, 5, 0, 0);
    add_quad(b, (uint32_t)second, 0, 0, 8, 8, c.z, 0, 0);
    host_mesh_builder_add_limb(b, -1, 0, 0, 0, 0, 0, 0, 0);
    HostMesh *m = build_and_load(b);
    ASSERT_NE(m, nullptr);
    Picture pic(8, 8, 0xFF000000);
    draw(m, &pic);
    EXPECT_EQ(pic.at(5, 2), c.pixel);
    host_mesh_free(m);
  }
}

TEST(HostMeshDraw, CutoutTakesHardEdgedColour) {
  // A white untextured triangle covering the lower-left half of pixel (0, 0) at supersample 2.
  HostMesh *m = triangle_mesh(0, vtx(0, 0, 5, 0, 0), vtx(1, 1, 5, 0, 0), vtx(0, 1, 5, 0, 0));
  ASSERT_NE(m, nullptr);
  for (int cutout = 0; cutout < 2; cutout++) {
    Picture pic(4, 4, 0x00000000);
    HostMeshDrawParams p;
    host_mesh_draw_params_init(&p);
    p.mesh = m;
    p.project = ortho;
    p.target = pic.px.data();
    p.target_width = p.target_height = 4;
    p.target_pitch = 16;
    p.supersample = 2;
    p.cutout = cutout;
    host_mesh_draw(&p);
    // Samples at (0.25, 0.25) (0.75, 0.25) (0.25, 0.75) (0.75, 0.75): the three on or below the
    // diagonal are covered except (0.75, 0.25).
    if (cutout) EXPECT_EQ(pic.at(0, 0), 0xFFFFFFFFu);
    else EXPECT_EQ(pic.at(0, 0), 0xFFBFBFBFu);  // 0.75 coverage towards white
  }
  host_mesh_free(m);
}

// ---- allocation failures and the skeleton's origins ----

// An allocator that fails its n-th call from the start of a case (0: never).
int g_fail_at = 0, g_calls = 0;
void *failing_calloc(size_t count, size_t size) {
  if (++g_calls == g_fail_at) return nullptr;
  return calloc(count, size);
}

// A model with a texture, a material, a triangle, two limbs and a pose: every array the loader
// makes is non-empty.
std::vector<uint8_t> full_model_blob() {
  HostMeshBuilder *b = host_mesh_builder_create();
  const int tex = host_mesh_builder_add_texture(b, 4, 4, 0, 0, 0, 0, kTexels);
  host_mesh_builder_add_material(b, kHostMeshTextured, tex, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "d");
  HostMeshVertex v0 = vtx(0, 0, 1, 0, 0), v1 = vtx(1, 0, 1, 1, 0), v2 = vtx(0, 1, 1, 0, 1);
  host_mesh_builder_add_triangle(b, 0, &v0, &v1, &v2);
  host_mesh_builder_add_limb(b, -1, 0, 3, 4, 5, 0, 0, 90);
  host_mesh_builder_add_limb(b, 0, -1, 1, 0, 0, 0, 0, 0);
  const float rot[6] = {0, 0, 90, 0, 0, 0};
  host_mesh_builder_add_pose(b, "p", rot, 2, 0, 0, 0);
  std::vector<uint8_t> blob = finish(b);
  host_mesh_builder_destroy(b);
  return blob;
}

// Each allocation of a load failing in turn makes the load fail with its message and keep
// nothing (the leak check sees the rest); past the last allocation the model loads.
TEST(HostMeshLoader, EveryFailedAllocationFailsTheLoad) {
  const std::vector<uint8_t> blob = full_model_blob();
  int n = 1;
  for (; n < 64; n++) {
    SCOPED_TRACE(testing::Message() << "allocation " << n);
    g_calls = 0;
    g_fail_at = n;
    host_mesh_set_calloc_for_tests(failing_calloc);
    const char *error = nullptr;
    HostMesh *m = host_mesh_load(blob.data(), blob.size(), &error);
    const int calls = g_calls;
    host_mesh_set_calloc_for_tests(nullptr);
    if (calls < n) {  // nothing failed: the load went through
      ASSERT_NE(m, nullptr) << (error ? error : "");
      host_mesh_free(m);
      break;
    }
    EXPECT_EQ(m, nullptr);
    EXPECT_STREQ(error, "host_mesh: out of memory");
    host_mesh_free(m);
  }
  EXPECT_GE(n, 12) << "the record, the copy, nine arrays, the limb order pass and the bounds";
  EXPECT_LT(n, 64);
}

// A limb's origin is the last column of its matrix: limb 0 stands at (3, 4, 5) turned 90 degrees
// about z, so its child's (1, 0, 0) lands at (3, 5, 5). A failed allocation answers 0.
TEST(HostMeshDraw, LimbOriginsFollowTheSkeleton) {
  const std::vector<uint8_t> blob = full_model_blob();
  HostMesh *m = host_mesh_load(blob.data(), blob.size(), nullptr);
  ASSERT_NE(m, nullptr);
  HostMeshDrawParams p;
  host_mesh_draw_params_init(&p);
  p.mesh = m;
  const struct {
    int limb;
    float x, y, z;
  } cases[] = {{0, 3, 4, 5}, {1, 3, 5, 5}};
  for (const auto &c : cases) {
    float x = -1, y = -1, z = -1;
    ASSERT_EQ(host_mesh_limb_origin(&p, c.limb, &x, &y, &z), 1) << c.limb;
    EXPECT_NEAR(x, c.x, 1e-5) << c.limb;
    EXPECT_NEAR(y, c.y, 1e-5) << c.limb;
    EXPECT_NEAR(z, c.z, 1e-5) << c.limb;
  }
  p.base_matrix[3] = 10;  // the base matrix moves every limb
  float x = 0;
  ASSERT_EQ(host_mesh_limb_origin(&p, 1, &x, nullptr, nullptr), 1);
  EXPECT_NEAR(x, 13, 1e-5);
  g_calls = 0;
  g_fail_at = 1;
  host_mesh_set_calloc_for_tests(failing_calloc);
  EXPECT_EQ(host_mesh_limb_origin(&p, 1, &x, nullptr, nullptr), 0);
  host_mesh_set_calloc_for_tests(nullptr);
  host_mesh_free(m);
}

// Textures up to 1,024 texels on a side load, with periods up to 10.
TEST(HostMeshLoader, TexturesOfTheLargestSizeLoad) {
  const struct {
    int width, height;
    uint8_t period;
  } cases[] = {{1024, 1, 0}, {1, 1024, 0}, {1024, 1024, 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::vector<uint32_t> texels((size_t)c.width * c.height, 0xFF123456u);
    HostMeshBuilder *b = host_mesh_builder_create();
    ASSERT_EQ(host_mesh_builder_add_texture(b, c.width, c.height, 0, 0, c.period, c.period, texels.data()), 0);
    host_mesh_builder_add_material(b, kHostMeshTextured, 0, nullptr, nullptr);
    host_mesh_builder_begin_display_list(b, "d");
    HostMeshVertex v0 = vtx(0, 0, 1, 0, 0), v1 = vtx(1, 0, 1, 1, 0), v2 = vtx(0, 1, 1, 0, 1);
    host_mesh_builder_add_triangle(b, 0, &v0, &v1, &v2);
    host_mesh_builder_add_limb(b, -1, 0, 0, 0, 0, 0, 0, 0);
    const char *error = nullptr;
    std::vector<uint8_t> blob = finish(b);
    host_mesh_builder_destroy(b);
    HostMesh *m = host_mesh_load(blob.data(), blob.size(), &error);
    ASSERT_NE(m, nullptr) << (error ? error : "");
    EXPECT_EQ(m->textures[0].width, c.width);
    EXPECT_EQ(m->textures[0].height, c.height);
    host_mesh_free(m);
  }
}

// The adders refuse a missing builder or a missing vertex and change nothing.
TEST(HostMeshBuilder, AddersRefuseMissingArguments) {
  HostMeshVertex v = vtx(0, 0, 1, 0, 0);
  EXPECT_EQ(host_mesh_builder_add_triangle(nullptr, 0, &v, &v, &v), 0);
  EXPECT_EQ(host_mesh_builder_add_triangle(nullptr, 0, nullptr, &v, &v), 0);
  EXPECT_EQ(host_mesh_builder_add_texture(nullptr, 4, 4, 0, 0, 0, 0, kTexels), -1);
  EXPECT_EQ(host_mesh_builder_add_material(nullptr, 0, -1, nullptr, nullptr), -1);
  EXPECT_EQ(host_mesh_builder_begin_display_list(nullptr, "d"), -1);
  EXPECT_EQ(host_mesh_builder_add_limb(nullptr, -1, -1, 0, 0, 0, 0, 0, 0), -1);
  HostMeshBuilder *b = host_mesh_builder_create();
  host_mesh_builder_add_material(b, 0, -1, nullptr, nullptr);
  host_mesh_builder_begin_display_list(b, "d");
  const HostMeshVertex *missing[3][3] = {{nullptr, &v, &v}, {&v, nullptr, &v}, {&v, &v, nullptr}};
  for (const auto &m : missing) EXPECT_EQ(host_mesh_builder_add_triangle(b, 0, m[0], m[1], m[2]), 0);
  EXPECT_EQ(host_mesh_builder_triangle_count(b), 0);
  EXPECT_EQ(host_mesh_builder_triangle_count(nullptr), 0);
  host_mesh_builder_destroy(b);
}

}  // namespace
