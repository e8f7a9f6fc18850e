// Guarded patches: apply/revert/verify statuses, nested suspension and the registry.
#include <gtest/gtest.h>

#include "host/features/guarded_patch.h"

namespace {

// Tests guarded patches. apply writes the replacement bytes only when the target still holds the
// expected bytes, revert writes the expected bytes back, and verify checks the target. Each call
// returns a status and counts mismatches. Registered patches are suspended and resumed together,
// with a nesting depth, and revert_all restores them. The fixture's patch covers bytes 2 and 3 of
// an eight-byte buffer, expecting 3 and 4 and writing 0xAA and 0xBB. TearDown reverts everything
// and empties the process-wide registry so tests stay independent.
struct GuardedPatchTest : ::testing::Test {
  uint8_t memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t expected[2] = {3, 4};
  const uint8_t replacement[2] = {0xAA, 0xBB};
  GuardedPatch patch;
  void SetUp() override { ASSERT_EQ(guarded_patch_init(&patch, "p", memory + 2, 2, expected, replacement), 0); }
  void TearDown() override {
    guarded_patch_revert_all();
    while (guarded_patch_registered_count()) guarded_patch_unregister(guarded_patch_registered_at(0));
  }
};

TEST_F(GuardedPatchTest, ApplyTwiceThenRevert) {
  EXPECT_EQ(guarded_patch_apply(&patch), kGuardedPatchOk);
  EXPECT_EQ(memory[2], 0xAA);
  // A repeated apply neither writes nor counts, so apply_count stays at 1.
  EXPECT_EQ(guarded_patch_apply(&patch), kGuardedPatchAlreadyApplied);
  EXPECT_EQ(patch.apply_count, 1u);
  EXPECT_EQ(guarded_patch_verify(&patch), kGuardedPatchOk);
  EXPECT_EQ(guarded_patch_revert(&patch), kGuardedPatchOk);
  EXPECT_EQ(memory[2], 3);
  EXPECT_EQ(guarded_patch_revert(&patch), kGuardedPatchNotApplied);
  EXPECT_STREQ(patch.name, "p");
}

TEST_F(GuardedPatchTest, MismatchesAreCountedAndTheTargetHandledAsStated) {
  memory[3] = 9;
  // apply writes nothing, not even byte 2, which still matched.
  EXPECT_EQ(guarded_patch_apply(&patch), kGuardedPatchExpectedMismatch);
  EXPECT_EQ(memory[2], 3);
  EXPECT_EQ(memory[3], 9);
  EXPECT_EQ(patch.mismatch_count, 1u);
  EXPECT_EQ(guarded_patch_verify(&patch), kGuardedPatchExpectedMismatch);
  memory[3] = 4;
  ASSERT_EQ(guarded_patch_apply(&patch), kGuardedPatchOk);
  memory[2] = 0x11;  // overwritten while applied
  EXPECT_EQ(guarded_patch_verify(&patch), kGuardedPatchPatchMismatch);
  // revert reports the changed byte but still writes the expected bytes back.
  EXPECT_EQ(guarded_patch_revert(&patch), kGuardedPatchPatchMismatch);
  EXPECT_EQ(memory[2], 3);  // restored all the same
  EXPECT_EQ(memory[3], 4);
  EXPECT_EQ(patch.mismatch_count, 4u);  // apply, verify, verify, revert
}

TEST_F(GuardedPatchTest, NestedSuspendNeedsTwoResumes) {
  ASSERT_EQ(guarded_patch_register(&patch), 0);
  ASSERT_EQ(guarded_patch_apply(&patch), 0);
  // Suspend puts the original bytes back and raises the depth. Only the resume that brings the
  // depth back to zero re-applies the patch.
  guarded_patch_suspend_all();
  guarded_patch_suspend_all();
  EXPECT_EQ(memory[2], 3);
  EXPECT_TRUE(patch.suspended);
  guarded_patch_resume_all();
  EXPECT_EQ(memory[2], 3);
  EXPECT_TRUE(patch.suspended);
  guarded_patch_resume_all();
  EXPECT_EQ(memory[2], 0xAA);
  EXPECT_FALSE(patch.suspended);
  EXPECT_EQ(patch.status, kGuardedPatchOk);
  guarded_patch_resume_all();  // depth 0: nothing
  EXPECT_EQ(memory[2], 0xAA);
}

TEST_F(GuardedPatchTest, ATargetChangedDuringSuspensionDropsThePatch) {
  ASSERT_EQ(guarded_patch_register(&patch), 0);
  ASSERT_EQ(guarded_patch_apply(&patch), 0);
  guarded_patch_suspend_all();
  memory[2] = 0x55;
  guarded_patch_resume_all();
  // At the final resume the target no longer holds the expected bytes, so the patch leaves 0x55 in
  // place and drops itself.
  EXPECT_EQ(patch.status, kGuardedPatchExpectedMismatch);
  EXPECT_FALSE(patch.applied);
  EXPECT_EQ(memory[2], 0x55);
}

TEST_F(GuardedPatchTest, ApplyWhileSuspendedIsDroppedByTheFinalResume) {
  ASSERT_EQ(guarded_patch_register(&patch), 0);
  ASSERT_EQ(guarded_patch_apply(&patch), 0);
  guarded_patch_suspend_all();
  EXPECT_EQ(guarded_patch_apply(&patch), kGuardedPatchOk);
  EXPECT_TRUE(patch.suspended);
  guarded_patch_resume_all();
  EXPECT_EQ(patch.status, kGuardedPatchExpectedMismatch);
  EXPECT_FALSE(patch.applied);
}

TEST_F(GuardedPatchTest, RevertAllRestoresAndClearsTheDepth) {
  ASSERT_EQ(guarded_patch_register(&patch), 0);
  ASSERT_EQ(guarded_patch_apply(&patch), 0);
  guarded_patch_suspend_all();
  // revert_all also clears the suspension depth, so the next apply writes at once. The patch stays
  // registered.
  guarded_patch_revert_all();
  EXPECT_FALSE(patch.applied);
  EXPECT_FALSE(patch.suspended);
  EXPECT_EQ(memory[2], 3);
  ASSERT_EQ(guarded_patch_apply(&patch), 0);
  guarded_patch_revert_all();
  EXPECT_EQ(memory[2], 3);
  EXPECT_EQ(patch.status, kGuardedPatchOk);
  EXPECT_EQ(guarded_patch_registered_count(), 1u);
}

TEST_F(GuardedPatchTest, RegistryHoldsSixtyFour) {
  static GuardedPatch many[65];
  static uint8_t bytes[65];
  uint8_t zero = 0, one = 1;
  for (int i = 0; i < 65; i++) ASSERT_EQ(guarded_patch_init(&many[i], nullptr, &bytes[i], 1, &zero, &one), 0);
  for (int i = 0; i < 64; i++) ASSERT_EQ(guarded_patch_register(&many[i]), 0);
  // Registering a patch that is already present reports ok without adding a second entry.
  EXPECT_EQ(guarded_patch_register(&many[64]), kGuardedPatchRegistryFull);
  EXPECT_EQ(guarded_patch_register(&many[3]), kGuardedPatchOk);
  EXPECT_EQ(guarded_patch_registered_count(), 64u);
  // A null name is replaced by "guarded_patch".
  EXPECT_STREQ(many[0].name, "guarded_patch");
  guarded_patch_unregister(&many[0]);
  // Unregistering moves the last entry into the freed slot, so registration order is not kept.
  EXPECT_EQ(guarded_patch_registered_at(0), &many[63]);
  EXPECT_EQ(guarded_patch_registered_at(63), nullptr);
}

TEST(GuardedPatchInvalid, BadLengthsOrMissingBytesMakeEveryOperationInvalid) {
  uint8_t mem[300] = {0}, e[300] = {0}, p[300] = {0};
  const struct {
    uint8_t *target;
    size_t length;
    const uint8_t *expected, *patch;
  } cases[] = {
      {mem, 0, e, p}, {mem, 257, e, p}, {nullptr, 1, e, p}, {mem, 1, nullptr, p}, {mem, 1, e, nullptr},
      {mem, 1, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << (c.target ? "" : ", no target")
                                    << (c.expected ? "" : ", no expected bytes")
                                    << (c.patch ? "" : ", no patch bytes"));
    GuardedPatch g;
    EXPECT_EQ(guarded_patch_init(&g, "x", c.target, c.length, c.expected, c.patch), kGuardedPatchInvalid);
    EXPECT_EQ(guarded_patch_apply(&g), kGuardedPatchInvalid);
    EXPECT_EQ(guarded_patch_revert(&g), kGuardedPatchInvalid);
    EXPECT_EQ(guarded_patch_verify(&g), kGuardedPatchInvalid);
    EXPECT_EQ(guarded_patch_register(&g), kGuardedPatchInvalid);
  }
  EXPECT_EQ(guarded_patch_init(nullptr, "x", mem, 1, e, p), kGuardedPatchInvalid);
}

TEST(GuardedPatchNames, StatusNames) {
  const char *names[] = {"ok", "already-applied", "not-applied", "expected-mismatch",
                         "patch-mismatch", "invalid", "registry-full", "unknown"};
  // Status codes 0 to 6 map to their names in order, and 7 gives "unknown".
  for (unsigned i = 0; i < 8; i++) EXPECT_STREQ(guarded_patch_status_name(i), names[i]);
}

}  // namespace
