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

// One statement at file scope: its text up to its ';' or up to the '{' of its body, with
// comments and preprocessor lines taken out and its lines joined by blanks, and the line it
// starts on. The blocks of `extern "C" { }` and of named namespaces are file scope too; the
// bodies of functions, records and initialisers are not, nor is an unnamed namespace (what it
// holds is the file's own).
struct Statement {
  int line;
  std::string text;
  bool has_body;
};

bool is_word_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

std::string trimmed(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") + 1 - b);
}

std::vector<Statement> file_scope_statements(const std::string &src) {
  std::vector<Statement> out;
  std::vector<bool> opaque;  // one per open brace: true where the block is not file scope
  int opaque_depth = 0;
  std::string text;
  int text_line = 0;
  int line = 1;
  bool line_start = true;  // nothing but blanks yet on this line
  auto emit = [&](bool body) {
    const std::string t = trimmed(text);
    if (!t.empty()) out.push_back({text_line, t, body});
    text.clear();
  };
  auto put = [&](const std::string &piece) {
    if (opaque_depth) return;
    if (piece == " " && (text.empty() || text.back() == ' ')) return;
    if (trimmed(text).empty() && !trimmed(piece).empty()) text_line = line;
    text += piece;
  };
  const size_t n = src.size();
  for (size_t i = 0; i < n; i++) {
    const char c = src[i];
    if (c == '\n') {
      line++;
      line_start = true;
      put(" ");
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      put(" ");
      continue;
    }
    if (c == '#' && line_start) {  // a directive, with its continued lines
      for (; i < n && src[i] != '\n'; i++)
        if (src[i] == '\\' && i + 1 < n && src[i + 1] == '\n') {
          i++;
          line++;
        }
      i--;
      continue;
    }
    line_start = false;
    if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      while (i + 1 < n && src[i + 1] != '\n') i++;
      continue;
    }
    if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      const size_t close = src.find("*/", i + 2);
      const size_t stop = close == std::string::npos ? n : close + 2;
      for (size_t k = i; k < stop; k++)
        if (src[k] == '\n') line++;
      i = stop - 1;
      put(" ");
      continue;
    }
    if (c == '"' || c == '\'') {
      size_t w = i;  // the word or number right before the quote
      while (w > 0 && is_word_char(src[w - 1])) w--;
      const std::string prefix = src.substr(w, i - w);
      if (c == '\'' && !prefix.empty() && isdigit((unsigned char)prefix[0])) continue;  // 1'000
      size_t stop;
      if (c == '"' && !prefix.empty() && prefix.back() == 'R') {  // R"delim( ... )delim"
        const size_t open = src.find('(', i);
        const std::string delim = open == std::string::npos ? "" : src.substr(i + 1, open - i - 1);
        const size_t close = open == std::string::npos ? std::string::npos : src.find(")" + delim + "\"", open);
        stop = close == std::string::npos ? n : close + delim.size() + 2;
      } else {
        stop = i + 1;
        while (stop < n && src[stop] != c && src[stop] != '\n') stop += src[stop] == '\\' ? 2 : 1;
        stop = stop < n ? stop + 1 : n;
      }
      const std::string literal = src.substr(i, stop - i);
      for (char k : literal)
        if (k == '\n') line++;
      put(literal);
      i = stop - 1;
      continue;
    }
    if (c == '{') {
      if (opaque_depth) {
        opaque.push_back(true);
        opaque_depth++;
        continue;
      }
      const std::string t = trimmed(text);
      const bool named_namespace = (t.compare(0, 10, "namespace ") == 0 || t.compare(0, 17, "inline namespace ") == 0) &&
                                   is_word_char(t.back());
      if (t == "extern \"C\"" || named_namespace) {
        opaque.push_back(false);
        text.clear();
        continue;
      }
      emit(true);
      opaque.push_back(true);
      opaque_depth++;
      continue;
    }
    if (c == '}') {
      if (!opaque.empty()) {
        if (opaque.back()) opaque_depth--;
        opaque.pop_back();
      }
      if (!opaque_depth) text.clear();
      continue;
    }
    if (c == ';') {
      if (!opaque_depth) emit(false);
      continue;
    }
    put(std::string(1, c));
  }
  return out;
}

// The name of the function a statement at file scope declares or defines ("" when it declares
// no function): a type, then the name, which is the last word before the first '(', qualified
// where it is written so ("Record::step"). Attributes ("[[...]]", "__attribute__((...))") and
// `extern "C"` are passed over.
std::string declared_function(const std::string &statement) {
  std::string text = statement;
  if (text.empty() || !(isalpha((unsigned char)text[0]) || text[0] == '_' || text[0] == '[')) return "";
  if (text.find('(') == std::string::npos) return "";
  for (const char *open : {"[[", "__attribute__(("}) {
    for (size_t at; (at = text.find(open)) != std::string::npos;) {
      const size_t close = text.find(open[0] == '[' ? "]]" : "))", at + strlen(open));
      if (close == std::string::npos) return "";
      text.erase(at, close + 2 - at);
    }
  }
  for (size_t at; (at = text.find("extern \"C\"")) != std::string::npos;) text.erase(at, 10);
  text = trimmed(text);
  std::string head = text.substr(0, text.find('('));
  if (head.size() == text.size()) return "";
  while (!head.empty() && head.back() == ' ') head.pop_back();
  size_t name_at = head.size();
  while (name_at > 0 && (is_word_char(head[name_at - 1]) || head[name_at - 1] == ':')) name_at--;
  std::string name = head.substr(name_at);
  const std::string type = head.substr(0, name_at);
  while (name.compare(0, 1, ":") == 0) name.erase(0, 1);
  if (name.empty() || isdigit((unsigned char)name[0]) || name.back() == ':') return "";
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

// Where each layer's functions are: the names its headers declare and the names its files
// define (a body, in any file), by layer folder.
struct LayerFunctions {
  std::map<std::string, std::set<std::string>> declared;  // name -> layers whose headers declare it
  std::map<std::string, std::set<std::string>> defined;   // name -> layers whose files define it
};

// Reads one file of `folder`: its definitions, and when it is a header its declarations.
void add_file(const std::string &folder, bool header, const std::string &text, LayerFunctions *out) {
  for (const Statement &s : file_scope_statements(text)) {
    const std::string name = declared_function(s.text);
    if (name.empty()) continue;
    if (header) out->declared[name].insert(folder);
    if (s.has_body) out->defined[name].insert(folder);
  }
}
void add_declared(const std::string &folder, const std::string &text, LayerFunctions *out) {
  add_file(folder, true, text, out);
}

// Whether a file of `layer` may declare or define the function `name`: not when a layer it may
// not include defines the function (the definition says whose it is, whatever header declares
// it), nor when only headers of such layers declare it.
bool foreign_function(const Layer &layer, const std::string &name, const LayerFunctions &functions) {
  bool allowed_declares = false, foreign_declares = false;
  const auto defined = functions.defined.find(name);
  if (defined != functions.defined.end())
    for (const std::string &l : defined->second) {
      if (!layer.may_include.count(l)) return true;
      allowed_declares = true;
    }
  const auto declared = functions.declared.find(name);
  if (declared != functions.declared.end())
    for (const std::string &l : declared->second) (layer.may_include.count(l) ? allowed_declares : foreign_declares) = true;
  return foreign_declares && !allowed_declares;
}

// Each include of a project header in `text` (a file of `folder`) that the folder's layer may
// not include, and each declaration or definition of a function of such a layer
// (`functions`), as "file:line: text".
std::vector<std::string> upward_includes(const std::string &folder, const std::string &file,
                                         const std::string &text, const LayerFunctions &functions = {}) {
  std::vector<std::string> faults;
  const Layer *layer = layer_of(folder);
  if (!layer) return faults;
  const std::string dir = file.substr(0, file.rfind('/') == std::string::npos ? 0 : file.rfind('/'));
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); n++) {
    const std::string target = included_folder(line, dir);
    if (layer_of(target) && !layer->may_include.count(target)) faults.push_back(file + ":" + std::to_string(n) + ": " + line);
  }
  for (const Statement &s : file_scope_statements(text)) {
    const std::string name = declared_function(s.text);
    if (!name.empty() && foreign_function(*layer, name, functions))
      faults.push_back(file + ":" + std::to_string(s.line) + ": " + s.text);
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
      add_file(l.folder, ends_with(f, ".h"), text.str(), &functions);
      sources.push_back({&l, {f, text.str()}});
    }
  }
  // The host's headers declare functions, or the second check would pass whatever it reads.
  ASSERT_TRUE(functions.declared["HovraMain"].count("host"));
  ASSERT_TRUE(functions.defined["HovraMain"].count("host"));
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
      // Inside extern "C" blocks, however they are laid out.
      {"hw", "extern \"C\" {\n  void RtlApuLock(void);\n}\n", 1},
      {"hw", "#ifdef __cplusplus\nextern \"C\" {\n#endif\nvoid RtlApuLock(void);\n#ifdef __cplusplus\n}\n#endif\n", 1},
      {"runtime", "extern \"C\" { int snes_runahead_active(void); }\n", 1},
      {"hw", "namespace dma {\nextern \"C\" {\n    [[noreturn]] void Die(const char *);\n}\n}\n", 1},
      // Split over lines, or with a comment between its words.
      {"hw", "void\nRtlApuLock(void);\n", 1},
      {"runtime", "int\n  snes_runahead_active\n  (void)\n{\n  return 0;\n}\n", 1},
      {"game", "void /* the lock */ RtlApuLock(void);\n", 1},
      // Allowed: calls, a name the file's own layers declare too, the layer's own functions,
      // table entries named after the host's functions, comments.
      {"runtime", "void f(void) {\n  RtlApuLock();\n  g_rtl_host.RtlApuLock();\n}\n", 0},
      {"runtime", "void shared_name(int);\nvoid RtlApuWrite(uint32_t addr, uint8_t value) {}\n", 0},
      {"runtime", "  void (*RtlApuLock)(void);\n// void RtlApuLock(void);\n", 0},
      {"runtime", "int x = snes_runahead_active();\nreturn snes_runahead_active();\n", 0},
      {"base", "static char Die(char c) { return c; }\n", 0},
      {"host", "void RtlApuLock(void) {}\n", 0},
      // Not at file scope: members, locals and calls inside blocks, an unnamed namespace's own.
      {"hw", "extern \"C\" {\nstruct Ops {\n  void (*RtlApuLock)(void);\n};\n}\n", 0},
      {"runtime", "void f(void)\n{\n  void RtlApuLock(void);\n  RtlApuLock();\n}\n", 0},
      {"hw", "namespace {\nvoid RtlApuLock(void) {}\n}  // namespace\n", 0},
      {"runtime", "const char *s = \"{\";\nvoid g(void) { RtlApuLock(); }\n", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(upward_includes(c.folder, c.folder + std::string("/f.cpp"), c.text, functions).size(), c.faults)
        << c.folder << ": " << c.text;
}

// A function belongs to the layer that defines it: declared in a header of a lower layer, it is
// still the upper layer's, and neither that header nor a prototype of it in a file of the lower
// layer passes.
TEST(IncludeLayers, AFunctionDefinedAboveIsTheUpperLayersWhicheverHeaderDeclaresIt) {
  LayerFunctions functions;
  add_file("host", false, "void host_flush_save(int slot) {\n}\n", &functions);
  add_file("runtime", true, "void host_flush_save(int slot);\nvoid RtlSaveSlot(int slot);\n", &functions);
  add_file("runtime", false, "void RtlSaveSlot(int slot) { }\n", &functions);
  // A stand-in that the runtime defines beside the host's own is no licence for the layer either.
  add_file("host", false, "int snes_runahead_active(void) { return 1; }\n", &functions);
  add_file("runtime", false, "__attribute__((weak)) int snes_runahead_active(void) { return 0; }\n", &functions);
  struct Case {
    const char *folder;
    const char *file;
    const char *text;
    size_t faults;
  };
  const Case cases[] = {
      {"runtime", "runtime/save_hooks.h", "void host_flush_save(int slot);\nvoid RtlSaveSlot(int slot);\n", 1},
      {"hw", "hw/dma.cpp", "void host_flush_save(int);\nstatic void flush(void) { host_flush_save(0); }\n", 1},
      {"coproc", "coproc/sa1.cpp", "extern \"C\" {\nvoid host_flush_save(int slot);\n}\n", 1},
      {"runtime", "runtime/runahead.cpp", "__attribute__((weak)) int snes_runahead_active(void) { return 0; }\n", 1},
      // The runtime's own function, declared and defined below; the host may declare anything
      // of the layers under it.
      {"hw", "hw/dma.cpp", "void RtlSaveSlot(int slot);\n", 0},
      {"host", "host/save.cpp", "void host_flush_save(int slot);\nvoid RtlSaveSlot(int slot);\n", 0},
      {"launcher", "launcher/save.cpp", "void RtlSaveSlot(int slot);\n", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(upward_includes(c.folder, c.file, c.text, functions).size(), c.faults) << c.file << ": " << c.text;
}

}  // namespace
