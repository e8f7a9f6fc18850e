// Message texts wrapped for boxes that do not wrap them.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "base/text_wrap.h"

namespace {

// Fills the buffer with '#' and builds the result from c_str(), so it stops at the first NUL. A
// missing terminator shows up as the '#' fill.
std::string wrap(const char *text, int columns, size_t size = 512) {
  std::string out(size, '#');
  HovraWrapText(text, columns, &out[0], size);
  return out.c_str();
}

// Worked cases: at 9 columns "one two" is 7 characters, and adding " three" would make 13, so it
// breaks. "exactly9" fills 8 columns exactly and breaks at the space after it. Eight two-byte "é"
// characters fill 8 columns though they take 16 bytes. At 2 columns the width counts as 8, so "ab
// cd" (5) fits.
TEST(TextWrap, BreaksAtSpacesThenSlashesThenAnywhere) {
  const struct {
    const char *text;
    int columns;
    const char *wrapped;
  } cases[] = {
      {"short", 10, "short"},
      {"", 10, ""},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly9 next", 8, "exactly9\nnext"},        // a space just past the width
      {"a  b", 8, "a  b"},                           // spaces inside a line stay
      {"first line\nsecond", 8, "first\nline\nsecond"},  // the text's own breaks stay
      {"in /home/user/saves/x.srm now", 12, "in\n/home/user/\nsaves/x.srm\nnow"},
      {"abcdefghijklmnop", 8, "abcdefgh\nijklmnop"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 x", 8,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\nx"},  // characters, not bytes
      {"ab cd", 2, "ab cd"},  // below 8 columns counts as 8
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wrap(c.text, c.columns), c.wrapped);
    // The size is the wrapped length plus the NUL, the buffer a caller must give to get the whole
    // text.
    EXPECT_EQ(HovraWrapTextSize(c.text, c.columns), strlen(c.wrapped) + 1);  // room for it all
  }
  // Null text wraps to an empty string and needs a single byte.
  EXPECT_EQ(wrap(nullptr, 8), "");
  EXPECT_EQ(HovraWrapTextSize(nullptr, 8), 1u);
}

// Checks two things: every line is within kHovraMessageColumns, and dropping spaces and breaks
// from the output gives the input with its spaces dropped. Breaks may only replace spaces or be
// added, never drop a character.
TEST(TextWrap, EveryLineFitsAndNoWordIsLost) {
  const char *text =
      "The save folder \"saves\" is not an absolute path. Saves would land in "
      "/very/long/folder/name/that/goes/on/and/on/and/on/and/on/save.srm instead.";
  const std::string out = wrap(text, kHovraMessageColumns);
  size_t start = 0;
  while (start <= out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    EXPECT_LE(end - start, (size_t)kHovraMessageColumns) << out.substr(start, end - start);
    start = end + 1;
  }
  std::string joined;
  for (char c : out) joined += c == '\n' ? ' ' : c;
  std::string squeezed;
  for (char c : joined) if (c != ' ') squeezed += c;
  std::string want;
  for (const char *p = text; *p; p++) if (*p != ' ') want += *p;
  EXPECT_EQ(squeezed, want);
}

TEST(TextWrap, ASmallBufferCutsAtACharacterAndIsTerminated) {
  // Four bytes keep three characters plus the NUL.
  EXPECT_EQ(wrap("abcdef", 8, 4), "abc");
  // "aé" is 3 bytes. The second "é" would need bytes 3 and 4 plus a NUL, 6 in all, so the cut
  // falls after the first "é" rather than inside the second.
  EXPECT_EQ(wrap("a\xC3\xA9\xC3\xA9", 8, 5), "a\xC3\xA9");
  EXPECT_EQ(wrap("a\xC3\xA9\xC3\xA9", 8, 4), "a\xC3\xA9");
  // With 3 bytes, "é" after "a" would need 4 with the NUL, so only "a" is kept; a multi-byte
  // character is never split.
  EXPECT_EQ(wrap("a\xC3\xA9", 8, 3), "a");
  // A one-byte buffer can only hold the terminator, which overwrites the 'x'.
  char one[1] = {'x'};
  HovraWrapText("abc", 8, one, 1);
  EXPECT_EQ(one[0], 0);
}

}  // namespace
