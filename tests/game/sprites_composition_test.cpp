// The per-frame vehicle composition: the target view frame, the view-frame step with its
// history, the sprite kind and graphic number, the upload entry and piece list, one request
// per frame in priority order through the composition root, the sprite pass's full-or-move
// choice and flash sequence, the single-vehicle drawer, and the root followed by the OAM block
// order. The projection, the drawing-parameter routine and the distance routine are stand-ins.
#include <vector>

#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

// ---- stand-ins ----
// Projection: per slot a status and screen position from s_proj; slots whose status gains
// bit 3 get $1140,X := $FF, $11B0,X := 0 and, first of them, $1053 := X.
struct Proj {
  uint8_t status[6];
  uint8_t y[6];
  uint16_t x[6];
};
Proj s_proj;
ZevazeResult fake_composition_projection(CpuContext *ctx) {
  ZV_ENTER(0x00DADC);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_DADC", ctx);
  gh_poke(0x7E1053, {0});
  for (int s = 0; s < 6; s++) {
    uint8_t old = gh_peek(0x7E0B00 + 2 * s);
    uint8_t st = s_proj.status[s];
    if ((st & 0x08) && !(old & 0x08)) {
      gh_poke(0x7E1140 + 2 * s, {0xFF});
      gh_poke(0x7E11B0 + 2 * s, {0x00});
      if (gh_peek(0x7E1053) == 0) gh_poke(0x7E1053, {(uint8_t)(2 * s)});
    }
    gh_poke(0x7E0B00 + 2 * s, {st});
    gh_poke(0x7E0C60 + 2 * s, {s_proj.y[s]});
    gh_poke(0x7E0C50 + 2 * s, {(uint8_t)s_proj.x[s], (uint8_t)(s_proj.x[s] >> 8)});
  }
  ZV_RTS(0x00DADC);
}
// Drawing parameters: drawing X := projected X, drawing Y := projected Y.
ZevazeResult fake_draw_params(CpuContext *ctx) {
  ZV_ENTER(0x009D42);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_9D42", ctx);
  uint16_t x = ctx->x;
  gh_poke(0x7E0C70 + x, {gh_peek(0x7E0C50 + x), gh_peek(0x7E0C51 + x)});
  gh_poke(0x7E0C80 + x, {gh_peek(0x7E0C60 + x)});
  ZV_RTS(0x009D42);
}
// Target view frame stand-in (for the step tests): A := s_target.
uint8_t s_target;
ZevazeResult fake_target_frame(CpuContext *ctx) {
  ZV_ENTER(0x00F228);
  ZV_CHARGE(6);
  ctx->a = (uint16_t)((ctx->a & 0xFF00) | s_target);
  ZV_RTS(0x00F228);
}
// Block writer stand-in recording the piece list, drawing position and slot of each drawing.
struct Drawing {
  uint16_t list, x;
  uint8_t y, slot;
};
std::vector<Drawing> s_drawings;
ZevazeResult fake_block_writer(CpuContext *ctx) {
  ZV_ENTER(0x00F468);
  ZV_CHARGE(6);
  gh_record_stub("bank_00_F468", ctx);
  s_drawings.push_back({gh_peek16(0x7E0018), gh_peek16(0x7E001A), gh_peek(0x7E001C), (uint8_t)ctx->x});
  ZV_RTS(0x00F468);
}

// Slot-5 take-over stand-in that returns with 16-bit registers.
ZevazeResult fake_wide_take_over(CpuContext *ctx) {
  ZV_ENTER(0x00F043);
  ZV_CHARGE(6);
  ctx->flag_m = 0;
  ctx->flag_x = 0;
  cpu_pack_flags(ctx);
  ZV_RTS(0x00F043);
}

struct SpriteCompositionTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    handler_state();
    s_proj = {};
    s_drawings.clear();
    // Target frames: T[i] = $40 + i (the thresholds below overlap the table from index $19).
    for (int i = 0; i < 0x19; i++) gh_put_byte(0x00, (uint16_t)(0xF26A + i), (uint8_t)(0x40 + i));
    // Kind thresholds $C0, $B0, ..., $50; first index of kind c = 13 x c.
    for (int c = 0; c < 8; c++) gh_put_byte(0x00, (uint16_t)(0xF283 + c), (uint8_t)(0xC0 - 0x10 * c));
    for (int c = 0; c < 9; c++) gh_put_byte(0x00, (uint16_t)(0xF260 + c), (uint8_t)(13 * c));
    // Graphic numbers: $02:FD56[i] = i XOR $5A (distinct), up to the source table at $FDCB.
    for (int i = 0; i < 0x75; i++) gh_put_byte(0x02, (uint16_t)(0xFD56 + i), (uint8_t)(i ^ 0x5A));
    // Variant tables: masks 1 << k, variant-2 bits, kind offsets by variant, piece lists.
    for (int k = 0; k < 8; k++) gh_put_byte(0x00, (uint16_t)(0xE84E + k), (uint8_t)(1 << k));
    for (int k = 0; k < 32; k++) gh_put_byte(0x00, (uint16_t)(0xF330 + k), 0x00);
    gh_put(0x00, 0xF32A, {0x00, 0x09, 0x12, 0x1B, 0x24, 0x2D});
    for (int n = 0; n < 128; n++) gh_put(0x00, (uint16_t)(0xFAF1 + 2 * n), {(uint8_t)n, 0xB0});
    // VRAM areas per slot, sources and half row lengths (bank and WRAM pictures).
    for (int s = 0; s < 6; s++) gh_put(0x02, (uint16_t)(0xFD4A + 2 * s), {(uint8_t)s, (uint8_t)(0x60 + s)});
    for (int k = 0; k < 0x80; k++) {
      gh_put_byte(0x02, (uint16_t)(0xFDCB + k), (uint8_t)(0x30 + k));
      gh_put_byte(0x02, (uint16_t)(0xFE3F + k), (uint8_t)(0x70 + k));
    }
    for (int k = 0; k < 0x39; k++) {
      gh_put_byte(0x02, (uint16_t)(0xFEB3 + k), (uint8_t)(0x40 + k));
      gh_put_byte(0x02, (uint16_t)(0xFEEC + k), (uint8_t)(0x20 + k));
    }
    gh_put(0x00, 0xF16A, {0x11, 0x81, 0x22, 0x82, 0x33, 0x83, 0x44, 0x84});
  }
  static void run(ZevazeFn *fn) {
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(fn), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
  }
};

TEST_F(SpriteCompositionTest, TargetFrameFoldsTheHeadingAngle) {
  struct Case {
    uint8_t player, slot, frame, mirror;
  } cases[] = {
      {0x53, 0x10, 0x50, 0x00},  // d $43: a = d, T[$10]
      {0x5F, 0x00, 0x57, 0x00},  // d $5F: a = d, T[$17]
      {0x60, 0x00, 0xC1, 0xFF},  // d $60: a = $C0 - d = $60, $19 - T[$18]
      {0xA0, 0x10, 0xCD, 0xFF},  // d $90: a = $30, $19 - T[$0C]
      {0x10, 0x70, 0xC1, 0xFF},  // borrow, d $A0: a = -d = $60
      {0x10, 0xB0, 0x48, 0x00},  // borrow, d $60: a = d + $C0 = $20, T[8]
      {0x10, 0x10, 0x40, 0x00},  // same heading: T[0]
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.player * 256 + c.slot);
    handler_state();
    gh_poke(0x7E0BD1, {c.player});
    gh_poke(0x7E0BD7, {c.slot});
    g_cpu.x = 6;
    run(bank_00_F228_M1X1);
    EXPECT_EQ(g_cpu.a & 0xFF, c.frame);
    EXPECT_EQ(gh_peek(0x7E0024), c.mirror);
    EXPECT_EQ(g_cpu.x, 6);
  }
}

TEST_F(SpriteCompositionTest, ViewFrameStepsTowardsTheTargetWithHistory) {
  gh_stub_fn(0x00F228, fake_target_frame);
  struct Case {
    const char *name;
    uint8_t frame, target, history, loaded;
    uint8_t new_frame, new_history;
    bool written;
  } cases[] = {
      {"up by one", 0x05, 0x0A, 0x00, 0x11, 0x06, 0x00, true},
      {"difference $0C steps down", 0x05, 0x11, 0x00, 0x11, 0x04, 0x01, true},
      {"borrow $FB steps down", 0x0A, 0x05, 0x00, 0x11, 0x09, 0x01, true},
      {"borrow $F3 steps up", 0x0D, 0x00, 0x00, 0x11, 0x0E, 0x00, true},
      {"down from 0 wraps to $19", 0x00, 0x19, 0x00, 0x11, 0x19, 0x01, true},
      {"up from $19 wraps to 0", 0x19, 0x03, 0x80, 0x11, 0x00, 0x00, true},
      {"alternating down wish holds", 0x05, 0x11, 0x02, 0x11, 0x05, 0x05, false},
      {"alternating up wish holds", 0x05, 0x0A, 0x05, 0x11, 0x05, 0x0A, false},
      {"at the target nothing moves", 0x07, 0x07, 0x33, 0x11, 0x07, 0x33, false},
      {"just started: straight to the target", 0x02, 0x10, 0x00, 0xFF, 0x10, 0x00, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    handler_state();
    s_target = c.target;
    gh_poke(0x7E1053, {0x00});
    gh_poke(0x7E1197, {c.frame});
    gh_poke(0x7E1146, {c.loaded, c.history});
    gh_poke(0x7E0C36, {0xEE, 0x00});  // signed frame sentinel, kind
    gh_poke(0x7E0C66, {0xA5});        // screen Y: kind 2
    g_cpu.x = 6;
    run(bank_00_F188_M1X1);
    EXPECT_EQ(gh_peek(0x7E1197), c.new_frame);
    EXPECT_EQ(gh_peek(0x7E1147), c.new_history);
    uint8_t f = c.new_frame;
    uint8_t signed_frame = c.written ? (uint8_t)(f < 0x0D ? f : f - 0x19) : 0xEE;
    EXPECT_EQ(gh_peek(0x7E0C36), signed_frame);
    EXPECT_EQ(gh_peek(0x7E0C37), 2);
    uint8_t v = signed_frame & 0x80 ? (uint8_t)-signed_frame : signed_frame;
    EXPECT_EQ(gh_peek(0x7E0025), v);
    EXPECT_EQ(gh_peek(0x7E0024), signed_frame & 0x80 ? 0xFF : 0x00);
    uint8_t g = (uint8_t)((uint8_t)(26 + v) ^ 0x5A);
    EXPECT_EQ(gh_peek(0x7E1146), g);
    EXPECT_EQ(g_cpu.flag_c, 1) << "the graphic number changed";
    EXPECT_EQ(gh_peek(0x7E0026), g);
    EXPECT_EQ(g_cpu.x, 6);
  }
}

TEST_F(SpriteCompositionTest, KindByScreenYAndUnchangedGraphicClearsTheCarry) {
  gh_stub_fn(0x00F228, fake_target_frame);
  struct Case {
    uint8_t y, kind;
  } cases[] = {{0xFF, 0}, {0xC0, 0}, {0xBF, 1}, {0x50, 7}, {0x4F, 8}, {0x00, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.y);
    handler_state();
    s_target = 0x19;  // frame 25: signed 0, like frame 0
    gh_poke(0x7E1053, {0x06});
    gh_poke(0x7E0C66, {c.y});
    uint8_t g = (uint8_t)((13 * c.kind) ^ 0x5A);
    gh_poke(0x7E1146, {g});
    gh_poke(0x7E0026, {0x99});
    g_cpu.x = 6;
    run(bank_00_F188_M1X1);
    EXPECT_EQ(gh_peek(0x7E0C37), c.kind);
    EXPECT_EQ(gh_peek(0x7E0C36), 0x00);
    EXPECT_EQ(g_cpu.flag_c, 0);
    EXPECT_EQ(gh_peek(0x7E0026), 0x99) << "DP $26 only on a change";
  }
}

TEST_F(SpriteCompositionTest, UploadEntryAndPieceListByVariant) {
  gh_put_byte(0x00, 0xF331, 0x04);  // graphic numbers $14/$15 use variant 2
  struct Case {
    const char *name;
    uint8_t status, graphic, mirror;
    int variant;
  } cases[] = {
      {"bank pictures", 0x88, 0x16, 0x00, 0},
      {"bank pictures mirrored", 0x88, 0x16, 0xFF, 1},
      {"variant 2 ignores the mirror", 0x88, 0x14, 0xFF, 2},
      {"WRAM pictures", 0xC8, 0x16, 0x00, 3},
      {"WRAM pictures mirrored", 0xC8, 0x16, 0xFF, 4},
      {"WRAM variant 2", 0xC8, 0x14, 0x00, 5},
  };
  const uint8_t offsets[] = {0x00, 0x09, 0x12, 0x1B, 0x24, 0x2D};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    handler_state();
    gh_poke(0x7E0B08, {c.status});
    gh_poke(0x7E0C39, {0x03});  // kind 3
    gh_poke(0x7E1139, {0x02});  // machine 2
    gh_poke(0x7E0AF1, {0x77});
    gh_poke(0x7E0092, {0x05});
    gh_poke(0x7E0024, {c.mirror, 0x00, c.graphic});
    g_cpu.x = 8;
    run(bank_00_F28B_M1X1);
    uint8_t n = (uint8_t)(2 * (offsets[c.variant] + 3));
    EXPECT_EQ(gh_peek16(0x7E0CB8), 0xB000 | n / 2);
    EXPECT_EQ(gh_peek(0x7E0092), 1);
    EXPECT_EQ(gh_peek16(0x7E0AE8), 0x6404);
    bool wram = c.status & 0x40;
    EXPECT_EQ(gh_peek(0x7E0AF0), wram ? 0x7E : 0x0A);
    EXPECT_EQ(gh_peek(0x7E0AF1), 0x77);
    uint8_t g = c.graphic;
    uint16_t src = wram ? (uint16_t)((0x70 + g) | (0x71 + g) << 8) : (uint16_t)((0x30 + g) | (0x31 + g) << 8);
    EXPECT_EQ(gh_peek16(0x7E0AF8), src);
    EXPECT_EQ(gh_peek16(0x7E0AE0), 2 * ((wram ? 0x20 : 0x40) + g / 2));
    EXPECT_EQ(g_cpu.flag_m, 0);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.x, 8);
  }
}

// One composition frame after the NMI served (or not) the previous request.
struct SpriteRootTest : SpriteCompositionTest {
  void SetUp() override {
    SpriteCompositionTest::SetUp();
    gh_stub_fn(0x00DADC, fake_composition_projection);
    gh_stub_fn(0x009D42, fake_draw_params);
    gh_stub(0x00F4E9, kGhRts);
    gh_stub(0x00D952, kGhRts);
    for (int s = 0; s < 6; s++) gh_put(0x00, (uint16_t)(0xF7D4 + 2 * s), {(uint8_t)(0x20 * s), 0x01});
  }
  static void frame(bool served) {
    if (served) gh_poke(0x7E0092, {0});
    handler_state();
    gh_record(true);
    GhStateGuard g;
    run(bank_00_EB52_M1X1);
    // The direct page, the vehicle blocks (entries 64-111 here), the upload entries and the
    // slot tables: no other OAM entry, no high-table byte, no queue entry.
    g.expect_only({gh_wram(0x0000, 0x00FF), gh_wram(0x0300, 0x03BF), gh_wram(0x0AE0, 0x11FF)});
    EXPECT_EQ(g.reg_count(), 0);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
  }
};

TEST_F(SpriteRootTest, OneRequestPerFrameInPriorityOrder) {
  for (int s = 1; s < 6; s++) s_proj.x[s] = 0x0080, s_proj.y[s] = 0x70;
  s_proj.status[1] = 0x80;  // slot 1 active, not drawn
  s_proj.status[3] = 0x80;
  s_proj.status[5] = 0x80;
  gh_poke(0x7E10D0, {0xFF});
  gh_poke(0x7E0092, {0x01});  // an upload still pending
  gh_poke(0x7E0CF7, {0x01});
  gh_poke(0x7E0052, {0x02});
  struct Step {
    const char *name;
    bool served;
    uint8_t status3, status5, status4;
    uint8_t counter_after;
    int request;  // -1 none, 0 player, else 2 x slot
  } steps[] = {
      {"pending: nothing, the counter still moves", false, 0x80, 0x80, 0x00, 0x00, -1},
      {"still pending", false, 0x80, 0x80, 0x00, 0x01, -1},
      {"slot 3 starts: served before the player, counter held", true, 0x88, 0x80, 0x00, 0x01, 6},
      {"the player's machine graphics", true, 0x88, 0x80, 0x00, 0x02, 0},
      {"rotation reaches slot 3: graphic unchanged", true, 0x88, 0x80, 0x00, 0x03, -1},
      {"slot 4 not drawn: the frame is skipped", true, 0x88, 0x80, 0x80, 0x04, -1},
      {"slot 5 starts: counter 5 held back to 4", true, 0x88, 0x88, 0x80, 0x04, 0x0A},
      {"rotation reaches slot 5 again: unchanged", true, 0x88, 0x88, 0x80, 0x05, -1},
  };
  for (const Step &st : steps) {
    SCOPED_TRACE(st.name);
    s_proj.status[3] = st.status3;
    s_proj.status[4] = st.status4;
    s_proj.status[5] = st.status5;
    gh_poke(0x7E0AE8, {0, 0});
    gh_poke(0x7E0028, {0xEE});
    uint8_t pending = gh_peek(0x7E0092);
    frame(st.served);
    EXPECT_EQ(gh_peek(0x7E10D0), st.counter_after);
    if (st.request < 0) {
      EXPECT_EQ(gh_peek(0x7E0092), st.served ? 0 : pending);
      EXPECT_EQ(gh_peek16(0x7E0AE8), 0x0000);
    } else if (st.request == 0) {
      EXPECT_EQ(gh_peek(0x7E0092), 1);
      EXPECT_EQ(gh_peek16(0x7E0AE8), 0x4800);
      EXPECT_EQ(gh_peek16(0x7E0AE0), 0x00C0);
      EXPECT_EQ(gh_peek16(0x7E0AF0), 0x000E);
      EXPECT_EQ(gh_peek16(0x7E0AF8), 0x8333);
      EXPECT_EQ(gh_peek(0x7E0CF7), 0);
    } else {
      EXPECT_EQ(gh_peek(0x7E0092), 1);
      EXPECT_EQ(gh_peek16(0x7E0AE8), 0x6000 + 0x101 * (st.request / 2));
      EXPECT_EQ(gh_peek(0x7E0028), st.request);
    }
  }
}

TEST_F(SpriteRootTest, ViewFrameFollowsOneStepPerServedFrame) {
  // Slot 2 with a heading $20 behind the player's: target frame T[8] = 9. The rotation serves
  // slot 2 every fifth frame (the other slots are not drawn).
  s_proj.status[2] = 0x88;
  s_proj.x[2] = 0x0080;
  s_proj.y[2] = 0xC0;
  gh_put_byte(0x00, 0xF26A + 0x08, 0x09);  // angle $20: target frame 9
  gh_poke(0x7E0BD1, {0x30});
  gh_poke(0x7E0BD5, {0x10});
  gh_poke(0x7E10D0, {0x00});
  // First frame: slot 2 starts, jumps straight to frame 9.
  frame(true);
  EXPECT_EQ(gh_peek(0x7E1195), 9);
  // The heading turns: target frame 12 (angle $30).
  gh_put_byte(0x00, 0xF26A + 0x0C, 0x0C);
  gh_poke(0x7E0BD5, {0x00});
  const uint8_t seen[] = {9, 9, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 12};  // served at 2, 7, 12
  for (int f = 1; f < 13; f++) {
    SCOPED_TRACE(f);
    frame(true);
    EXPECT_EQ(gh_peek(0x7E1195), seen[f]) << "one step each time the rotation serves slot 2";
  }
}

TEST_F(SpriteCompositionTest, SpritePassChoosesFullDrawingOrMove) {
  gh_stub(0x009D42, kGhRts);
  gh_stub(0x00F4E9, kGhRts);
  gh_stub(0x00F43F, kGhRts);
  gh_stub(0x00F415, kGhRts);
  gh_stub_fn(0x00F468, fake_block_writer);
  struct Case {
    const char *name;
    uint8_t status, prev_x, draw_x_lo, draw_x_hi, dp28;
    const char *path;  // "F43F", "F415" or "" (not drawn)
  } cases[] = {
      {"move inside $18-$E7", 0x88, 0x18, 0xE7, 0x00, 0x00, "bank_00_F415"},
      {"move the other way", 0x88, 0xE7, 0x18, 0x00, 0x00, "bank_00_F415"},
      {"previous $17", 0x88, 0x17, 0x80, 0x00, 0x00, "bank_00_F43F"},
      {"previous $E8", 0x88, 0xE8, 0x80, 0x00, 0x00, "bank_00_F43F"},
      {"new $17", 0x88, 0x80, 0x17, 0x00, 0x00, "bank_00_F43F"},
      {"new $E8", 0x88, 0x80, 0xE8, 0x00, 0x00, "bank_00_F43F"},
      {"no previous position", 0x88, 0x00, 0x80, 0x00, 0x00, "bank_00_F43F"},
      {"graphics just changed", 0x88, 0x80, 0x81, 0x00, 0x04, "bank_00_F43F"},
      {"drawing X $0120 counts as $20", 0x88, 0x30, 0x20, 0x01, 0x00, "bank_00_F415"},
      {"bit 0 without a trigger draws normally", 0x89, 0x30, 0x40, 0x00, 0x00, "bank_00_F415"},
      {"not active", 0x08, 0x30, 0x40, 0x00, 0x00, ""},
      {"not drawn", 0x80, 0x30, 0x40, 0x00, 0x00, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    handler_state();
    for (int s = 1; s < 6; s++) gh_poke(0x7E0B00 + 2 * s, {0x00});
    gh_poke(0x7E0B04, {c.status});
    gh_poke(0x7E0D34, {0x00});
    gh_poke(0x7E11B4, {c.prev_x});
    gh_poke(0x7E11C4, {0x50});
    gh_poke(0x7E0C74, {c.draw_x_lo, c.draw_x_hi});
    gh_poke(0x7E0C84, {0x4A});
    gh_poke(0x7E0028, {c.dp28});
    gh_record(true);
    GhStateGuard g;
    run(bank_00_F338_M1X1);
    // With the drawers standing in: every slot's previous position ($10F1: the player's), the
    // drawing position and the move in the direct page.
    g.expect_only({gh_wram(0x11B0, 0x11BB), gh_wram(0x11C0, 0x11CB), gh_wram(0x10F1), gh_wram(0x001A, 0x001D),
                   gh_wram(0x0030, 0x0033)});
    std::vector<std::string> want = {"bank_00_9D42_M1X1", "bank_00_F4E9_M1X1"};
    if (*c.path) {
      want.push_back("bank_00_9D42_M1X1");
      want.push_back(std::string(c.path) + "_M1X1");
    }
    EXPECT_EQ(stub_calls(), want);
    if (std::string(c.path) == "bank_00_F415") {
      EXPECT_EQ(gh_peek(0x7E0030), (uint8_t)(c.draw_x_lo - c.prev_x));
      EXPECT_EQ(gh_peek(0x7E0032), (uint8_t)(0x4A - 0x50)) << "Y wraps in 8 bits";
    }
    EXPECT_EQ(gh_peek(0x7E11B4), c.draw_x_lo) << "kept for the next pass, drawn or not";
    EXPECT_EQ(gh_peek(0x7E11C4), 0x4A);
    EXPECT_EQ(g_cpu.x, 0x0C);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
}

TEST_F(SpriteCompositionTest, FlashSequenceRunsTenPasses) {
  gh_stub(0x009D42, kGhRts);
  gh_stub(0x00F4E9, kGhRts);
  gh_stub(0x00F43F, kGhRts);
  gh_stub(0x00F415, kGhRts);
  gh_stub_fn(0x00F468, fake_block_writer);
  for (int k = 0; k < 5; k++) gh_put(0x00, (uint16_t)(0xFB5D + 2 * k), {(uint8_t)(0x10 + k), 0xC0});
  gh_poke(0x7E0B06, {0xD9});  // slot 3: active, drawn, bits 6, 4, 0
  gh_poke(0x7E0D36, {0x01});  // trigger
  gh_poke(0x7E0D46, {0x55});
  gh_poke(0x7E0C56, {0x34, 0x01});
  gh_poke(0x7E0C66, {0x77});
  gh_poke(0x7E0C76, {0x40});
  gh_poke(0x7E0C86, {0x42});
  const uint8_t pictures[] = {4, 4, 3, 3, 2, 2, 1, 1, 0};
  for (int pass = 1; pass <= 10; pass++) {
    SCOPED_TRACE(pass);
    handler_state();
    s_drawings.clear();
    gh_poke(0x7E0098, {0x00});
    gh_poke(0x7E0E26, {0x00});
    if (pass == 6) {
      gh_poke(0x7E0D36, {0x00});  // the trigger is no longer looked at
      gh_poke(0x7E0B06, {(uint8_t)(gh_peek(0x7E0B06) & ~0x01)});
    }
    gh_record(true);
    run(bank_00_F338_M1X1);
    if (pass < 10) {
      ASSERT_EQ(s_drawings.size(), 1u);
      EXPECT_EQ(s_drawings[0].list, 0xC010 + pictures[pass - 1]);
      EXPECT_EQ(s_drawings[0].x, 0x0134) << "at the projected position";
      EXPECT_EQ(s_drawings[0].y, 0x77);
      EXPECT_EQ(s_drawings[0].slot, 6);
      EXPECT_EQ(gh_peek16(0x7E001E), 0x0000);
      EXPECT_EQ(gh_peek(0x7E0D07), 10 - pass);
    } else {
      EXPECT_TRUE(s_drawings.empty());
      EXPECT_EQ(gh_peek(0x7E0D07), 1) << "the counter stays at 1";
    }
    EXPECT_EQ(gh_peek(0x7E0098), pass == 3 ? 3 : 0);
    EXPECT_EQ(gh_peek(0x7E0E26), pass == 3 ? 0xFF : 0);
    EXPECT_EQ(stub_count("bank_00_9D42"), 1) << "only the player's drawing position";
    EXPECT_EQ(gh_peek(0x7E11B6), 0x40);
    EXPECT_EQ(gh_peek(0x7E0D46), 0x00);
  }
  uint8_t s = 0xD9 | 0x22;
  EXPECT_EQ(gh_peek(0x7E0B06), (uint8_t)((s & 0xD8 & ~0x01) | 0x04));
  // The next pass draws the slot normally again.
  handler_state();
  gh_record(true);
  run(bank_00_F338_M1X1);
  EXPECT_EQ(stub_count("bank_00_9D42"), 2);
}

TEST_F(SpriteCompositionTest, SingleVehicleDrawerDrawsSlotFiveAlone) {
  // Piece list at $00:A000: one piece at offset 8, Y +2, tile $0123.
  gh_put(0x00, 0xA000, {0x00, 0x00, 0x08, 0x00, 0x02, 0x23, 0x01, 0x80, 0x00});
  gh_put(0x00, 0xF7DE, {0x60, 0x01});  // slot 5's block at $0360
  gh_put_byte(0x00, 0xF263, 0xFF);     // kind 3: first index $FF (wraps)
  // Piece list for variant 1 (mirrored) + kind 3: n = 2 x ($09 + 3) = $18.
  gh_put(0x00, 0xFAF1 + 0x18, {0x00, 0xA0});
  struct Case {
    const char *name;
    uint8_t race_type, game_mode, attr;
  } cases[] = {
      {"race type 0", 0, 0, 0x0C},
      {"odd game mode", 1, 1, 0x0C},
      {"even game mode: the player's attributes", 1, 2, 0x31},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    handler_state();
    gh_poke(0x7E0052, {0x02});
    gh_poke(0x7E0058, {c.race_type});
    gh_poke(0x7E0054, {c.game_mode});
    gh_poke(0x7E0C41, {0x31});
    gh_poke(0x7E0092, {0x00});
    gh_poke(0x7E004A, {0x0C});
    g_cpu.x = 0x40;
    g_cpu.y = 0x90;
    g_cpu.a = 0x03FE;  // kind 3, step -2
    GhStateGuard g;
    run(bank_00_ECC5_M1X1);
    // Slot 5's list entry, status, kind and graphics cells, upload entry 0, the direct-page
    // cells of the drawing and the block writer, slot 5's block (entries past the piece: X 1,
    // Y 0, tiles kept), its high word and count; nothing of the other slots.
    g.expect_only({gh_wram(0x004A), gh_wram(0x0DA0, 0x0DA1), gh_wram(0x0B0A), gh_wram(0x0C3B), gh_wram(0x113B),
                   gh_wram(0x0000), gh_wram(0x0002), gh_wram(0x0018, 0x0035), gh_wram(0x0CBA, 0x0CBB),
                   gh_wram(0x0092), gh_wram(0x0AE0, 0x0AE1), gh_wram(0x0AE8, 0x0AE9), gh_wram(0x0AF0, 0x0AF1),
                   gh_wram(0x0AF8, 0x0AF9), gh_wram(0x0360, 0x037F), gh_wram(0x0D8A, 0x0D8B), gh_wram(0x11DA)});
    for (int e = 1; e < 8; e++) {
      EXPECT_EQ(gh_peek(0x7E0360 + 4 * e), 1) << e;
      EXPECT_EQ(g.find_store(0x7E0362u + 4 * e), -1) << "tile kept: " << e;
      EXPECT_EQ(g.find_store(0x7E0363u + 4 * e), -1) << "attributes kept: " << e;
    }
    EXPECT_EQ(g_cpu.flag_m, 1) << "the caller's widths back";
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(gh_peek(0x7E004A), 2);
    EXPECT_EQ(gh_peek(0x7E0DA0), 0x0A);
    EXPECT_EQ(gh_peek(0x7E0DA1), 0x90);
    EXPECT_EQ(gh_peek(0x7E0B0A), 0xA8);
    EXPECT_EQ(gh_peek(0x7E0C3B), 3);
    EXPECT_EQ(gh_peek(0x7E113B), 2);
    EXPECT_EQ(gh_peek(0x7E0024), 0xFF);
    EXPECT_EQ(gh_peek(0x7E0000), 1) << "the graphics routine's variant: mirrored";
    EXPECT_EQ(gh_peek(0x7E0026), (uint8_t)(0x01 ^ 0x5A)) << "$FF + 2 wraps to index 1";
    EXPECT_EQ(gh_peek(0x7E0028), 0x0A);
    EXPECT_EQ(gh_peek16(0x7E001A), 0x0040);
    EXPECT_EQ(gh_peek16(0x7E001C), 0x0090);
    EXPECT_EQ(gh_peek(0x7E001E), 0x80);
    EXPECT_EQ(gh_peek(0x7E001F), c.attr);
    EXPECT_EQ(gh_peek16(0x7E0CBA), 0xA000);
    EXPECT_EQ(gh_peek(0x7E0092), 1);
    // The block: the piece at X $48, Y $92, tile $A3, attributes $01 | attr.
    EXPECT_EQ(gh_peek(0x7E0360), 0x48);
    EXPECT_EQ(gh_peek(0x7E0361), 0x92);
    EXPECT_EQ(gh_peek(0x7E0362), 0xA3);
    EXPECT_EQ(gh_peek(0x7E0363), 0x01 | c.attr);
    EXPECT_EQ(gh_peek(0x7E11DA), 1);
  }
}

TEST_F(SpriteRootTest, RootThenBlockOrderFillsPointersAndHighWords) {
  for (int k = 0; k < 8; k++) gh_put(0x00, 0x8F78 + 2 * k, {(uint8_t)(0x10 * k + k), (uint8_t)(0xA1 + k)});
  s_proj.status[0] = 0x88;
  s_proj.status[1] = 0x88;
  s_proj.status[2] = 0x8C;  // excluded
  s_proj.status[4] = 0x88;
  s_proj.y[0] = 0xB0;
  s_proj.y[1] = 0x60;
  s_proj.y[2] = 0xF0;
  s_proj.y[4] = 0x90;
  for (int s = 0; s < 6; s++) s_proj.x[s] = 0x0080;
  gh_poke(0x7E0050, {0x01});
  frame(true);
  // List: slot 0 ($B0), slot 4 ($90), slot 1 ($60).
  EXPECT_EQ(gh_peek(0x7E004A), 6);
  const int order[] = {0, 4, 1};
  handler_state();
  run(bank_00_8F43_M1X1);
  for (int k = 0; k < 6; k++) {
    SCOPED_TRACE(k);
    if (k < 3) {
      int s = order[k];
      EXPECT_EQ(gh_peek16(0x7E0AC0 + 2 * k), (uint16_t)((0xA1 + s) << 8 | (0x11 * s)));
      EXPECT_EQ(gh_peek16(0x7E0411 + 2 * k), gh_peek16(0x7E0D80 + 2 * s));
    } else {
      EXPECT_EQ(gh_peek16(0x7E0AC0 + 2 * k), 0x8F88);
      EXPECT_EQ(gh_peek16(0x7E0411 + 2 * k), 0xFFFF);
    }
  }
}

TEST_F(SpriteRootTest, CalleeWithoutAVariantRunsThroughTheCallFallback) {
  // A slot-5 take-over stand-in that returns with 16-bit index registers: the object order
  // list, the graphics request and the pass have no M0X0 variant, so each runs interpreted
  // (here: an RTS at its address).
  gh_stub_fn(0x00F043, fake_wide_take_over);
  gh_put(0x00, 0xF0C5, {0x60});
  gh_put(0x00, 0xF128, {0x60});
  gh_put(0x00, 0xF338, {0x60});
  handler_state();
  uint64_t hits = interp_tier_hit_count();
  ASSERT_EQ(jsr_call(bank_00_EB52_M1X1), 0);
  EXPECT_EQ(interp_tier_hit_count(), hits + 3);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_EQ(g_cpu.flag_m, 1) << "P pulled";
  EXPECT_EQ(g_cpu.flag_x, 1);
}

TEST_F(SpriteCompositionTest, PlayerGraphicsIndexWrapsInEightBits) {
  gh_put(0x00, 0xF16A, {0x00, 0x00, 0x5C, 0xA7});
  handler_state();
  gh_poke(0x7E0052, {0x81});  // 2 x $81 = $102: index 2
  gh_poke(0x7E0CF7, {0x01});
  GhStateGuard g;
  run(bank_00_F128_M1X1);
  // Upload entry 0, the pending flag and the player's one-time request.
  g.expect_only({gh_wram(0x0AE0, 0x0AE1), gh_wram(0x0AE8, 0x0AE9), gh_wram(0x0AF0, 0x0AF1), gh_wram(0x0AF8, 0x0AF9),
                 gh_wram(0x0092, 0x0093), gh_wram(0x0CF7)});
  EXPECT_EQ(gh_peek16(0x7E0AF8), 0xA75C);
  EXPECT_EQ(gh_peek16(0x7E0092), 0x0001);
  EXPECT_EQ(g_cpu.flag_m, 0);
}

}  // namespace
