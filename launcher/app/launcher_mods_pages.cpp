// The mods view (view 4) and its mod features page, drawn from a host's mods service table:
// the ROM patch section, the packages that failed to load, the Features / Installed packages
// switch, the feature list with its detail pane, the package list with versions and removal,
// and the option editors both lists share. Every frame re-reads counts and records from the
// service; a failed call leaves the page as it was and puts the service's last error (or a
// fixed text) into mods_message.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_cards.h"
#include "launcher/app/launcher_periphery.h"
#include "launcher/extras/launcher_extras.h"
#include "launcher/platform/launcher_platform.h"

#if defined(HOVRA_HAVE_SDL3)
#include <SDL3/SDL.h>
#endif
#if defined(HOVRA_HAVE_IMGUI)
#include "imgui.h"
#include "launcher/app/launcher_imgui_text.h"
#endif

namespace {

const char kFailed[] = "The mod operation failed.";
const char kDefaultExtension[] = ".weavepak";
const char kDefaultDescription[] = "DiscWeaver mod package (.weavepak)";

// Appends text to out with only ASCII A-Z lowered; other bytes, including UTF-8 sequences, pass
// through unchanged, and a null text appends nothing.
void lower_into(std::string &out, const char *text) {
  for (const char *c = text ? text : ""; *c; c++) {
    char ch = *c;
    if (ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
    out.push_back(ch);
  }
}

// 1 when the lower-cased search occurs in the lower-cased haystack.
int contains_folded(const char *search, const std::string &haystack_raw) {
  // Both sides are folded the same way, so "FOO" in the search matches "foo" in the haystack; an
  // empty needle is found at position 0 and so always matches.
  std::string needle, hay;
  lower_into(needle, search);
  lower_into(hay, haystack_raw.c_str());
  return hay.find(needle) != std::string::npos ? 1 : 0;
}

// Default target of g_launcher_url_open; without SDL3 it ignores the URL, and with SDL3 null or
// empty URLs are never passed on.
void open_url(const char *url) {
#if defined(HOVRA_HAVE_SDL3)
  if (url && url[0]) SDL_OpenURL(url);
#else
  (void)url;
#endif
}

const char *extension_of(const launcher_mods_service *s) {
  return s->package_extension && s->package_extension[0] ? s->package_extension
                                                         : kDefaultExtension;
}
const char *description_of(const launcher_mods_service *s) {
  return s->package_description && s->package_description[0] ? s->package_description
                                                             : kDefaultDescription;
}

// Words for the two flagged maturity levels; any other level gives an empty string, which callers
// only use after checking for these two.
const char *maturity_word(int maturity) {
  return maturity == LAUNCHER_MOD_EXPERIMENTAL ? "EXPERIMENTAL"
         : maturity == LAUNCHER_MOD_DEVELOPER  ? "DEVELOPER"
                                               : "";
}

}  // namespace

// Every link click in the credits and source lines calls through this pointer; link() checks it
// for null before calling, so a null pointer leaves links drawn but inert.
launcher_url_open_fn g_launcher_url_open = open_url;

// ---- rules shared by both pages ----

void launcher_mod_report_error(launcher_model *m) {
  // Takes the service's own error text when it has a last_error call and the text is not empty,
  // otherwise kFailed; with no service at all kFailed is used.
  if (!m) return;
  const launcher_mods_service *s = m->mods_service;
  const char *text = s && s->last_error ? s->last_error(s->context) : NULL;
  launcher_copy_text(m->mods_message, sizeof m->mods_message, text && text[0] ? text : kFailed);
}

int launcher_mod_search_match(const char *search, const launcher_mod_package *p) {
  // An empty or null search matches every package; only then does a null package fail.
  if (!search || !search[0]) return 1;
  if (!p) return 0;
  // Fields are joined with single spaces, so a search can also span a field boundary: name "Foo"
  // and id "bar" give "Foo bar", which "o b" matches.
  std::string hay = std::string(p->name) + " " + p->id + " " + p->credits + " " + p->description;
  return contains_folded(search, hay);
}

int launcher_mod_feature_search_match(const char *search, const launcher_mod_feature *f) {
  if (!search || !search[0]) return 1;
  if (!f) return 0;
  // Beside the feature's own text, its package's name and id and its warning are searched, so
  // typing a package name can list that package's features.
  std::string hay = std::string(f->title) + " " + f->feature_id + " " + f->group + " " +
                    f->credits + " " + f->description + " " + f->package_name + " " +
                    f->package_id + " " + f->warning_text;
  // Lets a search for "experimental" or "developer" find the flagged features even though the word
  // is not in their stored text.
  if (f->maturity == LAUNCHER_MOD_EXPERIMENTAL || f->maturity == LAUNCHER_MOD_DEVELOPER)
    hay += std::string(" ") + maturity_word(f->maturity);
  return contains_folded(search, hay);
}

// Orders by group, then title, then package id, then feature id, each by byte-wise strcmp, so
// capitals sort before lower case; returns 1 only when a comes strictly first, which makes it
// usable as a strict less-than for sorting.
int launcher_mod_feature_less(const launcher_mod_feature *a, const launcher_mod_feature *b) {
  int c = strcmp(a->group, b->group);
  if (!c) c = strcmp(a->title, b->title);
  if (!c) c = strcmp(a->package_id, b->package_id);
  if (!c) c = strcmp(a->feature_id, b->feature_id);
  return c < 0 ? 1 : 0;
}

int launcher_mod_link_allowed(const char *url) {
  if (!url) return 0;
  auto prefix = [url](const char *p) {
    size_t i = 0;
    // The loop stops at the first mismatch, and a url shorter than the prefix ends on its
    // terminator, which never equals a prefix character, so nothing past url's end is read.
    for (; p[i]; i++) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
      if (c != p[i]) return false;
    }
    return url[i] != 0;
  };
  return prefix("http://") || prefix("https://") ? 1 : 0;
}

// Cuts credit text into spans, each plain (link -1) or naming the link whose name occurs there, so
// the credits line can draw names as links; returns the span count, never more than capacity.
int launcher_mod_credits_split(const char *text, const launcher_mod_link *links, int link_count,
                               launcher_text_span *out, int capacity) {
  if (!text || !text[0] || !out || capacity < 1) return 0;
  const int len = (int)strlen(text);
  int n = 0, d = 0;
  // At most the first eight links are searched for.
  if (link_count > 8) link_count = 8;
  // Each pass finds the earliest occurrence, from offset d on, of any usable link's name; on equal
  // positions the lower link index wins because the comparison is strict.
  while (d < len && n < capacity) {
    int best = -1, best_at = len + 1;
    for (int i = 0; links && i < link_count; i++) {
      const launcher_mod_link &l = links[i];
      // Links with an empty name or URL, or a URL link_allowed rejects, are left as plain text;
      // skipping empty names also keeps d moving forward.
      if (!l.name[0] || !l.url[0] || !launcher_mod_link_allowed(l.url)) continue;
      const char *hit = strstr(text + d, l.name);
      if (hit && (int)(hit - text) < best_at) best_at = (int)(hit - text), best = i;
    }
    // No further names: the rest of the text becomes one plain span. Example: "Ann and Bob" with
    // links {Bob, Ann} gives {0,3,link 1}, {3,5,plain}, {8,3,link 0}.
    if (best < 0) {
      out[n++] = {d, len - d, -1};
      break;
    }
    // The text between the previous position and the name becomes a plain span first; if that
    // fills capacity, the name's span is dropped.
    if (best_at > d) {
      out[n++] = {d, best_at - d, -1};
      if (n >= capacity) break;
    }
    const int name_len = (int)strlen(links[best].name);
    out[n++] = {best_at, name_len, best};
    // Resumes after the name, so the same name only matches again at a later occurrence.
    d = best_at + name_len;
  }
  return n;
}

// Returns the label of the choice whose value equals value, that choice's value if its label is
// empty, and value itself when no choice matches, so the combo shows the raw value for an unknown
// one.
const char *launcher_mod_choice_preview(const char *value, const launcher_mod_choice *choices,
                                        int count) {
  if (!value) return "";
  for (int i = 0; choices && i < count; i++)
    if (strcmp(choices[i].value, value) == 0) return choices[i].label[0] ? choices[i].label : choices[i].value;
  return value;
}

// Turns the option's stored text into the number the integer editor shows, always within
// minimum..maximum.
int64_t launcher_mod_integer_shown(const launcher_mod_option *o) {
  if (!o) return 0;
  char *end = NULL;
  errno = 0;
  long long v = strtoll(o->value, &end, 10);
  // An empty value, trailing characters, or an out-of-range number falls back to the minimum:
  // "12x" with minimum 5 shows 5.
  if (!o->value[0] || !end || *end || errno) v = o->minimum;
  int64_t r = v;
  if (r > o->maximum) r = o->maximum;
  if (r < o->minimum) r = o->minimum;
  return r;
}

// Clamps v to the option's range, then rounds it down to the step grid that starts at the minimum;
// a step below 1 counts as 1.
int64_t launcher_mod_integer_commit_value(const launcher_mod_option *o, int64_t v) {
  if (!o) return v;
  if (v > o->maximum) v = o->maximum;
  if (v < o->minimum) v = o->minimum;
  const int64_t step = o->step < 1 ? 1 : o->step;
  // The distance from the minimum may not fit an int64 for extreme ranges: use unsigned math.
  const uint64_t offset = (uint64_t)v - (uint64_t)o->minimum;
  // Example: minimum 0, maximum 10, step 3, v 12: clamped to 10, offset 10 % 3 = 1, result 9, so
  // pressing + at the top of such a range leaves the value at 9.
  return (int64_t)((uint64_t)v - offset % (uint64_t)step);
}

// Sets every feature's enabled state to enable as one change: either all differing features
// switch, or those already switched are set back.
void launcher_mods_set_all(launcher_model *m, int enable) {
  const launcher_mods_service *s = m ? m->mods_service : NULL;
  if (!s || !s->count_features || !s->get_feature || !s->set_feature_enabled) return;
  const int target = enable ? 1 : 0;
  const char *done = target ? "All mod features enabled. Changes apply on PLAY."
                            : "All mod features disabled. Changes apply on PLAY.";
  // With no features the done message is still shown.
  const int n = s->count_features(s->context);
  if (n < 1) {
    launcher_copy_text(m->mods_message, sizeof m->mods_message, done);
    return;
  }
  // All records are read before anything is changed; one failed read reports the error and leaves
  // every feature as it was.
  std::vector<launcher_mod_feature> features((size_t)n);
  for (int i = 0; i < n; i++) {
    memset(&features[i], 0, sizeof features[i]);
    if (!s->get_feature(s->context, i, &features[i])) {
      launcher_mod_report_error(m);
      return;
    }
  }
  std::vector<int> changed;
  for (int i = 0; i < n; i++) {
    launcher_mod_feature &f = features[i];
    // Features already in the target state are skipped, so they are neither set nor rolled back.
    if ((f.enabled ? 1 : 0) == target) continue;
    if (s->set_feature_enabled(s->context, f.package_id, &f, target)) {
      changed.push_back(i);
      continue;
    }
    // The failure text is copied now because the rollback calls below may replace what last_error
    // returns.
    char kept[256] = "";
    const char *err = s->last_error ? s->last_error(s->context) : NULL;
    if (err && err[0]) launcher_copy_text(kept, sizeof kept, err);
    // Switched features are set back in reverse order, to the enabled state held in the records
    // read before any change.
    for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
      launcher_mod_feature &back = features[*it];
      s->set_feature_enabled(s->context, back.package_id, &back, back.enabled ? 1 : 0);
    }
    if (kept[0]) launcher_copy_text(m->mods_message, sizeof m->mods_message, kept);
    else launcher_mod_report_error(m);
    return;
  }
  launcher_copy_text(m->mods_message, sizeof m->mods_message, done);
}

// Writes the heading of the failed-packages section, singular for exactly one: 1 gives "1 mod
// package could not be loaded", 3 gives "3 mod packages could not be loaded".
void launcher_mods_failed_heading(int n, char out[128]) {
  snprintf(out, 128,
           n == 1 ? "%d mod package could not be loaded" : "%d mod packages could not be loaded", n);
}

// 1 when any feature that can be read is both enabled and carries the camera flag; features whose
// read fails are skipped.
int launcher_camera_mod_enabled(const launcher_model *m) {
  const launcher_mods_service *s = m ? m->mods_service : NULL;
  if (!s || !s->count_features || !s->get_feature) return 0;
  const int n = s->count_features(s->context);
  for (int i = 0; i < n; i++) {
    launcher_mod_feature f;
    memset(&f, 0, sizeof f);
    if (s->get_feature(s->context, i, &f) && f.enabled && f.camera_flag) return 1;
  }
  return 0;
}

// The features page needs all five calls; without any one of them the mods view shows only the
// installed-packages list.
int launcher_mods_features_available(const launcher_mods_service *s) {
  return s && s->count_features && s->get_feature && s->get_feature_option &&
                 s->set_feature_enabled && s->set_feature_option
             ? 1
             : 0;
}

namespace {

// One listed feature: index is its position in the service's own numbering, kept because the list
// is filtered and re-sorted while selection and later service calls use service indexes.
struct FeatureEntry {
  int index;
  launcher_mod_feature record;
};

// The listed features, sorted; n receives count_features.
std::vector<FeatureEntry> build_feature_list(launcher_model *m, int *n_out) {
  std::vector<FeatureEntry> list;
  const launcher_mods_service *s = m->mods_service;
  const int n = s->count_features(s->context);
  if (n_out) *n_out = n;
  // Keeps selected_mod_feature inside 0..n-1 (0 when there are none), so the detail pane asks for
  // an index the service reported; the selected feature may still be one the search filters out of
  // the list.
  if (n < 1) m->selected_mod_feature = 0;
  else if (m->selected_mod_feature >= n) m->selected_mod_feature = n - 1;
  for (int i = 0; i < n; i++) {
    FeatureEntry e;
    e.index = i;
    memset(&e.record, 0, sizeof e.record);
    if (!s->get_feature(s->context, i, &e.record)) continue;
    // Features marked hidden_unless_enabled are listed only while enabled.
    if (e.record.hidden_unless_enabled && !e.record.enabled) continue;
    if (!launcher_mod_feature_search_match(m->mods_search, &e.record)) continue;
    list.push_back(e);
  }
  // stable_sort keeps service order among records that compare equal on all four keys.
  std::stable_sort(list.begin(), list.end(), [](const FeatureEntry &a, const FeatureEntry &b) {
    return launcher_mod_feature_less(&a.record, &b.record) != 0;
  });
  return list;
}

}  // namespace

// Writes the service indexes of the listed features, in displayed order, into indexes and returns
// how many; a null indexes only counts, and the count never exceeds capacity.
int launcher_mod_feature_list(launcher_model *m, int *indexes, int capacity) {
  if (!m || !launcher_mods_features_available(m->mods_service)) return 0;
  const std::vector<FeatureEntry> list = build_feature_list(m, NULL);
  int count = 0;
  for (const FeatureEntry &e : list) {
    if (count >= capacity) break;
    if (indexes) indexes[count] = e.index;
    count++;
  }
  return count;
}

// ---- drawing ----

#if defined(HOVRA_HAVE_IMGUI)

namespace {

using launcher_ui::v4;

using launcher_ui::text_in;
using launcher_ui::wrapped_in;

// A URL link_allowed rejects is shown as plain text with no click action or tooltip.
void link(const char *label, const char *url) {
  if (!launcher_mod_link_allowed(url)) {
    ImGui::TextUnformatted(label);
    return;
  }
  // The click opens the URL through g_launcher_url_open; hovering shows the full URL.
  if (ImGui::TextLink(label) && g_launcher_url_open) g_launcher_url_open(url);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", url);
}

// Draws "Source: " followed on the same line by the link, labelled "Project page" when no label is
// given; nothing at all without a URL.
void source_line(const char *label, const char *url, const launcher_theme *th) {
  if (!url || !url[0]) return;
  text_in(th->text_dim, "Source: ");
  ImGui::SameLine(0.0f, 0.0f);
  link(label && label[0] ? label : "Project page", url);
}

// Developer features use the accent colour; any other level given here, in practice experimental,
// uses the warning colour.
const launcher_color &maturity_colour(int maturity, const launcher_theme *th) {
  return maturity == LAUNCHER_MOD_DEVELOPER ? th->accent : th->warn;
}
// Explains the level to the player: experimental gets the rough-edges note, any other level the
// local-build note.
const char *maturity_note(int maturity) {
  return maturity == LAUNCHER_MOD_EXPERIMENTAL
             ? "Works, but has not been validated on this game. Expect rough edges, and turn it "
               "off if something looks wrong."
             : "A work-in-progress instrument rather than a player feature. Released builds do "
               "not include it -- you are seeing it because this is a local build.";
}

// The text editors share one buffer and the id of the editor being typed in.
char g_text_edit[128];
// Id of the text editor currently claiming g_text_edit, 0 when none; while it matches, the buffer
// is not reloaded from the option value, so text being typed is not overwritten each frame.
ImGuiID g_text_edit_id;
// The integer editors' values by widget id, with the value text each was taken from.
struct IntegerEdit {
  // value is the number the editor shows; text is the option value it came from, compared each
  // frame so a change made elsewhere replaces the shown number.
  int64_t value;
  std::string text;
};
// Created on first use by launcher_mod_integer_option and freed by launcher_mod_editors_reset;
// entries are keyed by ImGui id, so each option row keeps its own value.
std::unordered_map<ImGuiID, IntegerEdit> *g_integer_edits;

// Fetches choice index of the option into out, returning nonzero on success; user carries the
// service and the package or feature.
typedef int (*choice_fetch_fn)(void *user, const launcher_mod_option *option, int index,
                               launcher_mod_choice *out);

// One option row; 1 with the new value text in out when it changed.
int option_row(const launcher_mod_option *o, const char *previous_section,
               const char *default_heading, bool locked, choice_fetch_fn fetch, void *user,
               const launcher_theme *th, char out[128]) {
  // A heading is drawn only when this option's section differs from the previous row's, so
  // consecutive options sharing a section sit under one heading; an empty section uses
  // default_heading.
  if (strcmp(o->section, previous_section) != 0) {
    ImGui::Spacing();
    text_in(th->highlight, o->section[0] ? o->section : default_heading);
    ImGui::Separator();
  }
  // The option key scopes the widget ids, so the fixed "##text", "##integer" and "##choice" ids
  // stay distinct across rows.
  ImGui::PushID(o->key);
  char value[128];
  // Widgets compare against this copy of the stored value, not against out, which only receives
  // the new text.
  launcher_copy_text(value, sizeof value, o->value);
  int changed = 0;
  // Locked options are drawn but disabled; the row's result is also masked by locked at the end.
  ImGui::BeginDisabled(locked);
  if (o->kind == LAUNCHER_MOD_TEXT) {
    changed = launcher_mod_text_option(o, out);
  } else if (o->kind == LAUNCHER_MOD_CHOICE) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(o->label);
    ImGui::SameLine(260.0f);
    ImGui::SetNextItemWidth(230.0f);
    std::vector<launcher_mod_choice> choices;
    // Choices whose fetch fails are left out; with no fetch callback the combo lists none and the
    // preview shows the raw value.
    for (int k = 0; k < o->choice_count && fetch; k++) {
      launcher_mod_choice c;
      memset(&c, 0, sizeof c);
      if (fetch(user, o, k, &c)) choices.push_back(c);
    }
    const char *preview =
        launcher_mod_choice_preview(value, choices.empty() ? NULL : choices.data(), (int)choices.size());
    if (ImGui::BeginCombo("##choice", preview)) {
      for (size_t k = 0; k < choices.size(); k++) {
        const launcher_mod_choice &c = choices[k];
        const bool selected = strcmp(c.value, value) == 0;
        ImGui::PushID((int)k);
        // Picking the already selected choice does not count as a change.
        if (ImGui::Selectable(c.label[0] ? c.label : c.value, selected) && !selected) {
          launcher_copy_text(out, 128, c.value);
          changed = 1;
        }
        if (selected) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  } else if (o->kind == LAUNCHER_MOD_TOGGLE) {
    // The toggle is on only for the exact text "true"; anything else shows off, and a click writes
    // "true" or "false".
    bool on = strcmp(value, "true") == 0;
    if (ImGui::Checkbox(o->label, &on)) {
      launcher_copy_text(out, 128, on ? "true" : "false");
      changed = 1;
    }
  } else {
    // Every kind other than text, choice and toggle is edited as an integer.
    changed = launcher_mod_integer_option(o, out);
  }
  ImGui::EndDisabled();
  // The help tooltip is tied to the last widget the row drew and is shown even while the row is
  // disabled.
  if (o->help[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", o->help);
  ImGui::PopID();
  return changed && !locked;
}

// Binds a service and package for package_choice, so option_row can fetch a package option's
// choices through choice_fetch_fn.
struct PackageChoices {
  const launcher_mods_service *s;
  const launcher_mod_package *p;
};
// Returns 0, meaning no choice, when the service has no get_package_choice call.
int package_choice(void *user, const launcher_mod_option *o, int k, launcher_mod_choice *out) {
  const PackageChoices *c = (const PackageChoices *)user;
  return c->s->get_package_choice ? c->s->get_package_choice(c->s->context, c->p, o, k, out) : 0;
}
// Same binding for feature options; the feature's package id is passed to the service as well.
struct FeatureChoices {
  const launcher_mods_service *s;
  const launcher_mod_feature *f;
};
int feature_choice(void *user, const launcher_mod_option *o, int k, launcher_mod_choice *out) {
  const FeatureChoices *c = (const FeatureChoices *)user;
  return c->s->get_feature_choice
             ? c->s->get_feature_choice(c->s->context, c->f->package_id, c->f, o, k, out)
             : 0;
}

// "Install <ext>" with its picker and the install call.
void install_button(launcher_model *m, const char *label) {
  // Does nothing unless the button was clicked this frame; a cancelled picker leaves mods_message
  // unchanged.
  const launcher_mods_service *s = m->mods_service;
  if (!ImGui::Button(label)) return;
  char pattern[100];
  // The picker filter is "*" plus the package extension, for example "*.weavepak" by default.
  snprintf(pattern, sizeof pattern, "*%s", extension_of(s));
  const char *patterns[1] = {pattern};
  char path[1024] = "";
  if (launcher_pick_file("Install Mod Package", patterns, 1, description_of(s), path,
                         sizeof path) != LAUNCHER_PICK_CHOSEN)
    return;
  // A missing install_package call is reported like a failed install.
  if (s->install_package && s->install_package(s->context, path))
    launcher_copy_text(m->mods_message, sizeof m->mods_message,
                       "Package installed. Changes apply when you press PLAY.");
  else
    launcher_mod_report_error(m);
}

// Lists the files a feature needs the owner to supply and lets each be picked; drawn only when the
// service has all three owner-file calls and reports at least one file.
void owner_files(launcher_model *m, const launcher_theme *th, const launcher_mod_feature *f) {
  const launcher_mods_service *s = m->mods_service;
  if (!s->count_owner_files || !s->get_owner_file || !s->set_owner_file) return;
  const int n = s->count_owner_files(s->context, f->package_id, f);
  if (n < 1) return;
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  text_in(th->highlight, "Required owner files");
  for (int k = 0; k < n; k++) {
    launcher_mod_owner_file file;
    memset(&file, 0, sizeof file);
    // A file whose record cannot be read is skipped without a message.
    if (!s->get_owner_file(s->context, f->package_id, f, k, &file)) continue;
    ImGui::PushID(file.key);
    ImGui::TextUnformatted(file.label);
    if (file.description[0]) ImGui::TextWrapped("%s", file.description);
    // Verified files show their status in the accent colour, others in the warning colour, with
    // "Not selected" when the service gives no status text.
    text_in(file.verified ? th->accent : th->warn, file.status[0] ? file.status : "Not selected");
    if (file.path[0]) {
      text_in(th->text_dim, launcher_path_file_name(file.path));
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", file.path);
    }
    // Kinds "directory" and "folder" open a folder picker; every other kind opens a file picker.
    const bool folder = strcmp(file.kind, "directory") == 0 || strcmp(file.kind, "folder") == 0;
    const char *label = folder ? (file.path[0] ? "Change folder" : "Select folder")
                               : (file.path[0] ? "Change file" : "Select file");
    if (ImGui::Button(launcher_i18n_text(label))) {
      char path[1024] = "";
      int chosen;
      if (folder) {
        chosen = launcher_pick_folder(file.label, path, sizeof path);
      } else {
        std::vector<std::string> pieces;
        std::string piece;
        // Splits the comma-separated patterns, dropping empty pieces: "*.bin,,*.iso" gives "*.bin"
        // and "*.iso"; an empty list passes a null pattern array.
        for (const char *c = file.patterns;; c++) {
          if (*c == ',' || !*c) {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
            if (!*c) break;
          } else {
            piece.push_back(*c);
          }
        }
        // These pointers refer into pieces, which stays alive until the picker returns.
        std::vector<const char *> patterns;
        for (const std::string &p : pieces) patterns.push_back(p.c_str());
        chosen = launcher_pick_file(file.label, patterns.empty() ? NULL : patterns.data(),
                                    (int)patterns.size(),
                                    file.filter_name[0] ? file.filter_name : NULL, path,
                                    sizeof path);
      }
      // Only a chosen path is sent to the service; a cancelled or failed pick changes nothing.
      if (chosen == LAUNCHER_PICK_CHOSEN) {
        if (s->set_owner_file(s->context, f->package_id, f, &file, path))
          snprintf(m->mods_message, sizeof m->mods_message, "%s verified. Changes apply on PLAY.",
                   file.label);
        else
          launcher_mod_report_error(m);
      }
    }
    ImGui::Spacing();
    ImGui::PopID();
  }
}

// Draws the selected feature's detail: heading, origin, credits, source, maturity note,
// description, camera notice, owner files, validation and its options; n is the service's feature
// count from this frame.
void feature_detail(launcher_model *m, const launcher_theme *th, int n) {
  const launcher_mods_service *s = m->mods_service;
  launcher_mod_feature f;
  memset(&f, 0, sizeof f);
  // Reads the feature by its service index, which build_feature_list has already clamped into
  // range.
  if (n < 1 || !s->get_feature(s->context, m->selected_mod_feature, &f)) {
    text_in(th->text_dim, launcher_i18n_text("Install or select a feature to configure it."));
    return;
  }
  const bool mature = f.maturity == LAUNCHER_MOD_EXPERIMENTAL || f.maturity == LAUNCHER_MOD_DEVELOPER;
  text_in(th->accent, f.title);
  if (mature) {
    ImGui::SameLine();
    text_in(maturity_colour(f.maturity, th), launcher_i18n_text(maturity_word(f.maturity)));
  }
  if (f.group[0]) {
    ImGui::SameLine();
    text_in(th->text_dim, f.group);
  }
  char from[320];
  // Builds "From" plus the package name, or its id when the name is empty, then " <version>" only
  // when a version exists.
  snprintf(from, sizeof from, "%s %s%s%s", launcher_i18n_text("From"),
           f.package_name[0] ? f.package_name : f.package_id, f.package_version[0] ? " " : "",
           f.package_version);
  text_in(th->text_dim, from);
  if (f.credits[0]) launcher_mod_credits_line(f.credits, f.links, f.link_count, th);
  source_line(f.source_label, f.source_url, th);
  if (mature) {
    wrapped_in(maturity_colour(f.maturity, th), launcher_i18n_text(maturity_note(f.maturity)));
    ImGui::Spacing();
  }
  if (f.description[0]) {
    ImGui::TextWrapped("%s", f.description);
    ImGui::Spacing();
  }
  // Camera features carry a notice; once enabled, the button opens the controller page through
  // launcher_model_open_config.
  if (f.camera_flag) {
    ImGui::Separator();
    ImGui::Spacing();
    text_in(th->highlight, launcher_i18n_text("3D camera controls"));
    ImGui::TextWrapped("%s",
                       launcher_i18n_text(
                           f.enabled ? "This mod adds live camera input. Review the current "
                                       "right-stick and keyboard bindings before playing."
                                     : "Enable this feature to expose its camera bindings on the "
                                       "Controller page."));
    if (f.enabled && ImGui::Button(launcher_i18n_text("Review Camera Bindings")))
      launcher_model_open_config(m, 0);
    ImGui::Spacing();
  }
  owner_files(m, th, &f);
  launcher_mod_validation_block(s, th, &f);
  if (f.option_count >= 1) {
    ImGui::Spacing();
    ImGui::Separator();
    char previous[96] = "";
    FeatureChoices choices = {s, &f};
    for (int k = 0; k < f.option_count; k++) {
      launcher_mod_option o;
      memset(&o, 0, sizeof o);
      if (!s->get_feature_option(s->context, f.package_id, &f, k, &o)) continue;
      char value[128];
      // A changed value is sent straight to the service; previous is updated after every option
      // that was read, so headings follow the service's option order.
      if (option_row(&o, previous, launcher_i18n_text("Configuration"), o.locked != 0,
                     feature_choice, &choices, th, value) &&
          !s->set_feature_option(s->context, f.package_id, &f, &o, value))
        launcher_mod_report_error(m);
      launcher_copy_text(previous, sizeof previous, o.section);
    }
  }
}

// Draws the install and search toolbar, the package list and the selected package's pane; features
// is true when the features page exists, and then enable state and package options are left to
// that page.
void installed_packages(launcher_model *m, const launcher_theme *th, bool features) {
  const launcher_mods_service *s = m->mods_service;
  if (!s->count_packages || !s->get_package) return;
  char label[100];
  snprintf(label, sizeof label, "%s %s", launcher_i18n_text("Install"), extension_of(s));
  // Keeps the button label to at most 95 characters.
  label[95] = 0;
  install_button(m, label);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300.0f);
  ImGui::InputTextWithHint("##mod_search", "Search mods and options...", m->mods_search,
                           sizeof m->mods_search);
  if (m->mods_message[0]) {
    ImGui::SameLine();
    text_in(th->warn, m->mods_message);
  }
  ImGui::Spacing();

  ImGui::BeginChild("##mod_list", ImVec2(300, 0), ImGuiChildFlags_Borders);
  const int n = s->count_packages(s->context);
  bool shown = false;
  // Packages are listed in service order; unreadable ones and those not matching the search are
  // skipped, and selection stores the service index.
  for (int i = 0; i < n; i++) {
    launcher_mod_package p;
    memset(&p, 0, sizeof p);
    if (!s->get_package(s->context, i, &p) || !launcher_mod_search_match(m->mods_search, &p))
      continue;
    shown = true;
    ImGui::PushID(i);
    char row[196];
    // With features, rows show name and version only; otherwise the enable state is appended.
    if (features) snprintf(row, sizeof row, "%s\n%s", p.name, p.version);
    else
      snprintf(row, sizeof row, "%s\n%s  %s", p.name, p.version,
               p.enabled ? "[enabled]" : "[disabled]");
    if (ImGui::Selectable(row, i == m->selected_mod_package, 0, ImVec2(0, 52)))
      m->selected_mod_package = i;
    if (p.error_flag) text_in(th->warn, p.error_text);
    ImGui::PopID();
  }
  if (!shown) text_in(th->text_dim, "No matching packages.");
  ImGui::EndChild();

  ImGui::SameLine();
  ImGui::BeginChild("##mod_detail", ImVec2(0, 0), ImGuiChildFlags_Borders);
  launcher_mod_package p;
  memset(&p, 0, sizeof p);
  // The detail pane reads the selected package by index; a failed read, for example with no
  // packages, shows a hint instead.
  if (!s->get_package(s->context, m->selected_mod_package, &p)) {
    text_in(th->text_dim, "Install or select a package to configure it.");
    ImGui::EndChild();
    return;
  }
  text_in(th->accent, p.name);
  ImGui::SameLine();
  text_in(th->text_dim, p.version);
  if (p.credits[0]) launcher_mod_credits_line(p.credits, p.links, p.link_count, th);
  if (p.description[0]) ImGui::TextWrapped("%s", p.description);
  source_line(p.source_label, p.source_url, th);
  if (p.license[0]) {
    char line[96];
    snprintf(line, sizeof line, "License: %s", p.license);
    text_in(th->text_dim, line);
  }
  ImGui::Spacing();
  if (!features) {
    // The enable checkbox calls the service at once; a missing set_package_enabled call is
    // reported as a failure.
    bool on = p.enabled != 0;
    if (ImGui::Checkbox(launcher_i18n_text("Enabled"), &on) &&
        !(s->set_package_enabled && s->set_package_enabled(s->context, &p, on ? 1 : 0)))
      launcher_mod_report_error(m);
  }
  // The version combo appears only when the service supports versions and the package has at least
  // two.
  if (s->count_versions && s->get_version && s->select_version &&
      s->count_versions(s->context, &p) >= 2) {
    ImGui::SameLine();
    ImGui::SetNextItemWidth(170.0f);
    if (ImGui::BeginCombo("##mod_version", p.version)) {
      const int versions = s->count_versions(s->context, &p);
      for (int k = 0; k < versions; k++) {
        launcher_mod_version v;
        memset(&v, 0, sizeof v);
        if (!s->get_version(s->context, &p, k, &v)) continue;
        ImGui::PushID(k);
        if (ImGui::Selectable(v.version, v.current != 0) &&
            !s->select_version(s->context, &p, &v))
          launcher_mod_report_error(m);
        if (v.current) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Select an installed version (rollback)");
  }
  if (p.removable) {
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Remove"))) ImGui::OpenPopup("Remove mod package?");
    // Confirming removal asks the service to remove the shown version; Escape or Cancel closes
    // without removing.
    if (ImGui::BeginPopupModal("Remove mod package?", NULL, ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::TextWrapped("Remove %s %s from this installation?", p.name, p.version);
      if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(110, 0)) || launcher_escape_pressed())
        ImGui::CloseCurrentPopup();
      ImGui::SameLine();
      if (ImGui::Button(launcher_i18n_text("Remove"), ImVec2(110, 0))) {
        if (s->remove_package && s->remove_package(s->context, &p, p.version)) {
          // After a removal the selection moves back one, so selecting the last package of a list
          // that shrinks by one still points inside it.
          if (m->selected_mod_package > 0) m->selected_mod_package--;
        } else {
          launcher_mod_report_error(m);
        }
        ImGui::CloseCurrentPopup();
      }
      ImGui::EndPopup();
    }
  }
  ImGui::Separator();
  if (!features && p.option_count >= 1 && s->get_package_option) {
    char previous[96] = "";
    PackageChoices choices = {s, &p};
    for (int k = 0; k < p.option_count; k++) {
      launcher_mod_option o;
      memset(&o, 0, sizeof o);
      if (!s->get_package_option(s->context, &p, k, &o)) continue;
      // While searching, each option is tested by a copy of the package whose name holds the
      // option's label and whose description holds its help and section; the copy keeps the
      // package's id and credits, so a search matching those shows every option.
      if (m->mods_search[0]) {
        launcher_mod_package probe = p;
        launcher_copy_text(probe.name, sizeof probe.name, o.label);
        // The help, a space and the section, cut at the description's size.
        launcher_copy_text(probe.description, sizeof probe.description, o.help);
        const size_t n = strlen(probe.description);
        // The space and section are added only when the help left room.
        if (n + 1 < sizeof probe.description) {
          probe.description[n] = ' ';
          launcher_copy_text(probe.description + n + 1, sizeof probe.description - n - 1, o.section);
        }
        if (!launcher_mod_search_match(m->mods_search, &probe)) continue;
      }
      char value[128];
      if (option_row(&o, previous, "General", false, package_choice, &choices, th, value) &&
          !(s->set_package_option && s->set_package_option(s->context, &p, &o, value)))
        launcher_mod_report_error(m);
      launcher_copy_text(previous, sizeof previous, o.section);
    }
  }
  ImGui::EndChild();
}

// ROM patch card: enable checkbox, Browse and Clear buttons on the right, the chosen path cut to
// the card's width, and the model's note and message.
void rom_patch_section(launcher_model *m, const launcher_theme *th) {
  ImGui::BeginChild("##rom_patch", ImVec2(0, 170), ImGuiChildFlags_Borders);
  launcher_card_header("ROM PATCH");
  bool on = m->settings.rom_patch_enabled != 0;
  if (ImGui::Checkbox(launcher_i18n_text("Enable ROM patch"), &on))
    launcher_model_toggle_rom_patch(m);
  // Places Browse so that Browse (95 wide), an 8-pixel gap and Clear (70 wide) end at the right
  // edge.
  ImGui::SameLine(ImGui::GetContentRegionAvail().x - 95.0f - 70.0f - 8.0f);
  if (ImGui::Button(launcher_i18n_text("Browse..."), ImVec2(95, 28))) {
    // Static buffer, so the picked path outlives this frame's scope.
    static char picked[512];
    const char *patterns[] = {"*.ips", "*.ips32", "*.bps"};
    if (launcher_pick_file("Select ROM patch", patterns, 3, "ROM patches", picked,
                           sizeof picked) == LAUNCHER_PICK_CHOSEN)
      launcher_model_set_rom_patch(m, picked);
  }
  ImGui::SameLine(0.0f, 8.0f);
  // Clear is disabled while no patch path is set.
  ImGui::BeginDisabled(m->settings.rom_patch_path[0] == 0);
  if (ImGui::Button(launcher_i18n_text("Clear"), ImVec2(70, 28))) launcher_model_clear_rom_patch(m);
  ImGui::EndDisabled();
  char shown[384];
  const bool has = m->settings.rom_patch_path[0] != 0;
  launcher_ellipsize(has ? m->settings.rom_patch_path : launcher_i18n_text("No patch selected"),
                     shown, sizeof shown, ImGui::GetContentRegionAvail().x);
  text_in(th->text_dim, shown);
  if (has && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", m->settings.rom_patch_path);
  if (m->rom_patch_note && m->rom_patch_note[0]) ImGui::TextWrapped("%s", m->rom_patch_note);
  if (m->rom_patch_message[0]) text_in(th->highlight, m->rom_patch_message);
  ImGui::EndChild();
}

}  // namespace

// Draws "by: " then the credit spans on one line without gaps, plain spans in the dim colour and
// link spans as links; at most 40 spans are drawn.
void launcher_mod_credits_line(const char *text, const launcher_mod_link *links, int link_count,
                               const launcher_theme *th) {
  if (!text || !text[0] || !th) return;
  text_in(th->text_dim, "by: ");
  launcher_text_span spans[40];
  const int n = launcher_mod_credits_split(text, links, link_count, spans, 40);
  for (int i = 0; i < n; i++) {
    ImGui::SameLine(0.0f, 0.0f);
    const launcher_text_span &sp = spans[i];
    if (sp.link < 0) {
      ImGui::PushStyleColor(ImGuiCol_Text, v4(th->text_dim));
      ImGui::TextUnformatted(text + sp.start, text + sp.start + sp.length);
      ImGui::PopStyleColor();
    } else {
      // The span index scopes the link's id, so a name credited twice gets two distinct links.
      ImGui::PushID(i);
      link(links[sp.link].name, links[sp.link].url);
      ImGui::PopID();
    }
  }
}

// Single-line text editor for an option; returns 1 and writes out only when the player leaves the
// field after editing, so nothing is committed while typing.
int launcher_mod_text_option(const launcher_mod_option *o, char out[128]) {
  if (!o || !out) return 0;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(o->label);
  ImGui::SameLine(260.0f);
  ImGui::SetNextItemWidth(230.0f);
  const ImGuiID id = ImGui::GetID("##text");
  // Only an editor not being typed in reloads the shared buffer; on the frame a field is activated
  // it still reloads, then claims the buffer below.
  if (g_text_edit_id != id) launcher_copy_text(g_text_edit, sizeof g_text_edit, o->value);
  ImGui::InputText("##text", g_text_edit, sizeof g_text_edit);
  if (ImGui::IsItemActivated()) g_text_edit_id = id;
  int committed = 0;
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    launcher_copy_text(out, 128, g_text_edit);
    committed = 1;
  }
  // The claim is released when the field is left, after any commit above has read the buffer.
  if (ImGui::IsItemDeactivated() && g_text_edit_id == id) g_text_edit_id = 0;
  return committed;
}

// Integer editor: a number field followed by - and + buttons; returns 1 with the new decimal text
// in out when a typed value is confirmed or a button is pressed.
int launcher_mod_integer_option(const launcher_mod_option *o, char out[128]) {
  if (!o || !out) return 0;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(o->label);
  ImGui::SameLine(260.0f);
  if (!g_integer_edits) g_integer_edits = new std::unordered_map<ImGuiID, IntegerEdit>();
  const ImGuiID id = ImGui::GetID("##integer");
  IntegerEdit &e = (*g_integer_edits)[id];
  // When the stored option text differs from the text this edit came from, the shown number is
  // re-derived, so changes from elsewhere appear.
  if (e.text != o->value) {
    e.value = launcher_mod_integer_shown(o);
    e.text = o->value;
  }
  const int64_t step = o->step < 1 ? 1 : o->step;
  const float button = ImGui::GetFrameHeight();
  const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
  // The field is narrowed by two square buttons and their spacing, so the three widgets together
  // span 230 pixels.
  ImGui::SetNextItemWidth(230.0f - 2.0f * (button + spacing));
  int64_t value = e.value;
  ImGui::InputScalar("##integer", ImGuiDataType_S64, &value);
  bool commit = false;
  // A typed value is committed only when the field loses focus after an edit; otherwise, once the
  // field is inactive, the shown value reverts to the stored one.
  if (ImGui::IsItemDeactivatedAfterEdit()) commit = true;
  else if (!ImGui::IsItemActive()) value = e.value;  // a half-typed number is not kept
  ImGui::SameLine(0.0f, spacing);
  if (ImGui::Button("-", ImVec2(button, button))) {
    // Buttons step from the stored value, not the half-typed one; limits and the step grid are
    // applied when committing.
    value = e.value - step;
    commit = true;
  }
  ImGui::SameLine(0.0f, spacing);
  if (ImGui::Button("+", ImVec2(button, button))) {
    value = e.value + step;
    commit = true;
  }
  if (!commit) return 0;
  // Example: step 5, minimum 0, maximum 100, typed 23: committed as 20 and written as "20".
  e.value = launcher_mod_integer_commit_value(o, value);
  snprintf(out, 128, "%lld", (long long)e.value);
  // Recording the written text stops the next frame from re-deriving the value when the service
  // stores exactly this text.
  e.text = out;
  return 1;
}

// Drops every integer edit and the text editor's claim and buffer, so editors reload from the
// option values on their next draw.
void launcher_mod_editors_reset(void) {
  delete g_integer_edits;
  g_integer_edits = NULL;
  g_text_edit_id = 0;
  g_text_edit[0] = 0;
}

// Shows the feature's warning text, in the warning colour when warning_flag is set, then the
// service's validation issues for it.
void launcher_mod_validation_block(const launcher_mods_service *s, const launcher_theme *th,
                                   const launcher_mod_feature *f) {
  if (!s || !th || !f) return;
  if (f->warning_text[0]) {
    ImGui::Spacing();
    wrapped_in(f->warning_flag ? th->warn : th->text_dim, f->warning_text);
  }
  if (!s->count_issues || !s->get_issue) return;
  const int n = s->count_issues(s->context, f->package_id, f);
  if (n < 1) return;
  ImGui::Spacing();
  text_in(th->highlight, "Validation");
  ImGui::Separator();
  for (int i = 0; i < n; i++) {
    launcher_mod_issue issue;
    memset(&issue, 0, sizeof issue);
    ImGui::PushID(i);
    if (s->get_issue(s->context, f->package_id, f, i, &issue)) {
      // Severity 2 is drawn in the warning colour, every other severity dim.
      wrapped_in(issue.severity == 2 ? th->warn : th->text_dim, issue.message);
      if (issue.resource[0]) {
        char line[220];
        snprintf(line, sizeof line, "Resource: %s", issue.resource);
        text_in(th->text_dim, line);
      }
      // The "Also involved" line appears only when a second name exists; the first name and " / "
      // are added only when the first is present.
      if (issue.involved_second[0]) {
        char line[220];
        snprintf(line, sizeof line, "Also involved: %s%s%s", issue.involved_first,
                 issue.involved_first[0] ? " / " : "", issue.involved_second);
        text_in(th->text_dim, line);
      }
    }
    ImGui::PopID();
  }
}

// Features page: toolbar with install, enable-all, disable-all and search, then the grouped
// feature list and the detail pane; it draws nothing unless all five feature calls exist.
void launcher_mod_features_page(launcher_model *m, const launcher_theme *th) {
  if (!m || !th || !launcher_mods_features_available(m->mods_service)) return;
  const launcher_mods_service *s = m->mods_service;
  char label[100];
  snprintf(label, sizeof label, "Install %s", extension_of(s));
  label[95] = 0;
  install_button(m, label);
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Enable all"))) launcher_mods_set_all(m, 1);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_i18n_text("Enable every installed mod feature"));
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Disable all"))) launcher_mods_set_all(m, 0);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_i18n_text("Disable every installed mod feature"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300.0f);
  ImGui::InputTextWithHint("##mod_search", launcher_i18n_text("Search features, groups, packages..."),
                           m->mods_search, sizeof m->mods_search);
  if (m->mods_message[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, v4(th->warn));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(m->mods_message);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  ImGui::Spacing();

  int n = 0;
  const std::vector<FeatureEntry> list = build_feature_list(m, &n);
  ImGui::BeginChild("##mod_feature_list", ImVec2(330, 0), ImGuiChildFlags_Borders);
  // The list is sorted by group first, so features of one group are contiguous; each pass takes
  // the run i..end and draws it under one collapsing header.
  for (size_t i = 0; i < list.size();) {
    const char *group = list[i].record.group;
    size_t end = i;
    while (end < list.size() && strcmp(list[end].record.group, group) == 0) end++;
    // Empty group names share the id "##general" and the "General" heading.
    ImGui::PushID(group[0] ? group : "##general");
    // While a search is typed every group is forced open, so matches are not hidden in a collapsed
    // header.
    if (m->mods_search[0]) ImGui::SetNextItemOpen(true);
    const bool open = ImGui::CollapsingHeader(group[0] ? group : launcher_i18n_text("General"),
                                              ImGuiTreeNodeFlags_DefaultOpen);
    for (size_t k = i; open && k < end; k++) {
      const FeatureEntry &e = list[k];
      const launcher_mod_feature &f = e.record;
      ImGui::PushID(f.package_id);
      ImGui::PushID(f.feature_id);
      bool on = f.enabled != 0;
      // The checkbox calls the service right away; the row shows the service's record again on the
      // next frame.
      if (ImGui::Checkbox("##enabled", &on) &&
          !s->set_feature_enabled(s->context, f.package_id, &f, on ? 1 : 0))
        launcher_mod_report_error(m);
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s %s", launcher_i18n_text(f.enabled ? "Disable" : "Enable"), f.title);
      if (f.warning_flag) {
        ImGui::SameLine();
        text_in(th->warn, "!");
        if (f.warning_text[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.warning_text);
      }
      if (f.maturity == LAUNCHER_MOD_EXPERIMENTAL || f.maturity == LAUNCHER_MOD_DEVELOPER) {
        ImGui::SameLine();
        text_in(maturity_colour(f.maturity, th),
                launcher_i18n_text(f.maturity == LAUNCHER_MOD_EXPERIMENTAL ? "EXP" : "DEV"));
        if (ImGui::IsItemHovered())
          ImGui::SetTooltip("%s\n%s", launcher_i18n_text(maturity_word(f.maturity)),
                            launcher_i18n_text(maturity_note(f.maturity)));
      }
      ImGui::SameLine();
      char row[320];
      snprintf(row, sizeof row, "%s\n%s%s%s", f.title, f.package_name[0] ? f.package_name : f.package_id,
               f.package_version[0] ? "  " : "", f.package_version);
      // Selection stores the service index, which feature_detail then reads.
      if (ImGui::Selectable(row, e.index == m->selected_mod_feature, 0, ImVec2(0, 44)))
        m->selected_mod_feature = e.index;
      ImGui::PopID();
      ImGui::PopID();
    }
    ImGui::PopID();
    i = end;
  }
  // n counts all reported features, so with features installed but none listed, whether through
  // search or hiding, the text is "No matching features."
  if (list.empty())
    text_in(th->text_dim,
            launcher_i18n_text(n == 0 ? "No mod features installed." : "No matching features."));
  ImGui::EndChild();
  ImGui::SameLine();
  ImGui::BeginChild("##mod_feature_detail", ImVec2(0, 0), ImGuiChildFlags_Borders);
  feature_detail(m, th, n);
  ImGui::EndChild();
}

// Mods view: ROM patch card when offered, then the failed-package section, then either the
// features page or the package list; nothing at all when there is neither a service nor a ROM
// patch.
void launcher_mods_view(launcher_model *m, const launcher_theme *th) {
  if (!m || !th) return;
  const launcher_mods_service *s = m->mods_service;
  if (!s && !m->rom_patch_offered) return;
  if (m->rom_patch_offered) {
    rom_patch_section(m, th);
    if (!s) return;
    ImGui::Dummy(ImVec2(0, 8));
  }
  if (s->count_failed && s->get_failed) {
    const int n = s->count_failed(s->context);
    if (n >= 1) {
      char title[128];
      launcher_mods_failed_heading(n, title);
      // The failed-packages section is open by default and lists each failure's message and
      // resource.
      if (ImGui::CollapsingHeader(launcher_i18n_text(title), ImGuiTreeNodeFlags_DefaultOpen)) {
        text_in(th->text_dim, launcher_i18n_text("These are not installed. Fix the manifest and "
                                                 "restart, or run: weavepak validate <path>"));
        for (int i = 0; i < n; i++) {
          launcher_mod_issue issue;
          memset(&issue, 0, sizeof issue);
          ImGui::PushID(i);
          if (s->get_failed(s->context, i, &issue)) {
            text_in(th->warn, issue.message);
            if (issue.resource[0]) ImGui::TextWrapped("%s", issue.resource);
          }
          ImGui::PopID();
        }
        ImGui::Spacing();
      }
      ImGui::Separator();
      ImGui::Spacing();
    }
  }
  const bool features = launcher_mods_features_available(s) != 0;
  if (features) {
    if (ImGui::RadioButton(launcher_i18n_text("Features"), m->mods_show_packages == 0))
      m->mods_show_packages = 0;
    ImGui::SameLine();
    if (ImGui::RadioButton(launcher_i18n_text("Installed packages"), m->mods_show_packages == 1))
      m->mods_show_packages = 1;
    ImGui::Spacing();
    if (m->mods_show_packages == 0) {
      launcher_mod_features_page(m, th);
      return;
    }
  } else {
    // Without the feature calls only the package list can be shown, so the switch is forced to it.
    m->mods_show_packages = 1;
  }
  installed_packages(m, th, features);
}

#else

// Without ImGui, the drawing entry points draw nothing and the editors never report a change.
void launcher_mod_credits_line(const char *, const launcher_mod_link *, int,
                               const launcher_theme *) {}
int launcher_mod_text_option(const launcher_mod_option *, char *) { return 0; }
int launcher_mod_integer_option(const launcher_mod_option *, char *) { return 0; }
void launcher_mod_editors_reset(void) {}
void launcher_mod_validation_block(const launcher_mods_service *, const launcher_theme *,
                                   const launcher_mod_feature *) {}
void launcher_mod_features_page(launcher_model *, const launcher_theme *) {}
void launcher_mods_view(launcher_model *, const launcher_theme *) {}

#endif
