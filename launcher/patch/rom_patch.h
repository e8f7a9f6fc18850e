// ROM patch appliers for IPS ("PATCH"), IPS32 ("IPS32") and BPS ("BPS1") over complete
// in-memory buffers.
//
// Common contract of the three appliers: `out` and `out_len` must be non-NULL, `patch` must be
// non-NULL, and `source` may be NULL only with `source_len` 0. They return 1 on success with
// `*out` a new heap block owned by the caller (release it with free) and `*out_len` its length.
// They return 0 on any failure (bad arguments, a damaged, truncated or mismatched patch, a
// result larger than PANEKIT_PATCH_MAX_TARGET, out of memory): nothing stays allocated and
// `*out` and `*out_len` are left as they were. None of them prints anything; callers word
// their own messages.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Largest patched image accepted: 16 MiB, the largest ROM the host loads. A patch whose result
// would grow past it (and past the source) is refused before the result is allocated.
enum { PANEKIT_PATCH_MAX_TARGET = 16 * 1024 * 1024 };

// Recognises a patch by its magic: 1 "PATCH" and 2 "IPS32" (at least 5 bytes each), 3 "BPS1"
// (at least 4 bytes); 0 for anything else, a NULL patch or fewer than 4 bytes.
int ips_detect_format(const uint8_t *patch, size_t patch_len);

// Applies an IPS or IPS32 patch: the result is the source with every record written over it,
// grown (gaps zero-filled) when a record ends beyond it. The end marker ("EOF" / "EEOF")
// is required; nothing after it is read.
int ips_apply(const uint8_t *source, size_t source_len, const uint8_t *patch, size_t patch_len,
              uint8_t **out, size_t *out_len);

// Applies a BPS patch after checking the patch checksum and the source checksum; the result
// must match the patch's declared target size and target checksum.
int bps_apply(const uint8_t *source, size_t source_len, const uint8_t *patch, size_t patch_len,
              uint8_t **out, size_t *out_len);

// Hands the patch to ips_apply or bps_apply by its magic; any other patch fails.
int rom_patch_apply(const uint8_t *source, size_t source_len, const uint8_t *patch,
                    size_t patch_len, uint8_t **out, size_t *out_len);
