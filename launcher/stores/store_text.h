// Shared pieces of the launcher's binding stores for the other consoles: reading a file as
// lines, trimming, case folding and writing a file whole through the program's one atomic
// writer (base/fileio.h), so a failed write leaves the old file byte for byte as it was.
// Main thread only.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

namespace pnk_store {

// What read_lines found.
enum { kFileUnreadable = -1, kFileMissing = 0, kFileRead = 1 };

// The lines of a file, split at '\n' (the '\n' removed, nothing else). Returns kFileRead with
// the lines; kFileMissing or kFileUnreadable (lines empty) otherwise. A file that exists but
// cannot be read is never rewritten by the stores: its content would be lost.
int read_lines(const char *path, std::vector<std::string> *lines);

// Writes the text as the whole of path: temporary, checked writes, flush, rename. 1 on success;
// 0 with the file as it was.
int write_text(const char *path, const std::string &text);

// Every line followed by '\n'.
std::string join_lines(const std::vector<std::string> &lines);

// Trims isspace() characters: both ends, the start or the end.
std::string trim(const std::string &s);
std::string trim_left(const std::string &s);
std::string trim_right(const std::string &s);
// Leading blanks and tabs only.
std::string skip_blanks(const std::string &s);

std::string lower(const std::string &s);

// The first `cap` characters of s.
std::string cut(const std::string &s, size_t cap);

// Copies text into out (capacity cap, at least 1): cut to cap - 1 characters and terminated.
void copy_out(char *out, size_t cap, const char *text);

// SDL's scancode name of a code, or "None" for 0 and codes without a name.
std::string scancode_name(int code);

// 1 when the line, after leading blanks and tabs, is `key` followed by optional blanks and
// tabs and '='.
int line_sets(const std::string &line, const std::string &key);

}  // namespace pnk_store
