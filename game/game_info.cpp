/*
 * Defines the supported ROM digest list for the launcher, with its entry count.
 */
#include "game/game_info.h"

const char *const kHovraExpectedRomSha1[] = {"d3efd32b68f1fe37a82db9d9929b7ca7cc1a3af4"};
// The count follows the array's size, so added digests are counted automatically.
const int kHovraExpectedRomSha1Count = (int)(sizeof kHovraExpectedRomSha1 / sizeof kHovraExpectedRomSha1[0]);
