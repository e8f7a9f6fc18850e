// The case files of a test program are compiled in batches, several to a compile in name order
// (tests/CMakeLists.txt), so a macro one of them defines and leaves defined would rewrite the
// files after it in its batch, silently, and differently whenever a new file moves the batches'
// bounds. These tests read every case file under tests/ and fail on a macro that is still
// defined where its file ends.
#include <dirent.h>
#include <gtest/gtest.h>

#include <ctype.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The case files (*_test.cpp) of every test area, tests/<area>/, in name order.
std::vector<std::string> batch_case_files() {
  std::vector<std::string> files;
  const std::string root = std::string(HOVRA_SOURCE_DIR) + "/tests";
  DIR *top = opendir(root.c_str());
  if (!top) return files;
  while (const dirent *area = readdir(top)) {
    if (area->d_name[0] == '.') continue;
    const std::string dir = root + "/" + area->d_name;
    DIR *inner = opendir(dir.c_str());
    if (!inner) continue;
    while (const dirent *e = readdir(inner)) {
      const std::string name = e->d_name;
      if (name.size() > 9 && name.compare(name.size() - 9, 9, "_test.cpp") == 0) files.push_back(dir + "/" + name);
    }
    closedir(inner);
  }
  closedir(top);
  std::sort(files.begin(), files.end());
  return files;
}

// The macros a file leaves defined at its end: those its "#define" lines define and no later
// "#undef" line undefines. A directive may have blanks after its '#'.
std::set<std::string> macros_left_defined(const std::string &text) {
  std::set<std::string> open;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos) continue;
    const bool define = line.compare(i, 6, "define") == 0;
    const bool undef = line.compare(i, 5, "undef") == 0;
    if (!define && !undef) continue;
    i = line.find_first_not_of(" \t", i + (define ? 6 : 5));
    if (i == std::string::npos) continue;
    size_t end = i;
    while (end < line.size() && (isalnum((unsigned char)line[end]) || line[end] == '_')) ++end;
    const std::string name = line.substr(i, end - i);
    if (define) open.insert(name);
    else open.erase(name);
  }
  return open;
}

TEST(CaseBatches, TheReaderTellsTheMacrosLeftDefined) {
  struct Row {
    const char *what;
    const char *text;
    std::set<std::string> left;
  } rows[] = {
      {"none", "int a;\n", {}},
      {"defined and undefined", "#define A(x) x\nA(1);\n#undef A\n", {}},
      {"left defined", "#define LEFT 1\n#define GONE 2\n#undef GONE\n", {"LEFT"}},
      {"blanks around the hash", "  #  define SPACED 1\n", {"SPACED"}},
      {"undefined before defined again", "#define TWICE 1\n#undef TWICE\n#define TWICE 2\n", {"TWICE"}},
      {"a longer name is another macro", "#define AB 1\n#undef ABC\n", {"AB"}},
      {"not a directive", "x = y; // #define NOT 1\n", {}},
  };
  for (const Row &r : rows) EXPECT_EQ(macros_left_defined(r.text), r.left) << r.what;
}

TEST(CaseBatches, NoCaseFileLeavesAMacroDefined) {
  const std::vector<std::string> files = batch_case_files();
  // This file is among them: an empty list means the folder was not read, not that all is well.
  ASSERT_NE(std::find(files.begin(), files.end(), std::string(HOVRA_SOURCE_DIR) + "/tests/base/case_batches_test.cpp"),
            files.end())
      << "the case files under " << HOVRA_SOURCE_DIR << "/tests were not found";
  for (const std::string &file : files) {
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << file;
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string &name : macros_left_defined(text.str()))
      ADD_FAILURE() << file << " leaves the macro " << name << " defined at its end: the case files after it in its "
                    << "batch would see it; #undef it before the file ends";
  }
}

} // namespace
