// What the game hands the launcher besides its routines: the digest of the supported ROM. The
// game's description for the runtime (kHovraGameInfo) names the host's frame entries, so the
// host defines it (host/frame_entries.h).
#pragma once

// The SHA-1 digests of the supported ROM, 40 lower-case hexadecimal characters each, handed
// to the launcher to recognise the cartridge.
extern const char *const kHovraExpectedRomSha1[];
extern const int kHovraExpectedRomSha1Count;
