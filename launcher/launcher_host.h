// What a game host gives the launcher besides its descriptor (launcher_host_config): the
// settings the launcher's block has no room for, and the battery-save operations of the
// dashboard's save card. The launcher owns both records; the host fills the settings before it
// runs the launcher window, hands the operations to that run with its descriptor, and reads
// the extra settings back after PLAY. Main thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

// What the launcher's settings block has no room for; its video card edits it in place.
typedef struct HovraExtraSettings {
  int32_t widescreen;    // 0 "Original", 1 "16:9", 2 "32:9"
  int32_t visual_style;  // 0 "Original", 1 "Enhanced", 2 "Vivid", 3 "Black & White"
  int32_t show_fps;      // 0/1
} HovraExtraSettings;

// The one record the video card edits.
HovraExtraSettings *HovraLauncherExtraSettings(void);

// The save card's operations, the host's own save code behind them. Each returns 1 on success,
// else 0 with a message for the player in msg (cut to cap - 1).
typedef struct LauncherSaveOps {
  // Replaces the battery save with the bytes of the file at source; 2 when that file is the
  // current save already (nothing changed; msg says so). On success msg may hold what the
  // player should know besides.
  int (*import_save)(const char *source, char *msg, size_t cap);
  // Backs up and removes the battery save.
  int (*clear_save)(char *msg, size_t cap);
  // Selects the save folder ("" = the default one).
  int (*select_folder)(const char *folder, char *msg, size_t cap);
  // The folder text in use; whether it is the default one; whether it is there.
  const char *(*folder)(void);
  int (*folder_is_default)(void);
  int (*folder_available)(void);
  // The ROM file the game card shows, given before each import and clear when the card has
  // verified it ("" when it has not): the host judges saves against that game. May be NULL.
  void (*use_rom)(const char *path);
  // 1 with a message naming the folder and the reason when the save folder cannot take a save
  // now, else 0. May be NULL.
  int (*folder_problem)(char *msg, size_t cap);
  // What clear_save would do now, for the question asked before it: which file it removes (for a
  // save that is a link, the file the link leads to) and where the copy stays; nothing changes.
  // 0 with the refusal clear_save would give. May be NULL (the question then speaks generally).
  int (*describe_clear)(char *msg, size_t cap);
} LauncherSaveOps;

// Stand-ins that change nothing: import, clear and select fail with "No save service.", the
// folder is the default one and available. A launcher run without the host's operations (and
// a model fresh from launcher_model_init) uses them.
extern const LauncherSaveOps kLauncherNoSaveOps;
