// keybinds.ini as any bytes, through both readers: the game host's (player 1 into the scancode
// table) and the launcher's store (both players, 16 buttons).
// Invariants: reading never changes the file; the host's table binds each button to at most one
// key; the launcher's store writes back a file that it reads to the same records, and the
// host reads that file to exactly the launcher's player-1 bindings.
#include <string.h>

#include <string>

#include "fuzz_common.h"
#include "host/keybinds.h"
#include "launcher/binds/snes_keybinds.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv, "keybinds");
  return 0;
}

static void host_table(int32_t *table) {
  HovraKeyBindsDefaults(table, kHovraKeyBindTableSize);
  HovraKeyBindsLoad("keybinds.ini", table, kHovraKeyBindTableSize);
}

static void check_table(const int32_t *table) {
  int32_t all = 0;
  for (const HovraKeyBindButton &b : kHovraKeyBindButtons) all |= b.bit;
  for (const HovraKeyBindButton &b : kHovraKeyBindButtons) {
    int keys = 0;
    for (int i = 0; i < kHovraKeyBindTableSize; i++) keys += (table[i] & b.bit) != 0;
    FUZZ_CHECK(keys <= 1, "a button is bound to one key at most");
  }
  for (int i = 0; i < kHovraKeyBindTableSize; i++) FUZZ_CHECK((table[i] & ~all) == 0, "only pad bits");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzWriteFile("keybinds.ini", data, size);
  const std::string original((const char *)data, size);
  static int32_t table[kHovraKeyBindTableSize];
  host_table(table);
  check_table(table);

  panekit_keybinds_reset_player(1);
  panekit_keybinds_reset_player(2);
  FUZZ_CHECK(panekit_keybinds_init("keybinds.ini") > 0, "an existing file loads");
  FUZZ_CHECK(FuzzReadFile("keybinds.ini") == original, "reading changes nothing");
  panekit_keybinds_player loaded[2];
  memcpy(loaded, panekit_keybinds_get(), sizeof loaded);

  FUZZ_CHECK(panekit_keybinds_save() > 0, "the store writes its file");
  panekit_keybinds_reset_player(1);
  panekit_keybinds_reset_player(2);
  FUZZ_CHECK(panekit_keybinds_init("keybinds.ini") > 0, "the written file loads");
  FUZZ_CHECK(memcmp(loaded, panekit_keybinds_get(), sizeof loaded) == 0, "the store reads back what it wrote");

  // The host reads the launcher's file to the launcher's player 1 (the first twelve buttons
  // share their names and order).
  host_table(table);
  check_table(table);
  for (int b = 0; b < kHovraKeyBindButtonCount; b++) {
    const int sc = loaded[0].scancode[b];
    const int32_t bit = kHovraKeyBindButtons[b].bit;
    for (int i = 0; i < kHovraKeyBindTableSize; i++)
      FUZZ_CHECK(((table[i] & bit) != 0) == (i == sc && sc > 0), "host and launcher agree on player 1");
  }
  return 0;
}
