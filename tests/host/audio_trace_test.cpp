// The audio trace: drop runs, the port bookkeeping, the copy-out rings, the statistics file and
// the WAV dump (header field by field, samples read back).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/audio_trace.h"
#include "tests/host/host_fixture.h"

// Each test runs in its own temporary working directory (HostFilesTest).
struct AudioTraceTest : HostFilesTest {
  // Unsetting the statistics switch before the reset lets the reset see output switched off, so
  // counters, rings and any open statistics file from an earlier test are cleared and no test
  // writes to stderr unless it sets the variable itself.
  void SetUp() override {
    HostFilesTest::SetUp();
    env_.unset("LUMACART_AUDIO_STATS");
    audio_trace_reset_for_tests();
  }
  void TearDown() override {
    env_.unset("LUMACART_AUDIO_STATS");
    audio_trace_reset_for_tests();
    HostFilesTest::TearDown();
  }
};

// Reads the whole file one byte at a time; a file that cannot be opened gives an empty vector, so
// a missing file fails the size checks instead of crashing the test.
static std::vector<uint8_t> file_bytes(const std::string &path) {
  std::vector<uint8_t> out;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    int c;
    while ((c = fgetc(f)) != EOF) out.push_back((uint8_t)c);
    fclose(f);
  }
  return out;
}

// Little-endian decode as the WAV header stores it; the top byte is cast to uint32_t before the
// shift so bit 31 is not shifted into the sign of an int, e.g. bytes 10 27 00 00 (hex) give 10000.
static uint32_t u32_at(const std::vector<uint8_t> &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}
// Unsigned 16-bit little-endian read; sample checks cast the result to int16_t to compare signed
// values.
static uint16_t u16_at(const std::vector<uint8_t> &b, size_t at) { return (uint16_t)(b[at] | b[at + 1] << 8); }

TEST_F(AudioTraceTest, ConsecutiveDropsFormOneRunAndOtherEventsCloseIt) {
  // All 1000 samples are flagged dropped with occupancy 7; only one of the two amplitude halves
  // counts as audible, so dropped is 1000 while dropped_audible is 500, and with nothing in
  // between the drops they form a single run.
  for (int i = 0; i < 1000; i++) audio_trace_on_sample(i < 500 ? 10 : 300, 0, 1, 7);
  AudioTraceStats s;
  audio_trace_get_stats(&s);
  EXPECT_EQ(s.dropped, 1000u);
  EXPECT_EQ(s.drop_runs, 1u);
  EXPECT_EQ(s.dropped_audible, 500u);
  EXPECT_EQ(s.produced, 1000u);
  EXPECT_EQ(s.occupancy, 7u);
  AudioTraceEvent e[8];
  uint64_t oldest = 99;
  // The whole run is one event: its value is the run length (1000) and its produced field is the
  // sample count when the run began (0).
  ASSERT_EQ(audio_trace_copy_events(0, 4, e, &oldest), 1u);
  EXPECT_EQ(oldest, 0u);
  EXPECT_EQ(e[0].kind, kAudioTraceEventKindDropRun);
  EXPECT_EQ(e[0].value, 1000u);
  EXPECT_EQ(e[0].produced, 0u);
  // A register write closes the run; the next drop opens a second one. Key-on counts $4C only.
  audio_trace_on_reg_write(0x4C, 0x01);
  audio_trace_on_reg_write(0x4C, 0x00);
  audio_trace_on_reg_write(0x5C, 0x01);
  // Samples after this call are counted in produced_cpu and tagged producer 1; the three calls
  // below give produced_cpu 3, hiwater 9 (the largest occupancy seen) and occupancy 2 (the last
  // one).
  audio_trace_set_producer(1);
  audio_trace_on_sample(0, 0, 1, 3);
  audio_trace_on_sample(0, 0, 0, 9);  // not dropped: closes the run
  audio_trace_on_sample(0, 0, 1, 2);
  audio_trace_set_producer(0);
  audio_trace_get_stats(&s);
  // Three runs: the first, one opened after the register writes closed it and ended by the
  // non-dropped sample, and one more after that.
  EXPECT_EQ(s.drop_runs, 3u);
  EXPECT_EQ(s.reg_writes, 3u);
  EXPECT_EQ(s.key_ons, 1u);
  EXPECT_EQ(s.produced_cpu, 3u);
  EXPECT_EQ(s.hiwater, 9u);
  EXPECT_EQ(s.occupancy, 2u);
  // Starting at event 1 skips the first run; the rest are the three writes and the two one-sample
  // runs, whose produced fields are 1000 and 1002 because samples 1000 and 1001 were counted
  // before the third run.
  ASSERT_EQ(audio_trace_copy_events(1, 8, e, &oldest), 5u);  // from event 1: three writes, two runs
  EXPECT_EQ(e[0].kind, kAudioTraceEventKindReg);
  EXPECT_EQ(e[0].a, 0x4C);
  EXPECT_EQ(e[0].b, 0x01);
  EXPECT_EQ(e[3].kind, kAudioTraceEventKindDropRun);
  EXPECT_EQ(e[3].producer, 1);
  EXPECT_EQ(e[3].produced, 1000u);
  EXPECT_EQ(e[4].value, 1u);
  EXPECT_EQ(e[4].produced, 1002u);
}

TEST_F(AudioTraceTest, ConsumeQuantumAccountingAndRingOverflow) {
  // The quantum starts at 534; a 400-frame consume leaves it there, while an 800-frame one raises
  // it to 800.
  EXPECT_EQ(audio_trace_consume_quantum(), 534u);
  audio_trace_on_consume(0, 400, 100);
  EXPECT_EQ(audio_trace_consume_quantum(), 534u);
  audio_trace_on_consume(0, 800, 50);
  EXPECT_EQ(audio_trace_consume_quantum(), 800u);
  audio_trace_on_output_underflow(5, 20);
  audio_trace_on_fast_forward_discard(30, 4);
  // The grant 0x100000005 is counted as 5, its low 32 bits.
  audio_trace_on_pace(1, 0x100000005ull);  // only the low 32 bits of a grant count
  audio_trace_on_guest_sync(1, 17088);
  audio_trace_on_guest_sync(0, 12);
  AudioTraceStats s;
  audio_trace_get_stats(&s);
  EXPECT_EQ(s.consumed, 1200u);
  EXPECT_EQ(s.consume_calls, 2u);
  EXPECT_EQ(s.underflows, 1u);
  EXPECT_EQ(s.missing_frames, 20u);
  EXPECT_EQ(s.ff_discarded, 30u);
  EXPECT_EQ(s.occupancy, 4u);
  EXPECT_EQ(s.catchup_granted, 5u);
  EXPECT_EQ(s.pace_calls, 1u);
  EXPECT_EQ(s.consumer_fresh, 1);
  EXPECT_EQ(s.sync_frame_cycles, 17088u);
  EXPECT_EQ(s.sync_port_cycles, 12u);
  // produced is preset to 1 so the 0 written for this test without samples is observable; consumed
  // is 400 + 800.
  uint64_t produced = 1, consumed = 0;
  audio_trace_sample_clocks(&produced, &consumed);
  EXPECT_EQ(produced, 0u);
  EXPECT_EQ(consumed, 1200u);
  // 20,000 events: the oldest 3,616 are gone; a copy from 0 starts at the oldest kept.
  for (int i = 0; i < 20000 - 2; i++) audio_trace_on_reg_write(0, (uint8_t)i);
  AudioTraceEvent e[2];
  uint64_t oldest = 0;
  ASSERT_EQ(audio_trace_copy_events(0, 2, e, &oldest), 2u);
  EXPECT_EQ(oldest, 20000u - 16384u);
  EXPECT_EQ(e[0].b, (uint8_t)(oldest - 2));
  // Only the last event remains from 19,999, and 20,000 is one past the newest, so nothing is
  // copied.
  EXPECT_EQ(audio_trace_copy_events(19999, 2, e, &oldest), 1u);
  EXPECT_EQ(audio_trace_copy_events(20000, 2, e, &oldest), 0u);
}

TEST_F(AudioTraceTest, PortBookkeeping) {
  // Nine events result: each cpu port write and apply adds one, while a repeated S-SMP read of the
  // same value, an unchanged S-SMP write and a repeated CPU read add none, though the read and
  // write counters still count them.
  audio_trace_on_cpu_port_write(0, 0x11);
  audio_trace_on_cpu_port_apply(0, 0x11);
  audio_trace_on_cpu_port_apply(0, 0x22);  // the S-SMP never read $11: overwritten
  audio_trace_on_cpu_port_apply(1, 0x00);
  audio_trace_on_cpu_port_apply(1, 0x33);  // the unread 0 does not count
  audio_trace_on_spc_port_read(0, 0x22);   // new since the last report
  audio_trace_on_spc_port_read(0, 0x22);   // same value, nothing new
  audio_trace_on_cpu_port_apply(0, 0x44);  // read in between: not overwritten
  audio_trace_on_spc_port_write(2, 0x55);
  audio_trace_on_spc_port_write(2, 0x55);  // unchanged: no event
  audio_trace_on_cpu_port_read(2, 0x55);   // the S-SMP wrote: a change
  audio_trace_on_cpu_port_read(2, 0x55);   // nothing new
  AudioTraceStats s;
  audio_trace_get_stats(&s);
  EXPECT_EQ(s.cpu_port_writes, 1u);
  EXPECT_EQ(s.port_overwritten[0], 1u);
  EXPECT_EQ(s.port_overwritten[1], 0u);
  EXPECT_EQ(s.spc_port_reads, 2u);
  EXPECT_EQ(s.spc_port_reads_new, 1u);
  EXPECT_EQ(s.spc_port_writes, 2u);
  EXPECT_EQ(s.cpu_port_reads_changed, 1u);
  AudioTraceEvent e[16];
  uint64_t oldest;
  const uint32_t n = audio_trace_copy_events(0, 16, e, &oldest);
  const uint8_t kinds[] = {4, 8, 8, 8, 8, 5, 8, 6, 7};
  ASSERT_EQ(n, sizeof kinds);
  for (uint32_t i = 0; i < n; i++) EXPECT_EQ(e[i].kind, kinds[i]) << i;
  EXPECT_EQ(e[8].a, 2);
  EXPECT_EQ(e[8].b, 0x55);
}

// "0" and an empty value switch output off, "1" sends it to stderr, and any other value, here
// "01", is taken as a file name in the working directory.
TEST_F(AudioTraceTest, StatisticsOutputFollowsTheSwitch) {
  const char *header =
      "# ms produced consumed dropped dropped_audible drop_runs underflows consume_calls occupancy hiwater prod_cpu "
      "prod_audio missing_frames\n";
  struct Case {
    const char *value;
    bool to_stderr;
    const char *file;
  } cases[] = {{"0", false, nullptr}, {"", false, nullptr}, {"1", true, nullptr}, {"01", false, "01"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    env_.set("LUMACART_AUDIO_STATS", c.value);
    audio_trace_reset_for_tests();
    testing::internal::CaptureStderr();
    // A snapshot is taken in every case, output on or off; in order, the tail reads produced 1,
    // six zero counters, occupancy 5, hiwater 5 and three zeros, because the snapshot follows the
    // first sample and precedes the second.
    audio_trace_on_sample(1, 2, 0, 5);  // the first sample takes the first snapshot
    audio_trace_on_sample(1, 2, 0, 6);  // within the second: none
    const std::string err = testing::internal::GetCapturedStderr();
    AudioTraceStats s;
    audio_trace_get_stats(&s);
    EXPECT_EQ(s.snapshots, 1u);
    const std::string line_tail = " 1 0 0 0 0 0 0 5 5 0 0 0\n";
    if (c.to_stderr) {
      EXPECT_EQ(err.rfind(header, 0), 0u) << err;
      EXPECT_NE(err.find(line_tail), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    if (c.file) {
      // Closing the file through the reset makes its contents complete before they are read back.
      audio_trace_reset_for_tests();  // closes the file
      const std::vector<uint8_t> b = file_bytes(dir_ + "/" + c.file);
      const std::string text(b.begin(), b.end());
      EXPECT_EQ(text.rfind(header, 0), 0u) << text;
      EXPECT_NE(text.find(line_tail), std::string::npos) << text;
    }
  }
  AudioTraceSnapshot snap[2];
  uint64_t oldest;
  env_.set("LUMACART_AUDIO_STATS", "0");
  audio_trace_reset_for_tests();
  audio_trace_on_sample(0, 0, 0, 3);
  ASSERT_EQ(audio_trace_copy_snaps(0, 2, snap, &oldest), 1u);
  EXPECT_EQ(snap[0].produced, 1u);  // taken after the sample is counted
  EXPECT_EQ(snap[0].occupancy, 3u);
  // The snapshot carries a wall-clock time in milliseconds that is above 0.
  EXPECT_GT(snap[0].wall_ms, 0u);
}

TEST_F(AudioTraceTest, WavDumpsAreValidFiles) {
  const std::string path = dir_ + "/out.wav";
  // Left holds (int16_t)i and right its negation, so a frame's values identify its absolute index;
  // 70,000 samples overflow the 65,536-sample ring, leaving samples 4,464 to 69,999.
  for (int i = 0; i < 70000; i++) audio_trace_on_sample((int16_t)i, (int16_t)-i, 0, 0);
  struct Case {
    int64_t first;
    uint32_t max;
    uint64_t start;
    uint32_t count;
  } cases[] = {
      {-1, 0, 70000 - 65536, 65536},  // the newest 65,536
      {0, 10, 70000 - 65536, 10},     // before the oldest: from the oldest
      {69990, 0, 69990, 10},
      {80000, 0, 70000, 0},           // past the end: nothing
      {100, 70000, 70000 - 65536, 65536},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.first);
    // Presetting the outputs to 1 makes the 0 reported for the past-the-end case observable.
    uint64_t first_out = 1;
    uint32_t count_out = 1;
    ASSERT_EQ(audio_trace_dump_wav(path.c_str(), c.first, c.max, &first_out, &count_out), 0);
    EXPECT_EQ(first_out, c.start);
    EXPECT_EQ(count_out, c.count);
    const std::vector<uint8_t> b = file_bytes(path);
    // A 44-byte header plus 4 bytes per stereo 16-bit frame.
    ASSERT_EQ(b.size(), 44u + 4u * c.count);
    EXPECT_EQ(memcmp(b.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32_at(b, 4), c.count * 4 + 36);
    EXPECT_EQ(memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32_at(b, 16), 16u);
    EXPECT_EQ(u16_at(b, 20), 1);       // PCM
    EXPECT_EQ(u16_at(b, 22), 2);       // channels
    EXPECT_EQ(u32_at(b, 24), 32040u);  // rate
    // The byte rate is 32040 × 4 = 128,160, with block align 4 and 16 bits per sample below.
    EXPECT_EQ(u32_at(b, 28), 128160u);
    EXPECT_EQ(u16_at(b, 32), 4);
    EXPECT_EQ(u16_at(b, 34), 16);
    EXPECT_EQ(memcmp(b.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32_at(b, 40), c.count * 4);
    // Every 997th frame is checked against its absolute index start + i, e.g. frame 0 of the first
    // case has left 4,464 and right -4,464.
    for (uint32_t i = 0; i < c.count; i += 997) {
      const uint64_t n = c.start + i;
      EXPECT_EQ((int16_t)u16_at(b, 44 + 4 * i), (int16_t)n);
      EXPECT_EQ((int16_t)u16_at(b, 46 + 4 * i), (int16_t)-(int64_t)n);
    }
  }
  // Fewer samples than the ring: all of them.
  audio_trace_reset_for_tests();
  // The middle sample is flagged dropped yet still dumped: offset 48 is the left value of frame 1,
  // which is 2.
  for (int i = 0; i < 3; i++) audio_trace_on_sample((int16_t)(i + 1), 0, i == 1, 0);  // dropped ones too
  uint64_t first_out;
  uint32_t count_out;
  ASSERT_EQ(audio_trace_dump_wav(path.c_str(), -1, 0, &first_out, &count_out), 0);
  EXPECT_EQ(count_out, 3u);
  EXPECT_EQ(u16_at(file_bytes(path), 48), 2);
  // Refusals leave the outputs at 0.
  testing::internal::CaptureStderr();
  first_out = 5;
  count_out = 5;
  // An empty path, a null path and a folder that does not exist each return -1 with both outputs
  // set to 0; only the open failure is reported on stderr, with the path.
  EXPECT_EQ(audio_trace_dump_wav("", -1, 0, &first_out, &count_out), -1);
  EXPECT_EQ(first_out, 0u);
  EXPECT_EQ(count_out, 0u);
  EXPECT_EQ(audio_trace_dump_wav(nullptr, -1, 0, &first_out, &count_out), -1);
  const std::string bad = dir_ + "/missing/out.wav";
  EXPECT_EQ(audio_trace_dump_wav(bad.c_str(), -1, 0, &first_out, &count_out), -1);
  EXPECT_EQ(count_out, 0u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("audio_trace_dump_wav: cannot open " + bad + "\n"), std::string::npos) << err;
}
