// The course group step ($03:878D) and the level step ($03:87E7): button priorities, moves
// and their ends, the fourth level entry behind the group's mask, the confirm cells, and the
// calls each frame makes (confirm test, blinking set with its X, sound, entry's queue set).
#include <string>
#include <vector>

#include "tests/game/long_call.h"
#include "tests/game/menu_step_fakes.h"
#include "tests/game/routine_calls.h"

namespace {

using namespace menu_step_fakes;

// Stub names of the group and level set routines as they appear in recorded call lists.
const std::string kGroupSet = "bank_03_8975_M1X1", kLevelSet = "bank_03_89C4_M1X1";

struct CourseGroupLevelTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    s_blink_x.clear();
    // Group masks 1, 6 and 0. The level list gets its fourth entry when the setting byte at
    // $7F:49FA has every bit of the group's mask. For example, group 1 with setting $04 gives $04
    // & 6 = 4, not 6, so only three entries.
    gh_put(0x03, 0x9C0D, {0x01, 0x06, 0x00});  // group masks
    gh_stub_fn(0x038085, fake_confirm);
    // The blink fake records the X of each call in s_blink_x, which frame clears before every
    // step.
    gh_stub_fn(0x038919, fake_blink);
    gh_stub(0x038975, kGhRts);
    gh_stub(0x0389C4, kGhRts);
    gh_stub(0x03805B, kGhRtl);
  }
  // One frame of the step (a long call from the dispatch) with the newly pressed buttons;
  // the calls it made in order.
  static Calls frame(GhAlias *step, uint8_t p67, uint8_t p68) {
    // Newly pressed buttons: A goes in $67; Select, Up, Down, B and Start go in $68, as the cases
    // pass them.
    gh_poke(0x7E0067, {p67, p68});
    handler_state();
    s_blink_x.clear();
    gh_record(true);
    uint64_t hits = interp_tier_hit_count();
    // The step is called long from bank $03. The checks after it require a return with the stack
    // back at $01FF, 8-bit registers and data bank 0.
    call_long(step, 0x03);
    EXPECT_EQ(interp_tier_hit_count(), hits) << "no interpreter fallback";
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.db, 0);
    Calls c = stub_calls();
    gh_record(false);
    return c;
  }
};

// Select beats Up and Up beats Down, and Select wraps 2 to 0. A move plays the sound, runs the
// group set routine and leaves $FC at $0400, while the step byte $55 stays 4.
TEST_F(CourseGroupLevelTest, GroupStepMovesInPriorityOrder) {
  struct {
    const char *name;
    uint8_t cursor, p68, to;
  } const kCases[] = {
      {"select from 0", 0, kSelect, 1},      {"select from 2 wraps", 2, kSelect, 0},
      {"up from 2", 2, kUp, 1},              {"down from 0", 0, kDown, 1},
      {"select before up", 1, kSelect | kUp | kDown, 2},
      {"up before down", 1, kUp | kDown, 0}, {"other buttons ignored", 1, 0x43 | kDown, 2},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E005A, {c.cursor});
    gh_poke(0x7E0055, {4});
    gh_poke(0x7E0400, {0x00});
    EXPECT_EQ(frame(bank_03_878D, 0, c.p68), (Calls{kConfirm, kSound, kGroupSet}));
    EXPECT_EQ(gh_peek(0x7E005A), c.to);
    EXPECT_EQ(gh_peek(0x7E0400), 0xFC);
    EXPECT_EQ(gh_peek(0x7E0055), 4);
  }
}

// Up on the first group and Down on the last make no call after the confirm test. With no
// direction pressed, the blink routine runs with X = 0.
TEST_F(CourseGroupLevelTest, GroupStepEndsAndIdleFrames) {
  // Up on 0 and Down on 2 do nothing at all; no button blinks set pair 0.
  for (auto c : {std::pair<uint8_t, uint8_t>{0, kUp}, {2, kDown}}) {
    gh_poke(0x7E005A, {c.first});
    EXPECT_EQ(frame(bank_03_878D, 0, c.second), Calls{kConfirm});
    EXPECT_EQ(gh_peek(0x7E005A), c.first);
  }
  gh_poke(0x7E005A, {1});
  EXPECT_EQ(frame(bank_03_878D, 0, 0x43), (Calls{kConfirm, kBlink}));
  EXPECT_EQ(s_blink_x, std::vector<int>{0});
  EXPECT_EQ(gh_peek(0x7E005A), 1);
}

// A confirms even with Select held. It stores the group at $90 and 5 x group at $F2 (group 2 gives
// 10), puts the cursor on the level last chosen at $57, changes $0201 from $58 to $A8, moves $55
// from 4 to 5 and blinks with X = 4.
TEST_F(CourseGroupLevelTest, GroupConfirmStoresTheGroupAndGoesToTheLevels) {
  for (uint8_t group : {0, 1, 2}) {
    SCOPED_TRACE(int(group));
    gh_poke(0x7E005A, {group});
    gh_poke(0x7E0057, {(uint8_t)(2 - group)});
    gh_poke(0x7E0055, {4});
    gh_poke(0x7E0201, {0x58});
    // A together with Select: the confirm comes first.
    EXPECT_EQ(frame(bank_03_878D, kA, kSelect), (Calls{kConfirm, kBlink}));
    EXPECT_EQ(s_blink_x, std::vector<int>{4});
    EXPECT_EQ(gh_peek(0x7E0090), group);
    EXPECT_EQ(gh_peek(0x7E00F2), 5 * group);
    EXPECT_EQ(gh_peek(0x7E005A), 2 - group) << "cursor on the level last chosen";
    EXPECT_EQ(gh_peek(0x7E0201), 0xA8);
    EXPECT_EQ(gh_peek(0x7E0055), 5);
  }
}

TEST_F(CourseGroupLevelTest, LevelListEndsDependOnTheGroupMask) {
  struct {
    const char *name;
    uint8_t group, setting, cursor, p68, to;
    bool moves;
    uint8_t last;
  } const kCases[] = {
      {"mask set: down from 2 to 3", 1, 0x0E, 2, kDown, 3, true, 3},
      {"mask set: select from 3 wraps", 1, 0x06, 3, kSelect, 0, true, 3},
      {"mask set: down on 3 stays", 1, 0x06, 3, kDown, 3, false, 3},
      {"mask set: select from 2 to 3", 0, 0x81, 2, kSelect, 3, true, 3},
      {"mask part set: down on 2 stays", 1, 0x04, 2, kDown, 2, false, 2},
      {"mask clear: select from 2 wraps", 0, 0xFE, 2, kSelect, 0, true, 2},
      {"mask 0: four entries always", 2, 0x00, 2, kDown, 3, true, 3},
      {"up from 3", 2, 0x00, 3, kUp, 2, true, 3},
      {"up on 0 stays", 1, 0x06, 0, kUp, 0, false, 3},
      {"select before start", 0, 0x00, 1, kSelect | kStart, 2, true, 2},
      {"up before down", 0, 0x00, 1, kUp | kDown, 0, true, 2},
  };
  // The level step makes no confirm call of its own. The last entry index, 2 or 3, is left in DP
  // $00 whether or not the cursor moved.
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E0090, {c.group});
    gh_poke(0x7F49FA, {c.setting});
    gh_poke(0x7E005A, {c.cursor});
    gh_poke(0x7E0055, {5});
    Calls calls = frame(bank_03_87E7, 0, c.p68);
    EXPECT_EQ(calls, c.moves ? (Calls{kSound, kLevelSet}) : Calls{}) << "no confirm test of its own";
    EXPECT_EQ(gh_peek(0x7E005A), c.to);
    EXPECT_EQ(gh_peek(0x7E0000), c.last) << "the last entry in DP $00";
    EXPECT_EQ(gh_peek(0x7E0055), 5);
  }
  // With no direction pressed, the level step blinks with X = 4 rather than the group step's 0.
  gh_poke(0x7E005A, {1});
  EXPECT_EQ(frame(bank_03_87E7, 0, 0x43), Calls{kBlink});
  EXPECT_EQ(s_blink_x, std::vector<int>{4});
}

// Any of A, B or Start stores the level at $57, sets $60 to 2, moves $55 to 7 and turns $46 from
// $05 to $85. Entry 3 stores level 2 and takes one from the count at $0F3D, which wraps from 0 to
// $FF in 8 bits.
TEST_F(CourseGroupLevelTest, LevelConfirmStoresTheLevelAndUsesUpExtraLevels) {
  struct {
    const char *name;
    uint8_t p67, p68, cursor, count_before, level, count_after;
  } const kCases[] = {
      {"A on entry 1", kA, 0, 1, 0x02, 1, 0x02},
      {"B on entry 0", 0, kB, 0, 0x00, 0, 0x00},
      {"start on entry 2", 0, kStart, 2, 0x07, 2, 0x07},
      {"start before up", 0, kStart | kUp, 2, 0x07, 2, 0x07},
      {"entry 3: level 2, one extra level used", kA, 0, 3, 0x02, 2, 0x01},
      {"entry 3 with none left wraps", 0, kB | kSelect, 3, 0x00, 2, 0xFF},
      {"and again", kA, 0, 3, 0xFF, 2, 0xFE},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    gh_poke(0x7E0090, {2});
    gh_poke(0x7E005A, {c.cursor});
    gh_poke(0x7E0F3D, {c.count_before});
    gh_poke(0x7E0055, {5});
    gh_poke(0x7E0060, {0});
    gh_poke(0x7E0046, {0x05});
    EXPECT_EQ(frame(bank_03_87E7, c.p67, c.p68), Calls{kSound});
    EXPECT_EQ(gh_peek(0x7E0057), c.level);
    EXPECT_EQ(gh_peek(0x7E0F3D), c.count_after);
    EXPECT_EQ(gh_peek(0x7E0060), 2);
    EXPECT_EQ(gh_peek(0x7E0055), 7);
    EXPECT_EQ(gh_peek(0x7E0046), 0x85);
  }
  // Back on the group step, the level cursor starts on the stored level 2.
  gh_poke(0x7E005A, {1});
  gh_poke(0x7E0055, {4});
  frame(bank_03_878D, kA, 0);
  EXPECT_EQ(gh_peek(0x7E005A), 2);
}

}  // namespace
