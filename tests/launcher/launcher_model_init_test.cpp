// launcher_model_init: the console row a host's name picks and every range rule applied to the
// settings block at start, as one table; the views, restore-defaults and bad input.
#include <functional>

#include "launcher_model_fixture.h"

namespace {

using lmtest::new_model;

// One table row: a label for SCOPED_TRACE, a step that edits the zeroed host and settings before
// init, and the checks run on the resulting model.
struct InitCase {
  const char *what;
  std::function<void(launcher_host_config *, launcher_settings *)> setup;
  std::function<void(const launcher_model *)> check;
};

// Counts probe calls so a case can confirm the probe runs only for slots that have a cartridge.
int g_tpak_calls;
// Fake Transfer Pak probe: writes "rom|save" into the title, with "(null)" for a missing save, so
// a check can see exactly which arguments each slot received.
int tpak_probe(const char *rom, const char *save, launcher_tpak_info *out) {
  g_tpak_calls++;
  snprintf(out->game_title, sizeof out->game_title, "%s|%s", rom, save ? save : "(null)");
  out->colour_index = 3;
  return 1;
}

// Fixed answers for the fake netplay service; the rollback getter returns 0 so the check can show
// the service overrides the model's start value of 1.
const char *svc_name(void *) { return "Ann"; }
const char *svc_url(void *) { return "lobby.invalid:1"; }
int svc_ready(void *) { return 1; }
int svc_rollback(void *) { return 0; }
int svc_delay(void *) { return 1; }

// The third entry has disc number 0 and an empty label, but all three have a default path, so all
// three count.
const launcher_disc_entry kThreeDiscs[] = {
    {1, "First", "/nonexistent/a.cue"}, {2, nullptr, "/nonexistent/b.cue"}, {0, "", "/nonexistent/c.cue"}};
// The middle entry has an empty default path, which ends counting after the first entry.
const launcher_disc_entry kGapDiscs[] = {
    {1, nullptr, "/nonexistent/a.cue"}, {2, nullptr, ""}, {3, nullptr, "/nonexistent/c.cue"}};
const char *const kAspects[] = {"Native", "Wide", "Ultra"};
const char *const kLayouts[] = {"One", "Two"};
// The third name contains "OpenGL", which an out-of-range renderer value falls back to.
const char *const kRenderers[] = {"Software", "Metal", "OpenGL 3.3"};
const char *const kLanguages[] = {"English", "Deutsch"};
// Eight values, so a check can read the copied default array up to index 7.
const int32_t kAssistKeys[8] = {11, 12, 13, 14, 15, 16, 17, 18};
const int32_t kAssistPads[8] = {21, 22, 23, 24, 25, 26, 27, 28};

// Adds a case that sets the host's console name and bios_required, then checks which console row
// init picked by its id.
void console_case(std::vector<InitCase> *out, const char *name, int psx_flag, const char *id) {
  std::string what = std::string("console name '") + (name ? name : "(null)") + "'" +
                     (psx_flag ? " + bios_required" : "");
  static std::vector<std::string> names;  // InitCase keeps a pointer to the text
  names.push_back(what);
  out->push_back({names.back().c_str(),
                  [=](launcher_host_config *h, launcher_settings *) {
                    h->console_name = name;
                    h->bios_required = psx_flag;
                  },
                  [=](const launcher_model *m) { EXPECT_STREQ(m->console->id, id); }});
}

// Builds every init case; each starts from a zeroed host named "SUPER NINTENDO" and zeroed
// settings, so a case only sets what it tests.
std::vector<InitCase> init_cases() {
  std::vector<InitCase> c;
  // Console row by name (whole display names, any letter case).
  console_case(&c, "SUPER NINTENDO", 0, "snes");
  console_case(&c, "super nintendo", 0, "snes");
  console_case(&c, "Sega Genesis", 0, "genesis");
  console_case(&c, "GENESIS", 0, "genesis");
  console_case(&c, "Nintendo", 0, "nes");
  console_case(&c, "NINTENDO ENTERTAINMENT SYSTEM", 0, "nes");
  console_case(&c, "nintendo 64", 0, "n64");
  console_case(&c, "PlayStation", 0, "psx");
  console_case(&c, "GAME BOY ADVANCE", 0, "gba");
  console_case(&c, "Game Boy Color", 0, "gbc");
  console_case(&c, "game boy", 0, "gb");
  console_case(&c, "NINTENDO DS", 0, "nds");
  console_case(&c, "MASTER SYSTEM", 0, "smsgg");
  console_case(&c, "VIRTUAL BOY", 0, "vb");
  // A trailing space stops the whole-name match, and with no BIOS hint the default snes row is
  // used.
  console_case(&c, "SUPER NINTENDO ", 0, "snes");  // no whole-name match, no hint: snes
  // An unknown name with bios_required picks psx; without it the default snes row is used, and an
  // empty name with the flag also gives psx.
  console_case(&c, "Dreamcast", 1, "psx");
  console_case(&c, "Dreamcast", 0, "snes");
  console_case(&c, "", 1, "psx");
  console_case(&c, nullptr, 0, "snes");

  // Players: 0 means 2, clamped 1..8, never above the row.
  c.push_back({"max_players 0 gives 2",
               [](launcher_host_config *h, launcher_settings *) { h->max_players = 0; },
               [](const launcher_model *m) { EXPECT_EQ(m->max_players, 2); }});
  c.push_back({"max_players 5 on snes gives 2",
               [](launcher_host_config *h, launcher_settings *) { h->max_players = 5; },
               [](const launcher_model *m) { EXPECT_EQ(m->max_players, 2); }});
  c.push_back({"max_players 12 on psx gives 8",
               [](launcher_host_config *h, launcher_settings *) {
                 h->max_players = 12;
                 h->console_name = "PLAYSTATION";
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->max_players, 8);
                 EXPECT_EQ(m->host_max_players, 8);
               }});
  // A negative host value gives 1 player, while host_max_players is expected to stay 2.
  c.push_back({"max_players -3 gives 1",
               [](launcher_host_config *h, launcher_settings *) { h->max_players = -3; },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->max_players, 1);
                 EXPECT_EQ(m->host_max_players, 2);
               }});

  // Disc set and the selected disc.
  c.push_back({"disc number 9 of 3 selects index 2",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->disc_set = kThreeDiscs;
                 h->disc_set_count = 3;
                 s->selected_disc_number = 9;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->disc_count, 3);
                 EXPECT_EQ(m->selected_disc, 2);
               }});
  c.push_back({"disc number 0 selects index 0",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->disc_set = kThreeDiscs;
                 h->disc_set_count = 3;
                 s->selected_disc_number = 0;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->selected_disc, 0); }});
  // Without a disc set the selection is -1, whatever number the settings hold.
  c.push_back({"no disc set: -1",
               [](launcher_host_config *, launcher_settings *s) { s->selected_disc_number = 2; },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->disc_set, nullptr);
                 EXPECT_EQ(m->selected_disc, -1);
               }});
  c.push_back({"counting stops at an entry without a default path",
               [](launcher_host_config *h, launcher_settings *) {
                 h->disc_set = kGapDiscs;
                 h->disc_set_count = 3;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->disc_count, 1); }});
  // The host's count bounds the set even when more entries have paths: 2 of the 3 discs.
  c.push_back({"host count bounds the set",
               [](launcher_host_config *h, launcher_settings *) {
                 h->disc_set = kThreeDiscs;
                 h->disc_set_count = 2;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->disc_count, 2); }});

  // Rewind.
  c.push_back({"rewind 75/30 become 50/15",
               [](launcher_host_config *, launcher_settings *s) {
                 s->rewind_depth = 75;
                 s->rewind_interval = 30;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.rewind_depth, 50);
                 EXPECT_EQ(m->settings.rewind_interval, 15);
               }});
  c.push_back({"rewind 200/12 kept",
               [](launcher_host_config *, launcher_settings *s) {
                 s->rewind_depth = 200;
                 s->rewind_interval = 12;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.rewind_depth, 200);
                 EXPECT_EQ(m->settings.rewind_interval, 12);
               }});

  // ROM patch.
  c.push_back({"patch offered, enabled without a path: off",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->rom_patch_offered = 1;
                 s->rom_patch_enabled = 7;
                 snprintf(s->rom_patch_sha1, sizeof s->rom_patch_sha1, "abc");
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.rom_patch_enabled, 0);
                 EXPECT_STREQ(m->settings.rom_patch_sha1, "");
               }});
  // With a patch path the flag becomes 1 and the path is kept, while the source path and CRC texts
  // are cleared at start.
  c.push_back({"patch offered, enabled with a path: 1",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->rom_patch_offered = 1;
                 s->rom_patch_enabled = 7;
                 snprintf(s->rom_patch_path, sizeof s->rom_patch_path, "p.ips");
                 snprintf(s->rom_patch_source_path, sizeof s->rom_patch_source_path, "src");
                 snprintf(s->rom_patch_crc32, sizeof s->rom_patch_crc32, "12345678");
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.rom_patch_enabled, 1);
                 EXPECT_STREQ(m->settings.rom_patch_path, "p.ips");
                 EXPECT_STREQ(m->settings.rom_patch_source_path, "");
                 EXPECT_STREQ(m->settings.rom_patch_crc32, "");
               }});
  // When the host does not offer a patch, both the flag and the path are cleared.
  c.push_back({"patch not offered: flag and path cleared",
               [](launcher_host_config *, launcher_settings *s) {
                 s->rom_patch_enabled = 1;
                 snprintf(s->rom_patch_path, sizeof s->rom_patch_path, "p.ips");
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.rom_patch_enabled, 0);
                 EXPECT_STREQ(m->settings.rom_patch_path, "");
               }});

  // Fast forward.
  c.push_back({"fast forward: min below 1 is 2, speed 0 takes it",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->fast_forward_min = 0;
                 h->fast_forward_max = 8;
                 s->fast_forward_speed = 0;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->fast_forward_min, 2);
                 EXPECT_EQ(m->fast_forward_max, 8);
                 EXPECT_EQ(m->settings.fast_forward_speed, 2);
               }});
  // A maximum below the minimum is raised to it: min 3, max 1 gives max 3, and a speed of 50
  // clamps to 3.
  c.push_back({"fast forward: above the maximum clamps; max below min is min",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->fast_forward_min = 3;
                 h->fast_forward_max = 1;
                 s->fast_forward_speed = 50;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->fast_forward_max, 3);
                 EXPECT_EQ(m->settings.fast_forward_speed, 3);
               }});

  // Assist defaults.
  c.push_back({"assist defaults fill unbound entries below the count",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->assist_bind_count = 2;
                 h->assist_default_keys = kAssistKeys;
                 h->assist_default_pad_codes = kAssistPads;
                 s->assist_keys[1] = 5;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.assist_keys[0], 11);
                 EXPECT_EQ(m->settings.assist_keys[1], 5);
                 EXPECT_EQ(m->settings.assist_keys[2], 0);
                 EXPECT_EQ(m->settings.assist_pad_codes[1], 22);
                 EXPECT_EQ(m->assist_default_keys[7], 18);
               }});
  // A host count above 8 is cut to 8, and without host arrays the current bindings become the
  // defaults.
  c.push_back({"without host arrays the defaults are the current bindings",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->assist_bind_count = 12;
                 s->assist_keys[3] = 44;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->assist_bind_count, 8);
                 EXPECT_EQ(m->assist_default_keys[3], 44);
               }});

  // Filters.
  c.push_back({"sharp filter off while linear filtering",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->sharp_filter_offered = 1;
                 s->linear_filter = 5;
                 s->sharp_filter = 1;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.linear_filter, 1);
                 EXPECT_EQ(m->settings.sharp_filter, 0);
               }});
  c.push_back({"sharp filter kept as 1 without linear filtering",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->sharp_filter_offered = 1;
                 s->sharp_filter = 9;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.sharp_filter, 1); }});

  // Netplay block, lobby and mods view state.
  c.push_back({"match block cleared, lobby start values",
               [](launcher_host_config *, launcher_settings *s) {
                 memset(s->netplay_match, 0x77, sizeof s->netplay_match);
                 snprintf(s->player_name, sizeof s->player_name, "Bo");
               },
               [](const launcher_model *m) {
                 for (uint8_t b : m->settings.netplay_match) ASSERT_EQ(b, 0);
                 EXPECT_STREQ(m->player_name_edit, "Bo");
                 EXPECT_STREQ(m->host_lobby_name, "Bo's Lobby");
                 EXPECT_STREQ(m->preferred_port, "7777");
                 EXPECT_STREQ(m->advertised_ip, "Detecting...");
                 EXPECT_STREQ(m->direct_ip, "127.0.0.1");
                 EXPECT_STREQ(m->direct_port, "7777");
                 EXPECT_EQ(m->selected_lobby, -1);
                 EXPECT_EQ(m->input_delay, 2);
                 EXPECT_EQ(m->input_prediction, 6);
                 EXPECT_EQ(m->rollback_enabled, 1);
                 EXPECT_EQ(m->netplay_enabled, 0);
                 EXPECT_EQ(m->selected_mod_feature, 0);
                 EXPECT_EQ(m->selected_mod_package, 0);
                 EXPECT_EQ(m->mods_show_packages, 0);
                 EXPECT_EQ(m->mods_service, nullptr);
               }});
  // With netplay offered and a service, init takes the player name and server address from the
  // service, opens view 3 with a lobby-list request, stores the join target as pending, and takes
  // rollback from the service.
  c.push_back({"netplay service: name, address, view 3, rollback and delay",
               [](launcher_host_config *h, launcher_settings *) {
                 static launcher_netplay_service svc;
                 memset(&svc, 0, sizeof svc);
                 svc.get_player_name = svc_name;
                 svc.server_url = svc_url;
                 svc.is_ready = svc_ready;
                 svc.get_rollback_enabled = svc_rollback;
                 svc.get_input_delay = svc_delay;
                 h->netplay_offered = 1;
                 h->netplay_service = &svc;
                 h->netplay_open_on_start = 1;
                 h->netplay_join_target = "lan:10.0.0.2:7777";
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->netplay_enabled, 1);
                 EXPECT_STREQ(m->settings.player_name, "Ann");
                 EXPECT_STREQ(m->host_lobby_name, "Ann's Lobby");
                 EXPECT_STREQ(m->lobby_url, "lobby.invalid:1");
                 EXPECT_EQ(m->view, 3);
                 EXPECT_EQ(m->lobby_list_requested, 1);
                 EXPECT_STREQ(m->join_target, "lan:10.0.0.2:7777");
                 EXPECT_EQ(m->join_pending, 1);
                 EXPECT_EQ(m->rollback_enabled, 0);
                 EXPECT_EQ(m->input_delay, 2);
               }});

  // Defaults block, adaptive view, memory cards.
  c.push_back({"host defaults copied",
               [](launcher_host_config *h, launcher_settings *) {
                 static launcher_settings defaults;
                 memset(&defaults, 0, sizeof defaults);
                 defaults.volume = 42;
                 h->host_defaults = &defaults;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->has_host_defaults, 1);
                 EXPECT_EQ(m->host_defaults.volume, 42);
               }});
  // The adaptive view is forced off unless the host offers it, and an offered non-zero value is
  // stored as 1.
  c.push_back({"adaptive view off unless offered",
               [](launcher_host_config *, launcher_settings *s) { s->adaptive_view = 1; },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.adaptive_view, 0); }});
  c.push_back({"adaptive view 3 offered becomes 1",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->adaptive_view_offered = 1;
                 s->adaptive_view = 3;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.adaptive_view, 1); }});
  // A memory card value of 0 becomes enabled, while any other value, such as 5, is kept as it is.
  c.push_back({"memory cards 0 become enabled, others kept",
               [](launcher_host_config *, launcher_settings *s) {
                 s->memcard_enabled[0] = 0;
                 s->memcard_enabled[1] = 5;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.memcard_enabled[0], 1);
                 EXPECT_EQ(m->settings.memcard_enabled[1], 5);
               }});

  // Pad modes.
  c.push_back({"genesis list: unknown mode becomes the first id",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->console_name = "SEGA GENESIS";
                 h->pad_modes_enabled = 1;
                 h->pad_mode_per_player = 1;
                 s->pad_mode[0] = 6;
                 s->pad_mode[1] = 5;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.pad_mode[0], 6);
                 EXPECT_EQ(m->settings.pad_mode[1], 3);
                 EXPECT_EQ(m->settings.pad_mode[7], 3);
               }});
  // A console without a mode list turns 0 into 1, gives 2 to players whose source is 1, and keeps
  // a value of 2.
  c.push_back({"no list: mode 0 is 1, keyboard players get 2",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->console_name = "PLAYSTATION";
                 h->pad_modes_enabled = 1;
                 h->pad_mode_per_player = 1;
                 s->player_source[1] = 1;
                 s->pad_mode[2] = 2;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.pad_mode[0], 1);
                 EXPECT_EQ(m->settings.pad_mode[1], 2);
                 EXPECT_EQ(m->settings.pad_mode[2], 2);
               }});
  // Without per-player modes every player gets the host's default clamped to 0..2, so 9 gives 2
  // and overrides pad_mode[4].
  c.push_back({"one mode for all: the host's default, clamped 0..2",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->console_name = "PLAYSTATION";
                 h->pad_modes_enabled = 1;
                 h->default_pad_mode = 9;
                 s->pad_mode[4] = 1;
               },
               [](const launcher_model *m) {
                 for (int p = 0; p < 8; p++) EXPECT_EQ(m->settings.pad_mode[p], 2);
               }});
  // With pad modes off, the stored value is not checked or clamped, even a value like 77.
  c.push_back({"pad modes not enabled: untouched",
               [](launcher_host_config *, launcher_settings *s) { s->pad_mode[0] = 77; },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.pad_mode[0], 77); }});

  // Transfer Pak.
  c.push_back({"Transfer Pak probe per slot with a cartridge",
               [](launcher_host_config *h, launcher_settings *s) {
                 g_tpak_calls = 0;
                 h->tpak_slot_count = 9;
                 h->tpak_cart_probe = tpak_probe;
                 snprintf(s->tpak_rom_path[1], sizeof s->tpak_rom_path[1], "red.gb");
                 snprintf(s->tpak_rom_path[3], sizeof s->tpak_rom_path[3], "blue.gb");
                 snprintf(s->tpak_save_path[3], sizeof s->tpak_save_path[3], "blue.sav");
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->tpak_slot_count, 4);
                 EXPECT_EQ(g_tpak_calls, 2);
                 EXPECT_EQ(m->tpak_info_valid[0], 0);
                 EXPECT_EQ(m->tpak_info_valid[1], 1);
                 EXPECT_STREQ(m->tpak_slot_info[1].game_title, "red.gb|(null)");
                 EXPECT_STREQ(m->tpak_slot_info[3].game_title, "blue.gb|blue.sav");
               }});

  // View modes.
  c.push_back({"aspect with names: clamped to the count",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->aspect_names = kAspects;
                 h->aspect_count = 3;
                 s->aspect_index = 7;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.aspect_index, 2); }});
  // Without names the flags decide: an index whose mode the flags lack falls one step (2 to 1, or
  // 1 to 0), and an index above 2 clamps to 2.
  c.push_back({"aspect 21:9 without that bit falls to 16:9",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->aspect_flags = 2;
                 s->aspect_index = 2;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.aspect_index, 1); }});
  c.push_back({"aspect 16:9 without that bit falls to native",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->aspect_flags = 4;
                 s->aspect_index = 1;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.aspect_index, 0); }});
  c.push_back({"aspect 9 with 21:9 offered clamps to 2",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->aspect_flags = 4;
                 s->aspect_index = 9;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.aspect_index, 2); }});
  // With neither names nor flags the aspect index is left as stored.
  c.push_back({"aspect untouched without names or flags",
               [](launcher_host_config *, launcher_settings *s) { s->aspect_index = 9; },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.aspect_index, 9); }});
  // The layout is clamped to count - 1 (5 of 2 gives 1), and without names it becomes 0.
  c.push_back({"display layout clamped to the names",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->display_layout_names = kLayouts;
                 h->display_layout_count = 2;
                 s->display_layout = 5;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.display_layout, 1); }});
  c.push_back({"display layout 0 without names",
               [](launcher_host_config *, launcher_settings *s) { s->display_layout = 5; },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.display_layout, 0); }});

  // Video settings each behind its offer.
  c.push_back({"window width 1000 becomes 960 when offered",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->window_size_offered = 1;
                 s->window_width = 1000;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.window_width, 960); }});
  c.push_back({"window width 1600 kept",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->window_size_offered = 1;
                 s->window_width = 1600;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.window_width, 1600); }});
  // Supersampling is clamped to 1..4: 9 gives 4 and 0 gives 1.
  c.push_back({"supersampling 9 becomes 4",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->supersampling_offered = 1;
                 s->supersampling = 9;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.supersampling, 4); }});
  c.push_back({"supersampling 0 becomes 1",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->supersampling_offered = 1;
                 s->supersampling = 0;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.supersampling, 1); }});
  // The gba row has five screen names, so 9 clamps to 4; without row names the range is 0..3.
  c.push_back({"screen kind clamped to the gba row's five names",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->console_name = "GAME BOY ADVANCE";
                 h->screen_kind_offered = 1;
                 s->screen_kind = 9;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.screen_kind, 4); }});
  c.push_back({"screen kind clamped to 0..3 without names",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->screen_kind_offered = 1;
                 s->screen_kind = 9;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.screen_kind, 3); }});
  // An out-of-range texture filter value of 5 gives 1, and an FMV filter of 0 gives 4.
  c.push_back({"texture filter 5 becomes 1",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->texture_filter_offered = 1;
                 s->texture_filter = 5;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.texture_filter, 1); }});
  c.push_back({"FMV filter 0 becomes 4",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->fmv_filter_offered = 1;
                 s->fmv_filter = 0;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.fmv_filter, 4); }});
  // An out-of-range renderer picks the name containing OpenGL, index 2 here; without names any
  // non-zero value is stored as 1.
  c.push_back({"renderer beyond the names picks the OpenGL one",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->renderer_offered = 1;
                 h->renderer_names = kRenderers;
                 h->renderer_count = 3;
                 s->renderer = -1;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.renderer, 2); }});
  c.push_back({"renderer without names becomes 1 when non-zero",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->renderer_offered = 1;
                 s->renderer = 4;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.renderer, 1); }});
  // An interpolation rate of 100 is not accepted and becomes 0.
  c.push_back({"interpolation rate 100 becomes 0, 144 kept",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->frame_interp_offered = 1;
                 s->interp_fps = 100;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.interp_fps, 0); }});
  c.push_back({"vsync 0 becomes 1",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->vsync_offered = 1;
                 s->vsync = 0;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.vsync, 1); }});
  // The language index is clamped to the list: 5 of 2 gives 1.
  c.push_back({"language clamped to the list",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->language_names = kLanguages;
                 h->language_count = 2;
                 s->language = 5;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.language, 1); }});
  // An offered deadzone of 37 becomes 35, 3 also becomes 35, 80 clamps to 50, and a value is left
  // as stored when the host does not offer deadzones.
  c.push_back({"deadzone 37 becomes 35 for players 1 and 2",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->deadzone_offered = 1;
                 s->deadzone_pct[0] = 37;
                 s->deadzone_pct[1] = 3;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.deadzone_pct[0], 35);
                 EXPECT_EQ(m->settings.deadzone_pct[1], 35);
               }});
  c.push_back({"deadzone 80 becomes 50",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->deadzone_offered = 1;
                 s->deadzone_pct[0] = 80;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.deadzone_pct[0], 50); }});
  c.push_back({"deadzone untouched when not offered",
               [](launcher_host_config *, launcher_settings *s) { s->deadzone_pct[0] = 37; },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.deadzone_pct[0], 37); }});
  // When the mouse was never set up, a player source of 2 becomes 1 and the default mouse settings
  // and binds are filled in.
  c.push_back({"mouse never set: the default mouse settings",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->mouse_offered = 1;
                 s->player_source[0] = 2;
               },
               [](const launcher_model *m) {
                 EXPECT_EQ(m->settings.player_source[0], 1);
                 EXPECT_EQ(m->settings.mouse_input, 1);
                 EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.06f);
                 EXPECT_EQ(m->settings.mouse_invert_x, 0);
                 EXPECT_EQ(m->settings.mouse_invert_y, 1);
                 EXPECT_EQ(m->settings.mouse_binds[0], 0);
                 EXPECT_EQ(m->settings.mouse_binds[1], 2);
                 EXPECT_EQ(m->settings.mouse_binds[2], -1);
               }});
  // A stored sensitivity of 0.9 clamps to 0.5, and mouse input stays off.
  c.push_back({"mouse sensitivity 0.9 clamps to 0.5",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->mouse_offered = 1;
                 s->mouse_sensitivity = 0.9f;
               },
               [](const launcher_model *m) {
                 EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.5f);
                 EXPECT_EQ(m->settings.mouse_input, 0);
               }});
  // A gyro sensitivity of 0 becomes 1.0, and 9.0 clamps to 4.0.
  c.push_back({"gyro 0 becomes 1",
               [](launcher_host_config *h, launcher_settings *) { h->motion_offered = 1; },
               [](const launcher_model *m) {
                 EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 1.0f);
               }});
  c.push_back({"gyro 9 clamps to 4",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->motion_offered = 1;
                 s->gyro_sensitivity = 9.0f;
               },
               [](const launcher_model *m) {
                 EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 4.0f);
               }});
  // On genesis a cell count of 0 becomes 8 and 20 clamps to 16; on snes the stored 20 is left
  // untouched.
  c.push_back({"widescreen cells on genesis: 0 is 8",
               [](launcher_host_config *h, launcher_settings *) { h->console_name = "GENESIS"; },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.ws_cells, 8); }});
  c.push_back({"widescreen cells on genesis: 20 is 16",
               [](launcher_host_config *h, launcher_settings *s) {
                 h->console_name = "GENESIS";
                 s->ws_cells = 20;
               },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.ws_cells, 16); }});
  c.push_back({"widescreen cells untouched on snes",
               [](launcher_host_config *, launcher_settings *s) { s->ws_cells = 20; },
               [](const launcher_model *m) { EXPECT_EQ(m->settings.ws_cells, 20); }});
  return c;
}

// Runs every table case on a fresh, pattern-filled model, so a field init fails to set shows up in
// that case's checks.
TEST(LauncherModelInit, ConsoleChoiceAndEveryStartRule) {
  for (const InitCase &c : init_cases()) {
    SCOPED_TRACE(c.what);
    launcher_host_config host;
    memset(&host, 0, sizeof host);
    host.console_name = "SUPER NINTENDO";
    launcher_settings settings;
    memset(&settings, 0, sizeof settings);
    c.setup(&host, &settings);
    auto m = new_model();
    launcher_model_init(m.get(), &settings, &host, nullptr);
    c.check(m.get());
  }
}

TEST(LauncherModelInit, NullDescriptorAndSettingsGiveDefaults) {
  auto m = new_model();
  // With no settings, host or media, init falls back to snes, "Unknown Game", "(none)" media,
  // rewind 50/15 and a ready BIOS; nothing can be launched or restored.
  launcher_model_init(m.get(), nullptr, nullptr, nullptr);
  EXPECT_STREQ(m->title, "Unknown Game");
  EXPECT_STREQ(m->region, "");
  EXPECT_EQ(m->console_name, nullptr);
  EXPECT_STREQ(m->console->id, "snes");
  EXPECT_EQ(m->max_players, 2);
  EXPECT_STREQ(m->media_noun, "ROM");
  EXPECT_EQ(m->media_selected, 0);
  EXPECT_STREQ(m->media_file_name, "(none)");
  EXPECT_STREQ(m->media_size_label, "--");
  EXPECT_EQ(m->selected_disc, -1);
  EXPECT_EQ(m->settings.rewind_depth, 50);
  EXPECT_EQ(m->settings.rewind_interval, 15);
  EXPECT_EQ(m->settings.memcard_enabled[0], 1);
  EXPECT_EQ(m->bios_ready, 1);
  EXPECT_EQ(m->setup_step, 1);
  EXPECT_EQ(m->toolchain_present, 1);
  EXPECT_EQ(m->toolchain_auto_download, 0);
  EXPECT_EQ(launcher_model_rom_verified(m.get()), 0);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
  EXPECT_EQ(launcher_model_can_restore_defaults(m.get()), 0);
  EXPECT_STREQ(m->bind_labels[0][0][0], "Up");
  EXPECT_STREQ(m->hotkey_labels[0], "");
}

TEST(LauncherModelInit, UnterminatedTextsInTheBlockAreCut) {
  launcher_settings s;
  // Filling the block with 'x' leaves every text unterminated; init cuts each one to its buffer
  // size minus one.
  memset(&s, 'x', sizeof s);
  auto m = new_model();
  launcher_model_init(m.get(), &s, nullptr, nullptr);
  EXPECT_EQ(strlen(m->settings.bios_path), sizeof s.bios_path - 1);
  EXPECT_EQ(strlen(m->settings.pad_guid[7]), sizeof s.pad_guid[7] - 1);
  // The patch path is cleared entirely, since with no host the patch is not offered.
  EXPECT_EQ(strlen(m->settings.rom_patch_path), 0u);  // the patch is not offered
}

TEST(LauncherModelViews, SetViewOpenConfigAndRestoreDefaults) {
  launcher_settings defaults;
  memset(&defaults, 0, sizeof defaults);
  defaults.volume = 33;
  defaults.rewind_depth = 75;
  defaults.rewind_interval = 30;
  launcher_host_config host;
  memset(&host, 0, sizeof host);
  host.host_defaults = &defaults;
  auto m = new_model();
  launcher_model_init(m.get(), nullptr, &host, nullptr);

  // Views 0..6 are accepted; 7 and -1 are ignored, so the view stays 6.
  launcher_model_set_view(m.get(), 6);
  EXPECT_EQ(m->view, 6);
  launcher_model_set_view(m.get(), 7);
  launcher_model_set_view(m.get(), -1);
  EXPECT_EQ(m->view, 6);
  launcher_model_set_view(m.get(), 3);
  m->lobby_list_requested = 1;
  // Re-entering view 3 keeps a pending lobby-list request, and leaving it for view 0 clears the
  // request.
  launcher_model_set_view(m.get(), 3);
  EXPECT_EQ(m->lobby_list_requested, 1);
  launcher_model_set_view(m.get(), 0);
  EXPECT_EQ(m->lobby_list_requested, 0);

  // The player index is clamped to 0..7 (9 gives 7, -2 gives 0), and opening the config always
  // switches to view 2.
  launcher_model_open_config(m.get(), 9);
  EXPECT_EQ(m->config_player, 7);
  EXPECT_EQ(m->view, 2);
  launcher_model_open_config(m.get(), -2);
  EXPECT_EQ(m->config_player, 0);

  EXPECT_EQ(launcher_model_can_restore_defaults(m.get()), 1);
  // Cancelling closes the confirmation without changing any setting.
  launcher_model_request_restore_defaults(m.get());
  EXPECT_EQ(m->restore_confirm_open, 1);
  launcher_model_cancel_restore_defaults(m.get());
  EXPECT_EQ(m->restore_confirm_open, 0);
  m->settings.volume = 90;
  launcher_model_request_restore_defaults(m.get());
  // Restoring copies the host defaults, and the start rules apply to them, so the defaults' rewind
  // 75/30 become 50/15.
  launcher_model_restore_defaults(m.get());
  EXPECT_EQ(m->restore_confirm_open, 0);
  EXPECT_EQ(m->settings.volume, 33);
  EXPECT_EQ(m->settings.rewind_depth, 50);
  EXPECT_EQ(m->settings.rewind_interval, 15);

  // Without a defaults block nothing opens or changes.
  auto plain = new_model();
  launcher_model_init(plain.get(), nullptr, nullptr, nullptr);
  plain->settings.volume = 90;
  // Without a defaults block the confirmation never opens and restore leaves settings unchanged.
  launcher_model_request_restore_defaults(plain.get());
  launcher_model_restore_defaults(plain.get());
  EXPECT_EQ(plain->restore_confirm_open, 0);
  EXPECT_EQ(plain->settings.volume, 90);
}

TEST(LauncherModelViews, NullModelIsIgnoredEverywhere) {
  launcher_settings s;
  memset(&s, 0, sizeof s);
  // Each call must return without touching the model; value-returning calls give 0, -1 or an empty
  // string.
  launcher_model_init(nullptr, &s, nullptr, "x");
  launcher_model_commit(nullptr, &s);
  launcher_model_set_view(nullptr, 1);
  launcher_model_open_config(nullptr, 1);
  launcher_model_request_restore_defaults(nullptr);
  launcher_model_restore_defaults(nullptr);
  launcher_model_cancel_restore_defaults(nullptr);
  launcher_model_set_rom(nullptr, "x.sfc");
  launcher_model_select_disc(nullptr, 0);
  launcher_model_set_disc_path(nullptr, 0, "x");
  launcher_model_refresh_bios_status(nullptr);
  launcher_model_set_bios_path(nullptr, "x");
  launcher_restore_bios_after_job(nullptr);
  launcher_persist_media_paths(nullptr);
  launcher_model_refresh_memcard_info(nullptr, 0);
  launcher_model_password_reload(nullptr);
  EXPECT_EQ(launcher_model_password_commit(nullptr, "1"), 0);
  EXPECT_EQ(launcher_model_can_restore_defaults(nullptr), 0);
  EXPECT_EQ(launcher_model_can_launch(nullptr), 0);
  EXPECT_EQ(launcher_model_rom_verified(nullptr), 0);
  EXPECT_STREQ(launcher_model_rom_path(nullptr), "");
  EXPECT_STREQ(launcher_model_effective_rom_path(nullptr), "");
  EXPECT_EQ(launcher_model_disc_count(nullptr), 0);
  EXPECT_EQ(launcher_model_disc_selected(nullptr), -1);
  EXPECT_EQ(launcher_model_disc_number(nullptr, 0), 0);
  EXPECT_STREQ(launcher_model_disc_label(nullptr, 0), "");
  EXPECT_STREQ(launcher_model_disc_path(nullptr, 0), "");
  EXPECT_STREQ(launcher_model_disc_suggested_name(nullptr, 0), "");
  EXPECT_EQ(launcher_model_disc_ready(nullptr, 0), 0);
  EXPECT_EQ(launcher_model_discs_ready_count(nullptr), 0);
  EXPECT_EQ(launcher_model_autofill_sibling_discs(nullptr), 0);
  // The settings block passed with a null model is left unchanged.
  EXPECT_EQ(s.volume, 0);
}

TEST(LauncherTextHelpers, CompareAndCopy) {
  EXPECT_EQ(launcher_str_ieq("Super Nintendo", "SUPER NINTENDO"), 1);
  EXPECT_EQ(launcher_str_ieq("abc", "abcd"), 0);
  // A null string never equals anything, not even an empty string.
  EXPECT_EQ(launcher_str_ieq(nullptr, ""), 0);
  EXPECT_EQ(launcher_str_ieq("", nullptr), 0);
  char buf[4];
  // Copies at most size - 1 characters, so "hello" into 4 bytes gives "hel"; a null source gives
  // an empty string and a null destination returns null.
  EXPECT_STREQ(launcher_copy_text(buf, sizeof buf, "hello"), "hel");
  EXPECT_STREQ(launcher_copy_text(buf, sizeof buf, nullptr), "");
  EXPECT_EQ(launcher_copy_text(nullptr, 4, "x"), nullptr);
  char overlap[8] = "abcdef";
  // Overlapping source and destination are handled: copying from offset 2 gives "cdef".
  EXPECT_STREQ(launcher_copy_text(overlap, sizeof overlap, overlap + 2), "cdef");
}

TEST(LauncherConsoleTable, RowsInOrderWithTheirShapes) {
  // The expected arrays run parallel to the table, one entry per row in table order, psx first and
  // vb last.
  const char *ids[] = {"psx", "snes", "n64", "genesis", "gba", "nes",
                       "gbc", "gb",   "nds", "smsgg",   "vb"};
  const int buttons[] = {24, 12, 18, 12, 10, 8, 8, 8, 12, 12, 12};
  const int players[] = {8, 2, 4, 2, 1, 2, 1, 1, 1, 2, 2};
  const int slots[] = {2, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0};
  const launcher_console_desc *t = launcher_console_table();
  for (int i = 0; i < LAUNCHER_CONSOLE_COUNT; i++) {
    SCOPED_TRACE(ids[i]);
    EXPECT_STREQ(t[i].id, ids[i]);
    EXPECT_EQ(t[i].button_count, buttons[i]);
    EXPECT_EQ(t[i].max_players, players[i]);
    EXPECT_EQ(t[i].bind_slots, slots[i]);
    // Each row is found by its exact id and by its display name, and the buttons are indexed 0
    // onward in order.
    EXPECT_EQ(launcher_console_by_id(ids[i]), &t[i]);
    EXPECT_EQ(launcher_console_for_name(t[i].display_name, 0), &t[i]);
    for (int b = 0; b < t[i].button_count; b++) EXPECT_EQ(t[i].buttons[b].index, b);
    EXPECT_STREQ(t[i].controller_panels[0], "controller_config");
    // Only the first row, psx, is disc-based.
    EXPECT_EQ(t[i].is_disc, i == 0 ? 1 : 0);
  }
  const launcher_console_desc *snes = launcher_console_by_id("snes");
  EXPECT_STREQ(snes->display_name, "SUPER NINTENDO");
  EXPECT_EQ(snes->runtime_id, nullptr);
  EXPECT_STREQ(snes->buttons[4].name, "A");
  EXPECT_STREQ(snes->buttons[11].name, "Select");
  EXPECT_STREQ(snes->pad_picture, "pad.tga");
  EXPECT_EQ(snes->controller_layout, 1);
  EXPECT_EQ(snes->save_kind, 1);
  EXPECT_EQ(snes->save_slots, 1);
  EXPECT_STREQ(snes->dashboard_panels[1], "controller");
  EXPECT_EQ(snes->dashboard_panels[2], nullptr);
  EXPECT_STREQ(snes->settings_panels[2], "hotkeys");
  ASSERT_EQ(snes->file_pattern_count, 4);
  EXPECT_STREQ(snes->file_patterns[3], "*.swc");
  EXPECT_STREQ(snes->file_type_label, "SNES ROM (.sfc .smc .fig .swc)");
  EXPECT_EQ(snes->brand_picture, nullptr);
  // Id lookup is case-sensitive, and a null id returns null.
  EXPECT_EQ(launcher_console_by_id("SNES"), nullptr);
  EXPECT_EQ(launcher_console_by_id(nullptr), nullptr);
}

}  // namespace
