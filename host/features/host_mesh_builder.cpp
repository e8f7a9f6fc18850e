// The host mesh builder: accumulates textures (de-duplicated), materials (de-duplicated),
// display lists with their runs of triangles, limbs and poses, then lays the blob out in the
// loader's format.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "host/features/host_mesh.h"

namespace {

// A de-duplicated texture: size, wrap modes and periods, with its width * height texels kept in
// the shared texels array from first_texel on; finish writes it out as the 12-byte texture record.
struct BuilderTexture {
  uint16_t width, height;
  uint8_t wrap_s, wrap_t, period_s, period_t;
  uint32_t first_texel;
};
// first_rotation is the float index of this pose's x, y, z triples in the shared rotations array;
// limb_count is only compared with the limb count in finish and is never written to the blob.
struct BuilderPose {
  char name[kHostMeshNameSize];
  float values[3];
  uint32_t first_rotation;
  uint32_t limb_count;
};

// A growable array of T: capacity 16 at first use, doubled until the new count fits.
template <typename T>
struct Grow {
  T *data;
  uint32_t count, capacity;
};
// Makes room for need elements without changing count: capacity 0 and need 40 go 16, 32, then 64.
// A capacity past 32 bits or a failed realloc returns false with data and capacity as they were,
// so the contents survive.
template <typename T>
bool reserve(Grow<T> *g, uint64_t need) {
  if (need <= g->capacity) return true;
  uint64_t cap = g->capacity ? g->capacity : 16;
  while (cap < need) cap *= 2;
  if (cap > 0xFFFFFFFFull) return false;
  T *d = (T *)realloc(g->data, (size_t)cap * sizeof(T));
  if (!d) return false;
  g->data = d;
  g->capacity = (uint32_t)cap;
  return true;
}

}  // namespace

// Triangles go into one array and each display list owns a contiguous run of it, because only the
// list at current_display_list (-1 before any begin) grows. error is sticky: after any failed
// growth, finish refuses the whole mesh.
struct HostMeshBuilder {
  Grow<BuilderTexture> textures;
  Grow<HostMeshMaterial> materials;
  Grow<HostMeshTriangle> triangles;
  Grow<HostMeshDisplayList> display_lists;
  Grow<HostMeshLimb> limbs;
  Grow<BuilderPose> poses;
  Grow<uint32_t> texels;
  Grow<float> rotations;
  int current_display_list;
  float model_scale;
  int error;
};

HostMeshBuilder *host_mesh_builder_create(void) {
  HostMeshBuilder *b = (HostMeshBuilder *)calloc(1, sizeof *b);
  if (!b) return NULL;
  b->current_display_list = -1;
  b->model_scale = 1.0f;
  return b;
}

void host_mesh_builder_destroy(HostMeshBuilder *b) {
  if (!b) return;
  free(b->textures.data);
  free(b->materials.data);
  free(b->triangles.data);
  free(b->display_lists.data);
  free(b->limbs.data);
  free(b->poses.data);
  free(b->texels.data);
  free(b->rotations.data);
  free(b);
}

// Every adder grows through this, so a failure also sets the sticky error even when the caller
// ignores the -1 it gets.
template <typename T>
static int grow_or_flag(HostMeshBuilder *b, Grow<T> *g, uint64_t need) {
  if (reserve(g, need)) return 1;
  b->error = 1;
  return 0;
}

// Sizes are limited to 1..1024, so width * height is at most 1,048,576 and cannot overflow; modes
// and periods are stored unchecked. A texture equal in every field and texel to an earlier one
// returns that index, so adding one 8x8 texture twice gives 0 both times and stores its 64 texels
// once.
int host_mesh_builder_add_texture(HostMeshBuilder *b, int width, int height, uint8_t wrap_s,
                                  uint8_t wrap_t, uint8_t period_s, uint8_t period_t,
                                  const uint32_t *texels) {
  if (!b || !texels || width < 1 || width > 1024 || height < 1 || height > 1024) return -1;
  uint32_t n = (uint32_t)(width * height);
  for (uint32_t i = 0; i < b->textures.count; i++) {
    const BuilderTexture *t = &b->textures.data[i];
    if (t->width == width && t->height == height && t->wrap_s == wrap_s && t->wrap_t == wrap_t &&
        t->period_s == period_s && t->period_t == period_t &&
        memcmp(b->texels.data + t->first_texel, texels, (size_t)n * 4) == 0)
      return (int)i;
  }
  // Both arrays grow before anything is written, so a failure leaves both counts as they were and
  // the texture absent.
  if (!grow_or_flag(b, &b->textures, (uint64_t)b->textures.count + 1) ||
      !grow_or_flag(b, &b->texels, (uint64_t)b->texels.count + n))
    return -1;
  BuilderTexture t = {(uint16_t)width, (uint16_t)height, wrap_s, wrap_t, period_s, period_t, b->texels.count};
  memcpy(b->texels.data + b->texels.count, texels, (size_t)n * 4);
  b->texels.count += n;
  b->textures.data[b->textures.count] = t;
  return (int)b->textures.count++;
}

// Without the textured flag the texture index is forced to -1; with it, it must name an existing
// texture. Missing colours become opaque white. Every field is set before the bytewise comparison,
// so an equal earlier material is reused.
int host_mesh_builder_add_material(HostMeshBuilder *b, uint32_t flags, int texture,
                                   const uint8_t colour1[4], const uint8_t colour2[4]) {
  if (!b) return -1;
  if (!(flags & kHostMeshTextured)) texture = -1;
  else if (texture < 0 || (uint32_t)texture >= b->textures.count) return -1;
  HostMeshMaterial m;
  m.flags = flags;
  m.texture = texture;
  static const uint8_t kWhite[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  memcpy(m.colour1, colour1 ? colour1 : kWhite, 4);
  memcpy(m.colour2, colour2 ? colour2 : kWhite, 4);
  for (uint32_t i = 0; i < b->materials.count; i++)
    if (memcmp(&b->materials.data[i], &m, sizeof m) == 0) return (int)i;
  if (!grow_or_flag(b, &b->materials, (uint64_t)b->materials.count + 1)) return -1;
  b->materials.data[b->materials.count] = m;
  return (int)b->materials.count++;
}

// Opens a list starting at the current end of the triangle array and makes it the one receiving
// triangles, which closes the previous one. NULL, empty and names equal to an existing one in the
// first 32 characters give -1; the name is cut to 31 characters and zero-filled to 32, which
// finish writes verbatim.
int host_mesh_builder_begin_display_list(HostMeshBuilder *b, const char *name) {
  if (!b || !name || !*name) return -1;
  for (uint32_t i = 0; i < b->display_lists.count; i++)
    if (strncmp(b->display_lists.data[i].name, name, kHostMeshNameSize) == 0) return -1;
  if (!grow_or_flag(b, &b->display_lists, (uint64_t)b->display_lists.count + 1)) return -1;
  HostMeshDisplayList d;
  memset(&d, 0, sizeof d);
  strncpy(d.name, name, kHostMeshNameSize - 1);
  d.first = b->triangles.count;
  d.count = 0;
  b->display_lists.data[b->display_lists.count] = d;
  b->current_display_list = (int)b->display_lists.count;
  return (int)b->display_lists.count++;
}

// Needs an open display list and a material already added at this point; the three vertices are
// copied and the open list grows by one.
int host_mesh_builder_add_triangle(HostMeshBuilder *b, uint32_t material, const HostMeshVertex *v0,
                                   const HostMeshVertex *v1, const HostMeshVertex *v2) {
  if (!b || !v0 || !v1 || !v2 || b->current_display_list < 0 || material >= b->materials.count) return 0;
  if (!grow_or_flag(b, &b->triangles, (uint64_t)b->triangles.count + 1)) return 0;
  HostMeshTriangle t;
  t.material = material;
  t.v[0] = *v0;
  t.v[1] = *v1;
  t.v[2] = *v2;
  b->triangles.data[b->triangles.count++] = t;
  b->display_lists.data[b->current_display_list].count++;
  return 1;
}

// The display list must be -1 or an existing list. The parent is checked only in finish, so it may
// name a limb added later.
int host_mesh_builder_add_limb(HostMeshBuilder *b, int parent, int display_list, float tx, float ty,
                               float tz, float rx, float ry, float rz) {
  if (!b || display_list < -1 || display_list >= (int64_t)b->display_lists.count) return -1;
  if (!grow_or_flag(b, &b->limbs, (uint64_t)b->limbs.count + 1)) return -1;
  HostMeshLimb l = {parent, display_list, {tx, ty, tz}, {rx, ry, rz}};
  b->limbs.data[b->limbs.count] = l;
  return (int)b->limbs.count++;
}

// rotations must hold 3 * limb_count floats, and limb_count must equal the limb count when finish
// runs. Every pose adds a multiple of 3 floats, so with 4 limbs the first two poses start at
// floats 0 and 12.
int host_mesh_builder_add_pose(HostMeshBuilder *b, const char *name, const float *rotations,
                               int limb_count, float v0, float v1, float v2) {
  if (!b || !name || !rotations || limb_count < 1) return -1;
  for (uint32_t i = 0; i < b->poses.count; i++)
    if (strncmp(b->poses.data[i].name, name, kHostMeshNameSize) == 0) return -1;
  uint64_t floats = 3ull * (uint64_t)limb_count;
  if (!grow_or_flag(b, &b->poses, (uint64_t)b->poses.count + 1) ||
      !grow_or_flag(b, &b->rotations, b->rotations.count + floats))
    return -1;
  BuilderPose p;
  memset(&p, 0, sizeof p);
  strncpy(p.name, name, kHostMeshNameSize - 1);
  p.values[0] = v0;
  p.values[1] = v1;
  p.values[2] = v2;
  p.first_rotation = b->rotations.count;
  p.limb_count = (uint32_t)limb_count;
  memcpy(b->rotations.data + b->rotations.count, rotations, (size_t)floats * sizeof(float));
  b->rotations.count += (uint32_t)floats;
  b->poses.data[b->poses.count] = p;
  return (int)b->poses.count++;
}

// Zero, negative and NaN scales fail the comparison and are ignored.
void host_mesh_builder_set_model_scale(HostMeshBuilder *b, float scale) {
  if (b && scale > 0.0f) b->model_scale = scale;
}

namespace {
// The blob being written: starts at 4,096 bytes and doubles; after a failed growth every later
// write is skipped.
struct MeshBuf {
  uint8_t *data;
  size_t length, capacity;
  int failed;
};
// Grows to the first doubling (from 4,096) that fits: 4,090 bytes plus an 8-byte write give 8,192.
// After a failed realloc the old block stays and this and every later write is dropped; finish
// frees it.
void mesh_buf_append(MeshBuf *m, const void *bytes, size_t n) {
  if (m->failed) return;
  if (m->length + n > m->capacity) {
    size_t cap = m->capacity ? m->capacity : 4096;
    while (cap < m->length + n) cap *= 2;
    uint8_t *d = (uint8_t *)realloc(m->data, cap);
    if (!d) {
      m->failed = 1;
      return;
    }
    m->data = d;
    m->capacity = cap;
  }
  memcpy(m->data + m->length, bytes, n);
  m->length += n;
}
// Little-endian whatever the host byte order.
void mesh_buf_append_u32(MeshBuf *m, uint32_t v) {
  const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
  mesh_buf_append(m, b, 4);
}
void mesh_buf_append_f32(MeshBuf *m, float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  mesh_buf_append_u32(m, u);
}
void mesh_buf_append_u16(MeshBuf *m, uint16_t v) {
  const uint8_t b[2] = {(uint8_t)v, (uint8_t)(v >> 8)};
  mesh_buf_append(m, b, 2);
}
}  // namespace

// On success *blob is a heap block the caller releases with free and *size its length; on any
// refusal neither is touched. Checks come first, then the layout, then the header and sections in
// blob order.
int host_mesh_builder_finish(HostMeshBuilder *b, uint8_t **blob, size_t *size, const char **error) {
  if (error) *error = NULL;
  auto refuse = [&](const char *message) {
    if (error) *error = message;
    return 0;
  };
  if (!b || !blob || !size) return refuse("builder: bad arguments");
  if (b->error) return refuse("builder: out of memory during construction");
  // Textures and poses may be absent; the other four sections each need at least one record.
  if (!b->triangles.count || !b->display_lists.count || !b->limbs.count || !b->materials.count)
    return refuse("builder: empty mesh");
  // Parents are checked once every limb exists: a limb may not be its own parent, and any value
  // other than -1 must be a limb index.
  for (uint32_t i = 0; i < b->limbs.count; i++) {
    int32_t p = b->limbs.data[i].parent;
    if (p == (int32_t)i || p < -1 || p >= (int64_t)b->limbs.count) return refuse("builder: limb parent out of range");
  }
  for (uint32_t i = 0; i < b->poses.count; i++)
    if (b->poses.data[i].limb_count != b->limbs.count) return refuse("builder: pose limb count mismatch");

  // Sections follow the 84-byte header back to back, with record sizes texture 12, material 16,
  // triangle 88 (4 plus three 28-byte vertices), display list 40, limb 32 and pose 48. One 8x8
  // texture, one material, two triangles, one list, one limb and no pose give offsets 84, 96, 112,
  // 288 and 328, the pose and texel sections at 360, and a total of 616.
  uint64_t off[8], sz[8];
  const uint64_t records[6] = {b->textures.count, b->materials.count, b->triangles.count,
                               b->display_lists.count, b->limbs.count, b->poses.count};
  static const uint64_t kRecord[6] = {12, 16, 88, 40, 32, 48};
  uint64_t at = kHostMeshHeaderSize;
  for (int i = 0; i < 6; i++) {
    off[i] = at;
    sz[i] = records[i] * kRecord[i];
    at += sz[i];
  }
  off[6] = at;
  sz[6] = 4ull * b->texels.count;
  at += sz[6];
  off[7] = at;
  sz[7] = 4ull * b->rotations.count;
  at += sz[7];
  uint64_t total = at;
  // The header stores the offsets and the total as 32-bit words.
  if (total > 0xFFFFFFFFull) return refuse("builder: size");

  MeshBuf m = {NULL, 0, 0, 0};
  mesh_buf_append(&m, "N64MESHB", 8);
  mesh_buf_append_u32(&m, 1);
  for (int i = 0; i < 6; i++) mesh_buf_append_u32(&m, (uint32_t)records[i]);
  mesh_buf_append_f32(&m, b->model_scale);
  for (int i = 0; i < 6; i++) mesh_buf_append_u32(&m, (uint32_t)off[i]);
  mesh_buf_append_u32(&m, (uint32_t)off[6]);
  mesh_buf_append_u32(&m, (uint32_t)sz[6]);
  mesh_buf_append_u32(&m, (uint32_t)off[7]);
  mesh_buf_append_u32(&m, (uint32_t)sz[7]);
  mesh_buf_append_u32(&m, (uint32_t)total);
  for (uint32_t i = 0; i < b->textures.count; i++) {
    const BuilderTexture *t = &b->textures.data[i];
    mesh_buf_append_u16(&m, t->width);
    mesh_buf_append_u16(&m, t->height);
    const uint8_t modes[4] = {t->wrap_s, t->wrap_t, t->period_s, t->period_t};
    mesh_buf_append(&m, modes, 4);
    mesh_buf_append_u32(&m, t->first_texel);
  }
  for (uint32_t i = 0; i < b->materials.count; i++) {
    const HostMeshMaterial *mat = &b->materials.data[i];
    mesh_buf_append_u32(&m, mat->flags);
    // -1 is written as 0xFFFFFFFF through the cast; limb parents and display lists below use the
    // same encoding.
    mesh_buf_append_u32(&m, (uint32_t)mat->texture);
    mesh_buf_append(&m, mat->colour1, 4);
    mesh_buf_append(&m, mat->colour2, 4);
  }
  for (uint32_t i = 0; i < b->triangles.count; i++) {
    const HostMeshTriangle *t = &b->triangles.data[i];
    mesh_buf_append_u32(&m, t->material);
    for (int k = 0; k < 3; k++) {
      const HostMeshVertex *v = &t->v[k];
      const float f[5] = {v->x, v->y, v->z, v->s, v->t};
      for (float x : f) mesh_buf_append_f32(&m, x);
      const uint8_t normal[4] = {(uint8_t)v->nx, (uint8_t)v->ny, (uint8_t)v->nz, 0};
      mesh_buf_append(&m, normal, 4);
      const uint8_t colour[4] = {v->r, v->g, v->b, v->a};
      mesh_buf_append(&m, colour, 4);
    }
  }
  for (uint32_t i = 0; i < b->display_lists.count; i++) {
    const HostMeshDisplayList *d = &b->display_lists.data[i];
    mesh_buf_append(&m, d->name, kHostMeshNameSize);
    mesh_buf_append_u32(&m, d->first);
    mesh_buf_append_u32(&m, d->count);
  }
  for (uint32_t i = 0; i < b->limbs.count; i++) {
    const HostMeshLimb *l = &b->limbs.data[i];
    mesh_buf_append_u32(&m, (uint32_t)l->parent);
    mesh_buf_append_u32(&m, (uint32_t)l->display_list);
    for (float x : l->translation) mesh_buf_append_f32(&m, x);
    for (float x : l->rotation) mesh_buf_append_f32(&m, x);
  }
  for (uint32_t i = 0; i < b->poses.count; i++) {
    const BuilderPose *p = &b->poses.data[i];
    mesh_buf_append(&m, p->name, kHostMeshNameSize);
    for (float x : p->values) mesh_buf_append_f32(&m, x);
    mesh_buf_append_u32(&m, p->first_rotation);
  }
  for (uint32_t i = 0; i < b->texels.count; i++) mesh_buf_append_u32(&m, b->texels.data[i]);
  for (uint32_t i = 0; i < b->rotations.count; i++) mesh_buf_append_f32(&m, b->rotations.data[i]);
  // Appends skip silently after a failure, so this single check covers every write above.
  if (m.failed) {
    free(m.data);
    return refuse("builder: out of memory");
  }
  // Catches any disagreement between the record sizes used for the offsets and the bytes actually
  // written.
  if (m.length != total) {
    free(m.data);
    return refuse("builder: size");
  }
  *blob = m.data;
  *size = m.length;
  return 1;
}

int host_mesh_builder_texture_count(const HostMeshBuilder *b) { return b ? (int)b->textures.count : 0; }
int host_mesh_builder_material_count(const HostMeshBuilder *b) { return b ? (int)b->materials.count : 0; }
int host_mesh_builder_triangle_count(const HostMeshBuilder *b) { return b ? (int)b->triangles.count : 0; }
int host_mesh_builder_display_list_count(const HostMeshBuilder *b) { return b ? (int)b->display_lists.count : 0; }
int host_mesh_builder_limb_count(const HostMeshBuilder *b) { return b ? (int)b->limbs.count : 0; }
