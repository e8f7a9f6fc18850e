/*
 * Holds one process-wide JoypadState that models the two serial controller ports, optional
 * multitaps and the auto-joypad result registers. Host input is stored as per-seat pad words. A
 * strobe write or the auto-read copies those words into latched words and resets the per-path bit
 * positions, and each later port read shifts one bit per data line out of the latched words. The
 * select lines written through WRIO pick which half of a multitap's four seats a read or auto-read
 * serves. While no multitap is plugged, the console's own pad1/pad2 words stand in for seats 0 and
 * 1.
 */
#include "hw/joypad.h"

#include <string.h>

#include "hw/snes.h"

static JoypadState g_joypad;

// When either port has a multitap, latching and the auto-read registers take their words from the
// seat table instead of the console's pad1/pad2.
static inline bool any_multitap(void) { return g_joypad.multitap[0] || g_joypad.multitap[1]; }

// First seat of port 2.
static inline int port2_base(void) { return g_joypad.multitap[0] ? 4 : 1; }

// Each multitap adds three seats to the base two, so one tap gives 5 and two give 8.
int joypad_player_count(void) {
  return 2 + (g_joypad.multitap[0] ? 3 : 0) + (g_joypad.multitap[1] ? 3 : 0);
}

// Only sets flags, so seats beyond the current count keep whatever connected flag they already
// had.
static void connect_present_seats(void) {
  int n = joypad_player_count();
  for (int i = 0; i < n; i++) g_joypad.connected[i] = 1;
}

// The multitap flags survive the memset, so a reset keeps the plugged hardware while select lines,
// latches, bit positions and results return to zero.
void joypad_reset_state(void) {
  uint8_t taps[2] = {g_joypad.multitap[0], g_joypad.multitap[1]};
  memset(&g_joypad, 0, sizeof(g_joypad));
  g_joypad.multitap[0] = taps[0];
  g_joypad.multitap[1] = taps[1];
  connect_present_seats();
}

void joypad_set_pad(int seat, uint16_t word) {
  if (seat >= 0 && seat < 8) g_joypad.pads[seat] = word & 0xFFF;
}

uint16_t joypad_get_pad(int seat) { return seat >= 0 && seat < 8 ? g_joypad.pads[seat] : 0; }

void joypad_set_connected(int seat, bool connected) {
  if (seat >= 0 && seat < 8) g_joypad.connected[seat] = connected ? 1 : 0;
}

bool joypad_get_connected(int seat) { return seat >= 0 && seat < 8 && g_joypad.connected[seat]; }

void joypad_set_multitap(int port, bool on) {
  // Repeating the current state returns early, so connected flags the caller has cleared are not
  // set again.
  if (port < 0 || port > 1 || (g_joypad.multitap[port] != 0) == on) return;
  g_joypad.multitap[port] = on ? 1 : 0;
  connect_present_seats();
}

bool joypad_get_multitap(int port) { return port >= 0 && port <= 1 && g_joypad.multitap[port]; }

void joypad_write_iobit(Snes *snes, uint8_t value) {
  g_joypad.select[0] = (value >> 6) & 1;
  g_joypad.select[1] = (value >> 7) & 1;
}

uint8_t joypad_read_iobit(void) {
  return (uint8_t)(g_joypad.select[1] * 0x80 + g_joypad.select[0] * 0x40);
}

// Seats 0 and 1 follow the console's pad words while no multitap is plugged; then every seat
// is latched and the serial positions restart.
static void latch_all(Snes *snes) {
  if (!any_multitap()) {
    g_joypad.pads[0] = snes->pad1 & 0xFFF;
    g_joypad.pads[1] = snes->pad2 & 0xFFF;
  }
  // Reads work from this copy, so pad changes after the latch don't reach a read in progress until
  // the next latch.
  memcpy(g_joypad.latched, g_joypad.pads, sizeof(g_joypad.latched));
  // All four paths restart at bit 0.
  memset(g_joypad.bit_index, 0, sizeof(g_joypad.bit_index));
  snes->joypad_latched1 = g_joypad.latched[0];
  snes->joypad_latched2 = g_joypad.latched[1];
}

void joypad_write_strobe(Snes *snes, uint8_t value) {
  // Latches while bit 0 is written set, and again on the write that clears it after a set, so the
  // latch holds the pads as of the falling edge; writing 1 then 0 latches twice.
  if ((value & 1) || snes->joypad_strobe == 1) {
    latch_all(snes);
    snes->joypad_read_count1 = 0;
    snes->joypad_read_count2 = 0;
  }
  snes->joypad_strobe = value & 1;
}

// Stops at 255 so a long run of reads never wraps back to bit 0.
static inline void advance(uint8_t *index) {
  if (*index != 255) (*index)++;
}

uint8_t joypad_read_port(Snes *snes, int port) {
  if (!snes || port < 0 || port > 1) return 1;
  if (g_joypad.multitap[port]) {
    if (snes->joypad_strobe) return 2;
    bool high = g_joypad.select[port] != 0;
    // Each half of a port has its own path, index port*2 plus 0 for select high or 1 for low, so
    // the halves keep separate bit positions.
    int path = port * 2 + (high ? 0 : 1);
    int base = port == 0 ? 0 : port2_base();
    // Select high reads seats base and base+1, low reads base+2 and base+3; with taps on both
    // ports, port 2 has base 4, so select low reads seats 6 and 7.
    int a = base + (high ? 0 : 2);
    int b = base + (high ? 1 : 3);
    uint8_t i = g_joypad.bit_index[path];
    uint8_t line1, line2;
    // Bits 0-15 shift the latched word out from bit 0 upward, position 16 reports the seat's
    // connected flag, and later reads give 1 on both lines.
    if (i <= 15) {
      line1 = (g_joypad.latched[a] >> i) & 1;
      line2 = (g_joypad.latched[b] >> i) & 1;
    } else if (i == 16) {
      line1 = g_joypad.connected[a];
      line2 = g_joypad.connected[b];
    } else {
      line1 = line2 = 1;
    }
    advance(&g_joypad.bit_index[path]);
    return (uint8_t)(line1 | line2 << 1);
  }
  int seat = port == 0 ? 0 : port2_base();
  // With the strobe high a plain port reports live bit 0 and does not advance.
  if (snes->joypad_strobe) {
    uint16_t live = any_multitap() ? g_joypad.pads[seat] : (port == 0 ? snes->pad1 : snes->pad2);
    return live & 1;
  }
  uint8_t *index = &g_joypad.bit_index[port * 2];
  // A plain pad uses only its port's first path, and after 16 bits the line reads 1.
  uint8_t line1 = *index <= 15 ? (g_joypad.latched[seat] >> *index) & 1 : 1;
  advance(index);
  uint8_t *count = port == 0 ? &snes->joypad_read_count1 : &snes->joypad_read_count2;
  // The console's read count saturates at 16.
  if (*count < 16) (*count)++;
  return line1;
}

uint8_t joypad_read_serial(Snes *snes, int port) { return joypad_read_port(snes, port) & 1; }

uint16_t joypad_auto_read_word(uint16_t word) { return SwapInputBits(word); }

uint8_t joypad_auto_read_reg(uint16_t word, bool high) {
  uint16_t r = joypad_auto_read_word(word);
  return high ? (uint8_t)(r >> 8) : (uint8_t)r;
}

// Fills the two result words of one port from its seats (a multitap's half by the select line).
static void auto_read_port(int port) {
  uint16_t *first = &g_joypad.results[port];       // JOY1 or JOY2
  uint16_t *second = &g_joypad.results[port + 2];  // JOY3 or JOY4
  int base = port == 0 ? 0 : port2_base();
  if (g_joypad.multitap[port]) {
    bool high = g_joypad.select[port] != 0;
    *first = SwapInputBits(g_joypad.latched[base + (high ? 0 : 2)]);
    *second = SwapInputBits(g_joypad.latched[base + (high ? 1 : 3)]);
    // Position 16 means a serial read after the auto-read continues past the button bits, so the
    // next read on that path gives the connected flags.
    g_joypad.bit_index[port * 2 + (high ? 0 : 1)] = 16;
  } else {
    *first = SwapInputBits(g_joypad.latched[base]);
    *second = 0;
    // Puts the plain pad past its 16 bits, so further serial reads return 1.
    g_joypad.bit_index[port * 2] = 16;
  }
}

// Latching first makes both ports' results come from the same copy of the pads; counts of 16 mark
// the serial streams as consumed.
void joypad_auto_read(Snes *snes) {
  latch_all(snes);
  auto_read_port(0);
  auto_read_port(1);
  snes->joypad_read_count1 = 16;
  snes->joypad_read_count2 = 16;
  g_joypad.results_valid = 1;
}

uint8_t joypad_auto_read_reg_addr(Snes *snes, uint16_t addr) {
  if (addr < 0x4218 || addr > 0x421F) return 0;
  // Each even/odd address pair is one 16-bit result with the odd address giving the high byte;
  // $421B gives reg 1, high byte.
  int reg = (addr - 0x4218) / 2;
  bool high = (addr & 1) != 0;
  uint16_t word;
  // With a multitap the values come from the last auto-read (0 before any); without one they are
  // computed live from pad1/pad2, and JOY3/JOY4 read 0.
  if (any_multitap()) {
    word = g_joypad.results_valid ? g_joypad.results[reg] : 0;
  } else {
    if (reg >= 2) return 0;
    word = SwapInputBits(reg == 0 ? snes->pad1 : snes->pad2);
  }
  return high ? (uint8_t)(word >> 8) : (uint8_t)word;
}

void joypad_saveload(SnapshotSerializer *ser) {
  if (ser) snapshot_transfer(ser, &g_joypad, sizeof(g_joypad));
}

JoypadState *joypad_state_blob(size_t *size) {
  if (size) *size = sizeof(g_joypad);
  return &g_joypad;
}
