// Text splitting, comparisons, the boolean parser, the byte array, the two memory-block lookups,
// the BPS applier (against the launcher's applier on the same patches) and the bitwise CRC-32.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/rom_hash.h"
#include "host/features/text_util.h"
#include "launcher/patch/rom_patch.h"

namespace {

// NextDelim returns the token before the delimiter and drops the space after the comma, so the
// second token comes back as "b". The cursor then moves past the token. After the last token the
// cursor becomes null, and another call on that null cursor returns null instead of an empty
// token.
TEST(TextUtil, NextDelimWalksTokens) {
  char text[] = "a, b";
  char *cursor = text;
  EXPECT_STREQ(NextDelim(&cursor, ','), "a");
  EXPECT_STREQ(NextDelim(&cursor, ','), "b");
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(NextDelim(&cursor, ','), nullptr);
}

TEST(TextUtil, NextLineStripsCommentsAndBlanks) {
  // The first line has leading blanks, a trailing '#' note and a CRLF ending. The second line is
  // only a comment, and the last line has no newline.
  char text[] = "  key = v  # note\r\n   # only a comment\nlast";
  char *cursor = text;
  // The leading and trailing blanks, the comment and the CR are all removed, but the spaces around
  // '=' inside the line stay.
  EXPECT_STREQ(NextLineStripComments(&cursor), "key = v");
  // A line that holds only a comment comes back as an empty string and is not skipped, so callers
  // see blank entries.
  EXPECT_STREQ(NextLineStripComments(&cursor), "");
  EXPECT_STREQ(NextLineStripComments(&cursor), "last");
  // Reaching the end of the text without a newline sets the cursor to null.
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(NextLineStripComments(&cursor), nullptr);
}

TEST(TextUtil, QuotedStringsAndKeyValues) {
  char text[] = "  \"two words\"   next  tail";
  char *cursor = text;
  // The quotes are removed and the space between them is kept. The cursor is left at the next
  // token, past the run of blanks, while the double blank between the later tokens is untouched.
  EXPECT_STREQ(NextPossiblyQuotedString(&cursor), "two words");
  EXPECT_STREQ(cursor, "next  tail");
  EXPECT_STREQ(NextPossiblyQuotedString(&cursor), "next");
  EXPECT_STREQ(cursor, "tail");
  char line[] = "Folder \t=  saves/x";
  // SplitKeyValue works in place. The key is cut before the tab and spaces that lead up to '=',
  // and the returned value starts after the blanks that follow '='.
  char *value = SplitKeyValue(line);
  EXPECT_STREQ(line, "Folder");
  EXPECT_STREQ(value, "saves/x");
  char none[] = "no equals";
  // A line with no '=' yields null.
  EXPECT_EQ(SplitKeyValue(none), nullptr);
}

TEST(TextUtil, ComparisonsFoldAsciiOnly) {
  // Equality needs equal lengths as well, so a case-folded prefix alone does not match.
  EXPECT_TRUE(StringEqualsNoCase("SnEs", "snes"));
  EXPECT_FALSE(StringEqualsNoCase("snes", "sne"));
  const char *text = "Player1=A";
  // The result points just past the matched prefix, here at the '1' six characters in.
  EXPECT_EQ(StringStartsWithNoCase(text, "PLAYER"), text + 6);
  // An empty prefix matches and returns the text itself.
  EXPECT_EQ(StringStartsWithNoCase(text, ""), text);
  EXPECT_EQ(StringStartsWithNoCase(text, "x"), nullptr);
  EXPECT_EQ(SkipPrefix(text, "Player"), text + 6);
  // SkipPrefix is the case-sensitive counterpart, so 'PLAYER' does not match 'Player'.
  EXPECT_EQ(SkipPrefix(text, "PLAYER"), nullptr);
}

TEST(TextUtil, ParseBoolTable) {
  struct Row {
    const char *text;
    int with_out;  // result with an out flag
    int stored;    // -1 = nothing stored
    int without;   // result without one
  } rows[] = {
      {"YES", 1, 1, 1}, {"Off", 1, 0, 0}, {"true", 1, 1, 1}, {"0", 1, 0, 0},
      {"yes ", 0, -1, 0}, {"truex", 0, -1, 0}, {"", 0, -1, 0},
  };
  for (const Row &r : rows) {
    // The flag starts true so that an untouched flag can be told apart from a stored false.
    bool flag = true;
    // With an out pointer, the return value only says whether the word was recognised. 'Off' and
    // '0' return 1 and store false, while a trailing space, a suffix or empty text return 0.
    EXPECT_EQ(ParseBool(r.text, &flag), r.with_out) << r.text;
    // Unrecognised text must leave the flag at its preset true.
    EXPECT_EQ(flag, r.stored < 0 ? true : r.stored == 1) << r.text;
    // Without an out pointer the parsed value itself is returned, so a false word and unrecognised
    // text both give 0.
    EXPECT_EQ(ParseBool(r.text, nullptr), r.without) << r.text;
  }
}

TEST(TextUtil, ReplaceFilenameKeepsEitherSeparator) {
  // Only the part after the last separator is replaced, whichever of '/' or '\\' it is. In
  // 'a/b\\c.sfc' the backslash comes last, so 'a/b\\' is kept. A path with no separator is
  // replaced whole.
  const char *cases[][3] = {
      {"roms/sub/game.sfc", "save.srm", "roms/sub/save.srm"},
      {"C:\\games\\game.sfc", "save.srm", "C:\\games\\save.srm"},
      {"a/b\\c.sfc", "x", "a/b\\x"},
      {"game.sfc", "save.srm", "save.srm"},
  };
  for (auto &c : cases) {
    char *out = ReplaceFilenameWithNewPath(c[0], c[1]);
    EXPECT_STREQ(out, c[2]);
    // The returned path is heap memory that the caller frees.
    free(out);
  }
  char *slot = nullptr;
  // StrSet leaves a pointer the caller frees, and a second call replaces the first value.
  StrSet(&slot, "one");
  StrSet(&slot, "two");
  EXPECT_STREQ(slot, "two");
  free(slot);
}

TEST(TextUtil, ReadWholeFileAddsANul) {
  // mkstemp replaces the six X's with a unique name and opens the file.
  char path[] = "/tmp/hovra_text_util_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The content has an embedded NUL, so the read must go by length and not stop at the first zero
  // byte.
  ASSERT_EQ(write(fd, "abc\0d", 5), 5);
  close(fd);
  size_t len = 0;
  uint8_t *data = ReadWholeFile(path, &len);
  ASSERT_NE(data, nullptr);
  // The returned length counts only the file's five bytes, not the terminator added after them.
  EXPECT_EQ(len, 5u);
  // Six bytes are compared so that the NUL appended after the data is checked too.
  EXPECT_EQ(memcmp(data, "abc\0d\0", 6), 0);
  free(data);
  unlink(path);
  // A path that cannot be opened gives null.
  EXPECT_EQ(ReadWholeFile("/nonexistent/hovra/file", &len), nullptr);
}

TEST(TextUtil, ByteArrayGrowth) {
  // A zeroed ByteArray is the empty state, with no data and zero size and capacity.
  ByteArray a = {};
  ByteArray_Resize(&a, 4);
  EXPECT_EQ(a.capacity, 8u);  // max(4, 0 + 0 + 8)
  // Appending 8 bytes to a size of 4 needs 12, which is more than the capacity of 8, so the buffer
  // grows again. The new bytes land after the first four.
  ByteArray_AppendData(&a, (const uint8_t *)"abcdefgh", 8);
  EXPECT_EQ(a.size, 12u);
  EXPECT_EQ(a.capacity, 20u);  // max(12, 8 + 4 + 8)
  EXPECT_EQ(memcmp(a.data + 4, "abcdefgh", 8), 0);
  ByteArray_Destroy(&a);
  // Destroy frees the buffer and nulls the pointer but leaves size as it was.
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.size, 12u);
}

// Two 16-bit offset entries (elements "ab", "cde"), the tail element "fg", then the trailer.
std::vector<uint8_t> indexed_block(bool remap) {
  // Offset entries 2 and 5 are the little-endian 16-bit ends of elements 0 and 1. The seven bytes
  // after them split into 'ab' at [0,2), 'cde' at [2,5) and the tail 'fg' at [5,7).
  std::vector<uint8_t> b = {2, 0, 5, 0};
  for (char c : std::string("abcdefg")) b.push_back((uint8_t)c);
  // The remapped form has a one-byte remap table, since there are fewer than 256 elements, then
  // the 16-bit entry count. It ends with the word $C001: bit 15 selects 16-bit offsets, bit 14
  // marks a remap table and the low bits give 1 as the last remap index.
  if (remap) {
    b.push_back(2);  // remap[0] -> element 2
    b.push_back(0);  // remap[1] -> element 0
    b.push_back(2);  // c = 2
    b.push_back(0);
    b.push_back(1);  // b = 1
    b.push_back(0xC0);
  } else {
    // The plain trailer is $8002: bit 15 selects 16-bit offsets and the low bits give the entry
    // count of 2.
    b.push_back(2);
    b.push_back(0x80);
  }
  return b;
}

// A lookup that finds nothing returns a slice with null data. Mapping it to '(none)' lets hits and
// misses be compared as plain strings.
std::string slice_text(MemBlkSlice s) { return s.data ? std::string((const char *)s.data, s.length) : "(none)"; }

TEST(MemBlk, IndexedElements) {
  std::vector<uint8_t> b = indexed_block(false);
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 0)), "ab");
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 1)), "cde");
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 2)), "fg");
  // Only three elements exist, so index 3 finds nothing.
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 3)), "(none)");
  // A one-byte block cannot even hold the two-byte trailer word, so the lookup is refused.
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), 1, 0)), "(none)");
  std::vector<uint8_t> r = indexed_block(true);
  // Lookups go through the remap table. Index 0 reads remap entry 2 and gives the tail 'fg'; index
  // 1 reads 0 and gives 'ab'.
  EXPECT_EQ(slice_text(FindIndexInMemblk(r.data(), r.size(), 0)), "fg");
  EXPECT_EQ(slice_text(FindIndexInMemblk(r.data(), r.size(), 1)), "ab");
  // Index 2 lies past the last remap index, which is 1.
  EXPECT_EQ(slice_text(FindIndexInMemblk(r.data(), r.size(), 2)), "(none)");
  // An offset entry past the element area is refused.
  b[2] = 60;
  // With entry 1 set to 60, element 1 would end far beyond the seven data bytes.
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 1)), "(none)");
}

// 256 elements or more take a 16-bit remap table: 300 one-byte elements (element k holds
// k x 7 + 1), a two-byte tail element (number 300), and remap entries 299, 5, 300, 257, 301.
TEST(MemBlk, WideRemapTableOfALargeBlock) {
  const size_t count = 300;
  std::vector<uint8_t> b;
  for (size_t k = 0; k < count; k++) {  // 16-bit offset entries: the end of element k
    b.push_back((uint8_t)(k + 1));
    b.push_back((uint8_t)((k + 1) >> 8));
  }
  for (size_t k = 0; k < count; k++) b.push_back((uint8_t)(k * 7 + 1));
  // 'zy' follows the last offset entry, so it is element 300 and the block holds 301 elements.
  b.push_back('z');
  b.push_back('y');
  const uint16_t remap[] = {299, 5, 300, 257, 301};
  for (uint16_t r : remap) {
    b.push_back((uint8_t)r);
    b.push_back((uint8_t)(r >> 8));
  }
  b.push_back((uint8_t)count);
  b.push_back((uint8_t)(count >> 8));
  b.push_back(4);  // last remap index 4, 16-bit offsets, remapped
  b.push_back(0xC0);
  auto one = [](size_t k) { return std::string(1, (char)(uint8_t)(k * 7 + 1)); };
  // Index 0 reads remap entry 299, which is the last one-byte element.
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 0)), one(299));
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 1)), one(5));
  // Remap entry 300 names the tail, which is the only two-byte element.
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 2)), "zy");
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 3)), one(257));
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 4)), "(none)") << "remapped past the count";
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 5)), "(none)") << "past the remap table";
}

// Without bit 15 of the trailer the offsets are 32-bit: entries 2 and 5 (elements "ab", "cde",
// tail "fg"), and an entry whose upper half is set lies past the element area.
TEST(MemBlk, ThirtyTwoBitOffsets) {
  // The entries are the 32-bit little-endian ends 2 and 5. The trailer $0002 has bit 15 clear, so
  // each entry takes four bytes.
  std::vector<uint8_t> b = {2, 0, 0, 0, 5, 0, 0, 0};
  for (char c : std::string("abcdefg")) b.push_back((uint8_t)c);
  b.push_back(2);
  b.push_back(0x00);
  const struct {
    size_t index;
    const char *text;
  } cases[] = {{0, "ab"}, {1, "cde"}, {2, "fg"}, {3, "(none)"}};
  for (const auto &c : cases) EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), c.index)), c.text) << c.index;
  b[6] = 1;  // entry 1 becomes $00010005
  // Element 0 ends at entry 0, so it is unaffected.
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 0)), "ab");
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 1)), "(none)");
  // The tail starts where element 1 ends, so it fails along with element 1.
  EXPECT_EQ(slice_text(FindIndexInMemblk(b.data(), b.size(), 2)), "(none)");
}

TEST(MemBlk, AddressMappedBlock) {
  // The block starts with a 16-bit count of 2, then two 24-bit start addresses $000100 and
  // $000200, then two 24-bit offsets 14 and 20. That table fills 14 bytes, and the ten data bytes
  // follow it.
  std::vector<uint8_t> b = {2, 0, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 14, 0, 0, 20, 0, 0};
  for (int i = 0; i < 10; i++) b.push_back((uint8_t)(0xA0 + i));
  struct Row {
    uint32_t address;
    int offset;  // -1 = none
  } rows[] = {{0x100, 14}, {0x105, 19}, {0x1FF, -1}, {0x200, 20}, {0x203, 23}, {0x204, -1}, {0xFF, -1}};
  // Each range runs from its offset to the next offset or to the block end. $100 covers offsets
  // 14-19, so $105 maps to 19 and $1FF misses. $200 covers 20-23, so $203 is its last byte. $FF
  // lies below the first start.
  for (const Row &r : rows) {
    const uint8_t *p = FindAddrInMemblk(b.data(), b.size(), r.address);
    if (r.offset < 0) EXPECT_EQ(p, nullptr) << std::hex << r.address;
    else EXPECT_EQ(p, b.data() + r.offset) << std::hex << r.address;
  }
  EXPECT_EQ(FindAddrInMemblk(b.data(), 10, 0x100), nullptr);  // table does not fit
}

// ---- BPS ----
struct BpsWriter {
  std::vector<uint8_t> out;
  // This is the BPS number encoding: 7 bits per byte, the high bit marks the last byte, and one is
  // subtracted after each shift. For 128: x = 0 and v becomes 1, so $00 is pushed and v drops to
  // 0. On the next pass x = 0 and v = 0, so $80 is pushed, giving 00 80.
  void number(uint64_t v) {
    for (;;) {
      uint8_t x = v & 0x7F;
      v >>= 7;
      if (v == 0) {
        out.push_back(0x80 | x);
        return;
      }
      out.push_back(x);
      v--;
    }
  }
  // This writes a little-endian 32-bit word, the form used for the three checksums.
  void u32(uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(v >> (8 * i)));
  }
  // An action keeps its kind in the low two bits and its length minus one above them. For example,
  // action(1, 3) encodes (2 << 2) | 1 = 9.
  void action(int kind, size_t length) { number(((length - 1) << 2) | (uint64_t)kind); }
  // Offsets are sign and magnitude: the magnitude is shifted left once and the low bit is set when
  // the offset is negative. For example, +4 encodes as 8.
  void offset(int64_t d) { number(((uint64_t)(d < 0 ? -d : d) << 1) | (d < 0 ? 1 : 0)); }
  std::vector<uint8_t> finish(const std::vector<uint8_t> &src, const std::vector<uint8_t> &tgt) {
    u32(panekit_crc32_compute(src.data(), src.size()));
    u32(panekit_crc32_compute(tgt.data(), tgt.size()));
    // The patch checksum is computed after the source and target checksums are appended, so it
    // covers them too.
    u32(panekit_crc32_compute(out.data(), out.size()));
    return out;
  }
};

// This returns the bytes of a C string without its terminator.
std::vector<uint8_t> bytes(const char *s) { return std::vector<uint8_t>(s, s + strlen(s)); }

// "ABCDEFGH" -> "ABxyzEFGEFGEFG": source read, target read, source copy, overlapping target copy.
std::vector<uint8_t> sample_patch(size_t declared_target = 14, int64_t copy_from = 5) {
  BpsWriter w;
  for (char c : std::string("BPS1")) w.out.push_back((uint8_t)c);
  // The header numbers are source size 8, the declared target size (14 by default) and a metadata
  // length of 3.
  w.number(8);
  w.number(declared_target);
  w.number(3);
  for (char c : std::string("abc")) w.out.push_back((uint8_t)c);  // metadata, skipped
  // The source read copies 'AB' from the same position in the source, and the target read emits
  // 'xyz'. The source copy moves its cursor from 0 by +4 and copies 'EFG', giving 8 bytes. The
  // target copy starts at 5 and copies six bytes; from the fourth on it reads bytes it has just
  // written, ending at 14.
  w.action(0, 2);
  w.action(1, 3);
  for (char c : std::string("xyz")) w.out.push_back((uint8_t)c);
  w.action(2, 3);
  w.offset(4);
  w.action(3, 6);
  w.offset(copy_from);
  return w.finish(bytes("ABCDEFGH"), bytes("ABxyzEFGEFGEFG"));
}

TEST(Bps, AgreesWithTheLauncherApplier) {
  std::vector<uint8_t> src = bytes("ABCDEFGH"), patch = sample_patch();
  size_t size = 0;
  // ApplyBps returns a heap buffer and stores its length through the last argument.
  uint8_t *mine = ApplyBps(src.data(), src.size(), patch.data(), patch.size(), &size);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(std::string((char *)mine, size), "ABxyzEFGEFGEFG");
  uint8_t *theirs = nullptr;
  size_t theirs_len = 0;
  // The launcher's applier returns 1 on success and hands back its own buffer and length.
  ASSERT_EQ(bps_apply(src.data(), src.size(), patch.data(), patch.size(), &theirs, &theirs_len), 1);
  ASSERT_EQ(theirs_len, size);
  EXPECT_EQ(memcmp(mine, theirs, size), 0);
  free(mine);
  free(theirs);
}

TEST(Bps, RejectionsAgreeWithTheLauncherApplier) {
  std::vector<uint8_t> src = bytes("ABCDEFGH");
  struct Row {
    const char *name;
    std::vector<uint8_t> source, patch;
    size_t size_out;  // what the out argument must hold afterwards (SIZE_MAX: untouched)
  };
  // Byte 10 is the first action after the 'abc' metadata. Flipping its low bit leaves the stored
  // patch checksum stale.
  std::vector<uint8_t> flipped = sample_patch();
  flipped[10] ^= 1;
  std::vector<uint8_t> truncated = sample_patch();
  // 18 bytes is one short of the smallest possible patch.
  truncated.resize(18);
  // Checksum and length failures must leave the size untouched. The copy-position and size
  // failures come after the declared target size has been stored.
  std::vector<Row> rows = {
      {"another source", bytes("ABCDEFGX"), sample_patch(), SIZE_MAX},
      {"patch checksum", src, flipped, SIZE_MAX},
      {"shorter than 19 bytes", src, truncated, SIZE_MAX},
      {"target copy at the write position", src, sample_patch(14, 8), 14},
      {"declared target too small", src, sample_patch(10), 10},
      {"declared target past 16 MiB", src, sample_patch(16 * 1024 * 1024 + 1), 16 * 1024 * 1024 + 1},
  };
  for (const Row &r : rows) {
    // Presetting SIZE_MAX shows whether ApplyBps wrote the size at all.
    size_t size = SIZE_MAX;
    uint8_t *mine = ApplyBps(r.source.data(), r.source.size(), r.patch.data(), r.patch.size(), &size);
    EXPECT_EQ(mine, nullptr) << r.name;
    EXPECT_EQ(size, r.size_out) << r.name;
    uint8_t *theirs = nullptr;
    size_t theirs_len = 0;
    EXPECT_EQ(bps_apply(r.source.data(), r.source.size(), r.patch.data(), r.patch.size(), &theirs, &theirs_len), 0)
        << r.name;
    free(mine);
  }
}

// 19 bytes is the smallest patch: magic, three one-byte sizes and the three checksums. Every
// shorter one is refused before its checksum fields are looked for (each is its own allocation of
// exactly its length, so a read past it is caught).
TEST(Bps, SmallestPatchIsNineteenBytesAndShorterOnesAreRefused) {
  BpsWriter w;
  for (char c : std::string("BPS1")) w.out.push_back((uint8_t)c);
  // The source, target and metadata sizes are all zero, taking one byte each.
  w.number(0);
  w.number(0);
  w.number(0);
  const std::vector<uint8_t> empty;
  std::vector<uint8_t> smallest = w.finish(empty, empty);
  ASSERT_EQ(smallest.size(), 19u);
  size_t size = SIZE_MAX;
  // A null source is passed with length 0, and an empty target still gives a non-null result.
  uint8_t *out = ApplyBps(nullptr, 0, smallest.data(), smallest.size(), &size);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(size, 0u);
  free(out);
  for (size_t n = 0; n < 19; n++) {
    std::vector<uint8_t> head(smallest.begin(), smallest.begin() + (long)n);
    // malloc(0) may return null, so the empty prefix gets a one-byte block of its own.
    uint8_t *copy = (uint8_t *)malloc(n ? n : 1);
    if (n) memcpy(copy, head.data(), n);
    size = SIZE_MAX;
    EXPECT_EQ(ApplyBps(nullptr, 0, copy, n, &size), nullptr) << n;
    // A patch refused for its length never has its size written.
    EXPECT_EQ(size, SIZE_MAX) << n;
    free(copy);
  }
}

TEST(Crc32, BitwiseEqualsTheTableDriven) {
  // 0xCBF43926 is the standard CRC-32 check value for the ASCII digits 1 to 9.
  EXPECT_EQ(crc32_buffer((const uint8_t *)"123456789", 9), 0xCBF43926u);
  // Empty input gives 0 because the final inversion undoes the initial one.
  EXPECT_EQ(crc32_buffer(nullptr, 0), 0u);
  std::vector<uint8_t> data(1000);
  // Bytes i x 37 + 11, truncated to 8 bits, give varied input to compare with the table-driven
  // version.
  for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 37 + 11);
  EXPECT_EQ(crc32_buffer(data.data(), data.size()), panekit_crc32_compute(data.data(), data.size()));
}

}  // namespace
