// The source folders are layers: a file may include headers of its own layer and of the layers
// below it, never of one above. The layers and their folders come from the build's one table of
// them (cmake/hovra.cmake, passed in as HOVRA_LAYER_FOLDERS: "folder=folder,..." for each layer
// folder, naming what it may include). These tests read every source file of the layers' folders
// and fail on an include that points up, however it is written, and on a top folder that holds
// sources but belongs to no layer (nor to the folders outside them, HOVRA_OUTSIDE_LAYERS). Calls
// and declarations of a layer above are the linker's to refuse: the build links every layer whole
// against the layers under it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// folder -> the folders its files may include.
typedef std::map<std::string, std::set<std::string>> LayerTable;

std::vector<std::string> split(const std::string &text, char sep) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, sep);)
    if (!part.empty()) out.push_back(part);
  return out;
}

const LayerTable &layers() {
  static const LayerTable table = [] {
    LayerTable t;
    for (const std::string &entry : split(HOVRA_LAYER_FOLDERS, '|')) {
      const size_t eq = entry.find('=');
      if (eq == std::string::npos) continue;
      for (const std::string &allowed : split(entry.substr(eq + 1), ',')) t[entry.substr(0, eq)].insert(allowed);
    }
    return t;
  }();
  return table;
}

std::set<std::string> outside_folders() {
  const std::vector<std::string> list = split(HOVRA_OUTSIDE_LAYERS, ',');
  return std::set<std::string>(list.begin(), list.end());
}

// One include directive: the physical line its '#' is on, the directive as written (comments
// taken out, continued lines joined) and the path it names ("" when it names it through a macro).
struct Include {
  int line;
  std::string text;
  std::string path;
  bool quoted;
};

bool is_word_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

// Every include directive of a source file, read as the compiler reads them: a backslash at
// the end of a line continues it, comments are no code (a "//" comment continued with a
// backslash goes on to the next line), and nothing inside a comment or a string literal, raw
// ones included, is a directive.
std::vector<Include> include_directives(const std::string &src) {
  // The text with its continued lines joined, and the physical line of each character.
  std::string text;
  std::vector<int> line_of;
  int line = 1;
  for (size_t i = 0; i < src.size(); i++) {
    if (src[i] == '\\' && i + 1 < src.size() && (src[i + 1] == '\n' || (src[i + 1] == '\r' && i + 2 < src.size() && src[i + 2] == '\n'))) {
      i += src[i + 1] == '\r' ? 2 : 1;
      line++;
      continue;
    }
    text += src[i];
    line_of.push_back(line);
    if (src[i] == '\n') line++;
  }
  std::vector<Include> out;
  const size_t n = text.size();
  bool line_start = true;  // nothing but blanks and comments so far on this line
  // Skips the comment at i (returns i unchanged when there is none there).
  auto skip_comment = [&](size_t i) {
    if (i + 1 < n && text[i] == '/' && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') i++;
    } else if (i + 1 < n && text[i] == '/' && text[i + 1] == '*') {
      const size_t close = text.find("*/", i + 2);
      i = close == std::string::npos ? n : close + 2;
    }
    return i;
  };
  for (size_t i = 0; i < n;) {
    const char c = text[i];
    if (c == '\n') {
      line_start = true;
      i++;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      i++;
      continue;
    }
    const size_t after = skip_comment(i);
    if (after != i) {
      i = after;
      continue;
    }
    if (c == '#' && line_start) {
      // The directive to the end of its line, each comment in it read as a blank.
      const int at = line_of[i];
      std::string directive;
      for (i++; i < n && text[i] != '\n';) {
        const size_t past = skip_comment(i);
        if (past != i) {
          directive += ' ';
          i = past;
        } else if (text[i] == '"' || text[i] == '<') {  // a path may hold "//" or "/*"
          const char close = text[i] == '"' ? '"' : '>';
          size_t stop = i + 1;
          while (stop < n && text[stop] != close && text[stop] != '\n') stop++;
          if (stop < n && text[stop] == close) stop++;
          directive += text.substr(i, stop - i);
          i = stop;
        } else {
          directive += text[i++];
        }
      }
      size_t k = directive.find_first_not_of(" \t");
      std::string word;
      while (k < directive.size() && is_word_char(directive[k])) word += directive[k++];
      if (word == "include" || word == "include_next") {
        Include inc = {at, "#" + directive, "", false};
        k = directive.find_first_not_of(" \t", k);
        if (k != std::string::npos && (directive[k] == '"' || directive[k] == '<')) {
          const char close = directive[k] == '"' ? '"' : '>';
          const size_t end = directive.find(close, k + 1);
          if (end != std::string::npos) {
            inc.path = directive.substr(k + 1, end - k - 1);
            inc.quoted = close == '"';
          }
        }
        out.push_back(inc);
      }
      continue;
    }
    line_start = false;
    if (c == '"' || c == '\'') {
      size_t w = i;  // the word or number right before the quote
      while (w > 0 && is_word_char(text[w - 1])) w--;
      const std::string prefix = text.substr(w, i - w);
      if (c == '\'' && !prefix.empty() && isdigit((unsigned char)prefix[0])) {  // 1'000
        i++;
        continue;
      }
      if (c == '"' && !prefix.empty() && prefix.back() == 'R') {  // R"delim( ... )delim"
        const size_t open = text.find('(', i);
        const std::string delim = open == std::string::npos ? "" : text.substr(i + 1, open - i - 1);
        const size_t close = open == std::string::npos ? std::string::npos : text.find(")" + delim + "\"", open);
        i = close == std::string::npos ? n : close + delim.size() + 2;
        continue;
      }
      size_t stop = i + 1;
      while (stop < n && text[stop] != c && text[stop] != '\n') stop += text[stop] == '\\' ? 2 : 1;
      i = stop < n && text[stop] == c ? stop + 1 : stop;
      continue;
    }
    i++;
  }
  return out;
}

// The top folder of the project that an include names, for a file in folder `dir` ("" when
// it names none): a quoted path that starts with "./" or "../" is taken from the file's own
// folder, any other path from the project root.
std::string included_folder(const Include &inc, const std::string &dir) {
  std::string path = inc.path;
  if (inc.quoted && (path.compare(0, 2, "./") == 0 || path.compare(0, 3, "../") == 0)) path = dir + "/" + path;
  // Folds "." and ".." away; a path that climbs out of the root names no project folder.
  std::vector<std::string> parts;
  std::istringstream split_path(path);
  for (std::string part; std::getline(split_path, part, '/');) {
    if (part.empty() || part == ".") continue;
    if (part != "..") parts.push_back(part);
    else if (parts.empty()) return "";
    else parts.pop_back();
  }
  return parts.size() >= 2 ? parts[0] : "";
}

// Each include in `text` (the file `file` of the layer folder `folder`) of a header in a project
// folder (`project_folders`: the top folders of the tree) that the folder's layer may not
// include, and each include whose path the check cannot read, as "file:line: directive".
std::vector<std::string> upward_includes(const LayerTable &table, const std::set<std::string> &project_folders,
                                         const std::string &folder, const std::string &file,
                                         const std::string &text) {
  std::vector<std::string> faults;
  const auto layer = table.find(folder);
  if (layer == table.end()) return faults;
  const std::string dir = file.substr(0, file.rfind('/') == std::string::npos ? 0 : file.rfind('/'));
  for (const Include &inc : include_directives(text)) {
    const std::string where = file + ":" + std::to_string(inc.line) + ": ";
    if (inc.path.empty()) {
      faults.push_back(where + inc.text + " (a path the check cannot read: name the header)");
      continue;
    }
    const std::string target = included_folder(inc, dir);
    if (project_folders.count(target) && !layer->second.count(target)) faults.push_back(where + inc.text);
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

bool is_dir(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The top folders of the tree at `root`, but for hidden ones and build folders (one that holds
// a CMakeCache.txt, or whose subfolders do, or that holds `binary_dir`).
std::vector<std::string> top_folders(const std::string &root, const std::string &binary_dir) {
  std::vector<std::string> out;
  DIR *d = opendir(root.c_str());
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    const std::string path = root + "/" + name;
    if (name.empty() || name[0] == '.' || !is_dir(path)) continue;
    if (binary_dir == path || binary_dir.compare(0, path.size() + 1, path + "/") == 0) continue;
    bool build = is_file(path + "/CMakeCache.txt");
    if (DIR *sub = opendir(path.c_str())) {
      while (dirent *s = readdir(sub))
        if (s->d_name[0] != '.' && is_file(path + "/" + s->d_name + "/CMakeCache.txt")) build = true;
      closedir(sub);
    }
    if (!build) out.push_back(name);
  }
  closedir(d);
  return out;
}

// The top folders of the tree that hold sources but are neither a layer's folder nor one of
// the folders outside the layers: a new folder the layers do not name yet.
std::vector<std::string> folders_of_no_layer(const std::string &root, const std::string &binary_dir,
                                             const LayerTable &table, const std::set<std::string> &outside) {
  std::vector<std::string> out;
  for (const std::string &folder : top_folders(root, binary_dir)) {
    if (table.count(folder) || outside.count(folder)) continue;
    std::vector<std::string> files;
    collect(root + "/" + folder, folder, &files);
    if (!files.empty()) out.push_back(folder);
  }
  return out;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(IncludeLayers, NoFileOfTheTreeIncludesALayerAboveItsOwn) {
  const std::string root = HOVRA_SOURCE_DIR;
  // A table read as empty, or without its bottom and top, would pass whatever the tree holds.
  ASSERT_TRUE(layers().count("base") && layers().count("host")) << "layers read: " << HOVRA_LAYER_FOLDERS;
  ASSERT_EQ(layers().at("base"), std::set<std::string>{"base"});
  const std::vector<std::string> tops = top_folders(root, HOVRA_BINARY_DIR);
  std::set<std::string> project(tops.begin(), tops.end());
  for (const auto &l : layers()) project.insert(l.first);
  std::vector<std::string> faults;
  for (const auto &l : layers()) {
    std::vector<std::string> files;
    collect(root + "/" + l.first, l.first, &files);
    // A folder read as empty would pass whatever it holds.
    ASSERT_FALSE(files.empty()) << "no source files read under " << root << "/" << l.first;
    for (const std::string &f : files) {
      ASSERT_TRUE(is_file(root + "/" + f)) << "cannot read " << root << "/" << f;
      for (const std::string &fault : upward_includes(layers(), project, l.first, f, read_file(root + "/" + f)))
        faults.push_back(fault);
    }
  }
  std::string list;
  for (const std::string &f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << "includes of a layer above the file's own:" << list;
  const std::vector<std::string> unlayered = folders_of_no_layer(root, HOVRA_BINARY_DIR, layers(), outside_folders());
  std::string names;
  for (const std::string &f : unlayered) names += " " + f + "/";
  EXPECT_TRUE(unlayered.empty()) << "folders with sources that are in no layer (add them to the layers in "
                                    "cmake/hovra.cmake):" << names;
}

TEST(IncludeLayers, TheCheckCatchesAnUpwardIncludeAndAllowsDownwardOnes) {
  // "extra" stands for a top folder the layers do not name.
  std::set<std::string> project = outside_folders();
  project.insert("extra");
  for (const auto &l : layers()) project.insert(l.first);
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
      // Continued over lines, with comments in it or before it, or as include_next.
      {"runtime", "#\\\ninclude \"host/fileio.h\"\n", 1},
      {"runtime", "#include \\\n  \"host/fileio.h\"\n", 1},
      {"hw", "# /* the host's */ include \"host/overlay.h\"\n", 1},
      {"hw", "/* the host's */ #include \"host/overlay.h\"\n", 1},
      {"coproc", "#include_next <game/cells.h>\n", 1},
      // A folder outside the layers, or one the layers do not name yet, is above every layer.
      {"base", "#include \"tests/support/file_faults.h\"\n", 1},
      {"game", "#include \"extra/new.h\"\n", 1},
      // A path named through a macro cannot be checked.
      {"runtime", "#define HEADER \"host/fileio.h\"\n#include HEADER\n", 1},
      // Allowed: the same layer, the layers below, headers outside the project, comments.
      {"runtime", "#include \"hw/snes.h\"\n#include \"coproc/coproc.h\"\n#include \"base/ini.h\"\n", 0},
      {"game", "#include \"runtime/routine.h\"\n#include \"game/cells.h\"\n", 0},
      {"host", "#include \"launcher/launcher_host.h\"\n#include \"game/game_info.h\"\n", 0},
      {"launcher", "#include \"base/fileio.h\"\n#include \"imgui.h\"\n#include <SDL3/SDL.h>\n", 0},
      {"runtime", "// #include \"host/fileio.h\" used to be here\n", 0},
      {"runtime", "#include <stdio.h>\n#include <hw/snes.h>\n#include \"../base/ini.h\"\n", 0},
      {"runtime", "#include \"../../host/overlay.h\"\n", 0},  // outside the tree
      // Text that only looks like an include: a comment continued onto the next line, a block
      // comment, a raw string, a string, another directive.
      {"runtime", "// the host's file calls, gone: \\\n#include \"host/fileio.h\"\n", 0},
      {"runtime", "/*\n#include \"host/fileio.h\"\n*/\n", 0},
      {"hw", "const char *usage = R\"(\n#include \"host/overlay.h\"\n)\";\n", 0},
      {"hw", "const char *line = \"#include \\\"host/overlay.h\\\"\";\n", 0},
      {"game", "#define NOTE \"#include \\\"host/overlay.h\\\"\"\n#pragma once\n", 0},
      {"game", "int x = 1'000; // it's\n#include \"game/cells.h\"\n", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(upward_includes(layers(), project, c.folder, c.folder + std::string("/f.cpp"), c.text).size(), c.faults)
        << c.folder << ": " << c.text;
  // A fault names the line its '#' is on, counting continued lines.
  const std::vector<std::string> faults =
      upward_includes(layers(), project, "hw", "hw/f.cpp", "/* a\n b */\nint x = \\\n 1;\n#include \"host/overlay.h\"\n");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].compare(0, 10, "hw/f.cpp:5"), 0) << faults[0];
}

// A tree in a folder of its own, removed when the case ends however it ends.
class IncludeLayersTree : public testing::Test {
 protected:
  std::string root;
  void SetUp() override {
    char pattern[] = "/tmp/hovra_layers_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    if (!root.empty()) {
      ASSERT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
    }
  }
  void put(const std::string &rel) {
    const std::string path = root + "/" + rel;
    ASSERT_EQ(system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
    std::ofstream(path) << "// " << rel << "\n";
  }
};

TEST_F(IncludeLayersTree, ATopFolderWithSourcesThatIsInNoLayerIsNamed) {
  put("base/a.cpp");
  put("host/deep/b.h");
  put("tests/t.cpp");          // outside the layers
  put("extra/e.c");            // new, and in no layer
  put("newer/sub/n.h");        // new, its sources one folder down
  put("docs/notes.md");        // no sources
  put(".git/hooks/x.c");       // hidden
  put("build/CMakeCache.txt");  // build folders: their own, or beside their subfolders
  put("build/gen.cpp");
  put("out/test/CMakeCache.txt");
  put("out/test/gen.cpp");
  put("bin/obj/gen.cpp");       // the build this test runs from
  std::vector<std::string> found = folders_of_no_layer(root, root + "/bin/obj", layers(), outside_folders());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"extra", "newer"}));
}

}  // namespace
