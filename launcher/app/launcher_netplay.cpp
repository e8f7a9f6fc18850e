// The netplay pages' decisions: connection upkeep, the lobby list, joins, hosting, the network
// settings file, the lobby room's seats and match start. The drawing lives in
// launcher_netplay_pages.cpp.
#include "launcher/app/launcher_netplay.h"
#include "launcher/app/launcher_periphery.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/fileio.h"
#include "launcher/net/launcher_udp.h"

// Default UDP operations; g_launcher_netplay_udp points here unless replaced, and guest_endpoint
// and launcher_netplay_create_lobby also fall back to this table when that pointer is null.
const launcher_netplay_udp_ops kLauncherNetplayUdp = {
    launcher_udp_port_available,
    launcher_udp_find_free_port,
    launcher_udp_prepare_guest_bind,
};
// Swappable pointer to the UDP operations, read afresh on each guest bind and each lobby creation,
// so replacing it changes every later port check and guest bind.
const launcher_netplay_udp_ops *g_launcher_netplay_udp = &kLauncherNetplayUdp;

namespace {

// browser_upkeep matches this status by its "Connecting" prefix, clearing it once connected or
// replacing it when the attempt ends without a connection; rewording its start breaks that match.
const char kConnecting[] = "Connecting to lobby server...";
const char kNoGuestPort[] = "No free UDP port near 7778. Try again.";

// Limits v to [lo, hi], assuming lo <= hi; e.g. clampi(9, 2, 8) gives 8 and clampi(0, 2, 8) gives
// 2.
int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A null model yields a null service, so callers that return on a missing service also return on a
// missing model.
const launcher_netplay_service *service(const launcher_model *m) {
  return m ? m->netplay_service : nullptr;
}

// m must be non-null; the copy uses the status buffer's full size.
void set_status(launcher_model *m, const char *text) {
  launcher_copy_text(m->netplay_status, sizeof m->netplay_status, text);
}

// Compares only strlen(prefix) bytes, so an empty prefix always matches.
bool starts_with(const char *text, const char *prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The entry as the service filled it, every text terminated.
int read_lobby(const launcher_netplay_service *s, int index, launcher_lobby_entry *e) {
  // Zeroing first leaves a blank entry when the read fails, and guarantees the terminators below
  // land inside zeroed storage even if the service fills a field to its end.
  memset(e, 0, sizeof *e);
  // Returns 0 when the service lacks get_lobby or refuses the index, e.g. after the list shrank
  // under a stale selection.
  if (!s || !s->get_lobby || !s->get_lobby(s->context, index, e)) return 0;
  e->address[sizeof e->address - 1] = 0;
  e->name[sizeof e->name - 1] = 0;
  e->game[sizeof e->game - 1] = 0;
  return 1;
}

// The game's own player limit kept in 2..8: max_players 1 gives 2 and 12 gives 8.
int game_players(const launcher_model *m) { return clampi(m->max_players, 2, 8); }

// After a join at address: the LAN flag and endpoint, and the lobby size.
void joined(launcher_model *m, const char *address, int lobby_max) {
  // A "lan:" prefix marks a LAN lobby and keeps the text after it as the endpoint, e.g.
  // "lan:host:7777" stores "host:7777"; any other address clears both.
  if (strncmp(address, "lan:", 4) == 0) {
    m->lan_lobby = 1;
    launcher_copy_text(m->lan_endpoint, sizeof m->lan_endpoint, address + 4);
  } else {
    m->lan_lobby = 0;
    m->lan_endpoint[0] = 0;
  }
  // A size below 2 from the lobby entry is treated as unknown and replaced by the game's limit.
  m->lobby_max_players = lobby_max >= 2 ? lobby_max : game_players(m);
}

int guest_endpoint(char *out, size_t size) {
  const launcher_netplay_udp_ops *u = g_launcher_netplay_udp ? g_launcher_netplay_udp
                                                             : &kLauncherNetplayUdp;
  // Succeeds only when the op exists and returns 0; out then holds the endpoint that is sent with
  // the join request.
  return u->prepare_guest_bind && u->prepare_guest_bind(out, size) == 0;
}

void lobby_name_for(char *out, size_t size, const char *player) {
  // The default lobby name, e.g. "P1" gives "P1's Lobby"; player_name_save rebuilds it for the old
  // name to tell a default from a user-edited name.
  snprintf(out, size, "%s's Lobby", player);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Service upkeep and the lobby browser

void launcher_netplay_ensure_connection(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!s) return;
  // The name is pushed on every call, and only when non-empty, before any connect attempt.
  if (m->settings.player_name[0] && s->set_player_name)
    s->set_player_name(s->context, m->settings.player_name);
  // A missing is_connected or is_connecting op counts as 0.
  const int c = s->is_connected ? s->is_connected(s->context) : 0;
  const int k = s->is_connecting ? s->is_connecting(s->context) : 0;
  // Connects only when neither connected nor connecting, so repeated calls never start a second
  // attempt.
  if (!c && !k && s->connect) s->connect(s->context);
  // The lobby list is requested even while still connecting.
  if (s->refresh_lobbies) s->refresh_lobbies(s->context);
  // browser_upkeep reads this flag both to stop calling this every frame and to decide whether a
  // failed connection deserves an error status.
  m->lobby_list_requested = 1;
  // Left unchanged when already connected, so a current status such as an error survives a
  // refresh.
  if (!c) set_status(m, kConnecting);
}

void launcher_netplay_refresh_addresses(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  // m is checked only here because service() already tolerates null.
  if (!m) return;
  m->address_count = 0;
  // At most 8 indexes are asked for; the first refusal ends the scan, while an entry with an empty
  // address is skipped and scanning continues.
  for (int i = 0; s && s->enumerate_address && i < 8; i++) {
    launcher_net_address a;
    memset(&a, 0, sizeof a);
    if (!s->enumerate_address(s->context, i, &a)) break;
    a.address[sizeof a.address - 1] = 0;
    a.label[sizeof a.label - 1] = 0;
    if (!a.address[0]) continue;
    bool listed = false;
    // Duplicates are matched on address text, keeping the first entry's label.
    for (int j = 0; j < m->address_count; j++)
      if (strcmp(m->addresses[j].address, a.address) == 0) listed = true;
    if (!listed) m->addresses[m->address_count++] = a;
  }
  // The single local address is a fallback used only when enumeration produced nothing.
  if (m->address_count == 0 && s && s->local_address) {
    char text[64] = {0};
    // The comma expression forces a terminator before testing that the text is non-empty.
    if (s->local_address(s->context, text, sizeof text) && (text[sizeof text - 1] = 0, text[0])) {
      launcher_net_address &a = m->addresses[m->address_count++];
      memset(&a, 0, sizeof a);
      launcher_copy_text(a.address, sizeof a.address, text);
      launcher_copy_text(a.label, sizeof a.label, "Local network");
    }
  }
  if (m->address_count == 0) {
    // "Unavailable" is a sentinel that launcher_netplay_can_create rejects; preferred_ip is left
    // as it was.
    launcher_copy_text(m->advertised_ip, sizeof m->advertised_ip, "Unavailable");
    return;
  }
  // The saved preference wins over the current advertised value; if neither matches a listed
  // address, pick stays 0 and the first address is used.
  const char *want = m->preferred_ip[0] ? m->preferred_ip : m->advertised_ip;
  int pick = 0;
  for (int i = 0; i < m->address_count; i++)
    if (strcmp(m->addresses[i].address, want) == 0) {
      pick = i;
      break;
    }
  // Both fields end equal, so a preference that no longer matches any interface is overwritten by
  // the chosen address.
  launcher_copy_text(m->advertised_ip, sizeof m->advertised_ip, m->addresses[pick].address);
  launcher_copy_text(m->preferred_ip, sizeof m->preferred_ip, m->addresses[pick].address);
}

const char *launcher_lobby_error_message(const char *code, char *buffer, size_t size) {
  static const struct {
    const char *code, *text;
  } kTable[] = {
      {"need_players", "Need two players before starting."},
      {"missing_endpoints",
       "Peer connection info missing - have guests rejoin, then retry Play."},
      {"relay_unavailable",
       "Lobby UDP SFU is unavailable. Fix INPUT_RELAY_* on the lobby server (online matches "
       "require it)."},
      {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
      {"not_host", "Only the host can start the match."},
      {"not_all_ready",
       "Lobby server is outdated (ready gate). Retry Play, or redeploy pylonhub main."},
      {"connect_timeout_ice",
       "Online connection timed out. Allow the game through your firewall, then rejoin and "
       "retry."},
      {"connect_timeout_lan",
       "LAN connection timed out. Check the address, firewall, and that both players are still "
       "in the lobby."},
      {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
      {"transport_unavailable",
       "Online transport could not start. This build must include ICE/NAT traversal."},
      {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
      {"disc_mismatch",
       "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
      {"version_mismatch", "Game version does not match the lobby."},
      {"game_mismatch", "This lobby is for a different game."},
  };
  // With no buffer or zero size nothing is written and buffer is returned as given.
  if (!buffer || size == 0) return buffer;
  for (const auto &row : kTable)
    if (code && strcmp(code, row.code) == 0) return launcher_copy_text(buffer, size, row.text);
  // Unknown codes are echoed, e.g. "lobby_full" becomes "Lobby error: lobby_full"; a null code
  // gives "Lobby error: ".
  snprintf(buffer, size, "Lobby error: %s", code ? code : "");
  return buffer;
}

void launcher_lobby_error_text(launcher_model *m, const launcher_netplay_service *s) {
  if (!m || !s || !s->error_code) return;
  const char *code = s->error_code(s->context);
  // A null or empty code means no pending error, and the current status is kept.
  if (!code || !code[0]) return;
  launcher_lobby_error_message(code, m->netplay_status, sizeof m->netplay_status);
  // Clearing after the copy stops each later pump from rewriting the status with the same error.
  if (s->clear_error) s->clear_error(s->context);
}

void launcher_netplay_join_selected(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!s) return;
  // A negative index means nothing is selected; refresh and browser_upkeep reset it to -1.
  if (m->selected_lobby < 0) {
    set_status(m, "Select a lobby from the server list.");
    return;
  }
  launcher_lobby_entry e;
  if (!read_lobby(s, m->selected_lobby, &e)) {
    set_status(m, "Selected lobby is no longer available.");
    return;
  }
  // Locked lobbies divert to the password prompt; the join then goes through
  // launcher_netplay_join_password with the same selected index.
  if (e.locked) {
    m->join_password[0] = 0;
    m->join_password_popup = 1;
    return;
  }
  // Without a join op this returns silently, with no status.
  if (!s->join_lobby) return;
  char endpoint[64];
  // The guest UDP bind must be ready before joining because its endpoint is part of the request.
  if (!guest_endpoint(endpoint, sizeof endpoint)) {
    set_status(m, kNoGuestPort);
    return;
  }
  // Open lobbies are joined with an empty password; -3 and other non-zero codes get distinct
  // messages below.
  const int rc = s->join_lobby(s->context, e.address, "", endpoint);
  if (rc == -3) {
    set_status(m, "No LAN/Direct IP lobby at that address. If the host is online, join from the "
                  "server list.");
    return;
  }
  if (rc != 0) {
    set_status(m, "Could not join lobby.");
    return;
  }
  // LAN state and lobby size are recorded only after a successful join.
  joined(m, e.address, e.max_players);
}

void launcher_netplay_join_row(launcher_model *m, int index) {
  if (!m) return;
  // The row becomes selected even when the disc check below fails.
  m->selected_lobby = index;
  // The old status is cleared first, so any message left afterwards comes from this attempt.
  m->netplay_status[0] = 0;
  if (!launcher_model_netplay_disc_ok(m)) {
    set_status(m, m->disc_note[0] ? m->disc_note : "Mount the supported .cue dump before joining.");
    return;
  }
  launcher_netplay_join_selected(m);
}

void launcher_netplay_start(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  // No match is begun unless the service reports one with a non-empty session.
  if (!s || !s->get_match) return;
  launcher_netplay_match d;
  memset(&d, 0, sizeof d);
  if (!s->get_match(s->context, &d)) return;
  // Terminators are forced after the copy in case the service filled a field to its full length.
  d.session[sizeof d.session - 1] = 0;
  d.peer_endpoint[sizeof d.peer_endpoint - 1] = 0;
  if (!d.session[0]) return;
  // The lobby's mods go onto the selected ROM before the match may begin.
  const launcher_mods_service *mods = m->mods_service;
  if (mods && mods->apply_lobby_mods &&
      !mods->apply_lobby_mods(mods->context, launcher_model_rom_path(m))) {
    launcher_mod_report_error(m);
    // %.145s caps the mods message so the prefix plus the message fit the status text.
    snprintf(m->netplay_status, sizeof m->netplay_status, "Cannot start: %.145s",
             m->mods_message[0] ? m->mods_message
                                : "this lobby's mods could not be applied on this machine.");
    return;
  }
  // The match is stored only after the mods step, so a failed mods step leaves the previous match
  // in place.
  m->netplay_match = d;
  if (s->begin_match) s->begin_match(s->context);
  // A non-zero launcher_result stops launcher_netplay_pump from starting the match again.
  m->launcher_result = 1;
}

void launcher_netplay_pump(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  // Nothing is polled while netplay is disabled.
  if (!s || !m->netplay_enabled) return;
  // Order matters: poll first so the error check and match_ready see fresh state.
  if (s->poll) s->poll(s->context);
  launcher_lobby_error_text(m, s);
  // match_ready is only consulted while launcher_result is still 0.
  if (m->launcher_result == 0 && s->match_ready && s->match_ready(s->context))
    launcher_netplay_start(m);
}

void launcher_netplay_browser_upkeep(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!s || !m->netplay_enabled) return;
  // The settings file is read once per model; the server URL is changed only when the file opened
  // and supplied a non-empty lobby_url.
  if (!m->netplay_settings_read) {
    m->netplay_settings_read = 1;
    if (launcher_netplay_settings_load(m) && m->lobby_url[0] && s->set_server_url)
      s->set_server_url(s->context, m->lobby_url);
    // Addresses are refreshed after the load so a preferred_ip from the file can be matched
    // against the interfaces.
    launcher_netplay_refresh_addresses(m);
  }
  // The name prompt opens when no name is set and the prompt is neither open nor already flagged
  // as required.
  if (!m->settings.player_name[0] && !m->player_name_popup && !m->player_name_required) {
    m->player_name_popup = 1;
    m->player_name_required = 1;
    m->player_name_edit[0] = 0;
  }
  // The first connection and list request happen here once; later refreshes come from
  // launcher_netplay_refresh.
  if (!m->lobby_list_requested) {
    launcher_netplay_ensure_connection(m);
    m->selected_lobby = -1;
  }
  launcher_netplay_pump(m);
  // Connection state is read after the pump so it reflects this frame's poll.
  const int c = s->is_connected ? s->is_connected(s->context) : 0;
  if (c) {
    // Only a "Connecting" status is cleared; an error status from the pump stays visible.
    if (starts_with(m->netplay_status, "Connecting")) m->netplay_status[0] = 0;
  } else {
    const int k = s->is_connecting ? s->is_connecting(s->context) : 0;
    // Failure is reported only once an attempt was made, nothing is still connecting, and the
    // status still says "Connecting".
    if (!k && m->lobby_list_requested && starts_with(m->netplay_status, "Connecting"))
      set_status(m, "Could not reach lobby server.");
  }
}

// ---------------------------------------------------------------------------------------------
// Network settings file

int launcher_netplay_settings_load(launcher_model *m) {
  if (!m) return 0;
  // A missing file returns 0, which keeps browser_upkeep from changing the server URL.
  FILE *f = fopen(LAUNCHER_NETPLAY_SETTINGS_PATH, "rb");
  if (!f) return 0;
  char line[320];
  while (fgets(line, sizeof line, f)) {
    // Lines are cut at the first newline; a line with no newline that fills the 320-byte buffer is
    // overlong unless the file ended there.
    char *nl = strchr(line, '\n');
    if (nl) {
      *nl = 0;
    } else if (!feof(f)) {
      // An overlong line: its rest is dropped, never read as a line of its own.
      int c;
      while ((c = fgetc(f)) != EOF && c != '\n') {
      }
    }
    // Cutting at the first carriage return accepts CRLF line endings.
    if (char *cr = strchr(line, '\r')) *cr = 0;
    // Lines without '=' are skipped; the key is the text before the first '=', so a value may
    // itself contain '='.
    char *eq = strchr(line, '=');
    if (!eq) continue;
    *eq = 0;
    const char *key = line, *value = eq + 1;
    // Empty values are skipped, so "lobby_url=" keeps the current URL; unknown keys are ignored.
    if (!value[0]) continue;
    if (strcmp(key, "lobby_url") == 0) {
      launcher_copy_text(m->lobby_url, sizeof m->lobby_url, value);
    } else if (strcmp(key, "preferred_ip") == 0) {
      // A saved preferred_ip also becomes the advertised value until refresh_addresses checks it
      // against the interfaces.
      launcher_copy_text(m->advertised_ip, sizeof m->advertised_ip, value);
      launcher_copy_text(m->preferred_ip, sizeof m->preferred_ip, value);
    } else if (strcmp(key, "preferred_port") == 0) {
      launcher_copy_text(m->preferred_port, sizeof m->preferred_port, value);
    }
  }
  fclose(f);
  // Returns 1 whenever the file opened, even if it held no recognised keys.
  return 1;
}

int launcher_netplay_settings_save(launcher_model *m) {
  if (!m) return 0;
  // A value is one line: anything from a line break on would read back as another key.
  auto one_line = [](const char *v) {
    std::string s = v ? v : "";
    const size_t cut = s.find_first_of("\r\n");
    return cut == std::string::npos ? s : s.substr(0, cut);
  };
  // Both directories are made in order; a failure returns 0 before anything is written.
  if (!HovraFileMakeDir("saves", 0755) || !HovraFileMakeDir(LAUNCHER_NETPLAY_SETTINGS_DIR, 0755))
    return 0;
  std::string text = "lobby_url=" + one_line(m->lobby_url) + "\n";
  // Without a preference, the current advertised value is written instead.
  text += "preferred_ip=" + one_line(m->preferred_ip[0] ? m->preferred_ip : m->advertised_ip) + "\n";
  text += "preferred_port=" + one_line(m->preferred_port) + "\n";
  // The whole file is rewritten with all three keys each time, and the result of HovraFileReplace
  // is returned.
  return HovraFileReplace(LAUNCHER_NETPLAY_SETTINGS_PATH, NULL, text.data(), text.size(), NULL);
}

// ---------------------------------------------------------------------------------------------
// Dialogs

int launcher_netplay_port_text_ok(const char *text) {
  // Accepts only decimal digits giving 1..65535: "7777" and "007" pass, while "0", "+1", " 1" and
  // "65536" fail.
  if (!text || !text[0]) return 0;
  long v = 0;
  for (const char *c = text; *c; c++) {
    if (*c < '0' || *c > '9') return 0;
    v = v * 10 + (*c - '0');
    // Stops at the first digit past 65535, so long inputs cannot overflow v.
    if (v > 65535) return 0;
  }
  return v >= 1;
}

void launcher_netplay_host_start(launcher_model *m) {
  if (!service(m)) return;
  // The disc check comes first, so no connection or dialog state changes when it fails.
  if (!launcher_model_netplay_disc_ok(m)) {
    set_status(m, m->disc_note[0] ? m->disc_note : "Mount the supported .cue dump before hosting.");
    return;
  }
  // With no name, the name prompt opens instead and hosting must be retried after saving a name.
  if (!m->settings.player_name[0]) {
    launcher_copy_text(m->player_name_edit, sizeof m->player_name_edit, m->settings.player_name);
    m->player_name_popup = 1;
    return;
  }
  launcher_netplay_ensure_connection(m);
  // Each opening of the dialog starts as an online lobby with an empty password.
  m->host_lan_only = 0;
  launcher_netplay_refresh_addresses(m);
  // The default name is only filled when empty, so an edited lobby name survives reopening.
  if (!m->host_lobby_name[0])
    lobby_name_for(m->host_lobby_name, sizeof m->host_lobby_name, m->settings.player_name);
  m->host_password[0] = 0;
  m->host_popup = 1;
}

int launcher_netplay_clamp_host_players(const launcher_model *m) {
  // The result is the lesser of the game limit and the host's choice, each raised to 2, then
  // capped at 8; max_players 4 with choice 6 gives 4, and choice 0 gives 2.
  int v = m->max_players < 2 ? 2 : m->max_players;
  const int choice = m->host_max_players < 2 ? 2 : m->host_max_players;
  if (choice < v) v = choice;
  return v > 8 ? 8 : v;
}

int launcher_netplay_can_create(const launcher_model *m) {
  if (!m || !launcher_netplay_port_text_ok(m->preferred_port)) return 0;
  const char *ip = m->advertised_ip;
  // "Unavailable" and "Detecting..." are placeholders, not addresses, so hosting waits for a real
  // one.
  if (!ip[0] || strcmp(ip, "Unavailable") == 0 || strcmp(ip, "Detecting...") == 0) return 0;
  return launcher_model_netplay_disc_ok(m);
}

int launcher_netplay_create_lobby(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!s || !s->host_lobby) return 0;
  // Errors here go to the host dialog's message, not the netplay status.
  char *msg = m->host_dialog_message;
  const size_t msg_size = sizeof m->host_dialog_message;
  if (!launcher_model_netplay_disc_ok(m)) {
    launcher_copy_text(msg, msg_size, m->disc_note[0] ? m->disc_note : "Disc TOC not valid for netplay.");
    return 0;
  }
  const bool lan = m->host_lan_only != 0;
  // Only online lobbies make sure a server connection is attempted.
  if (!lan) launcher_netplay_ensure_connection(m);
  char endpoint[96];
  snprintf(endpoint, sizeof endpoint, "%s:%s", m->advertised_ip[0] ? m->advertised_ip : "127.0.0.1",
           m->preferred_port[0] ? m->preferred_port : "7777");
  int port = launcher_endpoint_port(endpoint);
  const launcher_netplay_udp_ops *u = g_launcher_netplay_udp ? g_launcher_netplay_udp
                                                             : &kLauncherNetplayUdp;
  // LAN hosts pick their own port, so they are asked to change it; online hosts are told a port
  // search failed.
  auto port_message = [&](int p) {
    if (lan)
      snprintf(msg, msg_size, "Port %d is already in use. Choose a different port for this LAN lobby.", p);
    else
      snprintf(msg, msg_size, "No free UDP port near %d. Try again.", p);
  };
  if (!lan) {
    // Online hosting searches for a free port starting from the requested one; a different result
    // is written back into the endpoint.
    const int free_port = u->find_free_port ? u->find_free_port(port, 32) : -1;
    if (free_port < 0 ||
        (free_port != port && launcher_endpoint_set_port(endpoint, sizeof endpoint, free_port) != 0)) {
      port_message(port);
      return 0;
    }
    port = free_port;
  } else if (!u->port_available || !u->port_available(port)) {
    port_message(port);
    return 0;
  }
  // The clamped count is stored back so the dialog and lobby_max_players match what was sent.
  m->host_max_players = launcher_netplay_clamp_host_players(m);
  // Session options are pushed before host_lobby so the new lobby starts with them.
  if (s->set_rollback) s->set_rollback(s->context, m->rollback_enabled);
  if (s->set_input_prediction) s->set_input_prediction(s->context, m->input_prediction);
  if (s->set_input_delay) s->set_input_delay(s->context, m->input_delay);
  const int rc = s->host_lobby(s->context, m->host_lobby_name[0] ? m->host_lobby_name : "Netplay Lobby",
                               endpoint, m->host_password, &m->settings, m->host_lan_only,
                               m->host_max_players);
  // -4 from the service is reported with the same port message.
  if (rc == -4) {
    port_message(port);
    return 0;
  }
  if (rc != 0) {
    launcher_copy_text(msg, msg_size, "Could not create lobby.");
    return 0;
  }
  const char *colon = strrchr(endpoint, ':');
  launcher_copy_text(m->preferred_port, sizeof m->preferred_port, colon ? colon + 1 : "7777");
  launcher_copy_text(m->lan_endpoint, sizeof m->lan_endpoint, endpoint);
  launcher_copy_text(m->preferred_ip, sizeof m->preferred_ip, m->advertised_ip);
  // Saving is best effort; a failed write does not undo the created lobby.
  launcher_netplay_settings_save(m);
  m->lobby_max_players = m->host_max_players;
  msg[0] = 0;
  // The lobby counts as LAN unless it was created online with a live connection.
  m->lan_lobby = (!lan && s->is_connected && s->is_connected(s->context)) ? 0 : 1;
  m->host_popup = 0;
  return 1;
}

int launcher_netplay_join_password(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!s || !s->get_lobby || !s->join_lobby) return 0;
  launcher_lobby_entry e;
  // The entry is read again because the list may have changed while the password prompt was open.
  if (!read_lobby(s, m->selected_lobby, &e)) {
    set_status(m, "Selected lobby is no longer available.");
    return 0;
  }
  char endpoint[64];
  if (!guest_endpoint(endpoint, sizeof endpoint)) {
    set_status(m, kNoGuestPort);
    return 0;
  }
  const int rc = s->join_lobby(s->context, e.address, m->join_password, endpoint);
  if (rc != 0) {
    // -3 means no LAN or direct lobby answered and -2 a wrong password; other codes get the
    // generic text.
    set_status(m, rc == -3   ? "No LAN/Direct IP lobby at that address."
                  : rc == -2 ? "Incorrect password."
                             : "Could not join lobby.");
    return 0;
  }
  joined(m, e.address, e.max_players);
  // The prompt closes and the status clears only on success, so a wrong password can be retyped.
  m->join_password_popup = 0;
  m->netplay_status[0] = 0;
  return 1;
}

int launcher_netplay_can_join_direct(const launcher_model *m) {
  // Needs an IP and valid port text; the IP text itself is not validated.
  return m && m->direct_ip[0] && launcher_netplay_port_text_ok(m->direct_port);
}

int launcher_netplay_join_direct(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!s || !s->join_lobby || !launcher_netplay_can_join_direct(m)) return 0;
  char address[96];
  // Direct joins use a "lan:ip:port" address so they go through the same join op as listed
  // lobbies.
  snprintf(address, sizeof address, "lan:%s:%s", m->direct_ip[0] ? m->direct_ip : "127.0.0.1",
           m->direct_port[0] ? m->direct_port : "7777");
  char endpoint[64];
  if (!guest_endpoint(endpoint, sizeof endpoint)) {
    set_status(m, kNoGuestPort);
    return 0;
  }
  // The password field shared with the password prompt is sent as given.
  const int rc = s->join_lobby(s->context, address, m->join_password, endpoint);
  if (rc != 0) {
    set_status(m, rc == -3 ? "No response from that IP:port. Check the host is in the LAN waiting "
                             "room, UDP is forwarded, and the firewall allows the game port."
                  : rc == -2 ? "Incorrect password."
                             : "Could not join (lobby full, already started, or game/version "
                               "mismatch).");
    return 0;
  }
  m->lan_lobby = 1;
  // The stored endpoint drops the four-character "lan:" prefix.
  launcher_copy_text(m->lan_endpoint, sizeof m->lan_endpoint, address + 4);
  // No lobby entry exists for a direct join, so the size starts at the game's limit until the
  // service reports one.
  m->lobby_max_players = game_players(m);
  m->netplay_status[0] = 0;
  m->join_direct_popup = 0;
  return 1;
}

void launcher_netplay_player_name_save(launcher_model *m) {
  // An empty edit is ignored and the prompt stays open.
  if (!m || !m->player_name_edit[0]) return;
  char old_default[96];
  // If the host lobby name is empty or still the default for the old player name, it follows the
  // new name: "P1's Lobby" becomes "P2's Lobby"; a custom name is kept.
  lobby_name_for(old_default, sizeof old_default, m->settings.player_name);
  if (!m->host_lobby_name[0] || strcmp(m->host_lobby_name, old_default) == 0)
    lobby_name_for(m->host_lobby_name, sizeof m->host_lobby_name, m->player_name_edit);
  launcher_copy_text(m->settings.player_name, sizeof m->settings.player_name, m->player_name_edit);
  const launcher_netplay_service *s = service(m);
  if (s && s->set_player_name) s->set_player_name(s->context, m->settings.player_name);
  m->player_name_popup = 0;
}

void launcher_netplay_player_name_cancel(launcher_model *m) {
  if (!m) return;
  // The edit is reset to the stored name so a later prompt starts from it.
  launcher_copy_text(m->player_name_edit, sizeof m->player_name_edit, m->settings.player_name);
  m->player_name_popup = 0;
  // Cancelling with no name clears the required flag and switches to view 0.
  if (!m->settings.player_name[0]) {
    m->player_name_required = 0;
    launcher_model_set_view(m, 0);
  }
}

void launcher_netplay_network_open(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!m) return;
  // The edit field starts from the service's current URL, or empty without a service.
  launcher_copy_text(m->lobby_url, sizeof m->lobby_url,
                     s && s->server_url ? s->server_url(s->context) : "");
  m->network_popup = 1;
}

void launcher_netplay_network_save(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  // An empty URL is ignored and the dialog stays open.
  if (!m || !m->lobby_url[0]) return;
  // Order: the service gets the URL, the file records it, then a connection and list refresh are
  // requested.
  if (s && s->set_server_url) s->set_server_url(s->context, m->lobby_url);
  launcher_netplay_settings_save(m);
  launcher_netplay_ensure_connection(m);
  m->network_popup = 0;
}

void launcher_netplay_network_cancel(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!m) return;
  // Reloading from the service discards any edit typed in the dialog.
  launcher_copy_text(m->lobby_url, sizeof m->lobby_url,
                     s && s->server_url ? s->server_url(s->context) : "");
  m->network_popup = 0;
}

void launcher_netplay_refresh(launcher_model *m) {
  if (!m) return;
  // Clearing the selection keeps an old index from pointing at a different lobby in the new list.
  launcher_netplay_ensure_connection(m);
  m->selected_lobby = -1;
}

// ---------------------------------------------------------------------------------------------
// Lobby room

int launcher_netplay_in_room(const launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!s || !m->netplay_enabled) return 0;
  // The service's own answer wins; the LAN flag is used only when the service has no in_lobby op.
  if (s->in_lobby) return s->in_lobby(s->context) != 0;
  return m->lan_lobby != 0;
}

int launcher_netplay_lobby_size(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  const int reported = s && s->get_lobby_max_players ? s->get_lobby_max_players(s->context) : 0;
  int size;
  // A reported size of 2 or more wins and is remembered; else a stored size of 1 or more; else the
  // game's limit. E.g. reported 0, stored 0, max_players 4 gives 4; a stored 1 ends up as 2 after
  // the clamp.
  if (reported >= 2) {
    m->lobby_max_players = reported;
    size = reported;
  } else if (m->lobby_max_players >= 1) {
    size = m->lobby_max_players;
  } else {
    size = game_players(m);
  }
  return clampi(size, 2, 8);
}

void launcher_netplay_read_seats(const launcher_model *m, launcher_lobby_seats *out) {
  memset(out, 0, sizeof *out);
  // Empty slots still carry their seat index.
  for (int i = 0; i < 8; i++) out->member[i].seat = i;
  const launcher_netplay_service *s = service(m);
  if (!s || !s->member_count || !s->get_member) return;
  const int n = s->member_count(s->context);
  // At most 64 members are scanned, whatever count the service reports.
  for (int i = 0; i < n && i < 64; i++) {
    launcher_lobby_member mem;
    memset(&mem, 0, sizeof mem);
    if (!s->get_member(s->context, i, &mem)) continue;
    mem.name[sizeof mem.name - 1] = 0;
    // The latency maximum covers every remote member read, including those with seats outside
    // 0..7.
    if (!mem.is_local && mem.latency_ms > out->max_remote_latency)
      out->max_remote_latency = mem.latency_ms;
    // Members with out-of-range seats are dropped; two members claiming one seat leave the later
    // one there.
    if (mem.seat < 0 || mem.seat >= 8) continue;
    out->member[mem.seat] = mem;
    // A seat counts as occupied only when its member has a non-empty name.
    out->occupied[mem.seat] = mem.name[0] != 0;
  }
}

int launcher_netplay_linked_layout(const launcher_model *m, int size) {
  const launcher_netplay_service *s = service(m);
  // Lobbies smaller than 4 seats never use the linked layout.
  if (!s || size < 4) return 0;
  if (s->lobby_kind && s->lobby_kind(s->context) == 1) return 1;
  return s->supports_link_kind && s->supports_link_kind(s->context, 1);
}

int launcher_netplay_auto_delay(int r, int rollback, int relay) {
  int d;
  if (rollback) {
    // With rollback, relayed play uses the latency raised to at least 80, plus 40: r 30 relayed
    // gives 120 and delay 7, while r 30 direct gives 3.
    const int rp = relay ? (r > 80 ? r : 80) + 40 : r;
    d = rp < 50 ? 3 : rp < 80 ? 4 : rp < 120 ? 6 : rp < 160 ? 7 : rp < 200 ? 8 : rp < 260 ? 9 : 10;
  } else {
    // Without rollback, delay is ceil(r / 33) + 3 capped at 20, e.g. r 100 gives 4 + 3 = 7; no
    // latency data gives 4.
    d = r <= 0 ? 4 : (r + 32) / 33 + 3;
    if (d > 20) d = 20;
  }
  // Relayed play never goes below 6 frames in either mode.
  if (relay && d < 6) d = 6;
  return d;
}

int launcher_netplay_auto_prediction(int delay) {
  // Prediction is the delay plus 4, with delay floored at 2 and the result capped at 16: delay 7
  // gives 11 and delay 14 gives 16.
  const int p = (delay < 2 ? 2 : delay) + 4;
  return p > 16 ? 16 : p;
}

const char *launcher_netplay_play_blocker(const launcher_lobby_seats *seats) {
  int occupied = 0;
  bool waiting = false;
  for (int i = 0; i < 8; i++) {
    if (!seats->occupied[i]) continue;
    occupied++;
    // The host's own mods state is never waited on.
    if (!seats->member[i].is_host && !seats->member[i].mods_ready) waiting = true;
  }
  // The player count is checked before the mods state, so its message shows first; NULL means Play
  // may proceed.
  if (occupied < 2) return "Waiting for another player to join";
  if (waiting) return "Waiting for every player to install this lobby's mods";
  return NULL;
}

void launcher_netplay_play_pressed(launcher_model *m, const launcher_lobby_seats *seats) {
  const launcher_netplay_service *s = service(m);
  if (!s) return;
  void *ctx = s->context;
  // Rollback is sent first because the automatic delay below depends on it.
  if (s->set_rollback) s->set_rollback(ctx, m->rollback_enabled);
  if (!m->manual_input_delay && s->set_input_delay) {
    // The service's turn setting is preferred; the model's copy is used when the service has no
    // get_turn_forced op.
    const int turn = s->get_turn_forced ? s->get_turn_forced(ctx) != 0 : m->turn_forced != 0;
    const int relay = turn && m->rollback_enabled;
    // Automatic delay comes from the highest remote latency read from the seats.
    m->input_delay = launcher_netplay_auto_delay(seats->max_remote_latency, m->rollback_enabled, relay);
    s->set_input_delay(ctx, m->input_delay);
  }
  if (m->rollback_enabled && !m->manual_input_prediction && s->set_input_prediction) {
    // Prediction follows the delay just computed, or the manual delay when delay is manual.
    m->input_prediction = launcher_netplay_auto_prediction(m->input_delay);
    s->set_input_prediction(ctx, m->input_prediction);
  }
  if (s->start_option)
    s->start_option(ctx, s->start_option_query && s->start_option_query(ctx) ? 0 : 1);
  // A missing request_start counts as a failure.
  const int rc = s->request_start ? s->request_start(ctx, &m->settings) : -1;
  if (rc != 0) {
    set_status(m, "Could not start lobby (need at least two players, or server rejected start).");
    return;
  }
  m->netplay_status[0] = 0;
  // If the match is not ready yet, launcher_netplay_pump starts it once match_ready reports it.
  if (s->match_ready && s->match_ready(ctx)) launcher_netplay_start(m);
  else set_status(m, "Starting match...");
}

void launcher_netplay_open_lobby_settings(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  if (!s) return;
  if (s->get_input_delay) m->input_delay = s->get_input_delay(s->context);
  // Values read from the service are clamped to the same ranges the setters below use.
  m->input_delay = clampi(m->input_delay, 2, 20);
  if (s->get_input_prediction) m->input_prediction = s->get_input_prediction(s->context);
  m->input_prediction = clampi(m->input_prediction, 2, 16);
  if (s->get_rollback_enabled) m->rollback_enabled = s->get_rollback_enabled(s->context) != 0;
  // LAN lobbies always show turn forcing as off.
  if (m->lan_lobby) m->turn_forced = 0;
  else if (s->get_turn_forced) m->turn_forced = s->get_turn_forced(s->context) != 0;
  m->lobby_settings_popup = 1;
}

void launcher_netplay_set_input_delay(launcher_model *m, int frames) {
  const launcher_netplay_service *s = service(m);
  m->input_delay = clampi(frames, 2, 20);
  if (s && s->set_input_delay) s->set_input_delay(s->context, m->input_delay);
}

void launcher_netplay_set_input_prediction(launcher_model *m, int frames) {
  const launcher_netplay_service *s = service(m);
  m->input_prediction = clampi(frames, 2, 16);
  if (s && s->set_input_prediction) s->set_input_prediction(s->context, m->input_prediction);
}

void launcher_netplay_set_rollback(launcher_model *m, int enabled) {
  const launcher_netplay_service *s = service(m);
  m->rollback_enabled = enabled ? 1 : 0;
  if (s && s->set_rollback) s->set_rollback(s->context, m->rollback_enabled);
}

void launcher_netplay_drop_member(launcher_model *m, const launcher_lobby_seats *seats, int from,
                                  int to) {
  const launcher_netplay_service *s = service(m);
  // Equal or out-of-range seats are ignored.
  if (!s || from == to || from < 0 || from >= 8 || to < 0 || to >= 8) return;
  const bool host = s->is_host && s->is_host(s->context);
  const bool own = seats->occupied[from] && seats->member[from].is_local;
  // A host moving another member's seat moves it directly; a host moving its own seat goes through
  // the request path like any guest.
  if (host && s->host_move_member && !own) {
    s->host_move_member(s->context, from, to);
    return;
  }
  // Non-hosts may only move their own seat.
  if (!own) return;
  char text[160];
  // An empty target asks for that seat; a refusal or missing op reports the 1-based seat, e.g. to
  // 2 gives "P3".
  if (!seats->occupied[to]) {
    if (!s->request_seat || s->request_seat(s->context, to) != 0) {
      snprintf(text, sizeof text, "Could not move to P%d (seat refused by the host).", to + 1);
      set_status(m, text);
    }
  } else if (s->request_swap && s->request_swap(s->context, to) != 0) {
    snprintf(text, sizeof text, "Could not ask %s to swap seats.", seats->member[to].name);
    set_status(m, text);
  }
}

int launcher_netplay_can_drag(const launcher_model *m, const launcher_lobby_seats *seats, int seat) {
  const launcher_netplay_service *s = service(m);
  if (!s || seat < 0 || seat >= 8 || !seats->occupied[seat]) return 0;
  // Matches launcher_netplay_drop_member: a host with host_move_member may drag any occupied seat,
  // others only their own.
  if (s->is_host && s->is_host(s->context) && s->host_move_member) return 1;
  return seats->member[seat].is_local && (s->request_seat || s->request_swap);
}

void launcher_netplay_leave(launcher_model *m) {
  const launcher_netplay_service *s = service(m);
  // Local state is reset before the service is told; a zero size makes launcher_netplay_lobby_size
  // fall back to the service or the game's limit.
  m->lan_lobby = 0;
  m->lobby_settings_popup = 0;
  m->lobby_max_players = 0;
  if (s && s->leave_lobby) s->leave_lobby(s->context);
}

const char *launcher_netplay_bios_note(const launcher_lobby_seats *seats, int *good) {
  const launcher_lobby_member *host = nullptr;
  bool all_retail = true;
  for (int i = 0; i < 8; i++) {
    if (!seats->occupied[i]) continue;
    const launcher_lobby_member &mem = seats->member[i];
    // The first occupied seat flagged as host is used.
    if (mem.is_host && !host) host = &mem;
    // One occupied member with an unknown or non-retail BIOS is enough to clear all_retail.
    if (!mem.bios_known || !mem.has_retail_bios) all_retail = false;
  }
  // With no host seated, NULL is returned and *good is left untouched.
  if (!host) return NULL;
  // The host's choice is checked before the members', and an unknown host BIOS counts the same as
  // the open one; good must be non-null whenever a host is seated.
  if (host->uses_openbios || !host->bios_known) {
    *good = 1;
    return "Host has selected OpenBIOS for this session.\nNote: Save states are not cross "
           "compatible with SCPH1001 and OpenBIOS sessions";
  }
  if (all_retail) {
    *good = 1;
    return "All users agree on proprietary BIOS SCPH1001.bin for this session.\nNote: Save states "
           "are not cross compatible with SCPH1001 and OpenBIOS sessions";
  }
  *good = 0;
  return "1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.\nNote: "
         "Save states are not cross compatible with SCPH1001 and OpenBIOS sessions";
}

void launcher_netplay_split_endpoint(const char *endpoint, char *address, size_t address_size,
                                     char *port, size_t port_size) {
  const char *text = endpoint ? endpoint : "";
  const char *colon = strrchr(text, ':');
  if (!colon) {
    launcher_copy_text(address, address_size, text);
    launcher_copy_text(port, port_size, "7777");
    return;
  }
  std::string host(text, (size_t)(colon - text));
  launcher_copy_text(address, address_size, host.c_str());
  launcher_copy_text(port, port_size, colon + 1);
}

void launcher_netplay_query_public_ip(launcher_model *m) {
  // The flag is set before asking, so a failed lookup is not retried for this model.
  if (m->public_ip_queried) return;
  m->public_ip_queried = 1;
  const launcher_netplay_service *s = service(m);
  char text[64] = {0};
  if (s && s->public_address && s->public_address(s->context, text, sizeof text)) {
    text[sizeof text - 1] = 0;
    if (text[0]) {
      launcher_copy_text(m->public_ip, sizeof m->public_ip, text);
      return;
    }
  }
  // Reached when there is no service or op, or it fails or returns empty text.
  launcher_copy_text(m->public_ip, sizeof m->public_ip, "Unavailable");
}
