// The interpreter's direct pages against the bridge's callbacks: the same interpreted code on
// every board kind with fast pages (and one whose work RAM is not plain) leaves the same
// registers, clocks, beam, memory, open-bus latch, noted bus address and bridge counts with
// the direct pages on and off, in plain runs and in scheduler runs with their idle-loop and
// poll-point checks. The code mixes ROM, work RAM, battery RAM, open bus, I/O, the sound
// ports, the latched beam counters and blanking flags (read after quiet steps, whose beam
// advance the bridge owes until something looks), words across page and bank ends,
// read-modify-writes and a FastROM switch.
#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "hw/cart.h"
#include "hw/snes.h"
#include "runtime/apu_pacing.h"
#include "runtime/bridge_bus.h"
#include "runtime/bus.h"
#include "runtime/dispatch.h"
#include "runtime/interp816.h"
#include "runtime/interp_bridge.h"
#include "runtime/watchdog.h"

namespace {

struct Board {
  const char *name;
  CartType type;
  uint32_t battery;  // a battery-RAM address of the board (or where none answers)
};

const Board kBoards[] = {
    {"LoROM", kCartLoRom, 0x700010},         {"HiROM", kCartHiRom, 0x306010},
    {"DSP-1 LoROM", kCartDsp1LoRom, 0x700010}, {"DSP-1 HiROM", kCartDsp1HiRom, 0x306010},
    {"S-DD1", kCartSdd1, 0x700010},
};

struct DirectOutcome {
  int result;
  CpuContext cpu;
  std::vector<uint8_t> wram, cart_ram;
  uint32_t noted;
  uint16_t h, v;
  uint64_t snes_clock, apu_pend, epoch, volatile_reads, volatile_changes, insns, refresh_acc, refresh_upto;
  uint8_t memsel;
  uint32_t resume_pc;
  uint32_t irqs_raised, irq_points_passed;
  uint8_t irq_flag;
};

struct Program {
  uint16_t at;
  std::vector<uint8_t> bytes;
  void b(std::initializer_list<uint8_t> list) { bytes.insert(bytes.end(), list); }
  uint16_t here() const { return (uint16_t)(at + bytes.size()); }
  void back(uint8_t op, uint16_t target) { b({op, (uint8_t)(int8_t)((int)target - (int)(here() + 2))}); }
};

// The plain run's code at $8000 (a subroutine reached by JSL at $80:A000).
void plain_code(const Board &board, Program *main, Program *sub) {
  uint8_t lo = (uint8_t)board.battery, mid = (uint8_t)(board.battery >> 8), bank = (uint8_t)(board.battery >> 16);
  Program &a = *main;
  a.b({0xC2, 0x30, 0xA2, 0x00, 0x00, 0xA0, 0x30, 0x00});  // REP #$30; LDX #0; LDY #$30
  uint16_t loop = a.here();
  a.b({0xBF, 0x00, 0x20, 0x7E});        // LDA $7E2000,X
  a.b({0x18, 0x7F, 0x00, 0x90, 0x00});  // CLC; ADC $009000,X
  a.b({0x9D, 0x00, 0x02});              // STA $0200,X
  a.b({0xAD, 0x00, 0x60});              // LDA $6000 (open bus or a coprocessor)
  a.b({0x9D, 0x00, 0x03});              // STA $0300,X
  a.b({0x8F, lo, mid, bank});           // STA battery
  a.b({0xAF, lo, mid, bank});           // LDA battery
  a.b({0x0F, 0xFF, 0x1F, 0x00});        // ORA $001FFF (a word from work RAM into I/O)
  a.b({0xE2, 0x20, 0xA9, 0x10, 0x8D, 0x00, 0x42});  // SEP #$20; LDA #$10; STA $4200 (H-IRQ on)
  a.b({0xAD, 0x12, 0x42});              // LDA $4212
  a.b({0x9D, 0x00, 0x04});              // STA $0400,X
  a.b({0xAD, 0x37, 0x21, 0xAD, 0x3C, 0x21});  // LDA $2137 (latch the counters); LDA $213C (dot)
  a.b({0x9D, 0x00, 0x05});              // STA $0500,X
  a.b({0xAD, 0x40, 0x21});              // LDA $2140
  a.b({0xBF, 0xF0, 0xFF, 0x80});        // LDA $80FFF0,X (into the next bank)
  a.b({0xC2, 0x20, 0xAF, 0xFF, 0xFF, 0x7F});  // REP #$20; LDA $7FFFFF (across the end of work RAM)
  a.b({0xEE, 0x10, 0x00});              // INC $0010
  a.b({0x8E, 0x07, 0x42});              // STX $4207 (moves the timer IRQ's dot)
  a.b({0x1E, 0xFF, 0x1F});              // ASL $1FFF,X (into I/O for X > 0)
  a.b({0xE8, 0xE8, 0x88});              // INX INX DEY
  a.back(0xD0, loop);                   // BNE loop
  a.b({0xE2, 0x30, 0xA9, 0x01, 0x8D, 0x0D, 0x42});  // SEP #$30; LDA #1; STA $420D (FastROM)
  a.b({0x22, 0x00, 0xA0, 0x80});        // JSL $80A000
  a.b({0x60});                          // RTS
  Program &s = *sub;
  s.b({0xC2, 0x30, 0xA2, 0x00, 0x00, 0xA0, 0x10, 0x00});
  uint16_t l2 = s.here();
  s.b({0xBF, 0x00, 0x80, 0x80});        // LDA $808000,X
  s.b({0x7D, 0x00, 0x90});              // ADC $9000,X
  s.b({0x9F, 0x00, 0x10, 0x7E});        // STA $7E1000,X
  s.b({0xE8, 0x88});
  s.back(0xD0, l2);
  s.b({0xE2, 0x30, 0x6B});              // SEP #$30; RTL
}

// The scheduler run's code at $B000: an idle-loop candidate (CMP abs), open-bus reads and a
// poll point on the open-bus address $6000.
uint16_t scheduler_code(Program *a) {
  uint16_t top = a->here();
  a->b({0xE2, 0x30, 0xA2, 0x14});        // SEP #$30; LDX #20
  uint16_t inner = a->here();
  a->b({0xA9, 0x05});                    // LDA #5
  a->b({0xCD, 0x50, 0x00, 0xF0, 0x02});  // CMP $0050; BEQ +2
  a->b({0xE6, 0x51});                    // INC $51
  a->b({0xF0, 0x00});                    // BEQ +0 (taken with Z set)
  a->b({0xAD, 0x00, 0x60, 0x8D, 0x52, 0x00});  // LDA $6000; STA $0052
  a->b({0xEA, 0xEA, 0xAD, 0x37, 0x21});        // NOP NOP; LDA $2137 (latch the counters)
  a->b({0xAD, 0x3C, 0x21});                    // LDA $213C (dot)
  a->b({0x18, 0x65, 0x54, 0x85, 0x54});        // CLC; ADC $54; STA $54 (sums the dots read)
  a->b({0xEA, 0xEA, 0xAD, 0x12, 0x42});        // NOP NOP; LDA $4212 (the blanking flags)
  a->b({0x95, 0x60});                          // STA $60,X
  a->b({0x20, 0x00, 0xB8});                    // JSR $B800 (returns with RTS)
  a->b({0x22, 0x10, 0xB8, 0x00});              // JSL $00B810 (returns with RTL)
  uint16_t after_rti = (uint16_t)(a->here() + 6);
  a->b({0x4B, 0xF4, (uint8_t)after_rti, (uint8_t)(after_rti >> 8), 0x08, 0x40});  // PHK; PEA; PHP; RTI
  a->b({0xCA});                          // DEX
  a->back(0xD0, inner);                  // BNE inner
  uint16_t poll = a->here();
  a->b({0xAD, 0x00, 0x60, 0xD0, 0xFB});  // poll: LDA $6000; BNE poll
  a->b({0xEE, 0x53, 0x00, 0x4C, (uint8_t)top, (uint8_t)(top >> 8)});  // INC $0053; JMP top
  return poll;
}

// The scheduler run's subroutines at $B800 (RTS) and $B810 (RTL).
void scheduler_subroutines(Program *a) {
  a->b({0xE6, 0x56, 0xEA, 0x60});              // INC $56; NOP; RTS
  while (a->here() < 0xB810) a->b({0xEA});
  a->b({0xA5, 0x57, 0x69, 0x03, 0x85, 0x57, 0x6B});  // LDA $57; ADC #3; STA $57; RTL
}

void put(Cart *cart, uint8_t bank, const Program &p) {
  for (size_t i = 0; i < p.bytes.size(); i++) {
    uint8_t *at = cart_getRomPtr(cart, bank, (uint16_t)(p.at + i));
    ASSERT_NE(at, nullptr);
    *at = p.bytes[i];
  }
}

// kind: 0 plain run, 1 scheduler run, 2 plain run with the timer IRQ set on a line it crosses,
// 3 scheduler run with that timer IRQ.
DirectOutcome run(const Board &board, int direct, int kind) {
  int scheduler = kind == 1 || kind == 3;
  DirectOutcome o{};
  interp_bridge_set_direct_pages(direct);
  memset(g_ram, 0, sizeof g_ram);
  for (int i = 0; i < 0x20000; i++) g_ram[i] = (uint8_t)(i * 7 + (i >> 8));
  Snes *snes = snes_init(g_ram);
  std::vector<uint8_t> rom(0x100000);
  for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 13 + (i >> 9));
  cart_load(snes->cart, board.type, rom.data(), (uint32_t)rom.size(), 0x2000);
  snes_reset(snes, true);
  g_snes = snes;
  g_snes_beam_hold = 0;
  if (kind == 2 || kind == 3) {
    snes->timing.h_irq_enabled = 1;
    snes->timing.v_irq_enabled = 1;
    snes->timing.htime = 100;
    snes->timing.vtime = 6;
  }
  g_memsel = 0;
  cpu_state_init(&g_cpu, g_ram);
  cpu_select_program(nullptr, 0, nullptr, 0);
  rtl_reset_host_pacing();
  snes_refresh_state_set(0, 0);
  interp_bridge_reset_dynamic_cache();
  g_bridge_apu_pend = 0;
  WatchdogFrameStart();
  Program main{0x8000, {}}, sub{0xA000, {}}, sched{0xB000, {}}, sched_sub{0xB800, {}};
  plain_code(board, &main, &sub);
  uint16_t poll = scheduler_code(&sched);
  scheduler_subroutines(&sched_sub);
  put(snes->cart, 0, main);
  put(snes->cart, 0, sub);
  put(snes->cart, 0, sched);
  put(snes->cart, 0, sched_sub);
  g_cpu.flag_e = 0;
  g_cpu.flag_m = g_cpu.flag_x = 1;
  g_cpu.db = 0;
  g_ram[0x01FF] = 0;
  g_ram[0x01FE] = 0;
  g_cpu.s = 0x01FD;
  interp_bridge_set_lle_resume_pc(0x123456);
  uint64_t insns = interp816_insns_total();
  if (scheduler)
    o.result = interp_bridge_run_loop(&g_cpu, 0xB000, poll, 0x006000, 0xAD);
  else
    o.result = interp_bridge_enter(&g_cpu, 0x8000, 0x01FD, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0);
  o.insns = interp816_insns_total() - insns;
  o.cpu = g_cpu;
  o.wram.assign(g_ram, g_ram + sizeof g_ram);
  o.cart_ram.assign(snes->cart->ram, snes->cart->ram + snes->cart->ram_size);
  o.noted = snes->cart->last_cpu_bus_addr;
  o.h = snes->timing.h_pos;
  o.v = snes->timing.v_pos;
  o.snes_clock = snes->master_clock;
  o.apu_pend = g_bridge_apu_pend;
  o.epoch = g_interp_bridge_write_epoch;
  o.volatile_reads = g_bridge_volatile_reads;
  o.volatile_changes = g_bridge_volatile_changes;
  snes_refresh_state_get(&o.refresh_acc, &o.refresh_upto);
  o.memsel = g_memsel;
  o.resume_pc = interp_bridge_lle_resume_pc();
  o.irqs_raised = snes->timing.irqs_raised;
  o.irq_points_passed = snes->timing.irq_points_passed;
  o.irq_flag = snes->timing.irq_flag;
  g_snes = nullptr;
  snes_free(snes);
  interp_bridge_set_direct_pages(1);
  return o;
}

void expect_same(const DirectOutcome &ref, const DirectOutcome &fast, const char *what) {
  EXPECT_EQ(ref.result, fast.result) << what;
  EXPECT_GT(ref.insns, 100u) << what;
  EXPECT_EQ(ref.insns, fast.insns) << what;
  EXPECT_EQ(memcmp(&ref.cpu, &fast.cpu, sizeof ref.cpu), 0) << what;
  EXPECT_EQ(ref.cpu.master_clock, fast.cpu.master_clock) << what;
  EXPECT_EQ(ref.cpu.cycles, fast.cpu.cycles) << what;
  EXPECT_EQ(ref.cpu.open_bus, fast.cpu.open_bus) << what;
  EXPECT_TRUE(ref.wram == fast.wram) << what;
  EXPECT_TRUE(ref.cart_ram == fast.cart_ram) << what;
  EXPECT_EQ(ref.noted, fast.noted) << what;
  EXPECT_EQ(ref.h, fast.h) << what;
  EXPECT_EQ(ref.v, fast.v) << what;
  EXPECT_EQ(ref.snes_clock, fast.snes_clock) << what;
  EXPECT_EQ(ref.apu_pend, fast.apu_pend) << what;
  EXPECT_EQ(ref.epoch, fast.epoch) << what;
  EXPECT_EQ(ref.volatile_reads, fast.volatile_reads) << what;
  EXPECT_EQ(ref.volatile_changes, fast.volatile_changes) << what;
  EXPECT_EQ(ref.refresh_acc, fast.refresh_acc) << what;
  EXPECT_EQ(ref.refresh_upto, fast.refresh_upto) << what;
  EXPECT_EQ(ref.memsel, fast.memsel) << what;
  EXPECT_EQ(ref.resume_pc, fast.resume_pc) << what;
  EXPECT_EQ(ref.irqs_raised, fast.irqs_raised) << what;
  EXPECT_EQ(ref.irq_points_passed, fast.irq_points_passed) << what;
  EXPECT_EQ(ref.irq_flag, fast.irq_flag) << what;
}

TEST(BridgeDirectPages, SameOutcomeAsTheCallbacksOnEveryBoard) {
  Snes *saved = g_snes;
  uint8_t saved_memsel = g_memsel;
  uint64_t refresh_acc, refresh_upto;
  snes_refresh_state_get(&refresh_acc, &refresh_upto);
  for (const Board &board : kBoards) {
    static const char *const kKinds[] = {" plain run", " scheduler run", " plain run with the timer IRQ",
                                         " scheduler run with the timer IRQ"};
    for (int kind = 0; kind < 4; kind++) {
      std::string what = std::string(board.name) + kKinds[kind];
      DirectOutcome ref = run(board, 0, kind);
      DirectOutcome fast = run(board, 1, kind);
      expect_same(ref, fast, what.c_str());
    }
  }
  // The runs leave FastROM on and the bridge's counts moved: put back what later tests see.
  g_snes = saved;
  g_memsel = saved_memsel;
  snes_refresh_state_set(refresh_acc, refresh_upto);
  interp_bridge_reset_dynamic_cache();
  g_bridge_apu_pend = 0;
  rtl_reset_host_pacing();
  cpu_state_init(&g_cpu, g_ram);
}

}  // namespace
