// The presentation and screenshots. See host/presentation.h.
#include "host/presentation.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <SDL3/SDL.h>

#include "host/png_write.h"
#include "host/visual_style.h"

// Every plane, texture and readback here is 224 rows tall; only the width changes with the
// widescreen mode.
enum { kRows = 224 };

// One set of textures per width index 0..2 (256, 398, 796). The legacy form makes only scene[0]
// and draws it directly; the other keeps each upload in raw[i], styles it at draw time and
// composes scene and HUD into composite[i].
struct HovraPresentation {
  SDL_Renderer *renderer;
  SDL_Texture *scene[3], *hud[3], *composite[3];
  int widescreen;
  bool legacy;
  int style;
  uint32_t *raw[3];       // the scene planes as uploaded
  // Set by each upload and cleared once refresh_scene has pushed that plane to scene[i].
  bool raw_dirty[3];
  int styled_with[3];     // style last applied to the width's texture (-1 none)
  uint32_t *styled;       // work plane, 796 x 224
};

static const int kWidths[3] = {256, 398, 796};
// Where the 256-wide picture sits inside each width: (398 - 256) / 2 = 71 and (796 - 256) / 2 =
// 270, so it is centred.
static const int kMargins[3] = {0, 71, 270};

int HovraPresentationMargin(int mode) { return kMargins[mode >= 0 && mode <= 2 ? mode : 0]; }
int HovraPresentationWidth(int mode) { return kWidths[mode >= 0 && mode <= 2 ? mode : 0]; }

static SDL_Texture *make_texture(SDL_Renderer *r, int access, int width, SDL_BlendMode blend, bool nearest) {
  SDL_Texture *t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, (SDL_TextureAccess)access, width, kRows);
  if (!t) return NULL;
  // On a failed setting the texture is destroyed, so the caller gets NULL and owns nothing.
  if (!SDL_SetTextureBlendMode(t, blend) || (nearest && !SDL_SetTextureScaleMode(t, SDL_SCALEMODE_NEAREST))) {
    SDL_DestroyTexture(t);
    return NULL;
  }
  return t;
}

HovraPresentation *HovraPresentationCreate(SDL_Window *window, bool legacy) {
  HovraPresentation *p = (HovraPresentation *)calloc(1, sizeof *p);
  if (!p) return NULL;
  p->legacy = legacy;
  // -1 equals no style, so the first draw of each width uploads its plane.
  for (int i = 0; i < 3; i++) p->styled_with[i] = -1;
  // The scene styles are computed before upload, so the window's default renderer serves.
  p->renderer = SDL_CreateRenderer(window, NULL);
  if (!p->renderer) {
    free(p);
    return NULL;
  }
  // scene[0] exists in both forms; the loop skips it at i 0 and makes the rest. calloc zeroed
  // every pointer, so on any failure Destroy releases only what was made.
  bool ok = (p->scene[0] = make_texture(p->renderer, SDL_TEXTUREACCESS_STREAMING, 256, SDL_BLENDMODE_NONE, false));
  if (ok && !legacy) {
    for (int i = 0; i < 3 && ok; i++) {
      if (i > 0) ok = (p->scene[i] = make_texture(p->renderer, SDL_TEXTUREACCESS_STREAMING, kWidths[i], SDL_BLENDMODE_NONE, false));
      ok = ok && (p->hud[i] = make_texture(p->renderer, SDL_TEXTUREACCESS_STREAMING, kWidths[i], SDL_BLENDMODE_BLEND, true));
      ok = ok && (p->composite[i] = make_texture(p->renderer, SDL_TEXTUREACCESS_TARGET, kWidths[i], SDL_BLENDMODE_NONE, false));
      ok = ok && (p->raw[i] = (uint32_t *)calloc((size_t)kWidths[i] * kRows, 4));
    }
    ok = ok && (p->styled = (uint32_t *)calloc((size_t)796 * kRows, 4));
  }
  if (!ok) {
    HovraPresentationDestroy(p);
    return NULL;
  }
  const char *name = SDL_GetRendererName(p->renderer);
  fprintf(stderr, "[Video] %s, renderer=%s\n",
          legacy ? "legacy single texture" : "SDL scene + HUD composition (visual styles computed before upload)",
          name ? name : "(unknown)");
  return p;
}

bool HovraPresentationHasShader(const HovraPresentation *p) { return p && !p->legacy; }

void HovraPresentationDestroy(HovraPresentation *p) {
  if (!p) return;
  // Each texture is checked and free takes NULL, so a partly built presentation from Create can be
  // released here.
  for (int i = 2; i >= 0; i--) {
    if (p->composite[i]) SDL_DestroyTexture(p->composite[i]);
    if (p->hud[i]) SDL_DestroyTexture(p->hud[i]);
    if (p->scene[i]) SDL_DestroyTexture(p->scene[i]);
    free(p->raw[i]);
  }
  free(p->styled);
  if (p->renderer) SDL_DestroyRenderer(p->renderer);
  free(p);
}

SDL_Renderer *HovraPresentationRenderer(const HovraPresentation *p) { return p ? p->renderer : NULL; }
// The 256-wide scene texture; Draw copies its scale mode to the active width's scene and
// composite.
SDL_Texture *HovraPresentationTexture(const HovraPresentation *p) { return p ? p->scene[0] : NULL; }

void HovraPresentationSetStyle(HovraPresentation *p, int style) {
  // The legacy form and out-of-range values fall back to style 0. A new style marks nothing dirty;
  // refresh_scene sees it through styled_with.
  p->style = (HovraPresentationHasShader(p) && style >= 0 && style < kHovraStyleCount) ? style : 0;
}
int HovraPresentationStyle(const HovraPresentation *p) { return p->style; }
void HovraPresentationSetWidescreen(HovraPresentation *p, int mode) { p->widescreen = mode; }

static int mode_index(const HovraPresentation *p) { return p->widescreen >= 0 && p->widescreen <= 2 ? p->widescreen : 0; }

static bool upload(HovraPresentation *p, int i, const uint32_t *scene, const uint32_t *hud) {
  const int pitch = kWidths[i] * 4;
  // Legacy: width 0 updates scene[0] and the HUD is ignored; other widths succeed untouched.
  // Otherwise the scene is only copied and marked dirty for the draw, and the HUD goes straight to
  // its texture; a null HUD keeps the old HUD contents.
  if (p->legacy) return i != 0 || SDL_UpdateTexture(p->scene[0], NULL, scene, pitch);
  memcpy(p->raw[i], scene, (size_t)pitch * kRows);
  p->raw_dirty[i] = true;
  return !hud || SDL_UpdateTexture(p->hud[i], NULL, hud, pitch);
}

bool HovraPresentationUpload(HovraPresentation *p, const uint32_t *scene, const uint32_t *hud) { return upload(p, 0, scene, hud); }
bool HovraPresentationUploadWide(HovraPresentation *p, const uint32_t *scene, const uint32_t *hud) {
  // The legacy form has no wide planes, so these succeed without doing anything.
  return p->legacy || upload(p, 1, scene, hud);
}
bool HovraPresentationUploadUltra(HovraPresentation *p, const uint32_t *scene, const uint32_t *hud) {
  return p->legacy || upload(p, 2, scene, hud);
}

// Brings the width's scene texture up to its plane in the current style.
static bool refresh_scene(HovraPresentation *p, int i) {
  // Nothing is done when plane and style are unchanged since the last push. Style 0 uploads raw[i]
  // as it is; other styles write into the shared work plane first. Only the drawn width is
  // refreshed; the others stay dirty until drawn.
  if (!p->raw_dirty[i] && p->styled_with[i] == p->style) return true;
  const uint32_t *src = p->raw[i];
  if (p->style != 0) {
    HovraStyleApply(p->style, p->raw[i], p->styled, kWidths[i], kRows, kMargins[i]);
    src = p->styled;
  }
  if (!SDL_UpdateTexture(p->scene[i], NULL, src, kWidths[i] * 4)) return false;
  p->raw_dirty[i] = false;
  p->styled_with[i] = p->style;
  return true;
}

bool HovraPresentationDraw(HovraPresentation *p) {
  const int i = mode_index(p);
  if (p->legacy) {
    // Legacy draws the 256-wide texture shifted by the mode's margin, e.g. mode 1 puts it at x 71.
    const SDL_FRect dst = {(float)kMargins[i], 0.0f, 256.0f, (float)kRows};
    return SDL_RenderTexture(p->renderer, p->scene[0], NULL, &dst);
  }
  // The scale mode set on scene[0] is copied to this width's scene and composite before composing.
  SDL_ScaleMode scale = SDL_SCALEMODE_NEAREST;
  SDL_GetTextureScaleMode(p->scene[0], &scale);
  if (!SDL_SetTextureScaleMode(p->scene[i], scale) || !SDL_SetTextureScaleMode(p->composite[i], scale)) return false;
  if (!refresh_scene(p, i)) return false;
  // The scene is drawn into composite[i] and the HUD blended over it; the previous target is
  // restored after a failed draw too, then the composite fills the whole current target.
  SDL_Texture *previous = SDL_GetRenderTarget(p->renderer);
  if (!SDL_SetRenderTarget(p->renderer, p->composite[i])) return false;
  if (!SDL_RenderTexture(p->renderer, p->scene[i], NULL, NULL) || !SDL_RenderTexture(p->renderer, p->hud[i], NULL, NULL)) {
    SDL_SetRenderTarget(p->renderer, previous);
    return false;
  }
  if (!SDL_SetRenderTarget(p->renderer, previous)) return false;
  return SDL_RenderTexture(p->renderer, p->composite[i], NULL, NULL);
}

SDL_Surface *HovraPresentationReadComposite(HovraPresentation *p) {
  if (p->legacy) return NULL;
  const int i = mode_index(p);
  // The composite is made the render target just for the read; the result is converted to ARGB8888
  // and the caller destroys it.
  SDL_Texture *previous = SDL_GetRenderTarget(p->renderer);
  if (!SDL_SetRenderTarget(p->renderer, p->composite[i])) return NULL;
  SDL_Surface *s = SDL_RenderReadPixels(p->renderer, NULL);
  SDL_SetRenderTarget(p->renderer, previous);
  if (!s) return NULL;
  SDL_Surface *c = SDL_ConvertSurface(s, SDL_PIXELFORMAT_ARGB8888);
  SDL_DestroySurface(s);
  return c;
}

// Compares the composite's columns [x0, x0 + width) with `expected` (width x 224); pixels where
// `mask` (or null: all) has alpha are compared.
static bool compare(HovraPresentation *p, const uint32_t *expected, int width, int x0, const uint32_t *mask,
                    const char *what) {
  if (p->legacy) return SDL_SetError("%s validation needs the composite targets", what);
  const int i = mode_index(p);
  SDL_Surface *s = HovraPresentationReadComposite(p);
  if (!s) return false;
  if (s->w != kWidths[i] || s->h != kRows) {
    SDL_DestroySurface(s);
    return SDL_SetError("composite is %dx%d, not %dx%d", s->w, s->h, kWidths[i], kRows);
  }
  for (int y = 0; y < kRows; y++) {
    const uint32_t *row = (const uint32_t *)((const uint8_t *)s->pixels + (size_t)y * (size_t)s->pitch);
    for (int x = 0; x < width; x++) {
      if (mask && !(mask[y * width + x] >> 24)) continue;
      // Only RGB counts, alpha is masked off on both sides; the first difference is reported in
      // composite coordinates.
      const uint32_t got = row[x0 + x] & 0xFFFFFF, want = expected[y * width + x] & 0xFFFFFF;
      if (got != want) {
        SDL_DestroySurface(s);
        return SDL_SetError("%s RGB differs at (%d,%d): %06x != %06x", what, x0 + x, y, got, want);
      }
    }
  }
  SDL_DestroySurface(s);
  return true;
}

// What the composite must show: the HUD pixel where it has alpha, else the styled scene pixel.
static void expected_picture(HovraPresentation *p, const uint32_t *scene, const uint32_t *hud, int width, int margin,
                             uint32_t *out) {
  HovraStyleApply(p->style, scene, out, width, kRows, margin);
  if (hud)
    for (int k = 0; k < width * kRows; k++)
      if (hud[k] >> 24) out[k] = hud[k];
}

bool HovraPresentationMatchesMasked(HovraPresentation *p, const uint32_t *frame, const uint32_t *mask) {
  if (p->legacy) return SDL_SetError("Presentation validation needs the composite targets");
  const int i = mode_index(p);
  // Without a mask or with style 0, the 256-wide frame must equal the composite columns from the
  // margin on, e.g. 270..525 in mode 2.
  if (!mask || p->style == 0) return compare(p, frame, 256, kMargins[i], mask, "Presentation");
  // Filtered: HUD pixels must be the frame's; every other pixel the styled scene plane's.
  if (!compare(p, frame, 256, kMargins[i], mask, "Presentation")) return false;
  // Builds the full-width expectation: the styled raw plane with each masked pixel taken from the
  // frame. In mode 2, k 300 is x 30 of row 0, so want[300] becomes frame[30] when mask[30] has
  // alpha.
  uint32_t *want = (uint32_t *)malloc((size_t)kWidths[i] * kRows * 4);
  if (!want) return SDL_OutOfMemory();
  expected_picture(p, p->raw[i], NULL, kWidths[i], kMargins[i], want);
  for (int k = 0; k < kWidths[i] * kRows; k++) {
    const int x = k % kWidths[i] - kMargins[i], y = k / kWidths[i];
    if (x >= 0 && x < 256 && (mask[y * 256 + x] >> 24)) want[k] = frame[y * 256 + x];
  }
  const bool ok = compare(p, want, kWidths[i], 0, NULL, "Presentation");
  free(want);
  return ok;
}

bool HovraPresentationMatches(HovraPresentation *p, const uint32_t *frame) { return HovraPresentationMatchesMasked(p, frame, NULL); }

// Filtered styles the scene and lays the HUD over it; unfiltered takes the HUD pixel where it has
// alpha, else the raw scene pixel, so hud must not be null there. Both planes are the current
// width x 224.
bool HovraPresentationMatchesWide(HovraPresentation *p, const uint32_t *scene, const uint32_t *hud, bool filtered) {
  if (p->legacy) return SDL_SetError("Wide presentation validation needs the composite targets");
  const int i = mode_index(p);
  uint32_t *want = (uint32_t *)malloc((size_t)kWidths[i] * kRows * 4);
  if (!want) return SDL_OutOfMemory();
  if (filtered) {
    expected_picture(p, scene, hud, kWidths[i], kMargins[i], want);
  } else {
    for (int k = 0; k < kWidths[i] * kRows; k++) want[k] = (hud[k] >> 24) ? hud[k] : scene[k];
  }
  const bool ok = compare(p, want, kWidths[i], 0, NULL, "Wide presentation");
  free(want);
  return ok;
}

// ---- screenshots ----

static bool fail_shot(char *path, const char *text) {
  // Clears path so a failed save leaves no name behind, and returns false so callers can return it
  // directly.
  if (path) path[0] = 0;
  SDL_SetError("%s", text);
  return false;
}

bool HovraScreenshotSave(SDL_Renderer *renderer, const char *folder, char *path, size_t size) {
  if (!path || size == 0) return fail_shot(NULL, "Screenshot path buffer is empty");
  path[0] = 0;
  // An existing folder is fine; any other mkdir error fails with errno's text.
  if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
    SDL_SetError("%s: %s", folder, strerror(errno));
    return false;
  }
  // The read must come from the window, not from a texture target such as a composite.
  if (SDL_GetRenderTarget(renderer)) return fail_shot(path, "Screenshot requires the window render target");
  // Viewport and logical presentation are saved and disabled so the read covers the whole window
  // in output pixels, and both are restored before the result is checked; without an explicit
  // viewport the NULL restore keeps the default.
  const bool had_viewport = SDL_RenderViewportSet(renderer);
  SDL_Rect viewport = {};
  SDL_GetRenderViewport(renderer, &viewport);
  int lw = 0, lh = 0;
  SDL_RendererLogicalPresentation lmode = SDL_LOGICAL_PRESENTATION_DISABLED;
  SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &lmode);
  if (!SDL_SetRenderLogicalPresentation(renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED)) return false;
  SDL_SetRenderViewport(renderer, NULL);
  SDL_Surface *shot = SDL_RenderReadPixels(renderer, NULL);
  SDL_SetRenderLogicalPresentation(renderer, lw, lh, lmode);
  SDL_SetRenderViewport(renderer, had_viewport ? &viewport : NULL);
  if (!shot) return false;
  // RGB24 gives the three bytes per pixel that HovraPngEncodeRgb reads, with the surface's own
  // pitch.
  SDL_Surface *rgb = SDL_ConvertSurface(shot, SDL_PIXELFORMAT_RGB24);
  SDL_DestroySurface(shot);
  if (!rgb) return false;

  char stamp[64];
  time_t now = time(NULL);
  struct tm tmv;
  if (!gmtime_r(&now, &tmv) || strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%SZ", &tmv) == 0) {
    SDL_DestroySurface(rgb);
    return fail_shot(path, "Cannot determine screenshot time");
  }
  int fd = -1;
  // O_EXCL never overwrites: if the _0000 name exists the counter tries _0001 and on up to _9999;
  // any error other than EEXIST stops at once.
  for (unsigned counter = 0; counter < 10000; counter++) {
    int n = snprintf(path, size, "%s/Hovra_%s_%04u.png", folder, stamp, counter);
    if (n < 0 || (size_t)n >= size) {
      SDL_DestroySurface(rgb);
      return fail_shot(path, "Screenshot path is too long");
    }
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) break;
    if (errno != EEXIST) {
      char msg[512];
      snprintf(msg, sizeof msg, "Cannot create screenshot: %s", strerror(errno));
      SDL_DestroySurface(rgb);
      return fail_shot(path, msg);
    }
  }
  if (fd < 0) {
    SDL_DestroySurface(rgb);
    return fail_shot(path, "Too many screenshots for this timestamp");
  }
  uint8_t *png = NULL;
  size_t png_size = 0;
  bool ok = HovraPngEncodeRgb((const uint8_t *)rgb->pixels, rgb->w, rgb->h, rgb->pitch, &png, &png_size);
  SDL_DestroySurface(rgb);
  size_t done = 0;
  // write may take fewer bytes than asked, so it loops until the whole PNG is out; a failed encode
  // skips the loop.
  while (ok && done < png_size) {
    ssize_t w = write(fd, png + done, png_size - done);
    if (w <= 0) ok = false;
    else done += (size_t)w;
  }
  free(png);
  if (close(fd) != 0) ok = false;
  // A failed encode, write or close removes the created file so no partial PNG stays.
  if (!ok) {
    unlink(path);
    return fail_shot(path, "Could not write screenshot PNG");
  }
  return true;
}
