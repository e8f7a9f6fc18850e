// The SPC700 core against the single-instruction reference vectors: 200 cases per opcode,
// each giving registers and touched RAM before and after, and the bus cycles taken.
#include <gtest/gtest.h>
#include <stdio.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hw/spc.h"

namespace {

struct Outcome {
  int cases = 0;
  std::vector<std::string> failures;
};

std::string vector_path(int opcode) {
  char name[16];
  snprintf(name, sizeof(name), "/%02x.json", opcode);
  return std::string(HOVRA_TESTDATA_DIR) + "/spc700" + name;
}

// Loads the registers of one side of a case; RAM goes into `mem`.
void load_state(const nlohmann::json &j, Spc *spc, uint8_t *mem) {
  spc->pc = j["pc"].get<uint16_t>();
  spc->a = j["a"].get<uint8_t>();
  spc->x = j["x"].get<uint8_t>();
  spc->y = j["y"].get<uint8_t>();
  spc->sp = j["sp"].get<uint8_t>();
  spc_setPsw(spc, j["psw"].get<uint8_t>());
  for (const auto &cell : j["ram"]) mem[cell[0].get<uint16_t>()] = cell[1].get<uint8_t>();
}

Outcome run_vectors(int opcode) {
  Outcome out;
  FILE *f = fopen(vector_path(opcode).c_str(), "rb");
  if (!f) {
    out.failures.push_back("missing " + vector_path(opcode));
    return out;
  }
  nlohmann::json cases = nlohmann::json::parse(f);
  fclose(f);

  static uint8_t mem[0x10000];
  Spc spc = {};
  for (const auto &c : cases) {
    out.cases++;
    const auto &init = c["initial"];
    const auto &fin = c["final"];
    for (const auto &cell : init["ram"]) mem[cell[0].get<uint16_t>()] = 0;
    for (const auto &cell : fin["ram"]) mem[cell[0].get<uint16_t>()] = 0;
    load_state(init, &spc, mem);

    int cycles = spc_runOpcodeOnMemory(&spc, mem);
    size_t expected_cycles = c["cycles"].size();
    // A halted processor idles one cycle per call; the vectors record a few of those.
    while (spc.stopped && (size_t)cycles < expected_cycles) {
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
    check("pc", spc.pc, fin["pc"].get<int>());
    check("a", spc.a, fin["a"].get<int>());
    check("x", spc.x, fin["x"].get<int>());
    check("y", spc.y, fin["y"].get<int>());
    check("sp", spc.sp, fin["sp"].get<int>());
    check("psw", spc_getPsw(&spc), fin["psw"].get<int>());
    check("cycles", cycles, (int)expected_cycles);
    for (const auto &cell : fin["ram"]) {
      uint16_t addr = cell[0].get<uint16_t>();
      char where[8];
      snprintf(where, sizeof(where), "[%04x]", addr);
      check(where, mem[addr], cell[1].get<int>());
    }
    if (!why.empty()) out.failures.push_back(c["name"].get<std::string>() + why);
    spc.stopped = 0;
  }
  return out;
}

class SpcVectors : public ::testing::TestWithParam<int> {};

TEST_P(SpcVectors, MatchesReferenceCases) {
  Outcome out = run_vectors(GetParam());
  EXPECT_EQ(out.cases, 200);
  for (size_t i = 0; i < out.failures.size() && i < 5; i++) ADD_FAILURE() << out.failures[i];
  EXPECT_EQ(out.failures.size(), 0u) << "of " << out.cases << " cases";
}

std::string opcode_name(const ::testing::TestParamInfo<int> &info) {
  char name[8];
  snprintf(name, sizeof(name), "op%02X", info.param);
  return name;
}

INSTANTIATE_TEST_SUITE_P(AllOpcodes, SpcVectors, ::testing::Range(0, 256), opcode_name);

}  // namespace
