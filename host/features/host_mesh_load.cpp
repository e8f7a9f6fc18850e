// The host mesh loader: validation in a fixed order (the first failure names itself), decoding
// into a HostMesh that owns copies of everything, the limb order, and the skeleton evaluation
// that both the load-time bounds and the renderer use.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "host/features/host_mesh.h"

// Every allocation in this file goes through s_calloc, so tests can make any single allocation
// fail. Blocks are later released with free, so a replacement must return memory that free
// accepts.
static void *default_calloc(size_t count, size_t size) { return calloc(count, size); }
static HostMeshCallocFn *s_calloc = default_calloc;

// Passing NULL puts back the calloc-based default.
void host_mesh_set_calloc_for_tests(HostMeshCallocFn *fn) { s_calloc = fn ? fn : default_calloc; }

// Little-endian read. p[3] is widened to uint32_t before the shift so that bit 31 is never shifted
// into a signed int. For example, bytes 01 02 00 00 give 0x0201.
static inline uint32_t rd32(const uint8_t *p) { return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }
static inline uint16_t rd16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
// Reinterprets the 32 little-endian bits as a float through memcpy rather than a pointer cast.
static inline float rdf(const uint8_t *p) {
  uint32_t u = rd32(p);
  float f;
  memcpy(&f, &u, 4);
  return f;
}

// Also used by fail on half-built meshes. Members not yet allocated are still zero from calloc, so
// freeing them does nothing. Texture texels and pose rotations point into texel_data and
// rotation_data, so they are not freed on their own.
void host_mesh_free(HostMesh *m) {
  if (!m) return;
  free(m->textures);
  free(m->materials);
  free(m->triangles);
  free(m->display_lists);
  free(m->limbs);
  free(m->poses);
  free(m->limb_order);
  free(m->blob);
  free(m->texel_data);
  free(m->rotation_data);
  free(m);
}

// Returns NULL so that each error site can read `return fail(...)`. The message is a string
// literal, and callers keep the pointer.
static HostMesh *fail(HostMesh *m, const char **error, const char *message) {
  host_mesh_free(m);
  if (error) *error = message;
  return NULL;
}

// Each vertex is a 28-byte record: five floats in bytes 0..19, signed normal bytes at 20..22, byte
// 23 not read, then RGBA at 24..27.
static void read_vertex(const uint8_t *p, HostMeshVertex *v) {
  v->x = rdf(p);
  v->y = rdf(p + 4);
  v->z = rdf(p + 8);
  v->s = rdf(p + 12);
  v->t = rdf(p + 16);
  v->nx = (int8_t)p[20];
  v->ny = (int8_t)p[21];
  v->nz = (int8_t)p[22];
  v->r = p[24];
  v->g = p[25];
  v->b = p[26];
  v->a = p[27];
}

// Only the position and texture coordinates are checked, because normals and colours are bytes.
// NaN, infinities and any magnitude above 1e6 are rejected.
static int vertex_ok(const HostMeshVertex *v) {
  const float f[5] = {v->x, v->y, v->z, v->s, v->t};
  for (float x : f)
    if (!isfinite(x) || fabsf(x) > 1000000.0f) return 0;
  return 1;
}

// The length is checked before any header byte is read. The blob is then copied, so the caller's
// buffer is not referenced after return. Header layout: magic at 0, version at 8, six counts at
// 12..35, scale at 36, six section offsets at 40..63, texel offset and size at 64..71, rotation
// offset and size at 72..79, and total size at 80.
HostMesh *host_mesh_load(const void *blob_in, size_t length, const char **error) {
  // Cleared first so that a successful load leaves *error as NULL.
  if (error) *error = NULL;
  if (!blob_in || length < kHostMeshHeaderSize || length > kHostMeshMaxBlob)
    return fail(NULL, error, "host_mesh: blob missing or implausible size");
  HostMesh *m = (HostMesh *)s_calloc(1, sizeof *m);
  if (!m) return fail(NULL, error, "host_mesh: out of memory");
  m->blob = (uint8_t *)s_calloc(length, 1);
  if (!m->blob) return fail(m, error, "host_mesh: out of memory");
  memcpy(m->blob, blob_in, length);
  m->blob_length = length;
  const uint8_t *b = m->blob;
  if (memcmp(b, "N64MESHB", 8) != 0) return fail(m, error, "host_mesh: bad magic");
  if (rd32(b + 8) != 1) return fail(m, error, "host_mesh: unsupported version");
  uint32_t counts[6];
  for (int i = 0; i < 6; i++) {
    counts[i] = rd32(b + 12 + 4 * i);
    if (counts[i] > kHostMeshMaxCount) return fail(m, error, "host_mesh: count out of range");
  }
  // The declared total must equal the given length exactly, not merely fit inside it.
  if (rd32(b + 80) != length) return fail(m, error, "host_mesh: total_size mismatch");
  float scale = rdf(b + 36);
  // Written as !(scale > 0) so that NaN, which fails every comparison, is rejected along with zero
  // and negatives.
  if (!(scale > 0.0f) || !isfinite(scale)) return fail(m, error, "host_mesh: bad model_scale");

  // Sections: textures, materials, triangles, display lists, limbs, poses (by record size),
  // then texels and rotations (by byte size).
  static const uint32_t kRecord[6] = {12, 16, 88, 40, 32, 48};
  uint32_t offset[8];
  uint64_t size[8];
  for (int i = 0; i < 6; i++) {
    offset[i] = rd32(b + 40 + 4 * i);
    // The byte size is computed in 64 bits so that count × record size cannot wrap. For example, 3
    // triangles × 88 gives 264 bytes.
    size[i] = (uint64_t)counts[i] * kRecord[i];
  }
  offset[6] = rd32(b + 64);
  size[6] = rd32(b + 68);
  offset[7] = rd32(b + 72);
  size[7] = rd32(b + 76);
  for (int i = 0; i < 8; i++) {
    // The offset + size sum is done in 64 bits, so an offset near 2^32 cannot wrap past the check.
    // Every section must start 4-byte aligned. The texel and rotation sections must also be whole
    // 32-bit words.
    if (offset[i] % 4 || (uint64_t)offset[i] + size[i] > length || (i >= 6 && size[i] % 4))
      return fail(m, error, "host_mesh: section out of bounds");
  }
  // Materials, triangles, display lists and limbs must be present. Textures and poses may have a
  // count of zero.
  if (!counts[1] || !counts[2] || !counts[3] || !counts[4]) return fail(m, error, "host_mesh: empty mesh");

  uint32_t texel_count = (uint32_t)(size[6] / 4);
  // Rotations are read as xyz triples. A byte size that is not a multiple of 12 leaves its last
  // words unused: 40 bytes gives 3 triples, or 36 bytes.
  uint32_t triple_count = (uint32_t)(size[7] / 12);
  // A zero-sized calloc may return NULL, which the check below would take for out of memory. The
  // optional arrays therefore get at least one element.
  auto at_least_one = [](uint32_t n) { return (size_t)(n ? n : 1); };
  m->textures = (HostMeshTexture *)s_calloc(at_least_one(counts[0]), sizeof *m->textures);
  m->materials = (HostMeshMaterial *)s_calloc(counts[1], sizeof *m->materials);
  m->triangles = (HostMeshTriangle *)s_calloc(counts[2], sizeof *m->triangles);
  m->display_lists = (HostMeshDisplayList *)s_calloc(counts[3], sizeof *m->display_lists);
  m->limbs = (HostMeshLimb *)s_calloc(counts[4], sizeof *m->limbs);
  m->poses = (HostMeshPose *)s_calloc(at_least_one(counts[5]), sizeof *m->poses);
  m->limb_order = (uint32_t *)s_calloc(counts[4], sizeof *m->limb_order);
  m->texel_data = (uint32_t *)s_calloc(at_least_one(texel_count), sizeof *m->texel_data);
  m->rotation_data = (float *)s_calloc(at_least_one(triple_count) * 3, sizeof *m->rotation_data);
  if (!m->textures || !m->materials || !m->triangles || !m->display_lists || !m->limbs ||
      !m->poses || !m->limb_order || !m->texel_data || !m->rotation_data)
    return fail(m, error, "host_mesh: out of memory");
  for (uint32_t i = 0; i < texel_count; i++) m->texel_data[i] = rd32(b + offset[6] + 4 * i);
  for (uint32_t i = 0; i < triple_count * 3; i++) m->rotation_data[i] = rdf(b + offset[7] + 4 * i);

  for (uint32_t i = 0; i < counts[0]; i++) {
    const uint8_t *p = b + offset[0] + 12 * i;
    HostMeshTexture *t = &m->textures[i];
    t->width = rd16(p);
    t->height = rd16(p + 2);
    t->wrap_s = p[4];
    t->wrap_t = p[5];
    t->period_s = p[6];
    t->period_t = p[7];
    uint32_t first = rd32(p + 8);
    // Width and height must be 1..1024, wrap modes at most 2 and periods at most 10. The texel
    // range must fit in the texel section. For example, width 32, height 16 and first 100 need
    // texel_count ≥ 612.
    if (t->width == 0 || t->width > 1024 || t->height == 0 || t->height > 1024 || t->wrap_s > 2 ||
        t->wrap_t > 2 || t->period_s > 10 || t->period_t > 10 ||
        (uint64_t)first + (uint64_t)t->width * t->height > texel_count)
      return fail(m, error, "host_mesh: invalid texture record");
    // Points into texel_data, which the mesh owns. It is not a separate block.
    t->texels = m->texel_data + first;
  }
  for (uint32_t i = 0; i < counts[1]; i++) {
    const uint8_t *p = b + offset[1] + 16 * i;
    HostMeshMaterial *mat = &m->materials[i];
    mat->flags = rd32(p);
    mat->texture = (int32_t)rd32(p + 4);
    memcpy(mat->colour1, p + 8, 4);
    memcpy(mat->colour2, p + 12, 4);
    // -1 means no texture and is allowed only when kHostMeshTextured is clear. The comparison is
    // done in int64, so with zero textures only -1 passes.
    if (mat->texture < -1 || mat->texture >= (int64_t)counts[0] ||
        ((mat->flags & kHostMeshTextured) && mat->texture < 0))
      return fail(m, error, "host_mesh: invalid material texture");
  }
  for (uint32_t i = 0; i < counts[2]; i++) {
    const uint8_t *p = b + offset[2] + 88 * i;
    HostMeshTriangle *t = &m->triangles[i];
    t->material = rd32(p);
    // material is unsigned, so this one comparison also covers values that would be negative as
    // int32.
    if (t->material >= counts[1]) return fail(m, error, "host_mesh: triangle material out of range");
    for (int k = 0; k < 3; k++) {
      // Each triangle record is a 4-byte material index followed by three 28-byte vertices, 88
      // bytes in all.
      read_vertex(p + 4 + 28 * k, &t->v[k]);
      if (!vertex_ok(&t->v[k])) return fail(m, error, "host_mesh: non-finite vertex");
    }
  }
  for (uint32_t i = 0; i < counts[3]; i++) {
    const uint8_t *p = b + offset[3] + 40 * i;
    HostMeshDisplayList *d = &m->display_lists[i];
    // The last byte is forced to NUL, so a full 32-byte name is cut to 31 characters and later
    // strncmp and printing stop inside the record.
    memcpy(d->name, p, kHostMeshNameSize);
    d->name[kHostMeshNameSize - 1] = 0;
    d->first = rd32(p + 32);
    d->count = rd32(p + 36);
    // [first, first + count) must lie within the triangles. A count of zero is accepted, which
    // makes an empty display list.
    if ((uint64_t)d->first + d->count > counts[2])
      return fail(m, error, "host_mesh: display list range out of bounds");
  }
  for (uint32_t i = 0; i < counts[4]; i++) {
    const uint8_t *p = b + offset[4] + 32 * i;
    HostMeshLimb *l = &m->limbs[i];
    l->parent = (int32_t)rd32(p);
    l->display_list = (int32_t)rd32(p + 4);
    // A parent of -1 marks a root, and -1 for display_list means the limb draws nothing.
    // Self-parenting is refused here; longer cycles are caught by the ordering pass below.
    int ok = l->parent != (int32_t)i && l->parent >= -1 && l->parent < (int64_t)counts[4] &&
             l->display_list >= -1 && l->display_list < (int64_t)counts[3];
    for (int k = 0; k < 3; k++) {
      l->translation[k] = rdf(p + 8 + 4 * k);
      l->rotation[k] = rdf(p + 20 + 4 * k);
      ok = ok && isfinite(l->translation[k]) && isfinite(l->rotation[k]);
    }
    if (!ok) return fail(m, error, "host_mesh: invalid limb record");
  }
  {
    // Repeated passes place each limb whose parent is a root or already placed. This gives
    // limb_order, with parents before children, which host_mesh_pose_matrix needs. For example,
    // parents {0:2, 1:-1, 2:1} place 1 and 2 in the first pass and 0 in the second, giving order
    // 1, 2, 0. A pass that places nothing means the rest form a cycle.
    uint8_t *placed = (uint8_t *)s_calloc(counts[4], 1);
    if (!placed) return fail(m, error, "host_mesh: out of memory");
    uint32_t n = 0, roots = 0;
    for (;;) {
      uint32_t before = n;
      for (uint32_t i = 0; i < counts[4]; i++) {
        if (placed[i]) continue;
        int32_t parent = m->limbs[i].parent;
        if (parent == -1 || placed[parent]) {
          placed[i] = 1;
          m->limb_order[n++] = i;
          if (parent == -1) roots++;
        }
      }
      if (n == counts[4] || n == before) break;
    }
    free(placed);
    if (n != counts[4]) return fail(m, error, "host_mesh: limb parent cycle");
    if (roots == 0) return fail(m, error, "host_mesh: no root limb");
  }
  for (uint32_t i = 0; i < counts[5]; i++) {
    const uint8_t *p = b + offset[5] + 48 * i;
    HostMeshPose *pose = &m->poses[i];
    memcpy(pose->name, p, kHostMeshNameSize);
    pose->name[kHostMeshNameSize - 1] = 0;
    int ok = 1;
    for (int k = 0; k < 3; k++) {
      pose->values[k] = rdf(p + 32 + 4 * k);
      ok = ok && isfinite(pose->values[k]);
    }
    pose->first_rotation = rd32(p + 44);
    // Each pose holds one xyz triple per limb, starting on a triple boundary. For example, with 4
    // limbs and 10 triples, first_rotation may be at most 18, since 18 + 12 = 30.
    if (!ok || pose->first_rotation % 3 ||
        (uint64_t)pose->first_rotation + 3ull * counts[4] > 3ull * triple_count)
      return fail(m, error, "host_mesh: invalid pose record");
    pose->rotations = m->rotation_data + pose->first_rotation;
    // Only the rotations that some pose actually covers are checked for finiteness.
    for (uint32_t k = 0; k < 3 * counts[4]; k++)
      if (!isfinite(pose->rotations[k])) return fail(m, error, "host_mesh: non-finite pose rotation");
  }

  // Counts are stored only after every check passes. Until then, fail frees using the zeroed
  // counts, which free never reads.
  m->texture_count = counts[0];
  m->material_count = counts[1];
  m->triangle_count = counts[2];
  m->display_list_count = counts[3];
  m->limb_count = counts[4];
  m->pose_count = counts[5];
  m->model_scale = scale;

  // Bounds are taken in the rest pose: default params give pose -1, an identity base matrix and no
  // limb callback. model_scale is not applied here.
  HostMeshDrawParams params;
  host_mesh_draw_params_init(&params);
  params.mesh = m;
  HostMeshLimbMatrix *mats = (HostMeshLimbMatrix *)s_calloc(m->limb_count, sizeof *mats);
  if (!mats) return fail(m, error, "host_mesh: out of memory");
  host_mesh_pose_matrix(&params, mats);
  int any = 0;
  for (uint32_t l = 0; l < m->limb_count; l++) {
    // mats is indexed by limb number. Limbs with display_list -1, or hidden, add nothing.
    if (!mats[l].visible) continue;
    const HostMeshDisplayList *d = &m->display_lists[mats[l].display_list];
    const float *M = mats[l].m;
    for (uint32_t t = d->first; t < d->first + d->count; t++) {
      for (int k = 0; k < 3; k++) {
        const HostMeshVertex *v = &m->triangles[t].v[k];
        float p[3];
        // M is a row-major 3x4 affine matrix. Columns 0..2 of row r hold the rotation, and column
        // 3 holds the translation.
        for (int r = 0; r < 3; r++) p[r] = M[4 * r] * v->x + M[4 * r + 1] * v->y + M[4 * r + 2] * v->z + M[4 * r + 3];
        for (int r = 0; r < 3; r++) {
          // any makes the first transformed vertex seed both min and max. If no visible limb has
          // triangles, the bounds stay zero from calloc.
          if (!any || p[r] < m->bounds_min[r]) m->bounds_min[r] = p[r];
          if (!any || p[r] > m->bounds_max[r]) m->bounds_max[r] = p[r];
        }
        any = 1;
      }
    }
  }
  free(mats);
  return m;
}

// Steps through same-sized records by stride and compares at most kHostMeshNameSize bytes. With
// duplicate names, the lowest index wins. A NULL name or no match gives -1.
static int find_name(const char *base, size_t stride, uint32_t count, const char *name) {
  if (!name) return -1;
  for (uint32_t i = 0; i < count; i++)
    if (strncmp(base + i * stride, name, kHostMeshNameSize) == 0) return (int)i;
  return -1;
}
int host_mesh_find_display_list(const HostMesh *m, const char *name) {
  if (!m) return -1;
  return find_name(m->display_lists ? m->display_lists[0].name : NULL, sizeof(HostMeshDisplayList),
                   m->display_list_count, name);
}
int host_mesh_find_pose(const HostMesh *m, const char *name) {
  // With pose_count 0, poses still has one zeroed element. The guard keeps find_name from ever
  // seeing it.
  if (!m || !m->pose_count) return -1;
  return find_name(m->poses[0].name, sizeof(HostMeshPose), m->pose_count, name);
}

// Bounds are for untransformed vertex positions, with no limb matrix applied. A bad index or an
// empty list returns 0 and leaves the outputs unwritten. The first vertex seeds lo and hi.
int host_mesh_display_list_bounds(const HostMesh *m, int index, float min_out[3], float max_out[3]) {
  if (!m || index < 0 || (uint32_t)index >= m->display_list_count) return 0;
  const HostMeshDisplayList *d = &m->display_lists[index];
  if (d->count == 0) return 0;
  float lo[3], hi[3];
  for (uint32_t t = d->first; t < d->first + d->count; t++) {
    for (int k = 0; k < 3; k++) {
      const HostMeshVertex *v = &m->triangles[t].v[k];
      const float p[3] = {v->x, v->y, v->z};
      for (int r = 0; r < 3; r++) {
        if ((t == d->first && k == 0) || p[r] < lo[r]) lo[r] = p[r];
        if ((t == d->first && k == 0) || p[r] > hi[r]) hi[r] = p[r];
      }
    }
  }
  for (int r = 0; r < 3; r++) {
    if (min_out) min_out[r] = lo[r];
    if (max_out) max_out[r] = hi[r];
  }
  return 1;
}

// ---- skeleton ----
void host_mesh_draw_params_init(HostMeshDrawParams *p) {
  // Zeroing leaves mesh, limb_callback and the base translation empty. Pose -1 selects each limb's
  // own rotation, and base_matrix becomes identity.
  memset(p, 0, sizeof *p);
  p->pose = -1;
  p->base_matrix[0] = p->base_matrix[5] = p->base_matrix[10] = 1.0f;
  p->near_plane = 1.0f;
  p->supersample = 1;
  p->light_dir[2] = -1.0f;
  p->ambient = 1.0f;
  for (int i = 0; i < 4; i++) p->colour_mult[i] = 1.0f;
}

// out is a row-major 3x4 matrix. Scale multiplies only the rotation part, never the translation
// column. A NULL translation gives a zero column.
void host_mesh_matrix_compose(float out[12], const float rotation[9], const float translation[3], float scale) {
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) out[4 * r + c] = scale * rotation[3 * r + c];
    out[4 * r + 3] = translation ? translation[r] : 0.0f;
  }
}

// out = a x b for 3x4 affine matrices.
static void affine_mul(float out[12], const float a[12], const float b[12]) {
  // The result is built in r and copied at the end, so out may be the same array as a or b.
  float r[12];
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 4; j++) {
      // b is treated as having an implicit bottom row 0 0 0 1, so only column 3 picks up a's
      // translation.
      float v = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j];
      if (j == 3) v += a[4 * i + 3];
      r[4 * i + j] = v;
    }
  }
  memcpy(out, r, sizeof r);
}

// translation x Rz(z) x Ry(y) x Rx(x), angles in degrees.
static void local_matrix(float out[12], const float t[3], const float rot[3]) {
  const float k = 0.017453292f;
  float cx = cosf(rot[0] * k), sx = sinf(rot[0] * k);
  float cy = cosf(rot[1] * k), sy = sinf(rot[1] * k);
  float cz = cosf(rot[2] * k), sz = sinf(rot[2] * k);
  // R = Rz·Ry·Rx, so a point is turned about x first, then y, then z.
  const float R[9] = {
      cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
      sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,
      -sy,     cy * sx,                cy * cx,
  };
  host_mesh_matrix_compose(out, R, t, 1.0f);
}

// Walks limb_order so that a parent's matrix in out is written before any child reads it. out is
// indexed by limb number and needs limb_count entries. An out-of-range pose falls back to rest
// rotations. The callback may change the display list, translation and rotation, or return 0 to
// hide the limb. A display list it sets out of range becomes -1.
int host_mesh_pose_matrix(const HostMeshDrawParams *params, HostMeshLimbMatrix *out) {
  if (!params || !params->mesh || !out) return 0;
  const HostMesh *m = params->mesh;
  const HostMeshPose *pose =
      params->pose >= 0 && (uint32_t)params->pose < m->pose_count ? &m->poses[params->pose] : NULL;
  for (uint32_t n = 0; n < m->limb_count; n++) {
    uint32_t i = m->limb_order[n];
    const HostMeshLimb *limb = &m->limbs[i];
    int dl = limb->display_list;
    float t[3], r[3];
    memcpy(t, limb->translation, sizeof t);
    // Pose rotations are indexed by limb number, not by position in limb_order.
    memcpy(r, pose ? pose->rotations + 3 * i : limb->rotation, sizeof r);
    int visibility = 1;
    if (params->limb_callback) {
      visibility = params->limb_callback(params->limb_user, (int)i, &dl, t, r);
      if (dl < -1 || dl >= (int64_t)m->display_list_count) dl = -1;
    }
    float local[12];
    local_matrix(local, t, r);
    // Roots hang off base_matrix, so it places the whole skeleton.
    const float *parent = limb->parent < 0 ? params->base_matrix : out[limb->parent].m;
    affine_mul(out[i].m, parent, local);
    out[i].display_list = dl;
    out[i].visible = visibility != 0 && dl >= 0;
  }
  return 1;
}

// The whole skeleton is evaluated because each limb depends on its parents. The origin is the
// translation column (m[3], m[7], m[11]). On allocation failure it returns 0 and the outputs are
// untouched.
int host_mesh_limb_origin(const HostMeshDrawParams *params, int limb, float *x, float *y, float *z) {
  if (!params || !params->mesh || limb < 0 || (uint32_t)limb >= params->mesh->limb_count) return 0;
  HostMeshLimbMatrix *mats = (HostMeshLimbMatrix *)s_calloc(params->mesh->limb_count, sizeof *mats);
  if (!mats) return 0;
  host_mesh_pose_matrix(params, mats);
  if (x) *x = mats[limb].m[3];
  if (y) *y = mats[limb].m[7];
  if (z) *z = mats[limb].m[11];
  free(mats);
  return 1;
}
