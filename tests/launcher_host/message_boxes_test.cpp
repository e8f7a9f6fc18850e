// The launcher's and the program's message boxes are the one helper's (base/message_box.h): the
// save section's boxes, the file dialogs' warning and the program's boxes ("Save records", "Save
// failed") each show a long message whole, wrapped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message_box.h"
#include "base/text_wrap.h"
#include "host/host_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/platform/launcher_platform.h"
#include "tests/support/box_recorder.h"

namespace {

// The boxes as they are made when nothing replaces them (the fixtures of other suites put
// recorders in their place).
const launcher_message_box_fn kLauncherBox = g_launcher_message_box;
const HovraMessageBoxFn kProgramBox = g_hovra_message_box;

std::string wrapped(const std::string &text) {
  std::string out(HovraWrapTextSize(text.c_str(), kHovraMessageColumns), '\0');
  HovraWrapText(text.c_str(), kHovraMessageColumns, &out[0], out.size());
  out.resize(out.size() - 1);
  return out;
}

TEST(MessageBoxes, EveryBoxShowsALongMessageWhole) {
  std::string text = "The save it replaced is kept as ";
  for (int i = 0; text.size() < 7900; i++) text += "/a_folder_of_the_players_own_" + std::to_string(i);
  text += "/save.srm.recovery-0. Choose the game's ROM with Browse For ROM.";
  const struct {
    const char *what;
    void (*show)(const char *text);
    uint32_t flags;
    const char *title;
  } boxes[] = {
      {"the save section's information", [](const char *t) { kLauncherBox(LAUNCHER_BOX_INFO, "Save imported", t); },
       kHovraBoxInformation, "Save imported"},
      {"the save section's error", [](const char *t) { kLauncherBox(LAUNCHER_BOX_ERROR, "Save import failed", t); },
       kHovraBoxError, "Save import failed"},
      {"the file dialogs' warning", [](const char *t) { kLauncherSdlDialogs.warn("File not accepted", t); },
       kHovraBoxWarning, "File not accepted"},
      {"the program's", [](const char *t) { kProgramBox(kHovraBoxError, "Save failed", t, nullptr); }, kHovraBoxError,
       "Save failed"},
  };
  boxtest::Recording recording;
  std::vector<boxtest::Shown> &shown = boxtest::shown();
  for (const auto &b : boxes) {
    SCOPED_TRACE(b.what);
    shown.clear();
    b.show(text.c_str());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].flags, b.flags);
    EXPECT_EQ(shown[0].title, b.title);
    EXPECT_EQ(shown[0].text, wrapped(text));
  }
}

}  // namespace
