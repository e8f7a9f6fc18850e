// Widescreen vehicles over a synthetic 512 KiB cartridge holding the tables they read: the game's
// composition taken over, a vehicle beside the view rebuilt from its pose, the alternating extra
// sprites, the OAM and VRAM a wide copy receives, and every bound that refuses a rebuild.
#include <gtest/gtest.h>

#include <vector>

#include "host/hud_layers.h"
#include "hw/ppu.h"

namespace {

uint32_t off(uint32_t a) { return ((a >> 16) & 0x7F) * 0x8000u + (a & 0x7FFF); }

struct VehiclesTest : ::testing::Test {
  std::vector<uint8_t> rom = std::vector<uint8_t>(0x80000);
  std::vector<uint8_t> wram = std::vector<uint8_t>(0x20000);
  HovraVehicles *v = (HovraVehicles *)calloc(1, sizeof(HovraVehicles));
  void TearDown() override { free(v); }

  void put16(std::vector<uint8_t> &m, uint32_t at, uint16_t value) {
    m[at] = (uint8_t)value;
    m[at + 1] = (uint8_t)(value >> 8);
  }
  void rom16(uint32_t a, uint16_t value) { put16(rom, off(a), value); }
  void w16(uint32_t a, uint16_t value) { put16(wram, a, value); }

  void SetUp() override {
    for (int i = 0; i < 658; i++) rom[off(0x09ED00) + i] = 100;   // screen Y by depth
    for (int i = 0; i < 256; i++) rom[off(0x09EC00) + i] = 64;    // X scale: x = lateral + 128
    const uint8_t thresholds[8] = {200, 180, 160, 140, 120, 100, 80, 60};  // y 100: class 5
    memcpy(&rom[off(0x00F283)], thresholds, 8);
    for (int i = 0; i < 13 * 9; i++) rom[off(0x02FD56) + i] = 4;  // pose 4
    for (int i = 0; i < 54; i++) rom16(0x00FAF1 + 2 * i, 0xC000);  // metasprites at $00:C000
    const uint8_t meta[] = {0x02, 0x00, 0xF8, 0xFF, 0xF0, 0x40, 0x00, 0x08, 0x00, 0xF0, 0x42, 0x00, 0x80, 0x00};
    memcpy(&rom[off(0x00C000)], meta, sizeof meta);  // piece 0 large at dx -8, piece 1 at dx 8
    for (int i = 0; i < 114; i++) rom[off(0x02FEB3) + i] = 16;    // 16 words a half
    for (int i = 0; i < 232; i += 2) rom16(0x02FDCB + i, 0x9000);
    for (int s = 0; s < 6; s++) rom16(0x02FD4A + 2 * s, 0x4400);
    for (int i = 0; i < 256; i++) rom[off(0x08EEDF) - i] = 128;
    for (int c = 0; c < 9; c++) rom[off(0x0BECC2) + c] = 8;
    const uint8_t extra[] = {0xF0, 0x01, 0x60, 0x31};  // dx -16, tile $60, attributes $31
    memcpy(&rom[off(0x0BECD0) + 16 * 5], extra, sizeof extra);
    for (int i = 0; i < 64; i++) rom[off(0x099000) + i] = (uint8_t)i;  // graphics of bank 9
    // The race screen.
    wram[0x54] = 2, wram[0x55] = 3, wram[0x5C] = 1, wram[0x5F] = 4, wram[0x50] = 1, wram[0xC3] = 0, wram[0x51] = 0;
    wram[0x0BD1] = 10;
    // Slot 0, the player, composed by the game.
    wram[0x0B00] = 0x88;
    w16(0x0C50, 128), wram[0x0C60] = 150;
    // Slot 1: composed, and where the projection puts it.
    wram[0x0B02] = 0x88;
    w16(0x1172, 10), w16(0x1182, 0);
    w16(0x0C52, 138), wram[0x0C62] = 100, wram[0x0C33] = 5, wram[0x11D2] = 1;
    w16(0x0320, 0x5C86), w16(0x0322, 0x3010), w16(0x0D82, 0x5554);
    // Slot 2: not composed, 42 pixels left of the view.
    wram[0x0B04] = 0x80;
    w16(0x1174, (uint16_t)-170), w16(0x1184, 0);
    wram[0x0BD5] = 20, w16(0x0C44, 0x3000), wram[0x1135] = 1;
    // Slot 3: composed, but its depth lies outside the table.
    wram[0x0B06] = 0x88;
    w16(0x1186, (uint16_t)-700), w16(0x0C56, 50), wram[0x0C66] = 120, wram[0x0C37] = 9;
    // Slot 5: not composed but inside the view (the game draws it when it must).
    wram[0x0B0A] = 0x80;
    w16(0x117A, 30);
  }
};

TEST_F(VehiclesTest, ProjectionCoversTheDepthTable) {
  const uint8_t *y = &rom[off(0x09ED00)], *scale = &rom[off(0x09EC00)];
  struct Case {
    int lateral, depth;
    bool ok;
    int x;
  } cases[] = {{10, -639, true, 138}, {-10, 18, true, 118}, {-1, 0, true, 127}, {5, 19, false, 0}, {5, -640, false, 0}};
  for (const Case &c : cases) {
    int x = 0, yy = 0;
    EXPECT_EQ(HovraVehicleProject(c.lateral, c.depth, y, scale, &x, &yy), c.ok) << c.depth;
    if (c.ok) {
      EXPECT_EQ(x, c.x) << c.lateral;
    }
  }
}

TEST_F(VehiclesTest, PrepareTakesTheGamesSpritesAndRebuildsTheOnesBesideTheView) {
  HovraVehiclesPrepare(v, wram.data(), rom.data(), 0x80000);
  ASSERT_EQ(v->active, 1);
  const HovraVehicleRecord &p = v->records[0], &r1 = v->records[1], &r2 = v->records[2], &r3 = v->records[3];
  EXPECT_TRUE(p.valid && !p.reconstructed);
  EXPECT_EQ(p.x, 128);
  EXPECT_EQ(p.piece_count, 8);
  EXPECT_TRUE(r1.valid && !r1.reconstructed);
  EXPECT_EQ(r1.pieces[0], 0x5C86);
  EXPECT_EQ(r1.piece_count, 1);
  // Slot 2 rebuilt: anchor -42, 100; pose pieces at dx -8 and 8, 16 pixels up.
  ASSERT_TRUE(r2.valid && r2.reconstructed);
  EXPECT_EQ(r2.x, -42);
  EXPECT_EQ(r2.y, 100);
  EXPECT_EQ(r2.size_class, 5);
  EXPECT_EQ(r2.piece_count, 2);
  EXPECT_EQ(r2.pieces[0], 0x54CE);
  EXPECT_EQ(r2.pieces[1], 0x3040);
  EXPECT_EQ(r2.pieces[2], 0x54DE);
  EXPECT_EQ(r2.pieces[3], 0x3042);
  EXPECT_EQ(r2.piece_high, 0x5557);
  EXPECT_EQ(r2.graphics_vram, 0x4400);
  EXPECT_EQ(r2.graphics[0], 0);
  EXPECT_EQ(r2.graphics[31], 31);
  EXPECT_EQ(r2.graphics[32], 0);  // past the 16 words of the first half
  EXPECT_EQ(r2.graphics[512], 32);
  EXPECT_EQ(r2.graphics[543], 63);
  // Slot 3 keeps the game's composition without a projection; slot 5 lies in the view.
  EXPECT_TRUE(r3.valid && !r3.reconstructed);
  EXPECT_EQ(r3.piece_count, 0);
  EXPECT_FALSE(v->records[5].valid);
  EXPECT_FALSE(v->records[4].valid);
  EXPECT_EQ(v->projections, 1u);
  EXPECT_EQ(v->projections_matched, 1u);
  EXPECT_EQ(v->left_reconstructions, 1u);
  EXPECT_EQ(v->right_reconstructions, 0u);
  // The extra sprite of slot 1 (even frame: slots 1, 3, 5; slot 3's size class 9 has none).
  ASSERT_EQ(v->extra_count, 1u);
  EXPECT_EQ(v->extra_x[0], 122);
  EXPECT_EQ(v->extra_words[0], 0x5C7A);
  EXPECT_EQ(v->extra_words[1], 0x1860);
  EXPECT_EQ(v->extra_high[0], 2);
  // Odd frames take slots 2 and 4: slot 2 has size class 5.
  wram[0x51] = 1;
  HovraVehiclesPrepare(v, wram.data(), rom.data(), 0x80000);
  ASSERT_EQ(v->extra_count, 1u);
  EXPECT_EQ(v->extra_x[0], -58);
}

TEST_F(VehiclesTest, ApplyWritesTheSpritesHintsAndGraphicsIntoTheCopy) {
  HovraVehiclesPrepare(v, wram.data(), rom.data(), 0x80000);
  Ppu *c = ppu_init();
  PpuSetExtraSpace(c, 71);
  HovraVehiclesApply(v, c);
  // Descending y: the player (no drawable pieces), then slot 2 before slot 1 (equal y), the extra.
  EXPECT_EQ(c->oam[0], 0x54CE);
  EXPECT_EQ(c->oam[1], 0x3040);
  EXPECT_EQ(c->oam[2], 0x54DE);
  EXPECT_EQ(c->oam[4], 0x5C86);
  EXPECT_EQ(c->oam[6], 0x5C7A);
  EXPECT_EQ(c->oam[7], 0x1860);
  EXPECT_EQ(c->oam[8], 0);
  EXPECT_EQ(c->oam_high[0], 0x87);
  EXPECT_EQ(c->oam_high[1], 0x55);
  EXPECT_EQ(c->left_hints[0], 0x0F);
  EXPECT_EQ(c->right_hints[0], 0x00);
  EXPECT_TRUE(c->left_hints_valid && c->right_hints_valid);
  EXPECT_TRUE(c->render_flags & 8);
  EXPECT_EQ(c->vram[0x4400], 0x0100);
  EXPECT_EQ(c->vram[0x4400 + 256], 0x2120);
  // Moved right by 199 for the left pre-pass: slot 1 leaves the copy's reach, the extra crosses 255.
  HovraVehiclesApplyOffset(v, c, -199);
  EXPECT_EQ(c->oam[0] & 0xFF, (-50 + 199) & 0xFF);
  EXPECT_EQ(c->oam[4] & 0xFF, (122 + 199) & 0xFF);
  EXPECT_EQ(c->oam[6], 0);
  EXPECT_EQ(c->left_hints[0], 0x07);
  EXPECT_EQ(c->right_hints[0], 0x04);
  ppu_free(c);
}

TEST_F(VehiclesTest, AWrongRomOrScreenKeepsTheFrameInactive) {
  struct Case {
    const char *what;
    uint32_t size;
    bool rom;
    uint16_t addr;
    uint8_t value;
  } cases[] = {{"shorter ROM", 0x7FFFF, true, 0, 0x02}, {"longer ROM", 0x80001, true, 0, 0x02},
               {"no ROM", 0x80000, false, 0, 0x02},     {"not racing", 0x80000, true, 0x54, 1},
               {"race over", 0x80000, true, 0xC3, 64},  {"game OAM upload mode 0", 0x80000, true, 0x50, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> w = wram;
    if (c.addr) w[c.addr] = c.value;
    memset(v->departure_armed, 1, sizeof v->departure_armed);
    HovraVehiclesPrepare(v, w.data(), c.rom ? rom.data() : NULL, c.size);
    EXPECT_EQ(v->active, 0);
    for (const HovraVehicleRecord &r : v->records) EXPECT_EQ(r.valid, 0);
    for (uint8_t a : v->departure_armed) EXPECT_EQ(a, 0);
    EXPECT_EQ(v->projections + v->left_reconstructions, 0u);
  }
}

TEST_F(VehiclesTest, EveryReconstructBoundRefusesCleanly) {
  struct Case {
    const char *what;
    uint32_t rom_addr;  // 0: a work-RAM change
    uint32_t wram_addr;
    uint16_t value;
    bool word;
    bool ok;
  } cases[] = {
      {"the tables as built", 0, 0, 0, false, true},
      {"angle class 13", 0x00F26A + 2, 0, 13, false, false},
      {"odd pose", 0x02FD56 + 13 * 5, 0, 5, false, false},
      {"pose 114", 0x02FD56 + 13 * 5, 0, 114, false, false},
      {"metasprite outside the ROM half", 0x00FAF1 + 2 * 14, 0, 0x7FFF, true, false},
      {"metasprite too near the bank end", 0x00FAF1 + 2 * 14, 0, 0xFFD6, true, false},
      {"no graphics words", 0x02FEB3 + 2, 0, 0, false, false},
      {"VRAM below $4000", 0x02FD4A + 4, 0, 0x3FFF, true, false},
      {"VRAM above $4800", 0x02FD4A + 4, 0, 0x4801, true, false},
      {"VRAM at $4800", 0x02FD4A + 4, 0, 0x4800, true, true},
      {"graphics past the bank end", 0x02FDCB + 4, 0, 0xFFC1, true, false},
      {"graphics at the bank end", 0x02FDCB + 4, 0, 0xFFC0, true, true},
      {"ROM graphics below $8000", 0x02FDCB + 4, 0, 0x7000, true, false},
      {"graphics bank beyond the table", 0, 0x1135, 4, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> r = rom, w = wram;
    if (c.rom_addr) {
      r[off(c.rom_addr)] = (uint8_t)c.value;
      if (c.word) r[off(c.rom_addr) + 1] = (uint8_t)(c.value >> 8);
    } else if (c.wram_addr) {
      w[c.wram_addr] = (uint8_t)c.value;
    }
    HovraVehicleRecord rec = {};
    rec.x = -42, rec.y = 100;
    EXPECT_EQ(HovraVehicleReconstruct(&rec, 2, w.data(), r.data()), c.ok);
    HovraVehiclesPrepare(v, w.data(), r.data(), 0x80000);
    EXPECT_EQ(v->records[2].valid, c.ok ? 1 : 0);
  }
  // The WRAM form (status bit 6) reads the graphics from bank $7E.
  std::vector<uint8_t> w = wram;
  w[0x0B04] = 0xC0;
  for (int i = 0; i < 64; i++) w[0x9000 + i] = (uint8_t)(200 + i);
  w[0x1135] = 9;  // not a ROM bank: unused by this form
  HovraVehicleRecord rec = {};
  rec.x = -42, rec.y = 100;
  ASSERT_TRUE(HovraVehicleReconstruct(&rec, 2, w.data(), rom.data()));
  EXPECT_EQ(rec.graphics[0], 200);
  EXPECT_EQ(rec.graphics[512], 232);
}

// A jump that carries a vehicle sideways out of the view: armed on a frame on the ground, the
// game's pieces are moved to the projected place on the frame in the air.
TEST_F(VehiclesTest, ASideDepartureIsReprojected) {
  wram[0x0B04] = 0;  // slot 2 out of the way
  wram[0x0D53] = 0x80;
  w16(0x0C52, 250), wram[0x0C62] = 90;
  w16(0x0320, 0x500E), w16(0x0D82, 0x5555);  // one piece at X 270: right of the view
  HovraVehiclesPrepare(v, wram.data(), rom.data(), 0x80000);
  ASSERT_EQ(v->departure_armed[1], 1);
  EXPECT_EQ(v->last_projected_y[1], 100);
  wram[0x0B02] = 0x98;     // composed, in the air
  w16(0x1172, 300);        // projected x 428
  HovraVehiclesPrepare(v, wram.data(), rom.data(), 0x80000);
  const HovraVehicleRecord &r = v->records[1];
  EXPECT_EQ(v->side_departures, 1u);
  EXPECT_EQ(r.x, 428);
  EXPECT_EQ(r.y, 100);
  EXPECT_EQ(r.size_class, 5);
  EXPECT_EQ(r.pieces[0], 0x50C0);  // X 270 + 178 = 448, Y kept (the projected y did not move)
  EXPECT_EQ(r.piece_high & 3, 1);
  EXPECT_FALSE(r.reconstructed);
  // Arming changes only on frames without bit 4.
  EXPECT_EQ(v->departure_armed[1], 1);
}

// A vehicle the game composed whose anchor lies outside the view is rebuilt from its pose.
TEST_F(VehiclesTest, AComposedVehicleOutsideTheViewIsRebuilt) {
  wram[0x0B04] = 0;
  wram[0x1142] = 255;
  w16(0x0C52, 300);
  HovraVehiclesPrepare(v, wram.data(), rom.data(), 0x80000);
  const HovraVehicleRecord &r = v->records[1];
  ASSERT_TRUE(r.valid && r.reconstructed);
  EXPECT_EQ(r.x, 300);
  EXPECT_EQ(r.piece_count, 2);
  EXPECT_EQ(r.pieces[0] & 0xFF, (300 - 8) & 0xFF);
  EXPECT_EQ(v->right_reconstructions, 1u);
  EXPECT_EQ(v->left_reconstructions, 0u);
  // Not while it is in the air.
  wram[0x0B02] = 0x8A;
  HovraVehiclesPrepare(v, wram.data(), rom.data(), 0x80000);
  EXPECT_FALSE(v->records[1].reconstructed);
}

}  // namespace
