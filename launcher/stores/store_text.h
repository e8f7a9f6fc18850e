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

// What a store knows of its file from its last load. A file that exists but could not be read
// is never written over: the bindings and comments in it would be lost.
struct LoadState {
  std::string path;    // the file the last load read or tried to read
  std::string reason;  // why it could not be read; "" when it was read or does not exist
};

// Records the outcome of read_lines (found) for path; the reason is the file layer's error text,
// so call it right after read_lines.
void note_load(LoadState *state, const char *path, int found);

// 1 when path may be written: its last load read it or found it missing. Otherwise 0, and the
// refusal ("Could not save <path>: the file could not be read (<reason>), so it is not written
// over") becomes the last error.
int may_write(const LoadState &state, const char *path);

// The reason a refused write gives after the path, from the reason the load failed: "the file
// could not be read (<reason>), so it is not written over", into out (capacity cap).
void unread_refusal(char *out, size_t cap, const char *reason);
// Makes that refusal of path, for `reason`, the last error; returns 0.
int refuse_unread(const char *path, const char *reason);

// Writes the text as the whole of path: temporary, checked writes, flush, rename. 1 on success;
// 0 with the file as it was and "Could not save <path>: <reason>" as the last error.
int write_text(const char *path, const std::string &text);
// write_text after may_write.
int write_checked(const LoadState &state, const char *path, const std::string &text);

// The last failed or refused write of these stores, "Could not save <path>: <reason>" (the path
// with its unprintable bytes escaped); "" when none since the last take. take_error copies it
// into out (capacity cap) when there is one, clears it and returns 1; 0 without one.
const char *last_error();
int take_error(char *out, size_t cap);
// Sets the last error for a write of path that failed for `reason`; or to a whole message.
void set_error(const char *path, const char *reason);
void set_error_text(const char *message);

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
