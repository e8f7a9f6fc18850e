// The INI line grammar shared by config.ini and keybinds.ini readers and writers: blanks are
// spaces and tabs, section and key names compare without regard to case.
#pragma once
#include <stddef.h>

// The length of a UTF-8 byte-order mark at the start of a file's text (3), or 0 without one.
// Readers skip it; rewriters keep it in front of the first line.
size_t HovraIniBomLength(const char *text, size_t size);

// 1 when the line holds a NUL byte. Such a line is malformed: every reader skips it (it is no
// header, key or comment) and the rewriters copy it unchanged.
int HovraIniHasNul(const char *start, size_t length);

// A line with its leading blanks and trailing blanks, CR and LF removed.
typedef struct HovraIniSpan {
  const char *start;
  size_t length;
} HovraIniSpan;

HovraIniSpan HovraIniTrim(const char *start, size_t length);
// Only leading spaces and tabs removed.
HovraIniSpan HovraIniTrimLeft(const char *start, size_t length);
// Leading and trailing spaces and tabs removed (CR and LF kept).
HovraIniSpan HovraIniTrimBlanks(HovraIniSpan span);

// 1 when the span equals text without regard to ASCII case.
int HovraIniEquals(HovraIniSpan span, const char *text);

// config.ini section headers: a trimmed line whose first character is "[". Returns 0 when the
// line is not a header; 1 when it is one with a name (the text up to the first "]", blanks
// around it removed) in *name; 2 when it is a "[" line without "]" (ends the current section
// without starting another).
int HovraIniSectionHeader(HovraIniSpan line, HovraIniSpan *name);

// A key line: not a comment ("#" or ";" first) and holding "=". Returns 1 with the key (blanks
// around it removed) and the value (everything after the first "=", untrimmed), else 0.
int HovraIniKeyLine(HovraIniSpan line, HovraIniSpan *key, HovraIniSpan *value);

// Line limits, in characters of the line itself: its line end ("\n", "\r\n" or none at the end
// of the file) never counts. config.ini lines of up to 4,095 characters are read by its readers
// (the [Save] reader takes lines of up to 8,191); keybinds.ini lines of up to 255. One rule holds
// every writer of either file: a file holding a line over its limit (4,095 for config.ini, 255
// for keybinds.ini) is not written at all, as a reader that skips that line could read the
// written key in another section than the writer put it in (HovraIniFirstLineOver).
enum { kHovraIniMaxLine = 4095, kHovraIniSaveMaxLine = 8191, kHovraKeybindsMaxLine = 255 };
// The characters of a line without its line end: start and length as a line reader gives them
// (without the "\n"); a "\r" that ends them is the rest of a CRLF line end.
size_t HovraIniLineLength(const char *start, size_t length);
// 1 when the line has more than limit characters (HovraIniLineLength).
int HovraIniLineOver(const char *start, size_t length, size_t limit);
// The number (from 1) of the first line of the text with more than limit characters, or 0.
int HovraIniFirstLineOver(const char *text, size_t size, size_t limit);
// 1 when the config.ini line has more than kHovraIniMaxLine characters.
int HovraIniLineTooLong(const char *start, size_t length);

// Copies text into out for a message: printable ASCII and well-formed UTF-8 as they are, every
// other byte as "\xNN"; text that does not fit ends in "...". out always ends in a NUL (cap > 0).
void HovraIniPrintable(const char *text, size_t length, char *out, size_t cap);

// One message about a line of a user's file on standard error, one line:
// "<prefix> <path> line <n>: <text>". The path is made absolute against the working directory
// when it is relative.
void HovraIniReport(const char *prefix, const char *path, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// The texts of HovraIniReport for a section header without "]" (the header shown) and for a
// section nobody reads (its name shown).
extern const char kHovraIniUnclosedHeader[];
extern const char kHovraIniUnknownSection[];

// The path absolute against the working directory (copied as it is when that fails).
void HovraIniFullPath(const char *path, char *out, size_t cap);
