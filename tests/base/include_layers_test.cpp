// The source folders are layers: a file may include headers of its own layer and of the layers
// below it, never of one above. base/ is at the bottom and needs nothing of the project; the
// runtime, the console hardware and the coprocessors form one layer (they call each other); the
// game's routines build on them; the launcher builds on base/ alone; the host builds on all of
// them. These tests read every source file of the tree and fail on an include that points up,
// however it is written, and on a file that declares (or defines) a function of a layer above
// its own instead of reaching it the way the layers allow.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctype.h>
#include <string.h>

#include <fstream>
#include <map>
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

// The top folder of the project file an include on this line names, for a file in folder
// `dir` ("" when the line is no include): optional blanks, '#', optional blanks, "include",
// optional blanks, then a quoted or bracketed path. A quoted path that starts with "./" or
// "../" is taken from the file's own folder, any other path from the project root.
std::string included_folder(const std::string &line, const std::string &dir = "") {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return "";
  const char close = line[i] == '"' ? '"' : '>';
  const size_t end = line.find(close, i + 1);
  if (end == std::string::npos) return "";
  std::string path = line.substr(i + 1, end - i - 1);
  if (close == '"' && (path.compare(0, 2, "./") == 0 || path.compare(0, 3, "../") == 0)) path = dir + "/" + path;
  // Folds "." and ".." away; a path that climbs out of the root names no project folder.
  std::vector<std::string> parts;
  std::istringstream split(path);
  for (std::string part; std::getline(split, part, '/');) {
    if (part.empty() || part == ".") continue;
    if (part != "..") parts.push_back(part);
    else if (parts.empty()) return "";
    else parts.pop_back();
  }
  return parts.size() >= 2 ? parts[0] : "";
}

// The name of the function a line at file scope declares or defines ("" when it is no such
// line): the line starts in column 0 with a type, and the last word before the first '(' is
// the name. Attributes ("[[...]]", "__attribute__((...))", "extern \"C\"") are passed over.
std::string declared_function(const std::string &line) {
  if (line.empty() || !(isalpha((unsigned char)line[0]) || line[0] == '_' || line[0] == '[')) return "";
  std::string head = line.substr(0, line.find('('));
  if (head.size() == line.size()) return "";
  std::string text = line;
  for (const char *open : {"[[", "__attribute__(("}) {
    for (size_t at; (at = text.find(open)) != std::string::npos;) {
      const size_t close = text.find(open[0] == '[' ? "]]" : "))", at + strlen(open));
      if (close == std::string::npos) return "";
      text.erase(at, close + 2 - at);
    }
  }
  if (text.compare(0, 11, "extern \"C\" ") == 0) text.erase(0, 11);
  head = text.substr(0, text.find('('));
  if (head.size() == text.size()) return "";
  while (!head.empty() && head.back() == ' ') head.pop_back();
  size_t name_at = head.size();
  while (name_at > 0 && (isalnum((unsigned char)head[name_at - 1]) || head[name_at - 1] == '_')) name_at--;
  const std::string name = head.substr(name_at);
  const std::string type = head.substr(0, name_at);
  if (name.empty() || isdigit((unsigned char)name[0])) return "";
  // A type before the name, made of words, blanks, pointers and references only.
  if (type.find_first_not_of(" \t*&") == std::string::npos) return "";
  if (type.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_ \t*&:<>,") !=
      std::string::npos)
    return "";
  // A file's own static function is no one else's, whatever its name.
  for (const char *word : {"typedef ", "return ", "using ", "else ", "case ", "goto ", "delete ", "new ", "static "})
    if (type.compare(0, strlen(word), word) == 0) return "";
  return name;
}

// The functions the headers of each layer declare, by layer folder.
typedef std::map<std::string, std::set<std::string>> LayerFunctions;

void add_declared(const std::string &folder, const std::string &text, LayerFunctions *out) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::string name = declared_function(line);
    if (!name.empty()) (*out)[folder].insert(name);
  }
}

// Each include of a project header in `text` (a file of `folder`) that the folder's layer may
// not include, and each declaration or definition of a function that only the headers of such
// a layer declare (`functions`), as "file:line: text".
std::vector<std::string> upward_includes(const std::string &folder, const std::string &file,
                                         const std::string &text, const LayerFunctions &functions = {}) {
  std::vector<std::string> faults;
  const Layer *layer = layer_of(folder);
  if (!layer) return faults;
  const std::string dir = file.substr(0, file.rfind('/') == std::string::npos ? 0 : file.rfind('/'));
  std::set<std::string> own;
  for (const auto &entry : functions)
    if (layer->may_include.count(entry.first)) own.insert(entry.second.begin(), entry.second.end());
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); n++) {
    const std::string target = included_folder(line, dir);
    bool fault = layer_of(target) && !layer->may_include.count(target);
    const std::string name = declared_function(line);
    if (!name.empty() && !own.count(name))
      for (const auto &entry : functions)
        if (!layer->may_include.count(entry.first) && entry.second.count(name)) fault = true;
    if (fault) faults.push_back(file + ":" + std::to_string(n) + ": " + line);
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

bool ends_with(const std::string &s, const char *tail) {
  const size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

TEST(IncludeLayers, NoFileOfTheTreeIncludesALayerAboveItsOwn) {
  const std::string root = HOVRA_SOURCE_DIR;
  std::vector<std::pair<const Layer *, std::pair<std::string, std::string>>> sources;
  LayerFunctions functions;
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
      if (ends_with(f, ".h")) add_declared(l.folder, text.str(), &functions);
      sources.push_back({&l, {f, text.str()}});
    }
  }
  // The host's headers declare functions, or the second check would pass whatever it reads.
  ASSERT_TRUE(functions["host"].count("HovraMain"));
  std::vector<std::string> faults;
  for (const auto &s : sources)
    for (const std::string &fault : upward_includes(s.first->folder, s.second.first, s.second.second, functions))
      faults.push_back(fault);
  std::string list;
  for (const std::string &f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << "includes of a layer above the file's own, or its functions declared:" << list;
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
      // Bracketed, and relative to the file's own folder (f.cpp sits in the folder).
      {"runtime", "#include <host/audio_trace.h>\n", 1},
      {"hw", "#include \"../host/crash_report.h\"\n", 1},
      {"game", "#include \"./../launcher/launcher_host.h\"\n", 1},
      // Allowed: the same layer, the layers below, headers outside the project, comments.
      {"runtime", "#include \"hw/snes.h\"\n#include \"coproc/coproc.h\"\n#include \"base/ini.h\"\n", 0},
      {"game", "#include \"runtime/routine.h\"\n#include \"game/cells.h\"\n", 0},
      {"host", "#include \"launcher/launcher_host.h\"\n#include \"game/game_info.h\"\n", 0},
      {"launcher", "#include \"base/fileio.h\"\n#include \"imgui.h\"\n#include <SDL3/SDL.h>\n", 0},
      {"runtime", "// #include \"host/fileio.h\" used to be here\n", 0},
      {"runtime", "#include <stdio.h>\n#include <hw/snes.h>\n#include \"../base/ini.h\"\n", 0},
      {"runtime", "#include \"../../host/overlay.h\"\n", 0},  // outside the tree
  };
  for (const Case &c : cases)
    EXPECT_EQ(upward_includes(c.folder, c.folder + std::string("/f.cpp"), c.text).size(), c.faults)
        << c.folder << ": " << c.text;
}

TEST(IncludeLayers, TheCheckCatchesAFunctionOfALayerAboveDeclaredBelow) {
  LayerFunctions functions;
  add_declared("host", "// The lock.\nvoid RtlApuLock(void);\n[[noreturn]] void Die(const char *text);\n"
               "int snes_runahead_active(void);\nvoid shared_name(int);\n  void indented(void);\n",
               &functions);
  add_declared("runtime", "void shared_name(int);\nvoid RtlApuWrite(uint32_t addr, uint8_t value);\n", &functions);
  struct Case {
    const char *folder;
    const char *text;
    size_t faults;
  };
  const Case cases[] = {
      {"runtime", "void RtlApuLock(void);\n", 1},
      {"hw", "extern \"C\" void RtlApuLock(void);\n", 1},
      {"game", "__attribute__((weak)) int snes_runahead_active(void);\n", 1},
      {"runtime", "#define WEAK __attribute__((weak))\nWEAK void RtlApuLock(void) {}\n", 1},
      {"hw", "[[noreturn]] void Die(const char *message) {\n  exit(1);\n}\n", 1},
      {"launcher", "int snes_runahead_active(void) { return 0; }\n", 1},
      // Allowed: calls, a name the file's own layers declare too, the layer's own functions,
      // table entries named after the host's functions, comments.
      {"runtime", "void f(void) {\n  RtlApuLock();\n  g_rtl_host.RtlApuLock();\n}\n", 0},
      {"runtime", "void shared_name(int);\nvoid RtlApuWrite(uint32_t addr, uint8_t value) {}\n", 0},
      {"runtime", "  void (*RtlApuLock)(void);\n// void RtlApuLock(void);\n", 0},
      {"runtime", "int x = snes_runahead_active();\nreturn snes_runahead_active();\n", 0},
      {"base", "static char Die(char c) { return c; }\n", 0},
      {"host", "void RtlApuLock(void) {}\n", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(upward_includes(c.folder, c.folder + std::string("/f.cpp"), c.text, functions).size(), c.faults)
        << c.folder << ": " << c.text;
}

}  // namespace
