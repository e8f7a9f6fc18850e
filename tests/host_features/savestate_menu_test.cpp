// The save-state menu over the synthetic game with a temporary save folder: opening and closing
// edges, navigation with auto-repeat and keys, saving and loading slots with their "%s.thumb"
// files, malformed thumbnails, paths that would be cut, the suppressed closing press and the
// menu picture.
#include "host/features/savestate_menu.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/features/osd.h"
#include "host/features/overlay_canvas.h"
#include "runtime/snapshot.h"
#include "runtime/sram_file.h"
#include "tests/host_features/feature_console.h"

namespace {

enum { B = 0x001, Sel = 0x004, Up = 0x010, Down = 0x020, A = 0x100, X = 0x200, R = 0x800 };

void RemoveTree(const std::string &path) {
  if (DIR *d = opendir(path.c_str())) {
    while (dirent *e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      RemoveTree(path + "/" + e->d_name);
    }
    closedir(d);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::vector<uint8_t> out;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
  }
  return out;
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

std::vector<uint8_t> ThumbFile(uint32_t magic, uint32_t width, uint32_t height, size_t pixel_bytes, uint32_t colour) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> (8 * i)));
  };
  put(magic), put(width), put(height);
  for (size_t i = 0; i < pixel_bytes / 4; i++) put(colour);
  return out;
}

struct SaveMenuTest : FeatureConsoleTest {
  std::string dir;
  void SetUp() override {
    FeatureConsoleTest::SetUp();
    char tmpl[] = "/tmp/hovra_slots_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    RtlSetSaveRoot(dir.c_str());
    snes_savestate_menu_reset_for_tests();
    snes_osd_reset_for_tests();
  }
  void TearDown() override {
    snes_savestate_menu_reset_for_tests();
    snes_osd_reset_for_tests();
    RtlSetSaveRoot(nullptr);
    RemoveTree(dir);
    FeatureConsoleTest::TearDown();
  }
  std::string Slot(int n) const { return dir + "/save" + std::to_string(n) + ".sav"; }
  static void Open(void) {
    snes_savestate_menu_poll_open(0);
    ASSERT_EQ(snes_savestate_menu_poll_open(Sel | R), 1);
    snes_savestate_menu_poll_nav(Sel | R, 0);
    snes_savestate_menu_poll_nav(0, 0);
  }
  // A press and release of one button while the menu is open; returns the std output.
  static std::string Press(int button) {
    testing::internal::CaptureStdout();
    snes_savestate_menu_poll_nav(button, 0);
    std::string out = testing::internal::GetCapturedStdout();
    if (snes_savestate_menu_is_open()) snes_savestate_menu_poll_nav(0, 0);
    return out;
  }
  static std::string Toast(void) {
    // The toast's width in characters identifies it among the menu's toasts.
    int w = 0;
    if (!snes_osd_image(nullptr, &w, nullptr)) return "";
    return std::to_string((w - 8) / 16);
  }
  static const uint32_t *Picture(void) {
    const uint32_t *px = nullptr;
    int w = 0, h = 0;
    EXPECT_EQ(snes_savestate_menu_overlay_image(&px, &w, &h), 1);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 448);
    return px;
  }
  // Every set pixel of text (scale 1) at (x, y) is in colour on the picture.
  static bool HasText(const uint32_t *px, int x, int y, const char *text, uint32_t colour) {
    std::vector<uint32_t> alone(512 * 448, 0);
    snes_ovl_draw_text(alone.data(), 512, 448, x, y, text, 1, 1);
    for (size_t i = 0; i < alone.size(); i++)
      if (alone[i] == 1 && px[i] != colour) return false;
    return true;
  }
};

TEST_F(SaveMenuTest, SelectPlusROpensOnItsEdgeAndClosesOnTheNextPress) {
  EXPECT_EQ(snes_savestate_menu_poll_open(Sel), 0);
  EXPECT_EQ(snes_savestate_menu_poll_open(Sel | R), 1);
  EXPECT_EQ(snes_savestate_menu_is_open(), 1);
  snes_savestate_menu_poll_nav(Sel | R, 0);
  EXPECT_EQ(snes_savestate_menu_is_open(), 1) << "holding the combination does not close it";
  snes_savestate_menu_poll_nav(Sel, 0);
  snes_savestate_menu_poll_nav(Sel | R, 0);
  EXPECT_EQ(snes_savestate_menu_is_open(), 0) << "R pressed again while Select is held";
  EXPECT_EQ(snes_savestate_menu_poll_open(Sel | R), 0) << "still held: no new edge";
  EXPECT_EQ(snes_savestate_menu_poll_open(0), 0);
  EXPECT_EQ(snes_savestate_menu_poll_open(Sel | R), 1);

  snes_savestate_menu_poll_nav(0, 0);
  snes_savestate_menu_poll_nav(B | Up, 0);
  EXPECT_EQ(snes_savestate_menu_is_open(), 0) << "B closes";
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(B | Up | A), A) << "the closing press is hidden";
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(Up), Up & 0) << "Up still held";
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(0), 0);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(B | Up), B | Up) << "released once, seen again";
}

// Only R pressed while Select is held, or Select pressed while R is held, closes the menu;
// either alone does not.
TEST_F(SaveMenuTest, OnlyTheWholeCombinationCloses) {
  const struct {
    const char *what;
    int before, now;
    bool closes;
  } presses[] = {
      {"Select alone", 0, Sel, false},        {"R alone", 0, R, false},
      {"R while Select is held", Sel, Sel | R, true}, {"Select while R is held", R, Sel | R, true},
      {"both at once", 0, Sel | R, true},     {"R held on", R, R, false},
  };
  for (const auto &p : presses) {
    SCOPED_TRACE(p.what);
    snes_savestate_menu_reset_for_tests();
    Open();
    ASSERT_EQ(snes_savestate_menu_is_open(), 1);
    snes_savestate_menu_poll_nav(p.before, 0);
    ASSERT_EQ(snes_savestate_menu_is_open(), 1);
    snes_savestate_menu_poll_nav(p.now, 0);
    EXPECT_EQ(snes_savestate_menu_is_open(), p.closes ? 0 : 1);
  }
}

// The picture's bands: the header bar (rows 0-39) and the footer (388-447) over the body's
// colour, which shows between them.
TEST_F(SaveMenuTest, HeaderAndFooterBarsLieOverTheBody) {
  Open();
  const uint32_t *px = Picture();
  ASSERT_NE(px, nullptr);
  const uint32_t kBar = 0xFF171B25u, kBody = 0xFF0F1118u;
  const struct {
    int x, y;
    uint32_t colour;
  } cases[] = {{0, 0, kBar},     {511, 0, kBar},    {5, 39, kBar},      {500, 30, kBar},  {5, 40, kBody},
               {511, 200, kBody}, {5, 387, kBody},  {5, 388, kBar},     {511, 447, kBar}, {250, 2, kBar}};
  for (const auto &c : cases) EXPECT_EQ(px[c.y * 512 + c.x], c.colour) << c.x << "," << c.y;
}

TEST_F(SaveMenuTest, NavigationWrapsAndRepeatsWhileHeld) {
  Open();
  snes_savestate_menu_poll_nav(Up, 1000);
  EXPECT_EQ(snes_savestate_menu_slot(), 11) << "up from slot 0 wraps";
  snes_savestate_menu_poll_nav(0, 1001);
  struct Step {
    int pad;
    uint32_t now;
    int slot;
  } steps[] = {
      {Down, 2000, 0},        // at once
      {Down, 2349, 0},
      {Down, 2350, 1},        // 350 ms later
      {Down, 2439, 1},
      {Down, 2440, 2},        // then every 90 ms
      {Down | Up, 2530, 3},   // Down wins over Up
      {Up, 2531, 2},          // a new direction moves at once
      {0, 2600, 2},
      {Up, 2601, 1},
  };
  for (const Step &s : steps) {
    snes_savestate_menu_poll_nav(s.pad, s.now);
    EXPECT_EQ(snes_savestate_menu_slot(), s.slot) << s.now;
  }
  // The repeat time is compared as a signed 32-bit difference across the wrap of the tick count.
  snes_savestate_menu_poll_nav(0, 0);
  snes_savestate_menu_poll_nav(Down, 0xFFFFFF00u);
  snes_savestate_menu_poll_nav(Down, 0xFFFFFF00u + 350);
  EXPECT_EQ(snes_savestate_menu_slot(), 3);
  snes_savestate_menu_move(-15);
  EXPECT_EQ(snes_savestate_menu_slot(), 0);
  snes_savestate_menu_move(25);
  EXPECT_EQ(snes_savestate_menu_slot(), 1);
}

TEST_F(SaveMenuTest, KeysPickSlotsAndClose) {
  struct Case {
    int key;
    int slot;
  } cases[] = {{'1', 0}, {'9', 8}, {'0', 9}, {'-', 10}, {'=', 11}, {'q', 11}, {'5', 4}};
  Open();
  for (const Case &c : cases) {
    snes_savestate_menu_handle_key(c.key, 0);
    EXPECT_EQ(snes_savestate_menu_slot(), c.slot) << (char)c.key;
  }
  snes_savestate_menu_handle_key('2', 1);
  EXPECT_EQ(snes_savestate_menu_slot(), 4) << "a non-zero flag is ignored";
  snes_savestate_menu_handle_key('=', 0);
  const uint32_t *px = Picture();
  EXPECT_TRUE(HasText(px, 20, 42, "10-12 / 12", 0xFF7F8796u));
  EXPECT_TRUE(HasText(px, 32, 66 + 224, "SLOT 12", 0xFFFFD24Du)) << "slot 12 in the last row, selected";
  EXPECT_TRUE(HasText(px, 32, 66, "SLOT 10", 0xFFE2E5EBu));

  for (int key : {27, 8}) {
    snes_savestate_menu_poll_nav(A, 0);
    snes_savestate_menu_handle_key(key, 0);
    EXPECT_EQ(snes_savestate_menu_is_open(), 0) << key;
    EXPECT_EQ(snes_savestate_menu_filter_guest_input(A), 0) << "the held button stays hidden";
    snes_savestate_menu_filter_guest_input(0);
    snes_savestate_menu_handle_key('1', 0);
    EXPECT_EQ(snes_savestate_menu_slot(), 11) << "keys do nothing while closed";
    Open();
  }
}

TEST_F(SaveMenuTest, SavesWithAThumbnailAndLoadsBack) {
  std::vector<uint32_t> picture(256 * 224);
  for (int y = 0; y < 224; y++)
    for (int x = 0; x < 256; x++) picture[(size_t)y * 256 + x] = (uint32_t)(y << 8 | x);
  snes_savestate_menu_note_frame(picture.data(), 256, 224);
  Open();
  snes_savestate_menu_note_frame(std::vector<uint32_t>(256 * 224, 0xFFFFFFFFu).data(), 256, 224);  // ignored: open
  const int saved_passes = passes();
  Press(X);
  EXPECT_STREQ(snes_savestate_menu_message(), "SAVED SLOT 01");
  EXPECT_EQ(Toast(), std::to_string(strlen("Slot 0 saved")));
  EXPECT_EQ(snes_savestate_menu_is_open(), 1);

  const std::vector<uint8_t> thumb = ReadFile(Slot(0) + ".thumb");
  ASSERT_EQ(thumb.size(), 57356u);
  EXPECT_EQ(std::vector<uint8_t>(thumb.begin(), thumb.begin() + 12),
            (std::vector<uint8_t>{'S', 'T', 'H', 'B', 128, 0, 0, 0, 112, 0, 0, 0}));
  // Pixel (c, r) of the thumbnail is the picture's (2c, 2r) with alpha 0xFF.
  auto thumb_px = [&](int c, int r) {
    const uint8_t *p = &thumb[12 + 4 * ((size_t)r * 128 + c)];
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
  };
  EXPECT_EQ(thumb_px(0, 0), 0xFF000000u);
  EXPECT_EQ(thumb_px(5, 7), 0xFF000000u | (14u << 8) | 10u);
  EXPECT_EQ(thumb_px(127, 111), 0xFF000000u | (222u << 8) | 254u);
  EXPECT_TRUE(snes_savestate_menu_slot_has_thumbnail(0));
  EXPECT_FALSE(snes_savestate_menu_slot_has_thumbnail(1));

  // The picture shows the thumbnail, the date and the selection.
  const uint32_t *px = Picture();
  EXPECT_EQ(px[(55 + 50) * 512 + 108 + 58], 0xFF000000u | ((uint32_t)(2 * (50 * 112 / 100)) << 8) | (uint32_t)(2 * (58 * 128 / 116)));
  EXPECT_TRUE(HasText(px, 20, 436, "SAVED SLOT 01", 0xFFFFD24Du));
  EXPECT_TRUE(HasText(px, 420, 136, "SELECT", 0xFFFFD24Du));
  EXPECT_TRUE(HasText(px, 242, 94 + 112, "NEW SLOT", 0xFFB2B8C2u));
  EXPECT_TRUE(HasText(px, 142, 98 + 112, "NEW", 0xFF707887u));
  struct stat st;
  ASSERT_EQ(stat(Slot(0).c_str(), &st), 0);
  char date[32];
  struct tm local;
  strftime(date, sizeof date, "%Y-%m-%d %H:%M", localtime_r(&st.st_mtime, &local));
  EXPECT_TRUE(HasText(px, 242, 94, date, 0xFFFFFFFFu)) << date;

  // The game goes on, then the slot is loaded back: the menu closes and A stays hidden.
  for (int i = 0; i < 5; i++) RtlRunFrame(0);
  ASSERT_NE(passes(), saved_passes);
  snes_savestate_menu_poll_nav(A, 0);
  EXPECT_EQ(passes(), saved_passes);
  EXPECT_EQ(snes_savestate_menu_is_open(), 0);
  EXPECT_EQ(Toast(), std::to_string(strlen("Slot 0 loaded")));
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(A), 0);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(A | X), X);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(0), 0);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(A), A);
}

TEST_F(SaveMenuTest, LoadingAnEmptyOrDamagedSlotKeepsTheMenuOpen) {
  Open();
  Press(A);
  EXPECT_STREQ(snes_savestate_menu_message(), "SLOT 01 IS EMPTY");
  EXPECT_EQ(Toast(), std::to_string(strlen("Slot 0 empty")));
  EXPECT_EQ(snes_savestate_menu_is_open(), 1);

  snes_savestate_menu_handle_key('3', 0);
  EXPECT_STREQ(snes_savestate_menu_message(), "") << "moving clears the message";
  WriteFile(Slot(2), {});
  Press(A);
  EXPECT_STREQ(snes_savestate_menu_message(), "SLOT 03 IS EMPTY") << "an empty file counts as empty";
  WriteFile(Slot(2), std::vector<uint8_t>(300, 0x41));
  const int now = passes();
  Press(A);
  EXPECT_STREQ(snes_savestate_menu_message(), "LOAD FAILED: SLOT 03");
  EXPECT_EQ(snes_savestate_menu_is_open(), 1);
  EXPECT_EQ(passes(), now);
  EXPECT_TRUE(HasText(Picture(), 142, 98 + 112, "SAVED", 0xFF9AA3B2u)) << "a file is there, without a picture";
}

TEST_F(SaveMenuTest, MalformedThumbnailsShowNoPicture) {
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    bool shown;
  } cases[] = {
      {"good", ThumbFile(0x42485453, 128, 112, 57344, 0xFF336699u), true},
      {"height 111", ThumbFile(0x42485453, 128, 111, 57344, 0xFF336699u), false},
      {"width 64", ThumbFile(0x42485453, 64, 112, 57344, 0xFF336699u), false},
      {"bad magic", ThumbFile(0x42485454, 128, 112, 57344, 0xFF336699u), false},
      {"short pixels", ThumbFile(0x42485453, 128, 112, 57340, 0xFF336699u), false},
      {"short header", std::vector<uint8_t>{'S', 'T', 'H', 'B', 128, 0}, false},
  };
  for (int i = 0; i < 6; i++) WriteFile(Slot(i) + ".thumb", cases[i].file);
  snes_savestate_menu_read_thumb();
  for (int i = 0; i < 6; i++) EXPECT_EQ(snes_savestate_menu_slot_has_thumbnail(i), cases[i].shown) << cases[i].name;

  Open();
  snes_savestate_menu_handle_key('2', 0);  // rows show slots 1-3
  const uint32_t *px = Picture();
  EXPECT_EQ(px[(55 + 40) * 512 + 150], 0xFF336699u) << "slot 01's picture";
  EXPECT_EQ(px[(55 + 112 + 40) * 512 + 120], 0xFF242A35u) << "slot 02: an empty box";
  EXPECT_TRUE(HasText(px, 142, 98 + 112, "NEW", 0xFF707887u));
}

// Slot 11 (shown as 12) is the last with a thumbnail; the indices around the twelve slots have
// none, also once the picture has been drawn over the whole canvas and slot 11's thumbnail read.
TEST_F(SaveMenuTest, TheLastSlotHasAThumbnailAndNoneLiesPastIt) {
  WriteFile(Slot(11) + ".thumb", ThumbFile(0x42485453, 128, 112, 57344, 0xFF336699u));
  Open();
  snes_savestate_menu_handle_key('=', 0);  // rows show slots 10-12
  const uint32_t *px = Picture();
  EXPECT_EQ(px[(55 + 224 + 40) * 512 + 150], 0xFF336699u) << "slot 12's picture in the bottom row";
  const struct {
    int slot;
    bool shown;
  } cases[] = {{-1, false}, {0, false}, {10, false}, {11, true}, {12, false}, {13, false}};
  for (const auto &c : cases) EXPECT_EQ(snes_savestate_menu_slot_has_thumbnail(c.slot), c.shown) << c.slot;
}

TEST_F(SaveMenuTest, ASaveWithoutAPictureWritesNoThumbnail) {
  // The picture of an earlier save in this slot does not stay with the new snapshot.
  WriteFile(Slot(0) + ".thumb", ThumbFile(0x42485453, 128, 112, 57344, 0xFF336699u));
  Open();
  Press(X);
  EXPECT_STREQ(snes_savestate_menu_message(), "SAVED SLOT 01");
  EXPECT_FALSE(ReadFile(Slot(0)).empty());
  struct stat st;
  EXPECT_NE(stat((Slot(0) + ".thumb").c_str(), &st), 0);
  EXPECT_TRUE(HasText(Picture(), 142, 98, "SAVED", 0xFF9AA3B2u));
}

TEST_F(SaveMenuTest, APathThatWouldBeCutIsRefused) {
  struct Case {
    size_t prefix;
    const char *save_message;
    const char *load_message;
  } cases[] = {
      // The 256-byte slot path would be cut: both refused.
      {260, "SAVE FAILED: SLOT 01", "LOAD FAILED: SLOT 01"},
      // Only the 192-byte path the thumbnail name is built from would be cut: the save is refused
      // whole, a load still works (the slot is empty).
      {192, "SAVE FAILED: SLOT 01", "SLOT 01 IS EMPTY"},
  };
  for (const Case &c : cases) {
    const std::string prefix(c.prefix - dir.size(), 'p');
    game.save_prefix = prefix.c_str();
    snes_savestate_menu_reset_for_tests();
    Open();
    Press(X);
    EXPECT_STREQ(snes_savestate_menu_message(), c.save_message) << c.prefix;
    Press(A);
    EXPECT_STREQ(snes_savestate_menu_message(), c.load_message) << c.prefix;
    DIR *d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    int entries = 0;
    while (dirent *e = readdir(d)) entries += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(entries, 0) << "nothing written under a cut name";
    Picture();  // draws without touching a cut name
  }
  game.save_prefix = kHovraGameInfo.save_prefix;
}

TEST_F(SaveMenuTest, AFailedSaveSaysSo) {
  Open();
  WriteFile(dir + "/plain", {1});
  RtlSetSaveRoot((dir + "/plain").c_str());  // a file where the folder should be
  Press(X);
  EXPECT_STREQ(snes_savestate_menu_message(), "SAVE FAILED: SLOT 01");
  EXPECT_EQ(snes_savestate_menu_is_open(), 1);
  RtlSetSaveRoot(dir.c_str());
}

}  // namespace
