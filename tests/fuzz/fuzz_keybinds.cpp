// keybinds.ini as any bytes, through the three readers: the game host's (player 1 into the
// scancode table), the launcher's store (both players, 16 buttons) and the hosts' store (both
// players, 12 buttons, with messages).
// Invariants: reading never changes the file; the host's table binds each button to at most one
// key; each store writes back a file that it reads to the same records, and the host reads the
// launcher's file to exactly the launcher's player-1 bindings; the hosts' store's messages are
// "[Keybinds]" lines of printable text, whatever bytes the file holds.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "fuzz_common.h"
#include "base/keynames.h"
#include "host/keybinds.h"
#include "launcher/binds/runtime_keybinds.h"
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

// keybinds_init of the hosts' store with standard error caught in a file; returns what it said.
static std::string init_runtime_store(int *result) {
  fflush(stderr);
  int saved = dup(2);
  int fd = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  FUZZ_CHECK(saved >= 0 && fd >= 0, "standard error can be caught");
  dup2(fd, 2);
  close(fd);
  *result = keybinds_init("keybinds.ini");
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  return FuzzReadFile("stderr.txt");
}

static void check_messages(const std::string &said) {
  size_t line_start = 0;
  for (size_t i = 0; i < said.size(); i++) {
    const unsigned char c = (unsigned char)said[i];
    if (i == line_start) FUZZ_CHECK(said.compare(i, 11, "[Keybinds] ") == 0, "messages are tagged");
    if (c == '\n') {
      line_start = i + 1;
      continue;
    }
    FUZZ_CHECK(c >= 0x20 && c != 0x7F, "no control byte of the file reaches the terminal");
  }
  FUZZ_CHECK(said.empty() || said.back() == '\n', "messages are whole lines");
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

  FuzzWriteFile("keybinds.ini", data, size);
  keybinds_reset_player(1);
  keybinds_reset_player(2);
  int result = 0;
  check_messages(init_runtime_store(&result));
  FUZZ_CHECK(result > 0, "an existing file loads in the hosts' store");
  FUZZ_CHECK(FuzzReadFile("keybinds.ini") == original, "the hosts' store changes nothing reading");
  keybinds_player held[2];
  memcpy(held, keybinds_get(), sizeof held);
  FUZZ_CHECK(keybinds_save() > 0, "the hosts' store writes its file");
  keybinds_reset_player(1);
  keybinds_reset_player(2);
  const std::string said = init_runtime_store(&result);
  FUZZ_CHECK(result > 0 && said.empty(), "the hosts' store reads its own file without a word");
  for (int p = 0; p < 2; p++)
    for (int b = 0; b < KEYBINDS_BUTTONS; b++) {
      // A code SDL has no name for is written as None.
      const int sc = held[p].scancode[b];
      const char *name = sc ? g_hovra_key_names->scancode_name(sc) : "";
      FUZZ_CHECK(keybinds_get()[p].scancode[b] == (name[0] ? sc : 0),
                 "the hosts' store reads back what it wrote");
    }
  return 0;
}
