// The battery save save.srm (2,048 bytes: the game's 512-byte battery RAM, then the records
// extension) in a save folder the player may move, and its siblings in that folder:
// "save.srm.writing" (temporary of a save), "save.srm.bak" (the previous clean save),
// "save.srm.importing" (temporary of an import), "save.srm.recovery-N" (byte-for-byte copies
// of saves that did not load cleanly, or that the save page kept without a reference to judge
// them by) and "save.srm.write-test" (a save's worth of bytes written, flushed and removed at
// once, to learn whether the folder can take a save). The folder setting is config.ini [Save] Folder.
//
// Content reaches save.srm only by renaming a complete, flushed temporary over it, so a failed
// or interrupted write leaves the previous save as it was. A temporary left behind by an
// earlier crash is removed by the next operation that needs it.
//
// What save.srm may be. save.srm is a regular file, or a symbolic link (a chain of links, 40 at
// most, as many as the system follows when the save is loaded) that leads to a regular file, or
// to a name not taken yet in a folder that exists, as long as that is none of the save folder's
// own files (save.srm.bak, the recovery copies, the temporaries). Anything else (a link to one of
// those files, to a folder, a device, a FIFO or a socket; a folder, FIFO or device at save.srm
// itself; a link into a folder that is not there, one that leads round in a loop) is refused by
// the game's save, Import, Clear and the start-up: the message names save.srm, what it leads to
// and why, ends "Nothing was changed." and nothing is. No file is opened before its kind is
// known, and every one is opened without waiting, so a FIFO never holds the game. A link stays a
// link: the save, Import and Clear act on the file it leads to, named by its own path (links,
// "." and ".." resolved). The temporary of such a file is made beside it under a name only this
// program makes, created exclusively, so no file of the player's there is ever removed; a
// folder there that cannot take a save is told at start-up and on the launcher's card, and a
// Clear that could not remove the file is refused before anything is kept. save.srm.bak and the
// recovery copies stay in the save folder as files of their own, never links nor second names of
// that file, and only a regular file there counts as a save already kept.
// Messages that name a file name it whole, or, where the buffer is too small, the file and as
// much of its folder as fits (".../end/of/folder/save.srm.recovery-0").
//
// Operations that can fail take a message buffer and its capacity, empty it first, return 1 on
// success and 0 on failure with a message, usually "what failed: the system's error text".
// Paths are relative to the working directory (the application-support directory). Main
// thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
  kHovraSaveFolderMax = 3999,    // characters of the folder text
  kHovraSaveFilePathMax = 4159,  // characters of the save-file path
};

// Reads config.ini [Save] Folder and applies it (missing file or value: the default "saves").
// Lines of up to 8,191 characters are read (kHovraIniSaveMaxLine; the line end does not count).
// Longer lines and lines holding a NUL byte are skipped (the settings reader reports them),
// except a section header or a [Save] Folder line too long to read. Fails on an unreadable
// config.ini ("Cannot read the save folder setting in <full path>: <reason>"), such an
// over-long line, an over-long value ("Save folder setting in config.ini is invalid.", with the
// line and the file for an over-long line) or a folder that is not absolute or holds a line break
// ("Select an absolute folder path without line breaks." and a sentence naming the value, the
// line, config.ini's full path and what is wrong).
int HovraSaveLocationLoad(char *msg, size_t cap);

// Applies a folder the player chose (null or "" = the default) and records it in config.ini
// through "config.ini.save-folder.tmp", keeping every other line. A chosen folder must exist
// as a directory that takes a save: a probe of a save's size written, flushed and removed (else
// a message naming the folder and the reason). A config.ini with a line over 4,095 characters is
// not rewritten ("Cannot update config.ini: Line N is longer than 4,095 characters"), as every
// writer of config.ini refuses such a file (base/ini.h). On failure the previous folder stays in
// effect and config.ini is unchanged.
int HovraSaveLocationSelect(const char *folder, char *msg, size_t cap);

// The folder text, the save-file path and whether the default folder is in use.
const char *HovraSaveDirectory(void);
const char *HovraSaveFile(void);
int HovraSaveIsDefault(void);

// True for the default folder; otherwise only when the folder exists and is a directory.
int HovraSaveDirectoryAvailable(void);
// The default folder is created when missing; a chosen folder must already exist. Returns 1
// when the folder is there afterwards, else 0 with the error text set.
int HovraSaveEnsureDirectory(void);

// What keeps the save folder from taking a save now, for the launcher to show beside it: 1 with
// "The save folder <full path> is unavailable: <reason>." for a chosen folder that is not there
// as a folder, or "Saves cannot be written in <full path>: <reason>." when the folder is there but
// a save's worth of bytes cannot be written, flushed and removed in it; the same for save.srm
// itself: the refusal of a save.srm the rule above does not take ("The save file <path> is ..."),
// or "Saves cannot be written to <file>, the file the save file <path> leads to: <reason>." for
// a link whose file's folder cannot take a save; else 0 with msg empty (the default folder not
// made yet is fine: the first save makes it). Writes and removes a probe.
int HovraSaveFolderProblem(char *msg, size_t cap);

// Writes folder + separator + name into out ("/" unless the folder already ends in '/' or '\').
// Returns 0 when it does not fit.
int HovraSavePath(char *out, size_t cap, const char *name);

// 1 when the path exists, 0 when it does not, -1 on any other error (error text set).
int HovraSavePathStatus(const char *path);

// Loads save.srm into the buffer (buffer_size bytes, normally the cartridge RAM; the first 2,048
// are zeroed and filled). Returns 1 when saving stays enabled, 0 when it is disabled for this
// run; a message may be left in either case. A save.srm the rule above refuses disables saving
// with that refusal ("... Saving is disabled for this run. Nothing was changed.") and nothing is
// loaded. An existing save folder that cannot take a save (the probe above fails), or the folder
// of the file a linked save.srm leads to, disables saving with "Saves cannot be written in
// <folder>: <reason>; ..." or "Saves cannot be written to <file>, ...; ..." (the save still
// loads; no recovery copy is attempted). The size is checked before the format: only a
// file of exactly 2,048 bytes can be in a newer extension format, which disables saving. A file
// that does not load cleanly (not 2,048 bytes, battery RAM invalid against the reference
// signature, HovraRecordsRomSignature; corrupt extension, non-blank area without extension) is
// kept first: when one of the recovery copies (numbered from 0 up to
// the first free number) already holds the same bytes it is named again, else the file is
// copied to the first free "save.srm.recovery-N". A file of another length whose padded
// extension area then reads as a newer format (a cut block, say) has that area cleared once the
// copy is kept, so the records book starts afresh and the next save is written whole, not
// refused as a newer format at every later start. A buffer below 2,048 bytes is refused without
// being touched.
int HovraSaveLoad(uint8_t *buffer, size_t buffer_size, const uint8_t *signature, char *msg, size_t cap);

// Writes the first 2,048 bytes of the buffer as the new save.srm through "save.srm.writing"
// (written, flushed, closed, renamed); a previous clean save that differs becomes
// "save.srm.bak" first, by a hard link (never a rewrite; a copy for a save.srm that is a link);
// clean as HovraSaveLoad judges it with
// the same reference signature. On failure the previous save.srm is untouched and the message
// names the file that could not be written or read ("<what> <file>: <reason>. Nothing was
// changed."). A save.srm the rule above refuses is refused as such. A buffer below 2,048 bytes
// is refused.
int HovraSaveWrite(const uint8_t *buffer, size_t buffer_size, const uint8_t *signature, char *msg, size_t cap);

// Where the save page takes the signature a save's battery RAM must hold: out receives it and is
// returned, or null when none is known (then a save must agree with itself: both signature
// copies alike, every sum right, which a save of another cartridge passes too, so the page
// trusts no such judgment with the backup). The host installs its own before the launcher runs,
// as no ROM is loaded then: it reads the signature from HovraSavePageRom. Null restores the
// default, HovraRecordsRomSignature.
typedef const uint8_t *(*HovraSaveReferenceFn)(uint8_t *out);
void HovraSaveSetReferenceSource(HovraSaveReferenceFn source);
// The ROM file the launcher's game card shows, given before each Import and Clear when the card
// has verified it ("" or null: none).
void HovraSaveSetPageRom(const char *path);
const char *HovraSavePageRom(void);

// Keeps the current save before Import or Clear replaces it. Nothing to do without a save.srm or
// when save.srm.bak, a regular file of its own, already holds its bytes. A save.srm judged clean against a known reference
// becomes also "save.srm.bak" (a hard link replacing the older backup in one step); any other
// (damaged, or not judged as no reference is known) is kept as a recovery copy as HovraSaveLoad
// keeps one, and the backup stays.
int HovraBackupCurrentSave(char *msg, size_t cap);

// Replaces save.srm with the bytes of another file, keeping the current save first (as
// HovraBackupCurrentSave does, except that the import of the backup's own bytes keeps the backup
// and puts the current save in a recovery copy). Only a file the next start loads cleanly is
// taken (2,048 bytes, battery RAM valid and not one byte throughout, records valid or a blank
// extension area); any other is refused with a message naming the file and what is wrong with
// it, and nothing changes; refusals and failures end "Nothing was changed." when nothing was.
// Returns 1 when imported: msg is then empty, or says that the file could not be checked against
// the game (no reference known) and where the replaced save is kept when that is a recovery copy. Returns 2 when the file is the current save already (the same
// file or the same bytes): nothing changes and msg says so. Takes effect at the next start.
int HovraImportSave(const char *source, char *msg, size_t cap);

// Keeps the current save (HovraBackupCurrentSave), then removes save.srm (no save is already
// clear; for a link, the file it leads to, and msg says so). When it was kept as a recovery copy
// because no reference was known, msg names that copy on success. Refusals name the file or the
// folder and end "Nothing was changed." when nothing was.
int HovraClearSave(char *msg, size_t cap);

// What HovraClearSave would do now, told in msg and nothing changed, for the question before
// Clear: "Clear removes <the file> at once. A copy stays in the save folder as <copy>; ...", with
// the file a linked save.srm leads to named as the one removed. Returns 1, or 0 with the refusal
// Clear would give (the same words).
int HovraClearSavePlan(char *msg, size_t cap);

// Copies an older save into "saves/save.srm" when that does not exist yet. Returns 1 when it
// copied, else 0.
int HovraMigrateLegacySave(const char *legacy_path);

// Validates and stores the folder setting: "" means "saves"; otherwise an absolute path without
// line breaks of at most 3,999 characters. Nothing changes on failure.
int HovraSaveApplyFolder(const char *folder, char *msg, size_t cap);

// The value of a "Folder = value" line: key compared without case, blanks around it skipped,
// the value from its first non-blank character to the line end without trailing CR and LF.
// Returns 1 with the value span, 0 when the line is no Folder line.
int HovraSaveParseFolderLine(const char *line, size_t length, const char **value, size_t *value_length);
