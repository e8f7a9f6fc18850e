// The blank memory card file and the netplay pages' UDP helpers (real sockets on this machine).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "launcher/net/launcher_udp.h"
#include "launcher/stores/memcard.h"
#include "store_fixture.h"

namespace {

using MemcardFile = StoreDir;

// The image is 131072 bytes of 128-byte frames. The first 8192 bytes (64 frames) form block 0,
// everything after them is 0xFF, and the older contents are replaced.
TEST_F(MemcardFile, BlankImageIsByteExact) {
  const std::string path = at("card1.mcd");
  write(path, "an older card");
  ASSERT_EQ(panekit_memcard_format_file(path.c_str()), 0);
  const std::string img = read(path);
  ASSERT_EQ(img.size(), 131072u);
  const auto byte = [&](size_t i) { return (unsigned char)img[i]; };
  EXPECT_EQ(img.substr(0, 2), "MC");
  for (size_t i = 2; i < 127; i++) ASSERT_EQ(byte(i), 0) << i;
  // 0x0E is 'M' (0x4D) XOR 'C' (0x43) over zeros, which the checksum loop below works out again.
  EXPECT_EQ(byte(127), 0x0E);
  // Frames 1 to 15 end in 0xA0 because 0xA0 ^ 0xFF ^ 0xFF = 0xA0.
  for (int n = 1; n <= 15; n++) {
    const std::string f = img.substr(128 * n, 128);
    EXPECT_EQ(f.substr(0, 10), std::string("\xA0\0\0\0\0\0\0\0\xFF\xFF", 10)) << n;
    EXPECT_EQ(f.substr(10, 117), std::string(117, '\0')) << n;
    EXPECT_EQ((unsigned char)f[127], 0xA0) << n;
  }
  // Frames 16 to 35 end in 0x00 because their six 0xFF bytes cancel out.
  for (int n = 16; n <= 35; n++) {
    const std::string f = img.substr(128 * n, 128);
    EXPECT_EQ(f.substr(0, 10), std::string("\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF", 10)) << n;
    EXPECT_EQ((unsigned char)f[127], 0x00) << n;
  }
  // Frames 36 to 62 (27 frames) are all zero, and frame 63, at offset 8064 = 63 × 128, repeats
  // frame 0.
  EXPECT_EQ(img.substr(36 * 128, 27 * 128), std::string(27 * 128, '\0'));
  EXPECT_EQ(img.substr(8064, 128), img.substr(0, 128));
  EXPECT_EQ(img.substr(8192), std::string(131072 - 8192, '\xFF'));
  // Every frame of block 0 checks out.
  for (int n = 0; n < 64; n++) {
    unsigned char x = 0;
    for (int i = 0; i < 127; i++) x ^= byte(128 * n + i);
    EXPECT_EQ(x, byte(128 * n + 127)) << n;
  }
}

// Null, empty and missing-folder paths return -1. After that, each writer fault must return -1 and
// leave the old contents in place with no .tmp file.
TEST_F(MemcardFile, BadPathOrFailedWriteLeavesNothingBehind) {
  EXPECT_EQ(panekit_memcard_format_file(nullptr), -1);
  EXPECT_EQ(panekit_memcard_format_file(""), -1);
  EXPECT_EQ(panekit_memcard_format_file(at("no/such/folder.mcd").c_str()), -1);
  const std::string path = at("card.mcd");
  write(path, "saves");
  for (const WriterFault &f : kWriterFaults) {
    FaultInstall(f.op, f.nth, f.err, f.filter);
    EXPECT_EQ(panekit_memcard_format_file(path.c_str()), -1) << f.name;
    FaultUninstall();
    EXPECT_EQ(read(path), "saves") << f.name;
    EXPECT_FALSE(exists(path + ".tmp")) << f.name;
  }
}

// Unset, empty, portless, zero, negative and out-of-range values give 7777. The port is read after
// the last colon, so "a:b:8000" gives 8000, and only the leading digits count, so "12ab" gives 12.
TEST(LauncherEndpoint, PortOfAnEndpoint) {
  struct Case {
    const char *text;
    int port;
  } cases[] = {
      {nullptr, 7777},       {"", 7777},          {"host", 7777},       {"host:", 7777},
      {"host:0", 7777},      {"host:65536", 7777}, {"host:65535", 65535}, {":7790", 7790},
      {"host:12ab", 12},     {"[::1]:9000", 9000}, {"a:b:8000", 8000},   {"host:-5", 7777},
      {"host:99999999999999999999", 7777},
  };
  for (const Case &c : cases) EXPECT_EQ(launcher_endpoint_port(c.text), c.port) << (c.text ? c.text : "NULL");
}

TEST(LauncherEndpoint, SetPort) {
  struct Case {
    const char *text;
    size_t size;
    int port;
    int result;
    const char *after;
  } cases[] = {
      {":7777", 64, 9000, 0, "0.0.0.0:9000"},
      {"example.net", 64, 9000, 0, "example.net:9000"},
      {"[::1]:7777", 64, 9000, 0, "[::1]:9000"},
      {"host:1", 64, 0, -1, "host:1"},
      {"host:1", 64, 65536, -1, "host:1"},
      {"host:1", 3, 80, -1, "host:1"},
      {"longhost:1", 8, 80, -1, "longhos"},
  };
  for (const Case &c : cases) {
    char buf[128];
    strcpy(buf, c.text);
    EXPECT_EQ(launcher_endpoint_set_port(buf, c.size, c.port), c.result) << c.text;
    EXPECT_STREQ(buf, c.after) << c.text;
  }
  char buf[128];
  strcpy(buf, (std::string(80, 'h') + ":1").c_str());
  EXPECT_EQ(launcher_endpoint_set_port(buf, sizeof buf, 2), 0);
  EXPECT_EQ(std::string(buf), std::string(63, 'h') + ":2") << "the host part is cut to 63";
  EXPECT_EQ(launcher_endpoint_set_port(nullptr, 64, 80), -1);
}

// A UDP socket held on the loopback address for the length of a test (port 0: one the system
// picks). A probe's bind to all interfaces at that port then fails.
struct HeldPort {
  // port stays 0 when the socket or the bind fails; the tests check this to skip.
  int fd = -1, port = 0;
  explicit HeldPort(int wanted) {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)wanted);
    if (fd >= 0 && bind(fd, (sockaddr *)&a, sizeof a) == 0) {
      socklen_t len = sizeof a;
      // Reads back the bound port, which differs from wanted when wanted is 0.
      getsockname(fd, (sockaddr *)&a, &len);
      port = ntohs(a.sin_port);
    }
  }
  ~HeldPort() {
    if (fd >= 0) close(fd);
  }
};

TEST(LauncherUdp, ProbesBindAndRelease) {
  // Ports 0, 65536 and -1 lie outside 1 to 65535 and report as unavailable.
  EXPECT_EQ(launcher_udp_port_available(0), 0);
  EXPECT_EQ(launcher_udp_port_available(65536), 0);
  EXPECT_EQ(launcher_udp_port_available(-1), 0);
  int free_port;
  {
    HeldPort held(0);  // the system picks a free port
    ASSERT_GT(held.port, 0);
    free_port = held.port;
    EXPECT_EQ(launcher_udp_port_available(free_port), 0) << "taken while held";
    // The search steps past the held port.
    int found = launcher_udp_find_free_port(free_port, 4);
    // With the held port as start and a count of 4, the result lies in start + 1 to start + 3.
    // With a count of 1, only the held port is tried, which gives -1.
    EXPECT_GT(found, free_port);
    EXPECT_LE(found, free_port + 3);
    EXPECT_EQ(launcher_udp_find_free_port(free_port, 1), -1);
  }
  // Once HeldPort closes its socket, the same port probes free twice in a row, so each probe must
  // release whatever it bound.
  EXPECT_EQ(launcher_udp_port_available(free_port), 1) << "a probe leaves nothing open";
  EXPECT_EQ(launcher_udp_port_available(free_port), 1);
}

TEST(LauncherUdp, SearchStopsAtTheLastPort) {
  HeldPort a(65534), b(65535);
  if (!a.port || !b.port) GTEST_SKIP() << "ports 65534-65535 are in use here";
  // The search does not go past 65535: starting at 65534 with both last ports held gives -1 even
  // with a count of 32, and a count of 0 gives -1.
  EXPECT_EQ(launcher_udp_find_free_port(65534, 32), -1);
  EXPECT_EQ(launcher_udp_find_free_port(65535, 0), -1);
}

TEST(LauncherUdp, GuestBind) {
  char buf[32];
  int r = launcher_udp_prepare_guest_bind(buf, sizeof buf);
  if (r == 0) {
    int port = launcher_endpoint_port(buf);
    EXPECT_GE(port, 7778);
    EXPECT_LE(port, 7809);
    EXPECT_EQ(std::string(buf).rfind("0.0.0.0:", 0), 0u);
  }
  // A 15-byte buffer and a null buffer both return -1.
  EXPECT_EQ(launcher_udp_prepare_guest_bind(buf, 15), -1);
  EXPECT_EQ(launcher_udp_prepare_guest_bind(nullptr, 32), -1);
  // With the first guest port held the next one is offered.
  HeldPort held(7778);
  // This runs only when 7778 really was held here and 7779 probes free, since other programs may
  // own either port.
  if (held.port && launcher_udp_port_available(7779)) {
    ASSERT_EQ(launcher_udp_prepare_guest_bind(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "0.0.0.0:7779");
  }
}

}  // namespace
