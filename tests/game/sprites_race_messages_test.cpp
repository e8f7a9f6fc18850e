// Race messages: the dispatcher's priority rule, the message-9 substitution, the race-status
// discard of flags 3-7, the tail jump into a handler in ROM (interpreted fixture code that
// ends with PLP, RTS) and into the reserving handler of offset 0, the hide of a shown message,
// the script branch of $0F50, the text writer and the number writer.
#include <string>
#include <vector>

#include "game/cpu_ops.h"
#include "game/routines.h"
#include "tests/game/game_fixture.h"
#include "tests/game/routine_calls.h"

namespace {

enum { kHandler = 0x9100, kMark = 0x7E1F00 };

// Fixture for the race-message dispatcher: SetUp builds the offset table and the record table in
// bank $00 and fills the shown-message state, so each test only pokes the flags it needs.
struct RaceMessageTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    // Message n's record at offset 8n (message 0 at offset 0, naming $AE3B); every other
    // record names the ROM handler at $9100.
    for (int n = 0; n < 10; n++) gh_put_byte(0x00, (uint16_t)(0xAFEE + n), (uint8_t)(8 * n));
    // Message 0's record gets its own handler word, so flag 0 reaches the reserving routine while
    // flags 1-9 reach the ROM handler.
    gh_put(0x00, 0xAFF8, {0x3B, 0xAE});
    for (int n = 1; n < 10; n++) gh_put(0x00, (uint16_t)(0xAFF8 + 8 * n), {kHandler & 0xFF, kHandler >> 8});
    // The ROM handler: STX $1F00, REP #$30 (the pulled P must undo it), PLP, RTS.
    gh_put(0x00, kHandler, {0x8E, 0x00, 0x1F, 0xC2, 0x30, 0x28, 0x60});
    // The script routine becomes a bare RTS, so the $0F50 test can see it called through
    // stub_calls without running it.
    gh_stub(0x00D1FD, kGhRts);
    handler_state();
    // $BC = $FF with extent 0 are the values the dispatcher itself leaves after a hide, so no
    // message counts as shown at the start.
    gh_poke(0x7E00BC, {0xFF, 0});
    // $EE is no multiple of 8 up to message 9 ($48), so a store by the handler always changes the
    // mark.
    gh_poke(kMark, {0xEE});
  }
  // Runs the dispatcher; returns the number of interpreter entries it made.
  static int dispatch() {
    handler_state();
    // C and V are set before the call so the checks below prove that the PLP in the handler
    // restores the caller's flags and undoes its REP #$30.
    g_cpu.flag_c = 1;
    g_cpu.flag_v = 1;
    uint64_t hits = interp_tier_hit_count();
    EXPECT_EQ(jsr_call(bank_00_ADE4_M1X1), 0);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "the caller's P pulled";
    EXPECT_EQ(g_cpu.flag_v, 1);
    EXPECT_EQ(g_cpu.d, 0);
    EXPECT_EQ(g_cpu.db, 0);
    // The ROM handler is interpreted fixture code, so each jump into it adds one hit; the
    // generated reserving handler adds none.
    return (int)(interp_tier_hit_count() - hits);
  }
  // $220 bytes cover the 512-byte low table at $0200 and the 32-byte high table at $0400.
  static void fill_oam(uint8_t v) {
    for (int i = 0; i < 0x220; i++) gh_poke(0x7E0200 + i, {v});
  }
};

TEST_F(RaceMessageTest, ServesTheLowestFlagAndJumpsToItsHandler) {
  struct Case {
    const char *name;
    // flags goes to $B8, wanted8 to $B9, race_status to $C3, race_type to $58 and second to $0CF2;
    // mask and flags_after are the expected $BA and $B8.
    uint8_t flags, wanted8, race_status, race_type, second;
    int message;  // -1: nothing served
    uint8_t mask, flags_after;
  } cases[] = {
      {"flags 1 and 2: message 1", 0x06, 0, 0, 0, 0x80, 1, 0x02, 0x06},
      {"message 1 becomes 9", 0x06, 0, 0, 1, 0x80, 9, 0x02, 0x06},
      {"no second machine bit: message 1", 0x02, 0, 0, 1, 0x7F, 1, 0x02, 0x02},
      {"race type 0: message 1", 0x02, 0, 0, 0, 0xFF, 1, 0x02, 0x02},
      {"message 9 only for flag 1", 0x04, 0, 0, 1, 0x80, 2, 0x04, 0x04},
      {"flags 5 and 7: message 5", 0xA0, 1, 0, 0, 0, 5, 0x20, 0xA0},
      {"flag 7 alone", 0x80, 0, 0, 0, 0, 7, 0x80, 0x80},
      {"message 8 when no flag", 0x00, 1, 0, 0, 0, 8, 0x00, 0x00},
      {"race status discards flags 3-7", 0xF8, 1, 2, 0, 0, 8, 0x00, 0x00},
      {"race status keeps flags 0-2", 0xFC, 0, 2, 0, 0, 2, 0x04, 0x04},
  };
  // Example: flags $06 has bits 1 and 2 set, the lowest wins, so mask $02, X = 8 and $B8 stays
  // $06; with race type 1 and bit 7 of $0CF2 set the same flags serve message 9 with X = $48.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // $BA starts as $99 so that a stored mask of 0 still shows as a change.
    gh_poke(0x7E00B8, {c.flags, c.wanted8, 0x99});
    gh_poke(0x7E00C3, {c.race_status});
    gh_poke(0x7E0058, {c.race_type});
    gh_poke(0x7E0CF2, {c.second});
    gh_poke(kMark, {0xEE});
    GhStateGuard g;
    EXPECT_EQ(dispatch(), 1) << "one entry into the ROM handler";
    // $B8 is allowed because race status 2 clears flags 3-7 there, e.g. $FC becomes $04.
    g.expect_only({gh_wram(0x00B8), gh_wram(0x00BA), gh_wram(0x00FE, 0x00FF), gh_wram(kMark, kMark + 1)});
    EXPECT_EQ(gh_peek(kMark), 8 * c.message) << "X = the record offset";
    EXPECT_EQ(gh_peek(0x7E00BA), c.mask);
    EXPECT_EQ(gh_peek(0x7E00B8), c.flags_after);
    // $FE-$FF holds the handler word read from the chosen record, the target of the tail jump.
    EXPECT_EQ(gh_peek16(0x7E00FE), kHandler);
  }
}

TEST_F(RaceMessageTest, OffsetZeroReservesEntriesAndHidesTheOldExtentOnce) {
  fill_oam(0x33);
  gh_poke(0x7E00B8, {0x01});
  gh_poke(0x7E00BC, {0x08, 0x18});  // message 1 shown over entries 0-5
  gh_record(true);
  {
    GhStateGuard g;
    // Flag 0 picks offset 0, whose record names the generated routine at $AE3B.
    EXPECT_EQ(dispatch(), 0) << "the reserving handler is a generated routine";
    // Old extent $18 is 6 entries, so only the Y bytes of entries 0-5 may change.
    g.expect_only({gh_wram(0x0201), gh_wram(0x0205), gh_wram(0x0209), gh_wram(0x020D), gh_wram(0x0211), gh_wram(0x0215),
                   gh_wram(0x00BA), gh_wram(0x00BC, 0x00BD), gh_wram(0x00FE, 0x00FF)});
  }
  EXPECT_EQ(gh_peek(0x7E00BC), 0);
  // Offset 0 reserves $50 bytes of extent, 20 entries of 4 bytes.
  EXPECT_EQ(gh_peek(0x7E00BD), 0x50);
  EXPECT_EQ(gh_peek(0x7E00BA), 0x01);
  for (int e = 0; e < 8; e++) EXPECT_EQ(gh_peek(0x7E0201 + 4 * e), e < 6 ? 0xF0 : 0x33) << e;
  EXPECT_EQ(gh_peek(0x7E0200), 0x33) << "only Y bytes";
  EXPECT_EQ(gh_peek(kMark), 0xEE);
  // The same offset again: nothing changes, not even DP $BD.
  gh_poke(0x7E00BD, {0x0C});
  // The fresh fill shows any store the second dispatch might make.
  fill_oam(0x44);
  EXPECT_EQ(dispatch(), 0);
  EXPECT_EQ(gh_peek(0x7E00BD), 0x0C);
  for (int i = 0; i < 0x100; i++) EXPECT_EQ(gh_peek(0x7E0200 + i), 0x44);
}

TEST_F(RaceMessageTest, NothingPendingHidesTheShownMessage) {
  struct Case {
    uint8_t extent;
    int hidden;
  } cases[] = {{0x50, 20}, {0x00, 0}, {0xF8, 62}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.extent);
    fill_oam(0x33);
    gh_poke(0x7E00B8, {0, 0});
    gh_poke(0x7E00BC, {0x10, c.extent});
    GhStateGuard g;
    EXPECT_EQ(dispatch(), 0);
    // For hidden 0 the allowed range shrinks to $0201 alone, which no store needs.
    g.expect_only({gh_wram(0x0201, 0x0201u + 4 * (c.hidden ? c.hidden - 1 : 0)), gh_wram(0x00BC, 0x00BD)});
    for (int e = 0; e < c.hidden; e++)
      for (int b : {0, 2, 3}) EXPECT_EQ(g.find_store(0x7E0200u + 4 * e + b), -1) << "entry " << e << " byte " << b;
    EXPECT_EQ(gh_peek(0x7E00BC), 0xFF);
    EXPECT_EQ(gh_peek(0x7E00BD), 0);
    for (int e = 0; e < 64; e++) EXPECT_EQ(gh_peek(0x7E0201 + 4 * e), e < c.hidden ? 0xF0 : 0x33) << e;
    // The script routine runs only while $0F50 is set.
    EXPECT_TRUE(stub_calls().empty());
  }
}

TEST_F(RaceMessageTest, ScriptRunsInsteadWhileF50IsSet) {
  fill_oam(0x33);
  gh_poke(0x7E0F50, {2});
  gh_poke(0x7E00B8, {0x01, 0});
  gh_poke(0x7E00BC, {0x10, 0x20});
  gh_record(true);
  GhStateGuard g;
  EXPECT_EQ(dispatch(), 0);
  // With $0F50 set only $BC changes; the old extent $20 is neither hidden nor cleared, and flag 0
  // stays pending.
  g.expect_only({gh_wram(0x00BC)});
  EXPECT_EQ(stub_calls(), std::vector<std::string>{"bank_00_D1FD_M1X1"});
  EXPECT_EQ(gh_peek(0x7E00BC), 0xFF);
  EXPECT_EQ(gh_peek(0x7E00BD), 0x20);
  EXPECT_EQ(gh_peek(0x7E0201), 0x33);
  EXPECT_EQ(gh_peek(0x7E00B8), 0x01);
}

struct TextWriterTest : RaceMessageTest {
  // A record at offset $20: start X, attribute, codes.
  static void text(uint8_t x, uint8_t attr, std::initializer_list<uint8_t> codes) {
    // $AFF8 + $20 = $B018: a handler word, then start X and attribute, with codes from $B01C up to
    // the $00 end.
    gh_put(0x00, 0xB018, {0x00, 0x91, x, attr});
    gh_put(0x00, 0xB01C, codes);
  }
  static void write(uint8_t old_extent) {
    handler_state();
    // $BC = $20 selects the record at offset $20.
    gh_poke(0x7E00BC, {0x20, old_extent});
    uint64_t hits = interp_tier_hit_count();
    ASSERT_EQ(jsr_call(bank_00_AF91_M1X1), 0);
    EXPECT_EQ(interp_tier_hit_count(), hits);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
  }
  static std::vector<uint8_t> entry(int e) {
    std::vector<uint8_t> v;
    for (int i = 0; i < 4; i++) v.push_back(gh_peek(0x7E0200 + 4 * e + i));
    return v;
  }
};

TEST_F(TextWriterTest, DrawsCharactersAsSpritePairsAndSkipsGaps) {
  fill_oam(0x33);
  // 'A', gap, $F5 (its lower tile word carries into the attribute), 'B'; X wraps past 255.
  text(0xE8, 0x21, {0x41, 0xFF, 0xF5, 0x42, 0x00});
  GhStateGuard g;
  write(0x00);
  g.expect_only({gh_wram(0x0200, 0x0217), gh_wram(0x00BC, 0x00BD), gh_wram(0x0020)});
  typedef std::vector<uint8_t> E;
  // Each character takes two entries at Y $48 and $50; the lower tile is the code plus $10, and
  // the gap code $FF only moves X on by 8.
  EXPECT_EQ(entry(0), (E{0xE8, 0x48, 0x41, 0x21}));
  EXPECT_EQ(entry(1), (E{0xE8, 0x50, 0x51, 0x21}));
  EXPECT_EQ(entry(2), (E{0xF8, 0x48, 0xF5, 0x21}));
  // $F5 + $10 = $105: the tile keeps $05 and the carry raises the attribute from $21 to $22.
  EXPECT_EQ(entry(3), (E{0xF8, 0x50, 0x05, 0x22}));
  EXPECT_EQ(entry(4), (E{0x00, 0x48, 0x42, 0x22})) << "attribute carried on";
  EXPECT_EQ(entry(5), (E{0x00, 0x50, 0x52, 0x22}));
  EXPECT_EQ(entry(6), (E{0x33, 0x33, 0x33, 0x33}));
  // Six entries written, 6 x 4 = $18; $0020 ends at $08, the X after 'B' at $00.
  EXPECT_EQ(gh_peek(0x7E00BD), 0x18);
  EXPECT_EQ(gh_peek(0x7E0020), 0x08);
  EXPECT_EQ(gh_peek(0x7E0400), 0x33) << "no high-table bits";
}

TEST_F(TextWriterTest, HidesWhatThePreviousMessageLeftOver) {
  struct Case {
    const char *name;
    std::initializer_list<uint8_t> codes;
    uint8_t old_extent, new_extent;
  } cases[] = {
      {"shorter: the rest hidden", {0x41, 0x00}, 0x20, 0x08},
      {"longer: nothing hidden", {0x41, 0x42, 0x43, 0x00}, 0x08, 0x18},
      {"empty: everything hidden", {0x00}, 0x20, 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fill_oam(0x33);
    text(0x10, 0x30, c.codes);
    write(c.old_extent);
    EXPECT_EQ(gh_peek(0x7E00BD), c.new_extent);
    // Example: shorter, new extent $08, old $20: entries 2-7 get Y $F0 and entries 8-15 keep the
    // fill.
    for (int e = c.new_extent / 4; e < 16; e++) {
      EXPECT_EQ(gh_peek(0x7E0201 + 4 * e), 4 * e < c.old_extent ? 0xF0 : 0x33) << e;
      EXPECT_EQ(gh_peek(0x7E0202 + 4 * e), 0x33) << e;
    }
  }
}

TEST_F(RaceMessageTest, NumberWriterByValue) {
  struct Case {
    uint8_t v;
    // Expected tile bytes of entries 10-13 and the Y of entries 12 and 13; $33 is the fill, so it
    // means untouched.
    int tile10, tile11, tile12, tile13, y12;
  } cases[] = {
      {0x10, 0x33, 0x33, 0x33, 0x33, 0x33},
      {0x0B, 0x33, 0x33, 0x80, 0x90, 0x33},
      {0x05, 0x84, 0x94, 0x33, 0x33, 0xF0},
      {0x00, 0xFF, 0xFF, 0x33, 0x33, 0xF0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.v);
    fill_oam(0x33);
    gh_poke(0x7E0CF0, {c.v});
    handler_state();
    GhStateGuard g;
    ASSERT_EQ(jsr_call(bank_00_AF58_M1X1), 0);
    // Stores may touch the Y, tile and attribute of entries 10-13 but never their X bytes.
    g.expect_only({gh_wram(0x0229, 0x022B), gh_wram(0x022D, 0x022F), gh_wram(0x0231, 0x0233), gh_wram(0x0235, 0x0237)});
    EXPECT_EQ(gh_peek(0x7E022A), c.tile10);
    EXPECT_EQ(gh_peek(0x7E022E), c.tile11);
    EXPECT_EQ(gh_peek(0x7E0232), c.tile12);
    EXPECT_EQ(gh_peek(0x7E0236), c.tile13);
    EXPECT_EQ(gh_peek(0x7E0231), c.y12);
    EXPECT_EQ(gh_peek(0x7E0235), c.y12);
    for (int e = 10; e < 14; e++) {
      // The attribute $35 is written for all four entries whatever the value.
      EXPECT_EQ(gh_peek(0x7E0203 + 4 * e), 0x35) << e;
      EXPECT_EQ(gh_peek(0x7E0200 + 4 * e), 0x33) << "X kept";
    }
    EXPECT_EQ(gh_peek(0x7E0229), 0x33);
    EXPECT_EQ(gh_peek(0x7E0402), 0x33);
  }
}

}  // namespace
