// The DSP-1 math coprocessor beyond the cartridge contract of coproc.h: its statistics, its
// data RAM, and the firmware-free command engine that answers the game when no firmware
// image was found. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "coproc/coproc.h"

enum { kDsp1Hz = 7600000, kDsp1FirmwareSize = 8192 };

// Reads and decodes one candidate image (8,192 bytes, either byte order): 1 on success.
int dsp1_load_firmware_file(Dsp1 *dsp1, const char *path);
// Byte access to data RAM word (address bits 8-1); bit 0 selects the high byte.
uint8_t dsp1_read_data_ram(Dsp1 *dsp1, uint16_t address);
void dsp1_write_data_ram(Dsp1 *dsp1, uint16_t address, uint8_t value);
// Statistics, 0 for a NULL chip.
int dsp1_firmware_loaded(const Dsp1 *dsp1);
int dsp1_hle_active(const Dsp1 *dsp1);
int dsp1_hle_failed(const Dsp1 *dsp1);
int dsp1_hle_failed_command(const Dsp1 *dsp1);
uint64_t dsp1_instructions_executed(const Dsp1 *dsp1);
uint64_t dsp1_host_reads(const Dsp1 *dsp1);
uint64_t dsp1_host_writes(const Dsp1 *dsp1);
uint64_t dsp1_command_count(const Dsp1 *dsp1, uint8_t command);
// Test access to the interpreter: replaces program word `index` / data ROM word `index` and
// marks the firmware loaded (as a decoded image would).
void dsp1_set_program_word(Dsp1 *dsp1, unsigned index, uint32_t word);
void dsp1_set_data_rom_word(Dsp1 *dsp1, unsigned index, uint16_t word);
// The accumulators, A (0) or B (1), and the program counter (for tests and diagnostics).
uint16_t dsp1_accumulator(const Dsp1 *dsp1, int which);
uint16_t dsp1_pc(const Dsp1 *dsp1);

// ---- firmware-free engine ----
// The engine's state: a 104-byte block that snapshots carry whole (host byte order).
typedef struct Dsp1HleState {
  int16_t sin_azimuth, cos_azimuth, sin_zenith, cos_zenith;
  int16_t normal[3];
  int16_t eye[3];
  int16_t distance_coef, distance_exp, distance;
  int16_t centre_coef, centre_exp;
  int16_t vertical_offset;
  int16_t secant_coef, secant_exp;
  uint8_t projection_valid, pad0;
  int16_t input[7];
  int16_t output[4];
  uint8_t phase;  // 0 idle, 1 taking input, 2 giving output, 3 stopped
  uint8_t command, input_count, output_count, input_index, output_index;
  uint8_t written_during_output, stopped_command;
  uint32_t busy;
  int16_t last_parameters[7];
  uint8_t pad1[2];
  uint64_t access_time;
  uint8_t accessed;
  uint8_t pad2[7];
} Dsp1HleState;

// Clears the projection fields (the first 38 bytes).
void dsp1_hle_state_reset(Dsp1HleState *state);
// 1 and the word counts for a known command byte, else 0.
int dsp1_hle_command_shape(uint8_t command, int *input_count, int *output_count);
// Computes a command: 1 with *output_count set, or 0 (*output_count 0) for an unknown command,
// a wrong input count, too small a capacity, missing buffers or inputs outside the computed
// ranges. The perspective commands need `state`.
int dsp1_hle_execute_state(Dsp1HleState *state, uint8_t command, const int16_t *inputs, int input_count,
                           int16_t *outputs, int output_capacity, int *output_count);
int dsp1_hle_execute(uint8_t command, const int16_t *inputs, int input_count, int16_t *outputs,
                     int output_capacity, int *output_count);
// Fixed-point rules of the engine.
int16_t dsp1_hle_sin(int16_t angle);
int16_t dsp1_hle_cos(int16_t angle);
void dsp1_hle_inverse(int16_t coef, int16_t exp, int16_t *inv_coef, int16_t *inv_exp);
void dsp1_hle_normalize(int16_t m, int16_t *coef, int16_t *exp);
void dsp1_hle_normalize_double(int32_t v, int16_t *coef, int16_t *exp);
int16_t dsp1_hle_sqrt_node(int index);
// Runs the current command on the input words and switches the port to output or idle.
void dsp1_hle_host_port(Dsp1 *dsp1);
