// The launcher's built-in file browser over a folder of 20,000 entries: one frame after the
// first, drawn by Dear ImGui without back ends. The folder is listed when it is entered; a frame
// draws the rows in view and reads nothing from the file system (the folder's modification time
// is looked at about once a second, which the counter shows per frame).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "imgui.h"
#include "launcher/app/launcher_app.h"

namespace {

void draw(launcher_model *m, const launcher_theme *th) {
  ImGuiIO &io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1100, 880);
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(760, 600));
  ImGui::Begin("browser", nullptr, ImGuiWindowFlags_NoDecoration);
  launcher_builtin_picker(m, th, 0);
  ImGui::End();
  ImGui::Render();
}

}  // namespace

static void BM_BrowserFrameLargeFolder(benchmark::State &state) {
  const int entries = (int)state.range(0);
  char folder[] = "/tmp/hovra_bench_browser_XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (int i = 0; i < entries; i++) {
    char name[64];
    // Mostly ROMs, some other files the patterns leave out, a few folders.
    if (i % 100 == 0) snprintf(name, sizeof name, "%s/folder_%05d", folder, i);
    else snprintf(name, sizeof name, "%s/game_%05d.%s", folder, i, i % 10 == 0 ? "txt" : "sfc");
    if (i % 100 == 0) mkdir(name, 0755);
    else if (FILE *f = fopen(name, "wb")) fclose(f);
  }
  ImGuiContext *ctx = ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  io.Fonts->AddFontDefault();
  launcher_theme theme;
  launcher_theme_for_console(NULL, &theme);
  g_th = &theme;
  launcher_style_from_theme(&theme);
  launcher_model *model = (launcher_model *)calloc(1, sizeof *model);
  launcher_model_init(model, nullptr, nullptr, nullptr);

  launcher_picker_reset();
  launcher_picker_state &s = g_launcher_picker;
  s.picker_open = 1;
  s.picker_pattern_count = 1;
  launcher_copy_text(s.picker_patterns[0], sizeof s.picker_patterns[0], "*.sfc");
  launcher_picker_set_folder(folder);
  draw(model, &theme);  // the first frame lists the folder
  state.counters["listed"] = (double)launcher_picker_shown_count();
  const long before = launcher_picker_fs_calls();
  for (auto _ : state) draw(model, &theme);
  state.counters["fs_calls_per_frame"] =
      (double)(launcher_picker_fs_calls() - before) / (double)state.iterations();

  launcher_picker_reset();
  free(model);
  g_th = nullptr;
  ImGui::DestroyContext(ctx);
  std::string rm = std::string("rm -rf '") + folder + "'";
  if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", folder);
}
BENCHMARK(BM_BrowserFrameLargeFolder)->Arg(20000)->Unit(benchmark::kMicrosecond);
