// Every text the launcher and the in-game menu draw is in the font they draw with: the fixed
// texts of their sources (every string literal of every launcher folder, and of the host's files
// that hand the launcher and the overlay their texts) and what the shortening helpers make of
// long names, run through Dear ImGui's built-in font, which both use (no other font ships). A
// character the font lacks is drawn as "?".
#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"

namespace {


// The .cpp and .h files of a folder and the folders in it.
void sources_in(const std::string &folder, std::vector<std::string> *out) {
  DIR *d = opendir(folder.c_str());
  if (!d) return;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      sources_in(path, out);
      continue;
    }
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (name.substr(dot) == ".cpp" || name.substr(dot) == ".h")) out->push_back(path);
  }
  closedir(d);
}

// A code point as UTF-8.
std::string utf8(unsigned c) {
  std::string out;
  if (c < 0x80) {
    out += (char)c;
  } else if (c < 0x800) {
    out += (char)(0xC0 | (c >> 6));
    out += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += (char)(0xE0 | (c >> 12));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  } else {
    out += (char)(0xF0 | (c >> 18));
    out += (char)(0x80 | ((c >> 12) & 0x3F));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of every string literal of a C++ source (comments and character literals skipped;
// escapes \xHH, octal, \uXXXX and \UXXXXXXXX (as UTF-8) and the one-letter ones decoded).
std::vector<std::string> literals_of(const std::string &src) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = src.size();
  while (i < n) {
    if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
    } else if (src.compare(i, 2, "/*") == 0) {
      i = src.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (src[i] == '\'') {
      i++;
      while (i < n && src[i] != '\'') i += src[i] == '\\' ? 2 : 1;
      i++;
    } else if (src[i] == '"') {
      std::string lit;
      i++;
      while (i < n && src[i] != '"') {
        if (src[i] != '\\') {
          lit += src[i++];
          continue;
        }
        const char e = src[i + 1];
        i += 2;
        if (e == 'x') {
          int v = 0;
          while (i < n && hex_value(src[i]) >= 0) v = v * 16 + hex_value(src[i++]);
          lit += (char)v;
        } else if (e == 'u' || e == 'U') {
          unsigned v = 0;
          for (int k = 0; k < (e == 'u' ? 4 : 8) && i < n && hex_value(src[i]) >= 0; k++) v = v * 16 + hex_value(src[i++]);
          lit += utf8(v);
        } else if (e >= '0' && e <= '7') {
          int v = e - '0';
          for (int k = 0; k < 2 && i < n && src[i] >= '0' && src[i] <= '7'; k++) v = v * 8 + (src[i++] - '0');
          lit += (char)v;
        } else {
          lit += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
      }
      i++;
      out.push_back(lit);
    } else {
      i++;
    }
  }
  return out;
}

// The characters of a UTF-8 text the font cannot draw (a broken sequence counts as U+FFFD).
std::vector<unsigned> missing_in(ImFont *font, const std::string &text) {
  std::vector<unsigned> out;
  const char *p = text.c_str(), *end = p + text.size();
  while (p < end) {
    unsigned c = 0;
    const int len = ImTextCharFromUtf8(&c, p, end);
    p += len > 0 ? len : 1;
    if (c < 0x20) continue;  // line breaks, tabs
    if (!font->IsGlyphInFont((ImWchar)c)) out.push_back(c);
  }
  return out;
}

struct Glyphs : testing::Test {
  ImGuiContext *ctx = nullptr;
  ImFont *font = nullptr;
  void SetUp() override {
    ctx = ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the folder the program runs from
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    font = io.Fonts->AddFontDefault();
    io.DisplaySize = ImVec2(800, 600);
    ImGui::NewFrame();
  }
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext(ctx);
  }
};

// Texts of the launcher's sources that are written to files, never drawn: those of the file
// that begin so.
const struct {
  const char *file;
  const char *start;
} kNeverDrawn[] = {
    {"launcher/input/launcher_ini.cpp", "\xEF\xBB\xBF"},  // the byte-order mark config.ini may open with
    {"launcher/binds/snes_keybinds.cpp", "# "},            // keybinds.ini's opening comment lines
};

bool never_drawn(const std::string &file, const std::string &literal) {
  for (const auto &n : kNeverDrawn)
    if (file == n.file && literal.compare(0, strlen(n.start), n.start) == 0) return true;
  return false;
}

TEST_F(Glyphs, EveryFixedTextIsInTheFont) {
  const std::string root = HOVRA_SOURCE_DIR;
  std::vector<std::string> files;
  sources_in(root + "/launcher", &files);
  for (const char *file : {"host/overlay.cpp", "host/launcher_entry.cpp", "host/launcher_host_config.cpp", "host/save_file.cpp"})
    files.push_back(root + "/" + file);
  size_t literals = 0;
  for (const std::string &file : files) {
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream text;
    text << in.rdbuf();
    const std::string name = file.substr(root.size() + 1);
    for (const std::string &lit : literals_of(text.str())) {
      literals++;
      if (never_drawn(name, lit)) continue;
      for (unsigned c : missing_in(font, lit)) ADD_FAILURE() << name << ": U+" << std::hex << c << " in \"" << lit << "\"";
    }
  }
  EXPECT_GT(literals, 1000u) << "the sources were not found under " << root;
}

TEST_F(Glyphs, ShortenedNamesAreInTheFont) {
  const char *names[] = {
      "/home/player/roms/a very long folder name/another one/game.sfc",
      "/home/j\xC3\xB6rg/sp\xC3\xA9" "cial/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9/game.sfc",
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
  };
  for (const char *name : names) {
    for (float w : {1.0f, 40.0f, 61.0f, 90.0f, 123.0f, 200.0f}) {
      SCOPED_TRACE(testing::Message() << name << " in " << w);
      char out[320];
      launcher_ellipsize(name, out, sizeof out, w);
      EXPECT_TRUE(missing_in(font, out).empty()) << out;
      launcher_shorten_end(name, out, sizeof out, w);
      EXPECT_TRUE(missing_in(font, out).empty()) << out;
    }
  }
}

}  // namespace
