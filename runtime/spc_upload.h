// The SPC upload stream and the high-level transfer.
//
// A game sends its sound driver to the sound unit's boot ROM as an upload stream: blocks of
// {length u16, audio-RAM address u16, data}, ended by a block of length 0 whose address is
// where the S-SMP starts executing; at most 512 data blocks precede it, and data running past
// $FFFF wraps to $0000. The transfer entry points below let a generated routine skip the
// byte-by-byte port handshake: they parse the stream straight from ROM into audio RAM and leave
// the S-SMP where the boot ROM's transfer would have left it (including the terminator
// handshake with a driver-side loader in the live form).
//
// The stream's 24-bit address is read from direct-page bytes 0-2 of the CPU context's D
// register. Main thread; each transfer runs entirely under the APU lock.
#pragma once
#include "runtime/cpu_context.h"

enum { kSpcUploadMaxHeaders = 513 };

// Transfer without touching the CPU registers and without the live handshake. 1 on success.
int RtlUploadSpcImageFromDp(CpuContext *cpu);
// Transfer with the live handshake when a loader of the driver's own is running. 1 on success.
int RtlUploadSpcImageFromDpLive(CpuContext *cpu);
// Transfer, then set A's low byte, X and Y to 0 with Z set and N clear, as the game's own
// uploader leaves them. 1 on success.
int RtlHandleSpcUpload(CpuContext *cpu);
// The shared worker. Returns 0 with a "[apu] ..." line on stderr when the console has no sound
// unit, when the port queue does not
// drain, the loader never gets ready, the terminator is not echoed, or the stream has no
// terminator within 513 headers or runs past the end of the ROM (blocks already copied stay).
int rtl_upload_spc_image(CpuContext *cpu, int set_registers, int live);
