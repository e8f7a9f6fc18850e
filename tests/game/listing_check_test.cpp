// The written listings of the game routines against the addresses their code names.
// The grammar a routine's author writes them in is game/LISTINGS.md; what follows is how this
// check reads and holds each form.
//
// Each block of a routine carries a listing comment, `// [$ADDR] LDA $52 (3) ... = N`, whose
// 65816 instruction lengths (immediates by their written digits, or by the variant's M/X and
// the listing's REP/SEP where the digits leave it open) must land on the addresses the code
// gives: the entry, block heads (ZV_BLOCK), call, jump, return and block-move sites, and the
// next listing the code falls through to. An address in brackets names a block's start.
// A listing marked "est." or "(estimate)", and the listings after it up to the next one with an
// address, is a sequence fitted around the named addresses: it is not held to its own
// lengths, the sites inside it are guesses, and nothing in it may yield (calls and block moves
// there use the _WATCH forms, block heads ZV_BLOCK_WATCH); only its named start may. No
// listing placed from a named start may cover the first byte of a ROM table.
//
// Every listing, estimates included ("est." says the sequence may not be the ROM's, not that
// its arithmetic may be wrong), is held to the 65816 cycles: each written count must be what
// its instruction costs at the widths in force (see instruction_cycles), the total " = N" the
// sum of the counts, and the block's charge in the code (the ZV_CHARGE, ZV_BLOCK,
// ZV_BLOCK_WATCH, zv_charge or loop_head after it) that total, or the sum of the totals of
// listings written one after another before one charge. A total "= N + P (...)" adds parts
// listed elsewhere to the counts' N. A charge may differ from the total only where the
// listing says so, "charged C: <why>" (a way that runs part of a listing, a loop of
// unknown length), or "charged (<the code's expression>): <why>" for a charge the code works
// out; a charge written with the file's named counts, or as a choice by a width
// ("ctx->flag_m ? 4 : 5"), is evaluated, and any other is refused. Every listing has its
// charge; a shared tail charged by its callers says "(charged at $ADDR by the callers)".
// Every charge in the code has its listing, or a comment "charged N: <why>" before it.
//
// A note "charged N: <why>" or "charged (<expr>): <why>" is held to the way it names: its reason
// (with the comment lines that go on with it up to code, a listing or another note; a line
// beginning "+ " goes on with it whatever it holds) names the instructions of the way with
// their counts ("LDA $12 (3) BNE (2)") or the listings of the file whose totals it adds by
// address ("[$9A67]", "2 x [$9A67]"), and a total "= T" closes a clause. The clauses' costs sum
// to N; in a worked-out charge each cycle number (not a count "8 * ..." nor what a condition
// compares) is one clause's cost. A named cycle count ("enum { kCopyCycles = 16 };") is costed
// the same way by the comment lines over it, and its listing may not add two loads of one
// register one after the other (alternatives, of which one runs).
//
// Each way through a block is charged its own instructions: in the listings one charge pays
// for, a conditional branch (BCC BCS BEQ BNE BMI BPL BVC BVS) is the last instruction, the way
// on charged by the listing after it and the taken way paying its extra cycle at run time, or
// it closes a repeated group "K x (... DEX (2) BNE (2))", a loop of K passes that every way
// runs in full. A branch anywhere else (before more instructions, at the end of the first of
// listings one charge pays for, before an estimate's skipped "[...]") fails the check.
//
// The code does what its listing says: the operations of a block's code (its op_* calls, the
// file's helpers named for one instruction, "sta_x", "lda_dp", and the stores it writes through
// the bus, a read-modify-write's store standing for it) are the listing's instructions other
// than branches, jumps, calls, returns and block moves, in order, with the listing's index and
// immediate or memory operand. Where the code loops, each operation is a listed instruction and
// each listed instruction one operation, in any order; where it jumps to a label the rest may
// be done there. A block whose code calls a helper that stands for several instructions is not
// compared (the figures count them).
//
// An indexed read (abs,X, abs,Y, (dp),Y) with an 8-bit index pays the cycle of a page crossed at
// run time, zv_index_cycle (or a helper of the file, or a game header it includes, that calls
// it), once for each such read of the block's listing (once at least where the code loops), or
// the listing, or a comment line after it, says why no page is crossed: "no page cross: <why>".
//
// The widths: the variant's suffix (_M1X0), REP/SEP and written immediates; a helper without
// a suffix states the widths it is entered with ("Entry widths M1X0", * for a width its
// callers differ in: its counts are then written for 8 bits and its charge chooses by the
// width), and "Widths M1X1: <why>" sets them where a callee leaves others than its caller's.
// The widths a routine returns with are those its listings leave at its returns (RTS, RTL,
// every return agreeing); a caller's counts after a JSR or JSL of it take them, and where they
// are not the caller's own the caller says so after the call, "Widths M1X1: <why>", which must
// be what the callee returns: a REP or SEP before a helper's return is held by its callers.
// Where a width is known neither so nor from every path into the place (branches and gotos
// to a label, both ways of an if, the widths before a call), a count may be either width's.
// Listings the check cannot read, helpers that state no widths and charges without a listing
// fail it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/interp816.h"

namespace {

// ---- 65816 instruction lengths ----

enum WidthKind { kNoImm, kImmM, kImmX, kImm8 };

struct Mnemonic {
  const char *name;
  WidthKind imm;
};

const Mnemonic kMnemonics[] = {
    {"ADC", kImmM}, {"AND", kImmM}, {"ASL", kNoImm}, {"BCC", kNoImm}, {"BCS", kNoImm},
    {"BEQ", kNoImm}, {"BIT", kImmM}, {"BMI", kNoImm}, {"BNE", kNoImm}, {"BPL", kNoImm},
    {"BRA", kNoImm}, {"BRK", kImm8}, {"BRL", kNoImm}, {"BVC", kNoImm}, {"BVS", kNoImm},
    {"CLC", kNoImm}, {"CLD", kNoImm}, {"CLI", kNoImm}, {"CLV", kNoImm}, {"CMP", kImmM},
    {"COP", kImm8}, {"CPX", kImmX}, {"CPY", kImmX}, {"DEC", kNoImm}, {"DEX", kNoImm},
    {"DEY", kNoImm}, {"EOR", kImmM}, {"INC", kNoImm}, {"INX", kNoImm}, {"INY", kNoImm},
    {"JML", kNoImm}, {"JMP", kNoImm}, {"JSL", kNoImm}, {"JSR", kNoImm}, {"LDA", kImmM},
    {"LDX", kImmX}, {"LDY", kImmX}, {"LSR", kNoImm}, {"MVN", kNoImm}, {"MVP", kNoImm},
    {"NOP", kNoImm}, {"ORA", kImmM}, {"PEA", kNoImm}, {"PEI", kNoImm}, {"PER", kNoImm},
    {"PHA", kNoImm}, {"PHB", kNoImm}, {"PHD", kNoImm}, {"PHK", kNoImm}, {"PHP", kNoImm},
    {"PHX", kNoImm}, {"PHY", kNoImm}, {"PLA", kNoImm}, {"PLB", kNoImm}, {"PLD", kNoImm},
    {"PLP", kNoImm}, {"PLX", kNoImm}, {"PLY", kNoImm}, {"REP", kImm8}, {"ROL", kNoImm},
    {"ROR", kNoImm}, {"RTI", kNoImm}, {"RTL", kNoImm}, {"RTS", kNoImm}, {"SBC", kImmM},
    {"SEC", kNoImm}, {"SED", kNoImm}, {"SEI", kNoImm}, {"SEP", kImm8}, {"STA", kNoImm},
    {"STP", kNoImm}, {"STX", kNoImm}, {"STY", kNoImm}, {"STZ", kNoImm}, {"TAX", kNoImm},
    {"TAY", kNoImm}, {"TCD", kNoImm}, {"TCS", kNoImm}, {"TDC", kNoImm}, {"TRB", kNoImm},
    {"TSB", kNoImm}, {"TSC", kNoImm}, {"TSX", kNoImm}, {"TXA", kNoImm}, {"TXS", kNoImm},
    {"TXY", kNoImm}, {"TYA", kNoImm}, {"TYX", kNoImm}, {"WAI", kNoImm}, {"WDM", kImm8},
    {"XBA", kNoImm}, {"XCE", kNoImm},
};

const Mnemonic *find_mnemonic(const std::string &s) {
  for (const Mnemonic &m : kMnemonics)
    if (s == m.name) return &m;
  return nullptr;
}

bool ident_char(char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The number of hex digits after the first '$' of s (0 when there is none).
int hex_digits(const std::string &s, size_t *at = nullptr) {
  size_t d = s.find('$');
  if (d == std::string::npos) return 0;
  size_t n = 0;
  while (d + 1 + n < s.size() && (is_hex(s[d + 1 + n]) || s[d + 1 + n] == 'n')) n++;
  if (at) *at = d + 1;
  return (int)n;
}

bool is_branch(const std::string &mn) {
  static const char *const k[] = {"BCC", "BCS", "BEQ", "BMI", "BNE", "BPL", "BRA", "BVC", "BVS"};
  for (const char *b : k)
    if (mn == b) return true;
  return false;
}

// Register widths as far as the listing tells them: 1 = 8 bits, 2 = 16 bits, 0 = not known,
// kOpen = either, as the callers of a helper differ in it (no count may depend on it).
enum { kOpen = 3 };
struct Widths {
  int m = 0, x = 0;
  // Widths the cycle counts assume where the lengths do not: those before a call (a callee
  // gives its caller's widths back), and those every path into a label or past an if agrees on.
  int call_m = 0, call_x = 0;
};

// The widths a listing knows or assumes (for the cycle counts), as plain m and x.
Widths known_widths(const Widths &w) {
  Widths k;
  k.m = w.m ? w.m : w.call_m;
  k.x = w.x ? w.x : w.call_x;
  return k;
}
// What two ways into one place agree on.
Widths join_widths(const Widths &a, const Widths &b) {
  Widths j;
  j.m = a.m == b.m ? a.m : 0;
  j.x = a.x == b.x ? a.x : 0;
  return j;
}
// Widths the cycle counts assume and the lengths do not.
Widths assumed_widths(const Widths &k) {
  Widths w;
  w.call_m = k.m;
  w.call_x = k.x;
  return w;
}
void note_widths(std::map<std::string, Widths> *into, const std::string &label, const Widths &k) {
  auto f = into->find(label);
  if (f == into->end()) (*into)[label] = k;
  else f->second = join_widths(f->second, k);
}

bool read_file(const std::string &path, std::string *out);
// The widths each routine returns with (by its entry address), as its listings leave them at
// its returns: a caller's counts after a JSR or JSL take them, so that a REP or SEP before a
// helper's return is held by what its callers count. Gathered from every file before the check
// reads any (and from the file itself for a file read alone).
std::string hex24(uint32_t a);
std::map<uint32_t, Widths> g_returns;
uint32_t g_bank = 0;       // the bank of the routine being read, for a JSR's target
bool g_has_return = false;  // the last call's callee returns widths the listings know
Widths g_last_return;
uint32_t g_last_target = 0;
// A call whose callee returns other widths than the caller's, waiting for the "Widths M..X..:"
// statement that says so before the next listing.
bool g_unstated_return = false;
std::string g_unstated_what;

// Set while a note's instructions are read: their lengths place nothing, so an immediate of a
// width not known there ("LDX #from") is taken as one byte.
bool g_lengths_free = false;

// The length of one instruction, or 0 with *err set. REP/SEP update *w.
int instruction_length(const std::string &mn, const std::string &operand, Widths *w, std::string *err) {
  const Mnemonic *m = find_mnemonic(mn);
  if (!m) {
    *err = "unknown mnemonic " + mn;
    return 0;
  }
  if (is_branch(mn)) return 2;
  if (mn == "BRL" || mn == "PER" || mn == "PEA" || mn == "MVN" || mn == "MVP") return 3;
  if (mn == "PEI") return 2;
  if (mn == "JSL" || mn == "JML") return 4;
  if (operand.empty() || operand == "A") {
    if (m->imm == kImm8) {
      *err = mn + " without an operand";
      return 0;
    }
    return mn == "JSR" || mn == "JMP" ? 3 : 1;
  }
  if (operand[0] == '#') {
    int digits = hex_digits(operand);
    if (m->imm == kNoImm) {
      *err = mn + " has no immediate form";
      return 0;
    }
    if (m->imm == kImm8) {
      if (mn == "REP" || mn == "SEP") {
        size_t at = 0;
        hex_digits(operand, &at);
        unsigned bits = (unsigned)strtoul(operand.c_str() + at, nullptr, 16);
        int v = mn == "REP" ? 2 : 1;
        if (bits & 0x20) w->m = v;
        if (bits & 0x10) w->x = v;
      }
      return 2;
    }
    // The written digits give the width and must agree with the M/X state where the listing
    // knows it (the variant's, then REP/SEP; a label, a call, PLP or an unread listing leave it
    // open); the state covers an operand written without digits.
    int known = m->imm == kImmM ? w->m : w->x;
    if (known == kOpen) known = 0;
    int written = digits == 2 ? 1 : digits == 4 ? 2 : 0;
    int size = written ? written : known;
    if (known && written && known != written) {
      *err = mn + " " + operand + " written for the other register width";
      return 0;
    }
    if (!size && g_lengths_free) size = 1;
    if (!size) {
      *err = mn + " " + operand + ": immediate of unknown width";
      return 0;
    }
    // Written digits tell the width from here on where the listing did not know it.
    if (!known) (m->imm == kImmM ? w->m : w->x) = written;
    return 1 + size;
  }
  if (operand.find(",S") != std::string::npos) return 2;
  int digits = hex_digits(operand);
  // A placeholder for the operand's kind: "dp", "abs" or "long" (with any index).
  std::string kind = operand.substr(operand[0] == '(' || operand[0] == '[' ? 1 : 0, 4);
  if (kind.rfind("dp", 0) == 0) digits = 2;
  else if (kind.rfind("abs", 0) == 0) digits = 4;
  else if (kind.rfind("long", 0) == 0) digits = 6;
  bool indirect = operand[0] == '(' || operand[0] == '[';
  if (mn == "JSR" || mn == "JMP") {
    if (digits == 4) return 3;
    if (digits == 6 && mn == "JMP" && !indirect) return 4;
    *err = mn + " " + operand + ": operand of an impossible size";
    return 0;
  }
  if (digits == 2) return 2;
  if (digits == 4) return 3;
  if (digits == 6 && !indirect) return 4;
  *err = mn + " " + operand + ": operand not understood";
  return 0;
}

// ---- 65816 cycles ----
// The cycles of an instruction are the interpreter's base count for its opcode
// (interp816_cycles_per_opcode) plus what the widths the listing knows add: one with a 16-bit
// accumulator (two for a read-modify-write of memory), one with 16-bit index registers for
// the index-width instructions and for an indexed read (abs,X, abs,Y, (dp),Y; the extra that
// zv_index_cycle leaves in the charge), one for RTI, COP and BRK in native mode (the program
// bank they pull or push; the interpreter pays it the same way). The direct-page extra, the
// page-crossing extra with 8-bit index registers, a taken branch's extra and a block move's
// later bytes are paid at run time, so the counts leave them out; a conditional branch is
// written (2) whichever way it goes (OP_BRANCH, or the code's own zv_cycle, pays the taken
// cycle).

enum Mode {
  kImp, kAcc, kImm, kDp, kDpX, kDpY, kDpInd, kDpIndX, kDpIndY, kDpLong, kDpLongY, kAbs, kAbsX, kAbsY,
  kAbsInd, kAbsIndX, kAbsLongInd, kLong, kLongX, kSr, kSrIndY, kRel, kRel16, kMove, kNoMode
};

struct Opcode {
  const char *mn;
  Mode mode;
};

// The opcode matrix: the instruction and addressing mode of each opcode byte.
const Opcode kOpcodes[256] = {
    {"BRK", kImm}, {"ORA", kDpIndX}, {"COP", kImm}, {"ORA", kSr}, {"TSB", kDp}, {"ORA", kDp}, {"ASL", kDp}, {"ORA", kDpLong},
    {"PHP", kImp}, {"ORA", kImm}, {"ASL", kAcc}, {"PHD", kImp}, {"TSB", kAbs}, {"ORA", kAbs}, {"ASL", kAbs}, {"ORA", kLong},
    {"BPL", kRel}, {"ORA", kDpIndY}, {"ORA", kDpInd}, {"ORA", kSrIndY}, {"TRB", kDp}, {"ORA", kDpX}, {"ASL", kDpX}, {"ORA", kDpLongY},
    {"CLC", kImp}, {"ORA", kAbsY}, {"INC", kAcc}, {"TCS", kImp}, {"TRB", kAbs}, {"ORA", kAbsX}, {"ASL", kAbsX}, {"ORA", kLongX},
    {"JSR", kAbs}, {"AND", kDpIndX}, {"JSL", kLong}, {"AND", kSr}, {"BIT", kDp}, {"AND", kDp}, {"ROL", kDp}, {"AND", kDpLong},
    {"PLP", kImp}, {"AND", kImm}, {"ROL", kAcc}, {"PLD", kImp}, {"BIT", kAbs}, {"AND", kAbs}, {"ROL", kAbs}, {"AND", kLong},
    {"BMI", kRel}, {"AND", kDpIndY}, {"AND", kDpInd}, {"AND", kSrIndY}, {"BIT", kDpX}, {"AND", kDpX}, {"ROL", kDpX}, {"AND", kDpLongY},
    {"SEC", kImp}, {"AND", kAbsY}, {"DEC", kAcc}, {"TSC", kImp}, {"BIT", kAbsX}, {"AND", kAbsX}, {"ROL", kAbsX}, {"AND", kLongX},
    {"RTI", kImp}, {"EOR", kDpIndX}, {"WDM", kImm}, {"EOR", kSr}, {"MVP", kMove}, {"EOR", kDp}, {"LSR", kDp}, {"EOR", kDpLong},
    {"PHA", kImp}, {"EOR", kImm}, {"LSR", kAcc}, {"PHK", kImp}, {"JMP", kAbs}, {"EOR", kAbs}, {"LSR", kAbs}, {"EOR", kLong},
    {"BVC", kRel}, {"EOR", kDpIndY}, {"EOR", kDpInd}, {"EOR", kSrIndY}, {"MVN", kMove}, {"EOR", kDpX}, {"LSR", kDpX}, {"EOR", kDpLongY},
    {"CLI", kImp}, {"EOR", kAbsY}, {"PHY", kImp}, {"TCD", kImp}, {"JML", kLong}, {"EOR", kAbsX}, {"LSR", kAbsX}, {"EOR", kLongX},
    {"RTS", kImp}, {"ADC", kDpIndX}, {"PER", kRel16}, {"ADC", kSr}, {"STZ", kDp}, {"ADC", kDp}, {"ROR", kDp}, {"ADC", kDpLong},
    {"PLA", kImp}, {"ADC", kImm}, {"ROR", kAcc}, {"RTL", kImp}, {"JMP", kAbsInd}, {"ADC", kAbs}, {"ROR", kAbs}, {"ADC", kLong},
    {"BVS", kRel}, {"ADC", kDpIndY}, {"ADC", kDpInd}, {"ADC", kSrIndY}, {"STZ", kDpX}, {"ADC", kDpX}, {"ROR", kDpX}, {"ADC", kDpLongY},
    {"SEI", kImp}, {"ADC", kAbsY}, {"PLY", kImp}, {"TDC", kImp}, {"JMP", kAbsIndX}, {"ADC", kAbsX}, {"ROR", kAbsX}, {"ADC", kLongX},
    {"BRA", kRel}, {"STA", kDpIndX}, {"BRL", kRel16}, {"STA", kSr}, {"STY", kDp}, {"STA", kDp}, {"STX", kDp}, {"STA", kDpLong},
    {"DEY", kImp}, {"BIT", kImm}, {"TXA", kImp}, {"PHB", kImp}, {"STY", kAbs}, {"STA", kAbs}, {"STX", kAbs}, {"STA", kLong},
    {"BCC", kRel}, {"STA", kDpIndY}, {"STA", kDpInd}, {"STA", kSrIndY}, {"STY", kDpX}, {"STA", kDpX}, {"STX", kDpY}, {"STA", kDpLongY},
    {"TYA", kImp}, {"STA", kAbsY}, {"TXS", kImp}, {"TXY", kImp}, {"STZ", kAbs}, {"STA", kAbsX}, {"STZ", kAbsX}, {"STA", kLongX},
    {"LDY", kImm}, {"LDA", kDpIndX}, {"LDX", kImm}, {"LDA", kSr}, {"LDY", kDp}, {"LDA", kDp}, {"LDX", kDp}, {"LDA", kDpLong},
    {"TAY", kImp}, {"LDA", kImm}, {"TAX", kImp}, {"PLB", kImp}, {"LDY", kAbs}, {"LDA", kAbs}, {"LDX", kAbs}, {"LDA", kLong},
    {"BCS", kRel}, {"LDA", kDpIndY}, {"LDA", kDpInd}, {"LDA", kSrIndY}, {"LDY", kDpX}, {"LDA", kDpX}, {"LDX", kDpY}, {"LDA", kDpLongY},
    {"CLV", kImp}, {"LDA", kAbsY}, {"TSX", kImp}, {"TYX", kImp}, {"LDY", kAbsX}, {"LDA", kAbsX}, {"LDX", kAbsY}, {"LDA", kLongX},
    {"CPY", kImm}, {"CMP", kDpIndX}, {"REP", kImm}, {"CMP", kSr}, {"CPY", kDp}, {"CMP", kDp}, {"DEC", kDp}, {"CMP", kDpLong},
    {"INY", kImp}, {"CMP", kImm}, {"DEX", kImp}, {"WAI", kImp}, {"CPY", kAbs}, {"CMP", kAbs}, {"DEC", kAbs}, {"CMP", kLong},
    {"BNE", kRel}, {"CMP", kDpIndY}, {"CMP", kDpInd}, {"CMP", kSrIndY}, {"PEI", kDpInd}, {"CMP", kDpX}, {"DEC", kDpX}, {"CMP", kDpLongY},
    {"CLD", kImp}, {"CMP", kAbsY}, {"PHX", kImp}, {"STP", kImp}, {"JML", kAbsLongInd}, {"CMP", kAbsX}, {"DEC", kAbsX}, {"CMP", kLongX},
    {"CPX", kImm}, {"SBC", kDpIndX}, {"SEP", kImm}, {"SBC", kSr}, {"CPX", kDp}, {"SBC", kDp}, {"INC", kDp}, {"SBC", kDpLong},
    {"INX", kImp}, {"SBC", kImm}, {"NOP", kImp}, {"XBA", kImp}, {"CPX", kAbs}, {"SBC", kAbs}, {"INC", kAbs}, {"SBC", kLong},
    {"BEQ", kRel}, {"SBC", kDpIndY}, {"SBC", kDpInd}, {"SBC", kSrIndY}, {"PEA", kAbs}, {"SBC", kDpX}, {"INC", kDpX}, {"SBC", kDpLongY},
    {"SED", kImp}, {"SBC", kAbsY}, {"PLX", kImp}, {"XCE", kImp}, {"JSR", kAbsIndX}, {"SBC", kAbsX}, {"INC", kAbsX}, {"SBC", kLongX},
};

bool mn_in(const std::string &mn, const char *const *list) {
  for (; *list; list++)
    if (mn == *list) return true;
  return false;
}

// The addressing mode of an operand as a listing writes it ("$52", "$0B20,X", "($26),Y",
// "[$04],Y", "$03,S", "#$30", "A", or the kinds "dp", "abs", "long").
Mode operand_mode(const std::string &mn, const std::string &operand) {
  if (is_branch(mn)) return kRel;
  if (mn == "BRL" || mn == "PER") return kRel16;
  if (mn == "MVN" || mn == "MVP") return kMove;
  if (mn == "PEA") return kAbs;
  if (mn == "PEI") return kDpInd;
  if (mn == "JSL" || mn == "JML") {
    if (operand[0] == '[' || operand[0] == '(') return kAbsLongInd;
    return kLong;
  }
  static const char *const kAccForms[] = {"ASL", "LSR", "ROL", "ROR", "INC", "DEC", nullptr};
  if (operand.empty() && (mn == "JMP" || mn == "JSR")) return kAbs;  // the target left out
  if (operand.empty()) return mn_in(mn, kAccForms) ? kAcc : kImp;
  if (operand == "A") return kAcc;
  if (operand[0] == '#') return kImm;
  std::string o = operand;
  for (char &c : o) c = (char)toupper((unsigned char)c);
  auto ends = [&](const char *t) { return o.size() >= strlen(t) && o.compare(o.size() - strlen(t), strlen(t), t) == 0; };
  if (ends(",S),Y")) return kSrIndY;
  if (ends(",S")) return kSr;
  int digits = hex_digits(operand);
  std::string kind = operand.substr(operand[0] == '(' || operand[0] == '[' ? 1 : 0, 4);
  if (kind.rfind("dp", 0) == 0) digits = 2;
  else if (kind.rfind("abs", 0) == 0) digits = 4;
  else if (kind.rfind("long", 0) == 0) digits = 6;
  if (mn == "JMP" || mn == "JSR") {
    if (o.empty()) return kAbs;
    if (o[0] == '[') return kAbsLongInd;
    if (o[0] == '(') return ends(",X)") ? kAbsIndX : kAbsInd;
    return digits == 6 ? kLong : kAbs;
  }
  if (o[0] == '[') return ends(",Y") ? kDpLongY : kDpLong;
  if (o[0] == '(') return ends(",X)") ? kDpIndX : ends("),Y") ? kDpIndY : kDpInd;
  bool x = ends(",X"), y = ends(",Y");
  if (digits == 2) return x ? kDpX : y ? kDpY : kDp;
  if (digits == 4) return x ? kAbsX : y ? kAbsY : kAbs;
  if (digits == 6) return x ? kLongX : y ? kNoMode : kLong;
  return kNoMode;
}

// The opcode of an instruction in a mode, or -1 when there is none.
int opcode_of(const std::string &mn, Mode mode) {
  std::string m = mn == "JMP" && (mode == kLong || mode == kAbsLongInd) ? "JML" : mn;
  for (int op = 0; op < 256; op++)
    if (m == kOpcodes[op].mn && kOpcodes[op].mode == mode) return op;
  return -1;
}

// The cycles an instruction costs at widths w, where a width the listing does not know
// gives both values: *lo and *hi (equal when the count is known). False with *err when the
// instruction has no such form.
bool instruction_cycles(const std::string &mn, const std::string &operand, Widths w, int *lo, int *hi,
                        std::string *err, int *open_extra = nullptr) {
  Mode mode = operand_mode(mn, operand);
  int op = mode == kNoMode ? -1 : opcode_of(mn, mode);
  if (op < 0) {
    *err = mn + (operand.empty() ? "" : " " + operand) + ": no such instruction form";
    return false;
  }
  int base = interp816_cycles_per_opcode[op];
  if (!w.m) w.m = w.call_m;
  if (!w.x) w.x = w.call_x;
  static const char *const kAccOps[] = {"ADC", "AND", "BIT", "CMP", "EOR", "LDA", "ORA", "SBC", "STA", "STZ",
                                        "PHA", "PLA", nullptr};
  static const char *const kRmwOps[] = {"ASL", "LSR", "ROL", "ROR", "INC", "DEC", "TSB", "TRB", nullptr};
  static const char *const kIndexOps[] = {"LDX", "LDY", "CPX", "CPY", "STX", "STY", "PHX", "PHY", "PLX", "PLY", nullptr};
  static const char *const kReads[] = {"ADC", "AND", "BIT", "CMP", "EOR", "LDA", "ORA", "SBC", "LDX", "LDY", nullptr};
  int m_extra = 0, x_extra = 0;
  if (mn_in(mn, kAccOps)) m_extra = 1;
  else if (mn_in(mn, kRmwOps) && mode != kAcc && mode != kImp) m_extra = 2;
  if (mn_in(mn, kIndexOps)) x_extra = 1;
  if (mn_in(mn, kReads) && (mode == kAbsX || mode == kAbsY || mode == kDpIndY)) x_extra += 1;
  // Native mode (which the listings count): RTI pulls the program bank, COP and BRK push it.
  if (mn == "RTI" || mn == "COP" || mn == "BRK") base += 1;
  // A width the helper's callers differ in: the count is written for 8 bits, and what 16 bits
  // add goes to the charge's choice by the width.
  int open = 0;
  if (w.m == kOpen) open += m_extra, w.m = 1;
  if (w.x == kOpen) open += x_extra, w.x = 1;
  if (open_extra) *open_extra = open;
  *lo = *hi = base;
  if (m_extra) {
    if (w.m == 2) *lo += m_extra;
    if (w.m != 1) *hi += m_extra;
  }
  if (x_extra) {
    if (w.x == 2) *lo += x_extra;
    if (w.x != 1) *hi += x_extra;
  }
  return true;
}

// ---- the source model ----

struct Instr {
  std::string mn, operand;
  uint32_t offset = 0;  // from the block's start
  int length = 0;
  Widths w;             // the widths the listing knows before it
  // The cycle count written after it, for it and the `run - 1` instructions before it that
  // have none of their own (-1 when the count comes later).
  int written = -1, run = 1;
  std::string written_text;
  // The last instruction of one pass of a repeated group "K x (...)": a branch there is the
  // back branch of a loop of K passes, whose every way runs the same instructions.
  bool closes_group = false;
  // Copies of a repeated instruction or group: the pass (0 for the first) and which repetition;
  // code may do the passes after the first in a loop.
  int pass = 0, repeat_id = 0;
};

// A code point that names an address: a block head, a call, jump, return or block move.
struct Site {
  enum Kind { kBlockHead, kJsr, kJsl, kRts, kRtl, kJmp, kMove, kEnter } kind;
  bool yields = false;   // a deadline point at the address (or, for calls, at the return site)
  bool literal = true;   // written as a number
  uint32_t addr = 0;
  int line = 0;
};

struct ListingBlock {
  int line = 0;
  bool has_header = false;
  uint32_t header = 0;
  bool estimate = false;  // marked, or following a marked block without an address of its own
  bool marked = false;    // marked itself: its instructions are worked out from described steps
  bool has_instrs = false;
  std::vector<Instr> instrs;
  size_t run_from = 0;       // the first instruction no written count covers yet
  bool has_total = false;    // " = N" written
  int total = 0;
  int parts = 0;             // " = N + P": what parts listed elsewhere add to the total
  // "(charged at $ADDR by the callers)": a shared tail whose callers charge it, each in a block
  // at that address
  bool callers_charge = false;
  uint32_t callers_at = 0;
  int total_line = 0;
  // The charge the code gives the block (the first ZV_CHARGE, ZV_BLOCK, ZV_BLOCK_WATCH,
  // zv_charge or loop_head after the listing): its value when it is a sum of numbers.
  bool has_charge = false, charge_literal = false;
  int charge = 0, charge_alt = 0, charge_line = 0;  // alt: at the other width, where it is not known
  std::string charge_text;
  // A charge that is not the listing's total says so: "charged N: <why>", after the total or
  // in a comment between the listing and its charge.
  bool states_charge = false;
  int stated_charge = 0;
  std::string stated_expr;  // for a charge the code works out: its expression
  bool code_after = false;   // a code line follows it before the next listing
  std::vector<std::string> code;  // the code lines after it, up to the next listing
  std::string text;               // the listing's text and the comment lines after it
  bool inline_listing = false;    // written after code on its line
  uint32_t length = 0;
  std::vector<Site> sites;
  bool breaks_after = false;  // a goto / return in the code after the block
  bool after_entry = false;   // first block after the entry
  bool charged = false;       // its charge has been seen
  int depth = 0;              // brace level in the body
  bool head_fixed = false;    // its start is named (an address in brackets, or the entry)
  uint32_t entry = 0;
  // resolved
  bool resolved = false;
  uint32_t addr = 0;
  bool fixed = false;
};

// A stated charge, "charged N: <why>" or "charged (<expr>): <why>", and what its reason names:
// the instructions of the way it charges or the listings whose totals it adds (see cost_note).
struct Note {
  int line = 0;
  int n = -1;            // -1 for a charge the code works out
  std::string expr, why;
  Widths w;              // the widths known where it stands
};

struct Routine {
  std::string file, name;
  std::vector<Note> notes;
  int line = 0;
  std::vector<ListingBlock> blocks;
  std::vector<Site> loose;  // sites before the first listing
  bool entered = false;
  uint32_t entry = 0;
  bool helper_unstated = false;  // a helper without a variant suffix that states no entry widths
};

struct Report {
  std::vector<std::string> errors;
  // Charges in the code that no listing accounts for (nor a "charged N: <why>" note), and
  // helpers without a variant suffix that do not state their entry widths.
  std::vector<std::string> unpaired, unstated;
  size_t real_estimates = 0;  // charges that differ from their listing's total, with the reason
  std::vector<std::string> cycles;  // counts, totals and charges that differ from the 65816 sums
  std::vector<std::string> unread;  // estimates the check could not read (reported, not failed)
  // Charges over more than one way: a conditional branch before the last instruction of the
  // listings one charge pays for.
  std::vector<std::string> ways;
  // Calls whose callee returns other widths than the caller's listings say after them.
  std::vector<std::string> returns;
  // Indexed reads with an 8-bit index whose page-crossing cycle is neither paid nor ruled out.
  std::vector<std::string> pages;
  size_t index_reads = 0, index_paid = 0, index_held = 0;
  // Notes and named cycle counts whose reason does not cost what they charge.
  std::vector<std::string> notes;
  size_t notes_costed = 0, notes_seen = 0;
  // Blocks whose code does other operations than their listing's, and the figures.
  std::vector<std::string> ops;
  size_t ops_compared = 0, ops_matched = 0, ops_opaque = 0;
  void add(const std::string &file, int line, const std::string &msg) { errors.push_back(where(file, line) + msg); }
  void add_cycles(const std::string &file, int line, const std::string &msg) {
    cycles.push_back(where(file, line) + msg);
  }
  static std::string where(const std::string &file, int line) {
    char b[64];
    snprintf(b, sizeof b, ":%d: ", line);
    return file + b;
  }
};

std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> split_ws(const std::string &s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') j++;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool is_cycles_token(const std::string &t) { return t.size() > 1 && t[0] == '(' && t[1] >= '0' && t[1] <= '9'; }
bool is_repeat_token(const std::string &t) {
  return t.size() > 1 && t[0] == 'x' && strspn(t.c_str() + 1, "0123456789") == t.size() - 1;
}

// Where the total " = N" of a listing text starts (npos when there is none): the last one,
// so that the sums of parts written inside a listing stay in it.
size_t total_at(const std::string &text) {
  size_t p = 0, last = std::string::npos;
  while ((p = text.find("= ", p)) != std::string::npos) {
    size_t d = p + 2;
    while (d < text.size() && text[d] >= '0' && text[d] <= '9') d++;
    bool in_parens = d < text.size() && text[d] == ')';  // "(D = 0)": a remark
    if (d > p + 2 && (p == 0 || text[p - 1] == ' ') && !in_parens) last = p;
    p += 2;
  }
  return last;
}

// A stated charge "charged N: <why>" in t, or for a charge the code works out,
// "charged (<the charge's expression>): <why>"; false when t states none (or gives no reason).
bool stated_charge(const std::string &t, int *n, std::string *expr = nullptr, std::string *why = nullptr) {
  for (size_t p = t.find("charged "); p != std::string::npos; p = t.find("charged ", p + 8)) {
    if (p > 0 && ident_char(t[p - 1])) continue;
    const char *c = t.c_str() + p + 8;
    char *end = nullptr;
    std::string e;
    if (*c == '(') {
      int depth = 0;
      const char *q = c;
      for (; *q; q++) {
        depth += *q == '(' ? 1 : *q == ')' ? -1 : 0;
        if (!depth) break;
      }
      if (!*q) continue;
      e = std::string(c + 1, q);
      end = (char *)q + 1;
      *n = -1;
    } else {
      long v = strtol(c, &end, 10);
      if (end == c) continue;
      *n = (int)v;
    }
    if (*end != ':' || trim(std::string(end + 1)).empty()) continue;
    if (expr) *expr = e;
    if (why) *why = trim(std::string(end + 1));
    return true;
  }
  return false;
}

// A comment text that opens a listing: an address in brackets, an instruction with cycles,
// or a repeated group "K x (...)".
bool opens_listing(const std::string &text) {
  if (text.rfind("[$", 0) == 0) return true;
  if (text.rfind("est. ", 0) == 0) return opens_listing(text.substr(5));
  std::vector<std::string> t = split_ws(text);
  if (t.size() >= 3 && strspn(t[0].c_str(), "0123456789") == t[0].size() && t[1] == "x" &&
      ((t[2][0] == '(' && find_mnemonic(t[2].substr(1))) || find_mnemonic(t[2])))
    return true;
  if (t.empty() || t[0].size() != 3 || !find_mnemonic(t[0])) return false;
  for (size_t i = 1; i < t.size() && i < 4; i++)
    if (is_cycles_token(t[i])) return true;
  return false;
}

// The value of a written cycle count "(5)", "(4+1)", "(7 native, 6 emulation)": the sum
// it opens with.
int written_count(const std::string &text) {
  const char *p = text.c_str() + 1;
  int sum = 0;
  for (;;) {
    char *end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p) break;
    sum += (int)v;
    if (*end != '+') break;
    p = end + 1;
  }
  return sum;
}

bool is_count_token(const std::string &t) { return !t.empty() && strspn(t.c_str(), "0123456789") == t.size(); }

// Reads the instructions of t from t[*i] on, a repeated group "K x (...)" K times, and
// appends them to b from offset *off.
bool parse_instrs(const std::vector<std::string> &t, size_t *i, ListingBlock *b, uint32_t *off,
                  Widths *w, std::string *err) {
  while (*i < t.size()) {
    // "K x (MN ... (c))": a group of instructions K times.
    if (is_count_token(t[*i]) && *i + 2 < t.size() && t[*i + 1] == "x" && t[*i + 2][0] == '(') {
      int k = atoi(t[*i].c_str());
      std::vector<std::string> g;
      size_t j = *i + 2;
      bool closed = false;
      for (; j < t.size(); j++) {
        std::string tok = t[j];
        if (j == *i + 2) tok = tok.substr(1);
        if (tok.size() > 2 && tok.compare(tok.size() - 2, 2, "))") == 0) {
          g.push_back(tok.substr(0, tok.size() - 1));
          closed = true;
          break;
        }
        g.push_back(tok);
      }
      if (!closed) {
        *err = "repeated group not closed";
        return false;
      }
      static int repeats = 0;
      int id = ++repeats;
      for (int r = 0; r < k; r++) {
        size_t gi = 0, before = b->instrs.size();
        if (!parse_instrs(g, &gi, b, off, w, err)) return false;
        if (b->instrs.size() > before) b->instrs.back().closes_group = true;
        for (size_t q = before; q < b->instrs.size(); q++)
          if (!b->instrs[q].repeat_id) b->instrs[q].pass = r, b->instrs[q].repeat_id = id;
      }
      *i = j + 1;
      continue;
    }
    if (t[*i] == "=" && *i + 1 < t.size() && is_count_token(t[*i + 1])) {  // a sum of parts
      *i += 2;
      continue;
    }
    if (t[*i] == "then") {  // "... = 6; then LDA ..."
      (*i)++;
      continue;
    }
    // "K x MN operand (c)": the instruction K times, c for all of them.
    int times = 1;
    if (is_count_token(t[*i]) && *i + 2 < t.size() && t[*i + 1] == "x" && find_mnemonic(t[*i + 2])) {
      times = atoi(t[*i].c_str());
      *i += 2;
    }
    Instr in;
    in.mn = t[(*i)++];
    if (!find_mnemonic(in.mn)) {
      *err = "'" + in.mn + "' is not an instruction";
      return false;
    }
    int repeat = times;
    std::vector<std::string> operands;  // "STZ $47 $48 $49 (9)": one instruction for each
    if (*i < t.size() && !is_cycles_token(t[*i]) && !is_repeat_token(t[*i]) && t[*i] != "x" && !find_mnemonic(t[*i]))
      in.operand = t[(*i)++];
    while (!in.operand.empty() && in.operand[0] == '$' && *i < t.size() && t[*i][0] == '$')
      operands.push_back(t[(*i)++]);
    if (!operands.empty()) {
      operands.insert(operands.begin(), in.operand);
      repeat = (int)operands.size();
    }
    if (*i < t.size() && is_repeat_token(t[*i])) repeat = atoi(t[(*i)++].c_str() + 1);
    else if (*i + 1 < t.size() && t[*i] == "x" && is_count_token(t[*i + 1])) {
      repeat = atoi(t[*i + 1].c_str());
      *i += 2;
    }
    bool has_count = false, per_copy = repeat == 1;
    std::string count;
    if (*i < t.size() && find_mnemonic(t[*i])) {
      // cycles written once for a run of one-byte instructions
    } else if (*i >= t.size() || !is_cycles_token(t[*i])) {
      *err = in.mn + ": no cycle count";
      return false;
    } else {
      // A cycle count may run over several words: "(7 native, 6 emulation)".
      has_count = true;
      count = t[*i];
      while (t[*i].back() != ')' && *i + 1 < t.size()) count += " " + t[++*i];
      (*i)++;
      if (*i + 1 < t.size() && t[*i] == "x" && is_count_token(t[*i + 1])) {  // "(2) x 4"
        repeat = atoi(t[*i + 1].c_str());
        per_copy = true;
        *i += 2;
      }
    }
    const size_t first = b->instrs.size();
    static int single_repeats = 0;
    int id = repeat > 1 ? --single_repeats : 0;
    for (int r = 0; r < repeat; r++) {
      if (!operands.empty()) in.operand = operands[r];
      in.pass = r;
      in.repeat_id = id;
      in.offset = *off;
      in.w = *w;
      in.length = instruction_length(in.mn, in.operand, w, err);
      if (!in.length) return false;
      // An immediate's digits give a width the callers differ in for the instruction itself.
      if (in.w.m == kOpen && w->m != kOpen) in.w.m = w->m;
      if (in.w.x == kOpen && w->x != kOpen) in.w.x = w->x;
      // PLP, and a callee, may leave other widths.
      if (in.mn == "PLP") *w = Widths{};
      if (in.mn == "JSR" || in.mn == "JSL") {
        Widths before = *w;
        *w = Widths{};
        w->call_m = before.m ? before.m : before.call_m;
        w->call_x = before.x ? before.x : before.call_x;
        // The callee's widths at its returns, where its listings tell them.
        size_t at = 0;
        int digits = hex_digits(in.operand, &at);
        g_has_return = false;
        if (!in.operand.empty() && in.operand[0] == '$' && (digits == 4 || digits == 6)) {
          uint32_t t = (uint32_t)strtoul(in.operand.c_str() + at, nullptr, 16);
          if (digits == 4) t |= g_bank & 0xFF0000u;
          auto f = g_returns.find(t);
          if (f != g_returns.end() && (f->second.m || f->second.x)) {
            if (f->second.m) w->call_m = f->second.m;
            if (f->second.x) w->call_x = f->second.x;
            g_has_return = true;
            g_last_return = f->second;
            g_last_target = t;
            int bm = before.m ? before.m : before.call_m, bx = before.x ? before.x : before.call_x;
            auto differs = [](int caller, int callee) { return caller && caller != kOpen && callee && caller != callee; };
            if (differs(bm, f->second.m) || differs(bx, f->second.x)) {
              auto wn = [](int v) { return v == 1 ? "1" : v == 2 ? "0" : "?"; };
              g_unstated_return = true;
              g_unstated_what = "the call of " + hex24(t) + " returns M" + wn(f->second.m) + "X" + wn(f->second.x) +
                                " by its listings, not the caller's M" + wn(bm) + "X" + wn(bx) +
                                ", and no \"Widths M" + wn(f->second.m ? f->second.m : bm) + "X" +
                                wn(f->second.x ? f->second.x : bx) + ": <why>\" says so after it";
            }
          }
        }
      }
      *off += (uint32_t)in.length;
      b->instrs.push_back(in);
    }
    if (has_count) {
      // "(c)" after "MN xN" counts all N; "(c) x N" each of them.
      int value = written_count(count);
      for (size_t k = per_copy ? first : b->instrs.size() - 1; k < b->instrs.size(); k++) {
        Instr &c = b->instrs[k];
        c.written = value;
        c.written_text = count;
        c.run = (int)(k + 1 - (k == first || !per_copy ? b->run_from : k));
      }
      b->run_from = b->instrs.size();
    }
  }
  return true;
}

// Parses the instruction text of one listing into b; false with *err on a text it cannot read.
bool parse_listing(const std::string &text, ListingBlock *b, Widths *w, std::string *err) {
  size_t eq = total_at(text);
  std::string body = text.substr(0, eq);
  std::string tail = eq == std::string::npos ? "" : text.substr(eq);
  if (text.find("estimate") != std::string::npos || text.find("est.") != std::string::npos)
    b->estimate = b->marked = true;
  if (body.rfind("est. ", 0) == 0) body = body.substr(5);
  // "[ASL A (2)]" in an estimate: instructions on the way a branch may skip, charged on their
  // own there; the listing's counts and total leave them out.
  if (b->marked)
    for (size_t o = body.find('['); o != std::string::npos; o = body.find('[', o)) {
      size_t c = body.find(']', o);
      if (body.compare(o, 2, "[$") == 0 || c == std::string::npos) {
        o++;
        continue;
      }
      body.erase(o, c + 1 - o);
    }
  std::string clean = body;
  for (size_t k = 0; k < clean.size(); k++)
    if (clean[k] == ';' || (clean[k] == ',' && (k + 1 == clean.size() || clean[k + 1] == ' '))) clean[k] = ' ';
  std::vector<std::string> t = split_ws(clean);
  size_t i = 0;
  if (!t.empty() && t[0].rfind("[$", 0) == 0) {
    size_t close = t[0].find(']');
    if (close == std::string::npos) {
      *err = "address not closed";
      return false;
    }
    b->has_header = true;
    b->header = (uint32_t)strtoul(t[0].c_str() + 2, nullptr, 16);
    i = 1;
    if (i < t.size() && t[i] == "est.") i++;  // "[$9E2B] est. LDA ..."
  }
  if (eq != std::string::npos) {
    char *end = nullptr;
    long v = strtol(text.c_str() + eq + 2, &end, 10);
    b->has_total = end != text.c_str() + eq + 2;
    b->total = (int)v;
    // "= 18 + 47 (...)": the counts sum to the first term, and the listing with its named
    // parts (listed elsewhere) totals the sum.
    while (b->has_total && end[0] == ' ' && end[1] == '+' && end[2] == ' ') {
      char *next = nullptr;
      long part = strtol(end + 3, &next, 10);
      if (next == end + 3) break;
      b->parts += (int)part;
      end = next;
    }
    b->states_charge = stated_charge(tail, &b->stated_charge, &b->stated_expr);
    size_t by = tail.find("(charged at $");
    if (by != std::string::npos && tail.find(" by the callers)", by) != std::string::npos) {
      b->callers_charge = true;
      b->callers_at = (uint32_t)strtoul(tail.c_str() + by + 13, nullptr, 16);
    }
  }
  uint32_t off = 0;
  bool ok = parse_instrs(t, &i, b, &off, w, err);
  // An immediate's digits that contradict an assumed width show the assumption wrong for the
  // instructions before it that had only that assumption.
  for (size_t k = 0; ok && k < b->instrs.size(); k++) {
    const Instr &in = b->instrs[k];
    const Mnemonic *m = find_mnemonic(in.mn);
    int digits = in.operand[0] == '#' ? hex_digits(in.operand) : 0;
    if (!m || (digits != 2 && digits != 4) || (m->imm != kImmM && m->imm != kImmX)) continue;
    int written = digits == 2 ? 1 : 2;
    bool acc = m->imm == kImmM;
    if ((acc ? in.w.m : in.w.x) || (acc ? in.w.call_m : in.w.call_x) == written) continue;
    for (size_t j = k + 1; j-- > 0;) {
      Instr &p = b->instrs[j];
      if (acc ? p.w.m : p.w.x) break;
      (acc ? p.w.call_m : p.w.call_x) = 0;
    }
  }
  b->has_instrs = ok && !b->instrs.empty();
  b->length = off;
  return ok;
}

uint32_t parse_number(const std::string &s, bool *ok) {
  std::string v = trim(s);
  char *end = nullptr;
  unsigned long n = strtoul(v.c_str(), &end, 0);
  *ok = !v.empty() && end && *end == 0;
  return (uint32_t)n;
}

// The argument list of the macro call at p (p at its opening parenthesis).
std::vector<std::string> macro_args(const std::string &s, size_t p) {
  std::vector<std::string> args;
  int depth = 0;
  std::string cur;
  for (size_t i = p; i < s.size(); i++) {
    char c = s[i];
    if (c == '(') {
      if (depth++ == 0) continue;
    } else if (c == ')') {
      if (--depth == 0) {
        args.push_back(cur);
        return args;
      }
    } else if (c == ',' && depth == 1) {
      args.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  args.push_back(cur);
  return args;
}

struct MacroForm {
  const char *name;
  Site::Kind kind;
  int arg;   // the argument holding the address
  bool yields;
};

const MacroForm kForms[] = {
    {"ZV_ENTER_INTERPRETED_IN_SCHEDULER", Site::kEnter, 0, true},
    {"ZV_ENTER", Site::kEnter, 0, true},
    {"zv_enter", Site::kEnter, 3, true},
    {"ZV_BLOCK", Site::kBlockHead, 0, true},
    {"ZV_JSR_WATCH", Site::kJsr, 0, false},
    {"ZV_JSL_WATCH", Site::kJsl, 0, false},
    {"ZV_JSR_INTERPRETED_WATCH", Site::kJsr, 0, false},
    {"ZV_JSR_INTERPRETED", Site::kJsr, 0, true},
    {"ZV_JSL_INTERPRETED", Site::kJsl, 0, true},
    {"ZV_JSR", Site::kJsr, 0, true},
    {"ZV_JSL", Site::kJsl, 0, true},
    {"ZV_RTS", Site::kRts, 0, false},
    {"ZV_RTL", Site::kRtl, 0, false},
    {"ZV_JMP_COMPUTED", Site::kJmp, 0, false},
    {"ZV_JMP", Site::kJmp, 0, false},
    {"ZV_MVN_WATCH", Site::kMove, 0, false},
    {"ZV_MVP_WATCH", Site::kMove, 0, false},
    {"ZV_MVN", Site::kMove, 0, true},
    {"ZV_MVP", Site::kMove, 0, true},
    {"zv_return", Site::kRts, 3, false},
};


// Whether a call of `name` starts at p of code (not inside a longer name).
bool call_at(const std::string &code, size_t p, const char *name) {
  size_t n = strlen(name);
  return (p == 0 || !ident_char(code[p - 1])) && code.compare(p, n, name) == 0 && p + n < code.size() &&
         code[p + n] == '(';
}

// The address-naming macros of one code line, in order.
std::vector<Site> line_sites(const std::string &code, int line) {
  std::vector<Site> out;
  for (size_t p = 0; p < code.size(); p++) {
    for (const MacroForm &f : kForms) {
      size_t n = strlen(f.name);
      if (!call_at(code, p, f.name)) continue;
      std::vector<std::string> a = macro_args(code, p + n);
      Site s;
      s.kind = f.kind;
      s.yields = f.yields;
      s.line = line;
      if ((int)a.size() <= f.arg) break;
      if (f.kind == Site::kRts && !strcmp(f.name, "zv_return")) {
        if (trim(a[2]) == "3") s.kind = Site::kRtl;
        if (trim(a[0]) != "ctx") break;  // the template's own definition
      }
      if (f.kind == Site::kEnter && !strcmp(f.name, "zv_enter") && trim(a[0]) != "ctx") break;
      bool ok = false;
      s.addr = parse_number(a[f.arg], &ok);
      s.literal = ok;
      out.push_back(s);
      p += n;
      break;
    }
  }
  return out;
}

bool mn_matches(Site::Kind k, const std::string &mn) {
  switch (k) {
    case Site::kJsr: return mn == "JSR";
    case Site::kJsl: return mn == "JSL";
    case Site::kRts: return mn == "RTS";
    case Site::kRtl: return mn == "RTL";
    case Site::kJmp: return mn == "JMP" || mn == "JML" || mn == "BRA" || mn == "BRL";
    case Site::kMove: return mn == "MVN" || mn == "MVP";
    default: return false;
  }
}

bool ends_flow(const std::string &mn) {
  return mn == "RTS" || mn == "RTL" || mn == "RTI" || mn == "BRA" || mn == "BRL" || mn == "JMP" ||
         mn == "JML";
}

const char *kind_name(Site::Kind k) {
  static const char *const n[] = {"block head", "JSR", "JSL", "RTS", "RTL", "jump", "block move", "entry"};
  return n[k];
}

std::string hex24(uint32_t a) {
  char b[16];
  snprintf(b, sizeof b, "$%02X:%04X", (unsigned)(a >> 16) & 0xFF, (unsigned)a & 0xFFFF);
  return b;
}

// The charge argument of the first block charge on a code line; false when there is none.
bool find_charge(const std::string &code, std::string *arg) {
  static const struct {
    const char *name;
    int arg;
  } kCharges[] = {{"ZV_CHARGE", 0}, {"ZV_BLOCK", 1}, {"ZV_BLOCK_WATCH", 0}, {"zv_charge", 1}, {"loop_head", 1}};
  for (size_t p = 0; p < code.size(); p++) {
    for (const auto &c : kCharges) {
      if (!call_at(code, p, c.name)) continue;
      std::vector<std::string> a = macro_args(code, p + strlen(c.name));
      if ((int)a.size() <= c.arg || (c.arg == 1 && trim(a[0]) != "ctx" && strcmp(c.name, "ZV_BLOCK") != 0))
        return false;
      *arg = trim(a[c.arg]);
      return true;
    }
  }
  return false;
}

// The value of a charge written as numbers with +, - and *; false for anything else.
bool eval_sum(const std::string &text, int *value) {
  struct Parser {
    const char *p;
    bool ok = true;
    void ws() { while (*p == ' ') p++; }
    int atom() {
      ws();
      if (*p == '(') {
        p++;
        int v = sum();
        ws();
        if (*p != ')') ok = false;
        else p++;
        return v;
      }
      if (*p < '0' || *p > '9') {
        ok = false;
        return 0;
      }
      int v = 0;
      while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
      return v;
    }
    int product() {
      int v = atom();
      for (ws(); *p == '*'; ws()) p++, v *= atom();
      return v;
    }
    int sum() {
      int v = product();
      for (ws(); *p == '+' || *p == '-'; ws()) {
        char o = *p++;
        int r = product();
        v = o == '+' ? v + r : v - r;
      }
      return v;
    }
  } ps{text.c_str()};
  *value = ps.sum();
  ps.ws();
  return ps.ok && *ps.p == 0;
}

// The entry widths a comment states for a helper without a variant suffix: "Entry widths
// M1X0" (1 = 8 bits, 0 = 16 bits, * = either, as its callers differ). False when it states none.
bool stated_entry_widths(const std::string &comment, Widths *w) {
  size_t p = comment.find("Entry widths M");
  if (p == std::string::npos) return false;
  const char *c = comment.c_str() + p + strlen("Entry widths ");
  auto width = [](char v) { return v == '1' ? 1 : v == '0' ? 2 : v == '*' ? (int)kOpen : 0; };
  if (c[0] != 'M' || c[2] != 'X' || !width(c[1]) || !width(c[3])) return false;
  w->m = width(c[1]);
  w->x = width(c[3]);
  return true;
}

// The named cycle counts of a source file ("enum { kCopyCycles = 16 };"), for the charges
// written with them.
std::map<std::string, int> named_counts(const std::string &text) {
  std::map<std::string, int> out;
  for (size_t p = text.find("Cycles"); p != std::string::npos; p = text.find("Cycles", p + 6)) {
    size_t b = p;
    while (b > 0 && ident_char(text[b - 1])) b--;
    size_t e = p + 6;
    if (e < text.size() && ident_char(text[e])) continue;
    size_t q = text.find_first_not_of(' ', e);
    if (q == std::string::npos || text[q] != '=' || text[q + 1] == '=') continue;
    q = text.find_first_not_of(' ', q + 1);
    char *end = nullptr;
    long v = strtol(text.c_str() + q, &end, 10);
    if (end == text.c_str() + q || *end == 'x' || ident_char(*end)) continue;
    out[text.substr(b, e - b)] = (int)v;
  }
  return out;
}

// The value of a charge: numbers with +, - and *, the file's named counts, and a choice by a
// width, "ctx->flag_m ? 4 : 5" (8 bits, then 16), taken by the widths the listing knows (both
// when it does not: *alt is the other). The emulation-mode choice "ctx->flag_e ? a : b" is b
// (the listings count native mode). False for anything else.
bool eval_charge(std::string text, const std::map<std::string, int> &names, Widths k, int *value, int *alt) {
  for (const auto &nv : names)
    for (size_t p = text.find(nv.first); p != std::string::npos; p = text.find(nv.first, p + 1)) {
      size_t e = p + nv.first.size();
      if ((p > 0 && ident_char(text[p - 1])) || (e < text.size() && ident_char(text[e]))) continue;
      text.replace(p, nv.first.size(), std::to_string(nv.second));
    }
  bool either = false;
  std::string other;
  for (const char *flag : {"ctx->flag_m", "ctx->flag_x", "ctx->flag_e"}) {
    size_t p = text.find(flag);
    if (p == std::string::npos) continue;
    size_t q = text.find('?', p), c = text.find(':', q == std::string::npos ? p : q);
    if (q == std::string::npos || c == std::string::npos) return false;
    size_t from = p, to = text.size();
    if (from > 0 && text[from - 1] == '(') {
      int depth = 1;
      for (to = c; to < text.size() && depth; to++) depth += text[to] == '(' ? 1 : text[to] == ')' ? -1 : 0;
      from--;
    }
    std::string narrow = trim(text.substr(q + 1, c - q - 1));
    std::string wide = trim(text.substr(c + 1, to - c - 1 - (to < text.size() || text[from] == '(' ? 1 : 0)));
    if (text[from] != '(') wide = trim(text.substr(c + 1));
    int width = flag[10] == 'm' ? k.m : flag[10] == 'x' ? k.x : 2;
    std::string pick = width == 1 ? narrow : wide;
    if (width != 1 && width != 2) either = true, other = text.substr(0, from) + narrow + text.substr(to);
    text = text.substr(0, from) + pick + text.substr(to);
  }
  if (!eval_sum(text, value)) return false;
  *alt = *value;
  return !either || eval_sum(other, alt);
}

// A function definition at column 0: "ZevazeResult name(...) {" or a helper of the same form.
bool function_head(const std::string &l, std::string *name) {
  if (l.empty() || l[0] == ' ' || l[0] == '/' || l[0] == '#' || l[0] == '}') return false;
  size_t paren = l.find('(');
  if (paren == std::string::npos || l.find(';') != std::string::npos) return false;
  std::string t = trim(l);
  if (t.back() != '{') return false;
  size_t b = paren;
  while (b > 0 && ident_char(l[b - 1])) b--;
  *name = l.substr(b, paren - b);
  return !name->empty();
}

// Parses one source file into routines (every function with a listing or an address macro).
void parse_file(const std::string &path, const std::string &text, std::vector<Routine> *out, Report *rep) {
  const std::map<std::string, int> names = named_counts(text);
  std::vector<std::string> lines;
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  for (size_t i = 0; i < lines.size(); i++) {
    std::string name;
    // A signature may run over several lines: join them up to its brace.
    std::string head = lines[i];
    size_t last = i;
    while (!head.empty() && head[0] != ' ' && head[0] != '/' && head[0] != '#' && head.find('(') != std::string::npos &&
           head.find(';') == std::string::npos && trim(head).back() != '{' && trim(head).back() != '}' &&
           last + 1 < lines.size() && last < i + 4)
      head += " " + trim(lines[++last]);
    if (!function_head(head, &name)) continue;
    // An inline helper that charges what it is given (loop_head) is the charge's form, not a
    // routine.
    if (head.rfind("inline ", 0) == 0 || head.rfind("static inline ", 0) == 0) continue;
    const size_t head_line = i;
    i = last;
    // The widths each label is reached with, from the gotos, branches and fall-through of the
    // pass before; the passes repeat until they settle, and the last one is the routine.
    std::map<std::string, Widths> into, seen;
    size_t end = i;
    for (int pass = 0;; pass++) {
    Report scratch;
    Report *rp = &scratch;
    Routine r;
    r.file = path;
    r.name = name;
    r.line = (int)i + 1;
    g_has_return = false;
    g_unstated_return = false;
    Widths w;
    size_t mx = name.rfind("_M");
    bool suffixed = mx != std::string::npos && mx + 5 == name.size() && name[mx + 3] == 'X';
    if (suffixed) {
      w.m = name[mx + 2] == '1' ? 1 : 2;
      w.x = name[mx + 4] == '1' ? 1 : 2;
    } else {
      // A helper states the widths it is entered with, in the comment above it or in its body
      // before its first listing.
      bool stated = false;
      for (size_t k = head_line; k-- > 0 && !stated && trim(lines[k]).rfind("//", 0) == 0;)
        stated = stated_entry_widths(lines[k], &w);
      for (size_t k = i + 1; k < lines.size() && !stated && lines[k].rfind("}", 0) != 0; k++) {
        std::string t = trim(lines[k]);
        if (t.rfind("//", 0) != 0) continue;
        if (opens_listing(trim(t.substr(2)))) break;
        stated = stated_entry_widths(t, &w);
      }
      r.helper_unstated = !stated;
    }
    bool in_estimate = false;
    bool pending_entry = false;
    int note = 0, note_line = 0;  // a "charged N: <why>" note waiting for its charge
    std::string note_expr, note_why;
    // A note's reason runs on over the comment lines after it, up to code, a listing with an
    // address or another note.
    auto note_goes_on = [&](size_t k) {
      if (k >= lines.size()) return false;
      std::string nt = trim(lines[k]);
      if (nt.rfind("//", 0) != 0) return false;
      std::string nc = trim(nt.substr(2));
      if (nc.rfind("+ ", 0) == 0) return true;  // its costing going on
      return !nc.empty() && nc.rfind("[$", 0) != 0 && nc.find("charged ") == std::string::npos &&
             nc.rfind("Widths M", 0) != 0 && !opens_listing(nc);
    };
    auto take_note = [&](const std::string &c, size_t *at, bool own_line) {
      if (!stated_charge(c, &note, &note_expr, &note_why)) return;
      note_line = (int)*at + 1;
      if (own_line)
        while (note_goes_on(*at + 1)) note_why += " " + trim(trim(lines[++*at]).substr(2));
      Note nt;
      nt.line = note_line;
      nt.n = note;
      nt.expr = note_expr;
      nt.why = note_why;
      nt.w = known_widths(w);
      r.notes.push_back(nt);
    };
    bool reach = true;  // the line is reached from the one before
    struct Nest {
      Widths before, then_end;
      bool has_then = false, then_reach = false;
    };
    std::vector<Nest> nests;  // the widths at each open brace
    int depth = 0;  // braces inside the body
    // Adds the listing `all` (first line `first`) as the routine's next block.
    auto add_block = [&](const std::string &all, int first) {
      if (g_unstated_return) {
        rp->returns.push_back(Report::where(path, first) + name + ": " + g_unstated_what);
        g_unstated_return = false;
      }
      ListingBlock b;
      b.line = first;
      b.depth = depth;
      b.text = all;
      if (!r.blocks.empty() && r.blocks.back().depth != depth) r.blocks.back().breaks_after = true;
      std::string err;
      if (!parse_listing(all, &b, &w, &err)) {
        bool estimate = b.estimate || (in_estimate && !b.has_header);
        if (!estimate) rp->add(path, first, "listing not read in " + name + ": " + err);
        else rp->unread.push_back(path + ":" + std::to_string(first) + ": " + name + ": " + err);
        b.has_instrs = false;
        b.instrs.clear();
        b.estimate = true;  // unread: nothing in it is fixed
        w = Widths{};       // nor are the widths after it
      }
      if (b.estimate) in_estimate = true;
      else if (b.has_header) in_estimate = false;
      else if (in_estimate) b.estimate = true;
      note_line = 0;
      if (pending_entry) {
        b.after_entry = true;
        b.entry = r.entry;
        pending_entry = false;
      }
      r.blocks.push_back(b);
    };
    size_t j = i + 1;
    for (; j < lines.size() && lines[j].rfind("}", 0) != 0; j++) {
      std::string t = trim(lines[j]);
      if (t.rfind("//", 0) == 0) {
        std::string c = trim(t.substr(2));
        if (c.rfind("charged ", 0) == 0 || c.rfind("est. charged ", 0) == 0) {
          take_note(c, &j, true);
          continue;
        }
        // "Widths M1X1: <why>": the widths from here on, where a callee leaves others than its
        // caller's.
        if (c.rfind("Widths M", 0) == 0 && c.size() > 11 && c[11] == ':') {
          Widths stated;
          if (stated_entry_widths("Entry widths " + c.substr(7, 4), &stated)) {
            // Stated after a call: the callee's listings must return them.
            if (g_has_return && ((g_last_return.m && stated.m != kOpen && g_last_return.m != stated.m) ||
                                 (g_last_return.x && stated.x != kOpen && g_last_return.x != stated.x)))
              rp->returns.push_back(Report::where(path, (int)j + 1) +
                             name + ": " + c.substr(0, 11) + " is stated after the call of " + hex24(g_last_target) +
                                 ", whose listings return M" + (g_last_return.m == 1 ? "1" : g_last_return.m == 2 ? "0" : "?") +
                                 "X" + (g_last_return.x == 1 ? "1" : g_last_return.x == 2 ? "0" : "?"));
            w = stated;
          }
          g_has_return = false;
          g_unstated_return = false;
          continue;
        }
        if (!opens_listing(c)) {
          if (!r.blocks.empty()) r.blocks.back().text += " " + c;
          continue;
        }
        // The listing's lines: up to its total, or while the lines go on with instructions;
        // an address in brackets starts the next listing.
        std::string all = c;
        int first = (int)j + 1;
        while (total_at(all) == std::string::npos && j + 1 < lines.size()) {
          std::string nt = trim(lines[j + 1]);
          if (nt.rfind("//", 0) != 0) break;
          std::string nc = trim(nt.substr(2));
          if (nc.rfind("[$", 0) == 0) {
            add_block(all, first);
            all = nc;
            first = (int)j + 2;
            j++;
            continue;
          }
          std::vector<std::string> tk = split_ws(nc);
          if (tk.empty() || !(find_mnemonic(tk[0]) || opens_listing(nc) || tk[0] == "=")) break;
          j++;
          if (nc.rfind("est. ", 0) == 0) nc = nc.substr(5);  // an estimate's lines may each say so
          all += " " + nc;
        }
        add_block(all, first);
        // A note after the listing's total: its reason, with the lines that go on with it.
        {
          Note nt;
          size_t eq = total_at(all);
          const ListingBlock &nb = r.blocks.back();
          if (nb.states_charge && eq != std::string::npos &&
              stated_charge(all.substr(eq), &nt.n, &nt.expr, &nt.why)) {
            while (note_goes_on(j + 1)) nt.why += " " + trim(trim(lines[++j]).substr(2));
            nt.line = nb.line;
            nt.w = known_widths(nb.instrs.empty() ? w : nb.instrs[0].w);
            r.notes.push_back(nt);
          }
        }
        continue;
      }
      if (!t.empty() && !r.blocks.empty()) r.blocks.back().code_after = true;
      // A label: the lengths take the written digits, the cycles the widths every path into
      // it agrees on.
      if (!t.empty() && t.back() == ':' && t.find(' ') == std::string::npos && t.rfind("default", 0) != 0) {
        std::string label = t.substr(0, t.size() - 1);
        Widths in = known_widths(w);
        auto f = into.find(label);
        if (f != into.end()) in = reach ? join_widths(in, f->second) : f->second;
        else if (!reach) in = Widths{};
        if (reach) note_widths(&seen, label, known_widths(w));
        w = assumed_widths(in);
        reach = true;
      }
      // Code, with a listing perhaps written after it on the line.
      std::string code = t;
      size_t cm = code.find("//");
      if (cm != std::string::npos) {
        std::string c = trim(code.substr(cm + 2));
        code = code.substr(0, cm);
        if (c.rfind("charged ", 0) == 0 || c.rfind("est. charged ", 0) == 0) {
          take_note(c, &j, false);
        } else if (opens_listing(c)) {
          add_block(c, (int)j + 1);
          r.blocks.back().inline_listing = true;
        }
      }
      // The code belongs to the last listing at its brace level or above: after an if's body
      // closes, the code goes on with the listing before it.
      if (!trim(code).empty())
        for (size_t k = r.blocks.size(); k-- > 0;)
          if (r.blocks[k].depth <= depth) {
            r.blocks[k].code.push_back(code);
            break;
          }
      std::vector<Site> ss = line_sites(code, (int)j + 1);
      bool flow_break = false;
      {
        size_t g = code.find("goto ");
        if (g != std::string::npos && (g == 0 || !ident_char(code[g - 1]))) flow_break = true;
        size_t rt = code.find("return ");
        if (rt != std::string::npos && (rt == 0 || !ident_char(code[rt - 1])) && ss.empty()) flow_break = true;
        // A case label, or braces that leave the listing's level: the next listing in the text
        // is not the one the code falls through to.
        if (code.find("case ") != std::string::npos || code.find("default:") != std::string::npos)
          flow_break = true;
        // Where paths part and meet: an if's body starts with the widths before it, and after
        // it they are what both ways agree on.
        bool has_else = code.find("else") != std::string::npos;
        bool else_open = false;
        for (char ch : code) {
          if (ch == '{') {
            depth++;
            if (else_open) else_open = false;
            else nests.push_back(Nest{known_widths(w), Widths{}, false, false});
          }
          if (ch == '}') {
            depth--;
            if (nests.empty()) continue;
            Nest &n = nests.back();
            if (has_else && !n.has_then) {
              n.has_then = true;
              n.then_end = known_widths(w);
              n.then_reach = reach;
              w = assumed_widths(n.before);
              reach = true;
              else_open = code.find('{', code.find("else")) != std::string::npos;
              if (!else_open) nests.pop_back();  // "} else op(...);" on one line
              continue;
            }
            Widths a = n.has_then ? n.then_end : n.before;
            bool a_reach = n.has_then ? n.then_reach : true;
            Widths after = !reach ? a : !a_reach ? known_widths(w) : join_widths(a, known_widths(w));
            if (!reach && !a_reach) after = Widths{};
            w = assumed_widths(after);
            reach = true;
            nests.pop_back();
          }
          if (!r.blocks.empty() && depth < r.blocks.back().depth) r.blocks.back().breaks_after = true;
        }
        // Gotos and branches carry the widths to their labels.
        for (size_t at = code.find("goto "); at != std::string::npos; at = code.find("goto ", at + 5)) {
          if (at > 0 && ident_char(code[at - 1])) continue;
          size_t e = at + 5;
          while (e < code.size() && ident_char(code[e])) e++;
          note_widths(&seen, code.substr(at + 5, e - at - 5), known_widths(w));
        }
        for (size_t b = code.find("OP_BRANCH("); b != std::string::npos; b = code.find("OP_BRANCH(", b + 10)) {
          std::vector<std::string> a = macro_args(code, b + 9);
          if (a.size() == 2) note_widths(&seen, trim(a[1]), known_widths(w));
        }
        std::string charge_text;
        if (find_charge(code, &charge_text)) {
          if (!r.blocks.empty() && !r.blocks.back().has_charge) {
            ListingBlock &b = r.blocks.back();
            b.charge_text = charge_text;
            b.has_charge = true;
            b.charge_line = (int)j + 1;
            // A choice by the width is made where the block starts, before its REP or SEP.
            Widths at = b.instrs.empty() ? w : b.instrs[0].w;
            b.charge_literal = eval_charge(b.charge_text, names, known_widths(at), &b.charge, &b.charge_alt);
            if (note_line && !b.states_charge) {
              b.states_charge = true;
              b.stated_charge = note;
              b.stated_expr = note_expr;
            }
          } else if (note_line) {
            int v = 0;
            int alt = 0;
            bool worked_out = !note_expr.empty() && note_expr == charge_text;
            bool evaluated = eval_charge(charge_text, names, known_widths(w), &v, &alt);
            if (!worked_out && (!evaluated || (v != note && alt != note)))
              rp->add_cycles(path, (int)j + 1,
                             name + ": the charge " + charge_text + " is not the " + std::to_string(note) +
                                 " its note states");
          } else {
            rp->unpaired.push_back(path + ":" + std::to_string(j + 1) + ": " + name + ": ZV charge " + charge_text +
                                   " with no listing");
          }
          note_line = 0;
        }
        // A second charge after a listing: the code goes on past what the listing covers.
        if (code.find("ZV_CHARGE(") != std::string::npos || code.find("ZV_BLOCK") != std::string::npos) {
          if (!r.blocks.empty() && r.blocks.back().charged) r.blocks.back().breaks_after = true;
          if (!r.blocks.empty()) r.blocks.back().charged = true;
        }
      }
      for (Site &s : ss) {
        if (s.kind == Site::kEnter) {
          r.entered = true;
          r.entry = s.addr;
          if (s.literal) g_bank = s.addr;
          pending_entry = s.literal;
          continue;
        }
        if (r.blocks.empty()) r.loose.push_back(s);
        else r.blocks.back().sites.push_back(s);
      }
      if (flow_break && !r.blocks.empty()) r.blocks.back().breaks_after = true;
      if (flow_break) pending_entry = false;
      bool ends = flow_break || code.find("break;") != std::string::npos || code.find("continue;") != std::string::npos;
      for (const Site &st : ss)
        if (st.kind == Site::kRts || st.kind == Site::kRtl || st.kind == Site::kJmp) ends = true;
      if (ends && code.find('}') == std::string::npos) reach = false;
    }
    end = j;
    bool settled = seen.size() == into.size();
    for (const auto &kv : seen) {
      auto f = into.find(kv.first);
      if (f == into.end() || f->second.m != kv.second.m || f->second.x != kv.second.x) settled = false;
    }
    if (!settled && pass < 24) {
      into = seen;
      seen.clear();
      continue;
    }
    // Widths that still change from pass to pass: each label takes what both passes agree on,
    // and one more pass holds the counts to that.
    if (!settled && pass == 24) {
      for (const auto &kv : seen) note_widths(&into, kv.first, kv.second);
      seen.clear();
      continue;
    }
    rep->errors.insert(rep->errors.end(), scratch.errors.begin(), scratch.errors.end());
    rep->cycles.insert(rep->cycles.end(), scratch.cycles.begin(), scratch.cycles.end());
    rep->unread.insert(rep->unread.end(), scratch.unread.begin(), scratch.unread.end());
    rep->unpaired.insert(rep->unpaired.end(), scratch.unpaired.begin(), scratch.unpaired.end());
    rep->returns.insert(rep->returns.end(), scratch.returns.begin(), scratch.returns.end());
    bool listed = false;
    for (const ListingBlock &b : r.blocks) listed |= b.has_instrs;
    if (r.helper_unstated && listed)
      rep->unstated.push_back(path + ":" + std::to_string(head_line + 1) + ": " + name +
                              ": a helper without a variant suffix states no entry widths (\"Entry widths M1X1\")");
    if (!r.blocks.empty() || !r.loose.empty()) out->push_back(r);
    break;
    }
    i = end;
  }
}

// Resolves every block's address and reports what contradicts.
void check_routine(Routine &r, const std::vector<uint32_t> &tables, Report *rep) {
  const size_t n = r.blocks.size();
  // The bank of the addresses in brackets: the entry's, or (in a shared tail) the first site's.
  uint32_t bank = r.entry & 0xFF0000u;
  bool bank_known = r.entered;
  for (const ListingBlock &b : r.blocks)
    for (const Site &s : b.sites)
      if (s.literal && !bank_known) bank = s.addr & 0xFF0000u, bank_known = true;
  for (ListingBlock &b : r.blocks) b.header = bank | (b.header & 0xFFFF);
  // Candidate addresses of each block from its own header, its entry and its sites.
  for (size_t k = 0; k < n; k++) {
    ListingBlock &b = r.blocks[k];
    std::vector<std::pair<uint32_t, std::string>> cand;
    if (b.has_header) cand.push_back({b.header, "its address"});
    if (b.after_entry) cand.push_back({b.entry, "the entry"});
    size_t next_instr = 0;
    uint32_t prev_site = ~0u;
    for (const Site &s : b.sites) {
      // The sites the code names inside an estimate are guesses: they place nothing.
      if (!s.literal || b.estimate) continue;
      if (s.kind == Site::kBlockHead) {
        cand.push_back({s.addr, "ZV_BLOCK"});
        continue;
      }
      if (!b.has_instrs) continue;
      size_t m = next_instr;
      if (m > 0 && mn_matches(s.kind, b.instrs[m - 1].mn) && prev_site == s.addr) m--;  // one site, several cases
      prev_site = s.addr;
      while (m < b.instrs.size() && !mn_matches(s.kind, b.instrs[m].mn)) m++;
      if (m == b.instrs.size()) {
        b.breaks_after = true;  // code past the listing's end
        continue;
      }
      next_instr = m + 1;
      uint32_t a = (s.addr & 0xFF0000u) | ((s.addr - b.instrs[m].offset) & 0xFFFFu);
      cand.push_back({a, std::string(kind_name(s.kind)) + " at " + hex24(s.addr)});
    }
    b.head_fixed = b.has_header || b.after_entry;
    if (!cand.empty()) {
      b.resolved = true;
      b.addr = cand[0].first;
      b.fixed = !b.estimate && b.head_fixed;
      for (size_t c = 1; c < cand.size() && !b.estimate; c++)
        if ((cand[c].first & 0xFFFF) != (b.addr & 0xFFFF))
          rep->add(r.file, b.line,
                   r.name + ": listing starts at " + hex24(b.addr) + " by " + cand[0].second + " but at " +
                       hex24(cand[c].first) + " by " + cand[c].second);
    }
  }
  // Fall-through links: forward and backward, until nothing changes.
  auto falls_through = [&](size_t k) {
    const ListingBlock &b = r.blocks[k];
    return b.has_instrs && !b.breaks_after && !ends_flow(b.instrs.back().mn);
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t k = 0; k + 1 < n; k++) {
      if (!falls_through(k)) continue;
      ListingBlock &a = r.blocks[k];
      ListingBlock &b = r.blocks[k + 1];
      if (a.resolved && !b.resolved) {
        b.resolved = true;
        b.addr = (a.addr & 0xFF0000u) | ((a.addr + a.length) & 0xFFFFu);
        changed = true;
      } else if (!a.resolved && b.resolved) {
        a.resolved = true;
        a.addr = (b.addr & 0xFF0000u) | ((b.addr - a.length) & 0xFFFFu);
        changed = true;
      }
      if (a.resolved && b.resolved) {
        bool f = (a.fixed || b.fixed);
        if (f && !a.estimate && !a.fixed) a.fixed = true, changed = true;
        if (f && !b.estimate && !b.fixed) b.fixed = true, changed = true;
      }
    }
  }
  for (size_t k = 0; k + 1 < n; k++) {
    if (!falls_through(k)) continue;
    const ListingBlock &a = r.blocks[k];
    const ListingBlock &b = r.blocks[k + 1];
    if (!a.resolved || !b.resolved || a.estimate || b.estimate) continue;
    uint32_t end = (a.addr + a.length) & 0xFFFF;
    if (end != (b.addr & 0xFFFF))
      rep->add(r.file, b.line,
               r.name + ": the listing before ends at " + hex24((a.addr & 0xFF0000u) | end) +
                   " but this block starts at " + hex24(b.addr));
  }
  // HOVRA_LISTING_DUMP=<function> prints where the check puts that function's listings.
  if (const char *dump = getenv("HOVRA_LISTING_DUMP"); dump && r.name == dump)
    for (const ListingBlock &b : r.blocks)
      fprintf(stderr, "%s:%d: %s %s len %u%s%s\n", r.file.c_str(), b.line, b.resolved ? hex24(b.addr).c_str() : "?",
              b.resolved ? hex24((b.addr & 0xFF0000u) | ((b.addr + b.length) & 0xFFFF)).c_str() : "?", b.length,
              b.estimate ? " estimate" : "", b.fixed ? " fixed" : "");
  // Yields against fixed addresses, tables against listings.
  auto check_yield = [&](const Site &s, bool fixed) {
    if (!s.yields || fixed) return;
    rep->add(r.file, s.line,
             r.name + ": " + kind_name(s.kind) + (s.literal ? " at " + hex24(s.addr) : std::string(" at a computed address")) +
                 " yields at an address no exact listing fixes");
  };
  for (const Site &s : r.loose) check_yield(s, false);
  for (size_t k = 0; k < n; k++) {
    const ListingBlock &b = r.blocks[k];
    for (const Site &s : b.sites)
      check_yield(s, s.literal && (b.fixed || (b.head_fixed && s.kind == Site::kBlockHead &&
                                               (s.addr & 0xFFFF) == (b.addr & 0xFFFF))));
    // An estimate places nothing past its named start, so only its own first block is held
    // to the tables.
    if (b.resolved && b.has_instrs && (!b.estimate || b.head_fixed)) {
      for (uint32_t t : tables) {
        if ((t >> 16) != (b.addr >> 16)) continue;
        uint32_t lo = b.addr & 0xFFFF, off = (t & 0xFFFF) - lo;
        if ((t & 0xFFFF) >= lo && off < b.length)
          rep->add(r.file, b.line, r.name + ": listing covers the ROM table at " + hex24(t));
      }
    }
  }
}

std::string listing_block_at(const ListingBlock &b) { return b.has_header ? " [" + hex24(b.header) + "]" : ""; }

int sum_of_counts(const ListingBlock &b) {
  int sum = 0;
  for (const Instr &in : b.instrs)
    if (in.written > 0) sum += in.written;
  return sum;
}

// What 16 bits add to a listing's counts at the widths its helper's callers differ in.
int open_extra(const ListingBlock &b) {
  int sum = 0;
  for (const Instr &in : b.instrs) {
    int l = 0, h = 0, open = 0;
    std::string err;
    if (instruction_cycles(in.mn, in.operand, in.w, &l, &h, &err, &open)) sum += open;
  }
  return sum;
}

// The cycles of every listing against its written counts, its total and its charge.
void check_cycles(const Routine &r, Report *rep) {
  for (size_t k = 0; k < r.blocks.size(); k++) {
    const ListingBlock &b = r.blocks[k];
    // A charge after listings written one after another, each with its own total, is their sum.
    if (b.has_charge) {
      int listed = 0;
      bool readable = true, several = false, states = false;
      int stated = 0, open = 0;
      std::string stated_expr;
      for (size_t g = k + 1; g-- > 0;) {
        const ListingBlock &p = r.blocks[g];
        if (g < k && (p.code_after || p.has_charge)) break;
        several |= g < k;
        if (!p.has_total && !p.has_instrs) readable = false;
        if (p.states_charge) states = true, stated = p.stated_charge, stated_expr = p.stated_expr;
        listed += p.has_total ? p.total + p.parts : sum_of_counts(p);
        open += open_extra(p);
      }
      std::string what = r.name + listing_block_at(b) + ": the block is charged " + b.charge_text;
      if (!b.charge_literal && states && stated_expr == b.charge_text)
        rep->real_estimates++;  // worked out by the code, as the listing says
      else if (!b.charge_literal)
        rep->add_cycles(r.file, b.charge_line,
                        what + ", which is not a sum of numbers the check can evaluate, nor stated by the listing");
      else if (states && b.charge != stated && b.charge_alt != stated)
        rep->add_cycles(r.file, b.charge_line, what + " but its listing states " + std::to_string(stated));
      else if (states && readable && stated == listed)
        rep->add_cycles(r.file, b.charge_line,
                        what + ", its listing's total, but the listing states it as a charge that differs");
      else if (states)
        rep->real_estimates++;
      else if (readable && open && (b.charge != listed + open || b.charge_alt != listed))
        rep->add_cycles(r.file, b.charge_line,
                        what + " but its listing costs " + std::to_string(listed) + " with 8 bits and " +
                            std::to_string(listed + open) + " with 16 (a choice by the width the callers differ in)");
      else if (readable && open)
        ;
      else if (readable && b.charge != listed && b.charge_alt != listed)
        rep->add_cycles(r.file, b.charge_line,
                        what + " but its listing" + (several ? "s total " : b.has_total ? " totals " : " sums to ") +
                            std::to_string(listed));
    }
    // Every listing is charged: by the charge after it, or with the listings after it by theirs.
    bool grouped = k + 1 < r.blocks.size() && !b.code_after;
    if (b.has_instrs && !b.has_charge && !grouped && !b.callers_charge)
      rep->add_cycles(r.file, b.line, r.name + listing_block_at(b) + ": the listing has no charge");
    if (!b.has_instrs) continue;
    std::string at = listing_block_at(b);
    int lo = 0, hi = 0, sum = 0;
    for (const Instr &in : b.instrs) {
      int l = 0, h = 0;
      std::string err;
      if (!instruction_cycles(in.mn, in.operand, in.w, &l, &h, &err)) {
        rep->add_cycles(r.file, b.line, r.name + at + ": " + err);
        l = h = in.written;
      }
      lo += l, hi += h;
      if (in.written < 0) continue;
      std::string name = in.mn + (in.operand.empty() ? "" : " " + in.operand);
      if (in.written < lo || in.written > hi) {
        std::string want = std::to_string(lo) + (hi != lo ? " or " + std::to_string(hi) : "");
        rep->add_cycles(r.file, b.line,
                        r.name + at + ": " + name + " written " + in.written_text + ", 65816 cycles " + want +
                            (in.run > 1 ? " (with the " + std::to_string(in.run - 1) + " before it)" : ""));
      }
      sum += in.written;
      lo = hi = 0;
    }
    if (b.has_total && b.total != sum)
      rep->add_cycles(r.file, b.line,
                      r.name + at + ": the listing's total is " + std::to_string(b.total) + " but its counts sum to " +
                          std::to_string(sum));
  }
}

bool is_conditional_branch(const std::string &mn) { return is_branch(mn) && mn != "BRA"; }

// The instruction run of a note's clause from token i: instructions with their operands and
// counts, "K x" repeats and groups, up to the first word that is none of them.
size_t instruction_run(const std::vector<std::string> &t, size_t i) {
  enum { kStart, kAfterMn, kAfterOperand, kAfterCount } st = kStart;
  int group = 0;
  for (; i < t.size(); i++) {
    const std::string &k = t[i];
    bool mn = find_mnemonic(k) || (k.size() == 4 && k[0] == '(' && find_mnemonic(k.substr(1)));
    if (mn) {
      if (k[0] == '(') group++;
      st = kAfterMn;
    } else if (is_cycles_token(k)) {
      while (t[i].back() != ')' && i + 1 < t.size()) i++;
      if (group && t[i].size() > 2 && t[i].compare(t[i].size() - 2, 2, "))") == 0) group--;
      st = kAfterCount;
    } else if (k == "x" || is_repeat_token(k) || (is_count_token(k) && i + 1 < t.size() && t[i + 1] == "x")) {
    } else if (st == kAfterMn) {
      st = kAfterOperand;
    } else if (st == kAfterOperand && k[0] == '$') {
    } else {
      break;
    }
  }
  return i;
}

// Costs the reason of a note (or the comment over a named cycle count): each clause, up to a
// total "= T" or the end, adds the listings it names by address ("[$9A67]", "2 x [$9A67]",
// listings of the same file) and the instructions it writes with their counts, which are held
// to the 65816 cycles at the widths w. *costs gets the cost of each clause that names either.
bool cost_text(const std::string &text, Widths w, const std::map<uint32_t, int> &totals, std::vector<int> *costs,
               std::vector<std::string> *loads, std::string *err) {
  size_t from = 0;
  Widths cur = w;  // the widths run on from clause to clause and line to line
  for (;;) {
    // The clause's end: its total, or the end of the text.
    size_t p = from, at = std::string::npos;
    int total = -1;
    size_t next = text.size();
    while ((p = text.find("= ", p)) != std::string::npos) {
      size_t d = p + 2;
      while (d < text.size() && text[d] >= '0' && text[d] <= '9') d++;
      if (d > p + 2 && (p == 0 || text[p - 1] == ' ') && !(d < text.size() && text[d] == ')')) {
        at = p;
        total = atoi(text.c_str() + p + 2);
        next = d;
        break;
      }
      p += 2;
    }
    std::string clause = text.substr(from, (at == std::string::npos ? text.size() : at) - from);
    int cost = 0;
    bool named = false;
    // The listings it names.
    for (size_t r = clause.find("[$"); r != std::string::npos; r = clause.find("[$")) {
      size_t c = clause.find(']', r);
      if (c == std::string::npos) break;
      uint32_t addr = (uint32_t)strtoul(clause.c_str() + r + 2, nullptr, 16) & 0xFFFF;
      int times = 1;
      size_t b = r;
      std::vector<std::string> before = split_ws(clause.substr(0, r));
      if (before.size() >= 2 && before.back() == "x" && is_count_token(before[before.size() - 2])) {
        times = atoi(before[before.size() - 2].c_str());
        b = clause.rfind(before[before.size() - 2], r);
      }
      auto f = totals.find(addr);
      if (f == totals.end()) {
        char m[80];
        snprintf(m, sizeof m, "it names the listing [$%04X], which no listing of the file starts at", (unsigned)addr);
        *err = m;
        return false;
      }
      cost += times * f->second;
      named = true;
      clause.replace(b, c + 1 - b, " ");
    }
    // The instructions it writes.
    std::string clean = clause;
    for (size_t k = 0; k < clean.size(); k++)
      if (clean[k] == ';' || (clean[k] == ',' && (k + 1 == clean.size() || clean[k + 1] == ' ')))
        clean[k] = ' ';
    std::vector<std::string> t = split_ws(clean);
    for (size_t i = 0; i < t.size(); i++) {
      std::string rest;
      for (size_t k = i; k < t.size() && k < i + 4; k++) rest += (k > i ? " " : "") + t[k];
      if (!opens_listing(rest)) continue;
      size_t end = instruction_run(t, i);
      std::string run;
      for (size_t k = i; k < end; k++) run += (k > i ? " " : "") + t[k];
      ListingBlock tmp;
      std::string perr;
      g_lengths_free = true;
      bool read = parse_listing(run, &tmp, &cur, &perr);
      g_lengths_free = false;
      if (!read) {
        *err = "its instructions \"" + run + "\" are not read: " + perr;
        return false;
      }
      int lo = 0, hi = 0;
      for (const Instr &in : tmp.instrs) {
        int l = 0, h = 0;
        std::string cerr;
        if (!instruction_cycles(in.mn, in.operand, in.w, &l, &h, &cerr)) {
          *err = cerr;
          return false;
        }
        lo += l, hi += h;
        if (in.written < 0) continue;
        if (in.written < lo || in.written > hi) {
          *err = in.mn + (in.operand.empty() ? "" : " " + in.operand) + " written " + in.written_text +
                 ", 65816 cycles " + std::to_string(lo) + (hi != lo ? " or " + std::to_string(hi) : "");
          return false;
        }
        cost += in.written;
        lo = hi = 0;
      }
      for (size_t k = 0; k + 1 < tmp.instrs.size(); k++) {
        const std::string &a = tmp.instrs[k].mn, &b = tmp.instrs[k + 1].mn;
        if (a == b && (a == "LDA" || a == "LDX" || a == "LDY") && loads)
          loads->push_back(a + " " + tmp.instrs[k].operand + " and " + b + " " + tmp.instrs[k + 1].operand);
      }
      named = true;
      i = end;
    }
    if (named && total >= 0 && cost != total) {
      *err = "\"" + trim(clause) + "\" costs " + std::to_string(cost) + ", not the " + std::to_string(total) +
             " it totals";
      return false;
    }
    if (named) costs->push_back(cost);
    if (at == std::string::npos) return true;
    from = next;
  }
}

// The cycle numbers of a worked-out charge: its literals, less the counts ("8 * ...") and
// what its conditions compare ("q < 2 ? 6 : 2" gives 6 and 2).
std::vector<int> charge_literals(std::string e) {
  for (size_t q = e.find('?'); q != std::string::npos; q = e.find('?')) {
    int depth = 0;
    size_t b = q;
    while (b > 0) {
      char c = e[b - 1];
      if (c == ')') depth++;
      else if (c == '(') {
        if (!depth) break;
        depth--;
      }
      b--;
    }
    e.replace(b, q + 1 - b, std::string(q + 1 - b, ' '));
  }
  std::vector<int> out;
  for (size_t i = 0; i < e.size(); i++) {
    if (!(e[i] >= '0' && e[i] <= '9') || (i > 0 && ident_char(e[i - 1]))) continue;
    size_t j = i;
    while (j < e.size() && e[j] >= '0' && e[j] <= '9') j++;
    size_t n = e.find_first_not_of(' ', j);
    bool count = n != std::string::npos && e[n] == '*';
    if (!count) out.push_back(atoi(e.c_str() + i));
    i = j;
  }
  return out;
}

// Every note is held to the way it names: a stated number is what its reason costs, and each
// cycle number of a worked-out charge is the cost of one of its reason's clauses.
void check_notes(const std::vector<Routine> &rs, const std::map<uint32_t, int> &totals, Report *rep) {
  for (const Routine &r : rs)
    for (const Note &n : r.notes) {
      rep->notes_seen++;
      std::vector<int> costs;
      std::string err;
      std::string what = r.name + ": the note charged " + (n.n >= 0 ? std::to_string(n.n) : "(" + n.expr + ")");
      if (!cost_text(n.why, n.w, totals, &costs, nullptr, &err)) {
        rep->notes.push_back(Report::where(r.file, n.line) + what + ": " + err);
        continue;
      }
      if (costs.empty()) {
        rep->notes.push_back(Report::where(r.file, n.line) + what +
                             " names neither the instructions of the way it charges (with their counts) nor the "
                             "listings whose totals it adds ([$ADDR])");
        continue;
      }
      int sum = 0;
      for (int c : costs) sum += c;
      if (n.n >= 0 && sum != n.n) {
        rep->notes.push_back(Report::where(r.file, n.line) + what + ", but the way it names costs " +
                             std::to_string(sum));
        continue;
      }
      bool ok = true;
      if (n.n < 0)
        for (int v : charge_literals(n.expr)) {
          bool found = v == 0;
          for (int c : costs) found |= c == v;
          if (!found) {
            rep->notes.push_back(Report::where(r.file, n.line) + what + ": its " + std::to_string(v) +
                                 " is the cost of none of the clauses its reason names");
            ok = false;
            break;
          }
        }
      if (ok) rep->notes_costed++;
    }
}

// Every named cycle count ("enum { kCopyCycles = 16 };") is costed by the comment lines over
// it, as a note is: its value is the cost of a clause there, and no clause adds two loads of
// one register one after the other (alternatives, of which one runs).
void check_named_counts(const std::string &path, const std::string &text, const std::map<uint32_t, int> &totals,
                        Report *rep) {
  std::vector<std::string> lines;
  for (size_t p = 0; p <= text.size();) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  for (size_t i = 0; i < lines.size(); i++) {
    std::map<std::string, int> here = named_counts(lines[i]);
    if (here.empty()) continue;
    std::string comment;
    for (size_t k = i; k-- > 0;) {
      std::string t = trim(lines[k]);
      if (t.rfind("//", 0) != 0) break;
      comment = trim(t.substr(2)) + " " + comment;
    }
    std::vector<int> costs;
    std::vector<std::string> loads;
    std::string err;
    for (const auto &nv : here) {
      rep->notes_seen++;
      std::string what = Report::where(path, (int)i + 1) + nv.first + " = " + std::to_string(nv.second);
      if (!cost_text(comment, Widths{}, totals, &costs, &loads, &err)) {
        rep->notes.push_back(what + ": " + err);
        continue;
      }
      bool found = false;
      for (int c : costs) found |= c == nv.second;
      if (!found) {
        std::string got;
        for (int c : costs) got += (got.empty() ? "" : ", ") + std::to_string(c);
        rep->notes.push_back(what + (costs.empty() ? ": the comment over it names no listing nor instructions"
                                                   : ": the comment over it costs " + got));
        continue;
      }
      if (!loads.empty()) {
        rep->notes.push_back(what + ": its listing adds two alternative loads, " + loads[0]);
        continue;
      }
      rep->notes_costed++;
    }
  }
}

// Each way through a block is charged its own instructions: in the listings one charge pays
// for (those written one after another before it, or a tail its callers charge), a conditional
// branch is the last instruction, where the charge ends and each way goes on to its own
// listing, or the back branch of a repeated group "K x (... BNE (2))", a loop of K passes that
// every way runs in full. A branch anywhere else charges the way that leaves early for the
// instructions it skips.
void check_ways(const Routine &r, Report *rep) {
  for (size_t k = 0; k < r.blocks.size(); k++) {
    const ListingBlock &b = r.blocks[k];
    if (!b.has_charge && !b.callers_charge) continue;
    size_t from = k;
    while (b.has_charge && from > 0 && !r.blocks[from - 1].code_after && !r.blocks[from - 1].has_charge) from--;
    std::vector<std::pair<const ListingBlock *, const Instr *>> all;
    for (size_t g = from; g <= k; g++)
      for (const Instr &in : r.blocks[g].instrs) all.push_back({&r.blocks[g], &in});
    std::string inside;
    int line = 0;
    for (size_t i = 0; i + 1 < all.size(); i++) {
      const Instr &in = *all[i].second;
      if (!is_conditional_branch(in.mn) || in.closes_group) continue;
      if (!line) line = all[i].first->line;
      char at[48];
      snprintf(at, sizeof at, "%s at +%u", in.mn.c_str(), (unsigned)in.offset);
      inside += (inside.empty() ? "" : ", ") + std::string(at) + listing_block_at(*all[i].first);
    }
    if (inside.empty()) continue;
    std::string charge = b.has_charge ? "the charge at :" + std::to_string(b.charge_line)
                                      : std::string("the callers' charge");
    rep->ways.push_back(Report::where(r.file, line) + r.name + listing_block_at(r.blocks[from]) + ": " + inside +
                        " comes before the last instruction of the listing " + charge +
                        " pays for, so one sum is charged for every way through it (split the block at the "
                        "branch so each way is charged its own instructions)");
  }
}

// ---- the code's operations against the listing's instructions ----

// One operation the code does: its mnemonic ("ST" for a store the code writes through the bus,
// which may be any of STA STX STY STZ), and what its operand says of the addressing mode.
struct CodeOp {
  std::string mn;
  char index = 0;    // 'X' or 'Y' where the operation names its index, 0 where it names none
  int imm = -1;      // 1 immediate, 0 memory, -1 not told
  std::string text;  // the call, for the messages
};

// The instructions a listing holds that the code does through op_* calls and the file's
// helpers. Branches, jumps, calls, returns and block moves are the code's sites (held to
// their addresses) and flags; they are not operations here.
bool listed_operation(const std::string &mn) {
  static const char *const kFlow[] = {"BCC", "BCS", "BEQ", "BMI", "BNE", "BPL", "BRA", "BRL", "BVC", "BVS",
                                      "JMP", "JML", "JSR", "JSL", "RTS", "RTL", "RTI", "MVN", "MVP", "NOP",
                                      "WDM", "COP", "BRK", "WAI", "STP", "CLI", "SEI", "CLD", "SED", "XCE",
                                      nullptr};
  return !mn_in(mn, kFlow);
}

bool is_store(const std::string &mn) { return mn == "STA" || mn == "STX" || mn == "STY" || mn == "STZ"; }

std::string upper(std::string s) {
  for (char &c : s) c = (char)toupper((unsigned char)c);
  return s;
}

// The operations of a block's code lines, in order; false when the code does something the
// check cannot read as instructions (a call of a helper that stands for several).
bool code_operations(const std::vector<std::string> &code, std::vector<CodeOp> *ops, std::string *opaque) {
  static const char *const kIgnored[] = {
      "if", "while", "for", "switch", "return", "sizeof", "rd8", "rd16", "rd24", "abs8", "abs16", "dp8", "dp16",
      "long8", "long16", "loop_head", "OP_BRANCH", "static_cast", "uint8_t", "uint16_t", "uint32_t", "int",
      "ZV_TRY", "ZV_CHARGE", "ZV_BLOCK", "ZV_BLOCK_WATCH", "ZV_ENTER", "ZV_RTS", "ZV_RTL", "ZV_JMP", "ZV_JMP_COMPUTED",
      "ZV_MVN", "ZV_MVP", "ZV_MVN_WATCH", "ZV_MVP_WATCH", "ZV_JSR", "ZV_JSL", "ZV_JSR_WATCH", "ZV_JSL_WATCH",
      "ZV_JSR_INTERPRETED", "ZV_JSL_INTERPRETED", "ZV_JSR_INTERPRETED_WATCH", "ZV_ENTER_INTERPRETED_IN_SCHEDULER",
      "so_mvn", "op_mvn", "op_mvp", nullptr};
  static const char *const kStores[] = {"wr8", "wr16", "wr24", "abs8w", "abs16w", "dp8w", "dp16w", "long8w",
                                        "long16w", nullptr};
  static const char *const kReads[] = {"rd8", "rd16", "abs8", "abs16", "dp8", "dp16", "lda_", nullptr};
  // The lines as one text, so that a call that runs over lines is read whole.
  std::string joined_lines;
  for (const std::string &l : code) joined_lines += l + " ";
  {
    const std::string &line = joined_lines;
    for (size_t p = 0; p < line.size(); p++) {
      if (!ident_char(line[p]) || (p > 0 && (ident_char(line[p - 1]) || line[p - 1] == '.' || line[p - 1] == '>')))
        continue;
      size_t e = p;
      while (e < line.size() && ident_char(line[e])) e++;
      std::string name = line.substr(p, e - p);
      if (e >= line.size() || line[e] != '(' || (name[0] >= '0' && name[0] <= '9')) {
        p = e - 1;
        continue;
      }
      std::vector<std::string> args = macro_args(line, e);
      std::string call = line.substr(p, e - p) + "(...)";
      p = e - 1;
      if (mn_in(name, kIgnored) || name.rfind("zv_", 0) == 0 || name.rfind("ea_", 0) == 0 ||
          name.rfind("bank_", 0) == 0)
        continue;
      CodeOp op;
      op.text = name;
      if (mn_in(name, kStores)) {
        // A store, or the write of a read-modify-write whose value it stores
        // ("dp8w(ctx, a, op_inc(ctx, dp8(ctx, a)))"): one instruction, whatever its value holds.
        op.mn = "ST";
        static const char *const kRmwValues[] = {"op_inc(", "op_dec(", "op_tsb(", "op_trb(", "op_asl(", "op_lsr(",
                                                 "op_rol(", "op_ror(", nullptr};
        std::string all;
        for (const std::string &a : args) all += a + ",";
        for (const char *const *v = kRmwValues; *v; v++)
          if (all.find(*v) != std::string::npos) op.mn = upper(std::string(*v + 3, 3));
        if (all.find("ea_absx") != std::string::npos || all.find("ea_longx") != std::string::npos ||
            all.find("ea_dpx") != std::string::npos)
          op.index = 'X';
        if (all.find("ea_absy") != std::string::npos || all.find("ea_dpiy") != std::string::npos)
          op.index = 'Y';
        ops->push_back(op);
        int depth = 0;
        for (size_t q = e; q < line.size(); q++) {
          depth += line[q] == '(' ? 1 : line[q] == ')' ? -1 : 0;
          if (!depth) {
            p = q;
            break;
          }
        }
        continue;
      }
      std::string mn, rest;
      if (name.rfind("op_", 0) == 0 || name.rfind("so_", 0) == 0) {
        std::string tail = name.substr(3);
        mn = upper(tail.substr(0, tail.find('_')));
        rest = tail.find('_') == std::string::npos ? "" : tail.substr(tail.find('_') + 1);
      } else if (name.size() > 4 && name[3] == '_') {
        mn = upper(name.substr(0, 3));
        rest = name.substr(4);
        static const char *const kHelperMns[] = {"LDA", "STA", "STZ", "LDX", "LDY", "STX", "STY", "ADC", "SBC",
                                                 "CMP", "AND", "ORA", "EOR", "CPX", "CPY", "BIT", "INC", "DEC",
                                                 "ASL", "LSR", "ROL", "ROR", "TSB", "TRB", nullptr};
        if (!mn_in(mn, kHelperMns)) mn.clear();
      }
      if (mn.empty() || !find_mnemonic(mn) || (!rest.empty() && rest != "a" && rest != "x" && rest != "y" &&
                                               rest != "dp" && rest != "abs" && rest != "absx" && rest != "absy" &&
                                               rest != "iy" && rest != "imm" && rest != "dpx")) {
        *opaque = call;
        return false;
      }
      op.mn = mn;
      // A store helper given the value it stores ("sta_dp(ctx, off, 0)") stores whatever it is given.
      if (is_store(mn) && args.size() >= 3) op.mn = "ST";
      if (rest == "x" || rest == "absx" || rest == "dpx") op.index = 'X';
      if (rest == "y" || rest == "absy" || rest == "iy") op.index = 'Y';
      if (rest == "imm") op.imm = 1;
      if (!rest.empty() && rest != "imm" && rest != "a") op.imm = 0;
      // op_lda(ctx, <operand>): a value read through the bus is memory, a number or a named
      // constant an immediate; the index of the address it reads.
      static const char *const kValueOps[] = {"LDA", "LDX", "LDY", "ADC", "SBC", "AND", "ORA", "EOR", "CMP",
                                              "CPX", "CPY", "BIT", nullptr};
      if (rest.empty() && args.size() >= 2 && mn_in(mn, kValueOps) && name.rfind("op_", 0) == 0) {
        std::string a = trim(args[1]);
        bool reads = false;
        for (const char *const *r = kReads; *r; r++) reads |= a.find(*r) != std::string::npos;
        if (reads) op.imm = 0;
        else if (a.rfind("0x", 0) == 0 || (a[0] >= '0' && a[0] <= '9') || (a[0] == 'k' && ident_char(a[1])))
          op.imm = 1;
        if (a.find("ea_absx") != std::string::npos || a.find("ea_longx") != std::string::npos ||
            a.find("ea_dpx") != std::string::npos || a.find("lda_x") != std::string::npos)
          op.index = 'X';
        if (a.find("ea_absy") != std::string::npos || a.find("ea_dpiy") != std::string::npos ||
            a.find("ea_dpy") != std::string::npos || a.find("ea_iy") != std::string::npos)
          op.index = 'Y';
      }
      ops->push_back(op);
    }
  }
  return true;
}

// What a listing's operand says of its mode: the index it names, and whether it is immediate.
char operand_index(const std::string &operand) {
  std::string o = upper(operand);
  if (o.size() >= 2 && o.compare(o.size() - 2, 2, ",X") == 0) return 'X';
  if (o.find(",X)") != std::string::npos) return 'X';
  if (o.size() >= 2 && o.compare(o.size() - 2, 2, ",Y") == 0) return 'Y';
  return 0;
}

bool op_matches(const Instr &in, const CodeOp &op, std::string *why) {
  // A store through the bus is a store, or the write of a read-modify-write of memory.
  static const char *const kRmw[] = {"INC", "DEC", "ASL", "LSR", "ROL", "ROR", "TSB", "TRB", nullptr};
  bool rmw_memory = mn_in(in.mn, kRmw) && !in.operand.empty() && in.operand != "A";
  bool mn = op.mn == "ST" ? is_store(in.mn) || rmw_memory : op.mn == in.mn;
  if (!mn) return false;
  bool imm = !in.operand.empty() && in.operand[0] == '#';
  bool implied = in.operand.empty() || in.operand == "A";
  if (op.imm >= 0 && !implied && (op.imm == 1) != imm) {
    *why = std::string(" (the code's operand is ") + (op.imm ? "immediate" : "memory") + ")";
    return false;
  }
  char ix = operand_index(in.operand);
  if (op.index && !imm && !implied && ix != op.index && !(in.operand.find(",S") != std::string::npos)) {
    *why = std::string(" (the code indexes by ") + op.index + ")";
    return false;
  }
  return true;
}

// Each block's code does the instructions of its listing (the listings one after another
// before its code) in their order and with their modes: an instruction in the code alone, or
// a listed one the code leaves out, fails. The passes after the first of a repeated group may
// be done by a loop in the code.
void check_operations(const Routine &r, Report *rep) {
  for (size_t k = 0; k < r.blocks.size(); k++) {
    size_t from = k;
    while (k + 1 < r.blocks.size() && r.blocks[k].code.empty() && !r.blocks[k].inline_listing) k++;
    bool readable = true, inline_listing = false;
    bool long_call = false;  // the code makes a long call, ZV_JSL*: its push of the bank is a PHK's
    for (const std::string &l : r.blocks[k].code) long_call |= l.find("ZV_JSL") != std::string::npos;
    std::vector<const Instr *> all, listed;
    for (size_t g = from; g <= k; g++) {
      readable &= r.blocks[g].has_instrs;
      inline_listing |= r.blocks[g].inline_listing;
      for (const Instr &in : r.blocks[g].instrs) all.push_back(&in);
    }
    for (size_t q = 0; q < all.size(); q++) {
      const std::string &mn = all[q]->mn;
      const std::string next = q + 1 < all.size() ? all[q + 1]->mn : "";
      // PHK before a JSR (to a trampoline) or PEA + JML, made by the code as a long call.
      if (long_call && mn == "PHK" && (next == "JSR" || next == "PEA" || next == "JML")) continue;
      if (long_call && mn == "PEA" && next == "JML") continue;
      if (listed_operation(mn)) listed.push_back(all[q]);
    }
    const ListingBlock &b = r.blocks[from];
    if (!readable || inline_listing) continue;
    std::vector<CodeOp> ops;
    std::string opaque;
    if (!code_operations(r.blocks[k].code, &ops, &opaque)) {
      rep->ops_opaque++;
      continue;
    }
    rep->ops_compared++;
    // A loop in the code may do a repeated group's later passes, or a run of one instruction.
    bool loops = false;
    for (const std::string &l : r.blocks[k].code)
      loops |= l.find("for (") != std::string::npos || l.find("while (") != std::string::npos ||
               l.rfind("do {", 0) == 0;
    bool jumps = false;
    for (const std::string &l : r.blocks[k].code) jumps |= l.find("goto ") != std::string::npos;
    size_t i = 0, j = 0;
    std::string fault;
    // With a loop the code's order is the loop's: each operation is a listed instruction and
    // each listed instruction is done by one, in any order.
    if (loops) {
      for (size_t q = 0; q < ops.size() && fault.empty(); q++) {
        bool found = false;
        std::string why;
        for (const Instr *in : listed) found |= op_matches(*in, ops[q], &why);
        if (!found) fault = "the code's " + ops[q].text + " is not in the listing";
      }
      for (size_t q = 0; q < listed.size() && fault.empty(); q++) {
        bool found = false;
        std::string why;
        for (const CodeOp &op : ops) found |= op_matches(*listed[q], op, &why);
        if (!found)
          fault = "the listing's " + listed[q]->mn + (listed[q]->operand.empty() ? "" : " " + listed[q]->operand) +
                  " is not in the code";
      }
      i = listed.size(), j = ops.size();
    }
    while (fault.empty() && (i < listed.size() || j < ops.size())) {
      std::string why;
      if (i < listed.size() && j < ops.size() && op_matches(*listed[i], ops[j], &why)) {
        i++, j++;
        continue;
      }
      // A later pass of a repetition the code does in a loop: skip the passes left.
      // In a loop, one operation may do several listed instructions of its mnemonic and mode
      // ("STA $0203,X STA $0207,X ..." by a store in a loop over the entries).
      if (loops && i < listed.size()) {
        bool done_before = false;
        for (size_t q = 0; q < i && !done_before; q++)
          done_before = listed[q]->mn == listed[i]->mn &&
                        operand_index(listed[q]->operand) == operand_index(listed[i]->operand) &&
                        (listed[q]->operand[0] == '#') == (listed[i]->operand[0] == '#');
        if (done_before) {
          i++;
          continue;
        }
      }
      if (loops && i < listed.size() && listed[i]->pass > 0) {
        int id = listed[i]->repeat_id;
        while (i < listed.size() && listed[i]->repeat_id == id && listed[i]->pass > 0) i++;
        continue;
      }
      std::string name = i < listed.size() ? listed[i]->mn + (listed[i]->operand.empty() ? "" : " " + listed[i]->operand) : "";
      if (i < listed.size() && j < ops.size())
        fault = "the listing's " + name + " is " + ops[j].text + " in the code" + why;
      else if (i < listed.size() && jumps)
        break;  // the code goes on at a label with the rest of the listing
      else if (i < listed.size())
        fault = "the listing's " + name + " is not in the code";
      else
        fault = "the code's " + ops[j].text + " is not in the listing";
    }
    if (fault.empty()) {
      rep->ops_matched++;
      continue;
    }
    rep->ops.push_back(Report::where(r.file, b.line) + r.name + listing_block_at(b) + ": " + fault +
                       (b.estimate ? " (estimate)" : ""));
  }
}

// ---- the page-crossing cycle of indexed reads ----

// The helpers of a source (with the game headers it includes, and those they include) that
// pay the page-crossing cycle of the read they stand for (their body calls zv_index_cycle).
std::vector<std::string> paying_helpers(const std::string &text) {
  std::vector<std::string> out;
  std::vector<std::pair<std::string, std::string>> bodies;  // each helper's name and body
  // The source and every game header it includes, directly or through another header.
  std::vector<std::string> texts = {text}, seen;
  for (size_t t = 0; t < texts.size(); t++) {
    const std::string cur = texts[t];
    for (size_t p = cur.find("#include \"game/"); p != std::string::npos; p = cur.find("#include \"game/", p + 1)) {
      size_t e = cur.find('"', p + 10);
      if (e == std::string::npos) continue;
      std::string path = cur.substr(p + 10, e - p - 10), h;
      bool known = false;
      for (const std::string &v : seen) known |= v == path;
      if (known) continue;
      seen.push_back(path);
      if (read_file(std::string(HOVRA_SOURCE_DIR) + "/" + path, &h)) texts.push_back(h);
    }
  }
  for (const std::string &t : texts)
    for (size_t p = t.find("(CpuContext *"); p != std::string::npos; p = t.find("(CpuContext *", p + 1)) {
      size_t b = p;
      while (b > 0 && ident_char(t[b - 1])) b--;
      std::string name = t.substr(b, p - b);
      size_t open = t.find('{', p), semi = t.find(';', p);
      if (open == std::string::npos || (semi != std::string::npos && semi < open && t.find(')', p) < semi)) continue;
      size_t close = t.find("\n}", open);
      size_t close2 = t.find("}\n", open);
      size_t end = std::min(close == std::string::npos ? t.size() : close, close2 == std::string::npos ? t.size() : close2);
      if (name.rfind("bank_", 0) == 0 || name.empty()) continue;
      bodies.push_back({name, t.substr(open, end - open)});
    }
  // A helper pays when its body calls zv_index_cycle or a helper that pays ("sbc_x" through "rd_x").
  for (bool more = true; more;) {
    more = false;
    for (const auto &nb : bodies) {
      bool known = false;
      for (const std::string &o : out) known |= o == nb.first;
      if (known) continue;
      bool pays = nb.second.find("zv_index_cycle(") != std::string::npos;
      for (size_t q = 0; q < out.size() && !pays; q++)
        for (size_t c = nb.second.find(out[q] + "("); c != std::string::npos && !pays; c = nb.second.find(out[q] + "(", c + 1))
          pays = c == 0 || !ident_char(nb.second[c - 1]);
      if (pays) out.push_back(nb.first), more = true;
    }
  }
  return out;
}

// An indexed read with an 8-bit index crosses a page when base + index does, and the cycle it
// then costs is paid at run time (zv_index_cycle, or a helper of the file that calls it) for
// each such read of a block's listing, unless the listing says why no page is crossed there,
// "no page cross: <why>".
void check_page_cross(const Routine &r, const std::vector<std::string> &payers, Report *rep) {
  static const char *const kReadsIndexed[] = {"ADC", "AND", "BIT", "CMP", "EOR", "LDA", "ORA", "SBC", "LDX", "LDY",
                                              nullptr};
  for (size_t k = 0; k < r.blocks.size(); k++) {
    size_t from = k;
    while (k + 1 < r.blocks.size() && r.blocks[k].code.empty() && !r.blocks[k].inline_listing) k++;
    int reads = 0;
    std::string first, said;
    for (size_t g = from; g <= k; g++) {
      said += r.blocks[g].text + " ";
      for (const Instr &in : r.blocks[g].instrs) {
        Mode m = operand_mode(in.mn, in.operand);
        if (!mn_in(in.mn, kReadsIndexed) || (m != kAbsX && m != kAbsY && m != kDpIndY)) continue;
        if (known_widths(in.w).x != 1) continue;
        reads++;
        if (first.empty()) first = in.mn + " " + in.operand;
      }
    }
    if (!reads || r.blocks[from].inline_listing) continue;
    rep->index_reads += reads;
    if (said.find("no page cross: ") != std::string::npos) {
      rep->index_held += reads;
      continue;
    }
    int paid = 0;
    for (const std::string &l : r.blocks[k].code) {
      for (size_t p = l.find("zv_index_cycle("); p != std::string::npos; p = l.find("zv_index_cycle(", p + 1)) paid++;
      for (const std::string &h : payers)
        for (size_t p = l.find(h + "("); p != std::string::npos; p = l.find(h + "(", p + 1))
          if (p == 0 || !ident_char(l[p - 1])) paid++;
    }
    // A loop pays once in the text for every pass: there it is enough that it pays.
    bool loops = false;
    for (const std::string &l : r.blocks[k].code)
      loops |= l.find("for (") != std::string::npos || l.find("while (") != std::string::npos ||
               l.rfind("do {", 0) == 0;
    if (paid >= reads || (loops && paid > 0)) {
      rep->index_paid += reads;
      continue;
    }
    rep->pages.push_back(Report::where(r.file, r.blocks[from].line) + r.name + listing_block_at(r.blocks[from]) + ": " +
                         std::to_string(reads) + " indexed read" + (reads > 1 ? "s" : "") + " with 8-bit index (" +
                         first + (reads > 1 ? ", ..." : "") + ") but " + std::to_string(paid) +
                         " page-crossing cycle" + (paid == 1 ? "" : "s") +
                         " paid at run time (zv_index_cycle), and the listing does not say \"no page cross: <why>\"");
  }
}

// The ROM tables (and ROM data) that lie between routines in the code banks: no listing may
// cover the first byte of one.
const uint32_t kRomTables[] = {
    0x00851D, 0x00855E, 0x00870F, 0x008712, 0x008715, 0x008717, 0x008720, 0x008721, 0x008736,
    0x008869, 0x00886E, 0x008874, 0x0088F6, 0x008AB8, 0x008ABC, 0x008AC7, 0x008F78, 0x009260,
    0x009B21, 0x009E63, 0x00A2C2, 0x00A2C9, 0x00A2D2, 0x00A301, 0x00A367, 0x00A37B, 0x00A450,
    0x00A462, 0x00A465, 0x00A47B, 0x00A486, 0x00A5E1, 0x00A69F, 0x00A6A0, 0x00A803, 0x00A852,
    0x00AD15, 0x00AD70, 0x00AFEE, 0x00B0C5, 0x00B19D, 0x00B19F, 0x00B1E5, 0x00B1E9, 0x00B1ED,
    0x00BB12, 0x00BC82, 0x00BE3D, 0x00BE3E, 0x00BE96, 0x00C031, 0x00C03B, 0x00C142, 0x00C14A,
    0x00C2E9, 0x00C755, 0x00C762, 0x00C76F, 0x00C77C, 0x00C77F, 0x00C810, 0x00C814, 0x00C8E8,
    0x00CA63, 0x00CA93, 0x00CA98, 0x00CB8C, 0x00CC20, 0x00CCBE, 0x00CCC4, 0x00CCCA, 0x00CCD6,
    0x00CCDE, 0x00CE07, 0x00CE8D, 0x00CF39, 0x00CFE2, 0x00CFE8, 0x00CFEC, 0x00D0A6, 0x00D91A,
    0x00D93A, 0x00DAB8, 0x00DAC6, 0x00DAD5, 0x00DECB, 0x00DFBD, 0x00DFC0, 0x00E134, 0x00E846,
    0x00E84E, 0x00E856, 0x00E8B1, 0x00E8B5, 0x00E8B9, 0x00EC98, 0x00ECA0, 0x00ECA8, 0x00ECB9,
    0x00ECBF, 0x00ED4C, 0x00ED59, 0x00EE5F, 0x00EE6B, 0x00EEDE, 0x00EEE2, 0x00EEF6, 0x00EF0A,
    0x00EF14, 0x00F033, 0x00F037, 0x00F03B, 0x00F03F, 0x00F16A, 0x00F260, 0x00F26A, 0x00F283,
    0x00F32A, 0x00F330, 0x00F584, 0x00F610, 0x00F7CA, 0x00F7CE, 0x00F7D4, 0x00FA79, 0x00FA7D,
    0x00FA91, 0x00FA99, 0x00FAA1, 0x00FAB1, 0x00FAB5, 0x00FAB9, 0x00FABD, 0x00FAC1, 0x00FAC5,
    0x00FACD, 0x00FAD5, 0x00FADD, 0x00FADE, 0x00FAE5, 0x00FAE6, 0x00FAED, 0x00FAF1, 0x00FAF2,
    0x00FB5D, 0x00FB78, 0x00FEC1, 0x00FEC3, 0x00FED9, 0x02C630, 0x02C658, 0x02C682, 0x02C6AA,
    0x02C6BE, 0x02C74F, 0x02C9AB, 0x02C9F7, 0x02CA18, 0x02CA37, 0x02CA96, 0x02CB80, 0x02E0F9,
    0x02E117, 0x02E129, 0x02FB20, 0x02FB38, 0x02FB41, 0x02FB71, 0x02FB7D, 0x02FB89, 0x02FBC2,
    0x02FBDA, 0x02FC24, 0x02FC34, 0x02FC3C, 0x02FC44, 0x02FC4C, 0x02FD4A, 0x02FD4B, 0x02FD56,
    0x02FDCB, 0x02FE3F, 0x02FEB3, 0x02FEEC, 0x02FF24, 0x02FF34, 0x02FF44, 0x02FF54, 0x02FF65,
    0x02FF75, 0x02FF8C, 0x02FFB0, 0x02FFC0, 0x02FFFA, 0x03839C, 0x0383A0, 0x038637, 0x03867B,
    0x038788, 0x0388A2, 0x0388AA, 0x038901, 0x03893D, 0x03899A, 0x0389E1, 0x038A9E, 0x038AA8,
    0x038AB2, 0x038AB4, 0x038AD1, 0x038AD5, 0x038D0C, 0x038D1B, 0x038DBC, 0x038DBD, 0x038E3C,
    0x038E41, 0x038E46, 0x038E53, 0x038F57, 0x038F61, 0x039134, 0x0394B1, 0x0396DC, 0x03975C,
    0x039965, 0x039967, 0x039969, 0x039B99, 0x039C0D, 0x039D46, 0x039D58, 0x039DF1, 0x039E68,
};

// The widths each routine's listings leave at its returns (RTS, RTL): those every return
// agrees on, where the listings know them.
void note_returns(const std::vector<Routine> &rs, std::map<uint32_t, Widths> *into) {
  for (const Routine &r : rs) {
    if (!r.entered) continue;
    bool any = false;
    Widths ret;
    for (const ListingBlock &b : r.blocks)
      for (const Instr &in : b.instrs) {
        if (in.mn != "RTS" && in.mn != "RTL") continue;
        Widths k = known_widths(in.w);
        if (k.m == kOpen) k.m = 0;
        if (k.x == kOpen) k.x = 0;
        ret = any ? join_widths(ret, k) : k;
        any = true;
      }
    if (!any) continue;
    auto f = into->find(r.entry);
    if (f == into->end()) (*into)[r.entry] = ret;
    else f->second = join_widths(f->second, ret);
  }
}

Report check_text(const std::string &path, const std::string &text, std::vector<Routine> *routines = nullptr,
                  bool returns_known = false) {
  Report rep;
  std::vector<Routine> rs;
  if (!returns_known) {  // a file read alone: its own routines' returns
    Report scratch;
    g_returns.clear();
    parse_file(path, text, &rs, &scratch);
    note_returns(rs, &g_returns);
    rs.clear();
  }
  parse_file(path, text, &rs, &rep);
  std::vector<uint32_t> tables(kRomTables, kRomTables + sizeof kRomTables / sizeof kRomTables[0]);
  for (Routine &r : rs) {
    check_routine(r, tables, &rep);
    check_cycles(r, &rep);
    check_ways(r, &rep);
    check_operations(r, &rep);
  }
  {
    std::vector<std::string> payers = paying_helpers(text);
    for (const Routine &r : rs) check_page_cross(r, payers, &rep);
  }
  // The listings a note or a named count may name by address: the totals of this file's.
  std::map<uint32_t, int> totals;
  for (const Routine &r : rs)
    for (const ListingBlock &b : r.blocks)
      if (b.has_header && b.has_total && !totals.count(b.header & 0xFFFF))
        totals[b.header & 0xFFFF] = b.total + b.parts;
  check_notes(rs, totals, &rep);
  check_named_counts(path, text, totals, &rep);
  // A tail its callers charge: every caller's block at the address is charged its total, and
  // there is one.
  for (const Routine &r : rs)
    for (const ListingBlock &b : r.blocks) {
      if (!b.callers_charge) continue;
      int callers = 0;
      for (const Routine &c : rs)
        for (const ListingBlock &cb : c.blocks) {
          if (&c == &r || !cb.has_header || (cb.header & 0xFFFF) != (b.callers_at & 0xFFFF) || !cb.has_charge) continue;
          callers++;
          if (!cb.charge_literal || cb.charge != b.total)
            rep.add_cycles(c.file, cb.charge_line,
                           c.name + listing_block_at(cb) + ": the block is charged " + cb.charge_text + " for the tail " +
                               r.name + ", whose listing totals " + std::to_string(b.total));
        }
      if (!callers)
        rep.add_cycles(r.file, b.line, r.name + listing_block_at(b) + ": the listing has no charge (no caller charges it)");
    }
  if (routines) *routines = rs;
  return rep;
}

bool read_file(const std::string &path, std::string *out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  out->clear();
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  fclose(f);
  return true;
}

void list_sources(const std::string &dir, std::vector<std::string> *out) {
  DIR *d = opendir(dir.c_str());
  if (!d) return;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string p = dir + "/" + n;
    if (e->d_type == DT_DIR) list_sources(p, out);
    else if (n.size() > 4 && n.compare(n.size() - 4, 4, ".cpp") == 0) out->push_back(p);
  }
  closedir(d);
}

// Every routine of the game, read once for the tests below.
struct GameScan {
  std::vector<std::string> errors, cycles, unread, unpaired, unstated, ways, notes, ops, returns, pages;
  size_t index_reads = 0, index_paid = 0, index_held = 0;
  size_t routines = 0, blocks = 0, estimates = 0, real_estimates = 0, notes_costed = 0, notes_seen = 0;
  size_t ops_compared = 0, ops_matched = 0, ops_opaque = 0;
  size_t marked = 0;  // estimates marked themselves (the rest follow one without an address)
};

const GameScan &game_scan() {
  static GameScan g;
  static bool done = false;
  if (done) return g;
  done = true;
  std::vector<std::string> files;
  list_sources(std::string(HOVRA_SOURCE_DIR) + "/game", &files);
  // The widths every routine returns with, before any caller is read.
  g_returns.clear();
  for (const std::string &f : files) {
    std::string text;
    if (!read_file(f, &text)) continue;
    std::vector<Routine> rs;
    Report scratch;
    parse_file(f, text, &rs, &scratch);
    note_returns(rs, &g_returns);
  }
  for (const std::string &f : files) {
    std::string text;
    if (!read_file(f, &text)) {
      g.errors.push_back(f + ": not readable");
      continue;
    }
    std::vector<Routine> rs;
    Report rep = check_text(f.substr(strlen(HOVRA_SOURCE_DIR) + 1), text, &rs, true);
    g.routines += rs.size();
    for (const Routine &r : rs) {
      g.blocks += r.blocks.size();
      for (const ListingBlock &b : r.blocks) g.estimates += b.estimate, g.marked += b.marked;
    }
    g.errors.insert(g.errors.end(), rep.errors.begin(), rep.errors.end());
    g.cycles.insert(g.cycles.end(), rep.cycles.begin(), rep.cycles.end());
    g.unread.insert(g.unread.end(), rep.unread.begin(), rep.unread.end());
    g.unpaired.insert(g.unpaired.end(), rep.unpaired.begin(), rep.unpaired.end());
    g.ways.insert(g.ways.end(), rep.ways.begin(), rep.ways.end());
    g.notes.insert(g.notes.end(), rep.notes.begin(), rep.notes.end());
    g.notes_costed += rep.notes_costed, g.notes_seen += rep.notes_seen;
    g.ops.insert(g.ops.end(), rep.ops.begin(), rep.ops.end());
    g.returns.insert(g.returns.end(), rep.returns.begin(), rep.returns.end());
    g.pages.insert(g.pages.end(), rep.pages.begin(), rep.pages.end());
    g.index_reads += rep.index_reads, g.index_paid += rep.index_paid, g.index_held += rep.index_held;
    g.ops_compared += rep.ops_compared, g.ops_matched += rep.ops_matched, g.ops_opaque += rep.ops_opaque;
    g.unstated.insert(g.unstated.end(), rep.unstated.begin(), rep.unstated.end());
    g.real_estimates += rep.real_estimates;
  }
  // The fidelity figures, as the check measures them.
  printf("%zu routines, %zu listings: %zu exact, %zu estimates (%zu marked, %zu placed after one), of them %zu "
         "real estimates (a charge that differs from the listing's total, with the reason); cycle mismatches: %zu; "
         "listings not read: %zu; charges with no listing: %zu; helpers that state no entry widths: %zu; "
         "charges over a branch inside their listing: %zu; notes and named counts costed: %zu of %zu; "
         "blocks whose operations match their listing: %zu of %zu compared (%zu call a helper of several); "
         "calls returning widths their callers do not state: %zu; indexed reads with 8-bit index: %zu, "
         "paid at run time %zu, held by a note %zu, neither %zu (blocks)\n",
         g.routines, g.blocks, g.blocks - g.estimates, g.estimates, g.marked, g.estimates - g.marked,
         g.real_estimates, g.cycles.size(), g.unread.size(), g.unpaired.size(), g.unstated.size(), g.ways.size(), g.notes_costed, g.notes_seen,
         g.ops_matched, g.ops_compared, g.ops_opaque, g.returns.size(), g.index_reads, g.index_paid, g.index_held,
         g.pages.size());
  return g;
}

std::string lines_of(const std::vector<std::string> &v) {
  std::string all;
  for (const std::string &e : v) all += e + "\n";
  return all;
}

// Each case over the game's code fails on its own when the scan read nothing (a moved source
// folder, a filter that drops every file), so that no case passes on an empty scan.
const GameScan &scanned_game() {
  const GameScan &g = game_scan();
  EXPECT_GT(g.routines, 300u) << "the scan of game/ found too few routines";
  EXPECT_GT(g.blocks, 1000u) << "the scan of game/ found too few listings";
  return g;
}

TEST(RoutineListings, EveryListingLandsOnTheAddressesItsCodeNames) {
  const GameScan &g = scanned_game();
  // Every routine the check could not read in full is named, so that none is skipped unseen.
  EXPECT_TRUE(g.errors.empty()) << g.errors.size() << " problems in " << g.routines << " routines ("
                                << g.blocks << " listings):\n" << lines_of(g.errors);
}

// Each listing's counts are the 65816 cycles of its instructions at the widths in force, its
// total their sum and the block's charge that total (or a stated charge with its reason).
TEST(RoutineListings, EveryListingCostsWhatItsInstructionsCost) {
  const GameScan &g = scanned_game();
  EXPECT_TRUE(g.cycles.empty()) << g.cycles.size() << " cycle mismatches in " << g.routines << " routines:\n"
                                << lines_of(g.cycles);
}

// An estimate is a listing like any other once it is read: none may be left unread.
TEST(RoutineListings, EveryListingIsRead) {
  const GameScan &g = scanned_game();
  EXPECT_TRUE(g.unread.empty()) << g.unread.size() << " listings not read:\n" << lines_of(g.unread);
}

// A helper without a variant suffix states the widths it is entered with, so that its counts
// are held to them (a missing REP or SEP shows).
TEST(RoutineListings, EveryHelperStatesItsEntryWidths) {
  const GameScan &g = scanned_game();
  EXPECT_TRUE(g.unstated.empty()) << lines_of(g.unstated);
}

// Every charge in the game's code is a listing's (or a note's that gives the reason).
TEST(RoutineListings, EveryChargeHasItsListing) {
  const GameScan &g = scanned_game();
  EXPECT_TRUE(g.unpaired.empty()) << g.unpaired.size() << " charges with no listing:\n" << lines_of(g.unpaired);
}

// Each way through a block is charged its own instructions: no charge pays for a listing with
// a conditional branch before its last instruction.
TEST(RoutineListings, EachWayThroughABlockIsChargedItsOwnInstructions) {
  const GameScan &g = scanned_game();
  EXPECT_TRUE(g.ways.empty()) << g.ways.size() << " charges over more than one way:\n" << lines_of(g.ways);
}

// Each note is held to the way it names, and each named cycle count to its listing.
TEST(RoutineListings, EveryNoteCostsTheWayItNames) {
  const GameScan &g = scanned_game();
  EXPECT_TRUE(g.notes.empty()) << g.notes.size() << " notes and named counts not costed:\n" << lines_of(g.notes);
}

// Each call whose callee's listings return other widths than the caller's says so after it,
// with the widths the callee returns.
TEST(RoutineListings, EveryHelperReturnsTheWidthsItsCallersAssume) {
  const GameScan &g = scanned_game();
  EXPECT_TRUE(g.returns.empty()) << g.returns.size() << " calls that return widths their callers do not state:\n"
                                 << lines_of(g.returns);
}

// Each indexed read with an 8-bit index pays its page-crossing cycle at run time, or its
// listing says why no page is crossed.
TEST(RoutineListings, EveryIndexedReadPaysItsPageCross) {
  const GameScan &g = scanned_game();
  EXPECT_TRUE(g.pages.empty()) << g.pages.size() << " blocks whose indexed reads do not pay a page cross:\n"
                               << lines_of(g.pages);
}

// Each block's code does its listing's instructions, in order and in their modes.
TEST(RoutineListings, EveryBlockDoesWhatItsListingSays) {
  const GameScan &g = scanned_game();
  EXPECT_TRUE(g.ops.empty()) << g.ops.size() << " blocks whose operations are not their listing's:\n"
                             << lines_of(g.ops);
}

// The code of a block is held to its listing's instructions and modes: an instruction in the
// code alone, a listed one left out, another mode, in order; a loop may do a run of them.
TEST(RoutineListings, TheCodeIsHeldToItsListing) {
  const char routine[] = R"(
ZevazeResult bank_00_9000_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009000);
  // [$9000] LDA $12 (3) CLC (2) ADC #$04 (2) STA $0B20,X (5) INX (2) = 14
  ZV_CHARGE(14);
  op_lda(ctx, dp8(ctx, 0x12));
  op_clc(ctx);
  op_adc(ctx, 0x04);
  wr8(ctx, ea_absx(ctx, 0x0B20), (uint8_t)ctx->a);
  op_inx(ctx);
  // [$900A] 2 x STA $0C00 (8) = 8
  ZV_CHARGE(8);
  for (int i = 0; i < 2; i++) abs8w(ctx, 0x0C00, (uint8_t)ctx->a);
  // [$9010] INC $14 (5) = 5
  ZV_CHARGE(5);
  dp8w(ctx, 0x14, (uint8_t)op_inc(ctx, dp8(ctx, 0x14)));
}
)";
  struct Case {
    const char *what, *from, *to, *message;
  } cases[] = {
      {"the code as listed", "", "", nullptr},
      {"an instruction added to the code only", "  op_inx(ctx);\n", "  op_inx(ctx);\n  op_inx(ctx);\n",
       "the code's op_inx is not in the listing"},
      {"a listed instruction taken out of the code", "  op_clc(ctx);\n", "", "the listing's CLC is op_adc in the code"},
      {"two instructions in another order", "  op_clc(ctx);\n  op_adc(ctx, 0x04);\n", "  op_adc(ctx, 0x04);\n  op_clc(ctx);\n",
       "the listing's CLC is op_adc in the code"},
      {"an immediate where the listing reads memory", "op_lda(ctx, dp8(ctx, 0x12))", "op_lda(ctx, 0x12)",
       "the listing's LDA $12 is op_lda in the code (the code's operand is immediate)"},
      {"a store by the other index", "ea_absx(ctx, 0x0B20)", "ea_absy(ctx, 0x0B20)", "(the code indexes by Y)"},
      {"a read-modify-write left out", "  dp8w(ctx, 0x14, (uint8_t)op_inc(ctx, dp8(ctx, 0x14)));\n", "",
       "the listing's INC $14 is not in the code"},
      {"another instruction in a loop", "abs8w(ctx, 0x0C00, (uint8_t)ctx->a);", "op_inx(ctx);",
       "the code's op_inx is not in the listing"},
      {"a PHK and PEA before a JML that the code makes as a long call",
       "  // [$9010] INC $14 (5) = 5\n  ZV_CHARGE(5);\n  dp8w(ctx, 0x14, (uint8_t)op_inc(ctx, dp8(ctx, 0x14)));\n",
       "  // [$9010] PHK (3) PEA $9019 (5) JML $039A29 (4) = 12\n  ZV_CHARGE(12);\n"
       "  ZV_JSL_WATCH(0x009017, 0x039A29, bank_03_9A29);\n",
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = routine;
    if (*c.from) {
      size_t p = text.find(c.from);
      ASSERT_NE(p, std::string::npos);
      text.replace(p, strlen(c.from), c.to);
    }
    Report r = check_text("fixture.cpp", text);
    if (!c.message) EXPECT_TRUE(r.ops.empty()) << lines_of(r.ops);
    else EXPECT_NE(lines_of(r.ops).find(c.message), std::string::npos) << lines_of(r.ops);
  }
}

// A small routine whose listing fits: entry, a call, a branch target and its return.
const char kFittingRoutine[] = R"(
ZevazeResult bank_00_9000_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009000);
  // [$9000] LDA #$01 (2) STA $0B20 (4) JSR $9100 (6) = 12
  ZV_CHARGE(12);
  ZV_JSR(0x009005, 0x009100, bank_00_9100);
  // [$9008] REP #$20 (3) LDA #$1234 (3) BNE (2) = 8
  ZV_CHARGE(8);
  OP_BRANCH(!ctx->flag_z, done);
  // [$900F] SEP #$20 (3) = 3
  ZV_CHARGE(3);
done:
  // [$9011] RTS (6) = 6
  ZV_BLOCK(0x009011, 6);
  ZV_RTS(0x009011);
}
)";

std::string with(const char *from, const char *to) {
  std::string s = kFittingRoutine;
  size_t p = s.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) s.replace(p, strlen(from), to);
  return s;
}

std::string joined(const Report &r) {
  return lines_of(r.errors) + lines_of(r.cycles) + lines_of(r.ways) + lines_of(r.notes) + lines_of(r.ops) +
         lines_of(r.returns) + lines_of(r.pages);
}

// The widths a helper's listings leave at its returns are held by its callers: a caller states
// them after the call where they are not its own, and a statement the callee does not return
// fails, so a REP or SEP before a helper's return cannot go unseen.
TEST(RoutineListings, TheWidthsAHelperReturnsAreHeldByItsCallers) {
  const char routines[] = R"(
// Entry widths M0X0
static ZevazeResult helper(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x009100, 0));
  // [$9100] LDA $12 (4) SEP #$30 (3) RTS (6) = 13
  ZV_CHARGE(13);
  op_lda(ctx, dp16(ctx, 0x12));
  op_sep(ctx, 0x30);
  ZV_RTS(0x009104);
}
ZevazeResult bank_00_9000_M0X0(CpuContext *ctx) {
  ZV_ENTER(0x009000);
  // [$9000] JSR $9100 (6) = 6
  ZV_CHARGE(6);
  ZV_JSR(0x009000, 0x009100, bank_00_9100);
  // Widths M1X1: $9100 returns with 8-bit registers
  // [$9003] LDA $14 (3) RTS (6) = 9
  ZV_CHARGE(9);
  op_lda(ctx, dp8(ctx, 0x14));
  ZV_RTS(0x009005);
}
)";
  std::string no_sep = routines;
  no_sep.replace(no_sep.find("LDA $12 (4) SEP #$30 (3) RTS (6) = 13"), 37, "LDA $12 (4) RTS (6) = 10");
  no_sep.replace(no_sep.find("ZV_CHARGE(13)"), 13, "ZV_CHARGE(10)");
  no_sep.replace(no_sep.find("  op_sep(ctx, 0x30);\n"), 21, "");
  no_sep.replace(no_sep.find("0x009104"), 8, "0x009102");
  std::string unstated = routines;
  unstated.replace(unstated.find("  // Widths M1X1: $9100 returns with 8-bit registers\n"), 53, "");
  struct Case {
    const char *what;
    std::string text;
    const char *message;
  } cases[] = {
      {"the callee returns the widths stated after the call", routines, nullptr},
      {"the SEP before the callee's return removed", no_sep,
       "Widths M1X1 is stated after the call of $00:9100, whose listings return M0X0"},
      {"other widths returned and not stated", unstated,
       "the call of $00:9100 returns M1X1 by its listings, not the caller's M0X0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Report r = check_text("fixture.cpp", c.text);
    if (!c.message) EXPECT_TRUE(joined(r).empty()) << joined(r);
    else EXPECT_NE(joined(r).find(c.message), std::string::npos) << joined(r);
  }
}

// An indexed read with an 8-bit index pays its page-crossing cycle at run time, or its listing
// says why no page is crossed; with a 16-bit index the extra is in the count.
TEST(RoutineListings, AnIndexedReadPaysItsPageCross) {
  const char routine[] = R"(
ZevazeResult bank_00_9000_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009000);
  // [$9000] LDA $0B20,X (4) STA $12 (3) = 7
  ZV_CHARGE(7);
  zv_index_cycle(ctx, 0x0B20, ctx->x);
  op_lda(ctx, rd8(ctx, ea_absx(ctx, 0x0B20)));
  dp8w(ctx, 0x12, (uint8_t)ctx->a);
}
)";
  struct Case {
    const char *what, *from, *to;
    bool refused;
  } cases[] = {
      {"paid at run time", "", "", false},
      {"not paid", "  zv_index_cycle(ctx, 0x0B20, ctx->x);\n", "", true},
      {"not paid, and the listing says why no page is crossed", "  zv_index_cycle(ctx, 0x0B20, ctx->x);\n",
       "  // no page cross: X is at most 7 and the table starts at $0B20\n", false},
      {"a 16-bit index, whose extra is in the count", "M1X1(CpuContext *ctx) {\n  ZV_ENTER(0x009000);\n  // [$9000] LDA $0B20,X (4)",
       "M1X0(CpuContext *ctx) {\n  ZV_ENTER(0x009000);\n  // [$9000] LDA $0B20,X (5)", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = routine;
    if (*c.from) {
      size_t p = text.find(c.from);
      ASSERT_NE(p, std::string::npos);
      text.replace(p, strlen(c.from), c.to);
    }
    if (strstr(c.what, "16-bit")) {
      text.replace(text.find("  zv_index_cycle(ctx, 0x0B20, ctx->x);\n"), 39, "");
      text.replace(text.find("= 7\n  ZV_CHARGE(7)"), 18, "= 8\n  ZV_CHARGE(8)");
    }
    Report r = check_text("fixture.cpp", text);
    EXPECT_EQ(!r.pages.empty(), c.refused) << lines_of(r.pages) << joined(r);
  }
}

TEST(RoutineListings, AFittingListingPasses) {
  Report r = check_text("fixture.cpp", kFittingRoutine);
  EXPECT_TRUE(r.errors.empty() && r.cycles.empty()) << joined(r);
}

// Each fault, planted in the fitting routine, and a word of the message it must give.
TEST(RoutineListings, FaultsInAListingAreReported) {
  struct Case {
    const char *what, *from, *to, *message;
  } cases[] = {
      {"one byte too many", "STA $0B20 (4)", "STA $700B20 (5)",
       "the listing before ends at $00:9009 but this block starts at $00:9008"},
      {"one byte too few before a named block", "REP #$20 (3) LDA #$1234 (3)", "REP #$20 (3) LDA $12 (3)",
       "ends at $00:900E but this block starts at $00:900F"},
      {"a 16-bit immediate where the variant's width gives 8 bits", "[$9000] LDA #$01", "[$9000] LDA #$0001",
       "written for the other register width"},
      {"an 8-bit immediate after REP #$20", "LDA #$1234 (3)", "LDA #$34 (3)", "written for the other register width"},
      {"a return site off its listing", "ZV_RTS(0x009011)", "ZV_RTS(0x009012)", "by RTS at $00:9012"},
      {"a block head off its listing", "ZV_BLOCK(0x009011, 6)", "ZV_BLOCK(0x009010, 6)", "by ZV_BLOCK"},
      {"a call yielding inside an estimate", "= 12", "= 12 (estimate)",
       "JSR at $00:9005 yields at an address no exact listing fixes"},
      {"a text that is not an instruction list", "[$900F] SEP #$20 (3)", "[$900F] SEP #$20 twice (3)",
       "listing not read"},
      {"a written count that is not the instruction's cycles", "STA $0B20 (4) JSR $9100 (6) = 12\n  ZV_CHARGE(12);",
       "STA $0B20 (5) JSR $9100 (6) = 13\n  ZV_CHARGE(13);",
       "bank_00_9000_M1X1 [$00:9000]: STA $0B20 written (5), 65816 cycles 4"},
      {"a 16-bit immediate without its extra cycle", "LDA #$1234 (3) BNE (2) = 8\n  ZV_CHARGE(8);",
       "LDA #$1234 (2) BNE (2) = 7\n  ZV_CHARGE(7);", "LDA #$1234 written (2), 65816 cycles 3"},
      {"an indexed read with 16-bit index registers without its extra", "REP #$20 (3) LDA #$1234 (3) BNE (2) = 8",
       "REP #$30 (3) LDA $1234,X (5) BNE (2) = 8", "LDA $1234,X written (5), 65816 cycles 6"},
      {"a conditional branch written with its taken cycle (paid at run time)", "BNE (2) = 8\n  ZV_CHARGE(8);",
       "BNE (3) = 9\n  ZV_CHARGE(9);", "BNE written (3), 65816 cycles 2"},
      {"a count slip inside an estimate", "STA $0B20 (4) JSR $9100 (6) = 12\n  ZV_CHARGE(12);",
       "STA $0B20 (5) JSR $9100 (6) = 13 (estimate)\n  ZV_CHARGE(13);", "STA $0B20 written (5), 65816 cycles 4"},
      {"an estimate charged other than its total without saying why", "= 12\n  ZV_CHARGE(12);",
       "= 12 (estimate)\n  ZV_CHARGE(14);", "the block is charged 14 but its listing totals 12"},
      {"a stated charge the code does not charge", "= 12\n  ZV_CHARGE(12);",
       "= 12 (estimate), charged 14: both ways of a branch\n  ZV_CHARGE(15);",
       "the block is charged 15 but its listing states 14"},
      {"a dropped charge under an exact listing", "  ZV_CHARGE(3);\ndone:", "done:",
       "[$00:900F]: the listing has no charge"},
      {"a charge the check cannot evaluate", "ZV_CHARGE(8);", "ZV_CHARGE(eight);",
       "the block is charged eight, which is not a sum of numbers the check can evaluate"},
      {"a total that is not the sum of its counts", "BNE (2) = 8\n  ZV_CHARGE(8);", "BNE (2) = 9\n  ZV_CHARGE(9);",
       "[$00:9008]: the listing's total is 9 but its counts sum to 8"},
      {"a charge that differs from its listing's total", "ZV_CHARGE(8);", "ZV_CHARGE(9);",
       "[$00:9008]: the block is charged 9 but its listing totals 8"},
      {"a block head's charge that differs", "ZV_BLOCK(0x009011, 6)", "ZV_BLOCK(0x009011, 3 + 4)",
       "[$00:9011]: the block is charged 3 + 4 but its listing totals 6"},
      {"an overcharge on the early way of a branch",
       "BNE (2) = 8\n  ZV_CHARGE(8);\n  OP_BRANCH(!ctx->flag_z, done);\n  // [$900F] SEP #$20 (3) = 3\n  ZV_CHARGE(3);",
       "BNE (2) SEP #$20 (3) = 11\n  ZV_CHARGE(11);\n  OP_BRANCH(!ctx->flag_z, done);",
       "bank_00_9000_M1X1 [$00:9008]: BNE at +5 [$00:9008] comes before the last instruction"},
      {"a listing over a ROM table", "[$9008] REP #$20 (3)", "[$9008] REP #$20 (3) NOP (2) NOP (2)",
       "covers the ROM table"},
  };
  const uint32_t tables[] = {0x00900A};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Routine> rs;
    Report rep;
    std::string text = with(c.from, c.to);
    parse_file("fixture.cpp", text, &rs, &rep);
    if (strstr(c.message, "ROM table")) {
      std::vector<uint32_t> t(tables, tables + 1);
      for (Routine &r : rs) check_routine(r, t, &rep);
    } else {
      for (Routine &r : rs) check_routine(r, {}, &rep);
    }
    for (Routine &r : rs) check_cycles(r, &rep), check_ways(r, &rep);
    EXPECT_NE(joined(rep).find(c.message), std::string::npos) << joined(rep);
  }
}

// The forms a conditional branch may take inside the listings one charge pays for: the last
// instruction, or the back branch of a repeated group; anywhere else the way that leaves early
// is charged for what it skips.
TEST(RoutineListings, ABranchInsideACharge) {
  struct Case {
    const char *what, *listings;
    bool refused;
  } cases[] = {
      {"a branch closing the listing", "// [$9000] LDA $12 (3) BNE (2) = 5\n  ZV_CHARGE(5);", false},
      {"a branch before the last instruction", "// [$9000] LDA $12 (3) BNE (2) INC A (2) = 7\n  ZV_CHARGE(7);", true},
      {"a loop of fixed passes closed by its back branch",
       "// [$9000] LDX #$02 (2) 2 x (DEX (2) BNE (2)) STA $14 (3) = 13\n  ZV_CHARGE(13);", false},
      {"a branch inside a repeated group before its end",
       "// [$9000] LDX #$02 (2) 2 x (DEX (2) BNE (2) INC A (2)) = 14\n  ZV_CHARGE(14);", true},
      {"a branch closing the first of two listings one charge pays for",
       "// [$9000] LDA $12 (3) BNE (2) = 5\n  // [$9004] INC A (2) = 2\n  ZV_CHARGE(7);", true},
      {"a branch skipping an estimate's bracketed instructions, which no charge of their own pays for",
       "// est. [$9000] LDA $12 (3) BNE (2) [INC A (2)] STA $14 (3) = 8\n  ZV_CHARGE(8);", true},
      {"an unconditional branch before the last instruction", "// [$9000] BRA (3) INC A (2) = 5\n  ZV_CHARGE(5);",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = std::string("ZevazeResult bank_00_9000_M1X1(CpuContext *ctx) {\n  ZV_ENTER(0x009000);\n  ") +
                       c.listings + "\n}\n";
    Report r = check_text("fixture.cpp", text);
    EXPECT_EQ(!r.ways.empty(), c.refused) << lines_of(r.ways);
  }
}

// A note costs the way it names: the instructions it writes with their counts, or the listings
// whose totals it adds by address; a named cycle count is costed by the comment over it.
TEST(RoutineListings, NotesAndNamedCountsAreCosted) {
  const char routine[] = R"(
// LDA $12 (3) STA $14 (3) = 6
enum { kPairCycles = 6 };
ZevazeResult bank_00_9000_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009000);
  // [$9000] LDA $12 (3) BNE (2) = 5
  ZV_CHARGE(5);
  // charged 7: the way on, LDA $12 (3) BNE (2) INC A (2)
  ZV_CHARGE(7);
}
)";
  struct Case {
    const char *what, *from, *to, *message;  // message null: it passes
  } cases[] = {
      {"a note with its way's instructions", "", "", nullptr},
      {"a note naming a listing", "charged 7: the way on, LDA $12 (3) BNE (2) INC A (2)", "charged 7: [$9000] + INC A (2)",
       nullptr},
      {"a note naming a listing twice", "charged 7: the way on, LDA $12 (3) BNE (2) INC A (2)",
       "charged 10: 2 x [$9000]\n  ZV_CHARGE(10);", nullptr},
      {"a worked-out charge whose numbers are costed", "charged 7: the way on, LDA $12 (3) BNE (2) INC A (2)\n  ZV_CHARGE(7);",
       "charged (ctx->flag_c ? 5 : 7): [$9000] = 5; [$9000] + INC A (2) = 7\n  ZV_CHARGE(ctx->flag_c ? 5 : 7);", nullptr},
      {"a note whose widths run on over its lines", "charged 7: the way on, LDA $12 (3) BNE (2) INC A (2)",
       "charged 6: REP #$20 (3)\n  // + LDA #$1234 (3)", nullptr},
      {"a note that names nothing", "charged 7: the way on, LDA $12 (3) BNE (2) INC A (2)", "charged 7: the way on",
       "the note charged 7 names neither the instructions"},
      {"a note with a wrong number", "charged 7: the way on, LDA $12 (3) BNE (2) INC A (2)\n  ZV_CHARGE(7);",
       "charged 8: the way on, LDA $12 (3) BNE (2) INC A (2)\n  ZV_CHARGE(8);", "the way it names costs 7"},
      {"a note with a wrong count", "INC A (2)", "INC A (3)", "INC A written (3), 65816 cycles 2"},
      {"a note naming a listing the file does not hold", "charged 7: the way on, LDA $12 (3) BNE (2) INC A (2)",
       "charged 7: [$9100] + INC A (2)", "no listing of the file starts at"},
      {"a worked-out charge with a number not costed",
       "charged 7: the way on, LDA $12 (3) BNE (2) INC A (2)\n  ZV_CHARGE(7);",
       "charged (ctx->flag_c ? 5 : 8): [$9000] = 5\n  ZV_CHARGE(ctx->flag_c ? 5 : 8);",
       "its 8 is the cost of none of the clauses"},
      {"a named count off by one", "enum { kPairCycles = 6 };", "enum { kPairCycles = 7 };",
       "kPairCycles = 7: the comment over it costs 6"},
      {"a named count adding two alternative loads", "// LDA $12 (3) STA $14 (3) = 6", "// LDA $12 (3) LDA $14 (3) = 6",
       "two alternative loads, LDA $12 and LDA $14"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = routine;
    if (*c.from) {
      size_t p = text.find(c.from);
      ASSERT_NE(p, std::string::npos);
      text.replace(p, strlen(c.from), c.to);
    }
    Report r = check_text("fixture.cpp", text);
    if (!c.message) EXPECT_TRUE(r.notes.empty()) << lines_of(r.notes);
    else EXPECT_NE(lines_of(r.notes).find(c.message), std::string::npos) << lines_of(r.notes);
  }
}

// A helper without a variant suffix is held to the entry widths it states, so that a REP
// missing from it shows; one that states none is named; a width its callers differ in is
// charged by a choice on the width.
TEST(RoutineListings, AHelperIsHeldToItsStatedEntryWidths) {
  const char helper[] = R"(
// Entry widths M1X1
static ZevazeResult helper(CpuContext *ctx, const char *name) {
  ZvFrame zv_frame;
  ZV_TRY(zv_enter(ctx, &zv_frame, name, 0x009000, 0));
  // [$9000] REP #$20 (3) LDA $12 (4) STA $14 (4) SEP #$20 (3) RTS (6) = 20
  ZV_CHARGE(20);
  ZV_RTS(0x009008);
}
)";
  Report r = check_text("fixture.cpp", helper);
  EXPECT_TRUE(r.errors.empty() && r.cycles.empty() && r.unstated.empty()) << joined(r);
  std::string no_rep = helper;
  no_rep.replace(no_rep.find("REP #$20 (3) "), 13, "");
  no_rep.replace(no_rep.find("= 20"), 4, "= 17");
  no_rep.replace(no_rep.find("ZV_CHARGE(20)"), 13, "ZV_CHARGE(17)");
  no_rep.replace(no_rep.find("0x009008"), 8, "0x009006");
  r = check_text("fixture.cpp", no_rep);
  EXPECT_NE(joined(r).find("helper [$00:9000]: LDA $12 written (4), 65816 cycles 3"), std::string::npos) << joined(r);
  std::string unstated = helper;
  unstated.replace(unstated.find("// Entry widths M1X1"), 20, "// A helper.");
  r = check_text("fixture.cpp", unstated);
  EXPECT_NE(lines_of(r.unstated).find("helper: a helper without a variant suffix states no entry widths"),
            std::string::npos);
  // Entered at either accumulator width: the counts are written for 8 bits and the charge
  // chooses by the width.
  std::string either = helper;
  either.replace(either.find("M1X1"), 4, "M*X1");
  either.replace(either.find("REP #$20 (3) LDA $12 (4) STA $14 (4) SEP #$20 (3)"), 49, "LDA $12 (3) STA $14 (3)");
  either.replace(either.find("= 20"), 4, "= 12");
  either.replace(either.find("ZV_CHARGE(20)"), 13, "ZV_CHARGE(ctx->flag_m ? 12 : 14)");
  either.replace(either.find("0x009008"), 8, "0x009004");
  r = check_text("fixture.cpp", either);
  EXPECT_TRUE(r.errors.empty() && r.cycles.empty()) << joined(r);
  either.replace(either.find("ctx->flag_m ? 12 : 14"), 21, "12");
  r = check_text("fixture.cpp", either);
  EXPECT_NE(joined(r).find("costs 12 with 8 bits and 14 with 16"), std::string::npos) << joined(r);
}

// A charge that no listing accounts for is named, unless a note gives it with its reason; an
// estimate the check cannot read is named too.
TEST(RoutineListings, ChargesWithoutAListingAndUnreadEstimatesAreNamed) {
  std::string text = with("  ZV_CHARGE(3);\ndone:", "  ZV_CHARGE(3);\n  ZV_CHARGE(6);\ndone:");
  Report r = check_text("fixture.cpp", text);
  EXPECT_NE(lines_of(r.unpaired).find("bank_00_9000_M1X1: ZV charge 6 with no listing"), std::string::npos)
      << lines_of(r.unpaired);
  text = with("  ZV_CHARGE(3);\ndone:",
              "  ZV_CHARGE(3);\n  // charged 6: the wait the hardware asks for\n  ZV_CHARGE(6);\ndone:");
  r = check_text("fixture.cpp", text);
  EXPECT_TRUE(r.unpaired.empty() && r.cycles.empty()) << lines_of(r.unpaired) << joined(r);
  text = with("= 12", "= 12 (estimate)");
  text.replace(text.find("[$9008] REP #$20 (3)"), 20, "est. REP #$20 twice (3)");
  r = check_text("fixture.cpp", text);
  EXPECT_NE(lines_of(r.unread).find("fixture.cpp:7: bank_00_9000_M1X1: REP: no cycle count"),
            std::string::npos)
      << lines_of(r.unread);
}

// The forms estimates are written in are read as instructions, so the widths run on through
// them and a width fault in the listing after one shows: "K x MN", "K x (...)", several
// operands after one mnemonic, continued lines that each say "est.", skipped instructions in
// brackets, named parts "= N + P (...)" and a callee's widths stated after it.
TEST(RoutineListings, EstimateFormsAreReadSoTheListingsAfterThemAreHeld) {
  const char routine[] = R"(
ZevazeResult bank_00_9000_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009000);
  // est. [$9000] REP #$20 (3) 2 x STZ abs (10) STZ $10 $12 (8) 2 x (LDA dp (4) STA dp (4))
  // est. LDX $00 (3) BNE (2) [INX (2)] JSR $9100 (6) = 48 + 20 (the callee)
  ZV_CHARGE(68);
  ZV_JSR_WATCH(0x009013, 0x009100, bank_00_9100);
  // Widths M1X1: $9100 returns with 8-bit registers.
  // [$9016] LDA $0B20 (4) RTS (6) = 10
  ZV_BLOCK(0x009016, 10);
  ZV_RTS(0x009019);
}
)";
  Report r = check_text("fixture.cpp", routine);
  EXPECT_TRUE(r.errors.empty() && r.cycles.empty() && r.unread.empty()) << joined(r) << lines_of(r.unread);
  // Without the statement the callee is taken to give back the 16-bit accumulator.
  std::string unstated = routine;
  unstated.replace(unstated.find("  // Widths M1X1: $9100 returns with 8-bit registers.\n"), 55, "");
  r = check_text("fixture.cpp", unstated);
  EXPECT_NE(joined(r).find("[$00:9016]: LDA $0B20 written (4), 65816 cycles 5"), std::string::npos) << joined(r);
  // A width fault after the estimate.
  std::string wide = routine;
  wide.replace(wide.find("LDA $0B20 (4) RTS (6) = 10"), 26, "LDA $0B20 (5) RTS (6) = 11");
  wide.replace(wide.find("0x009016, 10"), 12, "0x009016, 11");
  r = check_text("fixture.cpp", wide);
  EXPECT_NE(joined(r).find("[$00:9016]: LDA $0B20 written (5), 65816 cycles 4"), std::string::npos) << joined(r);
}

// A label takes the widths its branches bring: here the 16-bit accumulator of the branch,
// not the 8 bits that the listing before it (which returns) leaves.
TEST(RoutineListings, ALabelTakesTheWidthsItsBranchesBring) {
  const char routine[] = R"(
ZevazeResult bank_00_9000_M1X1(CpuContext *ctx) {
  ZV_ENTER(0x009000);
  // [$9000] REP #$20 (3) LDA $12 (4) BEQ (2) = 9
  ZV_CHARGE(9);
  OP_BRANCH(ctx->flag_z, wide);
  // [$9006] SEP #$20 (3) RTS (6) = 9
  ZV_CHARGE(9);
  ZV_RTS(0x009008);
wide:
  // [$9009] STA $14 (4) RTS (6) = 10
  ZV_BLOCK(0x009009, 10);
  ZV_RTS(0x00900B);
}
)";
  Report r = check_text("fixture.cpp", routine);
  EXPECT_TRUE(r.errors.empty() && r.cycles.empty()) << joined(r);
  std::string narrow = routine;
  narrow.replace(narrow.find("STA $14 (4) RTS (6) = 10"), 24, "STA $14 (3) RTS (6) = 9");
  narrow.replace(narrow.find("0x009009, 10"), 12, "0x009009, 9");
  r = check_text("fixture.cpp", narrow);
  EXPECT_NE(joined(r).find("bank_00_9000_M1X1 [$00:9009]: STA $14 written (3), 65816 cycles 4"), std::string::npos)
      << joined(r);
}

// The watch-only forms do not yield, so an estimate may hold them; a named start may still
// be a block head that yields.
TEST(RoutineListings, AnEstimateMayHoldWatchOnlyFormsAndYieldOnlyAtItsNamedStart) {
  std::string text = with("ZV_JSR(0x009005", "ZV_JSR_WATCH(0x009005");
  size_t p = text.find("= 12");
  text.replace(p, 4, "= 12 (estimate)");
  Report r = check_text("fixture.cpp", text);
  EXPECT_TRUE(r.errors.empty()) << joined(r);
}

}  // namespace
