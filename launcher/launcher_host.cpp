/*
 * Keeps the one extra-settings record in static storage, zeroed at start, and builds do-nothing
 * save operations whose failing members write one shared message and whose three optional hooks
 * stay NULL.
 */
#include "launcher/launcher_host.h"

#include <stdio.h>

static HovraExtraSettings s_extra;

HovraExtraSettings *HovraLauncherExtraSettings(void) { return &s_extra; }

static int no_save(char *msg, size_t cap) {
  if (msg && cap) snprintf(msg, cap, "No save service.");
  return 0;
}
static int no_import(const char *, char *msg, size_t cap) { return no_save(msg, cap); }
static int no_select(const char *, char *msg, size_t cap) { return no_save(msg, cap); }
static const char *no_folder(void) { return ""; }
static int yes(void) { return 1; }

const LauncherSaveOps kLauncherNoSaveOps = {no_import, no_save, no_select, no_folder, yes, yes, NULL, NULL, NULL};
