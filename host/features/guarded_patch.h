// Guarded patches: a short run of bytes replaced in memory only when the bytes found there are
// exactly the expected ones, and put back on revert only after checking that the patch bytes
// are still in place. A process-wide registry of up to 64 patches can suspend all applied
// patches at once (the expected bytes back for a while), resume them or revert them all.
// Every operation answers one of the status codes below, which the record also remembers
// (except where noted). Main thread only; no locking.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
  kGuardedPatchOk = 0,
  kGuardedPatchAlreadyApplied = 1,
  kGuardedPatchNotApplied = 2,
  kGuardedPatchExpectedMismatch = 3,
  kGuardedPatchPatchMismatch = 4,
  kGuardedPatchInvalid = 5,
  kGuardedPatchRegistryFull = 6,
};
enum { kGuardedPatchMaxLength = 256, kGuardedPatchRegistryCapacity = 64 };

// Owned by the caller; the registry keeps only its address.
typedef struct GuardedPatch {
  const char *name;  // referenced, not copied; "guarded_patch" when none was given
  uint8_t *target;
  size_t length;     // 1..256
  uint8_t expected[kGuardedPatchMaxLength];
  uint8_t patch[kGuardedPatchMaxLength];
  int32_t applied;
  int32_t suspended;
  uint32_t apply_count;
  uint32_t mismatch_count;
  int32_t status;
} GuardedPatch;

// Clears the record, then stores name, target, length and both byte runs: 0; 5 when target or
// a byte run is missing or the length is outside 1..256 (the record stays cleared). A missing
// record gives 5 and nothing is stored.
int guarded_patch_init(GuardedPatch *patch, const char *name, uint8_t *target, size_t length,
                       const uint8_t *expected, const uint8_t *patch_bytes);
// Writes the patch bytes when the target holds the expected ones: 0; 1 when applied and not
// suspended; 3 (mismatch counted, target unchanged) when the target differs; 5 when invalid
// (not stored).
int guarded_patch_apply(GuardedPatch *patch);
// Puts the expected bytes back: 0, or 4 (mismatch counted) when the patch bytes were no longer
// in place (the expected bytes are written back all the same); 2 when not applied or
// suspended; 5 when invalid.
int guarded_patch_revert(GuardedPatch *patch);
// Compares the target with the bytes that should be there (the patch bytes while applied and
// not suspended, else the expected ones): 0, 4 or 3 on a difference (counted); 5 when invalid.
int guarded_patch_verify(GuardedPatch *patch);
// Adds the patch to the registry: 0 (also when already registered), 6 when 64 are registered,
// 5 when invalid. The status is not stored.
int guarded_patch_register(GuardedPatch *patch);
// Removes the patch when registered (the last entry moves into its place).
void guarded_patch_unregister(GuardedPatch *patch);
// Nested suspension: only the outermost suspend puts the expected bytes of every applied patch
// back; only the matching last resume puts the patch bytes in again (a target changed in the
// meantime drops that patch with status 3).
void guarded_patch_suspend_all(void);
void guarded_patch_resume_all(void);
// Reverts every registered applied, unsuspended patch, then clears applied and suspended of
// all of them and the suspension depth. The registry stays.
void guarded_patch_revert_all(void);
unsigned guarded_patch_registered_count(void);
// The patch at index, or NULL at or beyond the count.
GuardedPatch *guarded_patch_registered_at(unsigned index);
// "ok", "already-applied", "not-applied", "expected-mismatch", "patch-mismatch", "invalid",
// "registry-full"; "unknown" for any other code.
const char *guarded_patch_status_name(unsigned code);
