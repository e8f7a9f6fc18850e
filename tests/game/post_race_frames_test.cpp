// The post-race handler run frame by frame through sub-modes 0-3: the result list, the blink
// while waiting (following frame_counter), the records page in sub-mode 3 and the choice that
// ends each sub-mode with its exit index in game_step and sub-mode 5.
#include "tests/game/post_race_fixture.h"

namespace {

using namespace post_race_fixture;

struct PostRaceFramesTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    put_tables();
    gh_put(0x00, 0xCB8C, {0x5C, 0x6C});
    gh_put(0x00, 0xD0A6, {0x51, 0x62, 0x73, 0x84});
    install();
  }
  void TearDown() override {
    expect_call_widths();
    GameTest::TearDown();
  }
  // One frame: the NMI's frame counter, the newly pressed buttons, one handler call.
  static void frame(uint8_t p67 = 0, uint8_t p68 = 0) {
    gh_poke(0x7E0051, {(uint8_t)(gh_peek(0x7E0051) + 1)});
    gh_poke(0x7E0067, {p67, p68});
    step(bank_00_CA5C);
  }
  // Frames without buttons until game_step leaves `from` (at most 300); the number taken.
  static int frames_in_step(uint8_t from) {
    for (int n = 1; n <= 300; n++) {
      frame();
      if (gh_peek(0x7E0056) != from || gh_peek(0x7E0055) == 5) return n;
    }
    return -1;
  }
  // 40 frames of a wait step: the attribute byte of the OAM entry at `oam` follows bit 3 of
  // frame_counter ($33 on, `normal` off), or stays `normal` when it must not blink.
  static void expect_blink(uint16_t oam, uint8_t normal, bool blinks, uint8_t step_no, uint16_t oam2 = 0,
                           uint8_t normal2 = 0) {
    for (int n = 0; n < 40; n++) {
      frame();
      ASSERT_EQ(gh_peek(0x7E0056), step_no);
      uint8_t fc = gh_peek(0x7E0051);
      ASSERT_EQ(gh_peek(0x7E0203 + oam), blinks && (fc & 8) ? 0x33 : normal) << "frame counter " << int(fc);
      if (oam2) {
        ASSERT_EQ(gh_peek(0x7E0203 + oam2), fc & 8 ? 0x33 : normal2) << "frame counter " << int(fc);
      }
    }
  }
  static void start(uint8_t submode, uint8_t reserves) {
    gh_poke(0x7E0053, {2});
    gh_poke(0x7E0055, {submode, 0});
    gh_poke(0x7E0059, {reserves, 0x03});
    gh_poke(0x7E0F38, {6});
    gh_poke(0x7E0F30, {1, 2, 3, 4, 5, 12});
    gh_poke(0x7E0AD6, {10, 0});  // as the race start leaves them
    gh_poke(0x7E0EED, {0x00, 0x00});
  }
  // Steps 0-3, common to all sub-modes: the list takes 112 frames after its set-up.
  static void result_list(bool total_blinks) {
    EXPECT_EQ(frames_in_step(0), 1);
    EXPECT_EQ(frames_in_step(1), 1);
    EXPECT_EQ(frames_in_step(2), 112);
    ASSERT_EQ(gh_peek(0x7E0056), 3);
    expect_blink(gh_peek16(0x7E0F4A), 0x2B, total_blinks, 3);
    frame(0x80, 0);  // A
    EXPECT_EQ(gh_peek(0x7E0056), 4);
  }
};

TEST_F(PostRaceFramesTest, SubMode0ResultThenTwoEntryChoice) {
  start(0, 2);
  result_list(false);
  EXPECT_TRUE(calls_to(0x02C3CD).empty()) << "no records entry in sub-mode 0";
  frame();  // choice set-up
  EXPECT_EQ(gh_peek(0x7E0056), 5);
  frame(0, 0x04);  // Down
  EXPECT_EQ(gh_peek(0x7E005A), 1);
  frame(0, 0x80);  // B
  EXPECT_EQ(gh_peek(0x7E0055), 5);
  EXPECT_EQ(gh_peek(0x7E0056), 1);
  EXPECT_EQ(gh_peek(0x7E0060), 2);
}

TEST_F(PostRaceFramesTest, SubMode0WithoutReservesWaitsOnItsText) {
  start(0, 0);
  result_list(false);
  frame();
  EXPECT_EQ(gh_peek(0x7E005F), 3);
  EXPECT_EQ(frames_in_step(5), 256);
  EXPECT_EQ(gh_peek(0x7E0055), 5);
  EXPECT_EQ(gh_peek(0x7E0056), 1);
}

TEST_F(PostRaceFramesTest, SubMode1RecordsTheResultThenNextCourse) {
  g_insert_place = 0;
  start(1, 1);
  result_list(true);
  EXPECT_EQ(calls_to(0x02C3CD).size(), 1u);
  frame();
  EXPECT_EQ(gh_peek(0x7E0055), 5);
  EXPECT_EQ(gh_peek(0x7E0056), 0);
  EXPECT_EQ(gh_peek(0x7E0053), 3);
  EXPECT_EQ(gh_peek(0x7E0059), 2);
}

TEST_F(PostRaceFramesTest, SubMode2ResultThenFourEntryChoice) {
  start(2, 1);
  gh_poke(0x7E0AD6, {0, 0});  // left so by an earlier race: the total blinks without an insert
  result_list(true);
  frame();
  EXPECT_EQ(gh_peek(0x7E0056), 5);
  frame(0, 0x04);
  frame(0, 0x04);
  EXPECT_EQ(gh_peek(0x7E005A), 2);
  frame(0, 0x10);  // Start
  EXPECT_EQ(gh_peek(0x7E0055), 5);
  EXPECT_EQ(gh_peek(0x7E0056), 2);
}

TEST_F(PostRaceFramesTest, SubMode3ResultRecordsPageThenFourEntryChoice) {
  g_insert_place = 2;
  g_insert_lap = 4;
  start(3, 1);
  for (int r = 0; r < 6; r++) gh_poke(0x7F4800 + (r == 5 ? 30 : 3 * r), {(uint8_t)(0x80 | r), 0x11, 0x22});
  result_list(false);  // place 2: the total does not blink on the list
  EXPECT_EQ(frames_in_step(4), 1);
  EXPECT_EQ(frames_in_step(5), 112);
  ASSERT_EQ(gh_peek(0x7E0056), 6);
  // The new total's row from the ROM offset of place 2; the new best lap at $01A0.
  expect_blink(0x00A4, 0x25, true, 6, 0x01A0, 0x2B);
  frame(0, 0x80);
  EXPECT_EQ(gh_peek(0x7E0056), 7);
  frame();
  EXPECT_EQ(gh_peek(0x7E0056), 8);
  frame(0, 0x20);  // Select
  EXPECT_EQ(gh_peek(0x7E005A), 1);
  frame(0x80, 0);
  EXPECT_EQ(gh_peek(0x7E0055), 5);
  EXPECT_EQ(gh_peek(0x7E0056), 1);
}

}  // namespace
