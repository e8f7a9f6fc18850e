// The launcher's pages for hosts of other consoles and for hosts that build their game on the
// user's machine: the online identity, save, Transfer Pak, system and solar sensor cards with
// the Transfer Pak popup; the first-run setup wizard, its progress modal and the build prompts;
// and the mods view with the mod features page, driven by a host's mods service table.
// Main thread only; drawn between ImGui::NewFrame and ImGui::Render.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/launcher_theme.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_mods_service.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- console cards ----
// The Transfer Pak popup of the port a slot asked for; -1 none. Drawn by the frame every frame.
extern int32_t g_launcher_tpak_popup_request;
extern int32_t g_launcher_tpak_popup_port;
void launcher_tpak_slot(launcher_model *model, const launcher_theme *theme, int port);
void launcher_tpak_popup(launcher_model *model, const launcher_theme *theme);
// The cartridge picture of a port: its colour index 1..4 when a cartridge is in and its
// information is valid, else 0 (the empty cartridge).
int launcher_tpak_colour(const launcher_model *model, int port);
// The name a port shows: "Empty", the cartridge's title, else the file name of its path.
const char *launcher_tpak_name(const launcher_model *model, int port);
// Memory-card slots the save card shows (the descriptor's 1 or 2, else 2), the used-block mask
// slot i shows, and the card width and cards per row for an available width.
int launcher_memcard_slot_count(const launcher_model *model);
uint16_t launcher_memcard_shown_mask(const launcher_model *model, int slot);
int launcher_memcard_layout(int slots, float width, float gap, float *card_width);

// The system card's "Optimize FMV Playback": a disc with a real size is selected, no job runs.
int launcher_system_fmv_enabled(const launcher_model *model);

// ---- setup wizard and prompts ----
enum {
  LAUNCHER_FAMILY_GENERIC = 0,
  LAUNCHER_FAMILY_DISC = 1,
  LAUNCHER_FAMILY_HANDHELD = 2,
  LAUNCHER_FAMILY_SNES = 3,
};
// The console family of a host's console name (letter case ignored; disc names first).
int launcher_setup_family(const char *console_name);
void launcher_setup_wizard(launcher_model *model, const launcher_theme *theme);
void launcher_setup_discs(launcher_model *model, const launcher_theme *theme);
void launcher_setup_progress_modal(launcher_model *model, const launcher_theme *theme);
// The four build confirmations and the free-standing built-in file browser; every frame.
void launcher_bios_prompts(launcher_model *model, const launcher_theme *theme);
// The first unmet condition of finishing the setup (the disabled button's tooltip), "" when
// none; written into buffer.
const char *launcher_setup_finish_blocker(const launcher_model *model, char *buffer, size_t size);
// The prepare button of a step that works on the selected game file: a real file is selected.
int launcher_setup_prepare_enabled(const launcher_model *model);
// The prompts' "Generate & rebuild...": a game file is selected and the host can prepare it.
int launcher_prompt_generate_enabled(const launcher_model *model);
// 1 when a progress message is drawn in the warning colour.
int launcher_progress_message_warns(const char *message);

// ---- mods ----
// The status line of a failed service call: the service's last error, else
// "The mod operation failed.".
void launcher_mod_report_error(launcher_model *model);
int launcher_mod_search_match(const char *search, const launcher_mod_package *package);
// 1 when a is ordered before b: group, title, package id, feature id (byte strings).
int launcher_mod_feature_less(const launcher_mod_feature *a, const launcher_mod_feature *b);
// 1 when a feature passes the search (its texts and maturity word, letter case ignored).
int launcher_mod_feature_search_match(const char *search, const launcher_mod_feature *feature);
// Only http and https links are opened; other schemes stay plain text.
int launcher_mod_link_allowed(const char *url);
// The URL opener of mod links (SDL's by default; tests put a recorder here).
typedef void (*launcher_url_open_fn)(const char *url);
extern launcher_url_open_fn g_launcher_url_open;
// One piece of a credits text: bytes [start, start + length), a link index or -1 for plain text.
typedef struct launcher_text_span {
  int32_t start, length, link;
} launcher_text_span;
// Splits a credits text at the names of its links (name and URL both set); the span count.
int launcher_mod_credits_split(const char *text, const launcher_mod_link *links, int link_count,
                               launcher_text_span *out, int capacity);
void launcher_mod_credits_line(const char *text, const launcher_mod_link *links, int link_count,
                               const launcher_theme *theme);
// The combo preview of a choice option: the label (else the value) of the choice whose value is
// the current one, else the current value itself.
const char *launcher_mod_choice_preview(const char *value, const launcher_mod_choice *choices,
                                        int count);
int launcher_mod_text_option(const launcher_mod_option *option, char out[128]);
int launcher_mod_integer_option(const launcher_mod_option *option, char out[128]);
// The integer editor's value rules: the value text parsed (the minimum when it does not parse
// completely) and clamped; a committed value clamped and snapped down onto the step grid.
int64_t launcher_mod_integer_shown(const launcher_mod_option *option);
int64_t launcher_mod_integer_commit_value(const launcher_mod_option *option, int64_t value);
// Frees the integer editor's state (at the end of a run).
void launcher_mod_editors_reset(void);
// The features page's list: the service indexes of the listed features in display order (at
// most capacity); also brings selected_mod_feature into range. The count.
int launcher_mod_feature_list(launcher_model *model, int *indexes, int capacity);
void launcher_mods_set_all(launcher_model *model, int enable);
void launcher_mod_validation_block(const launcher_mods_service *service,
                                   const launcher_theme *theme, const launcher_mod_feature *feature);
void launcher_mod_features_page(launcher_model *model, const launcher_theme *theme);
// The heading of the packages that failed to load ("%d mod package(s) could not be loaded").
void launcher_mods_failed_heading(int count, char out[128]);
// 1 when the mods service lists an enabled feature with live 3D camera input (the controller
// page's camera keys are shown for player 1 then).
int launcher_camera_mod_enabled(const launcher_model *model);
// The mods view (view 4): the ROM patch section, failed packages, mode switch and content.
void launcher_mods_view(launcher_model *model, const launcher_theme *theme);
// 1 when the service offers every feature operation the features page needs.
int launcher_mods_features_available(const launcher_mods_service *service);

#ifdef __cplusplus
}
#endif
