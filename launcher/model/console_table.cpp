// The constant console table and the choice of a row by the host's console name.
#include <string.h>

#include "launcher/model/launcher_model.h"

namespace {

// Indices run 0 to 23 in list order. kMapAllOrder in controls.cpp walks these 24 indices.
const launcher_button kPsxButtons[] = {
    {"Up", 0},           {"Down", 1},         {"Left", 2},          {"Right", 3},
    {"Triangle", 4},     {"Circle", 5},       {"Cross", 6},         {"Square", 7},
    {"L1", 8},           {"L2", 9},           {"R1", 10},           {"R2", 11},
    {"L3", 12},          {"R3", 13},          {"Start", 14},        {"Select", 15},
    {"L-Stick Up", 16},  {"L-Stick Down", 17}, {"L-Stick Left", 18}, {"L-Stick Right", 19},
    {"R-Stick Up", 20},  {"R-Stick Down", 21}, {"R-Stick Left", 22}, {"R-Stick Right", 23},
};
// These twelve labels match launcher_button_name's list. The NDS, Master System and Virtual Boy
// rows reuse this list.
const launcher_button kSnesButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},      {"B", 5},
    {"X", 6},  {"Y", 7},    {"L", 8},    {"R", 9},     {"Start", 10}, {"Select", 11},
};
// Face buttons come first here, so index 0 is A, not Up as in the other lists.
const launcher_button kN64Buttons[] = {
    {"A", 0},           {"B", 1},           {"Z", 2},           {"Start", 3},
    {"D-Pad Up", 4},    {"D-Pad Down", 5},  {"D-Pad Left", 6},  {"D-Pad Right", 7},
    {"L", 8},           {"R", 9},           {"C-Up", 10},       {"C-Down", 11},
    {"C-Left", 12},     {"C-Right", 13},    {"Stick Up", 14},   {"Stick Down", 15},
    {"Stick Left", 16}, {"Stick Right", 17},
};
const launcher_button kGenesisButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},  {"B", 5},
    {"C", 6},  {"Start", 7}, {"X", 8},   {"Y", 9},     {"Z", 10}, {"Mode", 11},
};
const launcher_button kGbaButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},
    {"B", 5},  {"L", 6},    {"R", 7},    {"Start", 8}, {"Select", 9},
};
const launcher_button kNesButtons[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3},
    {"A", 4},  {"B", 5},    {"Start", 6}, {"Select", 7},
};

// Only the Genesis row sets these. launcher_model_active_button_count then uses a matching mode's
// input count instead of button_count, so a mode can expose only the leading part of
// kGenesisButtons.
const launcher_pad_mode kGenesisPadModes[] = {
    {3, 8, "3-Button", nullptr},
    {6, 12, "6-Button", nullptr},
};

// Panel lists end with nullptr and carry no count field, so readers must stop at the null.
const char *const kPanelsGameController[] = {"game", "controller", nullptr};
const char *const kPanelsPsxDashboard[] = {"game", "controller", "save", nullptr};
const char *const kPanelsN64Dashboard[] = {"game", "controller", "tpak", nullptr};
const char *const kPanelsNdsDashboard[] = {"game", "controller", "identity", nullptr};
const char *const kPanelsVideoAudio[] = {"video", "audio", nullptr};
const char *const kPanelsVideoAudioHotkeys[] = {"video", "audio", "hotkeys", nullptr};
const char *const kPanelsPsxSettings[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
const char *const kPanelsGbaSettings[] = {"video", "audio", "system", "solar", "hotkeys", nullptr};
const char *const kPanelsNdsSettings[] = {"video", "audio", "input", nullptr};
const char *const kPanelsController[] = {"controller_config", nullptr};

// Screen kind arrays have no terminator. The rows pair them with COUNT in screen_kind_count.
const char *const kGbaScreenKinds[] = {"Raw", "Unlit", "Frontlit", "Backlit", "Classic"};
const char *const kGbScreenKinds[] = {
    "DMG",           "Game Boy Pocket",  "Game Boy Light",
    "Black & White", "Amber (Phosphor)", "Super Game Boy",
    "Super Game Boy (No Border)",
};
const char *const kNesRenderers[] = {"Software", "Hardware"};

// Pattern arrays have no terminator either; each row passes COUNT alongside. "*.bin" appears for
// PSX, Genesis and GBA, so a .bin file matches more than one row.
const char *const kPsxPatterns[] = {"*.cue", "*.bin", "*.car", "*.sbi"};
const char *const kSnesPatterns[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};
const char *const kN64Patterns[] = {"*.z64", "*.n64", "*.v64"};
const char *const kGenesisPatterns[] = {"*.bin", "*.md", "*.gen", "*.smd"};
const char *const kGbaPatterns[] = {"*.gba", "*.agb", "*.bin"};
const char *const kNesPatterns[] = {"*.nes"};
const char *const kGbPatterns[] = {"*.gb", "*.gbc", "*.sgb"};
const char *const kNdsPatterns[] = {"*.nds", "*.srl"};

// Gives a correct count only on a real array, never on a pointer. The result is cast to int32_t to
// match the count fields.
#define COUNT(a) (int32_t)(sizeof(a) / sizeof((a)[0]))

// Row builder: the fields every row sets, in table order.
constexpr launcher_console_desc row(const char *id, const char *name, const char *runtime_id,
                                    const char *noun, const launcher_button *buttons,
                                    int32_t button_count, const char *pad, int32_t max_players,
                                    int32_t layout, int32_t save_kind, int32_t save_slots,
                                    const char *const *dashboard, const char *const *settings,
                                    const char *const *patterns, int32_t pattern_count,
                                    const char *file_label, const char *brand) {
  // Value-initialized, so every field a row does not set starts zero or null. This covers pad
  // modes, screen kinds, is_disc and the flags.
  launcher_console_desc d{};
  d.id = id;
  d.display_name = name;
  d.runtime_id = runtime_id;
  d.media_noun = noun;
  d.buttons = buttons;
  d.button_count = button_count;
  d.pad_picture = pad;
  d.max_players = max_players;
  d.controller_layout = layout;
  d.save_kind = save_kind;
  d.save_slots = save_slots;
  d.dashboard_panels = dashboard;
  d.settings_panels = settings;
  // Every row gets the same controller-configuration panel list.
  d.controller_panels = kPanelsController;
  d.file_patterns = patterns;
  d.file_pattern_count = pattern_count;
  d.file_type_label = file_label;
  d.brand_picture = brand;
  // Key slots per input follow the layout in every row: psx and n64 2, snes and genesis 1.
  d.bind_slots = layout;
  return d;
}

// PSX has 8 players, layout 2 (two key slots), save kind 2 with 2 slots, and analog and digital
// pad pictures. It is the only row with is_disc set.
launcher_console_desc make_psx() {
  launcher_console_desc d = row("psx", "PLAYSTATION", "psx", "Disc", kPsxButtons,
                                COUNT(kPsxButtons), "pad.tga", 8, 2, 2, 2, kPanelsPsxDashboard,
                                kPanelsPsxSettings, kPsxPatterns, COUNT(kPsxPatterns),
                                "PlayStation disc / SBI (.cue/.bin/.car/.sbi)", "brand_psx.tga");
  d.pad_analog_picture = "pad_analog.tga";
  d.pad_digital_picture = "pad_digital.tga";
  d.is_disc = 1;
  return d;
}

// The brand picture is an empty string rather than nullptr, and a wordmark picture is used
// instead.
launcher_console_desc make_n64() {
  launcher_console_desc d = row("n64", "NINTENDO 64", "n64", "ROM", kN64Buttons,
                                COUNT(kN64Buttons), "pad_n64.tga", 4, 2, 1, 1, kPanelsN64Dashboard,
                                kPanelsVideoAudio, kN64Patterns, COUNT(kN64Patterns),
                                "N64 ROM (.z64 .n64 .v64)", "");
  d.wordmark_picture = "wordmark_n64.tga";
  return d;
}

// The only row with pad modes. This makes has_mode_list true in controls.cpp, which changes how
// pad modes are set and how buttons are counted.
launcher_console_desc make_genesis() {
  launcher_console_desc d =
      row("genesis", "SEGA GENESIS", "genesis", "ROM", kGenesisButtons, COUNT(kGenesisButtons),
          "pad_genesis.tga", 2, 1, 1, 1, kPanelsGameController, kPanelsVideoAudio,
          kGenesisPatterns, COUNT(kGenesisPatterns), "Sega Genesis ROM (.bin/.md/.gen/.smd)",
          "brand_genesis.tga");
  d.pad_modes = kGenesisPadModes;
  d.pad_mode_count = COUNT(kGenesisPadModes);
  d.ws_cells_capable = 1;
  return d;
}

// Single player, layout 0 (no key slots per bind_slots), and a null brand picture.
launcher_console_desc make_gba() {
  launcher_console_desc d = row("gba", "GAME BOY ADVANCE", "gba", "ROM", kGbaButtons,
                                COUNT(kGbaButtons), "pad_gba.tga", 1, 0, 1, 1,
                                kPanelsGameController, kPanelsGbaSettings, kGbaPatterns,
                                COUNT(kGbaPatterns), "Game Boy Advance ROM (.gba)", nullptr);
  d.screen_kind_names = kGbaScreenKinds;
  d.screen_kind_count = COUNT(kGbaScreenKinds);
  return d;
}

// Renderer labels are set without a count field. The audio card flag is also set here.
launcher_console_desc make_nes() {
  launcher_console_desc d = row("nes", "NINTENDO ENTERTAINMENT SYSTEM", "nes", "ROM", kNesButtons,
                                COUNT(kNesButtons), "pad_nes.tga", 2, 0, 1, 1,
                                kPanelsGameController, kPanelsVideoAudio, kNesPatterns,
                                COUNT(kNesPatterns), "NES ROM (.nes)", "brand_nes.tga");
  d.renderer_labels = kNesRenderers;
  d.audio_card_flag = 1;
  return d;
}

// Shared builder for both Game Boy rows. The runtime id equals the id, and the NES button list and
// Game Boy patterns are used.
launcher_console_desc make_gb(const char *id, const char *name, const char *pad,
                              const char *label, const char *brand) {
  launcher_console_desc d = row(id, name, id, "ROM", kNesButtons, COUNT(kNesButtons), pad, 1, 0,
                                1, 1, kPanelsGameController, kPanelsVideoAudio, kGbPatterns,
                                COUNT(kGbPatterns), label, brand);
  d.screen_kind_names = kGbScreenKinds;
  d.screen_kind_count = COUNT(kGbScreenKinds);
  return d;
}

// The SNES button list is reused, with save kind and save slots both 0.
launcher_console_desc make_nds() {
  launcher_console_desc d = row("nds", "NINTENDO DS", "nds", "ROM", kSnesButtons,
                                COUNT(kSnesButtons), "pad_nds.tga", 1, 0, 0, 0,
                                kPanelsNdsDashboard, kPanelsNdsSettings, kNdsPatterns,
                                COUNT(kNdsPatterns), "Nintendo DS ROM (.nds .srl)",
                                "brand_nds.tga");
  d.audio_card_flag = 1;
  return d;
}

// Row order must match the index enum below, since kNameChoices and the fallback in
// launcher_console_for_name index through it. SNES, Master System and Virtual Boy have a null
// runtime_id. The last two also have no file patterns and no file label.
const launcher_console_desc kConsoleTable[LAUNCHER_CONSOLE_COUNT] = {
    make_psx(),
    row("snes", "SUPER NINTENDO", nullptr, "ROM", kSnesButtons, COUNT(kSnesButtons), "pad.tga", 2,
        1, 1, 1, kPanelsGameController, kPanelsVideoAudioHotkeys, kSnesPatterns,
        COUNT(kSnesPatterns), "SNES ROM (.sfc .smc .fig .swc)", nullptr),
    make_n64(),
    make_genesis(),
    make_gba(),
    make_nes(),
    make_gb("gbc", "GAME BOY COLOR", "pad_gbc.tga", "Game Boy Color ROM (.gbc/.gb)",
            "brand_gbc.tga"),
    make_gb("gb", "GAME BOY", "pad_gb.tga", "Game Boy ROM (.gb/.gbc)", "brand_gb.tga"),
    make_nds(),
    row("smsgg", "MASTER SYSTEM", nullptr, "ROM", kSnesButtons, COUNT(kSnesButtons), "pad.tga", 2,
        0, 0, 0, kPanelsGameController, kPanelsVideoAudioHotkeys, nullptr, 0, nullptr, nullptr),
    row("vb", "VIRTUAL BOY", nullptr, "ROM", kSnesButtons, COUNT(kSnesButtons), "pad.tga", 2, 0,
        0, 0, kPanelsGameController, kPanelsVideoAudioHotkeys, nullptr, 0, nullptr, nullptr),
};

// Row indices in table order. Adding or moving a row in kConsoleTable requires moving the matching
// entry here.
enum { kPsx, kSnes, kN64, kGenesis, kGba, kNes, kGbc, kGb, kNds, kSmsgg, kVb };

struct NameChoice {
  const char *name;
  int row;
};

// Whole display names a host may give, and the row each picks.
const NameChoice kNameChoices[] = {
    {"GENESIS", kGenesis},
    {"SEGA GENESIS", kGenesis},
    {"GAME BOY ADVANCE", kGba},
    {"NINTENDO 64", kN64},
    {"PLAYSTATION", kPsx},
    {"SUPER NINTENDO", kSnes},
    {"NINTENDO ENTERTAINMENT SYSTEM", kNes},
    {"NINTENDO", kNes},
    {"GAME BOY COLOR", kGbc},
    {"GAME BOY", kGb},
    {"NINTENDO DS", kNds},
    {"MASTER SYSTEM", kSmsgg},
    {"VIRTUAL BOY", kVb},
};

}  // namespace

// The returned array holds LAUNCHER_CONSOLE_COUNT rows.
const launcher_console_desc *launcher_console_table(void) { return kConsoleTable; }

// Linear search comparing ids with strcmp. A null or unknown id gives nullptr.
const launcher_console_desc *launcher_console_by_id(const char *id) {
  if (!id) return nullptr;
  for (const launcher_console_desc &d : kConsoleTable)
    if (strcmp(d.id, id) == 0) return &d;
  return nullptr;
}

// Compares whole names with launcher_str_ieq, and the first listed match wins, so "NINTENDO" alone
// picks NES. A null, empty or unknown name falls back to PSX when psx_hint is nonzero and to SNES
// otherwise, so the result is never null.
const launcher_console_desc *launcher_console_for_name(const char *console_name, int psx_hint) {
  if (console_name && *console_name) {
    for (const NameChoice &c : kNameChoices)
      if (launcher_str_ieq(console_name, c.name)) return &kConsoleTable[c.row];
  }
  return &kConsoleTable[psx_hint ? kPsx : kSnes];
}
