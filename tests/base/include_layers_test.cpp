// The source folders are layers: a file may include headers of its own layer and of the layers
// below it, never of one above. base/ is at the bottom and needs nothing of the project; the
// runtime, the console hardware and the coprocessors form one layer (they call each other); the
// game's routines build on them; the launcher builds on base/ alone; the host builds on all of
// them. These tests read every source file of the tree and fail on an include that points up.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Layer {
  const char *folder;
  std::set<std::string> may_include;
};

const std::vector<Layer> &layers() {
  static const std::vector<Layer> table = {
      {"base", {"base"}},
      {"runtime", {"base", "runtime", "hw", "coproc"}},
      {"hw", {"base", "runtime", "hw", "coproc"}},
      {"coproc", {"base", "runtime", "hw", "coproc"}},
      {"game", {"base", "runtime", "hw", "coproc", "game"}},
      {"launcher", {"base", "launcher"}},
      {"host", {"base", "runtime", "hw", "coproc", "game", "launcher", "host"}},
  };
  return table;
}

const Layer *layer_of(const std::string &folder) {
  for (const Layer &l : layers())
    if (folder == l.folder) return &l;
  return nullptr;
}

// The top folder of a quoted include on this line ("" when the line is no such include):
// optional blanks, '#', optional blanks, "include", optional blanks, '"', the folder, '/'.
std::string included_folder(const std::string &line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || line[i] != '"') return "";
  const size_t slash = line.find('/', i + 1);
  const size_t quote = line.find('"', i + 1);
  if (slash == std::string::npos || (quote != std::string::npos && quote < slash)) return "";
  return line.substr(i + 1, slash - i - 1);
}

// Each include of a project header in `text` (a file of `folder`) that the folder's layer may
// not include, as "file:line: text".
std::vector<std::string> upward_includes(const std::string &folder, const std::string &file,
                                         const std::string &text) {
  std::vector<std::string> faults;
  const Layer *layer = layer_of(folder);
  if (!layer) return faults;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); n++) {
    const std::string target = included_folder(line);
    if (layer_of(target) && !layer->may_include.count(target))
      faults.push_back(file + ":" + std::to_string(n) + ": " + line);
  }
  return faults;
}

bool is_source(const std::string &name) {
  for (const char *ext : {".cpp", ".h", ".c"}) {
    const size_t n = strlen(ext);
    if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return true;
  }
  return false;
}

// Every source file below dir (relative names under rel).
void collect(const std::string &dir, const std::string &rel, std::vector<std::string> *out) {
  DIR *d = opendir(dir.c_str());
  if (!d) return;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      collect(path, rel + "/" + name, out);
    else if (is_source(name))
      out->push_back(rel + "/" + name);
  }
  closedir(d);
}

TEST(IncludeLayers, NoFileOfTheTreeIncludesALayerAboveItsOwn) {
  const std::string root = HOVRA_SOURCE_DIR;
  std::vector<std::string> faults;
  for (const Layer &l : layers()) {
    std::vector<std::string> files;
    collect(root + "/" + l.folder, l.folder, &files);
    // A folder read as empty would pass whatever it holds.
    ASSERT_FALSE(files.empty()) << "no source files read under " << root << "/" << l.folder;
    for (const std::string &f : files) {
      std::ifstream in(root + "/" + f, std::ios::binary);
      ASSERT_TRUE(in) << "cannot read " << root << "/" << f;
      std::stringstream text;
      text << in.rdbuf();
      for (const std::string &fault : upward_includes(l.folder, f, text.str()))
        faults.push_back(fault);
    }
  }
  std::string list;
  for (const std::string &f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << "includes of a layer above the file's own:" << list;
}

TEST(IncludeLayers, TheCheckCatchesAnUpwardIncludeAndAllowsDownwardOnes) {
  struct Case {
    const char *folder;
    const char *text;
    size_t faults;
  };
  const Case cases[] = {
      {"runtime", "#include \"host/fileio.h\"\n", 1},
      {"hw", "#include \"game/routines.h\"\n", 1},
      {"base", "#include <stdio.h>\n#include \"runtime/bus.h\"\n", 1},
      {"launcher", "#include \"launcher/app/launcher_app.h\"\n#include \"host/save_file.h\"\n", 1},
      {"launcher", "  #  include \"game/game_info.h\"\n", 1},
      {"game", "#include \"launcher/model/launcher_model.h\"\n", 1},
      {"launcher", "#include \"runtime/bus.h\"\n#include \"hw/ppu.h\"\n", 2},
      // Allowed: the same layer, the layers below, headers outside the project, comments.
      {"runtime", "#include \"hw/snes.h\"\n#include \"coproc/coproc.h\"\n#include \"base/ini.h\"\n", 0},
      {"game", "#include \"runtime/routine.h\"\n#include \"game/cells.h\"\n", 0},
      {"host", "#include \"launcher/launcher_host.h\"\n#include \"game/game_info.h\"\n", 0},
      {"launcher", "#include \"base/fileio.h\"\n#include \"imgui.h\"\n#include <SDL3/SDL.h>\n", 0},
      {"runtime", "// #include \"host/fileio.h\" used to be here\n", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(upward_includes(c.folder, "f.cpp", c.text).size(), c.faults)
        << c.folder << ": " << c.text;
}

}  // namespace
