// Pictures (TGA and BMP) and their OpenGL textures.
#include <stdlib.h>
#include <string.h>

#include "base/fileio.h"
#include "launcher/platform/launcher_platform.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#endif

namespace {

// Caps each side, so width*height*4 is at most 1 GiB.
const int kMaxSide = 16384;
// 256 MiB cap on the bytes read from a picture file.
const size_t kMaxFileBytes = 256u << 20;

// Decodes a Truevision TGA image; NULL when the data is not one this reader takes.
uint8_t *decode_tga(const uint8_t *d, size_t n, int *out_w, int *out_h) {
  // 18 bytes is the fixed TGA header.
  if (n < 18) return NULL;
  int id_len = d[0], cmap = d[1], type = d[2];
  // Width and height are little-endian 16-bit fields at bytes 12-15.
  int w = d[12] | d[13] << 8, h = d[14] | d[15] << 8, depth = d[16], desc = d[17];
  // Types 10 and 11 are run-length encoded, 3 and 11 grey, 2 raw true-colour.
  int rle = type == 10 || type == 11, grey = type == 3 || type == 11;
  if (cmap != 0 || !(type == 2 || type == 3 || type == 10 || type == 11)) return NULL;
  if (grey ? depth != 8 : !(depth == 16 || depth == 24 || depth == 32)) return NULL;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return NULL;
  int bpp = depth / 8;
  // Pixel data starts after the header and the image id field of id_len bytes.
  size_t pos = 18 + (size_t)id_len;
  size_t count = (size_t)w * (size_t)h;
  uint8_t *out = (uint8_t *)malloc(count * 4);
  if (!out) return NULL;
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    int repeat = 0;
    if (rle) {
      if (pos >= n) break;
      uint8_t head = d[pos++];
      // The low seven bits give 1 to 128 pixels; with bit 7 set one stored pixel fills the whole
      // run.
      run = (size_t)(head & 0x7F) + 1;
      repeat = head & 0x80;
    }
    // Clipped to the pixels still missing, so a last packet cannot write past out.
    if (run > count - i) run = count - i;
    for (size_t k = 0; k < run; k++) {
      if (!repeat || k == 0) {
        // Bounds are checked only before a new pixel is read; a repeat packet reads the same pixel
        // at pos for every k.
        if (pos + (size_t)bpp > n) goto broken;
      }
      const uint8_t *px = d + pos;
      uint8_t *o = out + (i + k) * 4;
      if (grey) {
        o[0] = o[1] = o[2] = px[0];
        o[3] = 255;
      } else if (bpp == 2) {
        unsigned v = (unsigned)(px[0] | px[1] << 8);
        // Five-bit channels stored red-high are scaled to 8 bits: 31 becomes 255, 16 becomes 131.
        o[0] = (uint8_t)(((v >> 10) & 31) * 255 / 31);
        o[1] = (uint8_t)(((v >> 5) & 31) * 255 / 31);
        o[2] = (uint8_t)((v & 31) * 255 / 31);
        // With any alpha bits declared in the low descriptor nibble, bit 15 is a one-bit alpha;
        // otherwise the pixel is opaque.
        o[3] = (desc & 15) ? ((v & 0x8000) ? 255 : 0) : 255;
      } else {
        // TGA stores blue, green, red (then alpha); swapped here into RGBA order.
        o[0] = px[2];
        o[1] = px[1];
        o[2] = px[0];
        o[3] = bpp == 4 ? px[3] : 255;
      }
      if (!repeat) pos += (size_t)bpp;
    }
    if (repeat) pos += (size_t)bpp;
    i += run;
  }
  // RLE data that runs out before the last pixel leaves i short and fails.
  if (i < count) goto broken;
  // Rows are stored bottom to top unless bit 5 says otherwise; bit 4 mirrors them.
  if (desc & 0x10) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w / 2; x++) {
        uint32_t *row = (uint32_t *)(out + (size_t)y * w * 4);
        uint32_t t = row[x];
        row[x] = row[w - 1 - x];
        row[w - 1 - x] = t;
      }
  }
  // Rows stored bottom to top are flipped into top-to-bottom order.
  if (!(desc & 0x20)) {
    size_t pitch = (size_t)w * 4;
    uint8_t *tmp = (uint8_t *)malloc(pitch);
    // If the row buffer cannot be allocated, the whole image is dropped.
    if (!tmp) goto broken;
    for (int y = 0; y < h / 2; y++) {
      uint8_t *a = out + (size_t)y * pitch, *b = out + (size_t)(h - 1 - y) * pitch;
      memcpy(tmp, a, pitch);
      memcpy(a, b, pitch);
      memcpy(b, tmp, pitch);
    }
    free(tmp);
  }
  *out_w = w;
  *out_h = h;
  return out;
broken:
  free(out);
  return NULL;
}

// SDL loads the BMP again from the path, not from the bytes already read.
uint8_t *decode_bmp(const char *path, int *out_w, int *out_h) {
#if defined(HOVRA_HAVE_SDL3)
  SDL_Surface *s = SDL_LoadBMP(path);
  if (!s) return NULL;
  // Converted to ABGR8888, whose bytes are R, G, B, A on little-endian hosts.
  SDL_Surface *c = SDL_ConvertSurface(s, SDL_PIXELFORMAT_ABGR8888);
  SDL_DestroySurface(s);
  if (!c) return NULL;
  uint8_t *out = NULL;
  if (c->w >= 1 && c->h >= 1 && c->w <= kMaxSide && c->h <= kMaxSide) {
    out = (uint8_t *)malloc((size_t)c->w * c->h * 4);
    if (out) {
      // Copied row by row because the surface pitch may be wider than w*4.
      for (int y = 0; y < c->h; y++)
        memcpy(out + (size_t)y * c->w * 4, (const uint8_t *)c->pixels + (size_t)y * c->pitch,
               (size_t)c->w * 4);
      *out_w = c->w;
      *out_h = c->h;
    }
  }
  SDL_DestroySurface(c);
  return out;
#else
  (void)path;
  (void)out_w;
  (void)out_h;
  return NULL;
#endif
}

#if defined(HOVRA_HAVE_SDL3)
// Signatures of the GL entry points that are looked up at run time through SDL_GL_GetProcAddress.
typedef void (*GenTextures)(int, unsigned *);
typedef void (*BindTexture)(unsigned, unsigned);
typedef void (*PixelStorei)(unsigned, int);
typedef void (*TexParameteri)(unsigned, unsigned, int);
typedef void (*TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void *);
typedef void (*DeleteTextures)(int, const unsigned *);
#endif

launcher_texture upload(const char *path, int tolerance) {
  launcher_texture t = {0, 0, 0};
  int w = 0, h = 0;
  uint8_t *px = launcher_image_load_rgba(path, &w, &h);
  if (!px) return t;
  // A tolerance of -1 means no colour key; launcher_texture_load_colorkey never passes a negative
  // one.
  if (tolerance >= 0) launcher_image_apply_colorkey(px, w, h, tolerance);
#if defined(HOVRA_HAVE_SDL3)
  // Without a current context nothing is uploaded and t stays all zero, but the pixels are still
  // freed.
  if (SDL_GL_GetCurrentContext()) {
    GenTextures gen = (GenTextures)SDL_GL_GetProcAddress("glGenTextures");
    BindTexture bind = (BindTexture)SDL_GL_GetProcAddress("glBindTexture");
    PixelStorei store = (PixelStorei)SDL_GL_GetProcAddress("glPixelStorei");
    TexParameteri param = (TexParameteri)SDL_GL_GetProcAddress("glTexParameteri");
    TexImage2D image = (TexImage2D)SDL_GL_GetProcAddress("glTexImage2D");
    if (gen && bind && store && param && image) {
      const unsigned kTex2D = 0x0DE1;
      unsigned id = 0;
      gen(1, &id);
      bind(kTex2D, id);
      store(0x0CF5 /* unpack alignment */, 1);
      param(kTex2D, 0x2801 /* min filter */, 0x2601 /* linear */);
      param(kTex2D, 0x2800 /* mag filter */, 0x2601);
      param(kTex2D, 0x2802 /* wrap s */, 0x812F /* clamp to edge */);
      param(kTex2D, 0x2803 /* wrap t */, 0x812F);
      image(kTex2D, 0, 0x1908 /* RGBA */, w, h, 0, 0x1908, 0x1401 /* unsigned byte */, px);
      // Unbinds, so later texture calls cannot change this texture.
      bind(kTex2D, 0);
      // A name of 0 from glGenTextures is treated as no texture.
      if (id) t = launcher_texture{id, w, h};
    }
  }
#endif
  free(px);
  return t;
}

}  // namespace

uint8_t *launcher_image_load_rgba(const char *path, int *width, int *height) {
  if (!path || !path[0] || !width || !height) return NULL;
  uint8_t *data = NULL;
  size_t size = 0;
  // Reads the whole file, up to kMaxFileBytes.
  if (!HovraFileReadAll(path, kMaxFileBytes, &data, &size)) return NULL;
  uint8_t *px = NULL;
  // A "BM" signature selects BMP; anything else goes to the TGA decoder, which rejects by its
  // header.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') px = decode_bmp(path, width, height);
  else px = decode_tga(data, size, width, height);
  free(data);
  return px;
}

void launcher_image_free(uint8_t *pixels) { free(pixels); }

void launcher_image_apply_colorkey(uint8_t *rgba, int width, int height, int tolerance) {
  if (!rgba || width < 1 || height < 1) return;
  if (tolerance < 0) tolerance = 0;
  // The key is the top-left pixel's colour; alpha plays no part in the comparison.
  int r = rgba[0], g = rgba[1], b = rgba[2];
  size_t count = (size_t)width * (size_t)height;
  for (size_t i = 0; i < count; i++) {
    uint8_t *p = rgba + i * 4;
    // Example: key (200,0,200) with tolerance 8 makes (205,3,196) transparent but keeps
    // (210,0,200).
    if (abs(p[0] - r) <= tolerance && abs(p[1] - g) <= tolerance && abs(p[2] - b) <= tolerance)
      p[3] = 0;
  }
  rgba[3] = 0;
}

launcher_texture launcher_texture_load(const char *path) { return upload(path, -1); }

launcher_texture launcher_texture_load_colorkey(const char *path, int tolerance) {
  // A negative tolerance is clamped to 0, so only exact key matches turn transparent; -1 stays
  // reserved for upload's no-key case.
  return upload(path, tolerance < 0 ? 0 : tolerance);
}

void launcher_texture_free(launcher_texture *t) {
  if (!t || !t->id) return;
#if defined(HOVRA_HAVE_SDL3)
  DeleteTextures del = (DeleteTextures)SDL_GL_GetProcAddress("glDeleteTextures");
  // Deleted only with a current context; the name is zeroed either way.
  if (del && SDL_GL_GetCurrentContext()) del(1, &t->id);
#endif
  t->id = 0;
}

void launcher_platform_set_icon(launcher_window *w, const char *path) {
  if (!w || !w->sdl_window || !path || !path[0]) return;
  int width = 0, height = 0;
  uint8_t *px = launcher_image_load_rgba(path, &width, &height);
  if (!px) return;
  launcher_platform_set_icon_rgba(w, px, width, height);
  free(px);
}
