// Sound output: SDL's default playback device as a pull stream fed from a one-frame ring that
// the runtime's render path refills on SDL's audio thread, the recursive APU mutex behind
// RtlApuLock/RtlApuUnlock, and the host's SPC player (a second S-DSP with its own audio RAM).
#pragma once
#include <stddef.h>
#include <stdint.h>

struct SDL_AudioStream;
struct Dsp;

typedef struct SpcPlayer {
  struct Dsp *dsp;
  uint32_t word;
  void (*reset)(struct SpcPlayer *player);
  void (*idle)(struct SpcPlayer *player);
  uint8_t ram[65536];
} SpcPlayer;

extern SpcPlayer *g_spc_player;

// The APU mutex (recursive; nothing before HovraAudioInit made it), and the reset of the SPC
// player together with the console. The host hands all three to the runtime at start-up
// (host/runtime_services.h).
void RtlApuLock(void);
void RtlApuUnlock(void);
void rtl_spc_player_reset(void);

// Output frames of one 60 Hz frame at `rate`, rounded to nearest.
int HovraAudioRingFrames(int rate);
// Creates the mutex, opens the device stream (paused) and allocates the ring.
bool HovraAudioInit(int rate);
// The same over a stream the caller made (no device); for tests and the bench.
bool HovraAudioInitWithStream(struct SDL_AudioStream *stream, int rate);
// Destroys the stream (no callback runs afterwards), the mutex, the ring and the scratch.
void HovraAudioShutdown(void);
struct SDL_AudioStream *HovraAudioStream(void);
bool HovraAudioActive(void);
// SDL's stream callback.
void HovraAudioCallback(void *user, struct SDL_AudioStream *stream, int additional, int total);
// Bytes still unread in the ring (for tests).
size_t HovraAudioRingPending(void);

SpcPlayer *HovraSpcPlayer_Create(void);
void HovraSpcPlayerReset(SpcPlayer *player);
void HovraSpcPlayerIdle(SpcPlayer *player);
