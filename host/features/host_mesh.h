// The host mesh: a small textured model whose limbs form a hierarchy, carried as one binary
// blob (magic "N64MESHB", version 1, little-endian, 84-byte header then sections of textures,
// materials, triangles, display lists, limbs, poses, texels and rotations). The builder writes
// blobs, host_mesh_load validates and decodes them, and the software renderer draws a mesh into
// a 32-bit ARGB picture through a host-supplied projection. Main thread only; no global state.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
  kHostMeshHeaderSize = 84,
  kHostMeshMaxBlob = 64 * 1024 * 1024,
  kHostMeshMaxCount = 0x100000,
  kHostMeshNameSize = 32,
  kHostMeshMaxAttachments = 8,
};

typedef struct HostMeshTexture {
  uint16_t width, height;
  uint8_t wrap_s, wrap_t;      // 0 repeat, 1 mirror, 2 clamp
  uint8_t period_s, period_t;  // 0 = the size, n = 1..10: 2^n texels
  const uint32_t *texels;      // 0xAARRGGBB, rows of `width`
} HostMeshTexture;

typedef struct HostMeshMaterial {
  uint32_t flags;
  int32_t texture;  // -1 = none
  uint8_t colour1[4], colour2[4];  // red, green, blue, alpha
} HostMeshMaterial;

// The caller's vertex (also the decoded one).
typedef struct HostMeshVertex {
  float x, y, z;
  float s, t;  // in texels
  int8_t nx, ny, nz;  // the normal times 127
  uint8_t r, g, b, a;
} HostMeshVertex;

typedef struct HostMeshTriangle {
  uint32_t material;
  HostMeshVertex v[3];
} HostMeshTriangle;

typedef struct HostMeshDisplayList {
  char name[kHostMeshNameSize];  // at most 31 characters
  uint32_t first, count;
} HostMeshDisplayList;

typedef struct HostMeshLimb {
  int32_t parent;        // -1 = a root
  int32_t display_list;  // -1 = none
  float translation[3];
  float rotation[3];     // degrees
} HostMeshLimb;

typedef struct HostMeshPose {
  char name[kHostMeshNameSize];
  float values[3];
  uint32_t first_rotation;  // index in floats, a multiple of 3
  const float *rotations;   // one x, y, z triple per limb
} HostMeshPose;

typedef struct HostMesh {
  uint32_t texture_count, material_count, triangle_count, display_list_count, limb_count, pose_count;
  HostMeshTexture *textures;
  HostMeshMaterial *materials;
  HostMeshTriangle *triangles;
  HostMeshDisplayList *display_lists;
  HostMeshLimb *limbs;
  HostMeshPose *poses;
  uint32_t *limb_order;  // every parent before its children
  float model_scale;
  float bounds_min[3], bounds_max[3];  // rest pose; all 0 when nothing is visible
  uint8_t *blob;
  size_t blob_length;
  uint32_t *texel_data;
  float *rotation_data;
} HostMesh;

// Validates and decodes a copy of the blob. Returns the mesh (free with host_mesh_free) and sets
// *error to NULL, or returns NULL with *error set to the first failure's message ("host_mesh:
// ..."); nothing stays allocated on failure. error may be NULL.
HostMesh *host_mesh_load(const void *blob, size_t length, const char **error);
void host_mesh_free(HostMesh *mesh);
// The allocator the loader and host_mesh_limb_origin draw from (zeroed memory, like calloc;
// null restores calloc). For tests.
typedef void *HostMeshCallocFn(size_t count, size_t size);
void host_mesh_set_calloc_for_tests(HostMeshCallocFn *fn);
// Index of the first display list / pose with that name (first 32 characters), else -1.
int host_mesh_find_display_list(const HostMesh *mesh, const char *name);
int host_mesh_find_pose(const HostMesh *mesh, const char *name);
// Model-space bounds of a display list's vertices: 1 and the outputs given filled; 0 for a NULL
// mesh, an index out of range or an empty display list.
int host_mesh_display_list_bounds(const HostMesh *mesh, int index, float min_out[3], float max_out[3]);

// ---- drawing ----
// Projection of a view-space point to picture pixels; a non-finite output drops the vertex.
typedef void HostMeshProjectFn(void *user, float x, float y, float z, float *out_x, float *out_y);
// Per-limb override: may change the display list, translation and rotation; returns visibility.
typedef int HostMeshLimbFn(void *user, int limb, int *display_list, float translation[3],
                           float rotation[3]);

typedef struct HostMeshAttachment {
  int display_list;
  float matrix[12];  // 3x4 row-major model-to-view
  float opacity;
} HostMeshAttachment;

typedef struct HostMeshDrawStats {
  int limbs_drawn, triangles_submitted, triangles_rasterized, pixels_written;
  int min_x, min_y, max_x, max_y;
} HostMeshDrawStats;

typedef struct HostMeshDrawParams {
  const HostMesh *mesh;
  int pose;
  float base_matrix[12];
  HostMeshProjectFn *project;
  void *project_user;
  float near_plane;  // below 0.001 (and NaN) acts as 0.001
  HostMeshLimbFn *limb_callback;
  void *limb_user;
  uint32_t *target;  // 0xAARRGGBB
  uint64_t target_pitch;
  int target_width, target_height;
  int clip_x, clip_y, clip_w, clip_h;
  int supersample;   // 1..4
  int flip_winding;
  float light_dir[3];
  float ambient, diffuse;
  float colour_mult[4];
  int cutout;
  const HostMeshAttachment *attachments;
  int attachment_count;
  HostMeshDrawStats *stats;
} HostMeshDrawParams;

// Material flags.
enum {
  kHostMeshTextured = 0x1, kHostMeshVertexColour = 0x2, kHostMeshLit = 0x4,
  kHostMeshMulColour1 = 0x8, kHostMeshMulAlpha1 = 0x10, kHostMeshMulColour2 = 0x20,
  kHostMeshMulAlpha2 = 0x40, kHostMeshBlend = 0x80, kHostMeshAlphaTest = 0x100,
  kHostMeshCullFront = 0x200, kHostMeshCullBack = 0x400, kHostMeshBilinear = 0x800,
  kHostMeshNoDepthWrite = 0x1000, kHostMeshNoDepthTest = 0x2000, kHostMeshAdditive = 0x4000,
  kHostMeshLerpColours = 0x8000,
};

// One limb's evaluated state.
typedef struct HostMeshLimbMatrix {
  float m[12];
  int display_list;
  int visible;
} HostMeshLimbMatrix;

void host_mesh_draw_params_init(HostMeshDrawParams *params);
// out = [scale x rotation | translation] (NULL translation = 0).
void host_mesh_matrix_compose(float out[12], const float rotation[9], const float translation[3], float scale);
// Evaluates the skeleton into out[limb_count]: 1, or 0 for missing params or mesh.
int host_mesh_pose_matrix(const HostMeshDrawParams *params, HostMeshLimbMatrix *out);
// The limb's world translation: 1, or 0 (NULL params or mesh, bad index, out of memory).
int host_mesh_limb_origin(const HostMeshDrawParams *params, int limb, float *x, float *y, float *z);
// Draws; returns the number of picture pixels written (0 for invalid parameters, nothing visible
// or out of memory, the picture then untouched).
int host_mesh_draw(const HostMeshDrawParams *params);
// The texel index along one axis of size n for a wrap mode and period (see the loader's record).
int host_mesh_wrap_coord(int coord, int n, int mode, int period);

// ---- building ----
typedef struct HostMeshBuilder HostMeshBuilder;
HostMeshBuilder *host_mesh_builder_create(void);
void host_mesh_builder_destroy(HostMeshBuilder *builder);
// Adders return the new or reused index, or -1 for a rejected argument or out of memory.
int host_mesh_builder_add_texture(HostMeshBuilder *b, int width, int height, uint8_t wrap_s,
                                  uint8_t wrap_t, uint8_t period_s, uint8_t period_t,
                                  const uint32_t *texels);
int host_mesh_builder_add_material(HostMeshBuilder *b, uint32_t flags, int texture,
                                   const uint8_t colour1[4], const uint8_t colour2[4]);
int host_mesh_builder_begin_display_list(HostMeshBuilder *b, const char *name);
// 1, or 0 without an open display list, with a bad material or out of memory.
int host_mesh_builder_add_triangle(HostMeshBuilder *b, uint32_t material, const HostMeshVertex *v0,
                                   const HostMeshVertex *v1, const HostMeshVertex *v2);
int host_mesh_builder_add_limb(HostMeshBuilder *b, int parent, int display_list, float tx, float ty,
                               float tz, float rx, float ry, float rz);
int host_mesh_builder_add_pose(HostMeshBuilder *b, const char *name, const float *rotations,
                               int limb_count, float v0, float v1, float v2);
void host_mesh_builder_set_model_scale(HostMeshBuilder *b, float scale);
// Writes the blob: 1 with *blob (free it) and *size, or 0 with *error set ("builder: ...").
int host_mesh_builder_finish(HostMeshBuilder *b, uint8_t **blob, size_t *size, const char **error);
int host_mesh_builder_texture_count(const HostMeshBuilder *b);
int host_mesh_builder_material_count(const HostMeshBuilder *b);
int host_mesh_builder_triangle_count(const HostMeshBuilder *b);
int host_mesh_builder_display_list_count(const HostMeshBuilder *b);
int host_mesh_builder_limb_count(const HostMeshBuilder *b);
