// Finding and checking the player's ROM image: paths around the executable, the one-line ROM
// cache kept beside it (rom.cfg), the external file choosers, whole-file reads that drop a
// 512-byte copier header, CRC-32 and SHA-256 checks and the resolver that combines them
// (command line, cache, chooser, until a file passes). The digests come from
// base/rom_hash. Main thread only; messages go to standard error.
#pragma once
#include <stddef.h>
#include <stdint.h>

// "/"-rooted paths are copied, others become "<cwd>/<path>". False for an empty path, a
// missing buffer, an unknown current directory or a result that does not fit.
bool lumacart_abspath(const char *path, char *out, size_t size);
// The executable's directory (with its trailing "/") followed by name.
bool lumacart_exe_dir_path(const char *name, char *out, size_t size);
// The executable's file name without directory and without a ".exe" ending (any case).
bool lumacart_exe_basename(char *out, size_t size);
// Makes the executable's directory the current one when it is writable.
bool lumacart_anchor_to_exe_dir(void);

// The cache file beside the executable: its first line (CR/LF removed; empty when missing), and
// writing "path\n" (an empty path is not written).
void lumacart_rom_cache_read(char *out, size_t size);
void lumacart_rom_cache_write(const char *path);
// Puts the cache file elsewhere (null or "" restores the executable's directory). For tests.
void lumacart_set_rom_cache_path_for_tests(const char *path);

// The external file chooser: the first chooser that answers with a path wins.
bool lumacart_pick_rom_file(char *out, size_t size);
// Replaces the chooser (null restores the real one). For tests.
typedef bool LumacartRomChooserFn(char *out, size_t size);
void lumacart_set_rom_chooser_for_tests(LumacartRomChooserFn *fn);

bool lumacart_rom_is_readable(const char *path);
// The whole file minus a copier header (size mod 1,024 = 512); *out_data is malloc'd. On
// failure prints one line with the reason: "[Launcher] Cannot open '<path>': <reason>" (the
// system's error text, "the file is empty" or "it is a folder, not a ROM file") or "[Launcher]
// Cannot read '<path>': <reason>"; bytes of the path that are no printable text are escaped,
// as in every message here.
bool lumacart_rom_read_file(const char *path, uint8_t **out_data, size_t *out_size);

// A ROM's data as the checks see it, drop of the copier header included.
size_t lumacart_rom_header_skip(size_t file_size);
bool lumacart_rom_verify_crc32(const char *path, uint32_t expected_crc);
bool lumacart_rom_verify_sha256(const char *path, const uint8_t *expected);  // null = no check
int lumacart_rom_match_sha256(const char *path, const uint8_t (*digests)[32], int count);

typedef bool LumacartRomVerifyFn(const char *path, bool lenient, void *user);
bool lumacart_launcher_resolve_rom_with(int argc, const char *const *argv, char *out, size_t size,
                                        LumacartRomVerifyFn *verify, void *user);
bool lumacart_launcher_resolve_rom(int argc, const char *const *argv, char *out, size_t size,
                                   uint32_t expected_crc);
bool lumacart_launcher_resolve_rom_sha256(int argc, const char *const *argv, char *out, size_t size,
                                          const uint8_t *expected);
bool lumacart_launcher_resolve_rom_sha256_multi(int argc, const char *const *argv, char *out, size_t size,
                                                const uint8_t (*digests)[32], int count);
bool lumacart_resolve_rom_check_crc32(const char *path, bool lenient, void *user);
bool lumacart_resolve_rom_check_sha256(const char *path, bool lenient, void *user);
bool lumacart_resolve_rom_check_sha256_multi(const char *path, bool lenient, void *user);

// Digests over whole buffers (the launcher's implementation).
uint32_t crc32_compute(const void *data, size_t length);
// CRC-32 continued from `crc`, the CRC of the bytes before (0 to start): updating piece by
// piece gives crc32_compute of the whole.
uint32_t crc32_update(uint32_t crc, const void *data, size_t length);
void sha256_compute(const void *data, size_t length, uint8_t out[32]);
// 64 lower-case hexadecimal digits and a NUL.
void lumacart_sha256_hex(const uint8_t digest[32], char out[65]);
// Parses 64 hexadecimal digits; false for anything else.
bool lumacart_sha256_parse(const char *hex, uint8_t out[32]);
