// The SPC upload stream and the high-level transfer; see runtime/spc_upload.h.
#include "runtime/spc_upload.h"

#include <stdio.h>

#include "hw/apu.h"
#include "hw/cart.h"
#include "hw/snes.h"
#include "hw/spc.h"
#include "runtime/apu_pacing.h"
#include "runtime/bus.h"
#include "runtime/host_regs.h"

// Step budgets for draining the sound unit's port queue and for the two handshake waits; a call
// that returns 0 within its budget fails the whole transfer.
enum { kQueueBudget = 4194304, kHandshakeBudget = 1048576 };

// The (uint16_t) cast wraps the index within the first 64 KiB of work RAM, so with D = $FFFF,
// offset 1 reads wram[0].
static uint8_t dp_byte(const CpuContext *cpu, int offset) {
  return cpu->wram[(uint16_t)(cpu->d + offset)];
}

// Reads the stream from the cartridge's ROM image, never past its end.
typedef struct StreamReader {
  const uint8_t *rom;
  size_t size;
  size_t pos;
  int past_end;
} StreamReader;

// Past the end it returns 0 and sets past_end, which stays set; callers test the flag after their
// reads, not the byte.
static uint8_t next_byte(StreamReader *r) {
  if (r->pos >= r->size) {
    r->past_end = 1;
    return 0;
  }
  return r->rom[r->pos++];
}

// The low byte is read into its own variable first because the order in which the two operands of
// one expression are evaluated is unspecified.
static uint16_t next_word(StreamReader *r) {
  uint8_t lo = next_byte(r);
  return (uint16_t)(lo | next_byte(r) << 8);
}

int rtl_upload_spc_image(CpuContext *cpu, int set_registers, int live) {
  // Bank in byte 2: bytes 00 80 C4 give $C4:8000.
  const uint32_t addr24 = (uint32_t)dp_byte(cpu, 2) << 16 | (uint32_t)dp_byte(cpu, 1) << 8 | dp_byte(cpu, 0);
  const uint8_t *p = RomPtr(addr24);
  Apu *apu = g_snes ? g_snes->apu : NULL;
  const Cart *cart = g_snes ? g_snes->cart : NULL;
  // Starts as past the end, so a pointer RomPtr cannot place inside the cartridge's ROM image is
  // refused below.
  StreamReader r = {NULL, 0, 0, 1};
  if (p && cart && cart->rom && p >= cart->rom && p < cart->rom + cart->rom_size)
    r = {cart->rom, cart->rom_size, (size_t)(p - cart->rom), 0};
  if (!apu) {
    fprintf(stderr, "[apu] SPC upload without a sound unit\n");
    return 0;
  }
  if (r.past_end) {
    fprintf(stderr, "[apu] bad SPC upload stream at %02X:%04X\n", addr24 >> 16, addr24 & 0xFFFF);
    return 0;
  }

  g_rtl_host.RtlApuLock();
  // Taken before the loop, since the terminator branch clears rom_enabled.
  const int ipl = apu->rom_enabled != 0;
  // Queued port writes are run first, so none of them lands after RAM has been filled and the
  // ports reset.
  if (!apu_runUntilPortQueueEmpty(apu, kQueueBudget)) {
    g_rtl_host.RtlApuUnlock();
    fputs("[apu] queued port events did not reach upload boundary\n", stderr);
    return 0;
  }
  const uint8_t v = apu->in_ports[1];
  // Only the driver's own loader (boot ROM unmapped) has to signal readiness; the boot ROM case
  // needs no wait.
  if (live && !ipl && !apu_waitForTransferReady(apu, 1, v, kHandshakeBudget)) {
    fprintf(stderr,
            "[apu] SPC transfer-ready timeout pc=%04x stopped=%d in=%02x%02x out=%02x%02x edge=%02x%02x "
            "buf=%02x%02x\n",
            apu->spc->pc, apu->spc->stopped, apu->in_ports[0], apu->in_ports[1], apu->out_ports[0],
            apu->out_ports[1], apu->ram[0], apu->ram[1], apu->ram[4], apu->ram[5]);
    g_rtl_host.RtlApuUnlock();
    return 0;
  }
  apu_clearPortQueue(apu);

  // 513 headers: up to 512 data blocks plus the terminator.
  for (int header = 0; header < kSpcUploadMaxHeaders; header++) {
    const uint16_t length = next_word(&r);
    const uint16_t address = next_word(&r);
    if (r.past_end) break;
    if (length != 0) {
      // The 16-bit cast wraps: length $0010 at $FFF8 fills $FFF8-$FFFF, then $0000-$0007.
      for (uint32_t i = 0; i < length; i++) apu->ram[(uint16_t)(address + i)] = next_byte(&r);
      if (r.past_end) break;
      continue;
    }
    // The terminator: address is the start address.
    if (ipl) {
      g_rtl_host.audio_trace_on_spc_port_read(1, v);
      for (int i = 0; i < 4; i++) apu->in_ports[i] = apu->out_ports[i] = 0;
      apu->rom_enabled = 0;
      g_snes->timing.apu_catchup_debt = 0;
      apu->spc_countdown = 0;
      if (address != 0) {
        Spc *spc = apu->spc;
        spc->a = spc->x = spc->y = 0;
        if (spc->sp == 0) spc->sp = 0xEF;
        spc->pc = address;
      }
    } else if (!live) {
      for (int i = 0; i < 4; i++) apu->in_ports[i] = apu->out_ports[i] = 0;
    } else if (!apu_finishHleTransfer(apu, address, kHandshakeBudget)) {
      g_rtl_host.RtlApuUnlock();
      fputs("[apu] SPC transfer terminator timed out\n", stderr);
      return 0;
    }
    // Marks now as the last sync point, so the pacing clocks count from the end of the transfer.
    g_apu_last_sync_cycles = g_apu_pace_cycles_estimate;
    g_apu_last_sync_master = g_cpu.master_clock;
    g_rtl_host.RtlApuUnlock();
    // Bit 7 (N) cleared and bit 1 (Z) set in P, matching flag_n and flag_z; A's high byte is kept.
    if (set_registers) {
      cpu->a &= 0xFF00;
      cpu->x = 0;
      cpu->y = 0;
      cpu->flag_z = 1;
      cpu->flag_n = 0;
      cpu->p = (uint8_t)((cpu->p & ~0x80) | 0x02);
    }
    return 1;
  }
  // Reached when the stream ends mid-header or mid-block, or when 513 headers pass without a
  // terminator.
  g_rtl_host.RtlApuUnlock();
  fprintf(stderr, "[apu] bad SPC upload stream at %02X:%04X\n", addr24 >> 16, addr24 & 0xFFFF);
  return 0;
}

int RtlUploadSpcImageFromDp(CpuContext *cpu) { return rtl_upload_spc_image(cpu, 0, 0); }
int RtlUploadSpcImageFromDpLive(CpuContext *cpu) { return rtl_upload_spc_image(cpu, 0, 1); }
int RtlHandleSpcUpload(CpuContext *cpu) { return rtl_upload_spc_image(cpu, 1, 1); }
