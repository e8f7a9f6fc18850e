// The DSP-1: clock conversion, firmware images, the interpreter on hand-assembled programs, the
// firmware-free engine's command values, busy times and stops, and the snapshot.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "coproc/dsp1.h"
#include "tests/coproc/coproc_fixture.h"
#include "tests/support/env_guard.h"

namespace {

// ---- hand assembly ----
uint32_t ld(uint16_t imm, int dst) { return 0xC00000u | (uint32_t)imm << 6 | (uint32_t)dst; }
uint32_t op(int alu, int psel, int acc_b, int src, int dst, int dpl = 0, int dph = 0, int rpdec = 0) {
  return (uint32_t)psel << 20 | (uint32_t)alu << 16 | (uint32_t)acc_b << 15 | (uint32_t)dpl << 13 |
         (uint32_t)dph << 9 | (uint32_t)rpdec << 8 | (uint32_t)src << 4 | (uint32_t)dst;
}
uint32_t jp(int cond, int target) { return 0x800000u | (uint32_t)cond << 13 | (uint32_t)target << 2; }
enum { kDstA = 1, kDstB = 2, kDstTr = 3, kDstRp = 5, kDstDr = 6, kDstSr = 7 };
enum { kSrcA = 1, kSrcTr = 3, kSrcRp = 5, kSrcRom = 6 };
enum { kAluOr = 1, kAluAdd = 5, kAluAdc = 7, kAluDec = 8, kAluInc = 9, kAluShl1 = 12 };

struct Dsp1Program : ::testing::Test {
  Dsp1 *d = nullptr;
  uint64_t t = 0;
  void SetUp() override { d = dsp1_create(); }
  void TearDown() override { dsp1_destroy(d); }
  void load(const std::vector<uint32_t> &words) {
    for (size_t i = 0; i < words.size(); i++) dsp1_set_program_word(d, (unsigned)i, words[i]);
  }
  // Runs at least n DSP cycles (instructions).
  void run(uint64_t n) {
    t += n * 21477272ull / 7600000ull + 3;
    dsp1_sync(d, t);
  }
};

TEST_F(Dsp1Program, AluFlagsAndConditionalJumps) {
  load({
      ld(0x1234, kDstA),                    // 0
      ld(5, kDstTr),                        // 1
      op(kAluAdd, 1, 0, kSrcTr, 0),         // 2: A += TR (bus)
      ld(0x8000, kDstB),                    // 3
      op(kAluDec, 0, 1, 0, 0),              // 4: B = B - 1: overflow, no borrow
      jp(0x096, 7),                         // 5: B.OV0 set -> 7
      ld(0xDEAD, kDstA),                    // 6 (skipped)
      jp(0x100, 7),                         // 7: idle here
  });
  run(40);
  EXPECT_EQ(dsp1_accumulator(d, 0), 0x1239);
  EXPECT_EQ(dsp1_accumulator(d, 1), 0x7FFF);
  EXPECT_EQ(dsp1_pc(d), 7);
  EXPECT_GE(dsp1_instructions_executed(d), 40u);
}

TEST_F(Dsp1Program, CarryCrossesBetweenAccumulators) {
  load({
      ld(0xFFFF, kDstA),                    // 0
      op(kAluInc, 0, 0, 0, 0),              // 1: A = 0, carry out into flags A
      ld(0x4000, kDstB),                    // 2
      op(kAluShl1, 0, 1, 0, 0),             // 3: B = B << 1 | A.C = 0x8001
      ld(0x0010, kDstA),                    // 4 (flags A keep C = 1 through LD)
      ld(0x0001, kDstTr),                   // 5
      op(kAluAdd, 1, 1, kSrcTr, 0),         // 6: B = 0x8002, B.C = 0
      op(kAluAdc, 1, 0, kSrcTr, 0),         // 7: A = 0x10 + 1 + B.C(0) = 0x11
      jp(0x088 + 2, 10),                    // 8: A.Z set? no -> falls through
      jp(0x088, 11),                        // 9: A.Z clear -> 11
      ld(0xBAD0, kDstA),                    // 10
      jp(0x100, 11),                        // 11
  });
  run(60);
  EXPECT_EQ(dsp1_accumulator(d, 1), 0x8002);
  EXPECT_EQ(dsp1_accumulator(d, 0), 0x0011);
  EXPECT_EQ(dsp1_pc(d), 11);
}

// RP steps back after a move with bit 8 set, except when the move's destination is RP itself;
// a move without bit 8 leaves it alone.
TEST_F(Dsp1Program, RpDecrementSkipsMovesIntoRp) {
  dsp1_set_data_rom_word(d, 0x010, 0x1111);
  dsp1_set_data_rom_word(d, 0x00F, 0x2222);
  dsp1_set_data_rom_word(d, 0x00E, 0x3333);
  load({
      ld(0x0010, kDstRp),                    // 0
      op(0, 0, 0, kSrcRom, kDstTr, 0, 0, 1),  // 1: TR = ROM[$10], RP = $0F
      op(0, 0, 0, kSrcRp, kDstRp, 0, 0, 1),   // 2: RP = RP; bit 8 does nothing here
      op(0, 0, 0, kSrcRom, kDstB),            // 3: B = ROM[$0F], RP kept
      op(0, 0, 0, kSrcRp, kDstA),             // 4: A = RP
      jp(0x100, 5),                           // 5
  });
  run(8);
  EXPECT_EQ(dsp1_accumulator(d, 1), 0x2222);
  EXPECT_EQ(dsp1_accumulator(d, 0), 0x000F);
}

// Calls push the advanced PC and returns pop it: two nested calls come back in order.
TEST_F(Dsp1Program, NestedCallsReturnInOrder) {
  const uint32_t kRt = 0x400000;  // OP with a return
  std::vector<uint32_t> words(21, jp(0x100, 20));
  words[0] = jp(0x140, 10);                            // call 10
  words[1] = op(kAluInc, 0, 1, 0, 0);                  // B += 1 after the return
  words[2] = jp(0x100, 2);                             // stop here
  words[10] = jp(0x140, 15);                           // call 15
  words[11] = kRt | op(kAluInc, 0, 0, 0, 0);           // A += 1, return to 1
  words[15] = kRt | op(0, 0, 0, kSrcTr, kDstA);        // A = TR ($0000), return to 11
  load(words);
  run(20);
  EXPECT_EQ(dsp1_pc(d), 2);
  EXPECT_EQ(dsp1_accumulator(d, 0), 0x0001);
  EXPECT_EQ(dsp1_accumulator(d, 1), 0x0001);
}

TEST_F(Dsp1Program, HostPortInEightAndSixteenBitTransfers) {
  load({
      ld(0x0400, kDstSr),   // 0: DRC = 1 (8-bit transfers)
      ld(0x005A, kDstDr),   // 1: RQM = 1
      jp(0x0BE, 2),         // 2: wait while RQM is set
      ld(0x0000, kDstSr),   // 3: 16-bit transfers
      ld(0xBEEF, kDstDr),   // 4
      jp(0x100, 5),         // 5
  });
  run(3);
  EXPECT_EQ(dsp1_read(d, 1), 0x84);  // RQM, DRC
  EXPECT_EQ(dsp1_read(d, 0), 0x5A);
  EXPECT_EQ(dsp1_read(d, 1), 0x04);
  run(10);
  EXPECT_EQ(dsp1_read(d, 1) & 0x80, 0x80);
  EXPECT_EQ(dsp1_read(d, 0), 0xEF);
  EXPECT_EQ(dsp1_read(d, 1) & 0x90, 0x90);  // low byte alone leaves RQM set, DRS next
  EXPECT_EQ(dsp1_read(d, 0), 0xBE);
  EXPECT_EQ(dsp1_read(d, 1) & 0x80, 0);
  dsp1_write(d, 1, 0x55);  // a status write is ignored and not counted
  EXPECT_EQ(dsp1_host_writes(d), 0u);
  EXPECT_EQ(dsp1_host_reads(d), 8u);
}

// The flags of accumulator A as a snapshot carries them (OV0, OV1, Z, C, S0, S1 at 588).
struct FlagsA {
  int ov0, ov1, s0, s1;
};
FlagsA flags_a(Dsp1 *d) {
  const std::vector<uint8_t> image = save_chip(d, dsp1_saveload);
  return {image[588], image[589], image[592], image[593]};
}

// OV1 remembers an overflow until a second one in the same direction: set by either the old OV1
// or a new OV0, and when both are set it becomes whether S0 equals S1.
TEST_F(Dsp1Program, OverflowOneLatchesAndCancels) {
  const uint32_t kInc = op(kAluInc, 0, 0, 0, 0), kDec = op(kAluDec, 0, 0, 0, 0);
  const struct {
    const char *what;
    std::vector<uint32_t> steps;
    FlagsA want;
  } cases[] = {
      {"a new overflow alone sets OV1", {ld(0x7FFF, kDstA), kInc}, {1, 1, 1, 1}},
      {"the old OV1 alone keeps it while S0 turns", {ld(0x7FFF, kDstA), kInc, kInc, ld(0x7FFF, kDstTr),
                                                      op(kAluAdd, 1, 0, kSrcTr, 0)}, {0, 1, 0, 1}},
      {"a second overflow back cancels it", {ld(0x7FFF, kDstA), kInc, kDec}, {1, 0, 0, 1}},
      {"a second overflow the same way keeps it", {ld(0x7FFF, kDstA), kInc, kInc, ld(0x7FFF, kDstTr),
                                                    op(kAluAdd, 1, 0, kSrcTr, 0), ld(0x7FFF, kDstA), kInc},
       {1, 1, 1, 1}},
      {"no overflow leaves it clear", {ld(0x1000, kDstA), kInc}, {0, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    dsp1_destroy(d);
    d = dsp1_create();
    t = 0;
    std::vector<uint32_t> words = c.steps;
    words.push_back(jp(0x100, (int)words.size()));
    load(words);
    run(words.size() + 2);
    const FlagsA f = flags_a(d);
    EXPECT_EQ(f.ov0, c.want.ov0) << "OV0";
    EXPECT_EQ(f.ov1, c.want.ov1) << "OV1";
    EXPECT_EQ(f.s0, c.want.s0) << "S0";
    EXPECT_EQ(f.s1, c.want.s1) << "S1";
  }
}

// After a move DP's low nibble steps (1 up, 2 down, 3 to zero) within the nibble and its high
// nibble is XORed with the field; a move into DP itself keeps the value moved.
TEST_F(Dsp1Program, DataPointerModifyStaysInItsNibbles) {
  const int kDstDp = 4, kSrcDp = 4;
  const struct {
    uint16_t start;
    int modify, flip, dst;
    uint16_t want;
  } cases[] = {
      {0x25, 0, 0, 0, 0x25}, {0x25, 1, 0, 0, 0x26}, {0x2F, 1, 0, 0, 0x20}, {0x25, 2, 0, 0, 0x24},
      {0x20, 2, 0, 0, 0x2F}, {0x2B, 3, 0, 0, 0x20}, {0x25, 0, 0x5, 0, 0x75}, {0x3A, 2, 0xF, 0, 0xC9},
      {0x25, 1, 0x3, kDstDp, 0x00},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "DP $" << std::hex << c.start << " modify " << c.modify << " flip "
                                    << c.flip << " into " << c.dst);
    dsp1_destroy(d);
    d = dsp1_create();
    t = 0;
    load({ld(c.start, kDstDp), op(0, 0, 0, 0 /* TRB, which is 0 */, c.dst, c.modify, c.flip),
          op(0, 0, 0, kSrcDp, kDstA), jp(0x100, 3)});
    run(6);
    EXPECT_EQ(dsp1_accumulator(d, 0), c.want);
  }
}

// A reset clears every register, the flags and the clock (mark, remainder and owed cycles) and
// keeps the firmware: the next 2,826 master cycles run exactly 1,000 instructions from PC 0.
TEST_F(Dsp1Program, ResetClearsRegistersFlagsAndTheClock) {
  load({ld(0x7FFF, kDstA), op(kAluInc, 0, 0, 0, 0), ld(0x1234, kDstB), ld(0x0456, kDstRp), ld(0x0077, 4),
        ld(0x0400, kDstSr), ld(0x0042, kDstDr), ld(0x0099, kDstTr), jp(0x140, 9), jp(0x100, 9)});
  dsp1_sync(d, 12345);  // leaves a conversion remainder
  std::vector<uint8_t> image = save_chip(d, dsp1_saveload);
  ASSERT_EQ(image.size(), 716u);
  image[600] = 9;  // owed cycles
  load_chip(d, dsp1_saveload, image);
  const uint64_t before = dsp1_instructions_executed(d);
  dsp1_reset(d);
  const std::vector<uint8_t> cleared = save_chip(d, dsp1_saveload);
  for (size_t i = 512; i < 612; i++) EXPECT_EQ(cleared[i], 0) << "stream byte " << i;
  EXPECT_EQ(dsp1_pc(d), 0);
  EXPECT_EQ(dsp1_firmware_loaded(d), 1);
  EXPECT_EQ(dsp1_instructions_executed(d), before) << "the statistics stay";
  dsp1_sync(d, 2826);
  EXPECT_EQ(dsp1_instructions_executed(d) - before, 1000u);
  EXPECT_EQ(dsp1_pc(d), 9);
  EXPECT_EQ(dsp1_accumulator(d, 1), 0x1234);
}

TEST(Dsp1Clock, HalfSpansGiveTheWholeSpan) {
  // 2,684,659 master cycles are exactly 950,000 DSP cycles (an eighth of a second).
  Dsp1 *a = dsp1_create(), *b = dsp1_create();
  dsp1_set_program_word(a, 0, jp(0x100, 0));
  dsp1_set_program_word(b, 0, jp(0x100, 0));
  dsp1_sync(a, 5369318);
  EXPECT_EQ(dsp1_instructions_executed(a), 1900000u);
  dsp1_sync(b, 2684659);
  dsp1_sync(b, 2684659);  // the same time again runs nothing
  uint64_t half = dsp1_instructions_executed(b);
  dsp1_sync(b, 5369318);
  EXPECT_EQ(half, 950000u);
  EXPECT_EQ(dsp1_instructions_executed(b), 1900000u);
  dsp1_sync(b, 100);  // back in time: the mark moves, nothing runs
  EXPECT_EQ(dsp1_instructions_executed(b), 1900000u);
  dsp1_sync(b, 100 + 2826);  // 2826 master cycles = 1000 DSP cycles and a fraction
  EXPECT_EQ(dsp1_instructions_executed(b), 1901000u);
  // Two syncs over odd halves carry the remainder: 1001 + 1001 master cycles = 2002.
  Dsp1 *c = dsp1_create(), *e = dsp1_create();
  dsp1_set_program_word(c, 0, jp(0x100, 0));
  dsp1_set_program_word(e, 0, jp(0x100, 0));
  dsp1_sync(c, 1001);
  dsp1_sync(c, 2002);
  dsp1_sync(e, 2002);
  EXPECT_EQ(dsp1_instructions_executed(c), dsp1_instructions_executed(e));
  EXPECT_EQ(dsp1_instructions_executed(e), 2002ull * 7600000ull / 21477272ull);
  dsp1_destroy(c);
  dsp1_destroy(e);
  dsp1_destroy(a);
  dsp1_destroy(b);
}

// ---- firmware images ----
std::string write_image(const std::vector<uint8_t> &bytes) {
  char path[] = "/tmp/hovra_dsp1_XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
  close(fd);
  return path;
}

// One image in both byte orders. Its program reads two data ROM words into A and B and stops;
// the data words are i x 7 + 1, so entry $123 is $07F6 and entry $3FF is $1BFA.
TEST(Dsp1Firmware, BothByteOrdersDecodeAlike) {
  const uint32_t program[6] = {
      0x97C000,                         // 0: jump to 0 while RQM is set (it is clear): the order mark
      ld(0x0123, kDstRp),               // 1
      op(0, 0, 0, kSrcRom, kDstA),      // 2: A = data ROM[$123]
      ld(0x03FF, kDstRp),               // 3
      op(0, 0, 0, kSrcRom, kDstB),      // 4: B = data ROM[$3FF]
      jp(0x100, 5),                     // 5
  };
  std::vector<uint8_t> le(8192), rev(8192);
  for (int i = 0; i < 2048; i++) {
    uint32_t w = i < 6 ? program[i] : (uint32_t)(i * 0x010203) & 0xFFFFFF;
    le[3 * i] = (uint8_t)w;
    le[3 * i + 1] = (uint8_t)(w >> 8);
    le[3 * i + 2] = (uint8_t)(w >> 16);
    rev[3 * i] = (uint8_t)(w >> 16);
    rev[3 * i + 1] = (uint8_t)(w >> 8);
    rev[3 * i + 2] = (uint8_t)w;
  }
  for (int i = 0; i < 1024; i++) {
    uint16_t w = (uint16_t)(i * 7 + 1);
    le[6144 + 2 * i] = (uint8_t)w;
    le[6145 + 2 * i] = (uint8_t)(w >> 8);
    rev[6144 + 2 * i] = (uint8_t)(w >> 8);
    rev[6145 + 2 * i] = (uint8_t)w;
  }
  const struct {
    std::vector<uint8_t> *image;
    const char *order;
  } cases[] = {{&le, "(ares firmware byte order)"}, {&rev, "(reversed firmware byte order)"}};
  std::vector<std::vector<uint8_t>> states;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.order);
    std::string path = write_image(*c.image);
    Dsp1 *d = dsp1_create();
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsp1_load_firmware_file(d, path.c_str()), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.order), std::string::npos) << err;
    EXPECT_EQ(dsp1_firmware_loaded(d), 1);
    dsp1_sync(d, 5000);
    EXPECT_EQ(dsp1_pc(d), 5);
    EXPECT_EQ(dsp1_accumulator(d, 0), 0x07F6);
    EXPECT_EQ(dsp1_accumulator(d, 1), 0x1BFA);
    states.push_back(save_chip(d, dsp1_saveload));
    dsp1_destroy(d);
    unlink(path.c_str());
  }
  EXPECT_EQ(states[0], states[1]);
}

TEST(Dsp1Firmware, WrongSizeIsReportedAndTheEngineServes) {
  std::string p = write_image(std::vector<uint8_t>(8193, 0));
  EnvGuard env;
  env.set("LUMACART_DSP1_ROM", p.c_str());
  Dsp1 *d = dsp1_create();
  testing::internal::CaptureStderr();
  EXPECT_EQ(dsp1_load_firmware(d, nullptr), 0);
  std::string err = testing::internal::GetCapturedStderr();
  env.unset("LUMACART_DSP1_ROM");
  EXPECT_NE(err.find("is 8193 bytes, expected 8192 - ignoring"), std::string::npos);
  EXPECT_NE(err.find("[dsp1] no firmware found; using firmware-free HLE."), std::string::npos);
  EXPECT_EQ(dsp1_hle_active(d), 1);
  EXPECT_EQ(dsp1_read(d, 1), 0x84);  // idle: RQM, DRC
  dsp1_destroy(d);
  unlink(p.c_str());
}

TEST(Dsp1Firmware, NoImageWarnsOnceAndRunsNothing) {
  Dsp1 *d = dsp1_create();
  testing::internal::CaptureStderr();
  dsp1_sync(d, 10000);
  dsp1_sync(d, 20000);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[dsp1] firmware missing; DSP-1 will not execute. Set LUMACART_DSP1_ROM or place dsp1b.rom/dsp1.rom nearby.\n");
  EXPECT_EQ(dsp1_instructions_executed(d), 0u);
  dsp1_destroy(d);
}

// ---- the firmware-free engine ----
TEST(Dsp1Rules, SineCosineInverse) {
  EXPECT_EQ(dsp1_hle_sin((int16_t)0x8000), 0);
  EXPECT_EQ(dsp1_hle_cos((int16_t)0x8000), -0x8000);
  EXPECT_EQ(dsp1_hle_sin(0x4000), 0x7FFF);
  EXPECT_EQ(dsp1_hle_sin(0), 0);
  EXPECT_EQ(dsp1_hle_cos(0), 0x7FFF);
  EXPECT_EQ(dsp1_hle_sin((int16_t)0xC000), -0x7FFF);
  struct Row { int16_t c, e, ic, ie; } rows[] = {
      {0, 5, 0x7FFF, 0x2F}, {0x4000, 0, 0x7FFF, 1}, {-0x4000, 0, -0x4000, 2}, {0x2000, 0, 0x7FFF, 2},
  };
  for (const Row &r : rows) {
    int16_t ic, ie;
    dsp1_hle_inverse(r.c, r.e, &ic, &ie);
    EXPECT_EQ(ic, r.ic) << r.c;
    EXPECT_EQ(ie, r.ie) << r.c;
  }
  int16_t c, e = 3;
  dsp1_hle_normalize(0x0100, &c, &e);  // bit 8 is the highest set: shift 6
  EXPECT_EQ(c, 0x4000);
  EXPECT_EQ(e, -3);
  dsp1_hle_normalize_double(0x01000000, &c, &e);
  EXPECT_EQ(c, 0x4000);
  EXPECT_EQ(e, 5);
  EXPECT_EQ(dsp1_hle_sqrt_node(16), 16383);
  EXPECT_EQ(dsp1_hle_sqrt_node(17), 16887);
}

TEST(Dsp1Rules, CommandTable) {
  struct Row {
    uint8_t command;
    std::vector<int16_t> in, out;
  } rows[] = {
      {0x00, {0x4000, 0x4000}, {0x2000}},
      {0x20, {0x4000, 0x4000}, {0x2001}},
      {0x04, {0, 0x4000}, {0, 0x3FFF}},
      {0x08, {0x4000, 0, 0}, {0x0000, 0x2000}},
      {0x0C, {0, 0x1000, 0x2000}, {0x0FFF, 0x1FFF}},
      {0x10, {0x4000, 0}, {0x7FFF, 1}},
      {0x18, {0x4000, 0, 0, 0x2000}, {0x1800}},
      {0x28, {0x1000, 0, 0}, {0x0FFF}},
      {0x28, {0, 0, 0}, {0}},
      {0x80, {}, {}},
  };
  for (const Row &r : rows) {
    int16_t out[4] = {-1, -1, -1, -1};
    int n = -1;
    ASSERT_EQ(dsp1_hle_execute(r.command, r.in.data(), (int)r.in.size(), out, 4, &n), 1) << std::hex << (int)r.command;
    ASSERT_EQ(n, (int)r.out.size());
    for (int i = 0; i < n; i++) EXPECT_EQ(out[i], r.out[i]) << std::hex << (int)r.command << " word " << i;
  }
  int16_t out[4], in[7] = {0};
  int n = 9;
  EXPECT_EQ(dsp1_hle_execute(0x02, in, 7, out, 4, &n), 0);  // needs the state
  EXPECT_EQ(n, 0);
  EXPECT_EQ(dsp1_hle_execute(0x00, in, 1, out, 4, &n), 0);  // wrong input count
  EXPECT_EQ(dsp1_hle_execute(0x08, in, 3, out, 1, &n), 0);  // capacity
  EXPECT_EQ(dsp1_hle_execute(0x01, in, 0, out, 4, &n), 0);  // unknown
  const int16_t big[3] = {0x7FFF, 0x7FFF, 0x7FFF};          // the square sum wraps negative
  EXPECT_EQ(dsp1_hle_execute(0x28, big, 3, out, 4, &n), 0);
}

// Every command byte: the listed ones answer their word counts, every other byte has no shape
// and leaves the counts alone.
TEST(Dsp1Rules, CommandShapesAreTheListedOnesOnly) {
  const struct {
    uint8_t command;
    int inputs, outputs;
  } listed[] = {{0x00, 2, 1}, {0x20, 2, 1}, {0x02, 7, 4}, {0x04, 2, 2}, {0x06, 3, 3},  {0x08, 3, 2},
                {0x0A, 1, 4}, {0x0C, 3, 2}, {0x10, 2, 2}, {0x18, 4, 1}, {0x28, 3, 1}, {0x80, 0, 0}};
  for (int command = 0; command < 256; command++) {
    SCOPED_TRACE(testing::Message() << "command $" << std::hex << command);
    int want_in = -1, want_out = -1;
    for (const auto &l : listed)
      if (l.command == command) want_in = l.inputs, want_out = l.outputs;
    int in = -1, out = -1;
    EXPECT_EQ(dsp1_hle_command_shape((uint8_t)command, &in, &out), want_in >= 0 ? 1 : 0);
    EXPECT_EQ(in, want_in);
    EXPECT_EQ(out, want_out);
  }
}

TEST(Dsp1Rules, ProjectionNeedsParametersAndRejectsTheZenithRange) {
  Dsp1HleState s = {};
  int16_t out[4];
  int n;
  const int16_t vs[1] = {0x10};
  EXPECT_EQ(dsp1_hle_execute_state(&s, 0x0A, vs, 1, out, 4, &n), 0);
  const int16_t bad[7] = {0, 0, 0, 0x100, 0x200, 0, 0x3801};
  EXPECT_EQ(dsp1_hle_execute_state(&s, 0x02, bad, 7, out, 4, &n), 0);
  EXPECT_EQ(s.projection_valid, 0);
  const int16_t good[7] = {0x0800, 0x0800, 0x0100, 0x0200, 0x0200, 0x0000, 0x3800};
  EXPECT_EQ(dsp1_hle_execute_state(&s, 0x02, good, 7, out, 4, &n), 1);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(out[0], 0);  // Vof
  EXPECT_EQ(s.projection_valid, 1);
  EXPECT_EQ(dsp1_hle_execute_state(&s, 0x0A, vs, 1, out, 4, &n), 1);
  const int16_t obj[3] = {0x0900, 0x0900, 0x0000};
  EXPECT_EQ(dsp1_hle_execute_state(&s, 0x06, obj, 3, out, 4, &n), 1);
  EXPECT_EQ(n, 3);
  dsp1_hle_state_reset(&s);
  EXPECT_EQ(s.projection_valid, 0);
}

// Object projection answers H, V and the scale M in that order and nothing more. The values
// are the engine's for these parameters (azimuth $0400, zenith $2000); what the test holds is
// that each lands in its own slot, that moving the object along X moves H but not the sign of
// V, and that the slot after M stays as it was.
TEST(Dsp1Rules, ObjectProjectionAnswersHVAndScaleInOrder) {
  Dsp1HleState s = {};
  int16_t out[4];
  int n;
  const int16_t params[7] = {0x0800, 0x0800, 0x0100, 0x0200, 0x0200, 0x0400, 0x2000};
  ASSERT_EQ(dsp1_hle_execute_state(&s, 0x02, params, 7, out, 4, &n), 1);
  const struct {
    int16_t x, y, z;
    int16_t h, v, m;
  } cases[] = {{0x0900, 0x0A00, 0x0040, 511, 802, 429},
               {0x0700, 0x0A00, 0x0040, -390, 977, 487},
               {0x0900, 0x0B00, 0x0080, 2138, 3973, 1659}};
  for (const auto &c : cases) {
    const int16_t obj[3] = {c.x, c.y, c.z};
    out[3] = 0x5A5A;
    ASSERT_EQ(dsp1_hle_execute_state(&s, 0x06, obj, 3, out, 4, &n), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(out[0], c.h) << "H";
    EXPECT_EQ(out[1], c.v) << "V";
    EXPECT_EQ(out[2], c.m) << "M";
    EXPECT_EQ(out[3], 0x5A5A) << "nothing past the three results";
  }
}

struct Dsp1Port : ::testing::Test {
  Dsp1 *d = nullptr;
  static constexpr uint64_t kBase = 21477272;  // one second: the conversion remainder is 0 here
  uint64_t total = 0;  // DSP cycles since kBase
  void SetUp() override {
    EnvGuard env;
    env.unset("LUMACART_DSP1_ROM");
    d = dsp1_create();
    testing::internal::CaptureStderr();
    dsp1_load_firmware(d, nullptr);
    testing::internal::GetCapturedStderr();
    dsp1_sync(d, kBase);
  }
  void TearDown() override { dsp1_destroy(d); }
  // Advances the master clock so that exactly n more DSP cycles have passed.
  void cycles(uint64_t n) {
    total += n;
    dsp1_sync(d, kBase + (total * 21477272ull + 7599999ull) / 7600000ull);
  }
  void word(int16_t w) {
    dsp1_write(d, 0, (uint8_t)w);
    dsp1_write(d, 0, (uint8_t)((uint16_t)w >> 8));
  }
  int16_t read_word() {
    uint8_t lo = dsp1_read(d, 0);
    return (int16_t)(lo | dsp1_read(d, 0) << 8);
  }
  bool rqm() { return dsp1_read(d, 1) & 0x80; }
  // The projection command ($02) with Fx = $0800, its seven parameters written two cycles
  // apart: the busy time (483 cycles) runs from the last one.
  static constexpr int16_t kProjection[7] = {0x0800, 0x0800, 0x0100, 0x0200, 0x0200, 0x0000, 0x3800};
  void start_projection() {
    dsp1_write(d, 0, 0x02);
    cycles(2);
    for (int i = 0; i < 7; i++) {
      word(kProjection[i]);
      if (i < 6) cycles(2);
    }
  }
};

TEST_F(Dsp1Port, MultiplyRoundTripWithItsBusyTimes) {
  dsp1_write(d, 0, 0x00);
  EXPECT_EQ(dsp1_read(d, 1), 0x00);  // taking input: 16-bit, busy
  cycles(2);
  EXPECT_TRUE(rqm());
  word(0x4000);
  cycles(2);
  dsp1_write(d, 0, 0x00);
  EXPECT_EQ(dsp1_read(d, 1), 0x90) << "RQM and DRS: the high byte comes next";
  dsp1_write(d, 0, 0x40);
  EXPECT_EQ(dsp1_read(d, 1), 0x00);
  cycles(3);
  EXPECT_FALSE(rqm());  // busy 4 after the last input byte
  cycles(1);
  EXPECT_EQ(dsp1_read(d, 1), 0x80) << "the result's low byte is next";
  EXPECT_EQ(dsp1_read(d, 0), 0x00);
  EXPECT_EQ(dsp1_read(d, 1), 0x90) << "DRS: the high byte is next";
  EXPECT_EQ(dsp1_read(d, 0), 0x20);
  EXPECT_EQ(dsp1_read(d, 1), 0x04);  // back to idle, busy 3
  cycles(3);
  EXPECT_EQ(dsp1_read(d, 1), 0x84);
  EXPECT_EQ(dsp1_command_count(d, 0x00), 1u);
}

TEST_F(Dsp1Port, RepeatedReadsAtOneTimeShortenTheBusyCountdown) {
  dsp1_write(d, 0, 0x10);  // inverse: 2 inputs, busy 40
  cycles(2);
  word(0x4000);
  cycles(2);
  dsp1_write(d, 0, 0);
  dsp1_write(d, 0, 0);  // busy 40 from here, at this master time
  for (int i = 0; i < 6; i++) EXPECT_EQ(dsp1_read(d, 0), 0);  // 6 data reads: 40 - 36 = 4
  EXPECT_FALSE(rqm());  // status reads change nothing
  EXPECT_FALSE(rqm());
  EXPECT_EQ(read_word(), 0x7FFF);  // the 7th read ends the countdown (4 <= 6) and is served
}

TEST_F(Dsp1Port, ProjectionBusyTimeAndRasterLinesRepeat) {
  start_projection();
  cycles(482);
  EXPECT_FALSE(rqm());  // Fx = $0800: 483 cycles
  cycles(1);
  EXPECT_TRUE(rqm());
  for (int i = 0; i < 4; i++) {
    read_word();
    if (i < 3) cycles(2);
  }
  cycles(3);
  // Raster lines: four full reads compute Vs, Vs + 1, Vs + 2, Vs + 3.
  Dsp1HleState s = {};
  int16_t unused[4];
  int n;
  ASSERT_EQ(dsp1_hle_execute_state(&s, 0x02, kProjection, 7, unused, 4, &n), 1);
  dsp1_write(d, 0, 0x0A);
  cycles(2);
  word(0x0040);
  cycles(130);
  for (int line = 0; line < 4; line++) {
    int16_t expect[4];
    const int16_t vs[1] = {(int16_t)(0x40 + line)};
    ASSERT_EQ(dsp1_hle_execute_state(&s, 0x0A, vs, 1, expect, 4, &n), 1);
    for (int w = 0; w < 4; w++) {
      ASSERT_TRUE(rqm()) << line << " " << w;
      EXPECT_EQ(read_word(), expect[w]) << line << " " << w;
      cycles(w < 3 ? 2 : 121);
    }
  }
  EXPECT_FALSE(dsp1_hle_failed(d));
}

// The busy time after the projection commands follows the parameters' Fx and Aas and the
// object's X and Y (unsigned comparisons). Each row sends the parameters, then the object, and
// counts the DSP cycles from the last input byte until RQM rises.
TEST_F(Dsp1Port, ProjectionBusyTimesFollowTheirInputs) {
  auto busy_of = [&](uint8_t command, const std::vector<int16_t> &in, int outputs) {
    dsp1_write(d, 0, command);
    cycles(2);
    for (size_t i = 0; i < in.size(); i++) {
      word(in[i]);
      if (i + 1 < in.size()) cycles(2);
    }
    int n = 0;
    while (!rqm() && n < 2000) {
      cycles(1);
      n++;
    }
    for (int i = 0; i < outputs; i++) {
      read_word();
      if (i + 1 < outputs) cycles(2);
    }
    cycles(3);
    return n;
  };
  auto params = [](uint16_t fx, uint16_t aas) {
    return std::vector<int16_t>{(int16_t)fx, 0x0800, 0x0100, 0x0200, 0x0200, (int16_t)aas, 0x2000};
  };
  const struct {
    uint16_t fx, aas;
    int params_busy;
    uint16_t x, y;
    int object_busy;
  } rows[] = {
      {0x0EE0, 0x00C0, 517, 0x0430, 0x0100, 327}, {0x0EE0, 0x8000, 505, 0x0100, 0x0100, 339},
      {0x0EE0, 0x1234, 521, 0x0100, 0x0100, 334}, {0x0EE0, 0x00C0, 517, 0x0431, 0x0100, 338},
      {0x0EE0, 0x00C0, 517, 0xF000, 0x0100, 338}, {0x0EE0, 0x8000, 505, 0x0EE0, 0x0BD0, 321},
      {0x0EE0, 0x00C0, 517, 0x0EE0, 0x0A50, 342}, {0x0EE0, 0x00C0, 517, 0x0EE0, 0x0B10, 346},
      {0x0EE0, 0x00C0, 517, 0x0EE0, 0x0BD0, 346}, {0x0EE0, 0x00C0, 517, 0x0EE0, 0x0B11, 344},
      {0x0EE0, 0x1234, 521, 0x0EE0, 0x0BD0, 298}, {0x0EE0, 0x1234, 521, 0x0EE0, 0x0A50, 338},
      {0x0EE0, 0x00C0, 517, 0x0E60, 0x0080, 351}, {0x0EE0, 0x00C0, 517, 0x0E60, 0x0B7F, 353},
      {0x0EE0, 0x8000, 505, 0x0E60, 0x0080, 353}, {0x0EE0, 0x1234, 521, 0x0E60, 0x0080, 356},
      {0x0800, 0x1234, 483, 0x0100, 0x0B0F, 336}, {0x0800, 0x1234, 483, 0x0100, 0x0B10, 334},
      {0x0800, 0x1234, 483, 0x0100, 0xF000, 334}, {0x0880, 0x00C0, 529, 0x0430, 0x0100, 338},
      {0x0100, 0x8000, 503, 0x0EE0, 0x0BD0, 338},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "Fx $" << r.fx << " Aas $" << r.aas << " X $" << r.x << " Y $"
                                    << r.y);
    EXPECT_EQ(busy_of(0x02, params(r.fx, r.aas), 4), r.params_busy);
    EXPECT_EQ(busy_of(0x06, {(int16_t)r.x, (int16_t)r.y, 0x0040}, 3), r.object_busy);
    ASSERT_FALSE(dsp1_hle_failed(d));
  }
}

// Results are read low byte then high byte: the low byte leaves RQM set (with DRS calling for
// the high byte) for every word, and only the high byte of a word that is not the last drops it.
TEST_F(Dsp1Port, EveryLowByteOfAResultLeavesRqmSet) {
  start_projection();
  cycles(483);
  auto read_result = [&](int words, const char *what) {
    for (int w = 0; w < words; w++) {
      SCOPED_TRACE(testing::Message() << what << " word " << w);
      ASSERT_EQ(dsp1_read(d, 1), 0x80);
      dsp1_read(d, 0);
      EXPECT_EQ(dsp1_read(d, 1), 0x90) << "after the low byte";
      dsp1_read(d, 0);
      if (w + 1 < words) {
        EXPECT_EQ(dsp1_read(d, 1), 0x00) << "after the high byte";
        cycles(2);
      }
    }
  };
  read_result(4, "parameters");
  cycles(3);
  dsp1_write(d, 0, 0x0A);
  cycles(2);
  word(0x0040);
  cycles(130);
  for (int line = 0; line < 3; line++) {
    read_result(4, "raster line");
    cycles(121);
  }
  EXPECT_FALSE(dsp1_hle_failed(d));
}

TEST_F(Dsp1Port, UnknownCommandStopsTheEngine) {
  testing::internal::CaptureStderr();
  dsp1_write(d, 0, 0x01);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[dsp1-host] master="), std::string::npos);
  EXPECT_NE(err.find("[dsp1] HLE stopped on unsupported or invalid command 01; provide DSP-1 firmware to continue\n"),
            std::string::npos);
  EXPECT_EQ(dsp1_hle_failed(d), 1);
  EXPECT_EQ(dsp1_hle_failed_command(d), 0x01);
  cycles(1000);
  EXPECT_EQ(dsp1_read(d, 1) & 0x80, 0);
  EXPECT_EQ(dsp1_read(d, 0), 0);
  dsp1_write(d, 0, 0x00);  // ignored once stopped
  EXPECT_EQ(dsp1_hle_failed_command(d), 0x01);
}

TEST_F(Dsp1Port, NoOperationCommandAndSnapshotRoundTrip) {
  dsp1_write(d, 0, 0x80);
  EXPECT_EQ(dsp1_read(d, 1), 0x04);  // idle, DRC 1, busy 2
  cycles(2);
  EXPECT_EQ(dsp1_read(d, 1), 0x84);
  dsp1_write(d, 0, 0x00);
  cycles(2);
  dsp1_write(d, 0, 0x34);
  std::vector<uint8_t> saved = save_chip(d, dsp1_saveload);
  EXPECT_EQ(saved.size(), 512u + 76 + 6 + 6 + 8 + 4 + 104);
  dsp1_write(d, 0, 0x12);
  load_chip(d, dsp1_saveload, saved);
  EXPECT_EQ(save_chip(d, dsp1_saveload), saved);
  dsp1_write_data_ram(d, 3, 0xAB);
  EXPECT_EQ(dsp1_read_data_ram(d, 3), 0xAB);
  EXPECT_EQ(dsp1_read_data_ram(d, 2), 0x00);
}

// The stream's layout: data RAM (256 words), the register block (76), the two flag sets (6 each),
// the clock's pending cycles (8) and remainder (4), then the engine's 104-byte state with its
// phase, command and input count at 60-62.
TEST_F(Dsp1Port, SnapshotLayout) {
  dsp1_write_data_ram(d, 3, 0xAB);
  dsp1_write(d, 0, 0x00);  // multiply: two input words
  cycles(2);
  dsp1_write(d, 0, 0x34);
  const std::vector<uint8_t> image = save_chip(d, dsp1_saveload);
  ASSERT_EQ(image.size(), 716u);
  EXPECT_EQ(image[3], 0xAB) << "word 1's high byte";
  const size_t engine = 512 + 76 + 12 + 12;
  EXPECT_EQ(image[engine + 60], 1) << "taking input";
  EXPECT_EQ(image[engine + 61], 0x00) << "the command";
  EXPECT_EQ(image[engine + 62], 2) << "its input words";
  const uint32_t rem = (uint32_t)(image[608] | image[609] << 8 | image[610] << 16 | image[611] << 24);
  EXPECT_LT(rem, 21477272u) << "remainder below the master rate";
  const uint8_t status = (uint8_t)(image[512 + 72] << 7 | image[512 + 69] << 4 | image[512 + 67] << 2);
  EXPECT_EQ(status, dsp1_read(d, 1)) << "RQM, DRS and DRC as the status port shows them";
}

// The stream's middle: DP, A and B in the register block, flags A then flags B, then the owed
// cycles and the conversion remainder, each at its own offset.
TEST(Dsp1Snapshot, RegistersFlagsAndClockInTheirPlaces) {
  Dsp1 *d = dsp1_create();
  dsp1_set_program_word(d, 0, ld(0x0033, 4));
  dsp1_set_program_word(d, 1, ld(0xFFFF, kDstA));
  dsp1_set_program_word(d, 2, op(kAluInc, 0, 0, 0, 0));  // A = 0: Z and C of flags A
  dsp1_set_program_word(d, 3, ld(0x8000, kDstB));
  dsp1_set_program_word(d, 4, op(kAluDec, 0, 1, 0, 0));  // B = $7FFF: OV0 and OV1 of flags B
  dsp1_set_program_word(d, 5, jp(0x100, 5));
  dsp1_sync(d, 1000);  // 353 instructions and a remainder of 18,522,984
  std::vector<uint8_t> image = save_chip(d, dsp1_saveload);
  ASSERT_EQ(image.size(), 716u);
  auto le = [&](size_t at, int n) { return stream_le(image, at, n); };
  EXPECT_EQ(le(512 + 36, 2), 0x33u) << "DP";
  EXPECT_EQ(le(512 + 52, 2), 0x0000u) << "A";
  EXPECT_EQ(le(512 + 54, 2), 0x7FFFu) << "B";
  const uint8_t flags_a[6] = {0, 0, 1, 1, 0, 0}, flags_b[6] = {1, 1, 0, 0, 0, 0};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(image[588 + i], flags_a[i]) << "flags A byte " << i;
    EXPECT_EQ(image[594 + i], flags_b[i]) << "flags B byte " << i;
  }
  EXPECT_EQ(le(600, 8), 0u) << "nothing owed after the sync";
  EXPECT_EQ(le(608, 4), 1000ull * 7600000ull % 21477272ull) << "the remainder";
  // Owed cycles load into their place: the next sync runs them too.
  image[600] = 5;
  Dsp1 *e = dsp1_create();
  dsp1_set_program_word(e, 0, jp(0x100, 0));
  load_chip(e, dsp1_saveload, image);
  dsp1_sync(e, 2824);  // 999 cycles alone, 1,000 with the carried remainder, and the 5 owed
  EXPECT_EQ(dsp1_instructions_executed(e), 1005u);
  dsp1_destroy(e);
  dsp1_destroy(d);
}

}  // namespace
