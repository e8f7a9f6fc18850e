// Message boxes show every word they are given, however long the message: the text is wrapped
// into room sized to it before SDL's box gets it.
#include <gtest/gtest.h>

#include <string>

#include "base/message_box.h"
#include "base/text_wrap.h"
#include "tests/support/box_recorder.h"

namespace {

struct MessageBox : testing::Test {
  boxtest::Recording recording;
};

// What Import says with a save folder of many parts: the recovery copy's path, then what to do
// next, `bytes` long in all.
std::string import_message(size_t bytes) {
  const std::string head =
      "Save imported, but it could not be checked against the game: no verified ROM of the game is "
      "selected. The save it replaced is kept as ";
  const std::string tail =
      "/save.srm.recovery-0. Choose the game's ROM with Browse For ROM; Play loads the save once the "
      "ROM is verified.";
  std::string folder;
  for (int i = 0; head.size() + folder.size() + tail.size() < bytes; i++)
    folder += "/saves_of_the_player_kept_here_" + std::to_string(i);
  folder.resize(bytes - head.size() - tail.size());
  return head + folder + tail;
}

// The text without its spaces and line breaks: what wrapping must leave as it was.
std::string words_of(const std::string &text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n') out += c;
  return out;
}

TEST_F(MessageBox, ShowsAMessageOf8000BytesWhole) {
  const std::string text = import_message(8000);
  ASSERT_EQ(text.size(), 8000u);
  HovraMessageBox(kHovraBoxInformation, "Save imported", text.c_str(), nullptr);
  ASSERT_EQ(boxtest::shown().size(), 1u);
  EXPECT_EQ(boxtest::shown()[0].flags, (uint32_t)kHovraBoxInformation);
  EXPECT_EQ(boxtest::shown()[0].title, "Save imported");
  const std::string &shown = boxtest::shown()[0].text;
  // Every word there, the last one included, in lines the box can show.
  EXPECT_EQ(words_of(shown), words_of(text));
  size_t start = 0, lines = 0;
  while (start <= shown.size()) {
    size_t end = shown.find('\n', start);
    if (end == std::string::npos) end = shown.size();
    EXPECT_LE(end - start, (size_t)kHovraMessageColumns) << shown.substr(start, end - start);
    start = end + 1;
    lines++;
  }
  EXPECT_GT(lines, 8000u / kHovraMessageColumns);
}

TEST_F(MessageBox, NoTextOrTitleIsAnEmptyOne) {
  HovraMessageBox(kHovraBoxError, nullptr, nullptr, nullptr);
  ASSERT_EQ(boxtest::shown().size(), 1u);
  EXPECT_EQ(boxtest::shown()[0].flags, (uint32_t)kHovraBoxError);
  EXPECT_EQ(boxtest::shown()[0].title, "");
  EXPECT_EQ(boxtest::shown()[0].text, "");
}

}  // namespace
