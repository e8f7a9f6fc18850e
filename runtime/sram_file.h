// The runtime's own persistence of the cartridge RAM, for hosts that do not manage saves
// themselves: the file "save.srm" under a save root holds the cartridge RAM byte for byte, the
// previous file is kept as "save.srm.bak", and an older save named after the game is migrated
// once. Errors go to stderr only and never stop the program. Main thread only.
#pragma once
#include <stddef.h>

// A non-empty path becomes the root (cut to 95 characters, trailing '/' and '\' removed while
// more than one character remains); null or empty restores "saves".
void RtlSetSaveRoot(const char *path);
const char *RtlSaveRoot(void);
// Writes "<root>/save.srm" into out (truncated to capacity).
void RtlSramFilePath(char *out, size_t capacity);
// With the default root: copies "saves/<title>.srm" to "saves/save.srm" when the latter does not
// exist and the former does. The legacy file stays.
void RtlMigrateLegacySram(const char *title);
// Loads the cartridge RAM from the save file (after migrating a legacy save). A short file
// prints "Error reading <path>" and the bytes read stay; a missing file changes nothing.
void RtlReadSram(void);
// Replaces the save file with the cartridge RAM atomically: the RAM goes to "<path>.tmp",
// which is flushed, synced and renamed over the file; the previous file is kept as
// "<path>.bak". A failed write prints "Unable to write <path>" and leaves both the previous
// file and its backup untouched.
void RtlWriteSram(void);
