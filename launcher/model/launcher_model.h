// The launcher's model: the console table, the settings block a host hands in and gets back,
// the host descriptor, and the launcher_model record that the launcher window draws and edits
// before the game starts.
//
// Life cycle: the launcher entry zeroes nothing itself; it calls launcher_model_init with the
// host's settings block and descriptor, lets the window edit the model through the
// launcher_model_* operations, and after PLAY (launcher_result 1) or a relaunch (3) copies the
// settings back with launcher_model_commit and hands launcher_model_effective_rom_path to the
// host.
//
// Rules every operation here follows:
//  - The model comes first; a NULL model does nothing, or answers 0, -1 or an empty text as its
//    comment says. No operation crashes on NULL texts: a NULL text reads as an empty one.
//  - Text fields are fixed-size zero-terminated arrays; every copy into them truncates to the
//    capacity minus one (launcher_copy_text).
//  - A host capability is a flag (0 = not offered); a missing host callback turns its feature
//    off without a message.
//  - Players are numbered 0..7 and clamped.
//  - Window thread only; nothing here takes a lock. The descriptor and everything it points to
//    must outlive the model: the model keeps pointers into it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct launcher_model launcher_model;
typedef struct launcher_job launcher_job;                    // the background job record
typedef struct launcher_mods_service launcher_mods_service;  // the mods pages' table

// ---------------------------------------------------------------------------------------------
// Console table

enum {
  LAUNCHER_CONSOLE_COUNT = 11,
  LAUNCHER_MAX_PLAYERS = 8,
  LAUNCHER_MAX_INPUTS = 24,  // bindable inputs per player in the settings block
  LAUNCHER_MAX_DISCS = 8,
  LAUNCHER_PATH_SIZE = 512,
  LAUNCHER_LABEL_SIZE = 32,
  LAUNCHER_HOTKEYS = 16,
  LAUNCHER_CAMERA_ACTIONS = 12,
  LAUNCHER_TPAK_SLOTS = 4,
  // Non-disc media above this size are never read whole: their digests are not checked.
  LAUNCHER_MAX_HASHED_MEDIA = 64 * 1024 * 1024,
};

typedef struct launcher_button {
  const char *name;  // "Up", "A", ...
  int32_t index;     // the console's own button number
} launcher_button;

// One pad mode of a console's mode list (24 bytes); only genesis has a list.
typedef struct launcher_pad_mode {
  int32_t id;
  int32_t input_count;  // bindable inputs in this mode
  const char *label;
  const void *reserved_ptr;
} launcher_pad_mode;

typedef struct launcher_disc_identity launcher_disc_identity;

// One row of the constant console table.
typedef struct launcher_console_desc {
  const char *id;            // "snes", "psx", ...
  const char *display_name;  // "SUPER NINTENDO"
  const char *runtime_id;    // second id, NULL for snes, smsgg and vb; not read
  const char *media_noun;    // "Disc" for psx, else "ROM"; not read (the host's noun wins)
  const launcher_button *buttons;
  int32_t button_count;
  const char *pad_picture;          // "pad.tga", "pad_n64.tga", ...
  const char *pad_analog_picture;   // psx only
  const char *pad_digital_picture;  // psx only
  int32_t max_players;
  int32_t controller_layout;  // psx and n64 2, snes and genesis 1, others 0
  const launcher_pad_mode *pad_modes;
  int32_t pad_mode_count;
  int32_t save_kind;   // 2 memory cards, 1 battery save, 0 none
  int32_t save_slots;  // memory-card or battery slots
  int32_t ws_cells_capable;
  int32_t is_disc;  // the media is a disc image with an identity check
  int (*identity_hook)(launcher_model *model, launcher_disc_identity *identity);
  const char *const *dashboard_panels;   // NULL-terminated panel ids of view 0
  const char *const *settings_panels;    // NULL-terminated panel ids of view 1
  const char *const *controller_panels;  // NULL-terminated panel ids of view 2
  const char *const *screen_kind_names;
  int32_t screen_kind_count;
  const char *const *file_patterns;  // "*.sfc", ...
  int32_t file_pattern_count;
  const char *file_type_label;        // NULL when the row has no patterns
  const char *const *renderer_labels;  // two labels (software, hardware); nes only
  int32_t audio_card_flag;
  const char *brand_picture;     // NULL = none ("" for n64)
  const char *wordmark_picture;  // NULL = none
  int32_t bind_slots;        // key slots per input: psx and n64 2, snes and genesis 1, others 0
  int32_t fixed_audio_rate;  // the output rate cannot be chosen (0 in every row)
  // May the save card show memory-card slot `slot`'s block mask? NULL in every row.
  int (*memcard_usage)(const launcher_model *model, int slot);
} launcher_console_desc;

// The eleven rows in table order: psx, snes, n64, genesis, gba, nes, gbc, gb, nds, smsgg, vb.
const launcher_console_desc *launcher_console_table(void);

// The row whose id equals `id` exactly; NULL for NULL or an unknown id.
const launcher_console_desc *launcher_console_by_id(const char *id);

// The row a host's console name picks. The name is compared with whole display names, ignoring
// ASCII case ("GENESIS" and "SEGA GENESIS" pick genesis, "NINTENDO" and "NINTENDO
// ENTERTAINMENT SYSTEM" nes, ...). A NULL, empty or unknown name picks psx when `psx_hint` is
// non-zero (the host offers pad modes, window sizes, renderers, supersampling or needs a
// BIOS), else snes. Never NULL.
const launcher_console_desc *launcher_console_for_name(const char *console_name, int psx_hint);

// ---------------------------------------------------------------------------------------------
// Records exchanged with the host's callbacks

// Filled by the host's disc identity probe (272 bytes); the model keeps the same fields.
struct launcher_disc_identity {
  char serial[16];
  char region[8];
  int32_t header_ok;
  int32_t state;  // 1 verified, 2 verified with warnings, 3 verification failed
  int32_t track_count;
  int32_t tracks_ok;
  char netplay_id[65];
  char note[160];
  int32_t sbi_state;  // 2 SBI file present, 1 missing, 0 not needed
};

typedef struct launcher_bios_answer {
  int32_t usable;
  int32_t flag;  // host-defined second flag, kept in bios_flag
  char message[160];
  int32_t not_in_build;  // a retail BIOS the current build does not contain
} launcher_bios_answer;

typedef struct launcher_memcard_answer {
  int32_t formatted;
  int32_t reserved;
  uint8_t block_used[15];  // 1 when that block of the card is in use
} launcher_memcard_answer;

// The host's description of a Game Boy cartridge in a Transfer Pak slot (152 bytes).
typedef struct launcher_tpak_info {
  char game_title[64];
  char trainer_name[80];
  int32_t trainer_id;
  int32_t colour_index;  // 1..4
} launcher_tpak_info;

// One disc of a host's disc set (host-owned).
typedef struct launcher_disc_entry {
  int32_t number;            // below 1: index + 1
  const char *label;         // NULL or empty: "Disc %d"
  const char *default_path;  // NULL or empty: none
} launcher_disc_entry;

// A detected local network address of the netplay dialogs (128 bytes).
typedef struct launcher_net_address {
  char address[64];
  char label[64];
} launcher_net_address;

typedef void (*launcher_job_progress_fn)(launcher_job *job, const char *text, float fraction);
typedef int (*launcher_disc_identity_fn)(const char *media_path, launcher_disc_identity *out);
typedef int (*launcher_sbi_resolver_fn)(const char *disc_path, const char *sbi_path, char *out,
                                        size_t out_size, char *message, size_t message_size);
typedef int (*launcher_memcard_probe_fn)(const char *card_path, launcher_memcard_answer *out);
typedef int (*launcher_bios_probe_fn)(const char *bios_path, launcher_bios_answer *out);
typedef void (*launcher_media_paths_fn)(void *user, const char *media_path,
                                        const char *bios_path);
typedef void (*launcher_disc_set_fn)(void *user, const char *const *disc_paths, int count,
                                     const char *bios_path);
typedef int (*launcher_tpak_probe_fn)(const char *rom_path, const char *save_path,
                                      launcher_tpak_info *out);
typedef int (*launcher_prepare_basic_fn)(const char *input_path, char *output, size_t output_size,
                                         char *message, size_t message_size);
typedef int (*launcher_job_fn)(const char *input_path, char *output, size_t output_size,
                               char *message, size_t message_size,
                               launcher_job_progress_fn progress, launcher_job *job);
typedef int (*launcher_install_toolchain_fn)(int mode, const char *zip_path, char *message,
                                             size_t message_size,
                                             launcher_job_progress_fn progress,
                                             launcher_job *job);
typedef int (*launcher_toolchain_present_fn)(void);
// Fills the installed and latest version texts; non-zero when an update is available.
typedef int (*launcher_toolchain_version_fn)(char *installed, size_t installed_size,
                                             char *latest, size_t latest_size);
typedef const char *(*launcher_toolchain_hint_fn)(void);

// The netplay service a host may attach: an opaque context handed to every operation, then the
// operations, any of which may be NULL (callers skip a missing one). Record arguments whose
// layout belongs to the netplay pages (lobby entries, members, the match descriptor) are
// passed as untyped pointers here. This host attaches none.
typedef struct launcher_netplay_service {
  void *context;
  const char *(*server_url)(void *ctx);
  void (*set_server_url)(void *ctx, const char *url);
  void (*connect)(void *ctx);
  int (*is_connected)(void *ctx);
  void (*poll)(void *ctx);
  void (*set_player_name)(void *ctx, const char *name);
  const char *(*get_player_name)(void *ctx);  // also the default player name at start
  void (*refresh_lobbies)(void *ctx);
  int (*lobby_count)(void *ctx);
  int (*get_lobby)(void *ctx, int index, void *out_lobby);
  int (*local_address)(void *ctx, char *out, size_t size);
  int (*public_address)(void *ctx, char *out, size_t size);
  int (*host_lobby)(void *ctx, const char *name, const char *endpoint, const char *password,
                    const void *settings, int lan_only, int max_players);
  int (*join_lobby)(void *ctx, const char *address, const char *password, const char *endpoint);
  void (*leave_lobby)(void *ctx);
  int (*in_lobby)(void *ctx);
  int (*is_host)(void *ctx);
  int (*member_count)(void *ctx);
  int (*get_member)(void *ctx, int index, void *out_member);
  void (*host_move_member)(void *ctx, int from_seat, int to_seat);
  int (*request_seat)(void *ctx, int seat);
  int (*request_swap)(void *ctx, int seat);
  // Nonzero while another player asks to swap seats: their name (size bytes) and seat (-1 unknown).
  int (*pending_swap)(void *ctx, char *name, size_t size, int *seat);
  void (*answer_swap)(void *ctx, int accept);
  int (*swap_status)(void *ctx);
  void (*clear_swap_status)(void *ctx);
  void (*kick)(void *ctx, int seat);
  void (*start_option)(void *ctx, int flag);
  int (*start_option_query)(void *ctx);
  int (*request_start)(void *ctx, const void *settings);
  int (*match_ready)(void *ctx);
  int (*get_match)(void *ctx, void *out_match);
  void (*begin_match)(void *ctx);
  int (*enumerate_address)(void *ctx, int index, launcher_net_address *out);
  const char *(*error_code)(void *ctx);
  void (*clear_error)(void *ctx);
  int (*get_input_delay)(void *ctx);  // also the input delay at start
  void (*set_input_delay)(void *ctx, int frames);
  int (*get_input_prediction)(void *ctx);
  void (*set_input_prediction)(void *ctx, int frames);
  int (*get_rollback_enabled)(void *ctx);  // also the rollback choice at start
  void (*set_rollback)(void *ctx, int enabled);
  int (*get_turn_forced)(void *ctx);
  int (*get_multitap_analog)(void *ctx);
  void (*set_multitap_analog)(void *ctx, int enabled);
  int (*get_lobby_max_players)(void *ctx);
  int (*is_connecting)(void *ctx);
  int (*supports_link_kind)(void *ctx, int kind);
  int (*lobby_kind)(void *ctx);
  void (*set_lobby_kind)(void *ctx, int kind);
  int (*is_ready)(void *ctx);  // non-zero when the netplay view may open at start
} launcher_netplay_service;

// Records the netplay service fills for the netplay pages (the untyped pointers of the table
// above point at these).
// One listed lobby. LAN/Direct IP lobbies have the join address "lan:<address>:<port>".
typedef struct launcher_lobby_entry {
  char address[96];  // join address
  char name[96];
  char game[64];
  int32_t players;
  int32_t max_players;
  int32_t locked;      // a password is needed
  int32_t latency_ms;  // negative when unknown
  int32_t kind;        // 1 linked-console lobby
} launcher_lobby_entry;

// One member of the current lobby.
typedef struct launcher_lobby_member {
  int32_t seat;  // 0-based
  char name[64];
  int32_t mods_ready;
  int32_t is_host;
  int32_t latency_ms;  // negative when unknown
  int32_t is_local;
  int32_t bios_known;
  int32_t has_retail_bios;
  int32_t uses_openbios;
} launcher_lobby_member;

// The match descriptor of a match that begins on this machine (184 bytes).
typedef struct launcher_netplay_match {
  char session[64];  // empty: no match
  char peer_endpoint[96];
  int32_t local_seat;  // -1 unknown
  int32_t player_count;
  int32_t input_delay;
  int32_t input_prediction;
  int32_t rollback;
  int32_t flags;
} launcher_netplay_match;

// ---------------------------------------------------------------------------------------------
// The settings block: one contiguous record without pointers, copied whole (10,972 bytes).
// Numbers are int32 (flags 0/1) unless stated.

typedef struct launcher_settings {
  int32_t output_method;  // presentation path; 2 once a shader path is stored
  int32_t window_scale;   // 1..6
  int32_t fullscreen;     // 0 Off, 1 Borderless, 2 Exclusive
  int32_t stretch;
  int32_t linear_filter;
  int32_t widescreen;
  int32_t reserved;  // never written by the launcher
  int32_t audio_enabled;
  int32_t audio_rate;  // 32040, 32000, 44100, 48000 Hz
  int32_t volume;      // 0..100
  int32_t player_source[LAUNCHER_MAX_PLAYERS];  // 0 None, 1 Keyboard, 2 Gamepad
  int32_t deadzone_pct[LAUNCHER_MAX_PLAYERS];
  int32_t skip_launcher;
  int32_t msu1_on;
  char msu1_dir[LAUNCHER_PATH_SIZE];
  int32_t pad_mode[LAUNCHER_MAX_PLAYERS];  // an id of the row's list, or 1 Analog / 2 D-Pad
  int32_t aspect_index;
  int32_t window_width;  // 960, 1280, 1600, 1920
  int32_t renderer;
  int32_t supersampling;  // 1..4
  int32_t antialiasing;   // 0, 2, 4, 8
  int32_t texture_filter;
  int32_t screen_kind;
  int32_t frame_interp;
  int32_t interp_fps;  // 0, 90, 120, 144, 165, 240
  int32_t spu_hq;
  int32_t skip_fmv;
  int32_t turbo_loads;
  int32_t language;
  char bios_path[LAUNCHER_PATH_SIZE];  // empty: the built-in OpenBIOS
  char memcard_path[2][LAUNCHER_PATH_SIZE];
  int32_t memcard_enabled[2];  // 0 becomes 1 at start
  char audio_device[128];      // empty: system default
  char tpak_rom_path[LAUNCHER_TPAK_SLOTS][LAUNCHER_PATH_SIZE];
  char tpak_save_path[LAUNCHER_TPAK_SLOTS][LAUNCHER_PATH_SIZE];
  int32_t tpak_enabled[LAUNCHER_TPAK_SLOTS];
  int32_t mouse_input;
  float mouse_sensitivity;  // 0.01..0.5; 0 or less: never set
  int32_t mouse_invert_x;
  int32_t mouse_invert_y;
  int32_t mouse_binds[3];  // -1 unbound
  int32_t integer_scale;
  int32_t hdpack_enabled;
  char hdpack_dir[LAUNCHER_PATH_SIZE];
  int32_t ws_cells;  // 1..16, 0 means 8
  int32_t adaptive_view;
  char player_name[64];
  uint8_t netplay_match[180];
  char pad_guid[LAUNCHER_MAX_PLAYERS][40];
  float gyro_sensitivity;  // 0.25..4
  int32_t sharp_filter;
  int32_t affine_filter;
  char solar_zip[16];
  char solar_country[8];
  int32_t solar_source;    // 0 live, 1 fixed
  int32_t solar_level;     // 0..8
  int32_t solar_full_sun;  // W/m2, 300..1200
  int32_t display_layout;
  int32_t geometry_correction;
  int32_t perspective_texturing;
  int32_t multitap;
  int32_t multitap_analog;
  int32_t assist_tools_enabled;
  int32_t key_codes[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_INPUTS];  // SDL scancodes, 0 unbound
  int32_t pad_codes[LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_INPUTS];
  int32_t fast_forward_speed;
  int32_t assist_keys[8];
  int32_t assist_pad_codes[8];
  int32_t rewind_depth;     // 50, 100, 150, 200
  int32_t rewind_interval;  // 1, 4, 8, 12, 15
  char identity_name[64];
  char shader_path[LAUNCHER_PATH_SIZE];
  int32_t fmv_filter;  // 1 Nearest, 2 Bilinear, 3 Sharp, 4 Bicubic
  int32_t vsync;       // 1 On, 2 Off, 3 Adaptive
  int32_t rom_patch_enabled;
  char rom_patch_path[LAUNCHER_PATH_SIZE];
  char rom_patch_source_path[LAUNCHER_PATH_SIZE];  // cleared at start
  char rom_patch_sha1[41];                         // cleared at start
  char rom_patch_crc32[9];                         // "%08x", cleared at start
  int32_t rewind_enabled;
  int32_t selected_disc_number;  // 0 none
  int32_t virtual_stylus;        // 1 on, -1 off
} launcher_settings;

// ---------------------------------------------------------------------------------------------
// The host descriptor (864 bytes): zero-filled by the host, which sets what it offers. Texts
// and lists point to host-owned data; flags are int32, non-zero = offered.

typedef struct launcher_host_config {
  const char *title;   // NULL: "Unknown Game"
  const char *region;  // NULL: empty
  uint32_t expected_crc32;
  int32_t crc32_declared;
  const uint8_t (*sha256_list)[32];  // accepted SHA-256 digests
  uint64_t sha256_count;
  const char *const *sha1_hex_list;  // accepted SHA-1 digests, 40 hex characters each
  uint64_t sha1_count;
  int32_t widescreen_offered;
  int32_t max_players;  // 0 means 2; clamped 1..8
  int32_t msu1_offered;
  const char *msu1_patch_note;
  const char *msu1_patch_path;
  const char *save_path;
  const char *console_name;  // picks the console row
  const char *console_id;    // picks the launcher's colour theme
  const char *config_path;
  const char *keybinds_path;
  int32_t pad_modes_enabled;
  int32_t pad_mode_per_player;
  int32_t default_pad_mode;  // clamped 0..2
  int32_t controller_card_hidden;
  int32_t aspect_flags;  // bit 1 16:9, bit 2 21:9
  int32_t window_size_offered, renderer_offered, supersampling_offered, aa_offered,
      texture_filter_offered, screen_kind_offered, frame_interp_offered, spu_hq_offered,
      skip_fmv_offered, turbo_loads_offered;
  int32_t reserved_word;
  int32_t bios_required;
  int32_t deadzone_offered;
  const char *media_noun;  // NULL: "ROM"
  const char *const *language_names;
  int32_t language_count;
  launcher_disc_identity_fn disc_identity_probe;
  launcher_memcard_probe_fn memcard_info_probe;
  const char *box_art_path;
  const char *const *aspect_names;
  int32_t aspect_count;
  int32_t reserved_a;
  const char *const *audio_device_names;
  int32_t audio_device_count;
  const char *const *renderer_names;
  int32_t renderer_count;
  int32_t tpak_slot_count;  // clamped 0..4
  launcher_tpak_probe_fn tpak_cart_probe;
  int32_t bindings_hidden, mouse_offered, integer_scale_offered, hdpack_offered;
  const char *password_text_path, *password_text_label, *password_record_path,
      *password_record_label;
  int32_t password_min_file_size;  // 0 or less: 2048
  int32_t password_record_offset;
  int32_t zapper_offered, solar_offered, adaptive_view_offered;
  int32_t netplay_offered;
  const launcher_netplay_service *netplay_service;
  int32_t netplay_open_on_start;
  const char *netplay_join_target;
  int32_t setup_on_start;
  launcher_bios_probe_fn bios_probe;
  launcher_prepare_basic_fn prepare_disc_basic;
  const char *setup_action_label, *setup_step_note;
  uint8_t reserved_d[8];
  launcher_media_paths_fn media_paths_changed;
  void *media_callback_user;
  uint8_t reserved_e[8];
  int32_t motion_offered, sharp_filter_offered, affine_filter_offered;
  const char *const *display_layout_names;
  int32_t display_layout_count;
  int32_t setup_action_needs_media;
  const char *setup_step_title, *prepare_status_text, *prepare_done_text;
  launcher_job_fn prepare_disc, rebuild_game;
  int32_t build_after_prepare, restart_after_build;
  const char *rebuild_status_text, *rebuild_done_text;
  launcher_job_fn optimize_fmv;
  const char *optimize_status_text, *optimize_done_text;
  launcher_job_fn apply_fmv_timing;
  const char *fmv_timing_status_text, *fmv_timing_done_text;
  int32_t setup_required, toolchain_required;
  launcher_toolchain_present_fn toolchain_present_probe;
  launcher_install_toolchain_fn install_toolchain;
  int32_t reserved_c, rewind_offered, vsync_offered, setup_declared;
  launcher_toolchain_version_fn toolchain_version_probe;
  launcher_toolchain_hint_fn toolchain_hint;
  uint8_t reserved_b[16];
  const launcher_settings *host_defaults;
  int32_t assist_tools_offered;
  const char *assist_tools_note, *credits_text;
  int32_t assist_binds_offered;
  const char *const *assist_bind_names;
  int32_t assist_bind_count;  // clamped 0..8
  int32_t identity_name_offered;
  const char *identity_name_hint;
  int32_t shader_offered, fmv_filter_offered;
  const int32_t *assist_default_keys;       // 8 entries
  const int32_t *assist_default_pad_codes;  // 8 entries
  int32_t fast_forward_min, fast_forward_max;
  int32_t rom_patch_offered;
  const char *rom_patch_note, *rom_patch_cache_dir, *rom_patch_expected_sha1;
  const launcher_disc_entry *disc_set;
  int32_t disc_set_count;
  const char *icon_path;
  launcher_disc_set_fn disc_set_changed;
  int32_t virtual_stylus_offered;
  launcher_sbi_resolver_fn sbi_resolver;
} launcher_host_config;

// ---------------------------------------------------------------------------------------------
// The model record

struct launcher_model {
  // Host identity and capabilities, copied from the descriptor at init.
  const char *title;         // "Unknown Game" when the host gives none
  const char *region;        // "" when none
  const char *console_name;  // may be NULL
  uint8_t widescreen_offered, msu1_offered;
  const char *msu1_patch_note;
  const char *msu1_patch_path;
  uint8_t msu1_patch_offer;      // the MSU-1 patch offer is shown
  uint8_t msu1_patch_dismissed;  // the user dismissed it
  uint8_t has_save_path;
  const char *save_path;
  uint8_t solar_offered, integer_scale_offered, hdpack_offered;
  const char *password_text_path, *password_text_label, *password_record_path,
      *password_record_label;
  int32_t password_min_file_size, password_record_offset;
  char password_text[128];  // the password as shown; "" when none
  uint8_t zapper_offered, zapper_mouse_aim, zapper_crosshair;
  uint16_t memcard_block_mask[2];  // bit n = block n in use
  uint8_t memcard_created[2];      // the card file was just created by the launcher
  uint8_t memcard_formatted[2];
  uint8_t memcard_info_valid[2];  // the probe answered
  launcher_disc_identity_fn disc_identity_probe;
  launcher_sbi_resolver_fn sbi_resolver;
  uint8_t sbi_wanted;  // the host resolves SBI files against discs
  launcher_memcard_probe_fn memcard_info_probe;
  launcher_bios_probe_fn bios_probe;
  launcher_media_paths_fn media_paths_changed;
  launcher_disc_set_fn disc_set_changed;
  void *media_callback_user;
  launcher_prepare_basic_fn prepare_disc_basic;  // this and the next two: setup hosts only
  launcher_job_fn prepare_disc, rebuild_game, optimize_fmv, apply_fmv_timing;
  const char *setup_action_label, *setup_step_note;
  const char *setup_step_title, *prepare_status_text, *prepare_done_text, *rebuild_status_text,
      *rebuild_done_text, *optimize_status_text, *optimize_done_text, *fmv_timing_status_text,
      *fmv_timing_done_text;
  uint8_t setup_action_needs_media, build_after_prepare, restart_after_build, setup_required,
      toolchain_required;
  launcher_toolchain_present_fn toolchain_present_probe;
  launcher_install_toolchain_fn install_toolchain;
  launcher_toolchain_version_fn toolchain_version_probe;
  uint8_t setup_job_done;  // a preparation or rebuild job succeeded
  char relaunch_path[LAUNCHER_PATH_SIZE];
  const char *box_art_path;
  int32_t tpak_slot_count;  // 0..4
  launcher_tpak_probe_fn tpak_cart_probe;
  launcher_tpak_info tpak_slot_info[LAUNCHER_TPAK_SLOTS];
  uint8_t tpak_info_valid[LAUNCHER_TPAK_SLOTS];
  const char *const *audio_device_names;
  int32_t audio_device_count;
  const char *const *renderer_names;
  int32_t renderer_count;
  uint8_t bindings_hidden, mouse_offered, motion_offered, sharp_filter_offered,
      affine_filter_offered, shader_offered;
  uint8_t netplay_enabled;  // the host offers netplay and gave a service table
  uint8_t setup_declared;
  const launcher_netplay_service *netplay_service;
  const launcher_mods_service *mods_service;  // launcher_mods_service.h; NULL for this host
  // The mods view's state; its first nine bytes are cleared at init.
  int32_t selected_mod_feature;
  int32_t selected_mod_package;
  uint8_t mods_show_packages;
  char mods_search[96];
  char mods_message[256];
  uint8_t rom_patch_offered;
  const char *rom_patch_note, *rom_patch_cache_dir, *rom_patch_expected_sha1;
  char rom_patch_message[256];
  char rom_patch_cache_path[LAUNCHER_PATH_SIZE];  // when non-empty, the effective media path
  char rom_patch_cache_sha1[41];
  const char *const *aspect_names;
  int32_t aspect_count;
  uint8_t reserved_a;
  uint8_t reserved_b[16];
  uint8_t adaptive_view_offered;
  const char *const *display_layout_names;
  int32_t display_layout_count;
  uint8_t assist_tools_offered;
  const char *assist_tools_note;
  uint8_t virtual_stylus_offered, assist_binds_offered;
  const char *const *assist_bind_names;
  int32_t assist_bind_count;  // 0..8
  const char *credits_text;   // the Credits view is offered when non-empty
  int32_t fast_forward_min, fast_forward_max;
  int32_t assist_default_keys[8], assist_default_pad_codes[8];
  int32_t max_players;  // 1..8, never above the console row's
  uint32_t expected_crc32;
  int32_t crc32_declared;
  const uint8_t (*sha256_list)[32];
  uint64_t sha256_count;
  const char *const *sha1_hex_list;
  uint64_t sha1_count;
  uint8_t pad_modes_enabled, pad_mode_per_player;
  int32_t default_pad_mode;  // 0..2
  uint8_t controller_card_hidden;
  int32_t aspect_flags;
  uint8_t window_size_offered, renderer_offered, supersampling_offered, aa_offered,
      texture_filter_offered, fmv_filter_offered, screen_kind_offered, frame_interp_offered,
      spu_hq_offered, rewind_offered, vsync_offered, skip_fmv_offered, turbo_loads_offered,
      reserved_c, bios_required, deadzone_offered;
  uint8_t identity_name_offered;
  const char *identity_name_hint;
  const char *media_noun;  // "ROM" when the host gives none
  const char *const *language_names;
  int32_t language_count;
  const launcher_console_desc *console;  // never NULL after init
  const struct LauncherSaveOps *save_ops;  // the save card's (launcher_host.h); never NULL after init

  // Media, verification and disc set.
  uint8_t media_selected;
  char media_path[LAUNCHER_PATH_SIZE];
  char media_sha1_hex[41];  // lower-case hex, only when SHA-1 texts are declared
  char media_file_name[128];  // "(none)" when nothing is selected
  char media_size_label[48];  // "%.2f MB (%ld Mbit)", "--" when no size was read
  uint8_t crc32_matched, sha256_matched, sha1_matched;
  const launcher_disc_entry *disc_set;  // NULL exactly when disc_count is 0
  int32_t disc_count;                   // 0..8
  int32_t selected_disc;                // -1 exactly when disc_count is 0
  char disc_paths[LAUNCHER_MAX_DISCS][LAUNCHER_PATH_SIZE];  // located paths; "" = default
  char disc_label_buffers[LAUNCHER_MAX_DISCS][32];
  char disc_serial[16];
  char disc_region[8];
  uint8_t disc_header_ok;
  int32_t disc_state;  // 1 verified, 2 with warnings, 3 failed, 0 no identity
  int32_t disc_track_count;
  int32_t disc_tracks_ok;
  char disc_netplay_id[65];
  char disc_note[160];   // shown under the disc checklist
  int32_t disc_sbi_state;  // 2 present, 1 missing, 0 not needed

  // Settings, views and popups.
  launcher_settings settings;  // the block being edited
  launcher_settings host_defaults;
  uint8_t has_host_defaults;
  int32_t view;             // 0 dashboard, 1 settings, 2 controller, 3 netplay, 4 mods,
                            // 5 assist tools, 6 credits
  int32_t launcher_result;  // 0 running, 1 PLAY, 2 quit, 3 rebuild and relaunch
  int32_t config_player;    // 0..7, the player view 2 edits
  uint8_t skip_confirm_open, optimize_confirm_open, fmv_timing_confirm_open, setup_open;
  int32_t setup_step;  // 0 toolchain, 1 BIOS and media
  uint8_t toolchain_auto_download;
  uint8_t toolchain_present, toolchain_update_available, toolchain_update_skipped;
  char toolchain_installed_version[64], toolchain_latest_version[64];
  char toolchain_zip_path[LAUNCHER_PATH_SIZE];
  uint8_t bios_ready, bios_flag, bios_not_in_build;
  char bios_status[256];
  uint8_t bios_switch_confirm_open;
  char pending_bios_path[LAUNCHER_PATH_SIZE];
  uint8_t return_to_setup;
  uint8_t bios_switch_applied;
  char previous_bios_path[LAUNCHER_PATH_SIZE];
  uint8_t bios_play_prompt_open;
  uint8_t job_running;
  float busy_phase;    // 0..1
  float job_progress;  // 0..1, -1 while no fraction was reported
  float job_detail_fraction;  // progress of the current part of a job; negative when none
  char job_title[128];
  char job_status[256];
  char message[256];  // notice or error line of the media, setup and job area

  // The netplay lobby state of the window's netplay view.
  uint8_t player_name_popup, player_name_required, host_popup, network_popup,
      join_password_popup, join_direct_popup, lobby_settings_popup;
  uint8_t lan_lobby;
  int32_t selected_lobby;  // -1 none
  char player_name_edit[64];
  char lobby_url[256];
  char host_lobby_name[96];
  char host_password[64];
  char preferred_port[16];
  char advertised_ip[64];
  char preferred_ip[64];
  int32_t address_count;
  launcher_net_address addresses[8];
  char lan_endpoint[96];
  uint8_t host_lan_only;
  uint8_t lobby_list_requested;  // the netplay view is active and its list was requested
  char direct_ip[64];
  char direct_port[16];
  char join_password[64];
  char netplay_status[160];
  int32_t input_delay;
  uint8_t manual_input_delay;
  int32_t input_prediction;
  uint8_t manual_input_prediction;
  char public_ip[64];
  uint8_t public_ip_queried;
  uint8_t turn_forced;
  uint8_t rollback_enabled;  // 1 rollback, 0 delay-sync
  int32_t host_max_players;
  int32_t lobby_max_players;
  char join_target[96];
  uint8_t join_pending;
  char host_dialog_message[160];  // the Host Lobby dialog's own message
  uint8_t netplay_settings_read;   // the network settings file was read this run
  launcher_netplay_match netplay_match;  // taken from the service when a match starts

  uint8_t restore_confirm_open;
  int32_t pad_instance_ids[LAUNCHER_MAX_PLAYERS];  // 0 none
  char pad_names[LAUNCHER_MAX_PLAYERS][64];

  // Binding capture.
  uint8_t capturing;
  int32_t capture_index;
  int32_t capture_slot;  // 0 primary, 1 alternate
  uint8_t capture_pad;
  uint8_t map_all_active;
  uint8_t map_all_release_wait;
  int32_t map_all_step;
  uint8_t capture_mouse_ok;
  uint8_t camera_capture;
  int32_t camera_index;
  uint8_t assist_capture;
  uint8_t hotkey_capture;
  int32_t hotkey_index;

  // Labels: [0] primary keys, [1] alternate-slot keys, [2] pad bindings.
  char bind_labels[3][LAUNCHER_MAX_PLAYERS][LAUNCHER_MAX_INPUTS][LAUNCHER_LABEL_SIZE];
  char camera_labels[LAUNCHER_CAMERA_ACTIONS][LAUNCHER_LABEL_SIZE];
  char hotkey_labels[LAUNCHER_HOTKEYS][LAUNCHER_LABEL_SIZE];
};

// ---------------------------------------------------------------------------------------------
// Text helpers

// 1 when both texts are non-NULL and equal ignoring ASCII letter case; 0 otherwise.
int launcher_str_ieq(const char *a, const char *b);

// Copies at most size - 1 characters of text (an empty text for NULL) and a terminating zero
// into buffer; returns buffer. Nothing for a NULL buffer or a size of 0. Buffer and text may
// overlap.
char *launcher_copy_text(char *buffer, size_t size, const char *text);

// ---------------------------------------------------------------------------------------------
// Start-up, commit, views

// Fills the model: zeroes it, copies the descriptor's offers and callbacks (defaults without
// one: "Unknown Game", snes row, two players, media noun "ROM"), copies the settings block
// (zeros without one) and brings every setting the host offers into range, picks the console
// row, selects the initial media (launcher_model_set_rom), reloads the password, refreshes both
// memory cards and the BIOS status, and sets the interface start state. Never fails. Nothing
// for a NULL model.
void launcher_model_init(launcher_model *model, const launcher_settings *settings,
                         const launcher_host_config *host, const char *initial_media_path);

// Copies the whole settings block byte for byte to dest. Nothing for a NULL model or dest.
void launcher_model_commit(const launcher_model *model, launcher_settings *dest);

// Stores a view 0..6; any other value is ignored. Leaving view 3 clears lobby_list_requested.
void launcher_model_set_view(launcher_model *model, int32_t view);

// config_player := player clamped 0..7; view := 2.
void launcher_model_open_config(launcher_model *model, int32_t player);

// 1 when the host supplied a defaults block; 0 otherwise and for NULL.
int launcher_model_can_restore_defaults(const launcher_model *model);
// Opens the "Restore default settings?" confirmation when a defaults block exists.
void launcher_model_request_restore_defaults(launcher_model *model);
// With a defaults block: copies it over the settings, forces rewind_depth into
// 50/100/150/200 (else 50) and rewind_interval into 1/4/8/12/15 (else 15), closes the
// confirmation. Nothing without one.
void launcher_model_restore_defaults(launcher_model *model);
// Closes the confirmation.
void launcher_model_cancel_restore_defaults(launcher_model *model);

// The PLAY test: 1 when media is selected with a real size, an enabled ROM patch has a file,
// the disc is accepted (disc consoles) or every declared digest matched (others), the BIOS is
// ready when required and no job runs; else 0 (0 for NULL).
int launcher_model_can_launch(const launcher_model *model);

// 1 when netplay is on and, for disc consoles, the selected disc is accepted (verified, its
// track layout taken) with its netplay identity; gates Join, Create Lobby and hosting.
int launcher_model_netplay_disc_ok(const launcher_model *model);

// ---------------------------------------------------------------------------------------------
// Media choice and verification

// Selects the game's media. A path ending in ".sbi" goes to the host's SBI resolver against the
// selected disc (message "Select a supported disc first, then select its matching SBI file."
// without one); otherwise stores the path (511 characters; NULL or "" selects nothing), the
// file name ("(none)"), the size label ("--" when the file cannot be opened, is not a regular
// file or is empty), hashes a readable non-disc file of at most LAUNCHER_MAX_HASHED_MEDIA bytes
// (without a 512-byte copier header or a 16-byte iNES header) against the declared CRC-32,
// SHA-256 list and SHA-1 list, ties the file to the disc set, asks for the disc identity on
// disc consoles and decides the MSU-1 patch offer. Forgets a prepared patched ROM. A file that
// cannot be read leaves every match flag at 0; no message is shown for it.
void launcher_model_set_rom(launcher_model *model, const char *path);

// The selected media path; "" for NULL.
const char *launcher_model_rom_path(const launcher_model *model);

// The prepared patched ROM when there is one, else the selected media path; "" for NULL.
const char *launcher_model_effective_rom_path(const launcher_model *model);

// 1 when media is selected, at least one digest kind is declared and every declared kind
// matched; else 0 (also for NULL and when nothing is declared).
int launcher_model_rom_verified(const launcher_model *model);

// ---------------------------------------------------------------------------------------------
// Disc set (every query gives its empty answer without a set)

// disc_count; 0 for NULL.
int launcher_model_disc_count(const launcher_model *model);
// -1 for NULL or no discs, else selected_disc clamped 0..disc_count-1.
int launcher_model_disc_selected(const launcher_model *model);
// The host's number of disc i (index + 1 when below 1); 0 for NULL or i out of range.
int launcher_model_disc_number(const launcher_model *model, int i);
// The host's label of disc i, else "Disc %d" (kept in the model); "" out of range.
const char *launcher_model_disc_label(launcher_model *model, int i);
// The located path of disc i, else its default path, else ""; "" out of range.
const char *launcher_model_disc_path(const launcher_model *model, int i);
// Makes disc i (a valid index other than the selected one) the selected disc and its path the
// media. Nothing otherwise.
void launcher_model_select_disc(launcher_model *model, int i);
// Stores the located path of disc i (511 characters; "" clears it). A ".sbi" path is resolved
// against disc i's path through the host's resolver instead (the SBI message when disc i has no
// path or there is no resolver; nothing stored when the resolver refuses). Reselects the media
// when i is the selected disc. Nothing for NULL or i out of range.
void launcher_model_set_disc_path(launcher_model *model, int i, const char *path);
// File-name part of disc i's default path; "" when out of range or none.
const char *launcher_model_disc_suggested_name(const launcher_model *model, int i);
// 1 when disc i's path is non-empty and opens for reading.
int launcher_model_disc_ready(const launcher_model *model, int i);
// Number of discs whose path opens for reading; 0 for NULL.
int launcher_model_discs_ready_count(const launcher_model *model);
// For a set of more than one disc: derives the missing discs' paths from the first present
// disc by replacing its disc number after "disc " / "disc" / "cd " / "cd" with theirs, and
// stores each candidate that opens. Returns the number of discs found (0 for NULL).
int launcher_model_autofill_sibling_discs(launcher_model *model);

// ---------------------------------------------------------------------------------------------
// BIOS status, media path files and memory-card information

// Recomputes bios_ready, bios_flag, bios_not_in_build and bios_status ("BIOS file not found.",
// "BIOS verification failed.", "Using OpenBIOS." or the probe's message). Always ready when the
// host needs no BIOS.
void launcher_model_refresh_bios_status(launcher_model *model);

// Stores the BIOS path (made absolute when it exists; 511 characters; NULL or "" selects the
// OpenBIOS), clears the BIOS switch state, refreshes the status, rewrites the path files.
void launcher_model_set_bios_path(launcher_model *model, const char *path);

// When a BIOS switch was applied for a job: puts the previous BIOS path back, clears the switch
// state, refreshes the status and rewrites the path files.
void launcher_restore_bios_after_job(launcher_model *model);

// Writes rom.cfg, disc.cfg and bios.cfg in the working directory, the executable's directory
// and the directory of relaunch_path (an empty value removes the file), then tells the host
// through disc_set_changed (multi-disc sets) or media_paths_changed. Failures are ignored.
void launcher_persist_media_paths(launcher_model *model);

// Writes value and a newline as directory/name (name alone for an empty directory; no '/'
// added after a trailing '/' or '\'); an empty or NULL value removes the file. Nothing for an
// empty name or a path of 1,100 characters or more. Returns 1 when the file was written or
// removed (or was already absent), 0 otherwise. The file is replaced atomically.
int launcher_write_line_file(const char *directory, const char *name, const char *value);

// The directory holding the running executable (no trailing '/') into buffer; 1 on success,
// 0 (buffer emptied) when it cannot be found or does not fit.
int launcher_executable_dir(char *buffer, size_t size);
// When set, the directory launcher_executable_dir reports instead (tests give each case its own,
// since test programs running side by side share one executable directory).
extern const char *g_launcher_executable_dir_override;

// Asks the host's memory-card probe about slot 0 or 1 (other slots ignored): block mask,
// formatted flag and validity; without a probe or a path the slot reads as unknown.
void launcher_model_refresh_memcard_info(launcher_model *model, int slot);

// ---------------------------------------------------------------------------------------------
// Password record

// Reads the game password into password_text ("" when none or invalid): from the 22-byte
// "VZBPASS" record at the host's offset when the host names a record file, else the first line
// of the host's text file.
void launcher_model_password_reload(launcher_model *model);

// Writes a password (NULL = ""): in record form exactly 12 digits 1..8 (blanks, tabs, line ends
// and '-' skipped; anything else writes nothing), the file grown with zeros to its minimum size
// first; in text form the text and a newline. Then reloads. The file is replaced atomically;
// a failure leaves it as it was. Returns 1 when written, 0 when nothing was written.
int launcher_model_password_commit(launcher_model *model, const char *text);

// ---------------------------------------------------------------------------------------------
// Settings cycling and labels. A cycle or toggle whose capability the host does not offer does
// nothing; a label that formats a number writes into a static buffer of its own, valid until
// the same label is asked for again. To flip: 0 becomes 1, any other value 0.

void launcher_model_cycle_scale(launcher_model *model);          // 0..5 + 1, else 1
const char *launcher_model_scale_label(const launcher_model *model);  // "%dx", below 2: "1x"
void launcher_model_toggle_filter(launcher_model *model);
void launcher_model_cycle_scaling_filter(launcher_model *model);  // Nearest, Linear, Sharp
const char *launcher_model_scaling_filter_label(const launcher_model *model);
void launcher_model_toggle_affine_filter(launcher_model *model);
void launcher_model_toggle_widescreen(launcher_model *model);
void launcher_model_toggle_adaptive_view(launcher_model *model);
// Native, the offered aspect modes, Adaptive in turn.
void launcher_model_cycle_view_mode(launcher_model *model);
const char *launcher_model_view_mode_label(const launcher_model *model);
const char *launcher_model_aspect_label(const launcher_model *model);
int launcher_model_aspect_offered(const launcher_model *model, int kind);
void launcher_model_cycle_aspect(launcher_model *model);
void launcher_model_cycle_display_layout(launcher_model *model);
const char *launcher_model_display_layout_label(const launcher_model *model);
void launcher_model_ws_cells_delta(launcher_model *model, int32_t step);
const char *launcher_model_ws_cells_label(const launcher_model *model);
void launcher_model_cycle_freq(launcher_model *model);  // 32040, 32000, 44100, 48000
const char *launcher_model_freq_label(const launcher_model *model);  // "%d Hz"
void launcher_model_volume_delta(launcher_model *model, int32_t step);  // clamped 0..100
void launcher_model_cycle_window_size(launcher_model *model);  // 960, 1280, 1600, 1920
const char *launcher_model_window_size_label(const launcher_model *model);  // "W × H"
void launcher_model_toggle_renderer(launcher_model *model);
const char *launcher_model_renderer_label(const launcher_model *model);
void launcher_model_cycle_supersampling(launcher_model *model);
const char *launcher_model_supersampling_label(const launcher_model *model);
void launcher_model_cycle_aa(launcher_model *model);  // 0, 2, 4, 8
const char *launcher_model_aa_label(const launcher_model *model);
void launcher_model_toggle_texture_filter(launcher_model *model);
const char *launcher_model_texture_filter_label(const launcher_model *model);
void launcher_model_cycle_fmv_filter(launcher_model *model);
const char *launcher_model_fmv_filter_label(const launcher_model *model);
// Stores a shader path (511 characters; NULL as empty); a non-empty one also selects output
// method 2 and renderer 1.
void launcher_model_set_shader_path(launcher_model *model, const char *path);
void launcher_model_clear_shader_path(launcher_model *model);
void launcher_model_toggle_geometry_correction(launcher_model *model);
void launcher_model_toggle_perspective_texturing(launcher_model *model);
int launcher_model_geometry_correction_inert(const launcher_model *model);
void launcher_model_cycle_screen_kind(launcher_model *model);
const char *launcher_model_screen_kind_label(const launcher_model *model);
void launcher_model_toggle_frame_interp(launcher_model *model);
void launcher_model_cycle_interp_fps(launcher_model *model);  // 0, 90, 120, 144, 165, 240
const char *launcher_model_interp_fps_label(const launcher_model *model);
void launcher_model_toggle_spu_hq(launcher_model *model);
void launcher_model_toggle_rewind_enabled(launcher_model *model);
void launcher_model_cycle_rewind_depth(launcher_model *model);  // 50, 100, 150, 200
const char *launcher_model_rewind_depth_label(const launcher_model *model);
// 1, 4, 8, 12, 15 (the intervals start-up keeps), anything else to 15.
void launcher_model_cycle_rewind_interval(launcher_model *model);
const char *launcher_model_rewind_interval_label(const launcher_model *model);
void launcher_model_cycle_vsync(launcher_model *model);  // 1 On, 2 Off, 3 Adaptive
const char *launcher_model_vsync_label(const launcher_model *model);
void launcher_model_toggle_skip_fmv(launcher_model *model);
void launcher_model_toggle_turbo_loads(launcher_model *model);
void launcher_model_cycle_fullscreen(launcher_model *model);  // Off, Borderless, Exclusive
const char *launcher_model_fullscreen_label(const launcher_model *model);
void launcher_model_toggle_fullscreen(launcher_model *model);
void launcher_model_cycle_language(launcher_model *model);
const char *launcher_model_language_label(const launcher_model *model);
// Players 1 and 2 together: 0, 5, ..., 50, 0.
void launcher_model_cycle_deadzone_pct(launcher_model *model);
const char *launcher_model_deadzone_pct_label(const launcher_model *model);

// ---------------------------------------------------------------------------------------------
// Input sources, pad modes and binding capture (players 0..7, clamped). These change model and
// settings fields only; the window's event loop stores a captured input through the binding
// dispatch (launcher/input/launcher_binds.h) or the two set_captured operations below.

// source 0 None, 1 Keyboard, 2 Gamepad (clamped); for a gamepad also the instance id, the name
// (63 characters, "Gamepad" for NULL) and the GUID text (39 characters); other sources empty
// them. Then keyboard players get D-Pad and gamepad players Analog on hosts with per-player pad
// modes and a console without a mode list.
void launcher_model_set_source(launcher_model *model, int32_t player, int32_t source,
                               int32_t pad_instance_id, const char *pad_name,
                               const char *pad_guid);
// None, Keyboard, Gamepad in turn; the pad's name, id and GUID are kept.
void launcher_model_cycle_player_src(launcher_model *model, int32_t player);
void launcher_model_set_pad_mode(launcher_model *model, int32_t player, int32_t mode);
// Bindable inputs of a player: the mode's count with a mode list, else the console's button
// count, 12 without a console row; 0..24.
int launcher_model_active_button_count(const launcher_model *model, int32_t player);
void launcher_model_deadzone_delta(launcher_model *model, int32_t player, int32_t delta);
void launcher_model_set_mouse_source(launcher_model *model, int32_t on);
void launcher_model_set_mouse_sensitivity(launcher_model *model, float value);  // 0.01..0.5
void launcher_model_toggle_mouse_invert_x(launcher_model *model);
void launcher_model_toggle_mouse_invert_y(launcher_model *model);
void launcher_model_set_mouse_bind(launcher_model *model, int32_t slot, int32_t value);
void launcher_model_set_gyro_sensitivity(launcher_model *model, float value);  // 0.25..4
void launcher_model_request_skip_toggle(launcher_model *model);
void launcher_model_skip_confirm(launcher_model *model);
void launcher_model_skip_cancel(launcher_model *model);

// Capture modes: button (or assist) capture, hotkey capture, camera capture, idle. Every begin
// except the assist one ends the other two; Map All (psx) walks 24 inputs as a button capture.
void launcher_model_begin_capture(launcher_model *model, int32_t button);
void launcher_model_begin_capture_slot(launcher_model *model, int32_t button, int32_t slot);
// Out of range: a running capture becomes a pad capture.
void launcher_model_begin_pad_capture(launcher_model *model, int32_t button);
void launcher_model_begin_map_all(launcher_model *model);
void launcher_model_map_all_advance(launcher_model *model);
void launcher_model_begin_assist_capture(launcher_model *model, int32_t index, int32_t pad);
void launcher_model_set_captured_key(launcher_model *model, int32_t code);
void launcher_model_set_captured_pad(launcher_model *model, int32_t code);
void launcher_model_cancel_capture(launcher_model *model);
void launcher_model_begin_hk_capture(launcher_model *model, int32_t hotkey);
void launcher_model_cancel_hk_capture(launcher_model *model);
void launcher_model_begin_camera_capture(launcher_model *model, int32_t action);
void launcher_model_cancel_camera_capture(launcher_model *model);
void launcher_model_reset_player_bindings(launcher_model *model, int32_t player);
void launcher_model_reset_assist_bindings(launcher_model *model);

// "Keyboard", "Keyboard + Mouse", the pad's name or GUID, "Gamepad" or "None".
const char *launcher_model_player_src_label(const launcher_model *model, int32_t player);
// "Up" ... "Select" for 0..11, else "?".
const char *launcher_button_name(int32_t index);
// "Dashboard" ... "Credits" for 0..6, else "?".
const char *launcher_view_name(int32_t index);

#ifdef __cplusplus
}
#endif
