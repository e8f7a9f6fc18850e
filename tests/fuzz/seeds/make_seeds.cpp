// Writes the seed corpus of the fuzz targets with the program's own writers (the save, settings,
// save-folder, keybinds and snapshot writers; the test fixtures' ROM builder), and empties each
// target's working corpus. Usage: hovra_fuzz_seeds OUT; seeds go to OUT/seeds/<target>/, the
// working folders are OUT/work/<target>/.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/rom_hash.h"
#include "host/frame_entries.h"
#include "host/keybinds.h"
#include "host/records_book.h"
#include "host/records_codec.h"
#include "host/records_fixture.h"
#include "host/save_file.h"
#include "host/settings.h"
#include "hw/rom_fixture.h"
#include "hw/snes_fixture.h"
#include "hw/snes.h"
#include "launcher/binds/snes_keybinds.h"
#include "runtime/cpu_context.h"
#include "runtime/rtl_game.h"
#include "runtime/snapshot.h"

namespace {

// Absolute path of the output folder, set once by main through realpath. Every seed path, scratch
// folder and chdir target is built from it, so it must not be relative: the working directory
// changes while seeds are written.
std::string g_out;

// Every failure ends the program with status 1, so a run that stops part way through never exits
// 0.
void die(const std::string &what) {
  fprintf(stderr, "hovra_fuzz_seeds: %s\n", what.c_str());
  exit(1);
}

// Hands the string to the shell. Any nonzero status, including a failure to start the shell, is
// fatal.
void run(const std::string &cmd) {
  if (system(cmd.c_str()) != 0) die("failed: " + cmd);
}

// Reads the whole file in binary, in 64 KiB pieces, until fread returns 0. A file that cannot be
// opened is fatal.
std::string slurp(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) die("cannot read " + path);
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

// Fatal if the open, a short write or the close fails. A size of 0 skips fwrite, so an empty seed
// still becomes an empty file.
void spit(const std::string &path, const void *data, size_t size) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0) die("cannot write " + path);
}
void spit(const std::string &path, const std::string &s) { spit(path, s.data(), s.size()); }

// A fresh scratch folder as the working directory, for the writers that work on fixed names.
std::string g_scratch;
// Removes and recreates OUT/scratch-NAME, then makes it the working directory. The writers that
// use fixed relative names (config.ini, keybinds.ini, saves/save.srm, slot.sav) therefore always
// start in an empty folder.
void enter_scratch(const char *name) {
  g_scratch = g_out + "/scratch-" + name;
  run("rm -rf '" + g_scratch + "' && mkdir -p '" + g_scratch + "'");
  if (chdir(g_scratch.c_str()) != 0) die("cannot enter " + g_scratch);
}
// Leaves the folder before deleting it, so the removed folder is never the working directory. It
// only removes the folder that the last enter_scratch call named in g_scratch.
void leave_scratch(void) {
  if (chdir(g_out.c_str()) != 0) die("cannot leave the scratch folder");
  run("rm -rf '" + g_scratch + "'");
}

// spit does not create folders. main makes OUT/seeds/TARGET for every target before any seed
// function runs.
std::string seed_dir(const char *target) { return g_out + "/seeds/" + target; }
void seed(const char *target, const char *name, const std::string &bytes) {
  spit(seed_dir(target) + "/" + name, bytes);
}
void seed(const char *target, const char *name, const std::vector<uint8_t> &bytes) {
  spit(seed_dir(target) + "/" + name, bytes.data(), bytes.size());
}

// The seeds are ROM images with their header at a chosen offset. The 0x8000 image has its header
// at 0x7FC0. The HiROM seed uses 0x10000 bytes, header 0xFFC0 and map mode 0x21. The copier seed
// puts the header at 0x81C0, which is 0x7FC0 plus 0x200 bytes in front of the image.
void rom_seeds(void) {
  RomHeaderSpec lorom;
  seed("rom_load", "lorom", rom_image(0x8000, 0x7FC0, lorom));
  RomHeaderSpec sram = lorom;
  sram.chipset = 0x02;
  sram.ram_size = 1;
  seed("rom_load", "lorom-sram", rom_image(0x10000, 0x7FC0, sram));
  RomHeaderSpec hirom = lorom;
  hirom.map_mode = 0x21;
  seed("rom_load", "hirom", rom_image(0x10000, 0xFFC0, hirom));
  seed("rom_load", "copier-header", rom_image(0x8200, 0x81C0, lorom));
  RomHeaderSpec superfx = lorom;
  superfx.chipset = 0x13;
  superfx.ram_size = 5;
  seed("rom_load", "superfx", rom_image(0xC000, 0x7FC0, superfx));
}

// Each seed is whatever HovraSettingsSave leaves in config.ini. The first is written from the
// defaults. The others are written over hand-made files that carry extra sections, trailing
// comments, a lowercase key and a byte-order mark.
void settings_seeds(void) {
  enter_scratch("ini");
  HovraSettings s;
  HovraSettingsDefaults(&s);
  HovraSettingsSave("config.ini", &s);
  seed("settings_ini", "defaults", slurp("config.ini"));
  // The file as the launcher leaves it, rewritten by the settings and save-folder writers.
  spit("config.ini",
       "# Hovra\n[KeyMap]\nDisplayPerf = Ctrl+Shift+P\n[GamepadMap]\nA = 0 ; south\n"
       "[Settings]\nVolume = 80 ; percent\nwindowscale=12\n");
  s.Widescreen = 2;
  s.AudioFreq = 44100;
  HovraSettingsSave("config.ini", &s);
  char msg[512];
  // The message buffer is required by the call but never read. Only the config.ini that results is
  // kept as the seed.
  HovraSaveLocationSelect(g_scratch.c_str(), msg, sizeof msg);
  seed("settings_ini", "launcher-sections", slurp("config.ini"));
  HovraSaveLocationSelect("", msg, sizeof msg);
  // The file starts with the UTF-8 byte-order mark EF BB BF and has an empty Folder value. Saving
  // over it gives the third settings seed.
  spit("config.ini", "\xEF\xBB\xBF[Settings]\nShowFPS = 1\n[Save]\nFolder = \n");
  HovraSettingsSave("config.ini", &s);
  seed("settings_ini", "byte-order-mark", slurp("config.ini"));
  leave_scratch();
}

// Two writers produce the same file name. The host defaults are captured first, and the file is
// unlinked so that panekit_keybinds_init starts without it.
void keybinds_seeds(void) {
  enter_scratch("keybinds");
  HovraKeyBindsWriteDefaults("keybinds.ini");
  seed("keybinds", "host-defaults", slurp("keybinds.ini"));
  unlink("keybinds.ini");
  panekit_keybinds_init("keybinds.ini");
  seed("keybinds", "launcher-defaults", slurp("keybinds.ini"));
  // Binding A and B to the same code and START to 0 puts a duplicate binding and a zero code into
  // the rebound seed.
  panekit_keybinds_set_button(1, PANEKIT_KEYBIND_A, 44);   // Space
  panekit_keybinds_set_button(1, PANEKIT_KEYBIND_B, 44);
  panekit_keybinds_set_button(1, PANEKIT_KEYBIND_START, 0);
  panekit_keybinds_set_button(2, PANEKIT_KEYBIND_UP, 26);  // W
  panekit_keybinds_save();
  seed("keybinds", "launcher-rebound", slurp("keybinds.ini"));
  // Resets the launcher's in-memory binds for both players once the rebound file has been
  // captured.
  panekit_keybinds_reset_player(1);
  panekit_keybinds_reset_player(2);
  leave_scratch();
}

// Each seed is saves/save.srm as HovraSaveWrite leaves it. The buffer is kHovraSaveSize bytes,
// with the battery image at its start. The first two seeds add the records encoding after it:
// first an empty book, then one with four times set. The third is filled with 0xFF and has no
// records encoded.
void save_seeds(void) {
  enter_scratch("save");
  char msg[512];
  HovraSaveApplyFolder("", msg, sizeof msg);
  std::vector<uint8_t> save(kHovraSaveSize, 0);
  BatteryImage img;
  img.Time(1, 0, 2, 9000);
  memcpy(save.data(), img.bytes, sizeof img.bytes);
  HovraRecordTimes t;
  HovraRecordsInit(t);
  HovraRecordsEncode(t, save.data());
  HovraSaveWrite(save.data(), save.size(), kTestSignature, msg, sizeof msg);
  seed("save_records", "empty-book", slurp("saves/save.srm"));
  t[1][2][0] = 9000;
  t[1][2][10] = 2900;
  t[4][0][0] = 12345;
  t[4][0][1] = 12400;
  HovraRecordsEncode(t, save.data());
  HovraSaveWrite(save.data(), save.size(), kTestSignature, msg, sizeof msg);
  seed("save_records", "with-records", slurp("saves/save.srm"));
  std::vector<uint8_t> legacy(kHovraSaveSize, 0xFF);
  memcpy(legacy.data(), img.bytes, sizeof img.bytes);
  HovraSaveWrite(legacy.data(), legacy.size(), kTestSignature, msg, sizeof msg);
  seed("save_records", "no-extension", slurp("saves/save.srm"));
  leave_scratch();
}

// Low byte first; v is taken to fit in 16 bits.
void put16le(std::string &s, unsigned v) {
  s += (char)(v & 0xFF);
  s += (char)(v >> 8);
}
void put32le(std::string &s, uint32_t v) {
  for (int i = 0; i < 4; i++) s += (char)(v >> (8 * i));
}
// BPS variable-length number. Each byte carries 7 bits, the last byte has its top bit set, and one
// is subtracted after each non-final byte. Example: 127 gives FF, while 128 gives x = 0 and v = 1,
// so 00 is emitted, v drops to 0, and then 80 follows.
void bps_number(std::string &s, uint64_t v) {
  for (;;) {
    uint8_t x = v & 0x7F;
    v >>= 7;
    if (v == 0) {
      s += (char)(0x80 | x);
      return;
    }
    s += (char)x;
    v--;
  }
}

// Every patch seed starts with the 16-bit little-endian length of the 40-byte source, then the
// source itself, then the patch. The IPS patch has a data record writing 4 bytes at offset 2 and
// an RLE record (size 0) filling 8 bytes at offset 0x30, which lies past the source's end.
void patch_seeds(void) {
  const std::string source = "a small source image for the patch seeds";
  std::string ips = "PATCH";
  ips += std::string("\x00\x00\x02", 3) + std::string("\x00\x04", 2) + "WXYZ";  // data record
  ips += std::string("\x00\x00\x30", 3) + std::string("\x00\x00", 2) + std::string("\x00\x08", 2) + "!";  // RLE
  ips += "EOF";
  std::string in;
  put16le(in, (unsigned)source.size());
  seed("rom_patch", "ips", in + source + ips);
  // IPS32 uses 4-byte offsets and the EEOF trailer: one record writes "ok" at offset 5.
  std::string ips32 = "IPS32";
  ips32 += std::string("\x00\x00\x00\x05", 4) + std::string("\x00\x02", 2) + "ok";
  ips32 += "EEOF";
  seed("rom_patch", "ips32", in + source + ips32);
  // A BPS patch: copy the first ten source bytes, then write new target bytes.
  const std::string target = source.substr(0, 10) + " rewritten by a BPS patch";
  std::string bps = "BPS1";
  bps_number(bps, source.size());
  bps_number(bps, target.size());
  bps_number(bps, 0);
  // The action word is (length - 1) << 2 | kind, with kind 0 for SourceRead. Here (10 - 1) << 2 =
  // 36, which encodes as the single byte A4.
  bps_number(bps, (10 - 1) << 2 | 0);  // SourceRead
  const std::string rest = target.substr(10);
  // The rest of the target is 25 bytes, so the word is 24 << 2 | 1 = 97, encoded as E1, with the
  // 25 literal bytes after it.
  bps_number(bps, (rest.size() - 1) << 2 | 1);  // TargetRead
  bps += rest;
  put32le(bps, panekit_crc32_compute(source.data(), source.size()));
  put32le(bps, panekit_crc32_compute(target.data(), target.size()));
  // The third checksum covers every patch byte written so far, including the two checksums before
  // it.
  put32le(bps, panekit_crc32_compute(bps.data(), bps.size()));
  seed("rom_patch", "bps", in + source + bps);
}

// Builds a console from the same ROM as the snapshot fuzz target (0x8000 bytes, ram_size 1,
// chipset 0x02) and fills work RAM with a pattern. It then saves the snapshot to a file and to
// memory, each as a seed.
void snapshot_seeds(void) {
  enter_scratch("snapshot");
  static RtlGameInfo game = kHovraGameInfo;
  RtlRegisterGame(&game);
  RomHeaderSpec spec;
  spec.ram_size = 1;
  spec.chipset = 0x02;
  std::vector<uint8_t> rom = rom_image(0x8000, 0x7FC0, spec);
  Snes *snes = SnesInit(rom.data(), rom.size());
  if (!snes) die("no console for the snapshot seeds");
  for (size_t i = 0; i < sizeof g_ram; i++) g_ram[i] = (uint8_t)(i * 7 + 3);
  RtlSaveSnapshot("slot.sav");
  seed("snapshot", "file-v10", slurp("slot.sav"));
  std::vector<uint8_t> mem(RtlSaveSnapshotToMemory(nullptr, 0));
  RtlSaveSnapshotToMemory(mem.data(), mem.size());
  seed("snapshot", "memory-v9", mem);
  // HDMA running on channel 0, and the same image with the channel's mode byte set to $7D,
  // which a load must refuse.
  start_hdma_channel0(snes);
  // The image is measured again after HDMA starts rather than reusing the earlier size.
  mem.resize(RtlSaveSnapshotToMemory(nullptr, 0));
  RtlSaveSnapshotToMemory(mem.data(), mem.size());
  seed("snapshot", "hdma-running", mem);
  // The byte patched is channel 0's mode field. Its place is the DMA block's offset in this image
  // plus the field's offset inside DmaChannel.
  mem[snapshot_block_offset(snes, kSnapshotBlockDma) + offsetof(DmaChannel, mode)] = 0x7D;
  seed("snapshot", "hdma-mode-7D", mem);
  // The global is cleared before the console is freed, so it never points at freed memory.
  g_snes = nullptr;
  snes_free(snes);
  RtlRegisterGame(nullptr);
  leave_scratch();
}

// Each block is a 16-bit length, a 16-bit address, then length bytes counting up from fill. A
// block of length 0 ends the stream. In "wrapping", 16 bytes at $FFF8 run 8 bytes to $FFFF and 8
// more from $0000.
void upload_seeds(void) {
  auto block = [](std::string &s, unsigned length, unsigned address, uint8_t fill) {
    put16le(s, length);
    put16le(s, address);
    for (unsigned i = 0; i < length; i++) s += (char)(fill + i);
  };
  std::string one;
  block(one, 16, 0x0200, 0x40);
  block(one, 0, 0x0200, 0);
  seed("spc_upload", "one-block", one);
  std::string wrap;
  block(wrap, 16, 0xFFF8, 0x10);
  block(wrap, 3, 0x1000, 0x90);
  block(wrap, 0, 0x1000, 0);
  seed("spc_upload", "wrapping", wrap);
  std::string bare;
  block(bare, 0, 0x0400, 0);
  seed("spc_upload", "terminator", bare);
}

}  // namespace

// Exits with 2 on wrong usage, and with 1 through die on any later failure.
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 2;
  }
  // The folder is created first because realpath fails on a path that does not exist.
  run(std::string("mkdir -p '") + argv[1] + "'");
  char real[PATH_MAX];
  if (!realpath(argv[1], real)) die("cannot resolve the output folder");
  g_out = real;
  static const char *const kTargets[] = {"rom_load", "settings_ini", "keybinds",  "save_records",
                                         "rom_patch", "snapshot",     "spc_upload"};
  // Deletes and recreates both the seed folder and the working folder of each target, so no
  // earlier seed or corpus entry survives.
  for (const char *t : kTargets)
    run("rm -rf '" + g_out + "/seeds/" + t + "' '" + g_out + "/work/" + t + "' && mkdir -p '" + g_out +
        "/seeds/" + t + "' '" + g_out + "/work/" + t + "'");
  // Silences whatever the writers print to standard output. die still reports on standard error.
  if (!freopen("/dev/null", "w", stdout)) die("cannot quiet standard output");
  rom_seeds();
  settings_seeds();
  keybinds_seeds();
  save_seeds();
  patch_seeds();
  snapshot_seeds();
  upload_seeds();
  return 0;
}
