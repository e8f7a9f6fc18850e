// The records slot and offsets ($02:C300, $02:C603, $02:C617), the race result entry
// ($02:C33C), the record compare, flag byte and insert ($02:C3A2, $02:C49F, $02:C3CD with its
// parts), and a race result's whole way from the running totals into save.srm.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/routines.h"
#include "host/records_hooks.h"
#include "host/records_legacy.h"
#include "host/save_file.h"
#include "tests/game_records/battery_ram_fixture.h"
#include "tests/support/env_guard.h"

namespace {

typedef std::array<uint8_t, 3> Time3;  // minutes (with flag bits), seconds, hundredths

struct RecordsTest : BatteryRamTest {
  void SetUp() override {
    BatteryRamTest::SetUp();
    for (int i = 0; i < 32; i++) poke((uint16_t)(0x0F60 + i), 0xFF);
  }
  static void put_time(uint16_t at, Time3 t) {
    for (int i = 0; i < 3; i++) poke((uint16_t)(at + i), t[i]);
  }
  static Time3 time_at(uint16_t at) { return {peek(at), peek((uint16_t)(at + 1)), peek((uint16_t)(at + 2))}; }
  static void set_slot(uint8_t group, uint8_t course) {
    poke(0x0EEB, group);
    poke(0x0EEC, course);
  }
};

// ---- records slot ----

TEST_F(RecordsTest, RecordsSlotFromTheChoicesOrTheCourseValue) {
  struct Case {
    const char *name;
    uint8_t race_type, group_choice, course_choice, course_value;
    int rom_index;  // another byte of $02:E129 + index set to course_value (-1: none)
    uint8_t group, course;
    uint16_t offset;
  } cases[] = {
      {"race type 0", 0, 1, 3, 0x00, -1, 1, 3, 0x10F},
      {"last table entry", 2, 0, 0, course_value(14), -1, 2, 4, 0x1D7},
      {"index 5", 1, 0, 0, course_value(5), -1, 1, 0, 0x0AC},
      {"index 0", 1, 0, 0, course_value(0), -1, 0, 0, 0x005},
      {"value at 3 and 11", 1, 0, 0, course_value(11), 3, 2, 1, 0x174},
      // The 8-bit search wraps past index 0 to 255 and down: index 20 is group 4, course 0,
      // whose offset word lies past the table.
      {"value found after the wrap", 1, 0, 0, 0xEE, 20, 4, 0, 0x1234},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.rom_index >= 0) gh_put_byte(0x02, (uint16_t)(0xE129 + c.rom_index), c.course_value);
    gh_put(0x00, 0x889C, {0x34, 0x12});
    poke(0x0058, c.race_type);
    poke(0x0090, c.group_choice);
    poke(0x0053, c.course_choice);
    poke(0x0ADE, c.course_value);
    call_long_checked(bank_02_C300, 1, 1);
    EXPECT_EQ(peek(0x0EEB), c.group);
    EXPECT_EQ(peek(0x0EEC), c.course);
    EXPECT_EQ(gh_peek16(0x7E0EED), c.offset) << "stored as 16 bits from 8-bit callers";
    int index2 = 2 * (5 * c.group + c.course);
    EXPECT_EQ(g_cpu.a & 0xFF, index2 & 0xFF);
    EXPECT_EQ(g_cpu.y, index2 & 0xFF);
    EXPECT_EQ(g_cpu.x, c.offset & 0xFF) << "the caller's 8-bit index keeps the low byte";
  }
}

// The offset routines read only $0EEB and $0EEC; group 2, course 4 takes the last words.
TEST_F(RecordsTest, OffsetRoutinesTakeTheTablesLastWords) {
  set_slot(2, 4);
  set_widths(1, 0);
  call_near_checked(bank_02_C603, 1, 0);
  EXPECT_EQ(g_cpu.x, 0x1D7);
  EXPECT_EQ(g_cpu.y, 28);
  EXPECT_EQ(g_cpu.a, 28) << "B = 0";
  call_near_checked(bank_02_C617, 1, 0);
  EXPECT_EQ(g_cpu.x, 0x153);
  EXPECT_EQ(g_cpu.y, 4);
  EXPECT_EQ(g_cpu.a, 4);
}

// ---- result entry ----

TEST_F(RecordsTest, ResultEntryTurnsRunningTotalsIntoLaps) {
  struct Case {
    const char *name;
    uint8_t slot;
    Time3 totals[5];
    Time3 laps[5];
  } cases[] = {
      {"borrows in laps 2 and 4",
       0,
       {{0x00, 0x31, 0x50}, {0x01, 0x05, 0x20}, {0x01, 0x38, 0x95}, {0x02, 0x12, 0x00}, {0x02, 0x45, 0x31}},
       {{0x00, 0x31, 0x50}, {0x00, 0x33, 0x70}, {0x00, 0x33, 0x75}, {0x00, 0x33, 0x05}, {0x00, 0x33, 0x31}}},
      // 0:59.99 -> 1:00.00 borrows through all three bytes; equal totals give 0:00.00;
      // 1:00.00 -> 1:59.99 borrows nothing.
      {"borrow chains",
       4,
       {{0x00, 0x59, 0x99}, {0x01, 0x00, 0x00}, {0x01, 0x00, 0x00}, {0x01, 0x59, 0x99}, {0x02, 0x30, 0x45}},
       {{0x00, 0x59, 0x99}, {0x00, 0x00, 0x01}, {0x00, 0x00, 0x00}, {0x00, 0x59, 0x99}, {0x00, 0x30, 0x46}}},
      {"the running race's own list",
       6,
       {{0x00, 0x31, 0x50}, {0x01, 0x05, 0x20}, {0x01, 0x38, 0x95}, {0x02, 0x12, 0x00}, {0x02, 0x45, 0x31}},
       {{0x00, 0x31, 0x50}, {0x00, 0x33, 0x70}, {0x00, 0x33, 0x75}, {0x00, 0x33, 0x05}, {0x00, 0x33, 0x31}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Every other slot holds times of its own, so a wrong slot shows.
    for (int a = 0x0E30; a < 0x0F30; a++) poke((uint16_t)a, (uint8_t)(0x40 + (a & 0x0F)));
    for (int k = 0; k < 5; k++) put_time((uint16_t)(0x0E30 + 16 * c.slot + 3 * k), c.totals[k]);
    for (int a = 0x0960; a < 0x0972; a++) poke((uint16_t)a, 0xEE);
    std::vector<uint8_t> slots(g_ram + 0x0E30, g_ram + 0x0F30);
    poke(0x0053, c.slot);
    call_long_checked(bank_02_C33C, 1, 1);
    for (int k = 0; k < 5; k++) EXPECT_EQ(time_at((uint16_t)(0x0960 + 3 * k)), c.laps[k]) << "lap " << k + 1;
    EXPECT_EQ(time_at(0x096F), c.totals[4]) << "the total";
    EXPECT_EQ(std::vector<uint8_t>(g_ram + 0x0E30, g_ram + 0x0F30), slots) << "running totals unchanged";
    EXPECT_EQ(g_cpu.flag_d, 0);
    EXPECT_EQ(g_cpu.x, 16 * c.slot + 12);
    EXPECT_EQ(g_cpu.y, 15);
  }
}

// Entry: PHP SEP LDA dp ASL x 4 TAX (19), 6 x [LDA abs,X (4) STA abs (4)] (48), LDY # SED (4)
// = 71. Each lap: 56, then its BCS taken (+1, laps 3 and 5) or the seconds correction LDA abs,Y
// SEC SBC # STA abs,Y (13, laps 2 and 4); INY x 3 CPY # BNE (10), taken 3 times (+3). PLP RTL
// (10). Slot 13 reads $0F00-$0F0E: the 6 entry loads and the 6 loads of each lap cross a page.
TEST_F(RecordsTest, ResultEntryCycles) {
  const Time3 totals[5] = {{0x00, 0x31, 0x50}, {0x01, 0x05, 0x20}, {0x01, 0x38, 0x95}, {0x02, 0x12, 0x00}, {0x02, 0x45, 0x31}};
  const uint64_t base = 71 + 4 * 56 + 2 * 13 + 2 * 1 + 4 * 10 + 3 + 10;
  for (uint8_t slot : {0, 13}) {
    SCOPED_TRACE(slot);
    SetUp();
    for (int k = 0; k < 5; k++) put_time((uint16_t)(0x0E30 + 16 * slot + 3 * k), totals[k]);
    poke(0x0053, slot);
    g_cpu.s = 0x01FF;
    set_widths(1, 1);
    EXPECT_EQ(cycles_in_bank2(bank_02_C33C_M1X1, true), slot ? base + 6 + 4 * 6 : base);
    EXPECT_EQ(time_at(0x0963), (Time3{0x00, 0x33, 0x70}));
  }
}

// ---- compare and flag byte ----

TEST_F(RecordsTest, RecordCompareRanksByTimeAlone) {
  struct Case {
    const char *name;
    Time3 time, record;
    bool carry, zero;
  } cases[] = {
      {"equal, other flag bits", {0x01, 0x25, 0x33}, {0xF1, 0x25, 0x33}, true, true},
      {"faster by a hundredth", {0x01, 0x25, 0x32}, {0x81, 0x25, 0x33}, false, false},
      {"slower by a second", {0x01, 0x26, 0x00}, {0x81, 0x25, 0x99}, true, false},
      {"faster by a minute", {0x00, 0x59, 0x99}, {0x81, 0x00, 0x00}, false, false},
      {"used 9:59.99 equals the filler", {0x09, 0x59, 0x99}, {0x09, 0x59, 0x99}, true, true},
      {"ten minutes against the filler", {0x10, 0x00, 0x00}, {0x09, 0x59, 0x99}, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    put_time(0x0966, c.time);
    for (int i = 0; i < 3; i++) g_ram[kSramCopyOffset + 0x130 + i] = c.record[i];
    set_widths(1, 0);
    g_cpu.x = 0x0130;
    g_cpu.y = 6;
    call_near_checked(bank_02_C3A2, 1, 0);
    EXPECT_EQ(g_cpu.flag_c, c.carry);
    EXPECT_EQ(g_cpu.flag_z, c.zero);
    EXPECT_EQ(peek(0x00F8), c.record[0] & 0x0F);
    EXPECT_EQ(g_cpu.x, 0x0130);
    EXPECT_EQ(g_cpu.y, 6);
    EXPECT_EQ(zv_mx(&g_cpu), 2) << "8-bit accumulator, 16-bit index";
  }
}

TEST_F(RecordsTest, FlagByteCarriesVehicleAndRaceType) {
  struct Case {
    uint8_t vehicle, race_type, flag;
  } cases[] = {
      {0, 0, 0x80}, {2, 0, 0xA0}, {1, 1, 0xD0}, {3, 2, 0xB0}, {0, 3, 0xC0},
      {0, 8, 0x81},  // race-type bit 3 ends in bit 0
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.vehicle) << "/" << int(c.race_type));
    poke(0x0052, c.vehicle);
    poke(0x0058, c.race_type);
    set_widths(1, 1);
    g_cpu.s = 0x01FF;
    // LDA dp ASL x 4 ORA # STA dp LDA dp LSR ROR ROR ORA dp (28) RTS (6)
    EXPECT_EQ(cycles_in_bank2(bank_02_C49F_M1X1), 34u);
    EXPECT_EQ(g_cpu.a & 0xFF, c.flag);
    EXPECT_EQ(peek(0x00F8), 0x80 + 16 * c.vehicle);
  }
}

// ---- records insert ----

// Course 7 (group 1, course 2, at $0EE): entry k = 1:(10 + 5k).(11k), flag bits of its own;
// best lap 0:33.50.
SramImage course7_image(void) {
  SramImage im = records_image(0x11);
  for (int k = 0; k < 10; k++)
    put_entry(im, 7, k, (uint8_t)(0x81 | (k & 3) << 4 | (k & 1) << 6), bcd(10 + 5 * k), bcd(11 * k));
  put_entry(im, 7, 10, 0x90, 0x33, 0x50);
  seal(im);
  return im;
}
Time3 entry_of(const SramImage &im, int course, int j) {
  const uint8_t *e = &im[course_start(course) + 3 * j];
  return {e[0], e[1], e[2]};
}
void set_entry(SramImage &im, int course, int j, Time3 t) { put_entry(im, course, j, t[0], t[1], t[2]); }
// The Part's insertion: place p takes t, the entries from p to 8 move down one.
void insert_at(SramImage &im, int course, int p, Time3 t) {
  for (int k = 9; k > p; k--) set_entry(im, course, k, entry_of(im, course, k - 1));
  set_entry(im, course, p, t);
}

TEST_F(RecordsTest, InsertRanksTheTotalAndTheBestLap) {
  const Time3 slow = {0x00, 0x40, 0x00};
  struct Case {
    const char *name;
    bool empty_course;
    uint8_t vehicle, race_type;
    Time3 total;
    Time3 laps[5];
    int place, lap;             // $0AD6, $0AD7
    Time3 stored_total, stored_lap;  // what the course gets at `place` and as its best lap
  } cases[] = {
      {"equal to place 3", false, 0, 0, {0x01, 0x25, 0x33}, {slow, slow, slow, slow, slow}, 4, 0, {0x81, 0x25, 0x33}, {}},
      {"equal to the tenth", false, 0, 0, {0x01, 0x55, 0x99}, {slow, slow, slow, slow, slow}, 10, 0, {}, {}},
      {"faster than all", false, 1, 0, {0x01, 0x05, 0x00}, {slow, slow, slow, slow, slow}, 0, 0, {0x91, 0x05, 0x00}, {}},
      {"ranks tenth", false, 3, 0, {0x01, 0x52, 0x00}, {slow, slow, slow, slow, slow}, 9, 0, {0xB1, 0x52, 0x00}, {}},
      {"best lap: the earliest of equal laps",
       false, 2, 0, {0x02, 0x00, 0x00},
       {{0x00, 0x33, 0x70}, {0x00, 0x33, 0x10}, {0x00, 0x33, 0x75}, {0x00, 0x33, 0x10}, {0x00, 0x33, 0x20}},
       10, 2, {}, {0xA0, 0x33, 0x10}},
      {"race type 1", false, 1, 1, {0x01, 0x05, 0x00}, {slow, slow, slow, slow, slow}, 0, 0, {0xD1, 0x05, 0x00}, {}},
      {"vehicle 2 on an empty course", true, 2, 0, {0x02, 0x45, 0x31}, {slow, slow, slow, slow, slow}, 0, 1,
       {0xA2, 0x45, 0x31}, {0xA0, 0x40, 0x00}},
      {"ten minutes on an empty course", true, 0, 0, {0x10, 0x00, 0x00},
       {{0x10, 0x00, 0x00}, {0x10, 0x00, 0x00}, {0x10, 0x00, 0x00}, {0x10, 0x00, 0x00}, {0x10, 0x00, 0x00}}, 10, 0, {}, {}},
      {"the filler's time on an empty course", true, 0, 0, {0x09, 0x59, 0x99},
       {{0x09, 0x59, 0x99}, {0x09, 0x59, 0x99}, {0x09, 0x59, 0x99}, {0x09, 0x59, 0x99}, {0x09, 0x59, 0x99}}, 10, 0, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SramImage start = c.empty_course ? records_image(0x11) : course7_image();
    if (c.empty_course) {
      for (int j = 0; j < 11; j++) put_entry(start, 7, j, 0x09, 0x59, 0x99);
      seal(start);
    }
    load(start);
    set_slot(1, 2);
    poke(0x0090, 1);
    poke(0x0053, 2);
    poke(0x0052, c.vehicle);
    poke(0x0058, c.race_type);
    for (int k = 0; k < 5; k++) put_time((uint16_t)(0x0960 + 3 * k), c.laps[k]);
    put_time(0x096F, c.total);
    GhStateGuard g;
    call_long_checked(bank_02_C3CD, 1, 1);
    // The results, the course's marks, the working copy and the scratch DP $F8-$FC.
    g.expect_only({gh_wram(0x0AD6, 0x0AD7), gh_wram(0x0F67), gh_wram(0x0F77), gh_wram(0x7F4800, 0x7F4FFF),
                   gh_wram(0x00F8, 0x00FC)});
    EXPECT_EQ(peek(0x0AD6), c.place);
    EXPECT_EQ(peek(0x0AD7), c.lap);
    SramImage want = start;
    if (c.place < 10) insert_at(want, 7, c.place, c.stored_total);
    if (c.lap) set_entry(want, 7, 10, c.stored_lap);
    bool changed = c.place < 10 || c.lap;
    if (changed) seal(want);
    EXPECT_EQ(working_copy(), want);
    EXPECT_EQ(image(), want) << (changed ? "written back with the new sum" : "battery RAM not written");
    // Marks for race type 0 only, at index 7.
    bool marks = changed && c.race_type == 0;
    EXPECT_EQ(peek(0x0F67), marks && c.place < 10 ? c.place : 0xFF);
    EXPECT_EQ(peek(0x0F77), marks && c.lap ? 0 : 0xFF);
    int other_marks = 0;
    for (int i = 0; i < 32; i++)
      if (i != 7 && i != 0x17) other_marks += peek((uint16_t)(0x0F60 + i)) != 0xFF;
    EXPECT_EQ(other_marks, 0);
    EXPECT_TRUE(HovraRecordsLegacyValid(battery(), host_signature()));
  }
}

// Without a new record the write-back and the marks are not called at all: a stale sum in
// both copies stays as it was.
TEST_F(RecordsTest, NoNewRecordWritesNothing) {
  SramImage start = course7_image();
  start[0x151] ^= 0xFF;
  load(start);
  set_slot(1, 2);
  poke(0x0058, 0);
  for (int k = 0; k < 5; k++) put_time((uint16_t)(0x0960 + 3 * k), {0x00, 0x40, 0x00});
  put_time(0x096F, {0x03, 0x00, 0x00});
  GhStateGuard g;
  call_long_checked(bank_02_C3CD, 1, 1);
  g.expect_only({gh_wram(0x0AD6, 0x0AD7), gh_wram(0x00F8, 0x00FC)});
  EXPECT_EQ(image(), start);
  EXPECT_EQ(working_copy(), start);
  EXPECT_EQ(peek(0x0AD6), 10);
  EXPECT_EQ(peek(0x0AD7), 0);
}

// ---- from the race into save.srm ----

// All-zero battery RAM validated at power-on; a race on course 7 (group 1, course 2) by
// vehicle 3 in race type 0 with running totals in slot 2; the course set-up's records slot,
// the race end's result entry and insert, as long calls with 8-bit registers. Then a second
// check changes nothing, the host takes the image as the game's, and it reaches save.srm.
TEST_F(RecordsTest, RaceResultReachesTheSaveFile) {
  memset(battery(), 0, kGhSramSize);
  call_long_checked(bank_02_C4B1, 1, 1);
  ASSERT_EQ(image(), reset_image());

  poke(0x0058, 0);
  poke(0x0090, 1);
  poke(0x0053, 2);
  poke(0x0052, 3);
  call_long_checked(bank_02_C300, 1, 1);
  ASSERT_EQ(gh_peek16(0x7E0EED), 0x0EE);
  // Laps 0:34.00, 0:31.20, 0:33.75, 0:33.05, 0:33.31.
  const Time3 totals[5] = {{0x00, 0x34, 0x00}, {0x01, 0x05, 0x20}, {0x01, 0x38, 0x95}, {0x02, 0x12, 0x00}, {0x02, 0x45, 0x31}};
  for (int k = 0; k < 5; k++) put_time((uint16_t)(0x0E50 + 3 * k), totals[k]);
  call_long_checked(bank_02_C33C, 1, 1);
  EXPECT_EQ(time_at(0x0963), (Time3{0x00, 0x31, 0x20}));
  call_long_checked(bank_02_C3CD, 1, 1);

  EXPECT_EQ(peek(0x0AD6), 0);
  EXPECT_EQ(peek(0x0AD7), 2);
  EXPECT_EQ(peek(0x0F67), 0);
  EXPECT_EQ(peek(0x0F77), 0);
  // Flag byte $80 + 16 x 3 with the minutes; the best lap likewise.
  SramImage want = reset_image();
  put_entry(want, 7, 0, 0xB2, 0x45, 0x31);
  put_entry(want, 7, 10, 0xB0, 0x31, 0x20);
  // $35ED less two fillers (2 x 251) plus $B2 + $45 + $31 (296) and $B0 + $31 + $20 (257).
  want[0x151] = 0x20;
  want[0x152] = 0x36;
  EXPECT_EQ(image(), want);
  EXPECT_EQ(working_copy(), want);

  call_long_checked(bank_02_C4B1, 1, 1);
  EXPECT_EQ(image(), want) << "a second check changes no byte";
  EXPECT_EQ(working_copy(), want);
  ASSERT_TRUE(HovraRecordsLegacyValid(battery(), host_signature()));

  // The host's way: records book over the cartridge RAM, its flush, the save writer; then the
  // loader takes the file back cleanly.
  EnvGuard env;
  char dir[] = "/tmp/hovra-records-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_TRUE(env.chdir(dir));
  char msg[256];
  ASSERT_EQ(HovraSaveApplyFolder("", msg, sizeof msg), 1) << msg;
  ASSERT_EQ(HovraSaveEnsureDirectory(), 1);
  static HovraRecords book;
  memset(&book, 0, sizeof book);
  HovraRecordsStart(&book, battery(), kGhSramSize, 1, host_signature());
  HovraRecordsBeforeFrame(&book, g_ram, battery(), kGhSramSize);
  HovraRecordsAfterFrame(&book, g_ram, battery(), kGhSramSize);
  EXPECT_EQ(HovraRecordsFlush(&book, battery(), kGhSramSize), 1);
  EXPECT_EQ(HovraSaveWrite(battery(), kGhSramSize, host_signature(), msg, sizeof msg), 1) << msg;
  FILE *f = fopen(HovraSaveFile(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> saved(kHovraSaveSize + 1);
  EXPECT_EQ(fread(saved.data(), 1, saved.size(), f), (size_t)kHovraSaveSize);
  fclose(f);
  EXPECT_EQ(memcmp(saved.data(), want.data(), 512), 0);
  EXPECT_TRUE(HovraRecordsLegacyValid(saved.data(), host_signature()));
  std::vector<uint8_t> loaded(kHovraSaveSize);
  EXPECT_EQ(HovraSaveLoad(loaded.data(), loaded.size(), host_signature(), msg, sizeof msg), 1);
  EXPECT_STREQ(msg, "") << "loads cleanly";
  EXPECT_EQ(memcmp(loaded.data(), want.data(), 512), 0);

  env.restore();
  std::string cleanup = std::string("rm -rf ") + dir;
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

}  // namespace
