// The patch appliers over any source and patch. The input is a 2-byte little-endian source
// length (taken modulo the input), the source, then the patch.
// Invariants: a refused patch leaves the outputs as they were; a result never exceeds the
// largest image accepted; an IPS or IPS32 patch applied to its own result changes nothing (its
// records write fixed bytes at fixed places).
#include <stdlib.h>
#include <string.h>

#include "fuzz_common.h"
#include "launcher/patch/rom_patch.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FuzzEnterScratchFolder(argc, argv, "patch");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  size_t source_len = (size_t)(data[0] | data[1] << 8) % (size - 1);
  const uint8_t *source = data + 2;
  const uint8_t *patch = source + source_len;
  const size_t patch_len = size - 2 - source_len;
  uint8_t sentinel;
  uint8_t *out = &sentinel;
  size_t out_len = 12345;
  const int format = ips_detect_format(patch, patch_len);
  if (!rom_patch_apply(source_len ? source : nullptr, source_len, patch, patch_len, &out, &out_len)) {
    FUZZ_CHECK(out == &sentinel && out_len == 12345, "a refused patch leaves the outputs");
    return 0;
  }
  FUZZ_CHECK(format != 0, "only a recognised patch applies");
  FUZZ_CHECK(out != &sentinel && (out_len == 0 || out), "a result is returned");
  FUZZ_CHECK(out_len <= PANEKIT_PATCH_MAX_TARGET || out_len <= source_len, "the result is bounded");
  if (format == 1 || format == 2) {
    uint8_t *twice = nullptr;
    size_t twice_len = 0;
    FUZZ_CHECK(rom_patch_apply(out_len ? out : nullptr, out_len, patch, patch_len, &twice, &twice_len) == 1,
               "an IPS patch applies to its own result");
    FUZZ_CHECK(twice_len == out_len && (out_len == 0 || memcmp(twice, out, out_len) == 0),
               "an IPS patch applied twice changes nothing more");
    free(twice);
  }
  free(out);
  return 0;
}
