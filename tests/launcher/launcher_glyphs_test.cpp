// Every text the launcher and the in-game menu draw is in the font they draw with: the fixed
// texts of their sources (every string literal of the launcher's pages, cards, model and menu,
// and of the host's overlay) and what the shortening helpers make of long names, run through
// Dear ImGui's built-in font, which both use (no other font ships). A character the font lacks
// is drawn as "?".
#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"

namespace {


std::vector<std::string> sources_in(const std::string &folder) {
  std::vector<std::string> out;
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      const size_t dot = name.rfind('.');
      if (dot != std::string::npos && (name.substr(dot) == ".cpp" || name.substr(dot) == ".h"))
        out.push_back(folder + "/" + name);
    }
    closedir(d);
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
// escapes \xHH, octal and the one-letter ones decoded).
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

TEST_F(Glyphs, EveryFixedTextIsInTheFont) {
  const std::string root = HOVRA_SOURCE_DIR;
  std::vector<std::string> files;
  for (const char *folder : {"launcher/app", "launcher/menu", "launcher/model"})
    for (const std::string &f : sources_in(root + "/" + folder)) files.push_back(f);
  files.push_back(root + "/host/overlay.cpp");
  files.push_back(root + "/host/launcher_entry.cpp");
  size_t literals = 0;
  for (const std::string &file : files) {
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string &lit : literals_of(text.str())) {
      literals++;
      for (unsigned c : missing_in(font, lit))
        ADD_FAILURE() << file.substr(root.size() + 1) << ": U+" << std::hex << c << " in \"" << lit << "\"";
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
