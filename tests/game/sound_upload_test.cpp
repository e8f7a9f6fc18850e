// The sound program upload through the emulated sound unit and its boot loader: the port
// writes of a stream in order, the kicks between blocks, the data landing in audio RAM and the
// uploaded program running; the course stream's start; the fetcher's bank step; the hand-off
// to the scheduler; and a loader that never answers, ended by the watchdog.
#include <setjmp.h>

#include <vector>

#include "game/routines.h"
#include "hw/apu.h"
#include "runtime/apu_pacing.h"
#include "runtime/watchdog.h"
#include "tests/game/long_call.h"

namespace {

struct UploadBlock {
  uint16_t addr;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> stream_of(const std::vector<UploadBlock> &blocks, uint16_t start) {
  std::vector<uint8_t> s;
  auto word = [&](uint16_t w) {
    s.push_back((uint8_t)w);
    s.push_back((uint8_t)(w >> 8));
  };
  for (const UploadBlock &b : blocks) {
    word((uint16_t)b.data.size());
    word(b.addr);
    s.insert(s.end(), b.data.begin(), b.data.end());
  }
  word(0);
  word(start);
  return s;
}
void put_stream(uint8_t bank, uint16_t addr, const std::vector<uint8_t> &s) {
  for (size_t i = 0; i < s.size(); i++) gh_put_byte(bank, (uint16_t)(addr + i), s[i]);
}

// The port writes the loader protocol prescribes, in order: per block the address word to
// ports 2/3, port 1 = 1 (0 for the start block) and the kick; per data byte {index, byte} to
// ports 0/1. Kicks: $CC first, then the last index + 4, 4 in place of 0.
GhWrites protocol_writes(const std::vector<UploadBlock> &blocks, uint16_t start, std::vector<int> *kicks) {
  GhWrites w;
  int kick = 0xCC;
  auto header = [&](uint16_t addr, uint8_t data_follows) {
    w.push_back({0x2142, (uint8_t)addr});
    w.push_back({0x2143, (uint8_t)(addr >> 8)});
    w.push_back({0x2141, data_follows});
    w.push_back({0x2140, (uint8_t)kick});
    kicks->push_back(kick);
  };
  for (const UploadBlock &b : blocks) {
    header(b.addr, 1);
    for (size_t i = 0; i < b.data.size(); i++) {
      w.push_back({0x2140, (uint8_t)i});
      w.push_back({0x2141, b.data[i]});
    }
    kick = (int)((b.data.size() - 1 + 4) & 0xFF);
    if (kick == 0) kick = 4;
  }
  header(start, 0);
  return w;
}

std::vector<uint8_t> upload_pattern(int n, int seed) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; i++) v.push_back((uint8_t)(i * 7 + seed));
  return v;
}

// MOV $F5,#$5A ; BRA -2: shows $5A on port 1 and spins.
const std::vector<uint8_t> kSignalProgram = {0x8F, 0x5A, 0xF5, 0x2F, 0xFE};

uint64_t s_upload_fake_us;
uint64_t slow_clock(void) { return s_upload_fake_us += 1000000; }  // 1 s per watchdog test

int s_port1_reads, s_port0_reads;
int count_reads(uint16_t addr, uint8_t *) {
  if (addr == 0x2141) s_port1_reads++;
  if (addr == 0x2140) s_port0_reads++;
  return 0;
}

struct UploadTest : GameTest {
  void SetUp() override {
    GameTest::SetUp();
    rtl_reset_host_pacing();
    rtl_apu_frame_start();
    s_upload_fake_us = 0;
    watchdog_set_clock(slow_clock);
    snes_frame_counter = 1;  // the watchdog sleeps on frame 0
    WatchdogFrameStart();
    // A port write at the start ties the sound unit's clock to the CPU's (the NMI's port
    // writes do this in the game); port 3 means nothing to the loader until a kick.
    cpu_write8(&g_cpu, 0x00, 0x2143, 0x00);
    s_port0_reads = s_port1_reads = 0;
  }
  void TearDown() override {
    RtlRemoveApuPortReadObserver(count_reads);
    WatchdogFrameEnd();
    watchdog_set_clock(nullptr);
    snes_frame_counter = 0;
    rtl_reset_host_pacing();
    GameTest::TearDown();
  }
  static Apu *apu() { return gh_snes()->apu; }
  // Runs variant fn as a JSR would, with 8-bit registers and the carry set. 1 when it returned
  // normally with S balanced, 0 when the watchdog ended it.
  static int run(ZevazeFn *fn) {
    set_mx(1, 1);
    g_cpu.flag_c = 1;
    uint16_t s = g_cpu.s;
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 2;
    volatile ZevazeResult r = -1;
    if (setjmp(g_watchdog_jmp) != 0) return 0;
    r = fn(&g_cpu);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g_cpu.s, s);
    EXPECT_EQ(g_cpu.flag_m, 1);
    EXPECT_EQ(g_cpu.flag_x, 1);
    EXPECT_EQ(g_cpu.flag_c, 1) << "P restored";
    return 1;
  }
  // Lets the loader finish its start-up: it then shows $AA/$BB.
  static void settle_loader() {
    g_cpu.master_clock += 80000;
    ASSERT_EQ(cpu_read16(&g_cpu, 0x00, 0x2140), 0xBBAA);
  }
};

TEST_F(UploadTest, ThreeBlockStreamRunsThroughTheBootLoader) {
  std::vector<UploadBlock> blocks = {{0x0300, upload_pattern(300, 3)}, {0x0500, kSignalProgram}};
  put_stream(0x01, 0x8000, stream_of(blocks, 0x0500));
  gh_record(true);
  ASSERT_EQ(run(bank_00_F806_M1X1), 1);
  std::vector<int> kicks;
  GhWrites want = protocol_writes(blocks, 0x0500, &kicks);
  EXPECT_EQ(kicks, (std::vector<int>{0xCC, 47, 8}));
  GhWrites got = recorded_writes();
  EXPECT_EQ(got, want);
  // 300 bytes: indexes 0 to 255, then 0 to 43.
  ASSERT_GT(got.size(), 4u + 600);
  EXPECT_EQ(got[4 + 2 * 255].second, 255);
  EXPECT_EQ(got[4 + 2 * 256].second, 0);
  EXPECT_EQ(got[4 + 2 * 299].second, 43);
  for (int i = 0; i < 300; i++) ASSERT_EQ(apu()->ram[0x0300 + i], blocks[0].data[i]) << i;
  for (int i = 0; i < 5; i++) EXPECT_EQ(apu()->ram[0x0500 + i], kSignalProgram[i]) << i;
  EXPECT_EQ(gh_peek16(0x7E0000), 0x0000);
  EXPECT_EQ(gh_peek(0x7E0002), 0x01);
  // The uploaded program runs: a little later it shows $5A on port 1.
  g_cpu.master_clock += 8000;
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x2141), 0x5A);
}

TEST_F(UploadTest, KickAfterTheLastIndex) {
  const struct {
    int length, kick;
  } rows[] = {{253, 4}, {252, 0xFF}, {256, 3}, {1, 4}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.length);
    TearDown();
    SetUp();
    // The start block sends the loader back to its own start.
    std::vector<UploadBlock> blocks = {{0x0400, upload_pattern(r.length, r.length)}};
    put_stream(0x01, 0x8000, stream_of(blocks, 0xFFC0));
    gh_record(true);
    ASSERT_EQ(run(bank_00_F806_M1X1), 1);
    std::vector<int> kicks;
    GhWrites want = protocol_writes(blocks, 0xFFC0, &kicks);
    EXPECT_EQ(kicks, (std::vector<int>{0xCC, r.kick}));
    EXPECT_EQ(recorded_writes(), want);
    EXPECT_EQ(apu()->ram[0x0400 + r.length - 1], blocks[0].data.back());
  }
}

TEST_F(UploadTest, StartBlockAloneSendsOnlyTheStartAddress) {
  put_stream(0x01, 0x8000, stream_of({}, 0x0200));
  RtlAddApuPortReadObserver(count_reads);
  gh_record(true);
  uint64_t c0 = g_cpu.cycles;
  ASSERT_EQ(run(bank_00_F806_M1X1), 1);
  uint64_t cycles = g_cpu.cycles - c0;
  EXPECT_EQ(recorded_writes(), (GhWrites{{0x2142, 0x00}, {0x2143, 0x02}, {0x2141, 0x00}, {0x2140, 0xCC}}));
  // h handshake polls (16-bit reads: port 1 read too), k echo polls of the kick.
  int h = s_port1_reads, k = s_port0_reads - s_port1_reads;
  EXPECT_GE(h, 1);
  EXPECT_GE(k, 1);
  // PHP REP STZ(16) LDA #(16) STA(16) = 17; [$F810] LDY #(16) LDA #(16) = 6;
  // h x [$F816] CMP(16) BNE = 7, h - 1 taken (1); [$F81B] SEP LDA # = 5; [$F81F] PHA JSR = 9;
  // four fetches, each [$F878] LDA [dp],Y INY BNE = 10, taken (1), RTS = 6: 17;
  // [$F823] XBA JSR = 9; [$F827] XBA TAX JSR = 11; [$F82C] XBA JSR = 9;
  // [$F830] XBA REP STA(16) SEP CPX #(16) LDA # ROL STA ADC # PLA STA = 35;
  // k x [$F847] CMP BNE = 6, k - 1 taken (1); [$F84C] BVC = 2, taken (1); [$F876] PLP RTS = 10
  EXPECT_EQ(cycles, 17u + 6 + 7 * h + (h - 1) + 5 + 9 + 4 * 17 + 9 + 11 + 9 + 35 + 6 * k + (k - 1) + 2 + 1 + 10);
}

TEST_F(UploadTest, FetcherStepsTheBankWhenYWraps) {
  gh_put(0x01, 0xFFFF, {0x5C});
  gh_put(0x02, 0x8000, {0xA7});
  gh_poke(0x7E0000, {0x00, 0x00, 0x01});
  set_mx(1, 0);
  g_cpu.a = 0x3300;
  g_cpu.y = 0xFFFF;
  // LDA [dp],Y INY BNE = 10; [$F87D] LDY #(16) INC dp = 8; [$F882] RTS = 6
  EXPECT_EQ(cycles_of(bank_00_F878_M1X0), 10u + 8 + 6);
  EXPECT_EQ(g_cpu.a, 0x335C) << "B untouched";
  EXPECT_EQ(g_cpu.y, 0x8000);
  EXPECT_EQ(gh_peek(0x7E0002), 0x02);
  // ... BNE taken (1); RTS = 6
  EXPECT_EQ(cycles_of(bank_00_F878_M1X0), 10u + 1 + 6);
  EXPECT_EQ(g_cpu.a, 0x33A7);
  EXPECT_EQ(g_cpu.y, 0x8001);
}

// The course stream: v = $03:9E68[$0AD8], b = 8v mod 256 + v + bit 5 of v, stream at
// $02:CB00 + b. Each row's stream names its own start address; the other table bytes point
// elsewhere, so a wrong index shows.
TEST_F(UploadTest, CourseUploadFindsItsStream) {
  const struct {
    uint8_t course, v, b;
  } rows[] = {{2, 3, 27}, {5, 0x20, 0x21}, {0, 0x1C, 0xFC}, {7, 0x21, 0x2A}};
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << "v " << (int)r.v);
    TearDown();
    SetUp();
    for (int i = 0; i < 8; i++) gh_put_byte(0x03, (uint16_t)(0x9E68 + i), (uint8_t)(0x40 + i));
    gh_put_byte(0x03, (uint16_t)(0x9E68 + r.course), r.v);
    put_stream(0x02, (uint16_t)(0xCB00 + r.b), stream_of({}, (uint16_t)(0x1200 + r.b)));
    gh_poke(0x7E0AD8, {r.course});
    settle_loader();
    RtlAddApuPortReadObserver(count_reads);
    gh_record(true);
    ASSERT_EQ(run(bank_00_F7E0_M1X1), 1);
    EXPECT_EQ(recorded_writes(), (GhWrites{{0x2140, 0xFF}, {0x2142, r.b}, {0x2143, 0x12}, {0x2141, 0x00}, {0x2140, 0xCC}}));
    EXPECT_EQ(s_port1_reads, 1) << "the loader was ready: one handshake poll";
    EXPECT_EQ(gh_peek(0x7E0000), r.b);
    EXPECT_EQ(gh_peek(0x7E0001), 0x4B);
    EXPECT_EQ(gh_peek(0x7E0002), 0x02);
  }
}

// In the scheduler both uploads leave before any port access, as a yield at their own address.
TEST_F(UploadTest, InTheSchedulerTheUploadsYieldAtTheirEntry) {
  const struct {
    ZevazeFn *fn;
    uint32_t addr;
  } rows[] = {{bank_00_F806_M1X1, 0x00F806}, {bank_00_F7E0_M1X1, 0x00F7E0}};
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.addr);
    gh_record(true);
    g_bridge_lle_depth = 1;
    zv_push16(&g_cpu, 0x8FFF);
    g_cpu.pushed_return_size = 2;
    uint64_t c0 = g_cpu.cycles;
    ZevazeResult res = r.fn(&g_cpu);
    g_bridge_lle_depth = 0;
    EXPECT_EQ(res, kZevazeYield);
    EXPECT_EQ(g_bridge_yield_resume_pc, r.addr);
    EXPECT_EQ(g_cpu.cycles, c0) << "nothing executed";
    EXPECT_TRUE(recorded_writes().empty());
    g_bridge_yield_pending = 0;
    g_cpu.s = 0x01FF;
  }
}

// Counts the calls that reach the generated uploads.
int s_upload_calls;
ZevazeResult counted_f806(CpuContext *ctx) {
  s_upload_calls++;
  return bank_00_F806_M1X1(ctx);
}
ZevazeResult counted_f7e0(CpuContext *ctx) {
  s_upload_calls++;
  return bank_00_F7E0_M1X1(ctx);
}

// A scheduler run whose interpreted code calls an upload: the call bounces into the generated
// routine, which yields, and the interpreter carries on with the ROM code at the upload's own
// address (here a stand-in: INC $1F10 ; RTS), then with the caller.
TEST_F(UploadTest, TheSchedulerInterpretsTheUploadFromItsOwnAddress) {
  for (uint16_t addr : {0xF806, 0xF7E0}) {
    SCOPED_TRACE(testing::Message() << std::hex << addr);
    TearDown();
    SetUp();
    gh_put(0x00, addr, {0xEE, 0x10, 0x1F, 0x60});
    // JSR upload ; INC $1F16 ; STZ $40 ; JMP $803A (the poll point where the run ends).
    gh_put(0x00, 0x9000, {0x20, (uint8_t)addr, (uint8_t)(addr >> 8), 0xEE, 0x16, 0x1F, 0x64, 0x40, 0x4C, 0x3A, 0x80});
    gh_put(0x00, 0x803A, {0x4C, 0x3A, 0x80});
    gh_poke(0x7E0040, {0xFF});
    gh_stub_fn(addr, addr == 0xF806 ? counted_f806 : counted_f7e0);
    s_upload_calls = 0;
    gh_record(true);
    interp_bridge_run_scheduler(&g_cpu, 0x009000, 0x00803A, 0x0040);
    EXPECT_EQ(s_upload_calls, 1) << "the call reached the generated routine";
    EXPECT_EQ(gh_peek(0x7E1F10), 1) << "the ROM code at the upload's address ran";
    EXPECT_EQ(gh_peek(0x7E1F16), 1) << "the caller went on";
    EXPECT_TRUE(recorded_writes().empty()) << "the generated body sent nothing";
  }
}

TEST_F(UploadTest, AYieldReachingTheAliasEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  set_mx(1, 1);
  EXPECT_DEATH(
      {
        g_bridge_lle_depth = 1;
        call_jsr(bank_00_F806);
      },
      "\\[recomp\\] non-local-return SKIP_1073741824 leaked past void alias bank_00_F806");
}

// After a program that never goes back to a loader, the course upload's $FF is not answered:
// the handshake polls until the watchdog ends the frame.
TEST_F(UploadTest, ALoaderThatNeverAnswersIsEndedByTheWatchdog) {
  put_stream(0x01, 0x8000, stream_of({{0x0500, kSignalProgram}}, 0x0500));
  ASSERT_EQ(run(bank_00_F806_M1X1), 1);
  gh_put_byte(0x03, 0x9E68, 0x00);
  put_stream(0x02, 0xCB00, stream_of({}, 0x0200));
  gh_poke(0x7E0AD8, {0});
  gh_record(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(bank_00_F7E0_M1X1), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WATCHDOG"), std::string::npos) << err;
  EXPECT_EQ(g_watchdog_tripped, 1);
  EXPECT_EQ(recorded_writes(), (GhWrites{{0x2140, 0xFF}})) << "nothing sent past the $FF";
  EXPECT_EQ(cpu_read8(&g_cpu, 0x00, 0x2141), 0x5A) << "the program still runs";
}

}  // namespace
