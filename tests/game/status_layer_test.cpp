// Race VRAM set-up: the BG3 status layer ($A6A3) and the player machine graphics ($D20A).
#include <vector>

#include "tests/game/rom_bytes.h"
#include "tests/game/service_call.h"

namespace {

// One call of the DMA block runner as seen: A's block address, the width mode, the last $2115
// value and the VRAM address from the last $2116/$2117 writes.
struct Transfer {
  uint16_t block;
  int mx;
  int vmain;
  int vmadd;
};
std::vector<Transfer> g_transfers;

// The last value written to reg in the log so far, or -1.
int last_write(uint16_t reg) {
  // Keeps the last non-stub write to reg in the whole log; -1 means reg was not written since
  // recording began.
  int v = -1;
  for (int i = 0; i < gh_log_count(); i++)
    if (!gh_log()[i].is_stub && gh_log()[i].addr == reg) v = gh_log()[i].value;
  return v;
}
// The DMA block runner: notes the block address, the widths and the VRAM port set-up.
ZevazeResult fake_status_86df(CpuContext *ctx) {
  ZV_ENTER(0x0086DF);
  ZV_CHARGE(6);
  int lo = last_write(0x2116), hi = last_write(0x2117);
  // vmadd is -1 unless both halves were written; otherwise low | high << 8, e.g. $00 and $70 give
  // $7000.
  g_transfers.push_back({ctx->a, zv_mx(ctx), last_write(0x2115), lo < 0 || hi < 0 ? -1 : lo | hi << 8});
  gh_record_stub("bank_00_86DF", ctx);
  ZV_RTS(0x0086DF);
}

// i x 3 + 1 keeps neighbouring source bytes distinct, wrapping mod 256, so picking odd bytes
// instead of even ones fails.
inline uint8_t status_src(int i) { return (uint8_t)(i * 3 + 1); }

struct StatusLayerTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    g_transfers.clear();
    // 256 source bytes at $0A:EC00 feed the 128-byte status buffer.
    for (int i = 0; i < 0x100; i++) gh_put_byte(0x0A, (uint16_t)(0xEC00 + i), status_src(i));
    gh_stub_fn(0x0086DF, fake_status_86df);
    // These three only return; their recorded names give the call order checked below.
    gh_stub(0x00AB00, kGhRts);
    gh_stub(0x00AB4A, kGhRts);
    gh_stub(0x00AA35, kGhRts);
  }
};

TEST_F(StatusLayerTest, StatusLayerByRaceType) {
  for (uint8_t race_type : {0, 1, 2}) {
    SCOPED_TRACE(int(race_type));
    // Fresh fixture per race type, so nothing carries from the previous pass.
    TearDown();
    SetUp();
    gh_poke(0x7E0058, {race_type});
    gh_poke(0x7E0405, {0x77});
    // $99 in the five label cells tells an untouched cell from one the routine wrote.
    for (uint16_t a : {0x0A24, 0x0A25, 0x0A26, 0x0A43, 0x0A46}) gh_poke(0x7E0000 | a, {0x99});
    set_widths(1, 1);
    g_cpu.flag_c = 1;
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    GhStateGuard g;
    call_jsr(bank_00_A6A3);
    // The status text buffer and its end byte, the scratch word, the meter's cells, the flip
    // cell, entries 20-23's high byte outside race type 0, and the layer, scroll and VRAM
    // port registers (the transfers themselves stand in).
    g.expect_only({gh_wram(0x0A00, 0x0A80), gh_wram(0x0000, 0x0001), gh_wram(0x0E22, 0x0E23), gh_wram(0x0AD4, 0x0AD5),
                   gh_wram(0x0405), gh_regs(0x2109), gh_regs(0x210C), gh_regs(0x2111, 0x2112), gh_regs(0x2115, 0x2117)});
    if (race_type == 0) {
      // Race type 0 never stores to $0405, not even its old value.
      EXPECT_EQ(g.find_store(0x7E0405), -1);
    }
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
    // Layer registers first, scroll registers written twice.
    GhWrites w = recorded_writes();
    ASSERT_GE(w.size(), 6u);
    // $2109 = $74 and $210C = $07 come first, then $2111 and $2112 each written 0 twice.
    EXPECT_EQ(GhWrites(w.begin(), w.begin() + 6),
              (GhWrites{{0x2109, 0x74}, {0x210C, 0x07}, {0x2111, 0}, {0x2111, 0}, {0x2112, 0}, {0x2112, 0}}));
    // All race types run these five; the fourth goes to $7400 again with VMAIN $00, so VRAM
    // increments on the low-byte write instead of the high one.
    std::vector<Transfer> want = {{0xA78F, 1, 0x80, 0x7000}, {0xA796, 1, 0x80, 0x7C00},
                                  {0xA7A4, 1, 0x80, 0x7400}, {0xA7AB, 1, 0x00, 0x7400},
                                  {0xA79D, 1, 0x80, 0x7440}};
    // Race types 1 and 2 add three transfers at $7462, $7482 and $74A2, $20 words apart.
    if (race_type)
      for (auto t : {Transfer{0xA7B2, 1, 0x80, 0x7462}, Transfer{0xA7B9, 1, 0x80, 0x7482},
                     Transfer{0xA7C0, 1, 0x80, 0x74A2}})
        want.push_back(t);
    ASSERT_EQ(g_transfers.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(g_transfers[i].block, want[i].block);
      EXPECT_EQ(g_transfers[i].mx, want[i].mx) << "16-bit A, 8-bit index";
      EXPECT_EQ(g_transfers[i].vmain, want[i].vmain);
      EXPECT_EQ(g_transfers[i].vmadd, want[i].vmadd);
    }
    // Only the even bytes of the ROM block.
    for (int n = 0; n < 0x80; n++) {
      bool label = n == 0x24 || n == 0x25 || n == 0x26 || n == 0x43 || n == 0x46;
      // Buffer byte n is source byte 2n: n = $24 reads index $48, giving $48 x 3 + 1 = $D9; the
      // label cells are skipped outside race type 0.
      if (race_type == 0 || !label) {
        ASSERT_EQ(gh_peek(0x7E0A00 + n), status_src(2 * n)) << n;
      }
    }
    EXPECT_EQ(gh_peek(0x7E0A80), 0x00);
    EXPECT_EQ(gh_peek16(0x7E0000), 0x2100);
    EXPECT_EQ(gh_peek(0x7E0E22), 0xB0);
    EXPECT_EQ(gh_peek(0x7E0E23), 0xEF);
    int ab00 = gh_find_stub("bank_00_AB00", 0), ab4a = gh_find_stub("bank_00_AB4A", 0),
        aa35 = gh_find_stub("bank_00_AA35", 0);
    ASSERT_GE(aa35, 0);
    // $AA35 runs exactly once.
    EXPECT_EQ(gh_find_stub("bank_00_AA35", aa35 + 1), -1);
    if (race_type == 0) {
      // Race type 0: $0AD4 = $258A, $AB00 runs before $AA35, $AB4A never, and the labels keep the
      // copied ROM bytes.
      EXPECT_EQ(gh_peek16(0x7E0AD4), 0x258A);
      EXPECT_GE(ab00, 0);
      EXPECT_LT(ab00, aa35);
      EXPECT_EQ(ab4a, -1);
      EXPECT_EQ(gh_peek(0x7E0405), 0x77);
      for (uint16_t a : {0x0A24, 0x0A25, 0x0A26, 0x0A43, 0x0A46}) EXPECT_EQ(gh_peek(0x7E0000 | a), status_src(2 * (a - 0x0A00)));
    } else {
      // Other race types: $0AD4 = $2100, $AB4A runs instead of $AB00, $0405 becomes $FC and the
      // labels hold $27-$2B.
      EXPECT_EQ(gh_peek16(0x7E0AD4), 0x2100);
      EXPECT_EQ(ab00, -1);
      EXPECT_GE(ab4a, 0);
      EXPECT_LT(ab4a, aa35);
      EXPECT_EQ(gh_peek(0x7E0405), 0xFC);
      EXPECT_EQ(gh_peek(0x7E0A24), 0x27);
      EXPECT_EQ(gh_peek(0x7E0A25), 0x28);
      EXPECT_EQ(gh_peek(0x7E0A26), 0x29);
      EXPECT_EQ(gh_peek(0x7E0A43), 0x2A);
      EXPECT_EQ(gh_peek(0x7E0A46), 0x2B);
    }
  }
}

// Twelve transfers of the machine graphics: counts $10, $12, ... bytes to VRAM $4B00 + $40k.
inline uint8_t piece_count(int k) { return (uint8_t)(0x10 + 2 * k); }

struct MachineGraphicsTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Banks $08-$0B get $8000-$9FFF and $FC00-$FFFF; the step jumps from $9FFF to $FC00, and the
    // 32-bit counter ends the loop at $10000.
    for (uint8_t b = 0x08; b <= 0x0B; b++)
      for (uint32_t a = 0x8000; a < 0x10000; a = a == 0x9FFF ? 0xFC00 : a + 1)
        gh_put_byte(b, (uint16_t)a, gfx(b, (uint16_t)a));
    // Block: word writes to VMDATA from $xx:9000 (bank replaced), $30 bytes.
    gh_put(0x02, 0xFF85, {0x01, 0x18, 0x00, 0x90, 0x5E, 0x30, 0x00});
    // Twelve 3-byte entries from $02:FF8C: VRAM word address, then byte count.
    for (int k = 0; k < 12; k++) {
      uint16_t vram = (uint16_t)(0x4B00 + 0x40 * k);
      gh_put(0x02, (uint16_t)(0xFF8C + 3 * k), {(uint8_t)vram, (uint8_t)(vram >> 8), piece_count(k)});
    }
    // Word offsets chosen so that both bases land in ROM: $8000/$8100 + $200 i.
    for (int i = 0; i < 8; i++) {
      // The eight words run from $8400 to $9200, $200 apart.
      uint16_t w = (uint16_t)(0x8400 + 0x200 * i);
      gh_put(0x02, (uint16_t)(0xFFB0 + 2 * i), {(uint8_t)w, (uint8_t)(w >> 8)});
    }
  }
  // count bytes from bank:src as VRAM words from word.
  static void expect_copy(uint16_t word, uint8_t bank, uint16_t src, int count) {
    // count / 2 words, each taking its low byte from s and its high byte from s + 1.
    for (int i = 0; i < count / 2; i++) {
      uint16_t s = (uint16_t)(src + 2 * i);
      ASSERT_EQ(gh_vram((uint16_t)(word + i)), gfx(bank, s) | gfx(bank, (uint16_t)(s + 1)) << 8)
          << std::hex << word << " + " << i;
    }
  }
};

TEST_F(MachineGraphicsTest, TransfersByMachine) {
  for (uint8_t v = 0; v < 4; v++) {
    SCOPED_TRACE(int(v));
    TearDown();
    SetUp();
    // $EEEE across $4000-$4FFF marks every VRAM word no transfer wrote.
    gh_vram_fill(0x4000, 0x1000, 0xEEEE);
    gh_poke(0x7E0052, {v});
    set_widths(1, 1);
    g_cpu.flag_c = 1;
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    call_jsr(bank_00_D20A);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.db, 0x00);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1);
    EXPECT_EQ(gh_peek(0x7E004F), 0x02);
    uint8_t bank = (uint8_t)(0x08 + v);
    // $30 bytes from bank $08 + v at $9000 reach $4A00 for every machine.
    expect_copy(0x4A00, bank, 0x9000, 0x30);
    // Pieces read back to back from $FC00: piece 2 starts at $FC00 + $10 + $12 = $FC22.
    uint16_t src = 0xFC00;
    for (int k = 0; k < 12; k++) {
      expect_copy((uint16_t)(0x4B00 + 0x40 * k), bank, src, piece_count(k));
      // The word after each piece stays $EEEE, so no transfer runs past its count.
      EXPECT_EQ(gh_vram((uint16_t)(0x4B00 + 0x40 * k + piece_count(k) / 2)), 0xEEEE) << k;
      src = (uint16_t)(src + piece_count(k));
    }
    // Even machine numbers get ten extra transfers: 23 writes to $420B, against 1 + 12 = 13.
    bool extra = (v & 1) == 0;
    EXPECT_EQ(gh_count_writes(0x420B, 0x420B), extra ? 23 : 13);
    for (int k = 0; k < 10; k++) {
      uint16_t word = (uint16_t)(0x40C0 + 0x100 * k);
      if (!extra) {
        EXPECT_EQ(gh_vram(word), 0xEEEE) << k;
        continue;
      }
      // Pieces 0-7 come from bank $09 at $8000 for machine 0 or $8100 for machine 2, plus $200 k;
      // pieces 8 and 9 come from bank $0B at $FC00 and $FE00, each to $40C0 + $100 k.
      if (k < 8)
        expect_copy(word, 0x09, (uint16_t)((v ? 0x8100 : 0x8000) + 0x200 * k), 0x40);
      else
        expect_copy(word, 0x0B, k == 8 ? 0xFC00 : 0xFE00, 0x40);
      // Each extra piece is $40 bytes, so word $20 beyond its start stays $EEEE.
      EXPECT_EQ(gh_vram((uint16_t)(word + 0x20)), 0xEEEE) << "64 bytes only, piece " << k;
    }
  }
}

}  // namespace
