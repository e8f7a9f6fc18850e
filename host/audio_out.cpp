// Audio output and the SPC player. See host/audio_out.h.
#include "host/audio_out.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL3/SDL.h>

#include "hw/dsp.h"
#include "runtime/audio_render.h"

SpcPlayer *g_spc_player;

static SDL_Mutex *s_mutex;
static SDL_AudioStream *s_stream;
// Set by finish_init and cleared by shutdown or a failed ring allocation; the callback passes it
// to RtlRenderAudio as 2 or 0.
static bool s_active;
static int s_ring_frames;
// s_ring holds s_ring_frames stereo 16-bit frames (4 bytes each); s_read..s_end is the unread
// part, and s_read == s_end means empty, so the first callback after init renders a full ring.
static uint8_t *s_ring;
static uint8_t *s_read;
static uint8_t *s_end;
static uint8_t *s_scratch;
static int s_scratch_cap;

// SDL's mutexes are recursive on every platform, which the callback needs: it holds the lock
// while RtlRenderAudio takes it again.
void RtlApuLock(void) {
  if (s_mutex) SDL_LockMutex(s_mutex);
}
void RtlApuUnlock(void) {
  if (s_mutex) SDL_UnlockMutex(s_mutex);
}

// Adding half the divisor rounds to nearest: 32040 gives 534 frames, 48000 gives (25632000 +
// 16020) / 32040 = 800.
int HovraAudioRingFrames(int rate) { return (rate * 534 + 16020) / 32040; }

static bool finish_init(int rate) {
  s_active = true;
  RtlSetAudioOutputRate(rate);
  s_ring_frames = HovraAudioRingFrames(rate);
  s_ring = (uint8_t *)calloc((size_t)s_ring_frames, 4);
  // On failure the stream is destroyed here, including one the caller passed to
  // HovraAudioInitWithStream, and the audio is marked inactive.
  if (!s_ring) {
    SDL_DestroyAudioStream(s_stream);
    s_stream = NULL;
    s_active = false;
    return false;
  }
  s_read = s_end = s_ring;
  return true;
}

static bool create_mutex(void) {
  if (s_mutex) return true;
  s_mutex = SDL_CreateMutex();
  if (!s_mutex) {
    fprintf(stderr, "SDL_CreateMutex failed: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

bool HovraAudioInit(int rate) {
  if (!create_mutex()) return false;
  SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, rate};
  s_stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, HovraAudioCallback, NULL);
  if (!s_stream) {
    fprintf(stderr, "Failed to open audio device: %s\n", SDL_GetError());
    return false;
  }
  SDL_AudioSpec in = spec;
  // The device may run at another rate than asked; when its format can be read, that rate sizes
  // the ring and the render.
  if (SDL_GetAudioStreamFormat(s_stream, &in, NULL) && in.freq > 0) rate = in.freq;
  return finish_init(rate);
}

bool HovraAudioInitWithStream(SDL_AudioStream *stream, int rate) {
  if (!create_mutex()) return false;
  s_stream = stream;
  return finish_init(rate);
}

void HovraAudioShutdown(void) {
  if (s_stream) SDL_DestroyAudioStream(s_stream);
  s_stream = NULL;
  s_active = false;
  if (s_mutex) SDL_DestroyMutex(s_mutex);
  s_mutex = NULL;
  free(s_ring);
  free(s_scratch);
  s_ring = s_read = s_end = s_scratch = NULL;
  s_scratch_cap = 0;
  s_ring_frames = 0;
}

SDL_AudioStream *HovraAudioStream(void) { return s_stream; }
bool HovraAudioActive(void) { return s_active; }
size_t HovraAudioRingPending(void) { return (size_t)(s_end - s_read); }

void HovraAudioCallback(void *, SDL_AudioStream *stream, int additional, int) {
  if (additional < 1 || !s_ring) return;
  // The scratch grows before the lock is taken; if it cannot grow, nothing is queued this call.
  if (s_scratch_cap < additional) {
    uint8_t *grown = (uint8_t *)realloc(s_scratch, (size_t)additional);
    if (!grown) return;
    s_scratch = grown;
    s_scratch_cap = additional;
  }
  RtlApuLock();
  int have = 0;
  // The ring is drained and refilled whole when empty, so one request can span refills: with an
  // 800-frame (3200-byte) ring and 4096 bytes asked, 3200 are copied, the ring is rendered again,
  // 896 more are copied and 2304 stay for the next call.
  while (have < additional) {
    if (s_read == s_end) {
      RtlRenderAudio((int16_t *)s_ring, s_ring_frames, s_active ? 2 : 0);
      s_read = s_ring;
      s_end = s_ring + (size_t)s_ring_frames * 4;
    }
    int n = (int)(s_end - s_read);
    if (n > additional - have) n = additional - have;
    memcpy(s_scratch + have, s_read, (size_t)n);
    s_read += n;
    have += n;
  }
  RtlApuUnlock();
  SDL_PutAudioStreamData(stream, s_scratch, additional);
}

void HovraSpcPlayerIdle(SpcPlayer *) {}

void HovraSpcPlayerReset(SpcPlayer *p) {
  if (p->dsp) dsp_reset(p->dsp);
  // Only the first 1280 bytes of the 64 KiB RAM are cleared, and word is reset even when there is
  // no DSP.
  memset(p->ram, 0, 1280);
  p->word = 0;
  if (!p->dsp) return;
  static const uint8_t kRegs[12][2] = {{0x7D, 0x02}, {0x6D, 0x60}, {0x5D, 0x80}, {0x4D, 0x00},
                                       {0x3D, 0x00}, {0x2D, 0x00}, {0x0D, 0x60}, {0x6C, 0x2F},
                                       {0x3C, 0x00}, {0x2C, 0x00}, {0x1C, 0x7F}, {0x0C, 0x7F}};
  // The twelve register/value pairs go to the DSP in table order, after its reset.
  for (const auto &r : kRegs) dsp_write(p->dsp, r[0], r[1]);
}

SpcPlayer *HovraSpcPlayer_Create(void) {
  SpcPlayer *p = (SpcPlayer *)calloc(1, sizeof(SpcPlayer));
  if (!p) return NULL;
  p->dsp = dsp_init(p->ram);
  p->reset = HovraSpcPlayerReset;
  p->idle = HovraSpcPlayerIdle;
  return p;
}

// The runtime resets the player together with the console.
void rtl_spc_player_reset(void) {
  if (g_spc_player && g_spc_player->reset) g_spc_player->reset(g_spc_player);
}
