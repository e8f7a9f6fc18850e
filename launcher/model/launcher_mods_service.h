// The mods service a host may hand to the launcher: a table of pointer-sized slots (the
// service's context first, then the operations and two texts), and the plain records the
// launcher's mods pages exchange with it. Every operation receives the context first and
// answers non-zero for success unless its line says otherwise; any slot may be NULL and the
// pages test the slots they use. The caller zeroes a record before the service fills it; every
// text field is NUL-terminated within its field. This host hands no service.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "launcher/model/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

// One link of a package or feature: a display name and an address, each NUL-terminated within its
// array; the whole record is 320 bytes, and the layout checks below build on that size.
typedef struct launcher_mod_link {
  char name[64];
  char url[256];
} launcher_mod_link;

// A package as get_package fills it into a zeroed record; the package operations later take a
// filled record back as their package argument.
typedef struct launcher_mod_package {
  char id[96];
  char version[32];
  char name[128];
  char credits[96];
  // link_count tells how many of the eight entries in links are filled, from 0 to 8.
  launcher_mod_link links[8];
  int32_t link_count;
  char description[512];
  char license[64];
  char source_label[128];
  char source_url[256];
  char error_text[256];
  // enabled, option_count, removable and error_flag are 32-bit values that close the record;
  // error_text is the text that goes with error_flag.
  int32_t enabled;
  int32_t option_count;
  int32_t removable;
  int32_t error_flag;
} launcher_mod_package;

// The three maturity levels a feature's maturity field takes.
enum { LAUNCHER_MOD_NORMAL = 0, LAUNCHER_MOD_EXPERIMENTAL = 1, LAUNCHER_MOD_DEVELOPER = 2 };

// A feature of a package: package_id, package_version and package_name name the package it belongs
// to, and its own texts follow.
typedef struct launcher_mod_feature {
  char feature_id[96];
  char package_id[96];
  char package_version[32];
  char package_name[128];
  char title[128];
  char credits[96];
  launcher_mod_link links[8];
  int32_t link_count;
  char description[512];
  char source_label[128];
  char source_url[256];
  char group[96];
  char warning_text[256];
  int32_t enabled;
  int32_t option_count;
  int32_t warning_flag;
  int32_t camera_flag;     // the feature adds live 3D camera input
  // Non-zero asks the pages to list the feature only while it is enabled.
  int32_t hidden_unless_enabled;
  int32_t maturity;        // LAUNCHER_MOD_NORMAL, _EXPERIMENTAL, _DEVELOPER
} launcher_mod_feature;

// Option kinds; kind 2 has no name here and, like any value not listed, counts as an integer
// option.
enum { LAUNCHER_MOD_TOGGLE = 0, LAUNCHER_MOD_CHOICE = 1, LAUNCHER_MOD_TEXT = 3 };  // else integer

typedef struct launcher_mod_option {
  char key[96];
  char label[128];
  char help[512];
  char section[96];
  char value[256];
  int32_t kind;
  // Pads kind to eight bytes, so minimum starts on an 8-byte boundary at offset 1096 (1088 + 4 +
  // 4).
  int32_t reserved;
  int64_t minimum;
  int64_t maximum;
  int64_t step;
  // choice_count is the number of choices the choice getters can return for this option.
  int32_t choice_count;
  int32_t locked;  // honoured for feature options
} launcher_mod_option;

// One entry of a choice option: value is what gets stored, label is what is shown.
typedef struct launcher_mod_choice {
  char value[128];
  char label[128];  // empty: the value is shown
} launcher_mod_choice;

typedef struct launcher_mod_version {
  char version[32];
  // Non-zero marks the installed version in use; reserved pads the record to 40 bytes (32 + 4 +
  // 4).
  int32_t current;
  int32_t reserved;
} launcher_mod_version;

// A validation issue of a feature; the failed-package list uses it too (message: what failed,
// resource: the detail).
typedef struct launcher_mod_issue {
  int32_t severity;  // 2 error, anything else a warning or note
  char resource[192];
  char message[512];
  char involved_first[96];
  char involved_second[96];
} launcher_mod_issue;

// A file or folder a feature asks its owner to provide, with the path chosen so far and its
// status.
typedef struct launcher_mod_owner_file {
  char key[96];
  char label[128];
  char description[512];
  char path[1024];
  char status[256];
  char patterns[128];  // comma-separated file patterns
  char filter_name[128];
  int32_t reserved;
  // Non-zero when the service has accepted the file at path.
  int32_t verified;
  char kind[64];  // "directory" or "folder": a folder is asked for; else a file
} launcher_mod_owner_file;

// The service is a plain C table, so a host written in C or C++ can fill it, and the slot order
// below is fixed by the checks at the end.
struct launcher_mods_service {
  // Opaque to the launcher; it is passed unchanged as ctx to every operation.
  void *context;
  // Counts and getters go together: a page asks for the count, then fetches records by index into
  // a zeroed out record.
  int (*count_packages)(void *ctx);
  int (*get_package)(void *ctx, int index, launcher_mod_package *out);
  int (*get_package_option)(void *ctx, const launcher_mod_package *package, int index,
                            launcher_mod_option *out);
  int (*get_package_choice)(void *ctx, const launcher_mod_package *package,
                            const launcher_mod_option *option, int index,
                            launcher_mod_choice *out);
  int (*count_versions)(void *ctx, const launcher_mod_package *package);
  int (*get_version)(void *ctx, const launcher_mod_package *package, int index,
                     launcher_mod_version *out);
  // Installs a package from a file path the user chose.
  int (*install_package)(void *ctx, const char *path);
  int (*remove_package)(void *ctx, const launcher_mod_package *package, const char *version);
  int (*set_package_enabled)(void *ctx, const launcher_mod_package *package, int enabled);
  int (*select_version)(void *ctx, const launcher_mod_package *package,
                        const launcher_mod_version *version);
  int (*set_package_option)(void *ctx, const launcher_mod_package *package,
                            const launcher_mod_option *option, const char *value);
  // apply_to_rom and apply_lobby_mods both take the path of the ROM to work on.
  int (*apply_to_rom)(void *ctx, const char *rom_path);
  const char *(*last_error)(void *ctx);  // NULL or "" when there is none
  int (*count_features)(void *ctx);
  int (*get_feature)(void *ctx, int index, launcher_mod_feature *out);
  int (*get_feature_option)(void *ctx, const char *package_id, const launcher_mod_feature *feature,
                            int index, launcher_mod_option *out);
  int (*get_feature_choice)(void *ctx, const char *package_id, const launcher_mod_feature *feature,
                            const launcher_mod_option *option, int index,
                            launcher_mod_choice *out);
  int (*set_feature_enabled)(void *ctx, const char *package_id,
                             const launcher_mod_feature *feature, int enabled);
  int (*set_feature_option)(void *ctx, const char *package_id, const launcher_mod_feature *feature,
                            const launcher_mod_option *option, const char *value);
  int (*count_issues)(void *ctx, const char *package_id, const launcher_mod_feature *feature);
  int (*get_issue)(void *ctx, const char *package_id, const launcher_mod_feature *feature,
                   int index, launcher_mod_issue *out);
  const char *package_extension;    // NULL or "": ".weavepak"
  const char *package_description;  // NULL or "": "DiscWeaver mod package (.weavepak)"
  int (*apply_lobby_mods)(void *ctx, const char *rom_path);
  int (*count_owner_files)(void *ctx, const char *package_id, const launcher_mod_feature *feature);
  int (*get_owner_file)(void *ctx, const char *package_id, const launcher_mod_feature *feature,
                        int index, launcher_mod_owner_file *out);
  int (*set_owner_file)(void *ctx, const char *package_id, const launcher_mod_feature *feature,
                        const launcher_mod_owner_file *file, const char *path);
  // The failed-package list has its own count and getter and fills issue records.
  int (*count_failed)(void *ctx);
  int (*get_failed)(void *ctx, int index, launcher_mod_issue *out);
};

#ifdef __cplusplus
}  // extern "C"

// The layouts hosts build against.
static_assert(sizeof(launcher_mod_link) == 320, "mod link layout");
// Package offsets: links at 352 is 96 + 32 + 128 + 96; link_count at 2912 is 352 + 8 × 320; the
// size 4148 is error_flag at 4144 plus 4. The checks hold only when this header is compiled as
// C++.
static_assert(sizeof(launcher_mod_package) == 4148, "mod package layout");
static_assert(offsetof(launcher_mod_package, links) == 352, "mod package layout");
static_assert(offsetof(launcher_mod_package, link_count) == 2912, "mod package layout");
static_assert(offsetof(launcher_mod_package, description) == 2916, "mod package layout");
static_assert(offsetof(launcher_mod_package, license) == 3428, "mod package layout");
static_assert(offsetof(launcher_mod_package, source_label) == 3492, "mod package layout");
static_assert(offsetof(launcher_mod_package, source_url) == 3620, "mod package layout");
static_assert(offsetof(launcher_mod_package, error_text) == 3876, "mod package layout");
static_assert(offsetof(launcher_mod_package, enabled) == 4132, "mod package layout");
static_assert(offsetof(launcher_mod_package, error_flag) == 4144, "mod package layout");
// Feature offsets: title at 352 is 96 + 96 + 32 + 128; links at 576 is 352 + 128 + 96; link_count
// at 3136 is 576 + 2560.
static_assert(sizeof(launcher_mod_feature) == 4412, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, title) == 352, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, links) == 576, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, link_count) == 3136, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, description) == 3140, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, source_url) == 3780, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, group) == 4036, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, warning_text) == 4132, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, enabled) == 4388, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, camera_flag) == 4400, "mod feature layout");
static_assert(offsetof(launcher_mod_feature, maturity) == 4408, "mod feature layout");
// Option offsets: value at 832 is 96 + 128 + 512 + 96; kind at 1088 is 832 + 256; the size 1128 is
// locked at 1124 plus 4, a multiple of 8.
static_assert(sizeof(launcher_mod_option) == 1128, "mod option layout");
static_assert(offsetof(launcher_mod_option, value) == 832, "mod option layout");
static_assert(offsetof(launcher_mod_option, kind) == 1088, "mod option layout");
static_assert(offsetof(launcher_mod_option, minimum) == 1096, "mod option layout");
static_assert(offsetof(launcher_mod_option, step) == 1112, "mod option layout");
static_assert(offsetof(launcher_mod_option, choice_count) == 1120, "mod option layout");
static_assert(offsetof(launcher_mod_option, locked) == 1124, "mod option layout");
static_assert(sizeof(launcher_mod_choice) == 256, "mod choice layout");
static_assert(sizeof(launcher_mod_version) == 40, "mod version layout");
static_assert(offsetof(launcher_mod_version, current) == 32, "mod version layout");
// Issue offsets: message at 196 is 4 + 192; involved_second at 804 is 196 + 512 + 96; the size is
// 804 + 96 = 900.
static_assert(sizeof(launcher_mod_issue) == 900, "mod issue layout");
static_assert(offsetof(launcher_mod_issue, message) == 196, "mod issue layout");
static_assert(offsetof(launcher_mod_issue, involved_second) == 804, "mod issue layout");
// Owner file offsets: path at 736 is 96 + 128 + 512; patterns at 2016 is 736 + 1024 + 256;
// verified at 2276 follows filter_name and reserved; kind at 2280 ends at 2344.
static_assert(sizeof(launcher_mod_owner_file) == 2344, "mod owner file layout");
static_assert(offsetof(launcher_mod_owner_file, path) == 736, "mod owner file layout");
static_assert(offsetof(launcher_mod_owner_file, patterns) == 2016, "mod owner file layout");
static_assert(offsetof(launcher_mod_owner_file, verified) == 2276, "mod owner file layout");
static_assert(offsetof(launcher_mod_owner_file, kind) == 2280, "mod owner file layout");
// Thirty slots: context is slot 0, last_error is slot 13 after the twelve package operations, and
// package_extension is slot 22 after the eight feature operations.
static_assert(sizeof(launcher_mods_service) == 30 * sizeof(void *), "mods service slots");
static_assert(offsetof(launcher_mods_service, last_error) == 13 * sizeof(void *),
              "mods service slots");
static_assert(offsetof(launcher_mods_service, package_extension) == 22 * sizeof(void *),
              "mods service slots");
static_assert(offsetof(launcher_mods_service, get_failed) == 29 * sizeof(void *),
              "mods service slots");
#endif
