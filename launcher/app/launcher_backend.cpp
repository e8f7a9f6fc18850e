// The launcher's front end: Dear ImGui on the launcher window's OpenGL 3.3 context, its pictures
// and fonts from the assets folder beside the executable, and the blocking loop that pumps
// events and draws one launcher frame per pass until the model carries a result.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_periphery.h"
#include "launcher/app/launcher_services.h"
#include "launcher/input/launcher_pads.h"
#include "launcher/model/launcher_jobs.h"

#if defined(HOVRA_HAVE_SDL3) && defined(HOVRA_HAVE_IMGUI)
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl3.h"
#endif

// The theme for the current run, set when launcher_backend_run starts and set back to NULL after
// teardown.
const launcher_theme *g_th;
// One texture per slot. load_textures zeroes every slot before loading, so a slot that loads
// nothing keeps id 0 and launcher_texture_drawable rejects it.
launcher_texture g_launcher_textures[LAUNCHER_TEXTURE_SLOTS];
// Refreshed on each pass by launcher_input_poll, which reports at most 8 pads into
// g_launcher_pad_count. The last poll is kept so launch preparation after the loop can use it.
launcher_pad_snapshot g_launcher_pads[8];
int g_launcher_pad_count;
// Set once a gamepad or joystick button goes down while no capture is active. From then on, each
// frame turns on Dear ImGui gamepad navigation unless a capture is running.
int g_launcher_gamepad_used;

const char *launcher_backend_name(void) { return "Dear ImGui"; }

// Drawable only with a non-null texture, a nonzero id and both sides at least 1 pixel.
int launcher_texture_drawable(const launcher_texture *t) {
  return t && t->id != 0 && t->width >= 1 && t->height >= 1;
}

namespace {

// A null text becomes an empty string, and every backslash becomes a forward slash.
std::string slashes(const char *text) {
  std::string s = text ? text : "";
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Returns a pointer into one static string that the next call overwrites, so callers copy the
// result before calling again. A path starting with "/" or with a drive like "C:/" is returned as
// it stands. Any other path is joined to SDL's base path: base "/opt/l" and "assets/x" give
// "/opt/l/assets/x".
const char *launcher_asset_path(const char *path) {
  static std::string out;
  std::string p = slashes(path);
  if ((!p.empty() && p[0] == '/') || (p.size() >= 3 && is_letter(p[0]) && p[1] == ':' && p[2] == '/')) {
    out = p;
    return out.c_str();
  }
  std::string base;
#if defined(HOVRA_HAVE_SDL3)
  base = slashes(SDL_GetBasePath());
#endif
  out = base;
  // A slash is added only when both parts are non-empty and the base does not already end in one.
  // Without SDL the base is empty and the path stays relative.
  if (!base.empty() && !p.empty() && base.back() != '/') out += '/';
  out += p;
  return out.c_str();
}

#if defined(HOVRA_HAVE_SDL3) && defined(HOVRA_HAVE_IMGUI)

namespace {

struct Gl {
  void(GLAPIENTRY *Viewport)(GLint, GLint, GLsizei, GLsizei);
  void(GLAPIENTRY *ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void(GLAPIENTRY *Clear)(GLbitfield);
};

// True only when all three entry points resolved. When it is false, the loop skips viewport and
// clear but still renders ImGui's draw data.
bool load_gl(Gl *gl) {
  gl->Viewport = (decltype(gl->Viewport))SDL_GL_GetProcAddress("glViewport");
  gl->ClearColor = (decltype(gl->ClearColor))SDL_GL_GetProcAddress("glClearColor");
  gl->Clear = (decltype(gl->Clear))SDL_GL_GetProcAddress("glClear");
  return gl->Viewport && gl->ClearColor && gl->Clear;
}

// Readable means the file opens for reading. A null or empty path is false.
bool readable(const char *path) {
  if (!path || !path[0]) return false;
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

// A path relative to the executable's folder; load_textures resolves it through
// launcher_asset_path.
std::string img(const char *name) { return std::string("assets/img/") + name; }

// A TGA whose 18-byte header reads whole and whose pixel depth is 32 carries its own alpha.
bool tga_with_alpha(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  unsigned char h[18];
  const bool whole = fread(h, 1, sizeof h, f) == sizeof h;
  fclose(f);
  // A missing or short file gives false, which sends the pad picture down the colour-key path.
  return whole && h[16] == 32;
}

// The box art path from the model goes straight to launcher_asset_path, not under assets/img, so
// an absolute path is used as given.
void load_textures(const launcher_model *m) {
  memset(g_launcher_textures, 0, sizeof g_launcher_textures);
  const launcher_console_desc *c = m->console;
  auto load = [](int slot, const std::string &name) {
    g_launcher_textures[slot] = launcher_texture_load(launcher_asset_path(name.c_str()));
  };
  load(LAUNCHER_TEX_BOXART, m->box_art_path && m->box_art_path[0] ? std::string(m->box_art_path)
                                                                   : img("boxart.tga"));
  {
    // Kept as its own string because launcher_asset_path's buffer is overwritten on its next call.
    const std::string pad = launcher_asset_path(
        img(c && c->pad_picture && c->pad_picture[0] ? c->pad_picture : "pad.tga").c_str());
    // A 32-bit TGA is loaded with its own alpha; any other pad picture is loaded with a colour
    // key.
    g_launcher_textures[LAUNCHER_TEX_PAD] = tga_with_alpha(pad.c_str())
                                                ? launcher_texture_load(pad.c_str())
                                                : launcher_texture_load_colorkey(pad.c_str(), 24);
  }
  if (c && c->pad_analog_picture && c->pad_analog_picture[0])
    load(LAUNCHER_TEX_PAD_ANALOG, img(c->pad_analog_picture));
  if (c && c->pad_digital_picture && c->pad_digital_picture[0])
    load(LAUNCHER_TEX_PAD_DIGITAL, img(c->pad_digital_picture));
  // The default mark is used only when there is no console or its brand picture is null. A console
  // giving an empty name loads no brand mark.
  const char *brand = c && c->brand_picture ? c->brand_picture : "brand_mark.tga";
  if (brand[0]) load(LAUNCHER_TEX_BRAND_MARK, img(brand));
  if (c && c->wordmark_picture && c->wordmark_picture[0])
    load(LAUNCHER_TEX_WORDMARK, img(c->wordmark_picture));
  // The five cart pictures fill consecutive slots from LAUNCHER_TEX_CART_EMPTY in this order, and
  // only when the model has transfer-pak slots.
  if (m->tpak_slot_count > 0) {
    const char *carts[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                            "cart_green.tga"};
    for (int i = 0; i < 5; i++) load(LAUNCHER_TEX_CART_EMPTY + i, img(carts[i]));
  }
  load(LAUNCHER_TEX_VERDICT_OK, img("verdict_ok.tga"));
  load(LAUNCHER_TEX_VERDICT_WARN, img("verdict_warn.tga"));
  load(LAUNCHER_TEX_VERDICT_BAD, img("verdict_bad.tga"));
  load(LAUNCHER_TEX_VERDICT_NONE, img("verdict_none.tga"));
  load(LAUNCHER_TEX_MEMCARD, img("memcard.tga"));
}

void free_textures(void) {
  for (launcher_texture &t : g_launcher_textures) launcher_texture_free(&t);
}

using launcher_ui::v4;

// Glyph ranges (they must outlive the atlas).
const ImWchar kMainRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
// Pairs of inclusive first and last code points, ended by 0. Dear ImGui keeps a pointer to them,
// hence static storage.
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF,
                                 0x25A0, 0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF,
                                 0};
#ifdef IMGUI_USE_WCHAR32
const ImWchar kEmojiRanges[] = {0x1F300, 0x1F5FF, 0x1F600, 0x1F64F, 0x1F680, 0x1F6FF,
                                0x1F900, 0x1F9FF, 0};
#endif

struct FontPaths {
  std::string main, jp, symbols, emoji;
};

// Fonts at the theme's size and the style from the theme. Dear ImGui 1.92 rasterises glyphs
// on demand at the display's density, so the atlas holds the sources and their ranges.
void build_fonts_and_style(const FontPaths &paths, const launcher_theme *th) {
  // Clears the atlas and rebuilds it from scratch. The loop calls this whenever the window scale
  // changes, so fonts follow the display density.
  ImGuiIO &io = ImGui::GetIO();
  io.Fonts->Clear();
  const float size = th->font_size;
  ImFontConfig cfg;
  cfg.OversampleH = cfg.OversampleV = 2;
  cfg.GlyphRanges = kMainRanges;
  ImFont *main = NULL;
  // A missing main font falls back to Dear ImGui's default font at the theme's size, so a font
  // always exists to merge into.
  if (readable(paths.main.c_str())) main = io.Fonts->AddFontFromFileTTF(paths.main.c_str(), size, &cfg);
  if (!main) {
    ImFontConfig d;
    d.SizePixels = size;
    io.Fonts->AddFontDefault(&d);
  }
  // Merged fonts add their ranges to the main font. PixelSnapH is set only after the Japanese font
  // is added, so only the symbol and emoji fonts snap.
  ImFontConfig merge;
  merge.MergeMode = true;
  merge.OversampleH = merge.OversampleV = 2;
  if (readable(paths.jp.c_str())) {
    merge.GlyphRanges = io.Fonts->GetGlyphRangesJapanese();
    io.Fonts->AddFontFromFileTTF(paths.jp.c_str(), size, &merge);
  }
  merge.PixelSnapH = true;
  if (readable(paths.symbols.c_str())) {
    merge.GlyphRanges = kSymbolRanges;
    io.Fonts->AddFontFromFileTTF(paths.symbols.c_str(), size, &merge);
  }
#ifdef IMGUI_USE_WCHAR32
  if (readable(paths.emoji.c_str())) {
    merge.GlyphRanges = kEmojiRanges;
    io.Fonts->AddFontFromFileTTF(paths.emoji.c_str(), size, &merge);
  }
#endif

  launcher_style_from_theme(th);
}

}  // namespace

// Starts from the dark defaults on every call and replaces the whole style at the end, so nothing
// from an earlier theme survives.
void launcher_style_from_theme(const launcher_theme *th) {
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  style.WindowPadding = ImVec2(th->gap_large, th->gap_large);
  style.WindowRounding = style.ChildRounding = th->window_rounding;
  style.ChildBorderSize = 1.0f;
  style.FramePadding = ImVec2(th->label_gap, th->gap);
  style.ItemSpacing = ImVec2(th->label_gap, th->gap);
  style.FrameRounding = style.GrabRounding = th->rounding;
  style.FrameBorderSize = 1.0f;
  style.FontSizeBase = th->font_size;
  ImVec4 *c = style.Colors;
  c[ImGuiCol_Text] = v4(th->text);
  c[ImGuiCol_TextDisabled] = v4(th->text_dim);
  c[ImGuiCol_WindowBg] = v4(th->window_bg);
  c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = v4(th->card_bg);
  c[ImGuiCol_Border] = c[ImGuiCol_ScrollbarGrab] = c[ImGuiCol_Separator] = v4(th->border);
  c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = v4(th->panel_fill);
  c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ScrollbarGrabHovered] =
      c[ImGuiCol_ButtonHovered] = c[ImGuiCol_Header] = c[ImGuiCol_HeaderHovered] =
          v4(th->panel_hover);
  c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = v4(th->highlight);
  c[ImGuiCol_TextLink] = v4(th->accent);
  c[ImGuiCol_NavCursor] = v4(th->focus);
  ImGui::GetStyle() = style;
}

namespace {

// Zeroed first so fields an event kind does not use read 0. Key up, mouse button up and every
// other type arrive as LAUNCHER_EV_OTHER.
launcher_capture_event capture_event_of(const SDL_Event &e) {
  launcher_capture_event c;
  memset(&c, 0, sizeof c);
  switch (e.type) {
    case SDL_EVENT_KEY_DOWN:
      c.kind = LAUNCHER_EV_KEY_DOWN;
      c.scancode = (int32_t)e.key.scancode;
      c.keycode = (int32_t)e.key.key;
      c.modifiers = (uint16_t)e.key.mod;
      c.repeat = e.key.repeat ? 1 : 0;
      break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      c.kind = LAUNCHER_EV_MOUSE_DOWN;
      c.mouse_button = e.button.button;
      break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      c.kind = LAUNCHER_EV_PAD_AXIS;
      c.pad_id = (int32_t)e.gaxis.which;
      c.axis = e.gaxis.axis;
      c.value = e.gaxis.value;
      break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
      c.kind = e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ? LAUNCHER_EV_PAD_DOWN : LAUNCHER_EV_PAD_UP;
      c.pad_id = (int32_t)e.gbutton.which;
      c.button = e.gbutton.button;
      break;
    default:
      c.kind = LAUNCHER_EV_OTHER;
  }
  return c;
}

void handle_event(launcher_window *w, launcher_model *m, const SDL_Event &e) {
  // The quit flag is set before the capture check, so closing the window works even while a
  // capture is running.
  if (e.type == SDL_EVENT_QUIT || e.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) w->quit_requested = 1;
  // During a capture, events go only to the capture. Dear ImGui never sees them, and they do not
  // mark a gamepad as used.
  if (launcher_capture_active(m)) {
    const launcher_capture_event c = capture_event_of(e);
    launcher_capture_handle(m, &c);
    return;
  }
  if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || e.type == SDL_EVENT_JOYSTICK_BUTTON_DOWN)
    g_launcher_gamepad_used = 1;
  ImGui_ImplSDL3_ProcessEvent(&e);
}

}  // namespace

// Returns the model's launcher_result. The loop runs until that result is nonzero or a quit is
// requested, and teardown happens after the loop.
int launcher_backend_run(launcher_window *w, launcher_model *m, const launcher_theme *theme) {
  launcher_boot_timing_mark("pnk:backend_run:begin");
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // No ini file, so window layout is neither read nor saved.
  io.IniFilename = NULL;
  g_launcher_gamepad_used = 0;
  const char *nav = getenv("ZPT_NAV_ALWAYS");
  if (nav && nav[0] == '1') io.ConfigNavCursorVisibleAlways = true;
  g_th = theme;
  Gl gl;
  const bool gl_ok = load_gl(&gl);
  ImGui_ImplSDL3_InitForOpenGL(w->sdl_window, w->gl_context);
  ImGui_ImplOpenGL3_Init("#version 330");
  launcher_boot_timing_mark("pnk:imgui_gl_ready");
  load_textures(m);
  launcher_boot_timing_mark("pnk:textures_loaded");
  FontPaths fonts = {launcher_asset_path("assets/fonts/LatoLatin-Regular.ttf"),
                     launcher_asset_path("assets/fonts/NotoSansJP-Subset.ttf"),
                     launcher_asset_path("assets/fonts/NotoSansSymbols2-Regular.ttf"),
                     launcher_asset_path("assets/fonts/OpenMoji-black-glyf.ttf")};
  launcher_debug_init();
  const char *smoke_text = getenv("ZPT_SMOKE_FRAMES");
  // A positive count ends the run with result 2 after that many passes. An unset or non-numeric
  // value gives 0, which means no limit.
  const long smoke_frames = smoke_text ? strtol(smoke_text, NULL, 10) : 0;
  const char *force_text = getenv("ZPT_FORCE_SCALE");
  // On only when the value parses as a number above 1.0.
  const bool force_scale = force_text && force_text[0] && strtod(force_text, NULL) > 1.0;

  // 0 means no fonts have been built yet, so the first pass builds them; this relies on the window
  // scale being nonzero.
  float fonts_scale = 0.0f;
  long passes = 0;
  bool first_swap = true;
  while (m->launcher_result == 0 && !w->quit_requested) {
    if (smoke_frames > 0) {
      if (passes >= smoke_frames) {
        m->launcher_result = 2;
        break;
      }
      passes++;
    }
    SDL_Event e;
    // Waits up to 16 ms for a first event, then drains the queue. A frame is drawn either way, so
    // an idle launcher still makes roughly 60 passes a second.
    if (SDL_WaitEventTimeout(&e, 16)) {
      handle_event(w, m, e);
      while (SDL_PollEvent(&e)) handle_event(w, m, e);
    }
    launcher_platform_refresh_metrics(w);
    if (w->scale != fonts_scale) {
      const bool first = fonts_scale == 0.0f;
      build_fonts_and_style(fonts, theme);
      fonts_scale = w->scale;
      if (first) launcher_boot_timing_mark("pnk:fonts_built");
    }
    // Devices are polled every pass, before the frame, so binds and capture upkeep see current
    // pads.
    g_launcher_pad_count = launcher_input_poll(g_launcher_pads, 8, m->motion_offered);
    launcher_binds_sync_psx_pad_sources(m, g_launcher_pads, g_launcher_pad_count);
    launcher_model_poll_prepare_disc(m);
    launcher_capture_upkeep(m);

    ImGui_ImplOpenGL3_NewFrame();
    // Re-decided every frame, because a capture can start or end between frames.
    if (g_launcher_gamepad_used && !launcher_capture_active(m))
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplSDL3_NewFrame();
    // Set after ImGui_ImplSDL3_NewFrame, which would otherwise overwrite these values with its own
    // measurements.
    if (force_scale) {
      io.DisplaySize = ImVec2((float)w->width, (float)w->height);
      io.DisplayFramebufferScale = ImVec2(w->scale, w->scale);
    }
    ImGui::NewFrame();
    launcher_draw_frame(m, theme, w->width);
    ImGui::Render();
    if (gl_ok) {
      // Clears to the theme's window background, so areas outside ImGui windows match it.
      gl.Viewport(0, 0, w->pixel_width, w->pixel_height);
      gl.ClearColor(theme->window_bg.r, theme->window_bg.g, theme->window_bg.b, theme->window_bg.a);
      gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    launcher_debug_step(w, m);
    launcher_platform_present(w);
    if (first_swap) {
      launcher_boot_timing_mark("pnk:first_swap");
      first_swap = false;
    }
  }

  // Textures are freed before the OpenGL backend shuts down, while the GL context is still in use.
  launcher_input_shutdown();
  free_textures();
  launcher_mod_editors_reset();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
  ImGui::DestroyContext();
  g_th = NULL;
  // A quit with no result counts as 2. Results 1 and 3 prepare the launch binds from the last pads
  // polled in the loop.
  if (w->quit_requested && m->launcher_result == 0) m->launcher_result = 2;
  else if (m->launcher_result == 1 || m->launcher_result == 3)
    launcher_binds_prepare_psx_launch(m, g_launcher_pads, g_launcher_pad_count);
  return m->launcher_result;
}

#else

// Built without SDL3 and Dear ImGui, there is no UI. An unset result becomes 2, and a null model
// also returns 2.
int launcher_backend_run(launcher_window *, launcher_model *m, const launcher_theme *) {
  if (m && m->launcher_result == 0) m->launcher_result = 2;
  return m ? m->launcher_result : 2;
}

#endif
