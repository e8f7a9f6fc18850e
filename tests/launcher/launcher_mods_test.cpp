// The mods view and the mod features page against a fake mods service: error reporting,
// searching, the feature order, switching every feature all or nothing, the option editors,
// credits links, installing, removing and selecting package versions, the ROM patch section.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_netplay.h"
#include "launcher/app/launcher_periphery.h"
#include "launcher/extras/launcher_extras.h"
#include "tests/launcher/periphery_fixture.h"

namespace {

// A mods service kept in plain vectors; every call is counted and can be made to fail.
struct FakeMods {
  // Features that get_feature hands out by index. set_feature_enabled writes the new flag back
  // into this vector, so the next read sees the switch.
  std::vector<launcher_mod_feature> features;
  std::vector<launcher_mod_package> packages;
  // get_feature_option indexes this one list whatever feature is asked for, so every feature
  // reports the same options.
  std::vector<launcher_mod_option> options;  // every feature's and package's options
  std::vector<launcher_mod_choice> choices;
  std::vector<launcher_mod_version> versions;
  std::vector<launcher_mod_issue> failed;
  std::string error = "";
  int fail_set_enabled_at = -1;  // the n-th set_feature_enabled call (0-based) fails
  // Counts every set_feature_enabled call, failing ones included, because the increment comes
  // before the failure check. Tests reset it to zero between phases.
  int set_enabled_calls = 0;
  // Index at which get_feature returns 0. At -1 it matches nothing, because negative indices are
  // refused earlier in the same test.
  int fail_get_feature = -1;
  // Makes set_feature_enabled, set_feature_option, install_package, remove_package,
  // set_package_enabled, select_version and set_owner_file return 0. The two apply calls ignore
  // it.
  bool fail_all = false;
  std::vector<launcher_mod_owner_file> owner_files;
  // Returned by both apply_lobby and apply_rom; 0 makes applying fail.
  int apply_answer = 1;
  // Each apply call appends "lobby:" or "play:" followed by the ROM path, in call order.
  std::vector<std::string> applied;
  // Records of successful calls only: install paths, "id@version", "key=value", version strings
  // and "key=path".
  std::vector<std::string> installed, removed, option_values, selected_versions, owner_paths;
};
// The table's functions ignore their void* argument and reach the fake through this pointer. The
// fixture sets it in SetUp and clears it in TearDown.
FakeMods *g_mods;

int count_features(void *) { return (int)g_mods->features.size(); }
int get_feature(void *, int i, launcher_mod_feature *out) {
  // An out-of-range index or the injected failure index returns 0 and leaves out untouched.
  if (i < 0 || i >= (int)g_mods->features.size() || i == g_mods->fail_get_feature) return 0;
  *out = g_mods->features[i];
  return 1;
}
// A stored feature matches only when both the feature id and the package id are equal; otherwise
// nullptr is returned.
launcher_mod_feature *find_feature(const launcher_mod_feature *f) {
  for (launcher_mod_feature &x : g_mods->features)
    if (!strcmp(x.feature_id, f->feature_id) && !strcmp(x.package_id, f->package_id)) return &x;
  return nullptr;
}
int set_feature_enabled(void *, const char *, const launcher_mod_feature *f, int on) {
  // Post-increment makes the first call number 0, matching the 0-based count in
  // fail_set_enabled_at.
  const int call = g_mods->set_enabled_calls++;
  if (call == g_mods->fail_set_enabled_at || g_mods->fail_all) return 0;
  // Expects f to name a stored feature, since the lookup result is written through without a
  // check.
  find_feature(f)->enabled = on;
  return 1;
}
int get_feature_option(void *, const char *, const launcher_mod_feature *, int k,
                       launcher_mod_option *out) {
  if (k < 0 || k >= (int)g_mods->options.size()) return 0;
  *out = g_mods->options[k];
  return 1;
}
// Choices are one shared list as well, whatever option is asked for.
int get_feature_choice(void *, const char *, const launcher_mod_feature *,
                       const launcher_mod_option *, int k, launcher_mod_choice *out) {
  if (k < 0 || k >= (int)g_mods->choices.size()) return 0;
  *out = g_mods->choices[k];
  return 1;
}
int set_feature_option(void *, const char *, const launcher_mod_feature *,
                       const launcher_mod_option *o, const char *value) {
  if (g_mods->fail_all) return 0;
  // Recorded only after the fail_all check, so a refused change leaves option_values unchanged.
  g_mods->option_values.push_back(std::string(o->key) + "=" + value);
  return 1;
}
// Points into fake.error and stays valid until the test assigns error again.
const char *last_error(void *) { return g_mods->error.c_str(); }
int count_packages(void *) { return (int)g_mods->packages.size(); }
int get_package(void *, int i, launcher_mod_package *out) {
  if (i < 0 || i >= (int)g_mods->packages.size()) return 0;
  *out = g_mods->packages[i];
  return 1;
}
int install_package(void *, const char *path) {
  if (g_mods->fail_all) return 0;
  g_mods->installed.push_back(path);
  return 1;
}
int remove_package(void *, const launcher_mod_package *p, const char *version) {
  if (g_mods->fail_all) return 0;
  // The id@version record comes first. Then the first package with that id is erased, so the next
  // frame lists one package fewer.
  g_mods->removed.push_back(std::string(p->id) + "@" + version);
  for (size_t i = 0; i < g_mods->packages.size(); i++)
    if (!strcmp(g_mods->packages[i].id, p->id)) {
      g_mods->packages.erase(g_mods->packages.begin() + (long)i);
      break;
    }
  return 1;
}
int set_package_enabled(void *, const launcher_mod_package *p, int on) {
  if (g_mods->fail_all) return 0;
  for (launcher_mod_package &x : g_mods->packages)
    if (!strcmp(x.id, p->id)) x.enabled = on;
  return 1;
}
// The same version list is offered for any package.
int count_versions(void *, const launcher_mod_package *) { return (int)g_mods->versions.size(); }
int get_version(void *, const launcher_mod_package *, int k, launcher_mod_version *out) {
  if (k < 0 || k >= (int)g_mods->versions.size()) return 0;
  *out = g_mods->versions[k];
  return 1;
}
int select_version(void *, const launcher_mod_package *, const launcher_mod_version *v) {
  if (g_mods->fail_all) return 0;
  g_mods->selected_versions.push_back(v->version);
  return 1;
}
int count_failed(void *) { return (int)g_mods->failed.size(); }
int get_failed(void *, int i, launcher_mod_issue *out) {
  if (i < 0 || i >= (int)g_mods->failed.size()) return 0;
  *out = g_mods->failed[i];
  return 1;
}

// Owner files are one shared list, whatever feature is asked for.
int count_owner_files(void *, const char *, const launcher_mod_feature *) {
  return (int)g_mods->owner_files.size();
}
int get_owner_file(void *, const char *, const launcher_mod_feature *, int k,
                   launcher_mod_owner_file *out) {
  if (k < 0 || k >= (int)g_mods->owner_files.size()) return 0;
  *out = g_mods->owner_files[k];
  return 1;
}
int set_owner_file(void *, const char *, const launcher_mod_feature *,
                   const launcher_mod_owner_file *f, const char *path) {
  if (g_mods->fail_all) return 0;
  // Success here is how the service "verifies" a file; fail_all models a refused file.
  g_mods->owner_paths.push_back(std::string(f->key) + "=" + path);
  return 1;
}

// Records the call even when apply_answer is 0, so a failed apply is still visible in applied.
int apply_lobby(void *, const char *rom) {
  g_mods->applied.push_back(std::string("lobby:") + rom);
  return g_mods->apply_answer;
}
int apply_rom(void *, const char *rom) {
  g_mods->applied.push_back(std::string("play:") + rom);
  return g_mods->apply_answer;
}

// Starts zero-initialised, so any slot not assigned stays null. Tests null single slots
// (last_error, set_feature_option, apply_lobby_mods) to reach the view's fallbacks.
launcher_mods_service full_table() {
  launcher_mods_service s = {};
  s.count_packages = count_packages;
  s.get_package = get_package;
  s.count_versions = count_versions;
  s.get_version = get_version;
  s.install_package = install_package;
  s.remove_package = remove_package;
  s.set_package_enabled = set_package_enabled;
  s.select_version = select_version;
  s.last_error = last_error;
  s.count_features = count_features;
  s.get_feature = get_feature;
  s.get_feature_option = get_feature_option;
  s.get_feature_choice = get_feature_choice;
  s.set_feature_enabled = set_feature_enabled;
  s.set_feature_option = set_feature_option;
  s.count_owner_files = count_owner_files;
  s.get_owner_file = get_owner_file;
  s.set_owner_file = set_owner_file;
  s.apply_lobby_mods = apply_lobby;
  s.apply_to_rom = apply_rom;
  s.count_failed = count_failed;
  s.get_failed = get_failed;
  return s;
}

// The whole struct is zeroed first, so maturity, the hidden and camera flags, and option_count
// start at 0. snprintf truncates each text to its field and always terminates it.
launcher_mod_feature feature(const char *id, const char *group, const char *title,
                             const char *package = "pkg", int enabled = 0) {
  launcher_mod_feature f;
  memset(&f, 0, sizeof f);
  snprintf(f.feature_id, sizeof f.feature_id, "%s", id);
  snprintf(f.group, sizeof f.group, "%s", group);
  snprintf(f.title, sizeof f.title, "%s", title);
  snprintf(f.package_id, sizeof f.package_id, "%s", package);
  f.enabled = enabled;
  return f;
}

launcher_mod_package package(const char *id, const char *name) {
  launcher_mod_package p;
  memset(&p, 0, sizeof p);
  snprintf(p.id, sizeof p.id, "%s", id);
  snprintf(p.name, sizeof p.name, "%s", name);
  snprintf(p.version, sizeof p.version, "1.0");
  p.removable = 1;
  return p;
}

// The label repeats the key, so the editors' widgets are found by the key, such as "hud" or
// "laps".
launcher_mod_option option(const char *key, int kind, const char *value) {
  launcher_mod_option o;
  memset(&o, 0, sizeof o);
  snprintf(o.key, sizeof o.key, "%s", key);
  snprintf(o.label, sizeof o.label, "%s", key);
  snprintf(o.value, sizeof o.value, "%s", value);
  o.kind = kind;
  return o;
}

// Links the fake and the table into the model before each test draws. The table is a member, so a
// test can null slots after SetUp.
struct Mods : ptest::Page {
  FakeMods fake;
  launcher_mods_service table = full_table();
  void SetUp() override {
    Page::SetUp();
    // Must happen before any frame, because every table function dereferences g_mods.
    g_mods = &fake;
    model->mods_service = &table;
    draw = launcher_mods_view;
  }
  void TearDown() override {
    // The service is detached before fake and table are destroyed with the fixture, so the model
    // keeps no pointer to them.
    model->mods_service = nullptr;
    g_mods = nullptr;
    Page::TearDown();
  }
  // Asks the model for the displayed order as indices into fake.features, with room for 32.
  std::vector<int> listed() {
    int idx[32];
    const int n = launcher_mod_feature_list(model.get(), idx, 32);
    return std::vector<int>(idx, idx + n);
  }
  // The checkbox of a feature in the feature list.
  ImGuiID feature_box(const launcher_mod_feature &f) {
    // The checkbox ID nests under the group, or "##general" for an empty group, then the package
    // id and the feature id, so all three must match the drawn row.
    return id_in("##mod_feature_list", "##enabled",
                 {f.group[0] ? f.group : "##general", f.package_id, f.feature_id});
  }
};

// ---- rules ----

TEST_F(Mods, FailuresReportTheServiceErrorOrTheFixedText) {
  // With the slot present, a non-empty service message is shown. An empty message or a null slot
  // falls back to the fixed text.
  struct {
    bool slot;
    const char *error;
    const char *shown;
  } cases[] = {{true, "disk full", "disk full"},
               {true, "", "The mod operation failed."},
               {false, "ignored", "The mod operation failed."}};
  for (const auto &c : cases) {
    fake.error = c.error;
    table.last_error = c.slot ? last_error : nullptr;
    launcher_mod_report_error(model.get());
    EXPECT_STREQ(model->mods_message, c.shown);
  }
  // With no service at all, the fixed text is shown too.
  model->mods_service = nullptr;
  launcher_mod_report_error(model.get());
  EXPECT_STREQ(model->mods_message, "The mod operation failed.");
}

TEST_F(Mods, SearchFoldsCaseOverNameIdCreditsAndDescription) {
  launcher_mod_package p = package("hud.widescreen", "Wide HUD");
  snprintf(p.credits, sizeof p.credits, "Mira Solen");
  snprintf(p.description, sizeof p.description, "Moves the lap counter");
  // Case is folded and an empty query matches. A query may reach across fields, as "widescreen
  // mira" does, while "narrow" and "wide hud." miss.
  for (const char *hit : {"", "WIDE", "hud.WIDE", "solen", "LAP COUNTER", "widescreen mira"})
    EXPECT_EQ(launcher_mod_search_match(hit, &p), 1) << hit;
  for (const char *miss : {"narrow", "wide hud."}) EXPECT_EQ(launcher_mod_search_match(miss, &p), 0) << miss;
}

TEST_F(Mods, FeaturesListByGroupTitlePackageAndFeatureId) {
  fake.features = {feature("f1", "B", "Zeta"),       feature("f2", "", "Omega"),
                   feature("f3", "A", "Same", "p2"), feature("f4", "A", "Same", "p1"),
                   feature("f6", "A", "Alpha"),      feature("f5", "A", "Same", "p1")};
  // Trace: the empty group comes first (f2, index 1). Group A follows by title: Alpha (f6, index
  // 4), then three "Same" ordered by package, p1 before p2. Within p1 the order is by feature id,
  // f4 (index 3) before f5 (index 5), then p2's f3 (index 2). Group B's f1 (index 0) comes last.
  EXPECT_EQ(listed(), (std::vector<int>{1, 4, 3, 5, 2, 0}));
  // The empty group comes first under "General"; run the page once to be sure it draws.
  frame();
  EXPECT_NE(window_named("##mod_feature_list"), nullptr);
}

TEST_F(Mods, ListSkipsHiddenFeaturesAndFindsMaturityWords) {
  fake.features = {feature("a", "", "Plain"), feature("b", "", "Rough"), feature("c", "", "Secret")};
  fake.features[1].maturity = LAUNCHER_MOD_EXPERIMENTAL;
  fake.features[2].hidden_unless_enabled = 1;
  fake.features[2].enabled = 1;
  // A hidden_unless_enabled feature is listed only while it is on.
  EXPECT_EQ(listed(), (std::vector<int>{0, 1, 2}));
  fake.features[2].enabled = 0;
  EXPECT_EQ(listed(), (std::vector<int>{0, 1}));
  // "exp" matches only the experimental feature, through its maturity word.
  snprintf(model->mods_search, sizeof model->mods_search, "exp");
  EXPECT_EQ(listed(), (std::vector<int>{1}));
  // One unreadable feature empties the whole list rather than being skipped.
  fake.fail_get_feature = 1;
  EXPECT_TRUE(listed().empty());
}

TEST_F(Mods, SelectionIsBroughtIntoRange) {
  fake.features = {feature("a", "", "A"), feature("b", "", "B"), feature("c", "", "C")};
  // Out of range is clamped to the last index, 2; with no features it becomes 0.
  model->selected_mod_feature = 7;
  listed();
  EXPECT_EQ(model->selected_mod_feature, 2);
  fake.features.clear();
  listed();
  EXPECT_EQ(model->selected_mod_feature, 0);
}

TEST_F(Mods, SetAllIsAllOrNothing) {
  for (int i = 0; i < 5; i++) {
    char id[16];
    snprintf(id, sizeof id, "f%d", i);
    fake.features.push_back(feature(id, "", id, "pkg", 1));
  }
  // Because f2 is skipped, set calls 0, 1 and 2 go to f0, f1 and f3, and call 3 goes to f4.
  fake.features[2].enabled = 0;  // already off: not switched
  fake.error = "package is locked";
  fake.fail_set_enabled_at = 3;  // the fourth feature switched (f4) fails
  launcher_mods_set_all(model.get(), 0);
  // After the failure every feature is back in its starting state: f2 stays off and the rest are
  // on.
  for (const auto &f : fake.features) EXPECT_EQ(f.enabled, strcmp(f.feature_id, "f2") ? 1 : 0) << f.feature_id;
  EXPECT_STREQ(model->mods_message, "package is locked");

  // Already all on: nothing is sent.
  for (auto &f : fake.features) f.enabled = 1;
  // Reset so that this phase counts only its own calls.
  fake.set_enabled_calls = 0;
  fake.fail_set_enabled_at = -1;
  launcher_mods_set_all(model.get(), 1);
  EXPECT_EQ(fake.set_enabled_calls, 0);
  EXPECT_STREQ(model->mods_message, "All mod features enabled. Changes apply on PLAY.");

  // A feature that cannot be read stops everything before any change.
  fake.fail_get_feature = 4;
  fake.error = "";
  launcher_mods_set_all(model.get(), 0);
  EXPECT_EQ(fake.set_enabled_calls, 0);
  EXPECT_STREQ(model->mods_message, "The mod operation failed.");
  fake.fail_get_feature = -1;
  // With reading restored, all five features, just set on, are switched off.
  launcher_mods_set_all(model.get(), 0);
  for (const auto &f : fake.features) EXPECT_EQ(f.enabled, 0);
  EXPECT_STREQ(model->mods_message, "All mod features disabled. Changes apply on PLAY.");
}

TEST_F(Mods, IntegerEditorShowsClampedValuesAndCommitsOnTheStepGrid) {
  launcher_mod_option o = option("laps", 2, "37");
  o.minimum = 0, o.maximum = 100, o.step = 10;
  struct {
    const char *text;
    int64_t shown;
  } cases[] = {{"37", 37}, {"abc", 0}, {"250", 100}, {"-5", 0}, {"12x", 0}, {"", 0}};
  for (const auto &c : cases) {
    snprintf(o.value, sizeof o.value, "%s", c.text);
    EXPECT_EQ(launcher_mod_integer_shown(&o), c.shown) << c.text;
  }
  // Snaps down onto the grid counted from the minimum: 47 becomes 4 steps of 10, so 40. 130 is
  // clamped to 100.
  EXPECT_EQ(launcher_mod_integer_commit_value(&o, 47), 40);
  EXPECT_EQ(launcher_mod_integer_commit_value(&o, 130), 100);
  o.step = 0;  // at least 1
  // A step of 0 is treated as 1, so 47 is already on the grid.
  EXPECT_EQ(launcher_mod_integer_commit_value(&o, 47), 47);
  o.minimum = INT64_MIN, o.maximum = INT64_MAX, o.step = 10;  // 2^64 - 1 steps: no overflow
  // The distance from the minimum is 2^64 - 1, whose last digit is 5, so the highest grid point is
  // INT64_MAX - 5.
  EXPECT_EQ(launcher_mod_integer_commit_value(&o, INT64_MAX), INT64_MAX - 5);

  // "+" on the page: 37 + 10 = 47 is sent as 40.
  fake.features = {feature("f", "", "F")};
  // option_count tells the page how many options to request; without it no editor is drawn.
  fake.features[0].option_count = 1;
  snprintf(o.value, sizeof o.value, "37");
  o.minimum = 0, o.maximum = 100, o.step = 10;
  fake.options = {o};
  frame();
  // The "+" button is scoped under the option's key inside the detail window.
  press("##mod_feature_detail", "+", {"laps"});
  ASSERT_FALSE(fake.option_values.empty());
  EXPECT_EQ(fake.option_values[0], "laps=40");
}

TEST_F(Mods, ToggleTicksOnlyForExactTrueAndLockedOptionsAreNotSent) {
  fake.features = {feature("f", "", "F")};
  fake.features[0].option_count = 2;
  // Only the exact text "true" ticks the box. "True" is shown unticked, so pressing it sends
  // "true".
  fake.options = {option("hud", LAUNCHER_MOD_TOGGLE, "True"), option("fog", LAUNCHER_MOD_TOGGLE, "true")};
  // Pressing the locked toggle must send nothing.
  fake.options[1].locked = 1;
  frame();
  press("##mod_feature_detail", "hud", {"hud"});
  ASSERT_EQ(fake.option_values.size(), 1u);
  EXPECT_EQ(fake.option_values[0], "hud=true");  // it was shown unticked
  press("##mod_feature_detail", "fog", {"fog"});
  EXPECT_EQ(fake.option_values.size(), 1u);
}

TEST_F(Mods, ChoicePreviewFallsBackToTheValue) {
  launcher_mod_choice c[2];
  memset(c, 0, sizeof c);
  // 128 is the size passed for each text field.
  snprintf(c[0].value, 128, "fast"), snprintf(c[0].label, 128, "Fast");
  snprintf(c[1].value, 128, "slow");  // no label: the value is shown
  EXPECT_STREQ(launcher_mod_choice_preview("fast", c, 2), "Fast");
  EXPECT_STREQ(launcher_mod_choice_preview("slow", c, 2), "slow");
  // With no matching choice, or no choices at all, the raw value is shown.
  EXPECT_STREQ(launcher_mod_choice_preview("warp", c, 2), "warp");
  EXPECT_STREQ(launcher_mod_choice_preview("warp", nullptr, 0), "warp");
}

TEST_F(Mods, TextOptionCommitsWhenEditingEnds) {
  fake.features = {feature("f", "", "F")};
  fake.features[0].option_count = 1;
  fake.options = {option("name", LAUNCHER_MOD_TEXT, "Ace")};
  frame();
  press("##mod_feature_detail", "##text", {"name"});
  // End moves the cursor past "Ace", so typing "r" gives "Acer".
  key(ImGuiKey_End);
  type("r");
  EXPECT_TRUE(fake.option_values.empty());  // still typing
  // Enter ends the edit, and only then is the value sent.
  key(ImGuiKey_Enter);
  ASSERT_EQ(fake.option_values.size(), 1u);
  EXPECT_EQ(fake.option_values[0], "name=Acer");
}

TEST_F(Mods, FeatureCheckboxSendsTheSwitchAndReportsAFailure) {
  fake.features = {feature("f", "Look", "Fog", "pkg", 0)};
  frame();
  // The first press switches the feature on through the service.
  press_id(feature_box(fake.features[0]));
  EXPECT_EQ(fake.features[0].enabled, 1);
  fake.fail_all = true;
  fake.error = "";
  // With fail_all set, the flag stays on, and the empty error brings the fixed text.
  press_id(feature_box(fake.features[0]));
  EXPECT_EQ(fake.features[0].enabled, 1);
  EXPECT_STREQ(model->mods_message, "The mod operation failed.");
}

TEST_F(Mods, CreditsLinkEachNamedPersonWithAWebAddress) {
  launcher_mod_link links[3];
  memset(links, 0, sizeof links);
  snprintf(links[0].name, 64, "Ana"), snprintf(links[0].url, 256, "https://ana.example");
  snprintf(links[1].name, 64, "Bo"), snprintf(links[1].url, 256, "http://bo.example");
  // Every occurrence of a linked name becomes its own link span, the second "Ana" too. Cy has no
  // address and stays inside the plain text.
  snprintf(links[2].name, 64, "Cy");  // no address: plain text
  const char *text = "art by Ana and Bo, help from Cy and Ana";
  launcher_text_span s[16];
  const int n = launcher_mod_credits_split(text, links, 3, s, 16);
  std::vector<std::string> got;
  for (int i = 0; i < n; i++)
    got.push_back((s[i].link >= 0 ? "[" : "") + std::string(text + s[i].start, (size_t)s[i].length) +
                  (s[i].link >= 0 ? "]" : ""));
  EXPECT_EQ(got, (std::vector<std::string>{"art by ", "[Ana]", " and ", "[Bo]",
                                           ", help from Cy and ", "[Ana]"}));
  for (const char *url : {"https://x", "HTTP://x", "http://x"}) EXPECT_EQ(launcher_mod_link_allowed(url), 1) << url;
  for (const char *url : {"file:///etc/passwd", "javascript:x", "ftp://x", "https://", "", "httpsx://a"})
    EXPECT_EQ(launcher_mod_link_allowed(url), 0) << url;
  // A name whose address is refused gives a single plain span with link -1.
  snprintf(links[0].url, 256, "file:///home");
  EXPECT_EQ(launcher_mod_credits_split("Ana", links, 1, s, 16), 1);
  EXPECT_EQ(s[0].link, -1);
}

TEST_F(Mods, OwnerFilesArePickedWithTheirPatternsAndVerifiedByTheService) {
  fake.features = {feature("f", "", "F")};
  launcher_mod_owner_file f;
  memset(&f, 0, sizeof f);
  snprintf(f.key, sizeof f.key, "bios");
  snprintf(f.label, sizeof f.label, "Sound ROM");
  // The pattern list holds an empty entry between the commas.
  snprintf(f.patterns, sizeof f.patterns, "*.bin,,*.rom");
  fake.owner_files = {f};
  // The fake file dialog returns this path and records the title it was opened with.
  ptest::g_answer = "/dumps/sound.bin";
  frame();
  press("##mod_feature_detail", "Select file", {"bios"});
  EXPECT_EQ(fake.owner_paths, (std::vector<std::string>{"bios=/dumps/sound.bin"}));
  // The success message is built from the file's label.
  EXPECT_STREQ(model->mods_message, "Sound ROM verified. Changes apply on PLAY.");
  ASSERT_FALSE(ptest::g_dialog_titles.empty());
  EXPECT_EQ(ptest::g_dialog_titles.back(), "Sound ROM");
  // A file of a type the patterns do not name is refused by the picker: nothing is sent.
  ptest::g_answer = "/dumps/sound.txt";
  press("##mod_feature_detail", "Select file", {"bios"});
  EXPECT_EQ(fake.owner_paths.size(), 1u);
  // A refused file shows the service's own error.
  fake.fail_all = true;
  fake.error = "checksum mismatch";
  ptest::g_answer = "/dumps/other.rom";
  press("##mod_feature_detail", "Select file", {"bios"});
  EXPECT_STREQ(model->mods_message, "checksum mismatch");
}

// ---- mods view ----

TEST_F(Mods, FailedPackageHeadingCountsThem) {
  char t[128];
  // One package takes the singular form; two take the plural.
  launcher_mods_failed_heading(1, t);
  EXPECT_STREQ(t, "1 mod package could not be loaded");
  launcher_mods_failed_heading(2, t);
  EXPECT_STREQ(t, "2 mod packages could not be loaded");
}

TEST_F(Mods, WithoutFeatureOptionsTheViewListsPackagesWithTheirState) {
  // With no set_feature_option slot, the view falls back to the package list.
  table.set_feature_option = nullptr;
  fake.packages = {package("a", "Alpha")};
  frame();
  EXPECT_EQ(model->mods_show_packages, 1);
  ASSERT_NE(window_named("##mod_detail"), nullptr);
  press("##mod_detail", "Enabled");
  EXPECT_EQ(fake.packages[0].enabled, 1);
  fake.fail_all = true;
  fake.error = "read-only install";
  // The failed switch leaves the package on and shows the service error.
  press("##mod_detail", "Enabled");
  EXPECT_EQ(fake.packages[0].enabled, 1);
  EXPECT_STREQ(model->mods_message, "read-only install");
}

TEST_F(Mods, RemovingMovesTheSelectionBackButNotBelowZero) {
  table.set_feature_option = nullptr;
  // Removing the selected package moves the selection to the previous one; at 0 it stays at 0.
  for (int start : {3, 0}) {
    fake.packages.clear();
    for (int i = 0; i < 5; i++) {
      char id[16];
      snprintf(id, sizeof id, "p%d", i);
      fake.packages.push_back(package(id, id));
    }
    model->selected_mod_package = start;
    frame();
    press("##mod_detail", "Remove");
    // Removal waits for this confirmation popup.
    ASSERT_TRUE(popup_open("Remove mod package?"));
    press("Remove mod package?", "Remove");
    EXPECT_EQ(model->selected_mod_package, start > 0 ? start - 1 : 0);
    EXPECT_FALSE(popup_open("Remove mod package?"));
  }
  // The removed entries show that the selected package, p3 and then p0, was the one removed each
  // time.
  EXPECT_EQ(fake.removed, (std::vector<std::string>{"p3@1.0", "p0@1.0"}));
}

TEST_F(Mods, VersionsAreOfferedFromTwoOnAndChosenByTheService) {
  table.set_feature_option = nullptr;
  fake.packages = {package("a", "Alpha")};
  // Two versions with 1.0 current, so the version combo is offered.
  launcher_mod_version v[2] = {};
  snprintf(v[0].version, 32, "1.0"), v[0].current = 1;
  snprintf(v[1].version, 32, "0.9");
  fake.versions = {v[0], v[1]};
  frame();
  press("##mod_detail", "##mod_version");
  ImGuiWindow *combo = nullptr;
  // The open combo is found as the active popup window whose name holds "##Combo".
  for (ImGuiWindow *w : ctx->Windows)
    if (w->Active && (w->Flags & ImGuiWindowFlags_Popup) && strstr(w->Name, "##Combo")) combo = w;
  ASSERT_NE(combo, nullptr);
  // The item's ID is rebuilt from its label under the popup's scope.
  press_id(ImHashStr("0.9", 0, int_scope(combo->ID, 1)));
  EXPECT_EQ(fake.selected_versions, (std::vector<std::string>{"0.9"}));
}

TEST_F(Mods, InstallSendsThePickedPackage) {
  fake.features = {feature("f", "", "F")};
  ptest::g_answer = "/mods/fog.weavepak";
  frame();
  press("t", "Install .weavepak");
  // The picked path is passed to install_package as it is.
  EXPECT_EQ(fake.installed, (std::vector<std::string>{"/mods/fog.weavepak"}));
  EXPECT_STREQ(model->mods_message, "Package installed. Changes apply when you press PLAY.");
  ASSERT_FALSE(ptest::g_dialog_titles.empty());
  EXPECT_EQ(ptest::g_dialog_titles.back(), "Install Mod Package");
  fake.fail_all = true;
  fake.error = "bad manifest";
  // A refused install shows the service error.
  press("t", "Install .weavepak");
  EXPECT_STREQ(model->mods_message, "bad manifest");
  ptest::g_answer = nullptr;  // cancelled: nothing sent
  press("t", "Install .weavepak");
  EXPECT_EQ(fake.installed.size(), 1u);
}

TEST_F(Mods, RomPatchPickSwitchesItOnAndClearForgetsIt) {
  // With no service, the ROM patch section is still drawn while a patch is offered.
  model->mods_service = nullptr;
  model->rom_patch_offered = 1;
  frame();
  EXPECT_NE(window_named("##rom_patch"), nullptr);
  ptest::g_answer = "/patches/hack.bps";
  press("##rom_patch", "Browse...");
  // Picking a patch stores its path and switches patching on.
  EXPECT_STREQ(model->settings.rom_patch_path, "/patches/hack.bps");
  EXPECT_EQ(model->settings.rom_patch_enabled, 1);
  // Clear empties the path and switches patching off.
  press("##rom_patch", "Clear");
  EXPECT_STREQ(model->settings.rom_patch_path, "");
  EXPECT_EQ(model->settings.rom_patch_enabled, 0);
  // Neither a service nor a patch: the view draws nothing.
  model->rom_patch_offered = 0;
  frame();
  EXPECT_EQ(window_named("##rom_patch"), nullptr);
}

// ---- mods at match start and at PLAY ----

int g_begun;
// Fills a match whose session is "match-7", so the copy into the model can be checked.
int net_get_match(void *, void *out) {
  launcher_netplay_match d;
  memset(&d, 0, sizeof d);
  snprintf(d.session, sizeof d.session, "match-7");
  memcpy(out, &d, sizeof d);
  return 1;
}
// Counts begin_match calls, so a blocked start can be told from a started one.
void net_begin(void *) { g_begun++; }

TEST_F(Mods, AMatchStartsOnlyOnceTheLobbysModsAreApplied) {
  const std::string rom = write("game.sfc", lmtest::synthetic_rom(64 * 1024));
  launcher_model_set_rom(model.get(), rom.c_str());
  launcher_netplay_service net;
  memset(&net, 0, sizeof net);
  net.get_match = net_get_match;
  net.begin_match = net_begin;
  model->netplay_service = &net;
  g_begun = 0;
  // With applying refused, the start is blocked. The status prefixes "Cannot start: " to the
  // service error, or to the fixed text when the error is empty.
  fake.apply_answer = 0;
  struct {
    const char *error, *status;
  } cases[] = {{"missing package fog 1.2", "Cannot start: missing package fog 1.2"},
               {"", "Cannot start: The mod operation failed."}};
  for (const auto &c : cases) {
    fake.error = c.error;
    launcher_netplay_start(model.get());
    EXPECT_STREQ(model->netplay_status, c.status);
    EXPECT_EQ(model->launcher_result, 0);
    EXPECT_EQ(g_begun, 0);
  }
  fake.apply_answer = 1;
  // Once applying succeeds, the match begins once, its session is copied, and the lobby apply saw
  // the loaded ROM.
  launcher_netplay_start(model.get());
  EXPECT_EQ(model->launcher_result, 1);
  EXPECT_EQ(g_begun, 1);
  EXPECT_STREQ(model->netplay_match.session, "match-7");
  EXPECT_EQ(fake.applied.back(), "lobby:" + rom);
  // Without the slot the match starts as before.
  model->launcher_result = 0;
  // With a null apply_lobby_mods slot, the start goes ahead without applying.
  table.apply_lobby_mods = nullptr;
  launcher_netplay_start(model.get());
  EXPECT_EQ(model->launcher_result, 1);
  // net lives on this test's stack, so the model must not keep pointing at it.
  model->netplay_service = nullptr;
}

TEST_F(Mods, PlayAppliesTheEnabledModsOrStaysOpen) {
  const std::string rom = write("game.sfc", lmtest::synthetic_rom(64 * 1024));
  launcher_model_set_rom(model.get(), rom.c_str());
  fake.apply_answer = 0;
  fake.error = "";
  // A failed apply keeps the launcher open and shows the fixed text, since the error is empty.
  launcher_play_pressed(model.get());
  EXPECT_EQ(model->launcher_result, 0);
  EXPECT_STREQ(model->mods_message, "The mod operation failed.");
  fake.apply_answer = 1;
  // A successful apply closes the launcher with result 1 after applying to the loaded ROM.
  launcher_play_pressed(model.get());
  EXPECT_EQ(model->launcher_result, 1);
  EXPECT_EQ(fake.applied.back(), "play:" + rom);
}

// ---- the controller page's Transfer Pak and camera sections ----

TEST_F(Mods, CameraKeysShowForPlayerOneWhileACameraModIsOn) {
  // No features gives 0. A camera-flagged feature that is off still gives 0.
  EXPECT_EQ(launcher_camera_mod_enabled(model.get()), 0);
  fake.features = {feature("look", "", "Look"), feature("cam", "", "Free camera")};
  fake.features[1].camera_flag = 1;
  EXPECT_EQ(launcher_camera_mod_enabled(model.get()), 0);  // not enabled
  fake.features[1].enabled = 1;
  EXPECT_EQ(launcher_camera_mod_enabled(model.get()), 1);
  // A second enabled camera feature must not draw a second camera section.
  fake.features.push_back(fake.features[1]);  // two of them: still one section

  draw = launcher_controller_page;
  // Players 1 and 2 both use source 1, with a single Transfer Pak slot.
  model->settings.player_source[0] = model->settings.player_source[1] = 1;
  model->tpak_slot_count = 1;
  model->config_player = 0;
  frame();
  ASSERT_NE(window_named("cfg_camera"), nullptr);
  EXPECT_NE(window_named("cfg_tpak"), nullptr);
  ImGuiWindow *w = window_named("cfg_camera");
  // The binding row for index 4 is looked up under "camera_binds" in the camera window.
  const ImGuiID row = int_scope(ImHashStr("camera_binds", 0, w->ID), 4);
  char label[64];
  snprintf(label, sizeof label, "%s##cam", model->camera_labels[4]);
  press_id(ImHashStr(label, 0, row));
  // Pressing the key starts capture for index 4. It is cancelled right after, so later frames do
  // not keep capturing.
  EXPECT_EQ(model->camera_capture, 1);
  EXPECT_EQ(model->camera_index, 4);
  launcher_model_cancel_camera_capture(model.get());

  // For player 2 neither the camera keys nor the single Transfer Pak section are drawn.
  model->config_player = 1;  // players 2 to 8 never see the camera keys
  frame();
  EXPECT_EQ(window_named("cfg_camera"), nullptr);
  EXPECT_EQ(window_named("cfg_tpak"), nullptr);  // only one Transfer Pak port
}

}  // namespace
