// The SPC700 core against the single-instruction reference vectors: 200 cases per opcode,
// each giving registers and touched RAM before and after, and the bus cycles taken. The cases
// live packed in tests/data/spc700/cases.bin (tools/pack_spc700_cases.py writes it from the
// JSON; the layout is described there).
#include <gtest/gtest.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "hw/spc.h"

namespace {

struct SpcRegs {
  uint16_t pc;
  uint8_t a, x, y, sp, psw;
};

struct SpcCase {
  SpcRegs initial, final;
  std::vector<uint16_t> ram_addr;
  std::vector<uint8_t> ram_before, ram_after;
  int cycles;
};

struct SpcCaseFile {
  bool loaded = false;
  std::string error;  // empty when the file was read whole
  std::vector<SpcCase> cases[256];
};

const char kCaseMagic[8] = {'S', 'P', 'C', '7', '0', '0', 'C', '1'};

std::string case_file_path() { return std::string(HOVRA_TESTDATA_DIR) + "/spc700/cases.bin"; }

// A bounds-checked reader over the file's bytes: a short read sets `bad` and yields zeros.
struct Reader {
  const std::vector<uint8_t> &bytes;
  size_t at = 0;
  bool bad = false;
  uint8_t u8() {
    if (at >= bytes.size()) {
      bad = true;
      return 0;
    }
    return bytes[at++];
  }
  uint16_t u16() {
    uint8_t lo = u8();
    return (uint16_t)(lo | u8() << 8);
  }
  SpcRegs regs() {
    SpcRegs r;
    r.pc = u16();
    r.a = u8();
    r.x = u8();
    r.y = u8();
    r.sp = u8();
    r.psw = u8();
    return r;
  }
};

std::string parse_cases(const std::vector<uint8_t> &bytes, SpcCaseFile *file) {
  if (bytes.size() < sizeof(kCaseMagic) || memcmp(bytes.data(), kCaseMagic, sizeof(kCaseMagic)))
    return "not a packed SPC700 case file (its first bytes are not \"SPC700C1\")";
  Reader in{bytes, sizeof(kCaseMagic)};
  for (int op = 0; op < 256; op++) {
    int tag = in.u8();
    int count = in.u16();
    if (in.bad) break;
    if (tag != op) {
      char why[64];
      snprintf(why, sizeof(why), "opcode $%02X found where $%02X belongs", tag, op);
      return why;
    }
    file->cases[op].resize(count);
    for (SpcCase &c : file->cases[op]) {
      c.initial = in.regs();
      c.final = in.regs();
      int cells = in.u8();
      for (int i = 0; i < cells; i++) c.ram_addr.push_back(in.u16());
      for (int i = 0; i < cells; i++) c.ram_before.push_back(in.u8());
      for (int i = 0; i < cells; i++) c.ram_after.push_back(in.u8());
      c.cycles = in.u8();
      // Each bus cycle: address, value, kind. Only their number is checked here.
      for (int i = 0; i < c.cycles * 4; i++) in.u8();
    }
  }
  if (in.bad) return "cut short";
  if (in.at != bytes.size()) return "has bytes past the last opcode's cases";
  return "";
}

// Reads the case file once per process.
const SpcCaseFile &case_file() {
  static SpcCaseFile file;
  if (file.loaded) return file;
  file.loaded = true;
  std::string path = case_file_path();
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) {
    file.error = "cannot open " + path + ": " + strerror(errno);
    return file;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  bool read_error = ferror(f);
  fclose(f);
  std::string why = read_error ? "could not be read" : parse_cases(bytes, &file);
  if (!why.empty()) {
    file.error = path + ": " + why;
    for (auto &list : file.cases) list.clear();
  }
  return file;
}

void load_regs(const SpcRegs &r, Spc *spc) {
  spc->pc = r.pc;
  spc->a = r.a;
  spc->x = r.x;
  spc->y = r.y;
  spc->sp = r.sp;
  spc_setPsw(spc, r.psw);
}

// Runs every case of one opcode; returns one line per case that came out wrong.
std::vector<std::string> run_cases(int opcode, const std::vector<SpcCase> &cases) {
  std::vector<std::string> failures;
  static uint8_t mem[0x10000];
  Spc spc = {};
  for (size_t n = 0; n < cases.size(); n++) {
    const SpcCase &c = cases[n];
    for (size_t i = 0; i < c.ram_addr.size(); i++) mem[c.ram_addr[i]] = c.ram_before[i];
    load_regs(c.initial, &spc);

    int cycles = spc_runOpcodeOnMemory(&spc, mem);
    // A halted processor idles one cycle per call; the vectors record a few of those.
    while (spc.stopped && cycles < c.cycles) {
      uint16_t pc = spc.pc;
      int idle = spc_runOpcodeOnMemory(&spc, mem);
      if (idle != 1 || spc.pc != pc) break;
      cycles += idle;
    }

    std::string why;
    char buf[64];
    auto check = [&](const char *what, int got, int want) {
      if (got != want) {
        snprintf(buf, sizeof(buf), " %s=%02x(want %02x)", what, got, want);
        why += buf;
      }
    };
    check("pc", spc.pc, c.final.pc);
    check("a", spc.a, c.final.a);
    check("x", spc.x, c.final.x);
    check("y", spc.y, c.final.y);
    check("sp", spc.sp, c.final.sp);
    check("psw", spc_getPsw(&spc), c.final.psw);
    check("cycles", cycles, c.cycles);
    for (size_t i = 0; i < c.ram_addr.size(); i++) {
      char where[8];
      snprintf(where, sizeof(where), "[%04x]", c.ram_addr[i]);
      check(where, mem[c.ram_addr[i]], c.ram_after[i]);
    }
    if (!why.empty()) {
      snprintf(buf, sizeof(buf), "%02X %04X", opcode, (unsigned)n);
      failures.push_back(buf + why);
    }
    spc.stopped = 0;
  }
  return failures;
}

class SpcVectors : public ::testing::TestWithParam<int> {};

TEST_P(SpcVectors, MatchesReferenceCases) {
  const SpcCaseFile &file = case_file();
  if (!file.error.empty()) FAIL() << "the SPC700 reference cases: " << file.error;
  const std::vector<SpcCase> &cases = file.cases[GetParam()];
  EXPECT_EQ(cases.size(), 200u) << "cases for this opcode in " << case_file_path();
  std::vector<std::string> failures = run_cases(GetParam(), cases);
  for (size_t i = 0; i < failures.size() && i < 5; i++) ADD_FAILURE() << failures[i];
  EXPECT_EQ(failures.size(), 0u) << "of " << cases.size() << " cases";
}

std::string opcode_name(const ::testing::TestParamInfo<int> &info) {
  char name[8];
  snprintf(name, sizeof(name), "op%02X", info.param);
  return name;
}

INSTANTIATE_TEST_SUITE_P(AllOpcodes, SpcVectors, ::testing::Range(0, 256), opcode_name);

}  // namespace
