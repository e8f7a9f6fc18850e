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
// exist and the former does. The copy is written whole through a temporary and put in place
// only when complete ("[saves] migrated ..." on stderr); a failure prints "Unable to write
// saves/save.srm", leaves no save.srm, so the next start tries again. The legacy file stays.
void RtlMigrateLegacySram(const char *title);
// Loads the cartridge RAM from the save file (after migrating a legacy save): all of it or none
// of it. A file shorter than the RAM, or one that cannot be read, prints "Error reading <path>"
// and leaves the RAM as it was; a longer file fills the RAM from its start; a missing file
// changes nothing.
void RtlReadSram(void);
// Replaces the save file with the cartridge RAM atomically through the shared writer: the RAM
// goes to "<path>.tmp", which is flushed and renamed over the file; the previous file becomes
// "<path>.bak" by a hard link. A failed write prints "Unable to write <path>" and leaves the
// previous file untouched (and its backup too, unless only the final rename failed).
void RtlWriteSram(void);
