// The entry aliases `bank_BB_AAAA` of every routine address with generated code, and their
// abort stubs `bank_BB_AAAA_leak_abort`. An alias runs the variant for the CPU context's M/X
// state, or the interpreter when that variant does not exist; it returns nothing, so a
// non-zero ZevazeResult reaching it (a non-local return or a yield that tried to pass it) ends
// the process through its abort stub. The two interrupt aliases (NMI $00:80D9, IRQ $00:8601)
// also enter an interrupt context and keep the context's pushed-return size.
//
// Host code may call an alias only where no yield can arise (outside the scheduler) and where no
// routine returns past its entry. Main thread only.
#pragma once
#include "runtime/cpu_context.h"
#include "runtime/dispatch.h"

// Every alias: X(bank, address) for an ordinary alias, XI(bank, address) for an interrupt alias;
// 387 in bank $00, 21 in bank $02, 129 in bank $03, in address order.
#define HOVRA_ENTRY_ALIASES(X, XI) \
  X(00, 8000) X(00, 8058) X(00, 808C) XI(00, 80D9) X(00, 8139) X(00, 8140) X(00, 815A) X(00, 81AC) \
  X(00, 824F) X(00, 829B) X(00, 8302) X(00, 8364) X(00, 83B5) X(00, 840A) X(00, 8470) X(00, 84E0) \
  X(00, 8566) X(00, 85BF) XI(00, 8601) X(00, 8612) X(00, 8616) X(00, 863C) X(00, 865A) X(00, 8673) \
  X(00, 8691) X(00, 86A9) X(00, 86DF) X(00, 86FB) X(00, 876A) X(00, 876E) X(00, 8772) X(00, 8776) \
  X(00, 877A) X(00, 877E) X(00, 8782) X(00, 87A3) X(00, 8808) X(00, 881B) X(00, 8825) X(00, 882F) \
  X(00, 8892) X(00, 88EF) X(00, 88FC) X(00, 8931) X(00, 89C4) X(00, 89D5) X(00, 8A06) X(00, 8A43) \
  X(00, 8AC0) X(00, 8ACD) X(00, 8B14) X(00, 8B6C) X(00, 8B9C) X(00, 8BB4) X(00, 8C05) X(00, 8CBD) \
  X(00, 8D08) X(00, 8D12) X(00, 8D4B) X(00, 8DDE) X(00, 8E36) X(00, 8ECE) X(00, 8F18) X(00, 8F43) \
  X(00, 8FA8) X(00, 8FDA) X(00, 9002) X(00, 9031) X(00, 9058) X(00, 9073) X(00, 9144) X(00, 91BC) \
  X(00, 9264) X(00, 930D) X(00, 9377) X(00, 938D) X(00, 9470) X(00, 94F0) X(00, 9503) X(00, 953A) \
  X(00, 9589) X(00, 95D9) X(00, 95E7) X(00, 9672) X(00, 96F2) X(00, 9753) X(00, 97BC) X(00, 97E3) \
  X(00, 980E) X(00, 981C) X(00, 98A4) X(00, 9968) X(00, 99C0) X(00, 9B34) X(00, 9B4F) X(00, 9BFA) \
  X(00, 9C49) X(00, 9D42) X(00, 9D88) X(00, 9D9E) X(00, 9E73) X(00, 9EAB) X(00, 9EC6) X(00, 9EE0) \
  X(00, 9EE4) X(00, 9EE8) X(00, 9EEC) X(00, 9EF0) X(00, 9EF4) X(00, 9EF8) X(00, 9EFC) X(00, 9F08) \
  X(00, 9FDA) X(00, A006) X(00, A040) X(00, A05F) X(00, A069) X(00, A073) X(00, A0B0) X(00, A0DF) \
  X(00, A10D) X(00, A1AF) X(00, A1C0) X(00, A1E5) X(00, A23D) X(00, A27B) X(00, A2E6) X(00, A30D) \
  X(00, A38B) X(00, A48C) X(00, A568) X(00, A576) X(00, A59E) X(00, A5E6) X(00, A60C) X(00, A6A3) \
  X(00, A7C7) X(00, A807) X(00, A856) X(00, A880) X(00, A892) X(00, A8A3) X(00, A8B1) X(00, A97B) \
  X(00, A98A) X(00, AA06) X(00, AA35) X(00, AA6A) X(00, AA6C) X(00, AA97) X(00, AB00) X(00, AB03) \
  X(00, AB4A) X(00, AB70) X(00, AB79) X(00, AB7F) X(00, AB8A) X(00, AB9C) X(00, ABA7) X(00, ABCB) \
  X(00, AC22) X(00, AC2D) X(00, AD18) X(00, AD35) X(00, AD80) X(00, ADE4) X(00, AE3B) X(00, AF58) \
  X(00, AF91) X(00, AFD8) X(00, B074) X(00, B0A6) X(00, B0B6) X(00, B0C8) X(00, B0DD) X(00, B125) \
  X(00, B164) X(00, B236) X(00, B29C) X(00, B2F4) X(00, B3B6) X(00, B3EF) X(00, B4DC) X(00, B529) \
  X(00, B5EC) X(00, B60B) X(00, B61B) X(00, B7CB) X(00, B817) X(00, B85E) X(00, B874) X(00, B881) \
  X(00, B94E) X(00, BA13) X(00, BA70) X(00, BB66) X(00, BB94) X(00, BCA2) X(00, BCB0) X(00, BCBE) \
  X(00, BCCC) X(00, BCDA) X(00, BCE8) X(00, BD30) X(00, BD3F) X(00, BD51) X(00, BDA7) X(00, BDC4) \
  X(00, BDD9) X(00, BDF3) X(00, BE02) X(00, BE45) X(00, BE89) X(00, BE9E) X(00, BED7) X(00, BF5F) \
  X(00, BF83) X(00, C057) X(00, C07E) X(00, C095) X(00, C0AC) X(00, C101) X(00, C116) X(00, C12B) \
  X(00, C152) X(00, C163) X(00, C185) X(00, C249) X(00, C28E) X(00, C2A8) X(00, C2ED) X(00, C30D) \
  X(00, C339) X(00, C36C) X(00, C3FF) X(00, C428) X(00, C43E) X(00, C476) X(00, C507) X(00, C5E2) \
  X(00, C61C) X(00, C64F) X(00, C68C) X(00, C6BB) X(00, C6E7) X(00, C716) X(00, C735) X(00, C782) \
  X(00, C818) X(00, C87E) X(00, C891) X(00, C8F0) X(00, C90A) X(00, C9C0) X(00, CA5C) X(00, CA71) \
  X(00, CA7A) X(00, CA9D) X(00, CAB0) X(00, CB16) X(00, CB6C) X(00, CB8E) X(00, CB9F) X(00, CBBE) \
  X(00, CBD1) X(00, CBEA) X(00, CC41) X(00, CD81) X(00, CDBA) X(00, CDCA) X(00, CDD7) X(00, CE0D) \
  X(00, CE2A) X(00, CE56) X(00, CE67) X(00, CECD) X(00, CEFF) X(00, CF43) X(00, CF85) X(00, CFF0) \
  X(00, D05B) X(00, D0AA) X(00, D0B3) X(00, D0CF) X(00, D0DE) X(00, D0EA) X(00, D0ED) X(00, D0F5) \
  X(00, D107) X(00, D146) X(00, D193) X(00, D1BD) X(00, D1D5) X(00, D1F0) X(00, D1FD) X(00, D20A) \
  X(00, D2CF) X(00, D5E2) X(00, D5EA) X(00, D609) X(00, D694) X(00, D70D) X(00, D71D) X(00, D851) \
  X(00, D86E) X(00, D8A3) X(00, D8BF) X(00, D952) X(00, D978) X(00, D985) X(00, D996) X(00, D9C8) \
  X(00, DA0B) X(00, DA25) X(00, DA3A) X(00, DA58) X(00, DA80) X(00, DA8C) X(00, DADC) X(00, DBC4) \
  X(00, DCD9) X(00, DCE3) X(00, DD20) X(00, DE07) X(00, DE57) X(00, DED0) X(00, DFC5) X(00, E1AE) \
  X(00, E2C6) X(00, E309) X(00, E588) X(00, E5CF) X(00, E67B) X(00, E759) X(00, E778) X(00, E7A8) \
  X(00, E85E) X(00, E8D1) X(00, E8E4) X(00, E9B0) X(00, EA56) X(00, EB52) X(00, ECC5) X(00, ED36) \
  X(00, ED61) X(00, EE78) X(00, EE93) X(00, EED2) X(00, EF28) X(00, EFD4) X(00, F043) X(00, F051) \
  X(00, F0C5) X(00, F101) X(00, F128) X(00, F188) X(00, F228) X(00, F28B) X(00, F338) X(00, F415) \
  X(00, F43F) X(00, F468) X(00, F4E9) X(00, F67A) X(00, F6BA) X(00, F6DC) X(00, F6FB) X(00, F70D) \
  X(00, F738) X(00, F753) X(00, F778) X(00, F7E0) X(00, F806) X(00, F878) X(00, F883) X(00, F8C6) \
  X(00, F8DD) X(00, F91C) X(00, F975) X(00, F999) X(00, F9BE) X(00, F9D9) X(00, F9E5) X(00, F9FA) \
  X(00, FA0F) X(00, FA1C) X(00, FA66) X(02, C300) X(02, C33C) X(02, C3A2) X(02, C3C6) X(02, C3CD) \
  X(02, C42A) X(02, C45E) X(02, C47D) X(02, C49F) X(02, C4B1) X(02, C4D8) X(02, C4E9) X(02, C508) \
  X(02, C51B) X(02, C541) X(02, C569) X(02, C588) X(02, C59C) X(02, C5C1) X(02, C603) X(02, C617) \
  X(03, 8000) X(03, 8007) X(03, 800E) X(03, 8015) X(03, 801C) X(03, 8023) X(03, 802A) X(03, 8031) \
  X(03, 8038) X(03, 803F) X(03, 8046) X(03, 8054) X(03, 805B) X(03, 8062) X(03, 8069) X(03, 8085) \
  X(03, 8097) X(03, 8127) X(03, 81F4) X(03, 820B) X(03, 8227) X(03, 8272) X(03, 82FD) X(03, 831C) \
  X(03, 8340) X(03, 8360) X(03, 8362) X(03, 8374) X(03, 83F9) X(03, 8420) X(03, 8431) X(03, 8496) \
  X(03, 8504) X(03, 85FC) X(03, 863C) X(03, 8695) X(03, 86F9) X(03, 8712) X(03, 878D) X(03, 87E7) \
  X(03, 8857) X(03, 886A) X(03, 8873) X(03, 88EA) X(03, 8919) X(03, 8975) X(03, 89C4) X(03, 8A49) \
  X(03, 8AB6) X(03, 8AD9) X(03, 8B17) X(03, 8B4A) X(03, 8BD5) X(03, 8BF9) X(03, 8C4D) X(03, 8C61) \
  X(03, 8C96) X(03, 8CA3) X(03, 8D2A) X(03, 8DD2) X(03, 8DF2) X(03, 8E60) X(03, 8ECE) X(03, 8EDD) \
  X(03, 8F11) X(03, 8F6B) X(03, 8FC5) X(03, 9052) X(03, 907E) X(03, 909F) X(03, 9109) X(03, 9140) \
  X(03, 9159) X(03, 9187) X(03, 920B) X(03, 923F) X(03, 9243) X(03, 9268) X(03, 92AA) X(03, 9327) \
  X(03, 9362) X(03, 939E) X(03, 9417) X(03, 9489) X(03, 94CF) X(03, 95BA) X(03, 95C2) X(03, 9680) \
  X(03, 96F3) X(03, 9717) X(03, 9764) X(03, 9779) X(03, 9799) X(03, 97B7) X(03, 97EA) X(03, 9806) \
  X(03, 9881) X(03, 9892) X(03, 98EE) X(03, 992A) X(03, 99C5) X(03, 9A14) X(03, 9A1B) X(03, 9A22) \
  X(03, 9A29) X(03, 9A87) X(03, 9A94) X(03, 9AAF) X(03, 9AC1) X(03, 9ADB) X(03, 9AED) X(03, 9AFD) \
  X(03, 9B0E) X(03, 9B30) X(03, 9B3F) X(03, 9B74) X(03, 9B92) X(03, 9B9F) X(03, 9C10) X(03, 9C6B) \
  X(03, 9C87) X(03, 9D5B) X(03, 9DB4) X(03, 9DC4) X(03, 9DDC) X(03, 9DEC) X(03, A52C) X(03, D06B) \
  X(03, D0CA)

#define HOVRA_DECLARE_ALIAS(bb, aaaa)            \
  void bank_##bb##_##aaaa(CpuContext *ctx);     \
  [[noreturn]] void bank_##bb##_##aaaa##_leak_abort(ZevazeResult result);
HOVRA_ENTRY_ALIASES(HOVRA_DECLARE_ALIAS, HOVRA_DECLARE_ALIAS)
#undef HOVRA_DECLARE_ALIAS

// Prints "[recomp] non-local-return SKIP_%d leaked past void alias %s" to stderr.
void zevaze_print_leaked_skip(ZevazeResult result, const char *alias_name);

// What every alias does, for one address: runs variants[M x 2 + X] (or interp_tier_dispatch at
// addr when it is null) and returns its result for the alias to check.
ZevazeResult zevaze_alias_run(CpuContext *ctx, ZevazeFn *const variants[4], uint32_t addr);
// The same for an interrupt handler: pushed-return size 0 and an interrupt context around the
// handler, both put back afterwards; a missing variant runs interpreted up to its RTI.
ZevazeResult zevaze_interrupt_alias_run(CpuContext *ctx, ZevazeFn *const variants[4], uint32_t addr);
