// The nes store: keybinds.ini with players, Zapper and camera keys.
#include <gtest/gtest.h>

#include <string>

#include "launcher/stores/nes_binds.h"
#include "store_fixture.h"

namespace {

// Gives each test a keybinds.ini path in the fixture's directory. Every nes call below takes this
// path as its first argument.
struct NesStore : StoreDir {
  std::string path;
  void SetUp() override {
    StoreDir::SetUp();
    path = at("keybinds.ini");
  }
};

TEST_F(NesStore, MissingFileIsCreatedWithTheDefaultLayoutAndReadsBackQuietly) {
  pnk_nes_binds_init(path.c_str());
  std::string text = read(path);
  // rfind with start 0 can only match at offset 0, so this checks that the file begins with the
  // two-line header.
  EXPECT_EQ(text.rfind("# NES Controller Keybinds\n# Edit key names to customize. Use SDL key names.\n", 0), 0u);
  EXPECT_NE(text.find("[player1]\na = Z\nb = X\nselect = \\\nstart = Return\nup = Up\ndown = Down\n"
                      "left = Left\nright = Right\n\n[player2]\na = K\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("mouse = true\n# Show a crosshair"), std::string::npos);
  EXPECT_NE(text.find("[camera]\n# Optional Ziziz/3D camera keys. Gamepad look defaults to the right stick.\n"
                      "look_up = Keypad 8\n"),
            std::string::npos);
  EXPECT_NE(text.find("toggle = Keypad 0\n\n# Gamepad bindings"), std::string::npos);
  EXPECT_NE(text.find("[gamepad2]\na = a,b\nb = x,y\n"), std::string::npos);
  // The last 32 bytes are "deadzone = 16000\n" (17), "analog = true\n" (14) and one blank line
  // (1). So the file ends right after the final gamepad section.
  EXPECT_EQ(text.substr(text.size() - 32), "deadzone = 16000\nanalog = true\n\n");
  pnk_nes_binds_init(path.c_str());
  EXPECT_EQ(read(path), text);
  // Button 7 is select, in the order the reset below writes (up, down, left, right, a, b, start,
  // select). 229 is the code the parser gives "RShift".
  EXPECT_EQ(pnk_nes_binds_get(path.c_str(), 1, 7), 229);
  // 98 is the SDL scancode of Keypad 0, which the default [camera] section gives to toggle.
  EXPECT_EQ(pnk_nes_camera_bind_get(path.c_str(), 11), 98);
}

TEST_F(NesStore, CameraKeysAreBackFilledAndSectionsCompareExactly) {
  // The file mixes a CRLF header, a capitalised section name and yes/off booleans, and it has no
  // [camera] section at all.
  write(path,
        "[player1]\r\na = Q\n"
        "[Player2]\nup = I\n"
        "[zapper]\nmouse = Yes\ncrosshair = off\n"
        "[gamepad1]\na = b\n");
  pnk_nes_binds_init(path.c_str());
  // Button 4 is a. The CRLF header still opens [player1], and Q reads as 20.
  EXPECT_EQ(pnk_nes_binds_get(path.c_str(), 0, 4), 20);
  // Button 0 is up, and 26 is W, the default that the ignored "up = I" leaves in place.
  EXPECT_EQ(pnk_nes_binds_get(path.c_str(), 1, 0), 26) << "[Player2] is not player 2";
  int mouse = -1, crosshair = -1;
  pnk_nes_zapper_get(path.c_str(), &mouse, &crosshair);
  // The -1 starting values show that the getter wrote both outputs: "Yes" reads as true and "off"
  // as false.
  EXPECT_EQ(mouse, 1);
  EXPECT_EQ(crosshair, 0);
  std::string text = read(path);
  // The missing camera keys are appended as a new [camera] section after the last section, with a
  // blank line before it.
  EXPECT_NE(text.find("[gamepad1]\na = b\n\n[camera]\nlook_up = Keypad 8\nlook_down = Keypad 2\n"),
            std::string::npos)
      << text;
  // There are twelve camera keys, indices 0 to 11, each defaulting to a keypad key.
  EXPECT_EQ(count(text, " = Keypad"), 12);
  pnk_nes_binds_init(path.c_str());
  EXPECT_EQ(read(path), text) << "a second load has nothing to add";
}

TEST_F(NesStore, SetResetAndZapperWriteKeyByKey) {
  write(path, "; mine\n[player1]\na = Z\n[camera]\n");
  pnk_nes_binds_init(path.c_str());
  pnk_nes_binds_set(path.c_str(), 0, 4, 4);
  pnk_nes_binds_reset(path.c_str(), 1);
  pnk_nes_camera_bind_set(path.c_str(), 3, 7);
  std::string text = read(path);
  // The foreign comment line survives, and "a = Z" is replaced in place by "a = A" (code 4).
  EXPECT_EQ(text.rfind("; mine\n[player1]\na = A\n", 0), 0u) << text;
  EXPECT_NE(text.find("look_right = D\n"), std::string::npos);
  EXPECT_NE(text.find("[player2]\nup = W\ndown = S\nleft = A\nright = D\na = K\nb = L\nstart = \\\n"
                      "select = Right Shift\n"),
            std::string::npos)
      << text;
  // Each call below is out of range (players 0-1, buttons 0-7 and camera keys 0-11 are valid), so
  // none may touch the file.
  const std::string before = read(path);
  pnk_nes_binds_set(path.c_str(), 2, 0, 4);
  pnk_nes_binds_set(path.c_str(), 0, 8, 4);
  pnk_nes_binds_reset(path.c_str(), 2);
  pnk_nes_camera_bind_set(path.c_str(), 12, 4);
  EXPECT_EQ(read(path), before);
  // The camera reset restores the keypad defaults and undoes "look_right = D".
  pnk_nes_camera_bind_reset(path.c_str());
  EXPECT_NE(read(path).find("look_right = Keypad 6\n"), std::string::npos);
}

TEST_F(NesStore, ZapperSetWithoutLoadingWritesAndReadsBack) {
  // Without an init, the set writes a file holding only [zapper]. Any non-zero flag is written as
  // true, so 5 becomes "crosshair = true".
  pnk_nes_zapper_set(path.c_str(), 0, 5);
  EXPECT_EQ(read(path), "[zapper]\nmouse = false\ncrosshair = true\n");
  pnk_nes_binds_init(path.c_str());
  int mouse = -1, crosshair = -1;
  pnk_nes_zapper_get(path.c_str(), &mouse, &crosshair);
  EXPECT_EQ(mouse, 0);
  EXPECT_EQ(crosshair, 1);
}

TEST(NesKeyNames, ValueParser) {
  struct Case {
    const char *text;
    int code;
  } cases[] = {{"", 0}, {"None", 0}, {"Z", 29}, {"enter", 40}, {"RShift", 229},
               {"esc", 41}, {"lalt", 0}, {"Keypad 8", 96}};
  for (const Case &c : cases) EXPECT_EQ(pnk_nes_key_from_name(c.text), c.code) << c.text;
}

TEST_F(NesStore, FailedWriteKeepsTheFile) {
  pnk_nes_binds_init(path.c_str());
  const std::string before = read(path);
  // The first rename fails with EXDEV. The file must stay as it was, while the new value 4 still
  // reads back from memory.
  FaultInstall(kFaultRename, 1, EXDEV);
  pnk_nes_binds_set(path.c_str(), 0, 0, 4);
  FaultUninstall();
  EXPECT_EQ(read(path), before);
  EXPECT_EQ(pnk_nes_binds_get(path.c_str(), 0, 0), 4);
}

}  // namespace
