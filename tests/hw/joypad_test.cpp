// Joypads: serial reads, auto-read registers, multitap seats and select lines.
#include <gtest/gtest.h>

#include "hw/joypad.h"
#include "hw/snes.h"

namespace {

// A console record with only what the joypad model touches, and a clean joypad block.
struct PadFixture {
  // Value-initialised, so every pad, latch and read counter on the console record starts at zero.
  Snes snes{};
  // The joypad functions take no console record, so the multitap setting and joypad block live
  // outside the fixture; both are set here and cleared in the destructor so no test inherits
  // another's seats.
  explicit PadFixture(bool tap1 = false, bool tap2 = false) {
    joypad_set_multitap(0, tap1);
    joypad_set_multitap(1, tap2);
    joypad_reset_state();
  }
  ~PadFixture() {
    joypad_set_multitap(0, false);
    joypad_set_multitap(1, false);
    joypad_reset_state();
  }
  // A 1 then 0 write latches pad1 and pad2; the serial reads below shift the latched words out,
  // not the live ones.
  void strobe() {
    joypad_write_strobe(&snes, 1);
    joypad_write_strobe(&snes, 0);
  }
};

TEST(Joypad, SerialReadsShiftOutTheLatchedPadThenOnes) {
  PadFixture f;
  f.snes.pad1 = 0x001;  // B
  f.snes.pad2 = 0x800;  // R
  f.strobe();
  for (int i = 0; i < 20; i++) {
    // Pad 0x001 sets bit 0, so only read 0 returns 1; pad 0x800 sets bit 11, so read 11 does.
    // Reads 16 to 19 are past the 16 latched bits and return 1.
    uint8_t expect1 = i == 0 ? 1 : (i < 16 ? 0 : 1);
    uint8_t expect2 = i == 11 ? 1 : (i < 16 ? 0 : 1);
    EXPECT_EQ(joypad_read_port(&f.snes, 0), expect1) << "read " << i;
    EXPECT_EQ(joypad_read_serial(&f.snes, 1), expect2) << "read " << i;
  }
  // The counter stops at 16 although the loop reads 20 times.
  EXPECT_EQ(f.snes.joypad_read_count1, 16);
  EXPECT_EQ(f.snes.joypad_latched1, 0x001);
  EXPECT_EQ(f.snes.joypad_latched2, 0x800);
}

// While the strobe is high each read returns bit 0 of the live pad and the position does not
// advance.
TEST(Joypad, StrobeHighReadsTheLiveBButtonWithoutAdvancing) {
  PadFixture f;
  f.snes.pad1 = 0x001;
  joypad_write_strobe(&f.snes, 1);
  for (int i = 0; i < 3; i++) EXPECT_EQ(joypad_read_port(&f.snes, 0), 1);
  f.snes.pad1 = 0;
  EXPECT_EQ(joypad_read_port(&f.snes, 0), 0) << "live pad, not the latch";
  EXPECT_EQ(f.snes.joypad_read_count1, 0);
  // A null console and a port past 1 both read as 1.
  EXPECT_EQ(joypad_read_port(nullptr, 0), 1);
  EXPECT_EQ(joypad_read_port(&f.snes, 2), 1);
}

TEST(Joypad, AutoReadRegistersWithoutMultitap) {
  const struct {
    uint16_t pad1, pad2;
    uint8_t bytes[8];
  } cases[] = {
      {0x001, 0x000, {0x00, 0x80, 0x00, 0x00, 0, 0, 0, 0}},
      {0x800, 0x000, {0x10, 0x00, 0x00, 0x00, 0, 0, 0, 0}},
      {0x000, 0x108, {0x00, 0x00, 0x80, 0x10, 0, 0, 0, 0}},
  };
  // Each pair of bytes is a pad word put through SwapInputBits (bit i to bit 15 - i), low byte
  // first: pad2 0x108 has bits 3 and 8, which become 0x1000 | 0x0080, so the bytes read 0x80 then
  // 0x10.
  for (const auto &c : cases) {
    PadFixture f;
    f.snes.pad1 = c.pad1;
    f.snes.pad2 = c.pad2;
    for (int i = 0; i < 8; i++)
      EXPECT_EQ(joypad_auto_read_reg_addr(&f.snes, (uint16_t)(0x4218 + i)), c.bytes[i]) << std::hex << c.pad1 << " " << i;
  }
  PadFixture f;
  // Addresses below 0x4218 and above 0x421F read 0.
  EXPECT_EQ(joypad_auto_read_reg_addr(&f.snes, 0x4217), 0);
  EXPECT_EQ(joypad_auto_read_reg_addr(&f.snes, 0x4220), 0);
  EXPECT_EQ(SwapInputBits(0x0001), 0x8000);
  EXPECT_EQ(SwapInputBits(0x0800), 0x0010);
  EXPECT_EQ(joypad_auto_read_reg(0x0001, true), 0x80);
}

TEST(Joypad, AutoReadLatchesAndMarksTheSerialPositionsDone) {
  PadFixture f;
  f.snes.pad1 = 0x003;
  // Pad 0x003 has bits 0 and 1, which swap to bits 15 and 14: results[0] becomes 0xC000.
  joypad_auto_read(&f.snes);
  EXPECT_EQ(f.snes.joypad_read_count1, 16);
  EXPECT_EQ(f.snes.joypad_read_count2, 16);
  EXPECT_EQ(joypad_read_port(&f.snes, 0), 1) << "past the 16 bits";
  size_t size = 0;
  JoypadState *st = joypad_state_blob(&size);
  EXPECT_EQ(size, 58u);
  EXPECT_EQ(st->results[0], 0xC000);
  EXPECT_EQ(st->results_valid, 1);
}

TEST(Joypad, SeatsAndMultitaps) {
  const struct {
    bool tap1, tap2;
    int seats;
  } cases[] = {{false, false, 2}, {true, false, 5}, {false, true, 5}, {true, true, 8}};
  for (const auto &c : cases) {
    PadFixture f(c.tap1, c.tap2);
    EXPECT_EQ(joypad_player_count(), c.seats);
    for (int s = 0; s < 8; s++) EXPECT_EQ(joypad_get_connected(s), s < c.seats) << "seat " << s;
  }
  PadFixture f;
  joypad_set_multitap(1, true);
  EXPECT_EQ(joypad_player_count(), 5);
  for (int s = 0; s < 5; s++) EXPECT_TRUE(joypad_get_connected(s));
  // Seat 8 is past the last seat, so the write is dropped and the read gives 0; a stored pad keeps
  // only its low 12 bits.
  joypad_set_pad(8, 0xFFF);
  EXPECT_EQ(joypad_get_pad(8), 0);
  joypad_set_pad(3, 0xFFFF);
  EXPECT_EQ(joypad_get_pad(3), 0xFFF);
  EXPECT_FALSE(joypad_get_connected(8));
  EXPECT_FALSE(joypad_get_multitap(2));
}

TEST(Joypad, MultitapReadsTwoSeatsPerLineAndTheirConnectedFlags) {
  PadFixture f(true, true);
  joypad_set_pad(0, 0x001);  // seat 0: B
  joypad_set_pad(1, 0x002);  // seat 1: Y
  joypad_set_pad(2, 0x004);  // seat 2: Select
  joypad_set_pad(3, 0x008);  // seat 3: Start
  joypad_set_connected(1, false);
  joypad_write_strobe(&f.snes, 1);
  EXPECT_EQ(joypad_read_port(&f.snes, 0), 2) << "strobe high";
  EXPECT_EQ(joypad_read_port(&f.snes, 1), 2);
  joypad_write_strobe(&f.snes, 0);

  joypad_write_iobit(&f.snes, 0x40);  // port 1 select high: seats 0 and 1
  EXPECT_EQ(joypad_read_iobit(), 0x40);
  uint8_t r[18];
  for (int i = 0; i < 18; i++) r[i] = joypad_read_port(&f.snes, 0);
  EXPECT_EQ(r[0], 1);   // seat 0 B on line 1
  EXPECT_EQ(r[1], 2);   // seat 1 Y on line 2
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[16], 1) << "17th read: seat 0 connected, seat 1 not";
  EXPECT_EQ(r[17], 3);

  joypad_write_iobit(&f.snes, 0x00);  // select low: seats 2 and 3, their own bit position
  EXPECT_EQ(joypad_read_port(&f.snes, 0), 0);
  EXPECT_EQ(joypad_read_port(&f.snes, 0), 0);
  EXPECT_EQ(joypad_read_port(&f.snes, 0), 1);  // Select of seat 2
  EXPECT_EQ(joypad_read_port(&f.snes, 0), 2);  // Start of seat 3
}

TEST(Joypad, MultitapAutoReadFillsFourRegisters) {
  PadFixture f(true, false);
  joypad_set_pad(0, 0x001);
  joypad_set_pad(1, 0x100);
  joypad_set_pad(4, 0x800);
  joypad_write_iobit(&f.snes, 0xC0);
  // Registers read 0 until an auto-read has marked the results valid.
  EXPECT_EQ(joypad_auto_read_reg_addr(&f.snes, 0x4219), 0) << "not valid before the first read";
  joypad_auto_read(&f.snes);
  // Bytes 0-1 hold seat 0 (0x001 swaps to 0x8000), bytes 2-3 seat 4 on port 2 (0x800 swaps to
  // 0x0010), bytes 4-5 seat 1 (0x100 swaps to 0x0080).
  const uint8_t expect[8] = {0x00, 0x80, 0x10, 0x00, 0x80, 0x00, 0x00, 0x00};
  for (int i = 0; i < 8; i++) EXPECT_EQ(joypad_auto_read_reg_addr(&f.snes, (uint16_t)(0x4218 + i)), expect[i]) << i;
}

// The base member comes first, so the SnapshotSerializer pointer handed to buffer_io can be cast
// back to the whole struct.
struct BufferSerializer {
  SnapshotSerializer base;
  uint8_t bytes[128];
  size_t pos;
  bool save;
};

// The same callback saves or loads depending on the save flag, and advances pos by size either
// way.
void buffer_io(SnapshotSerializer *s, void *data, size_t size) {
  BufferSerializer *b = (BufferSerializer *)s;
  if (b->save) memcpy(b->bytes + b->pos, data, size);
  else memcpy(data, b->bytes + b->pos, size);
  b->pos += size;
}

TEST(Joypad, SnapshotIs58BytesAndRoundTrips) {
  PadFixture f;
  joypad_set_pad(1, 0x123);
  // The callback, an empty buffer, position 0, and saving.
  BufferSerializer ser = {{buffer_io}, {}, 0, true};
  joypad_saveload(&ser.base);
  EXPECT_EQ(ser.pos, 58u);
  joypad_reset_state();
  EXPECT_EQ(joypad_get_pad(1), 0);
  ser.pos = 0;
  ser.save = false;
  joypad_saveload(&ser.base);
  EXPECT_EQ(joypad_get_pad(1), 0x123);
  // A null serializer is accepted and the test goes on.
  joypad_saveload(nullptr);
}

}  // namespace
