// The power-on check of the battery RAM ($02:C4B1 and its parts), the course erase and
// write-back ($02:C59C, $02:C5C1 through $02:C3C6), and the routing of their entry aliases.
#include <functional>

#include "game/routines.h"
#include "host/records_legacy.h"
#include "runtime/dispatch.h"
#include "tests/game_records/battery_ram_fixture.h"

namespace {

// A new save (cartridge RAM of zeros) becomes the reset image in battery RAM and in the
// working copy, under both entry states of the check; nothing outside the 512 bytes moves.
TEST_F(BatteryRamTest, AllZeroBatteryRamBecomesTheResetImage) {
  for (int m = 0; m <= 1; m++) {
    SCOPED_TRACE(m ? "8-bit entry" : "16-bit entry");
    SetUp();
    memset(battery(), 0, 512);
    gh_poke(0x7E00F8, {0x77});
    call_long_checked(bank_02_C4B1, (uint8_t)m, (uint8_t)m);
    EXPECT_EQ(image(), reset_image());
    EXPECT_EQ(working_copy(), reset_image());
    EXPECT_EQ(battery()[0x0AA], 0xED);
    EXPECT_EQ(battery()[0x0AB], 0x35);
    EXPECT_EQ(battery()[0x1F8], 0xED);
    EXPECT_EQ(battery()[0x1F9], 0x35);
    EXPECT_EQ(peek(0x00F8), 0) << "no intact copy";
    EXPECT_TRUE(HovraRecordsLegacyValid(battery(), host_signature()));
    expect_outside_untouched();
  }
}

// The outcome by intact signature copies, sums and setting byte: repairs stay in the bad part.
TEST_F(BatteryRamTest, DamageIsRepairedWhereItIs) {
  const SramImage good = records_image(0x33);
  struct Case {
    const char *name;
    std::function<void(SramImage &)> damage;
    std::function<void(SramImage &)> repaired;  // applied to `good`
    uint8_t dp_f8;
    bool host_valid_before;  // the host's rule ignores the setting byte
  } cases[] = {
      {"valid image", [](SramImage &) {}, [](SramImage &) {}, 3, true},
      {"byte $000 of the first copy", [](SramImage &im) { im[0x000] = 'h'; }, [](SramImage &) {}, 3, false},
      {"last byte of the second copy", [](SramImage &im) { im[0x1FF] = 0; }, [](SramImage &) {}, 3, false},
      {"first copy blank", [](SramImage &im) { memset(&im[0], 0, 5); }, [](SramImage &) {}, 3, false},
      {"high sum byte of block 1 off by one", [](SramImage &im) { im[0x152]++; },
       [](SramImage &im) { empty_group(im, 1); }, 3, false},
      {"a record byte of block 2", [](SramImage &im) { im[0x160] ^= 0x01; },
       [](SramImage &im) { empty_group(im, 2); }, 3, false},
      {"wrong sum of an empty block 0",
       [](SramImage &im) {
         empty_group(im, 0);
         im[0x0AA] = 0xEE;
       },
       [](SramImage &im) { empty_group(im, 0); }, 3, false},
      {"setting $12", [](SramImage &im) { im[0x1FA] = 0x12; }, [](SramImage &im) { im[0x1FA] = 0; }, 2, true},
      {"setting $88 (bit 3)", [](SramImage &im) { im[0x1FA] = 0x88; }, [](SramImage &im) { im[0x1FA] = 0; }, 8, true},
      {"setting $80 (nibbles differ)", [](SramImage &im) { im[0x1FA] = 0x80; },
       [](SramImage &im) { im[0x1FA] = 0; }, 0, true},
      {"setting $78", [](SramImage &im) { im[0x1FA] = 0x78; }, [](SramImage &im) { im[0x1FA] = 0; }, 8, true},
      {"setting $77 stays", [](SramImage &im) { im[0x1FA] = 0x77; }, [](SramImage &im) { im[0x1FA] = 0x77; }, 7, true},
      {"no intact copy, setting $33",
       [](SramImage &im) {
         im[0x002] = 'v';
         im[0x1FD] = 'v';
       },
       [](SramImage &im) { im = reset_image(); }, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SramImage start = good;
    c.damage(start);
    EXPECT_EQ(HovraRecordsLegacyValid(start.data(), host_signature()), c.host_valid_before);
    memcpy(battery(), start.data(), 512);
    SramImage want = good;
    c.repaired(want);
    call_long_checked(bank_02_C4B1, 1, 1);
    EXPECT_EQ(image(), want);
    EXPECT_EQ(working_copy(), want);
    EXPECT_EQ(peek(0x00F8), c.dp_f8);
    EXPECT_TRUE(HovraRecordsLegacyValid(battery(), host_signature()));
    expect_outside_untouched();
  }
}

// The signature routine repairs from the first difference (from the top) down and counts only
// an intact copy; the count comes back in A and DP $F8.
TEST_F(BatteryRamTest, SignatureCopiesAreCountedAndRewritten) {
  SramImage im = records_image(0);
  im[0x1FC] = 'o';  // second copy: "HoVRA"
  memcpy(battery(), im.data(), 512);
  set_widths(1, 0);
  call_near_checked(bank_02_C4D8, 1, 0);
  EXPECT_EQ(g_cpu.a & 0xFF, 1);
  EXPECT_EQ(peek(0x00F8), 1);
  EXPECT_EQ(memcmp(battery() + 0x1FB, "HOVRA", 5), 0);
  // Again: both intact now.
  call_near_checked(bank_02_C4D8, 1, 0);
  EXPECT_EQ(g_cpu.a & 0xFF, 2);
}

// Block check and reset: X is left at the start when the sum matches and at start + 165 after
// a reset; the other blocks keep their bytes.
TEST_F(BatteryRamTest, BlockCheckLeavesXAsItsResultSays) {
  SramImage im = records_image(0);
  memcpy(battery(), im.data(), 512);
  g_cpu.x = 0x00AC;
  call_near_checked(bank_02_C51B, 1, 0);
  EXPECT_EQ(g_cpu.x, 0x00AC);
  EXPECT_EQ(image(), im);
  battery()[0x151] ^= 0x40;
  g_cpu.x = 0x00AC;
  call_near_checked(bank_02_C51B, 1, 0);
  EXPECT_EQ(g_cpu.x, 0x00AC + 165);
  empty_group(im, 1);
  EXPECT_EQ(image(), im);
}

// The erase through $02:C3C6 of a course whose group holds records on its other courses: only
// that course's 33 bytes change, in both copies, and the group's sum by exactly their change;
// a new check then changes nothing. Both entry states, with P as at entry.
TEST_F(BatteryRamTest, CourseEraseChangesOneCourseAndItsGroupSum) {
  for (int x = 0; x <= 1; x++) {
    SCOPED_TRACE(x ? "8-bit index" : "16-bit index");
    SetUp();
    const SramImage start = records_image(0x22);
    load(start);
    poke(0x0EEB, 1);
    poke(0x0EEC, 2);  // course 7 at $0EE
    call_long_checked(bank_02_C3C6, 1, (uint8_t)x);
    SramImage want = start;
    for (int j = 0; j < 11; j++) put_entry(want, 7, j, 0x09, 0x59, 0x99);
    unsigned old_sum = start[0x151] | start[0x152] << 8, old_course = 0, new_course = 0;
    for (int k = 0; k < 33; k++) {
      old_course += start[0x0EE + k];
      new_course += want[0x0EE + k];
    }
    unsigned new_sum = old_sum - old_course + new_course;
    want[0x151] = (uint8_t)new_sum;
    want[0x152] = (uint8_t)(new_sum >> 8);
    EXPECT_EQ(image(), want);
    EXPECT_EQ(working_copy(), want);
    EXPECT_EQ(peek(0x00F8), new_sum >> 8);
    call_long_checked(bank_02_C4B1, 1, 1);
    EXPECT_EQ(image(), want) << "the check finds the image valid";
    expect_outside_untouched();
  }
}

// Erasing every course of a group in turn leaves 55 fillers with $ED $35 in both copies; the
// erase in the working copy alone leaves the battery RAM as it was.
TEST_F(BatteryRamTest, ErasingAWholeGroupEmptiesItsBlock) {
  const SramImage start = records_image(0x11);
  load(start);
  poke(0x0EEB, 2);
  poke(0x0EEC, 4);
  call_near_checked(bank_02_C59C, 1, 0);
  EXPECT_EQ(image(), start) << "no write-back yet";
  EXPECT_EQ(g_cpu.x, course_start(14) + 33);
  EXPECT_EQ(g_cpu.y, 0);
  EXPECT_EQ(g_cpu.a & 0xFF, 0x99);
  for (int c = 0; c < 5; c++) {
    poke(0x0EEC, (uint8_t)c);
    call_long_checked(bank_02_C3C6, 1, 0);
  }
  SramImage want = start;
  empty_group(want, 2);
  EXPECT_EQ(image(), want);
  EXPECT_EQ(working_copy(), want);
}

// Cycle sums of single paths, from each path's instructions.
TEST_F(BatteryRamTest, CyclesFollowTheInstructions) {
  const SramImage im = records_image(0x77);
  struct Case {
    const char *name;
    ZevazeFn *fn;
    std::function<void()> setup;
    uint64_t cycles;
  } cases[] = {
      // LDY (3); 5 x [LDA abs,Y with 16-bit X (5) CMP long,X (5) BNE (2)] and [DEX DEY BPL (6)],
      // 4 taken BPL (+4); INC dp (5) RTS (6)
      {"intact copy", bank_02_C4E9_M1X0, [] { g_cpu.x = 0x0004; }, 3 + 5 * 12 + 5 * 6 + 4 + 11},
      // LDY (3); the compare (12) with its BNE taken (+1); 5 x [LDA abs,Y (5) STA long,X (5)
      // DEX DEY BPL (6)], 4 taken (+4); RTS (6)
      {"copy wrong in its last byte",
       bank_02_C4E9_M1X0,
       [] {
         battery()[0x004] = 0;
         g_cpu.x = 0x0004;
       },
       3 + 13 + 5 * 16 + 4 + 6},
      // LDY (3); 55 x [LDA # STA long,X (7) x 3, INX x 3 (6), DEY BNE (4)], 54 taken (+54);
      // LDA # STA long,X x 2 (14) RTS (6)
      {"block reset", bank_02_C541_M1X0, [] { g_cpu.x = 0x0005; }, 3 + 55 * 31 + 54 + 20},
      // LDA long AND # STA dp LDA long LSR x 4 CMP dp BNE (28); BIT # BEQ (4) taken (+1); RTS (6)
      {"setting $77", bank_02_C569_M1X0, [] {}, 28 + 4 + 1 + 6},
      // (28) with BNE taken (+1); LDA # STA long (7); RTS (6)
      {"setting $12", bank_02_C569_M1X0, [] { battery()[0x1FA] = 0x12; }, 28 + 1 + 7 + 6},
      // (28); BIT # BEQ (4); LDA # STA long (7); RTS (6)
      {"setting $88", bank_02_C569_M1X0, [] { battery()[0x1FA] = 0x88; }, 28 + 4 + 7 + 6},
      // LDA # XBA LDA abs ASL ASL ADC abs ADC abs ASL TAY (25) LDX abs,Y with 16-bit X (6) RTS (6)
      {"course offset", bank_02_C603_M1X0, [] {}, 37},
      // LDA # XBA LDA abs ASL TAY (13) LDX abs,Y with 16-bit X (6) RTS (6)
      {"group offset", bank_02_C617_M1X0, [] {}, 25},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    memcpy(battery(), im.data(), 512);
    g_cpu.s = 0x01FF;
    set_widths(1, 0);
    c.setup();
    EXPECT_EQ(cycles_in_bank2(c.fn), c.cycles);
  }
}

// Every alias of these routines: its variants as listed in the dispatch table, and every other
// state handed to the interpreter at the routine's address (a fixture there shows it ran).
TEST_F(BatteryRamTest, AliasesRouteEachStateToItsVariantOrTheInterpreter) {
  struct Row {
    const char *name;
    GhAlias *alias;
    uint32_t addr;
    bool rtl;
    unsigned generated;    // the states with a variant, bit M x 2 + X
    ZevazeFn *variant[4];  // M0X0, M0X1, M1X0, M1X1
  } rows[] = {
      {"C300", bank_02_C300, 0x02C300, true, 0x8, {nullptr, nullptr, nullptr, bank_02_C300_M1X1}},
      {"C33C", bank_02_C33C, 0x02C33C, true, 0x8, {nullptr, nullptr, nullptr, bank_02_C33C_M1X1}},
      {"C3A2", bank_02_C3A2, 0x02C3A2, false, 0x4, {nullptr, nullptr, bank_02_C3A2_M1X0, nullptr}},
      {"C3C6", bank_02_C3C6, 0x02C3C6, true, 0xC, {nullptr, nullptr, bank_02_C3C6_M1X0, bank_02_C3C6_M1X1}},
      {"C3CD", bank_02_C3CD, 0x02C3CD, true, 0x8, {nullptr, nullptr, nullptr, bank_02_C3CD_M1X1}},
      {"C42A", bank_02_C42A, 0x02C42A, false, 0x4, {nullptr, nullptr, bank_02_C42A_M1X0, nullptr}},
      {"C45E", bank_02_C45E, 0x02C45E, false, 0x4, {nullptr, nullptr, bank_02_C45E_M1X0, nullptr}},
      {"C47D", bank_02_C47D, 0x02C47D, false, 0xC, {nullptr, nullptr, bank_02_C47D_M1X0, bank_02_C47D_M1X1}},
      {"C49F", bank_02_C49F, 0x02C49F, false, 0xC, {nullptr, nullptr, bank_02_C49F_M1X0, bank_02_C49F_M1X1}},
      {"C4B1", bank_02_C4B1, 0x02C4B1, true, 0x9, {bank_02_C4B1_M0X0, nullptr, nullptr, bank_02_C4B1_M1X1}},
      {"C4D8", bank_02_C4D8, 0x02C4D8, false, 0x4, {nullptr, nullptr, bank_02_C4D8_M1X0, nullptr}},
      {"C4E9", bank_02_C4E9, 0x02C4E9, false, 0x4, {nullptr, nullptr, bank_02_C4E9_M1X0, nullptr}},
      {"C508", bank_02_C508, 0x02C508, false, 0x4, {nullptr, nullptr, bank_02_C508_M1X0, nullptr}},
      {"C51B", bank_02_C51B, 0x02C51B, false, 0x4, {nullptr, nullptr, bank_02_C51B_M1X0, nullptr}},
      {"C541", bank_02_C541, 0x02C541, false, 0x4, {nullptr, nullptr, bank_02_C541_M1X0, nullptr}},
      {"C569", bank_02_C569, 0x02C569, false, 0x4, {nullptr, nullptr, bank_02_C569_M1X0, nullptr}},
      {"C588", bank_02_C588, 0x02C588, false, 0x4, {nullptr, nullptr, bank_02_C588_M1X0, nullptr}},
      {"C59C", bank_02_C59C, 0x02C59C, false, 0xC, {nullptr, nullptr, bank_02_C59C_M1X0, bank_02_C59C_M1X1}},
      {"C5C1", bank_02_C5C1, 0x02C5C1, false, 0xC, {nullptr, nullptr, bank_02_C5C1_M1X0, bank_02_C5C1_M1X1}},
      {"C603", bank_02_C603, 0x02C603, false, 0x4, {nullptr, nullptr, bank_02_C603_M1X0, nullptr}},
      {"C617", bank_02_C617, 0x02C617, false, 0x4, {nullptr, nullptr, bank_02_C617_M1X0, nullptr}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const DispatchEntry *e = nullptr;
    for (int i = 0; i < g_dispatch_table_count; i++)
      if (g_dispatch_table[i].pc == row.addr) e = &g_dispatch_table[i];
    ASSERT_NE(e, nullptr);
    for (int mx = 0; mx < 4; mx++) {
      SCOPED_TRACE(mx);
      EXPECT_EQ(e->variant[mx], row.variant[mx]);
      if (row.generated >> mx & 1) {
        EXPECT_NE(row.variant[mx], nullptr) << "defined";
        continue;
      }
      // INC $0F60; RTL or RTS.
      gh_put(0x02, (uint16_t)row.addr, {0xEE, 0x60, 0x0F, (uint8_t)(row.rtl ? 0x6B : 0x60)});
      poke(0x0F60, 0);
      g_cpu.s = 0x01FF;
      set_mx((uint8_t)(mx >> 1), (uint8_t)(mx & 1));
      uint64_t hits = interp_tier_hit_count();
      if (row.rtl) {
        call_long(row.alias, 0x02);
      } else {
        g_cpu.pb = 0x02;
        zv_push16(&g_cpu, 0x8FFF);
        g_cpu.pushed_return_size = 2;
        row.alias(&g_cpu);
        g_cpu.pb = 0x00;
      }
      EXPECT_EQ(interp_tier_hit_count(), hits + 1);
      EXPECT_EQ(peek(0x0F60), 1);
      EXPECT_EQ(g_cpu.s, 0x01FF);
    }
  }
}

}  // namespace
