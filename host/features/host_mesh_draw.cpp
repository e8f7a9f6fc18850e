// The host mesh software renderer: skeleton, view transform, near-plane clipping, projection
// through the host's callback, shading and texturing, rasterization into a supersampled work
// area with a depth buffer, and the coverage-blended resolve onto the picture.
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "host/features/host_mesh.h"

namespace {

struct ViewVertex {
  float x, y, z, s, t;
  float c[4];
};
// A vertex in work-area samples. w is 1 / view z, and sw, tw and cw are the attributes already
// divided by z, so interpolating them linearly and multiplying by the interpolated z gives
// perspective-correct values.
struct RasterVertex {
  float x, y, w, sw, tw;
  float cw[4];
};
// left and top are the area's corner in picture pixels; width and height count samples, ss per
// pixel each way. colour, depth and covered each hold width * height entries row by row, and
// covered marks samples that some fragment has written.
struct WorkArea {
  int left, top, width, height;  // in samples
  int ss;
  uint32_t *colour;
  float *depth;
  uint8_t *covered;
};
// light is normalised once per draw; alpha_mult is 1 while limbs draw and the current attachment's
// opacity after that.
struct DrawState {
  const HostMeshDrawParams *p;
  HostMeshDrawStats *stats;
  float light[3];
  float near_plane;
  float alpha_mult;
  WorkArea work;
};

inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline uint8_t to_byte(float v) { return (uint8_t)(clamp01(v) * 255.0f + 0.5f); }

inline void transform(const float *m, float x, float y, float z, float out[3]) {
  for (int r = 0; r < 3; r++) out[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
}

// Lit materials ignore the vertex colour: the normal (bytes over 127) is turned by the matrix
// without its translation, divided by its length, which also cancels any scale, and dotted with
// the light. The intensity is ambient + diffuse * max(0, dot), clamped to 0..1, so ambient 0.3,
// diffuse 0.7 and dot 0.5 give 0.65. Alpha always comes from the vertex.
void host_mesh_shade_vertex(const DrawState *st, const float *m, const HostMeshMaterial *mat,
                  const HostMeshVertex *v, float out[4]) {
  if (mat->flags & kHostMeshLit) {
    float n[3] = {v->nx / 127.0f, v->ny / 127.0f, v->nz / 127.0f};
    float t[3];
    for (int r = 0; r < 3; r++) t[r] = m[4 * r] * n[0] + m[4 * r + 1] * n[1] + m[4 * r + 2] * n[2];
    float len = sqrtf(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    float g = len > 1e-6f ? (t[0] * st->light[0] + t[1] * st->light[1] + t[2] * st->light[2]) / len : 0.0f;
    float intensity = clamp01(st->p->ambient + st->p->diffuse * (g > 0.0f ? g : 0.0f));
    out[0] = out[1] = out[2] = intensity;
  } else {
    out[0] = v->r / 255.0f;
    out[1] = v->g / 255.0f;
    out[2] = v->b / 255.0f;
  }
  out[3] = v->a / 255.0f;
}

// The point where edge a to b meets z = near_plane, with every attribute interpolated linearly in
// view space. It is called only when the ends lie on opposite sides, so the z difference is
// nonzero; a.z 0.5, b.z 2 and a plane at 1 give f = 1/3.
ViewVertex host_mesh_edge_interp(const ViewVertex &a, const ViewVertex &b, float near_plane) {
  float f = (near_plane - a.z) / (b.z - a.z);
  ViewVertex r;
  r.x = a.x + f * (b.x - a.x);
  r.y = a.y + f * (b.y - a.y);
  r.z = near_plane;
  r.s = a.s + f * (b.s - a.s);
  r.t = a.t + f * (b.t - a.t);
  for (int i = 0; i < 4; i++) r.c[i] = a.c[i] + f * (b.c[i] - a.c[i]);
  return r;
}

inline float edge(const RasterVertex &u, const RasterVertex &v, float px, float py) {
  return (v.x - u.x) * (py - u.y) - (v.y - u.y) * (px - u.x);
}

// Period 0 means the texture's own size, n means 2^n texels. The 0xAARRGGBB texel comes back as
// red, green, blue and alpha in 0..1.
void texel(const HostMeshTexture *tex, int s, int t, float out[4]) {
  int period_s = tex->period_s ? 1 << tex->period_s : tex->width;
  int period_t = tex->period_t ? 1 << tex->period_t : tex->height;
  int col = host_mesh_wrap_coord(s, tex->width, tex->wrap_s, period_s);
  int row = host_mesh_wrap_coord(t, tex->height, tex->wrap_t, period_t);
  uint32_t px = tex->texels[(size_t)row * tex->width + col];
  out[0] = ((px >> 16) & 0xFF) / 255.0f;
  out[1] = ((px >> 8) & 0xFF) / 255.0f;
  out[2] = (px & 0xFF) / 255.0f;
  out[3] = (px >> 24) / 255.0f;
}

// The sign of the area gives the facing, inverted by flip_winding, and the cull flags drop front
// or back faces. A negative area is made positive by swapping b and c, so all three edge values
// are non-negative inside. A triangle whose clamped box is empty is not counted.
void host_mesh_raster_triangle(DrawState *st, const HostMeshMaterial *mat, RasterVertex a, RasterVertex b,
                     RasterVertex c) {
  WorkArea *w = &st->work;
  float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (area == 0.0f || !isfinite(area)) return;
  bool back = (area < 0.0f) != (st->p->flip_winding != 0);
  if ((mat->flags & kHostMeshCullFront) && !back) return;
  if ((mat->flags & kHostMeshCullBack) && back) return;
  if (area < 0.0f) {
    RasterVertex t = b;
    b = c;
    c = t;
    area = -area;
  }
  float minx = fminf(a.x, fminf(b.x, c.x)), maxx = fmaxf(a.x, fmaxf(b.x, c.x));
  float miny = fminf(a.y, fminf(b.y, c.y)), maxy = fmaxf(a.y, fmaxf(b.y, c.y));
  int x0 = (int)fmaxf(floorf(minx), 0.0f), x1 = (int)fminf(ceilf(maxx), (float)(w->width - 1));
  int y0 = (int)fmaxf(floorf(miny), 0.0f), y1 = (int)fminf(ceilf(maxy), (float)(w->height - 1));
  if (x0 > x1 || y0 > y1) return;
  st->stats->triangles_rasterized++;
  const HostMesh *m = st->p->mesh;
  const HostMeshTexture *tex =
      (mat->flags & kHostMeshTextured) && mat->texture >= 0 ? &m->textures[mat->texture] : NULL;
  float c1[4], c2[4];
  for (int i = 0; i < 4; i++) {
    c1[i] = mat->colour1[i] / 255.0f;
    c2[i] = mat->colour2[i] / 255.0f;
  }
  const float *mult = st->p->colour_mult;
  for (int y = y0; y <= y1; y++) {
    for (int x = x0; x <= x1; x++) {
      float px = x + 0.5f, py = y + 0.5f;
      float e0 = edge(b, c, px, py), e1 = edge(c, a, px, py), e2 = edge(a, b, px, py);
      if (e0 < 0.0f || e1 < 0.0f || e2 < 0.0f) continue;
      // Barycentric weights that sum to 1. The interpolated 1/z gives the depth; a non-positive or
      // NaN value skips the sample, and a smaller z wins the depth test, with ties passing.
      float l0 = e0 / area, l1 = e1 / area, l2 = e2 / area;
      float ww = l0 * a.w + l1 * b.w + l2 * c.w;
      if (!(ww > 0.0f)) continue;
      float z = 1.0f / ww;
      size_t idx = (size_t)y * w->width + x;
      if (!(mat->flags & kHostMeshNoDepthTest) && z > w->depth[idx]) continue;
      float col[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      if (tex) {
        float s = z * (l0 * a.sw + l1 * b.sw + l2 * c.sw);
        float t = z * (l0 * a.tw + l1 * b.tw + l2 * c.tw);
        if (mat->flags & kHostMeshBilinear) {
          // Sampling centres on texels: s 3.7 gives sp 3.2, so texels 3 and 4 mix with weight 0.2
          // toward 4. The neighbours go through the wrap modes like any other coordinate.
          float sp = s - 0.5f, tp = t - 0.5f;
          float fs = floorf(sp), ft = floorf(tp);
          float ax = sp - fs, ay = tp - ft;
          float q[4][4];
          texel(tex, (int)fs, (int)ft, q[0]);
          texel(tex, (int)fs + 1, (int)ft, q[1]);
          texel(tex, (int)fs, (int)ft + 1, q[2]);
          texel(tex, (int)fs + 1, (int)ft + 1, q[3]);
          for (int i = 0; i < 4; i++) {
            float top = q[0][i] + ax * (q[1][i] - q[0][i]);
            float bottom = q[2][i] + ax * (q[3][i] - q[2][i]);
            col[i] = top + ay * (bottom - top);
          }
        } else {
          texel(tex, (int)floorf(s), (int)floorf(t), col);
        }
      }
      if (mat->flags & kHostMeshVertexColour)
        for (int i = 0; i < 4; i++) col[i] *= z * (l0 * a.cw[i] + l1 * b.cw[i] + l2 * c.cw[i]);
      // Lerp uses the shaded colour as the mix factor, so 0 gives colour2 and 1 gives colour1;
      // otherwise colour1 and colour2 multiply in when their flags are set.
      if (mat->flags & kHostMeshLerpColours) {
        for (int i = 0; i < 3; i++) col[i] = c2[i] + col[i] * (c1[i] - c2[i]);
      } else {
        if (mat->flags & kHostMeshMulColour1) for (int i = 0; i < 3; i++) col[i] *= c1[i];
        if (mat->flags & kHostMeshMulColour2) for (int i = 0; i < 3; i++) col[i] *= c2[i];
      }
      if (mat->flags & kHostMeshMulAlpha1) col[3] *= c1[3];
      if (mat->flags & kHostMeshMulAlpha2) col[3] *= c2[3];
      for (int i = 0; i < 3; i++) col[i] = clamp01(col[i] * mult[i]);
      col[3] = clamp01(col[3] * mult[3] * st->alpha_mult);
      // A sample rejected here writes neither colour nor depth. Opaque materials skip fully
      // transparent samples; blending ones go on so that their depth can still be written.
      if ((mat->flags & kHostMeshAlphaTest) && col[3] < 0.5f) continue;
      bool blends = mat->flags & (kHostMeshBlend | kHostMeshAdditive);
      if (!blends && col[3] == 0.0f) continue;
      uint32_t old = w->colour[idx];
      float d[3] = {((old >> 16) & 0xFF) / 255.0f, ((old >> 8) & 0xFF) / 255.0f, (old & 0xFF) / 255.0f};
      float out[3];
      uint32_t alpha = 255;
      bool write = true;
      // Additive and alpha blending mix with the sample only when something is already there. On
      // an empty sample a blending material stores its colour with its alpha, for the resolve to
      // weigh; an alpha that rounds to 0 writes no colour but still the depth. Opaque fragments
      // store alpha 255.
      if ((mat->flags & kHostMeshAdditive) && w->covered[idx]) {
        for (int i = 0; i < 3; i++) out[i] = fminf(d[i] + col[3] * col[i], 1.0f);
      } else if ((mat->flags & kHostMeshBlend) && w->covered[idx]) {
        for (int i = 0; i < 3; i++) out[i] = d[i] + col[3] * (col[i] - d[i]);
      } else if (blends) {
        alpha = (uint32_t)(col[3] * 255.0f + 0.5f);
        for (int i = 0; i < 3; i++) out[i] = col[i];
        write = alpha != 0;
      } else {
        for (int i = 0; i < 3; i++) out[i] = col[i];
      }
      if (write) {
        w->colour[idx] = alpha << 24 | (uint32_t)to_byte(out[0]) << 16 | (uint32_t)to_byte(out[1]) << 8 | to_byte(out[2]);
        w->covered[idx] = 1;
      }
      if (!(mat->flags & kHostMeshNoDepthWrite)) w->depth[idx] = z;
    }
  }
}

// One triangle through a matrix: view transform, shading, clipping, projection, rasterization.
void draw_triangle(DrawState *st, const float *m, const HostMeshTriangle *tri) {
  const HostMesh *mesh = st->p->mesh;
  const HostMeshMaterial *mat = &mesh->materials[tri->material];
  ViewVertex in[3];
  for (int k = 0; k < 3; k++) {
    float p[3];
    transform(m, tri->v[k].x, tri->v[k].y, tri->v[k].z, p);
    in[k].x = p[0];
    in[k].y = p[1];
    in[k].z = p[2];
    in[k].s = tri->v[k].s;
    in[k].t = tri->v[k].t;
    host_mesh_shade_vertex(st, m, mat, &tri->v[k], in[k].c);
  }
  // Clips against the near plane: each vertex in front is kept and a crossing point is added on
  // each edge that crosses, so one vertex behind gives a quad, two behind a smaller triangle and
  // all three behind nothing.
  ViewVertex poly[4];
  int n = 0;
  float np = st->near_plane;
  for (int k = 0; k < 3; k++) {
    const ViewVertex &a = in[k], &b = in[(k + 1) % 3];
    if (a.z >= np && n < 4) poly[n++] = a;
    if ((a.z >= np) != (b.z >= np) && n < 4) poly[n++] = host_mesh_edge_interp(a, b, np);
  }
  if (n < 3) return;
  RasterVertex rv[4];
  const WorkArea *w = &st->work;
  for (int k = 0; k < n; k++) {
    float sx, sy;
    st->p->project(st->p->project_user, poly[k].x, poly[k].y, poly[k].z, &sx, &sy);
    // A single non-finite projection drops the whole clipped polygon.
    if (!isfinite(sx) || !isfinite(sy)) return;
    float inv = 1.0f / poly[k].z;
    rv[k].x = (sx - w->left) * w->ss;
    rv[k].y = (sy - w->top) * w->ss;
    rv[k].w = inv;
    rv[k].sw = poly[k].s * inv;
    rv[k].tw = poly[k].t * inv;
    for (int i = 0; i < 4; i++) rv[k].cw[i] = poly[k].c[i] * inv;
  }
  host_mesh_raster_triangle(st, mat, rv[0], rv[1], rv[2]);
  // A quad is drawn as the fan 0-1-2, 0-2-3.
  if (n == 4) host_mesh_raster_triangle(st, mat, rv[0], rv[2], rv[3]);
}

}  // namespace

// Repeat (mode 0) takes the non-negative remainder: -1 with period 8 gives 7. Mirror (1) folds
// over twice the period: with period 4, coord 4 gives 3 and 5 gives 2. Any other mode clamps to
// 0..n-1. The final clamp covers a period larger than the size: repeat with period 16 on 8 texels
// maps 12 to 7.
int host_mesh_wrap_coord(int coord, int n, int mode, int period) {
  int r;
  if (mode == 0) {
    r = coord % period;
    if (r < 0) r += period;
  } else if (mode == 1) {
    int m = coord % (2 * period);
    if (m < 0) m += 2 * period;
    r = m < period ? m : 2 * period - 1 - m;
  } else {
    r = coord < 0 ? 0 : (coord > n - 1 ? n - 1 : coord);
  }
  if (r > n - 1) r = n - 1;
  return r;
}

// The picture must be at least 1x1 with a pitch of at least 4 bytes per pixel; otherwise nothing
// is touched and 0 comes back.
int host_mesh_draw(const HostMeshDrawParams *params) {
  if (!params || !params->mesh || !params->target || !params->project || params->target_width < 1 ||
      params->target_height < 1 || params->target_pitch < 4ull * (uint64_t)params->target_width)
    return 0;
  const HostMesh *mesh = params->mesh;
  HostMeshDrawStats local_stats;
  DrawState st;
  memset(&st, 0, sizeof st);
  st.p = params;
  // Without caller stats a local record is used; min bounds start at INT_MAX and max at INT_MIN
  // and stay there when no pixel is written.
  st.stats = params->stats ? params->stats : &local_stats;
  *st.stats = HostMeshDrawStats{0, 0, 0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  int ss = params->supersample < 1 ? 1 : (params->supersample > 4 ? 4 : params->supersample);
  // A NaN fails the comparison and also gets 0.001.
  st.near_plane = params->near_plane >= 0.001f ? params->near_plane : 0.001f;
  st.alpha_mult = 1.0f;
  memcpy(st.light, params->light_dir, sizeof st.light);
  float len = sqrtf(st.light[0] * st.light[0] + st.light[1] * st.light[1] + st.light[2] * st.light[2]);
  // A zero light direction stays zero, which leaves lit surfaces at the ambient level.
  if (len > 1e-6f)
    for (float &l : st.light) l /= len;

  HostMeshLimbMatrix *mats = (HostMeshLimbMatrix *)calloc(mesh->limb_count, sizeof *mats);
  if (!mats) return 0;
  host_mesh_pose_matrix(params, mats);

  int ax0 = 0, ay0 = 0, ax1 = params->target_width, ay1 = params->target_height;
  // A clip rectangle counts only with positive width and height and is intersected with the
  // picture: clip_x -5 with clip_w 20 gives columns 0 to 14.
  if (params->clip_w >= 1 && params->clip_h >= 1) {
    ax0 = params->clip_x > 0 ? params->clip_x : 0;
    ay0 = params->clip_y > 0 ? params->clip_y : 0;
    int cx1 = params->clip_x + params->clip_w, cy1 = params->clip_y + params->clip_h;
    ax1 = cx1 < ax1 ? cx1 : ax1;
    ay1 = cy1 < ay1 ? cy1 : ay1;
  }
  if (ax0 >= ax1 || ay0 >= ay1) {
    free(mats);
    return 0;
  }

  // At most 8 attachments are used, and one naming a missing display list is skipped everywhere
  // below.
  int attachments = params->attachments ? (params->attachment_count < kHostMeshMaxAttachments
                                               ? params->attachment_count
                                               : kHostMeshMaxAttachments)
                                        : 0;
  auto attachment_valid = [&](int i) {
    int dl = params->attachments[i].display_list;
    return dl >= 0 && (uint32_t)dl < mesh->display_list_count;
  };
  // widen projects every vertex of a display list to grow the picture-space bounds and counts its
  // triangles; vertices behind the near plane are pulled onto it so they still count, and
  // non-finite projections are ignored.
  float bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
  auto widen = [&](const float *m, const HostMeshDisplayList *d) {
    st.stats->triangles_submitted += (int)d->count;
    for (uint32_t t = d->first; t < d->first + d->count; t++) {
      for (int k = 0; k < 3; k++) {
        const HostMeshVertex *v = &mesh->triangles[t].v[k];
        float p[3], sx, sy;
        transform(m, v->x, v->y, v->z, p);
        if (p[2] < st.near_plane) p[2] = st.near_plane;
        params->project(params->project_user, p[0], p[1], p[2], &sx, &sy);
        if (!isfinite(sx) || !isfinite(sy)) continue;
        bx0 = fminf(bx0, sx);
        by0 = fminf(by0, sy);
        bx1 = fmaxf(bx1, sx);
        by1 = fmaxf(by1, sy);
      }
    }
  };
  for (uint32_t l = 0; l < mesh->limb_count; l++)
    if (mats[l].visible) widen(mats[l].m, &mesh->display_lists[mats[l].display_list]);
  for (int i = 0; i < attachments; i++)
    if (attachment_valid(i)) widen(params->attachments[i].matrix, &mesh->display_lists[params->attachments[i].display_list]);
  // With nothing submitted or no finite projection, nothing is drawn and the picture stays
  // untouched.
  if (st.stats->triangles_submitted == 0 || !isfinite(bx0) || !isfinite(by0) || !isfinite(bx1) || !isfinite(by1)) {
    free(mats);
    return 0;
  }
  // A margin of 1 pixel left and above and 2 right and below, cut to the clip; right and bottom
  // are exclusive. Bounds 10.3 to 20.2 give columns 9 through 22.
  int left = (int)fmaxf(floorf(bx0) - 1.0f, (float)ax0);
  int top = (int)fmaxf(floorf(by0) - 1.0f, (float)ay0);
  int right = (int)fminf(ceilf(bx1) + 2.0f, (float)ax1);
  int bottom = (int)fminf(ceilf(by1) + 2.0f, (float)ay1);
  if (left >= right || top >= bottom) {
    free(mats);
    return 0;
  }
  WorkArea *w = &st.work;
  w->left = left;
  w->top = top;
  w->ss = ss;
  // 14 x 10 pixels at ss 2 give a 28 x 20 area of 560 samples.
  w->width = (right - left) * ss;
  w->height = (bottom - top) * ss;
  size_t samples = (size_t)w->width * w->height;
  w->colour = (uint32_t *)calloc(samples, sizeof *w->colour);
  w->depth = (float *)malloc(samples * sizeof *w->depth);
  w->covered = (uint8_t *)calloc(samples, 1);
  if (!w->colour || !w->depth || !w->covered) {
    free(w->colour);
    free(w->depth);
    free(w->covered);
    free(mats);
    return 0;
  }
  // Infinite depth lets the first fragment on each sample pass.
  for (size_t i = 0; i < samples; i++) w->depth[i] = INFINITY;

  // Limbs draw in index order, then the attachments with their opacity, all sharing one depth
  // buffer, so limbs hide attachments that lie behind them.
  for (uint32_t l = 0; l < mesh->limb_count; l++) {
    if (!mats[l].visible) continue;
    st.stats->limbs_drawn++;
    const HostMeshDisplayList *d = &mesh->display_lists[mats[l].display_list];
    for (uint32_t t = d->first; t < d->first + d->count; t++) draw_triangle(&st, mats[l].m, &mesh->triangles[t]);
  }
  for (int i = 0; i < attachments; i++) {
    if (!attachment_valid(i)) continue;
    st.alpha_mult = params->attachments[i].opacity;
    const HostMeshDisplayList *d = &mesh->display_lists[params->attachments[i].display_list];
    for (uint32_t t = d->first; t < d->first + d->count; t++)
      draw_triangle(&st, params->attachments[i].matrix, &mesh->triangles[t]);
  }

  // Resolve.
  for (int py = top; py < bottom; py++) {
    // target_pitch is in bytes.
    uint32_t *row = (uint32_t *)((uint8_t *)params->target + (uint64_t)py * params->target_pitch);
    for (int px = left; px < right; px++) {
      float sum_a = 0.0f, sum[3] = {0.0f, 0.0f, 0.0f};
      int covered = 0;
      for (int sy = 0; sy < ss; sy++) {
        for (int sx = 0; sx < ss; sx++) {
          size_t idx = (size_t)((py - top) * ss + sy) * w->width + (size_t)((px - left) * ss + sx);
          if (!w->covered[idx]) continue;
          covered = 1;
          uint32_t c = w->colour[idx];
          float a = (c >> 24) / 255.0f;
          sum_a += a;
          sum[0] += a * ((c >> 16) & 0xFF) / 255.0f;
          sum[1] += a * ((c >> 8) & 0xFF) / 255.0f;
          sum[2] += a * (c & 0xFF) / 255.0f;
        }
      }
      // Averages the covered samples weighted by alpha; coverage is their summed alpha over ss *
      // ss. With ss 2 and two opaque red samples, sum_a is 2, avg is red and coverage 0.5, so the
      // picture pixel moves halfway to red. With cutout set and a picture pixel of exactly 0, the
      // mesh replaces it only at coverage 0.5 or more, without blending. Written pixels are always
      // opaque.
      if (!covered || !(sum_a > 0.0f)) continue;
      float avg[3] = {sum[0] / sum_a, sum[1] / sum_a, sum[2] / sum_a};
      float coverage = sum_a / (float)(ss * ss);
      uint32_t old = row[px];
      uint32_t out;
      if (params->cutout && old == 0) {
        if (coverage < 0.5f) continue;
        out = 0xFF000000u | (uint32_t)to_byte(avg[0]) << 16 | (uint32_t)to_byte(avg[1]) << 8 | to_byte(avg[2]);
      } else {
        float o[3] = {((old >> 16) & 0xFF) / 255.0f, ((old >> 8) & 0xFF) / 255.0f, (old & 0xFF) / 255.0f};
        for (int i = 0; i < 3; i++) o[i] += coverage * (avg[i] - o[i]);
        out = 0xFF000000u | (uint32_t)to_byte(o[0]) << 16 | (uint32_t)to_byte(o[1]) << 8 | to_byte(o[2]);
      }
      row[px] = out;
      HostMeshDrawStats *s = st.stats;
      s->pixels_written++;
      if (px < s->min_x) s->min_x = px;
      if (py < s->min_y) s->min_y = py;
      if (px > s->max_x) s->max_x = px;
      if (py > s->max_y) s->max_y = py;
    }
  }
  free(w->colour);
  free(w->depth);
  free(w->covered);
  free(mats);
  return st.stats->pixels_written;
}
