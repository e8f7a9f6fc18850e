/*
 * Swaps a small byte range between an expected image and a patch image, but only when the target
 * holds the image being replaced. Each outcome goes into the patch's status, and each mismatch is
 * counted. Registered patches are suspended and resumed together with nesting: only the outermost
 * suspend puts the expected bytes back, and only the matching outermost resume reinstalls the
 * patches, after checking that nothing changed the bytes in between. revert_all restores every
 * active patch and clears all flags and the suspend depth. The registry and the depth are plain
 * statics with no locking.
 */
#include "host/features/guarded_patch.h"

#include <string.h>

static GuardedPatch *s_registry[kGuardedPatchRegistryCapacity];
static unsigned s_registered;
static unsigned s_suspend_depth;

// Checked at every entry point, since a patch whose init failed has a null target and length 0.
static int valid(const GuardedPatch *p) {
  return p && p->target && p->length >= 1 && p->length <= kGuardedPatchMaxLength;
}
static int target_equals(const GuardedPatch *p, const uint8_t *bytes) {
  return memcmp(p->target, bytes, p->length) == 0;
}
static int store(GuardedPatch *p, int status) {
  p->status = status;
  return status;
}

int guarded_patch_init(GuardedPatch *p, const char *name, uint8_t *target, size_t length,
                       const uint8_t *expected, const uint8_t *patch_bytes) {
  // Zeroing first means a failed init leaves a patch that valid rejects, with zero counts.
  if (!p) return kGuardedPatchInvalid;
  memset(p, 0, sizeof *p);
  if (!target || !expected || !patch_bytes || length < 1 || length > kGuardedPatchMaxLength)
    return store(p, kGuardedPatchInvalid);
  p->name = name ? name : "guarded_patch";
  p->target = target;
  p->length = length;
  memcpy(p->expected, expected, length);
  memcpy(p->patch, patch_bytes, length);
  return store(p, kGuardedPatchOk);
}

int guarded_patch_apply(GuardedPatch *p) {
  if (!valid(p)) return kGuardedPatchInvalid;
  // An active patch is not written twice; a suspended one goes on to the expected-bytes check.
  if (p->applied && !p->suspended) return store(p, kGuardedPatchAlreadyApplied);
  // Unless the target still holds the expected bytes, the target is left untouched and the
  // mismatch is counted.
  if (!target_equals(p, p->expected)) {
    p->mismatch_count++;
    return store(p, kGuardedPatchExpectedMismatch);
  }
  memcpy(p->target, p->patch, p->length);
  p->applied = 1;
  p->apply_count++;
  return store(p, kGuardedPatchOk);
}

int guarded_patch_revert(GuardedPatch *p) {
  if (!valid(p)) return kGuardedPatchInvalid;
  // A suspended patch reports not-applied, because its expected bytes are already back.
  if (!p->applied || p->suspended) return store(p, kGuardedPatchNotApplied);
  int status = kGuardedPatchOk;
  // The expected bytes are written back even on a mismatch, so the target returns to its original
  // state; the status records what was found.
  if (!target_equals(p, p->patch)) {
    p->mismatch_count++;
    status = kGuardedPatchPatchMismatch;
  }
  memcpy(p->target, p->expected, p->length);
  p->applied = 0;
  return store(p, status);
}

int guarded_patch_verify(GuardedPatch *p) {
  if (!valid(p)) return kGuardedPatchInvalid;
  // The image the target should hold now: the patch while applied and not suspended, otherwise the
  // expected bytes.
  int patched = p->applied && !p->suspended;
  if (target_equals(p, patched ? p->patch : p->expected)) return store(p, kGuardedPatchOk);
  p->mismatch_count++;
  return store(p, patched ? kGuardedPatchPatchMismatch : kGuardedPatchExpectedMismatch);
}

int guarded_patch_register(GuardedPatch *p) {
  if (!valid(p)) return kGuardedPatchInvalid;
  // Registering the same patch again does nothing and reports ok.
  for (unsigned i = 0; i < s_registered; i++)
    if (s_registry[i] == p) return kGuardedPatchOk;
  if (s_registered >= kGuardedPatchRegistryCapacity) return kGuardedPatchRegistryFull;
  s_registry[s_registered++] = p;
  return kGuardedPatchOk;
}

void guarded_patch_unregister(GuardedPatch *p) {
  for (unsigned i = 0; i < s_registered; i++) {
    if (s_registry[i] != p) continue;
    // Order is not kept: the last entry moves into the freed slot, so removing index 1 of 4 moves
    // index 3 to 1.
    s_registry[i] = s_registry[--s_registered];
    s_registry[s_registered] = nullptr;
    return;
  }
}

void guarded_patch_suspend_all(void) {
  // Only the first of nested suspends touches any bytes; two suspends need two resumes.
  if (s_suspend_depth++ != 0) return;
  for (unsigned i = 0; i < s_registered; i++) {
    GuardedPatch *p = s_registry[i];
    if (!p->applied || p->suspended) continue;
    if (!target_equals(p, p->patch)) {
      p->mismatch_count++;
      p->status = kGuardedPatchPatchMismatch;
    }
    // Expected bytes are written back even on a mismatch, as in revert.
    memcpy(p->target, p->expected, p->length);
    p->suspended = 1;
  }
}

void guarded_patch_resume_all(void) {
  if (s_suspend_depth == 0) return;
  // A resume at depth zero is ignored.
  if (--s_suspend_depth != 0) return;
  for (unsigned i = 0; i < s_registered; i++) {
    GuardedPatch *p = s_registry[i];
    if (!p->applied || !p->suspended) continue;
    // If the bytes changed while suspended, the patch is dropped to not-applied instead of being
    // written over them.
    if (target_equals(p, p->expected)) {
      memcpy(p->target, p->patch, p->length);
      p->suspended = 0;
      p->status = kGuardedPatchOk;
    } else {
      p->mismatch_count++;
      p->status = kGuardedPatchExpectedMismatch;
      p->applied = 0;
      p->suspended = 0;
    }
  }
}

void guarded_patch_revert_all(void) {
  for (unsigned i = 0; i < s_registered; i++) {
    GuardedPatch *p = s_registry[i];
    // Suspended patches already hold their expected bytes, so only active ones are written here;
    // the second loop then clears the flags of every patch, suspended ones included.
    if (!p->applied || p->suspended || !valid(p)) continue;
    if (!target_equals(p, p->patch)) {
      p->mismatch_count++;
      p->status = kGuardedPatchPatchMismatch;
    } else {
      p->status = kGuardedPatchOk;
    }
    memcpy(p->target, p->expected, p->length);
  }
  for (unsigned i = 0; i < s_registered; i++) {
    s_registry[i]->applied = 0;
    s_registry[i]->suspended = 0;
  }
  // Depth goes back to zero, so a later resume_all left over from an outer suspend does nothing.
  s_suspend_depth = 0;
}

unsigned guarded_patch_registered_count(void) { return s_registered; }
GuardedPatch *guarded_patch_registered_at(unsigned index) {
  return index < s_registered ? s_registry[index] : nullptr;
}

const char *guarded_patch_status_name(unsigned code) {
  static const char *const names[] = {"ok", "already-applied", "not-applied", "expected-mismatch",
                                      "patch-mismatch", "invalid", "registry-full"};
  // Indexed by status code, and codes past the table give "unknown".
  return code < sizeof names / sizeof names[0] ? names[code] : "unknown";
}
