// The SuperFX (GSU) beyond the cartridge contract of coproc.h: the IRQ line, test access to the
// core, and the two enhancement modes that rerun the GSU privately: the widescreen re-plot
// (mode 1) and the presentation replay (mode 2). Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "coproc/coproc.h"

enum {
  kSuperFxModeOff = 0,
  kSuperFxModeWidescreen = 1,
  kSuperFxModeReplay = 2,
  kSuperFxWideColumns = 800,
  kSuperFxWideRows = 192,
  kSuperFxWideMaxExtra = 288,
  kSuperFxReplayStepGuard = 20000000,
};

// 1 while the GSU asserts the SNES CPU's IRQ line (set by STOP, cleared by reading $3031).
int superfx_irq_pending(const SuperFx *gsu);

// Test and diagnostic access to the core.
uint16_t superfx_reg(const SuperFx *gsu, int n);
void superfx_set_reg(SuperFx *gsu, int n, uint16_t value);
uint16_t superfx_sfr(const SuperFx *gsu);
int64_t superfx_budget(const SuperFx *gsu);
uint64_t superfx_steps(const SuperFx *gsu);
// Runs one step of the core (as the clock would) and returns its cost in master cycles.
int superfx_step(SuperFx *gsu);
// The bytes one SuperFx record takes, for callers that hold a replay copy.
size_t superfx_record_size(void);

// ---- enhancement modes ----
typedef int SuperFxCaptureFn(void *user, SuperFx *live, uint8_t *ram_copy);
typedef void SuperFxDoneFn(void *user, SuperFx *finished);

void superfx_set_enhancement_mode(SuperFx *gsu, int mode);
int superfx_get_enhancement_mode(const SuperFx *gsu);
// Configures the widescreen re-plot; NULL when the buffers could not be had (extra becomes 0),
// else the record.
SuperFx *superfx_set_widescreen(SuperFx *gsu, uint16_t extra, uint8_t trigger_pbr, uint16_t trigger_pc,
                                uint16_t left_offset, uint16_t right_offset, uint16_t rows);
void superfx_set_widescreen_replay_zero_words(SuperFx *gsu, const uint16_t *offsets, int count);
void superfx_latch_widescreen_frame(SuperFx *gsu);
int superfx_get_widescreen_frame(SuperFx *gsu, const uint8_t **colour, const uint8_t **coverage, uint16_t *stride,
                                 uint8_t *rows);
uint16_t superfx_widescreen_extra(const SuperFx *gsu);
uint16_t superfx_widescreen_stride(const SuperFx *gsu);
uint8_t superfx_widescreen_rows(const SuperFx *gsu);
// 1 while a capture waits for the live GSU's STOP.
int superfx_widescreen_capture_pending(const SuperFx *gsu);
int superfx_set_presentation_replay(SuperFx *gsu, uint8_t trigger_pbr, uint16_t trigger_pc,
                                    SuperFxCaptureFn *capture, SuperFxDoneFn *done, void *user);
int superfx_replay_snapshot(SuperFx *gsu, uint8_t *ram_buffer, SuperFx *out_core);

// The allocator the enhancement buffers come from (zeroed memory, like calloc). Tests swap it to
// see how the modes cope when memory runs out.
typedef void *SuperFxAllocFn(size_t count, size_t size);
extern SuperFxAllocFn *g_superfx_alloc;
// The step guard of a private rerun (20,000,000); tests lower it.
extern uint32_t g_superfx_replay_step_guard;
