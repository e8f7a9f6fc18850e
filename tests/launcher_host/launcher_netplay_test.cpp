// The netplay pages against a fake netplay service: connection upkeep, the lobby list and joins,
// error texts, local addresses, hosting and the dialogs, the network settings file, the lobby
// room's seats, the derived input delay and prediction, and the match hand-over. The UDP probes
// are faked too, so no socket is opened. A Dear ImGui context without backends draws the pages.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fileio.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/app/launcher_app.h"
#include "launcher/app/launcher_netplay.h"
#include "tests/launcher/launcher_file_faults.h"
#include "host/launcher_host_config.h"
#include "tests/launcher/launcher_model_fixture.h"
#include "tests/launcher/launcher_page_context.h"

namespace {

// ---- the fake service ----

struct FakeNet {
  // Connection flags that the fake reports through is_connected and is_connecting. Tests set them
  // directly between frames.
  int connected = 0, connecting = 0;
  // Counts of connect and refresh_lobbies calls, used to check how often the browser asks.
  int connects = 0, refreshes = 0;
  // server_url is what the service reports; set_url keeps the last argument passed to
  // set_server_url.
  std::string player_name, server_url = "wss://lobby.example.test", set_url;
  std::vector<launcher_lobby_entry> lobbies;
  std::vector<int> unreadable;  // lobby indexes whose get_lobby fails
  std::vector<launcher_net_address> addresses;
  // Counts every enumerate call, including the call past the end that returns 0.
  int enumerate_calls = 0;
  std::string local;  // local_address answer ("" fails)
  // Answer of public_address; an empty string makes the call fail.
  std::string public_ip;
  // Return code for join_lobby; 0 also puts the fake into a lobby.
  int join_rc = 0;
  // Arguments of the last join call, recorded whether or not it succeeded.
  std::string joined_address, joined_password, joined_endpoint;
  // Return code for host_lobby; 0 also makes the fake the host of a lobby.
  int host_rc = 0;
  std::string host_name, host_endpoint, host_password;
  // Stay -1 until host_lobby is called.
  int host_lan = -1, host_max = -1;
  // Lobby state read back by in_lobby and is_host.
  int in_lobby = 0, host = 0;
  std::vector<launcher_lobby_member> members;
  // Each host_move_member call, recorded as a (from, to) pair.
  std::vector<std::pair<int, int>> moves;
  // Seats passed to request_seat and request_swap, in call order; seat_rc and swap_rc are their
  // answers.
  std::vector<int> seat_requests, swap_requests;
  int seat_rc = 0, swap_rc = 0;
  // start_flag stays -1 until start_option is called; starts counts request_start calls.
  int start_rc = 0, starts = 0, start_flag = -1;
  int ready = 0;
  // Descriptor copied out by get_match whenever match_ok is set.
  launcher_netplay_match match = {};
  int match_ok = 1, begun = 0;
  std::string error;
  int errors_cleared = 0;
  // rollback stays -1 until set_rollback is called; the *_sets counters show whether the model
  // pushed a value at all.
  int delay = 0, prediction = 0, rollback = -1, delay_sets = 0, prediction_sets = 0;
  int turn = 0;
  int lobby_max = 0;
  int kind = 0, link_kind = 0;
  int left = 0;
  // kicked stays -1 until kick is called; swap_cleared counts clear_swap_status calls.
  int swap_pending = 0, swap_state = 0, swap_cleared = 0, kicked = -1;
};

// Recovers the fake from the opaque context pointer that every service hook receives.
FakeNet *F(void *c) { return static_cast<FakeNet *>(c); }

void f_set_url(void *c, const char *u) { F(c)->set_url = u; }
const char *f_url(void *c) { return F(c)->server_url.c_str(); }
void f_connect(void *c) { F(c)->connects++; }
int f_connected(void *c) { return F(c)->connected; }
int f_connecting(void *c) { return F(c)->connecting; }
void f_set_name(void *c, const char *n) { F(c)->player_name = n; }
void f_refresh(void *c) { F(c)->refreshes++; }
int f_lobby_count(void *c) { return (int)F(c)->lobbies.size(); }
// The unreadable list is checked before the bounds, so a listed index fails even when it is in
// range. Entries are copied raw, with no terminator added.
int f_get_lobby(void *c, int i, void *out) {
  FakeNet *f = F(c);
  for (int u : f->unreadable)
    if (u == i) return 0;
  if (i < 0 || i >= (int)f->lobbies.size()) return 0;
  memcpy(out, &f->lobbies[i], sizeof(launcher_lobby_entry));
  return 1;
}
int f_local(void *c, char *out, size_t size) {
  if (F(c)->local.empty()) return 0;
  snprintf(out, size, "%s", F(c)->local.c_str());
  return 1;
}
int f_public(void *c, char *out, size_t size) {
  if (F(c)->public_ip.empty()) return 0;
  snprintf(out, size, "%s", F(c)->public_ip.c_str());
  return 1;
}
// Records its arguments even when host_rc makes the call fail. Only a return of 0 enters a lobby
// as host.
int f_host(void *c, const char *name, const char *ep, const char *pw, const void *, int lan, int max) {
  FakeNet *f = F(c);
  f->host_name = name, f->host_endpoint = ep, f->host_password = pw, f->host_lan = lan, f->host_max = max;
  if (f->host_rc == 0) f->in_lobby = 1, f->host = 1;
  return f->host_rc;
}
int f_join(void *c, const char *a, const char *pw, const char *ep) {
  FakeNet *f = F(c);
  f->joined_address = a, f->joined_password = pw, f->joined_endpoint = ep;
  if (f->join_rc == 0) f->in_lobby = 1;
  return f->join_rc;
}
// Leaves the lobby but keeps the host flag; tests reset it when they need to.
void f_leave(void *c) { F(c)->left++, F(c)->in_lobby = 0; }
int f_in_lobby(void *c) { return F(c)->in_lobby; }
int f_is_host(void *c) { return F(c)->host; }
int f_member_count(void *c) { return (int)F(c)->members.size(); }
int f_get_member(void *c, int i, void *out) {
  if (i < 0 || i >= (int)F(c)->members.size()) return 0;
  memcpy(out, &F(c)->members[i], sizeof(launcher_lobby_member));
  return 1;
}
void f_move(void *c, int a, int b) { F(c)->moves.push_back({a, b}); }
int f_request_seat(void *c, int s) { F(c)->seat_requests.push_back(s); return F(c)->seat_rc; }
int f_request_swap(void *c, int s) { F(c)->swap_requests.push_back(s); return F(c)->swap_rc; }
void f_start_option(void *c, int flag) { F(c)->start_flag = flag; }
int f_request_start(void *c, const void *) { F(c)->starts++; return F(c)->start_rc; }
int f_match_ready(void *c) { return F(c)->ready; }
int f_get_match(void *c, void *out) {
  if (!F(c)->match_ok) return 0;
  memcpy(out, &F(c)->match, sizeof(launcher_netplay_match));
  return 1;
}
void f_begin(void *c) { F(c)->begun++; }
// Returns 0 at the first index past the list, which ends the model's enumeration.
int f_enumerate(void *c, int i, launcher_net_address *out) {
  FakeNet *f = F(c);
  f->enumerate_calls++;
  if (i >= (int)f->addresses.size()) return 0;
  *out = f->addresses[i];
  return 1;
}
const char *f_error(void *c) { return F(c)->error.c_str(); }
// Clears the code and counts the call, so tests can tell that the model consumed the error.
void f_clear_error(void *c) { F(c)->error.clear(), F(c)->errors_cleared++; }
int f_get_delay(void *c) { return F(c)->delay; }
void f_set_delay(void *c, int d) { F(c)->delay = d, F(c)->delay_sets++; }
int f_get_prediction(void *c) { return F(c)->prediction; }
void f_set_prediction(void *c, int p) { F(c)->prediction = p, F(c)->prediction_sets++; }
void f_set_rollback(void *c, int r) { F(c)->rollback = r; }
int f_turn(void *c) { return F(c)->turn; }
int f_lobby_max(void *c) { return F(c)->lobby_max; }
int f_supports_link(void *c, int) { return F(c)->link_kind; }
int f_kind(void *c) { return F(c)->kind; }
// The pending request always comes from "Bob" asking for seat 1.
int f_pending_swap(void *c, char *name, size_t size, int *seat) {
  if (!F(c)->swap_pending) return 0;
  snprintf(name, size, "Bob");
  *seat = 1;
  return 1;
}
int f_swap_status(void *c) { return F(c)->swap_state; }
// Clearing the swap status also resets it to 0.
void f_clear_swap(void *c) { F(c)->swap_cleared++, F(c)->swap_state = 0; }
void f_kick(void *c, int seat) { F(c)->kicked = seat; }

// Builds the service table. The memset makes any hook left unassigned null, and each hook gets f
// as its context.
launcher_netplay_service service_for(FakeNet *f) {
  launcher_netplay_service s;
  memset(&s, 0, sizeof s);
  s.context = f;
  s.server_url = f_url, s.set_server_url = f_set_url, s.connect = f_connect;
  s.is_connected = f_connected, s.is_connecting = f_connecting, s.set_player_name = f_set_name;
  s.refresh_lobbies = f_refresh, s.lobby_count = f_lobby_count, s.get_lobby = f_get_lobby;
  s.local_address = f_local, s.public_address = f_public, s.host_lobby = f_host;
  s.join_lobby = f_join, s.leave_lobby = f_leave, s.in_lobby = f_in_lobby, s.is_host = f_is_host;
  s.member_count = f_member_count, s.get_member = f_get_member, s.host_move_member = f_move;
  s.request_seat = f_request_seat, s.request_swap = f_request_swap, s.start_option = f_start_option;
  s.request_start = f_request_start, s.match_ready = f_match_ready, s.get_match = f_get_match;
  s.begin_match = f_begin, s.enumerate_address = f_enumerate, s.error_code = f_error;
  s.clear_error = f_clear_error, s.get_input_delay = f_get_delay, s.set_input_delay = f_set_delay;
  s.get_input_prediction = f_get_prediction, s.set_input_prediction = f_set_prediction;
  s.set_rollback = f_set_rollback, s.get_turn_forced = f_turn, s.get_lobby_max_players = f_lobby_max;
  s.supports_link_kind = f_supports_link, s.lobby_kind = f_kind;
  s.pending_swap = f_pending_swap, s.swap_status = f_swap_status, s.clear_swap_status = f_clear_swap;
  s.kick = f_kick;
  return s;
}

// ---- the fake UDP probes ----

struct FakeUdp {
  // The single port that port_available reports as taken.
  int busy_port = -1;     // port_available fails for it
  // free_port = 0 makes find_free_port answer the start port it was given.
  int free_port = 7777;   // find_free_port's answer (-1 none); 0: the start port
  // When 0, the guest probe fails with -1.
  int guest_ok = 1;
  // Arguments of the last find_free_port call.
  int last_start = 0, last_tries = 0;
} g_udp;

int u_available(int port) { return port != g_udp.busy_port; }
int u_find(int start, int tries) {
  g_udp.last_start = start, g_udp.last_tries = tries;
  return g_udp.free_port == 0 ? start : g_udp.free_port;
}
int u_guest(char *buf, size_t size) {
  if (!g_udp.guest_ok) return -1;
  snprintf(buf, size, "0.0.0.0:7778");
  return 0;
}
// Installed through g_launcher_netplay_udp in SetUp and swapped back for kLauncherNetplayUdp in
// TearDown.
const launcher_netplay_udp_ops kFakeUdp = {u_available, u_find, u_guest};

// Lobby row with one player and game "Game". Here max = 0 is used for a LAN row.
launcher_lobby_entry lobby(const char *address, const char *name, int max, int locked = 0,
                           int latency = 20, int kind = 0) {
  launcher_lobby_entry e;
  memset(&e, 0, sizeof e);
  snprintf(e.address, sizeof e.address, "%s", address);
  snprintf(e.name, sizeof e.name, "%s", name);
  snprintf(e.game, sizeof e.game, "Game");
  e.players = 1, e.max_players = max, e.locked = locked, e.latency_ms = latency, e.kind = kind;
  return e;
}

// Lobby member. mods_ready defaults to 1, so only tests about mods need to set it.
launcher_lobby_member person(int seat, const char *name, int host = 0, int local = 0,
                             int latency = 0, int ready = 1) {
  launcher_lobby_member m;
  memset(&m, 0, sizeof m);
  m.seat = seat;
  snprintf(m.name, sizeof m.name, "%s", name);
  m.is_host = host, m.is_local = local, m.latency_ms = latency, m.mods_ready = ready;
  return m;
}

launcher_net_address addr(const char *a, const char *label = "") {
  launcher_net_address r;
  memset(&r, 0, sizeof r);
  snprintf(r.address, sizeof r.address, "%s", a);
  snprintf(r.label, sizeof r.label, "%s", label);
  return r;
}

// Fixture that wires the fake service and fake UDP probes into a host config and a model. It
// creates an ImGui context only when a test first draws a frame.
class Netplay : public lmtest::TempDir {
 protected:
  FakeNet net;
  launcher_netplay_service svc;
  launcher_host_config host;
  // The model is created once per test; init() re-initialises it and refreshes the raw pointer m.
  lmtest::ModelPtr model = lmtest::new_model();
  launcher_model *m = nullptr;
  ImGuiContext *ctx = nullptr;
  launcher_theme theme;

  void SetUp() override {
    TempDir::SetUp();
    // Moving into the temporary directory makes the relative LAUNCHER_NETPLAY_SETTINGS_PATH read
    // and write there.
    ASSERT_TRUE(env_.chdir(dir_));
    // g_udp is global, so each test starts from default probe answers.
    g_udp = FakeUdp();
    g_launcher_netplay_udp = &kFakeUdp;
    svc = service_for(&net);
    HovraLauncherHostConfig(&host, NULL);
    host.netplay_offered = 1;
    host.netplay_service = &svc;
    host.max_players = 2;
    // init runs after the service and limits are in place, so the model starts with them.
    init("Ann");
  }
  void TearDown() override {
    // Only tests that drew a frame own a context to destroy.
    if (ctx) {
      g_th = nullptr;
      ImGui::DestroyContext(ctx);
    }
    // Restores the real probes so no other test inherits the fakes.
    g_launcher_netplay_udp = &kLauncherNetplayUdp;
    TempDir::TearDown();
  }
  void init(const char *name) {
    // Settings that carry only the player name; every other field is zero.
    launcher_settings block = {};
    snprintf(block.player_name, sizeof block.player_name, "%s", name);
    launcher_model_init(model.get(), &block, &host, NULL);
    m = model.get();
  }
  void frame() {
    // Created lazily, so tests that never draw have no context at all.
    if (!ctx) {
      ctx = lmtest::page_context(&theme);
    }
    ImGuiIO &io = ImGui::GetIO();
    // The 1100 x 880 size matches the width passed to launcher_draw_frame and the position of
    // kRowMid.
    io.DisplaySize = ImVec2(1100, 880);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    launcher_draw_frame(m, &theme, 1100);
    ImGui::Render();
  }
  // Four frames: the pointer arrives 2 px to the left, then moves onto the target so hovering
  // registers; press and release each get their own frame.
  void click(ImVec2 at) {
    ImGuiIO &io = ImGui::GetIO();
    io.AddMousePosEvent(at.x - 2, at.y);
    frame();
    io.AddMousePosEvent(at.x, at.y);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
  }
  // Whether the last frame drew the popup of that title.
  bool popup_open(const char *title) {
    // Only popups drawn in the last frame are active, so a popup that has just closed is not
    // counted.
    for (ImGuiWindow *w : ctx->Windows)
      if (w->Active && (w->Flags & ImGuiWindowFlags_Popup) && strcmp(w->Name, title) == 0) return true;
    return false;
  }
  std::string settings_file() {
    std::vector<uint8_t> v = read(path(LAUNCHER_NETPLAY_SETTINGS_PATH));
    return std::string(v.begin(), v.end());
  }
};

// ---- lobby browser ----

TEST_F(Netplay, BrowserConnectsOnceAndSettlesItsStatus) {
  // View 3 is the lobby browser in these tests; the first frame connects, refreshes the list and
  // sends the player name once.
  m->view = 3;
  frame();
  EXPECT_EQ(net.connects, 1);
  EXPECT_EQ(net.refreshes, 1);
  EXPECT_EQ(net.player_name, "Ann");
  EXPECT_EQ(m->lobby_list_requested, 1);
  EXPECT_EQ(m->selected_lobby, -1);
  // Neither connected nor connecting: the connecting text turns into the failure.
  EXPECT_STREQ(m->netplay_status, "Could not reach lobby server.");
  frame();
  // lobby_list_requested keeps later frames in the same visit from asking again.
  EXPECT_EQ(net.connects, 1);  // requested once until the view is re-entered

  // Re-entering from the footer asks again; connecting keeps the text, connected clears it.
  launcher_model_set_view(m, 0);
  // Leaving the view clears the request flag, so the next visit asks again.
  EXPECT_EQ(m->lobby_list_requested, 0);
  launcher_model_set_view(m, 3);
  net.connecting = 1;
  frame();
  EXPECT_EQ(net.connects, 1);  // a running attempt is not started again
  EXPECT_EQ(net.refreshes, 2);
  EXPECT_STREQ(m->netplay_status, "Connecting to lobby server...");
  net.connecting = 0, net.connected = 1;
  frame();
  EXPECT_STREQ(m->netplay_status, "");
}

// The footer row of the 1100 x 880 window (see the pages tests for the strip's place).
const float kRowMid = 880 - 24 - 92 + 8 + 1.5f + 22.25f + 23;

// Clicks each footer button by position and checks the dialog or action it triggers.
TEST_F(Netplay, FooterRowOpensTheDialogsAndRefreshes) {
  net.connected = 1;
  net.addresses = {addr("10.0.0.1"), addr("10.0.0.2", "VPN")};
  m->view = 3;
  frame();
  EXPECT_EQ(net.refreshes, 1);
  // Refresh drops any selection; 4 is set so the reset is visible.
  m->selected_lobby = 4;
  click(ImVec2(24 + 380 + 60, kRowMid));  // Refresh
  EXPECT_EQ(net.refreshes, 2);
  EXPECT_EQ(m->selected_lobby, -1);
  click(ImVec2(1100 - 24 - 95, kRowMid));  // Join Direct
  EXPECT_EQ(m->join_direct_popup, 1);
  EXPECT_TRUE(popup_open("Join Direct"));
  // The popup closes once its flag is cleared, which takes two more frames.
  m->join_direct_popup = 0;
  frame();
  frame();
  EXPECT_FALSE(popup_open("Join Direct"));
  net.server_url = "wss://now";
  // Opening Network Settings refills the empty URL from the service's current value.
  m->lobby_url[0] = 0;
  click(ImVec2(24 + 200 + 85, kRowMid));  // Network Settings
  EXPECT_EQ(m->network_popup, 1);
  EXPECT_STREQ(m->lobby_url, "wss://now");
  m->network_popup = 0;
  frame();
  click(ImVec2(24 + 95, kRowMid));  // Host Lobby
  EXPECT_EQ(m->host_popup, 1);
  EXPECT_TRUE(popup_open("Host Lobby"));
  EXPECT_EQ(m->address_count, 2);  // two addresses: the address is a choice
}

// For the psx console a join needs an accepted disc. Without one the row is only selected and the
// disc text is shown.
TEST_F(Netplay, RowJoinNeedsAnAcceptedDisc) {
  net.lobbies = {lobby("lobby-1", "A", 2)};
  m->console = launcher_console_by_id("psx");
  m->disc_state = 0;
  m->disc_note[0] = 0;
  launcher_netplay_join_row(m, 0);
  EXPECT_EQ(m->selected_lobby, 0);
  EXPECT_STREQ(m->netplay_status, "Mount the supported .cue dump before joining.");
  EXPECT_EQ(net.joined_address, "");
  // An accepted disc here means a selected medium, state 1, good tracks and a netplay id.
  m->media_selected = 1, m->disc_state = 1, m->disc_tracks_ok = 1;
  snprintf(m->disc_netplay_id, sizeof m->disc_netplay_id, "ID-1");
  launcher_netplay_join_row(m, 0);
  EXPECT_EQ(net.joined_address, "lobby-1");
}

// Entering the browser with no player name opens the name dialog, and cancelling it returns to
// view 0.
TEST_F(Netplay, BrowserWithoutANameAsksForOneAndCancelReturnsToTheDashboard) {
  init("");
  m->view = 3;
  frame();
  EXPECT_EQ(m->player_name_popup, 1);
  EXPECT_EQ(m->player_name_required, 1);
  frame();
  EXPECT_TRUE(popup_open("Player Name"));
  launcher_netplay_player_name_cancel(m);
  EXPECT_EQ(m->view, 0);
  EXPECT_EQ(m->player_name_required, 0);
  frame();
  frame();
  EXPECT_FALSE(popup_open("Player Name"));
}

// Joins an online row, a LAN row and a locked row, checking the endpoint, the LAN flag and the
// lobby's player limit each time.
TEST_F(Netplay, JoinsListedLobbiesOnlineAndLan) {
  net.lobbies = {lobby("lobby-1", "Online", 4), lobby("lan:192.168.1.5:7790", "Den", 0),
                 lobby("lobby-3", "Locked", 2, 1)};
  // Player count used for LAN rows whose maximum is below 2.
  m->max_players = 3;

  // selected_lobby is -1 after init, so nothing can be joined yet.
  launcher_netplay_join_selected(m);
  EXPECT_STREQ(m->netplay_status, "Select a lobby from the server list.");

  m->selected_lobby = 0;
  launcher_netplay_join_selected(m);
  EXPECT_EQ(net.joined_address, "lobby-1");
  EXPECT_EQ(net.joined_password, "");
  EXPECT_EQ(net.joined_endpoint, "0.0.0.0:7778");
  EXPECT_EQ(m->lan_lobby, 0);
  EXPECT_STREQ(m->lan_endpoint, "");
  EXPECT_EQ(m->lobby_max_players, 4);

  // A LAN row: the endpoint after "lan:"; a maximum below 2 follows the game (3 players).
  m->selected_lobby = 1;
  launcher_netplay_join_selected(m);
  EXPECT_EQ(m->lan_lobby, 1);
  EXPECT_STREQ(m->lan_endpoint, "192.168.1.5:7790");
  EXPECT_EQ(m->lobby_max_players, 3);

  // A locked lobby asks for the password first; the dialog finishes the join.
  net.joined_address.clear();
  // The old password is cleared when the password dialog opens.
  snprintf(m->join_password, sizeof m->join_password, "old");
  m->selected_lobby = 2;
  launcher_netplay_join_selected(m);
  EXPECT_EQ(m->join_password_popup, 1);
  EXPECT_STREQ(m->join_password, "");
  EXPECT_EQ(net.joined_address, "");
  snprintf(m->join_password, sizeof m->join_password, "hunter2");
  // -2 from the password dialog becomes "Incorrect password." and the dialog stays open.
  net.join_rc = -2;
  EXPECT_EQ(launcher_netplay_join_password(m), 0);
  EXPECT_STREQ(m->netplay_status, "Incorrect password.");
  EXPECT_EQ(m->join_password_popup, 1);
  net.join_rc = 0;
  EXPECT_EQ(launcher_netplay_join_password(m), 1);
  EXPECT_EQ(net.joined_password, "hunter2");
  EXPECT_EQ(m->join_password_popup, 0);
  EXPECT_STREQ(m->netplay_status, "");
  // The limit comes from the locked row's maximum of 2.
  EXPECT_EQ(m->lobby_max_players, 2);
}

// Each failure leaves a status text and keeps lan_lobby at 0. An unreadable row and an index past
// the list give the same text.
TEST_F(Netplay, JoinFailuresBecomeStatusTexts) {
  net.lobbies = {lobby("lobby-1", "A", 2), lobby("lobby-2", "B", 2)};
  net.unreadable = {1};
  struct Case {
    int selected, join_rc, guest_ok;
    const char *text;
  } cases[] = {
      {1, 0, 1, "Selected lobby is no longer available."},
      {5, 0, 1, "Selected lobby is no longer available."},
      {0, 0, 0, "No free UDP port near 7778. Try again."},
      {0, -3, 1, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list."},
      {0, -2, 1, "Could not join lobby."},
      {0, 7, 1, "Could not join lobby."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    m->selected_lobby = c.selected;
    net.join_rc = c.join_rc;
    g_udp.guest_ok = c.guest_ok;
    // Reset each round so a failed LAN join cannot leave the flag set.
    m->lan_lobby = 0;
    launcher_netplay_join_selected(m);
    EXPECT_STREQ(m->netplay_status, c.text);
    EXPECT_EQ(m->lan_lobby, 0);
  }
}

// Unreadable rows are skipped while drawing, and a name filled to the end with no terminator must
// not read past its field.
TEST_F(Netplay, BrowserDrawsRowsSkippingUnreadableEntries) {
  launcher_lobby_entry long_name = lobby("lobby-9", "", 2, 1, -1, 1);
  memset(long_name.name, 'x', sizeof long_name.name);  // no terminator from the service
  net.lobbies = {lobby("lobby-1", "A", 2), long_name, lobby("lobby-3", "C", 2)};
  net.unreadable = {2};
  net.connected = 1;
  m->view = 3;
  frame();
  frame();
  ImGuiWindow *w = nullptr;
  // The list is a child window whose name contains "netplay_lobbies".
  for (ImGuiWindow *win : ctx->Windows)
    if (win->Active && strstr(win->Name, "netplay_lobbies")) w = win;
  ASSERT_NE(w, nullptr);
  // Rows were laid out for the two readable lobbies (header + 2 rows of 48).
  EXPECT_GE(w->ContentSize.y, 2 * 48.0f);
}

// Each known error code maps to a fixed text, and unknown codes are shown with a prefix. Every
// pump that finds a code clears it at the service.
TEST_F(Netplay, ErrorCodesBecomeTheTablesTexts) {
  struct Case {
    const char *code, *text;
  } cases[] = {
      {"need_players", "Need two players before starting."},
      {"not_host", "Only the host can start the match."},
      {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
      {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
      {"game_mismatch", "This lobby is for a different game."},
      {"version_mismatch", "Game version does not match the lobby."},
      {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
      {"weird_thing", "Lobby error: weird_thing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    net.error = c.code;
    launcher_netplay_pump(m);
    EXPECT_STREQ(m->netplay_status, c.text);
    EXPECT_EQ(net.error, "");
  }
  // One clear for each of the 8 cases.
  EXPECT_EQ(net.errors_cleared, 8);
  // No code: nothing changes and nothing is consumed.
  launcher_netplay_pump(m);
  EXPECT_EQ(net.errors_cleared, 8);
  // A long unknown code is cut to the status field.
  net.error = std::string(300, 'e');
  launcher_netplay_pump(m);
  // The 300-character code is cut to fit netplay_status with its terminator.
  EXPECT_EQ(strlen(m->netplay_status), sizeof m->netplay_status - 1);
}

TEST_F(Netplay, LocalAddressesAreListedOnceAndSettleThePreferredOne) {
  // Duplicates once, at most eight asked for.
  for (int i = 0; i < 12; i++) net.addresses.push_back(addr(i % 2 ? "10.0.0.2" : "10.0.0.1", "Wi-Fi"));
  net.addresses[5] = addr("192.168.0.9", "Ethernet");
  snprintf(m->preferred_ip, sizeof m->preferred_ip, "192.168.0.9");
  launcher_netplay_refresh_addresses(m);
  EXPECT_EQ(net.enumerate_calls, 8);
  ASSERT_EQ(m->address_count, 3);
  EXPECT_STREQ(m->advertised_ip, "192.168.0.9");

  // A saved address that no longer exists gives way to the first one.
  snprintf(m->preferred_ip, sizeof m->preferred_ip, "172.16.0.1");
  launcher_netplay_refresh_addresses(m);
  EXPECT_STREQ(m->advertised_ip, "10.0.0.1");
  EXPECT_STREQ(m->preferred_ip, "10.0.0.1");

  // Nothing enumerated: the single local address.
  net.addresses.clear();
  net.local = "10.1.1.1";
  launcher_netplay_refresh_addresses(m);
  ASSERT_EQ(m->address_count, 1);
  EXPECT_STREQ(m->addresses[0].label, "Local network");
  EXPECT_STREQ(m->advertised_ip, "10.1.1.1");

  // Nothing at all: "Unavailable", the saved preference kept.
  net.local.clear();
  snprintf(m->preferred_ip, sizeof m->preferred_ip, "10.9.9.9");
  launcher_netplay_refresh_addresses(m);
  EXPECT_EQ(m->address_count, 0);
  EXPECT_STREQ(m->advertised_ip, "Unavailable");
  EXPECT_STREQ(m->preferred_ip, "10.9.9.9");
}

// ---- match hand-over ----

TEST_F(Netplay, MatchReadyEndsTheLauncherWithPlayAndKeepsTheDescriptor) {
  // Fixes the descriptor layout at 184 bytes, since it is copied whole.
  static_assert(sizeof(launcher_netplay_match) == 184, "match descriptor size");
  // With match_ready set, the pump asks for the descriptor every time.
  net.ready = 1;
  net.match_ok = 1;
  // An empty first field is no match.
  launcher_netplay_pump(m);
  EXPECT_EQ(m->launcher_result, 0);
  EXPECT_EQ(net.begun, 0);
  snprintf(net.match.session, sizeof net.match.session, "match-42");
  snprintf(net.match.peer_endpoint, sizeof net.match.peer_endpoint, "10.0.0.2:7777");
  net.match.local_seat = 1;
  net.match.flags = 0x5A5A;
  // get_match fails, so even a filled descriptor gives no result.
  net.match_ok = 0;
  launcher_netplay_pump(m);
  EXPECT_EQ(m->launcher_result, 0);
  net.match_ok = 1;
  m->view = 0;  // any view: the frame pumps every frame
  frame();
  EXPECT_EQ(m->launcher_result, 1);
  EXPECT_EQ(net.begun, 1);
  // The model keeps a byte-for-byte copy of the service's descriptor, flags included.
  EXPECT_EQ(memcmp(&m->netplay_match, &net.match, sizeof net.match), 0);
}

// Delay from the highest peer latency. With rollback and no relay: 0-49 give 3, 50 gives 4, 260
// gives 10. With a relay the delay is flat at 7. Without rollback: 33 gives 4, 34 gives 5, 600 is
// capped at 20, and a relay at 10 gives 6.
TEST_F(Netplay, DelayAndPredictionFollowTheHighestPeerLatency) {
  struct Case {
    int latency, rollback, relay, delay;
  } cases[] = {
      {0, 1, 0, 3},   {49, 1, 0, 3},  {50, 1, 0, 4},  {80, 1, 0, 6},   {120, 1, 0, 7},
      {160, 1, 0, 8}, {200, 1, 0, 9}, {260, 1, 0, 10}, {30, 1, 1, 7},  {100, 1, 1, 7},
      {0, 1, 1, 7},   {0, 0, 0, 4},   {33, 0, 0, 4},  {34, 0, 0, 5},   {600, 0, 0, 20},
      {10, 0, 1, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.latency);
    EXPECT_EQ(launcher_netplay_auto_delay(c.latency, c.rollback, c.relay), c.delay);
  }
  // Prediction from a delay: 3 gives 7, 1 gives 6, 14 gives 16.
  EXPECT_EQ(launcher_netplay_auto_prediction(3), 7);
  EXPECT_EQ(launcher_netplay_auto_prediction(1), 6);
  EXPECT_EQ(launcher_netplay_auto_prediction(14), 16);
}

// Pressing Play as host turns on rollback, sends the derived delay and prediction, and asks the
// service to start.
TEST_F(Netplay, HostsPlaySendsDerivedSettingsAndStartsTheMatch) {
  net.in_lobby = 1, net.host = 1;
  net.members = {person(0, "Ann", 1, 1, 500), person(1, "Bob", 0, 0, 100), person(2, "Cy", 0, 0, -1)};
  launcher_lobby_seats seats;
  launcher_netplay_read_seats(m, &seats);
  // Cy's -1 is not counted either, which leaves Bob's 100.
  EXPECT_EQ(seats.max_remote_latency, 100);  // the local player's own latency does not count
  net.turn = 1;  // a relay: 100 becomes 140
  launcher_netplay_play_pressed(m, &seats);
  EXPECT_EQ(net.rollback, 1);
  EXPECT_EQ(m->input_delay, 7);
  EXPECT_EQ(net.delay, 7);
  EXPECT_EQ(m->input_prediction, 11);
  EXPECT_EQ(net.prediction, 11);
  EXPECT_EQ(net.start_flag, 1);
  EXPECT_EQ(net.starts, 1);
  EXPECT_STREQ(m->netplay_status, "Starting match...");
  EXPECT_EQ(m->launcher_result, 0);

  // Manual values stay; delay-sync sends no prediction; a refused start says so.
  m->manual_input_delay = 1, m->input_delay = 12;
  m->rollback_enabled = 0;
  net.prediction_sets = 0, net.delay_sets = 0;
  net.start_rc = -1;
  launcher_netplay_play_pressed(m, &seats);
  EXPECT_EQ(net.delay_sets, 0);
  EXPECT_EQ(net.prediction_sets, 0);
  EXPECT_EQ(net.rollback, 0);
  EXPECT_STREQ(m->netplay_status,
               "Could not start lobby (need at least two players, or server rejected start).");

  // Ready at once: the match starts in the same press.
  net.start_rc = 0, net.ready = 1;
  snprintf(net.match.session, sizeof net.match.session, "s");
  launcher_netplay_play_pressed(m, &seats);
  EXPECT_EQ(m->launcher_result, 1);
}

// Play waits until a second player has a seat and every seated player has the lobby's mods.
TEST_F(Netplay, PlayWaitsForPlayersAndTheirMods) {
  launcher_lobby_seats seats;
  net.members = {person(0, "Ann", 1, 1)};
  launcher_netplay_read_seats(m, &seats);
  EXPECT_STREQ(launcher_netplay_play_blocker(&seats), "Waiting for another player to join");
  net.members.push_back(person(3, "Bob", 0, 0, 10, 0));
  net.members.push_back(person(9, "Far", 0, 0, 10, 1));  // no seat below 8: not seated
  launcher_netplay_read_seats(m, &seats);
  EXPECT_STREQ(launcher_netplay_play_blocker(&seats), "Waiting for every player to install this lobby's mods");
  net.members[1].mods_ready = 1;
  launcher_netplay_read_seats(m, &seats);
  EXPECT_EQ(launcher_netplay_play_blocker(&seats), nullptr);
}

// Typed values are clamped: delay 1 becomes 2, 25 becomes 20, prediction 30 becomes 16. Opening
// Lobby Settings clamps what the service reports: delay 40 becomes 20, prediction 0 becomes 2.
TEST_F(Netplay, LobbySettingsClampWhatIsTypedAndRead) {
  net.in_lobby = 1, net.host = 1;
  launcher_netplay_set_input_delay(m, 1);
  EXPECT_EQ(m->input_delay, 2);
  launcher_netplay_set_input_delay(m, 25);
  EXPECT_EQ(m->input_delay, 20);
  EXPECT_EQ(net.delay, 20);
  launcher_netplay_set_input_prediction(m, 30);
  EXPECT_EQ(m->input_prediction, 16);
  EXPECT_EQ(net.prediction, 16);
  net.delay = 40, net.prediction = 0, net.turn = 1;
  m->lan_lobby = 1;
  // Set beforehand so the test can see the LAN lobby clear it and the online lobby set it again
  // from the service.
  m->turn_forced = 1;
  launcher_netplay_open_lobby_settings(m);
  EXPECT_EQ(m->input_delay, 20);
  EXPECT_EQ(m->input_prediction, 2);
  EXPECT_EQ(m->turn_forced, 0);  // a LAN lobby runs without a relay
  EXPECT_EQ(m->lobby_settings_popup, 1);
  m->lan_lobby = 0;
  launcher_netplay_open_lobby_settings(m);
  EXPECT_EQ(m->turn_forced, 1);
}

// ---- seats ----

TEST_F(Netplay, SeatsMoveAndSwap) {
  net.members = {person(0, "Ann", 1, 1), person(1, "Bob"), person(2, "Cy")};
  launcher_lobby_seats seats;
  launcher_netplay_read_seats(m, &seats);

  // The host moves a guest; dragging its own row goes the guest's way.
  net.host = 1;
  EXPECT_EQ(launcher_netplay_can_drag(m, &seats, 1), 1);
  EXPECT_EQ(launcher_netplay_can_drag(m, &seats, 3), 0);  // an open seat
  launcher_netplay_drop_member(m, &seats, 1, 3);
  ASSERT_EQ(net.moves.size(), 1u);
  EXPECT_EQ(net.moves[0], std::make_pair(1, 3));
  // Dropping the host's own row on seat 3 sends a seat request instead of a move.
  launcher_netplay_drop_member(m, &seats, 0, 3);
  EXPECT_EQ(net.moves.size(), 1u);
  EXPECT_EQ(net.seat_requests, std::vector<int>{3});

  // A guest: another guest's row does nothing; its own row asks for a seat or a swap.
  net.members = {person(0, "Ann", 1), person(1, "Bob", 0, 1), person(2, "Cy")};
  net.host = 0;
  launcher_netplay_read_seats(m, &seats);
  EXPECT_EQ(launcher_netplay_can_drag(m, &seats, 2), 0);
  EXPECT_EQ(launcher_netplay_can_drag(m, &seats, 1), 1);
  launcher_netplay_drop_member(m, &seats, 2, 3);
  EXPECT_EQ(net.moves.size(), 1u);
  EXPECT_EQ(net.seat_requests.size(), 1u);
  net.seat_rc = 1;
  launcher_netplay_drop_member(m, &seats, 1, 3);
  // Seat index 3 is shown to players as P4.
  EXPECT_STREQ(m->netplay_status, "Could not move to P4 (seat refused by the host).");
  launcher_netplay_drop_member(m, &seats, 1, 2);
  EXPECT_EQ(net.swap_requests, std::vector<int>{2});
  net.swap_rc = 1;
  launcher_netplay_drop_member(m, &seats, 1, 2);
  EXPECT_STREQ(m->netplay_status, "Could not ask Cy to swap seats.");
  launcher_netplay_drop_member(m, &seats, 1, 1);  // onto itself: nothing
  EXPECT_EQ(net.swap_requests.size(), 2u);
}

// Room size is the game's players, at least 2 and at most 8, with the service's maximum preferred
// when it reports one. The BIOS note needs every member's BIOS to be known.
TEST_F(Netplay, RoomSizeLayoutAndBiosNote) {
  m->max_players = 4;
  EXPECT_EQ(launcher_netplay_lobby_size(m), 4);  // the game's players
  m->lobby_max_players = 1;
  EXPECT_EQ(launcher_netplay_lobby_size(m), 2);
  net.lobby_max = 12;
  // The service's 12 is capped at 8 for the room but stored as 12.
  EXPECT_EQ(launcher_netplay_lobby_size(m), 8);
  EXPECT_EQ(m->lobby_max_players, 12);
  EXPECT_EQ(launcher_netplay_linked_layout(m, 4), 0);
  net.kind = 1;
  // The linked layout needs lobby kind 1 and a room of 4; a room of 3 does not qualify.
  EXPECT_EQ(launcher_netplay_linked_layout(m, 4), 1);
  EXPECT_EQ(launcher_netplay_linked_layout(m, 3), 0);

  launcher_lobby_seats seats;
  launcher_lobby_member a = person(0, "Ann", 1, 1), b = person(1, "Bob");
  net.members = {b};
  launcher_netplay_read_seats(m, &seats);
  int good = -1;
  EXPECT_EQ(launcher_netplay_bios_note(&seats, &good), nullptr);
  a.bios_known = 1, a.has_retail_bios = 1, b.bios_known = 1, b.has_retail_bios = 1;
  net.members = {a, b};
  launcher_netplay_read_seats(m, &seats);
  EXPECT_EQ(strncmp(launcher_netplay_bios_note(&seats, &good), "All users agree", 15), 0);
  EXPECT_EQ(good, 1);
  net.members[1].has_retail_bios = 0;
  launcher_netplay_read_seats(m, &seats);
  EXPECT_EQ(strncmp(launcher_netplay_bios_note(&seats, &good), "1 or more users", 15), 0);
  EXPECT_EQ(good, 0);
  net.members[0].uses_openbios = 1;
  launcher_netplay_read_seats(m, &seats);
  EXPECT_EQ(strncmp(launcher_netplay_bios_note(&seats, &good), "Host has selected OpenBIOS", 26), 0);
}

// The LOBBY popup is drawn while the service reports a lobby, and leaving resets the LAN flag, the
// settings dialog and the player limit.
TEST_F(Netplay, RoomOpensWhileInALobbyAndLeaveClosesIt) {
  m->max_players = 4;
  net.kind = 1, net.host = 1, net.in_lobby = 1;
  net.members = {person(0, "Ann", 1, 1), person(1, "Bob", 0, 0, 40)};
  m->lan_lobby = 1;
  snprintf(m->lan_endpoint, sizeof m->lan_endpoint, "192.168.1.2:7781");
  net.public_ip = "203.0.113.7";
  frame();
  frame();
  EXPECT_TRUE(popup_open("LOBBY"));
  EXPECT_STREQ(m->public_ip, "203.0.113.7");
  launcher_netplay_open_lobby_settings(m);
  frame();
  frame();
  EXPECT_TRUE(popup_open("Lobby Settings"));
  launcher_netplay_leave(m);
  EXPECT_EQ(net.left, 1);
  EXPECT_EQ(m->lan_lobby, 0);
  EXPECT_EQ(m->lobby_settings_popup, 0);
  EXPECT_EQ(m->lobby_max_players, 0);
  frame();
  frame();
  EXPECT_FALSE(popup_open("LOBBY"));

  // Without in_lobby the LAN flag decides.
  svc.in_lobby = nullptr;
  // With the in_lobby hook removed, in_room falls back on lan_lobby.
  m->lan_lobby = 1;
  EXPECT_EQ(launcher_netplay_in_room(m), 1);
  m->lan_lobby = 0;
  EXPECT_EQ(launcher_netplay_in_room(m), 0);
}

// Draws the room with a pending swap request and each swap status.
TEST_F(Netplay, RoomDrawsSeatsPromptsAndStatus) {
  m->max_players = 4;
  net.kind = 1, net.host = 1, net.in_lobby = 1, net.lobby_max = 4;
  launcher_lobby_member a = person(0, "Ann", 1, 1), b = person(1, "Bob", 0, 0, 40);
  a.bios_known = 1, b.bios_known = 1, b.has_retail_bios = 1;
  net.members = {a, b};
  snprintf(m->netplay_status, sizeof m->netplay_status, "Could not ask Cy to swap seats.");
  net.swap_pending = 1;
  // Status -1 stays until its message is acknowledged, so nothing is cleared yet.
  net.swap_state = -1;
  frame();
  frame();
  EXPECT_TRUE(popup_open("LOBBY"));
  EXPECT_TRUE(popup_open("Swap seats?"));
  EXPECT_EQ(net.swap_cleared, 0);  // "That player kept their seat." waits for its OK
  net.swap_pending = 0;
  net.swap_state = 2;  // done: cleared at once
  frame();
  frame();
  EXPECT_FALSE(popup_open("Swap seats?"));
  EXPECT_EQ(net.swap_cleared, 1);
  // A guest's view of an online lobby draws too.
  net.host = 0, net.kind = 0, net.swap_state = 1;
  frame();
  EXPECT_TRUE(popup_open("LOBBY"));
}

// The address ends at the last colon; with no colon the whole text is the address and the port
// defaults to 7777.
TEST_F(Netplay, EndpointSplitsAtItsLastColon) {
  char a[64], p[16];
  launcher_netplay_split_endpoint("10.0.0.1:7790", a, sizeof a, p, sizeof p);
  EXPECT_STREQ(a, "10.0.0.1");
  EXPECT_STREQ(p, "7790");
  launcher_netplay_split_endpoint("myhost", a, sizeof a, p, sizeof p);
  EXPECT_STREQ(a, "myhost");
  EXPECT_STREQ(p, "7777");
}

// ---- dialogs ----

TEST_F(Netplay, PortTextsDecideCreateAndJoinDirect) {
  struct Case {
    const char *text;
    int ok;
  } cases[] = {{"0", 0}, {"65536", 0}, {"77a7", 0}, {"", 0}, {"-1", 0}, {"99999999999", 0},
               {"65535", 1}, {"1", 1}, {"7777", 1}};
  net.addresses = {addr("10.0.0.1")};
  launcher_netplay_refresh_addresses(m);
  snprintf(m->direct_ip, sizeof m->direct_ip, "10.0.0.5");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(launcher_netplay_port_text_ok(c.text), c.ok);
    snprintf(m->preferred_port, sizeof m->preferred_port, "%s", c.text);
    snprintf(m->direct_port, sizeof m->direct_port, "%s", c.text);
    EXPECT_EQ(launcher_netplay_can_create(m), c.ok);
    EXPECT_EQ(launcher_netplay_can_join_direct(m), c.ok);
  }
  snprintf(m->preferred_port, sizeof m->preferred_port, "7777");
  for (const char *ip : {"", "Unavailable", "Detecting..."}) {
    snprintf(m->advertised_ip, sizeof m->advertised_ip, "%s", ip);
    EXPECT_EQ(launcher_netplay_can_create(m), 0) << ip;
  }
  m->direct_ip[0] = 0;
  EXPECT_EQ(launcher_netplay_can_join_direct(m), 0);
}

// Hosting first needs a player name. Then it resets the dialog, names the lobby after the player,
// settles the address and connects.
TEST_F(Netplay, HostStartPreparesTheDialog) {
  init("");
  launcher_netplay_host_start(m);
  EXPECT_EQ(m->player_name_popup, 1);
  EXPECT_EQ(m->host_popup, 0);
  init("Ann");
  m->host_lobby_name[0] = 0;
  snprintf(m->host_password, sizeof m->host_password, "x");
  m->host_lan_only = 1;
  net.addresses = {addr("10.0.0.1", "LAN")};
  launcher_netplay_host_start(m);
  EXPECT_EQ(m->host_popup, 1);
  EXPECT_STREQ(m->host_lobby_name, "Ann's Lobby");
  EXPECT_STREQ(m->host_password, "");
  EXPECT_EQ(m->host_lan_only, 0);
  EXPECT_STREQ(m->advertised_ip, "10.0.0.1");
  EXPECT_EQ(net.connects, 1);
  frame();
  frame();
  EXPECT_TRUE(popup_open("Host Lobby"));

  // A disc console whose disc is not accepted cannot host.
  m->host_popup = 0;
  m->console = launcher_console_by_id("psx");
  m->disc_state = 3;
  snprintf(m->disc_note, sizeof m->disc_note, "Track 2 missing.");
  launcher_netplay_host_start(m);
  EXPECT_EQ(m->host_popup, 0);
  EXPECT_STREQ(m->netplay_status, "Track 2 missing.");
}

// An online lobby searches 32 ports from the preferred one and moves to the first free port, 7779
// here. The player limit follows the game's 2, and the new port is saved to the settings file.
TEST_F(Netplay, CreateLobbyOnlineMovesToAFreePortAndSavesIt) {
  net.addresses = {addr("10.0.0.1")};
  net.connected = 1;
  launcher_netplay_refresh_addresses(m);
  snprintf(m->preferred_port, sizeof m->preferred_port, "7777");
  m->host_max_players = 7;  // the game has 2 players
  m->host_popup = 1;
  g_udp.free_port = 7779;
  m->input_delay = 5, m->input_prediction = 9;
  ASSERT_EQ(launcher_netplay_create_lobby(m), 1);
  EXPECT_EQ(g_udp.last_start, 7777);
  EXPECT_EQ(g_udp.last_tries, 32);
  EXPECT_EQ(net.host_endpoint, "10.0.0.1:7779");
  EXPECT_EQ(net.host_name, "Ann's Lobby");
  EXPECT_EQ(net.host_max, 2);
  EXPECT_EQ(net.host_lan, 0);
  EXPECT_EQ(net.delay, 5);
  EXPECT_EQ(net.prediction, 9);
  EXPECT_STREQ(m->preferred_port, "7779");
  EXPECT_STREQ(m->lan_endpoint, "10.0.0.1:7779");
  EXPECT_EQ(m->lan_lobby, 0);  // online while connected
  EXPECT_EQ(m->host_popup, 0);
  EXPECT_EQ(m->lobby_max_players, 2);
  EXPECT_EQ(settings_file(),
            "lobby_url=" + std::string(m->lobby_url) + "\npreferred_ip=10.0.0.1\npreferred_port=7779\n");
}

// Failures keep the dialog open with a message, keep the preferred port and write no settings
// file. A LAN lobby checks only its exact port, while an online lobby searches.
TEST_F(Netplay, CreateLobbyFailuresStayInTheDialog) {
  net.addresses = {addr("10.0.0.1")};
  launcher_netplay_refresh_addresses(m);
  snprintf(m->preferred_port, sizeof m->preferred_port, "7790");
  struct Case {
    int lan, busy, free_port, host_rc;
    const char *text;
  } cases[] = {
      {1, 7790, 0, 0, "Port 7790 is already in use. Choose a different port for this LAN lobby."},
      {0, -1, -1, 0, "No free UDP port near 7790. Try again."},
      {1, -1, 0, -4, "Port 7790 is already in use. Choose a different port for this LAN lobby."},
      {0, -1, 0, -4, "No free UDP port near 7790. Try again."},
      {0, -1, 0, -9, "Could not create lobby."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    m->host_popup = 1;
    m->host_lan_only = (uint8_t)c.lan;
    g_udp.busy_port = c.busy, g_udp.free_port = c.free_port;
    net.host_rc = c.host_rc;
    EXPECT_EQ(launcher_netplay_create_lobby(m), 0);
    EXPECT_STREQ(m->host_dialog_message, c.text);
    EXPECT_EQ(m->host_popup, 1);
    EXPECT_STREQ(m->preferred_port, "7790");
  }
  EXPECT_FALSE(exists(path(LAUNCHER_NETPLAY_SETTINGS_PATH)));
  // A LAN lobby on a free port: in the room at once, the endpoint kept.
  g_udp.busy_port = -1;
  net.host_rc = 0;
  m->host_lan_only = 1;
  ASSERT_EQ(launcher_netplay_create_lobby(m), 1);
  EXPECT_EQ(m->lan_lobby, 1);
  EXPECT_EQ(net.host_lan, 1);
  EXPECT_STREQ(m->host_dialog_message, "");
}

// A direct join uses the address "lan:" + IP + ":" + port. Each failure code has its own text and
// leaves the dialog open.
TEST_F(Netplay, JoinDirectBuildsALanAddress) {
  m->max_players = 5;
  snprintf(m->direct_ip, sizeof m->direct_ip, "192.168.1.40");
  snprintf(m->direct_port, sizeof m->direct_port, "7800");
  m->join_direct_popup = 1;
  struct Case {
    int rc;
    const char *text;
  } cases[] = {
      {-3, "No response from that IP:port. Check the host is in the LAN waiting room, UDP is "
           "forwarded, and the firewall allows the game port."},
      {-2, "Incorrect password."},
      {1, "Could not join (lobby full, already started, or game/version mismatch)."},
  };
  for (const Case &c : cases) {
    net.join_rc = c.rc;
    EXPECT_EQ(launcher_netplay_join_direct(m), 0);
    EXPECT_STREQ(m->netplay_status, c.text);
    EXPECT_EQ(m->join_direct_popup, 1);
  }
  g_udp.guest_ok = 0;
  EXPECT_EQ(launcher_netplay_join_direct(m), 0);
  EXPECT_STREQ(m->netplay_status, "No free UDP port near 7778. Try again.");
  g_udp.guest_ok = 1;
  net.join_rc = 0;
  ASSERT_EQ(launcher_netplay_join_direct(m), 1);
  EXPECT_EQ(net.joined_address, "lan:192.168.1.40:7800");
  EXPECT_EQ(m->lan_lobby, 1);
  EXPECT_STREQ(m->lan_endpoint, "192.168.1.40:7800");
  EXPECT_EQ(m->lobby_max_players, 5);
  EXPECT_EQ(m->join_direct_popup, 0);
  EXPECT_STREQ(m->netplay_status, "");
}

// The lobby name follows "<name>'s Lobby" only while it still holds the default, so a typed name
// survives renames.
TEST_F(Netplay, RenamingKeepsATypedLobbyName) {
  EXPECT_STREQ(m->host_lobby_name, "Ann's Lobby");
  snprintf(m->player_name_edit, sizeof m->player_name_edit, "Bea");
  launcher_netplay_player_name_save(m);
  EXPECT_STREQ(m->settings.player_name, "Bea");
  EXPECT_STREQ(m->host_lobby_name, "Bea's Lobby");
  EXPECT_EQ(net.player_name, "Bea");
  snprintf(m->host_lobby_name, sizeof m->host_lobby_name, "Friday races");
  snprintf(m->player_name_edit, sizeof m->player_name_edit, "Cat");
  launcher_netplay_player_name_save(m);
  EXPECT_STREQ(m->host_lobby_name, "Friday races");
  // An empty edit saves nothing.
  m->player_name_popup = 1;
  m->player_name_edit[0] = 0;
  launcher_netplay_player_name_save(m);
  EXPECT_STREQ(m->settings.player_name, "Cat");
  EXPECT_EQ(m->player_name_popup, 1);
}

// Opening the dialog copies the service URL, and Cancel puts it back. Save needs a URL, then sets
// it, connects again and writes the settings file.
TEST_F(Netplay, NetworkSettingsSaveConnectsAndCancelRestores) {
  launcher_netplay_network_open(m);
  EXPECT_EQ(m->network_popup, 1);
  EXPECT_STREQ(m->lobby_url, "wss://lobby.example.test");
  snprintf(m->lobby_url, sizeof m->lobby_url, "wss://other.example.test");
  launcher_netplay_network_cancel(m);
  EXPECT_STREQ(m->lobby_url, "wss://lobby.example.test");
  EXPECT_EQ(m->network_popup, 0);
  m->network_popup = 1;
  m->lobby_url[0] = 0;
  launcher_netplay_network_save(m);
  EXPECT_EQ(m->network_popup, 1);  // Save is disabled without a URL
  snprintf(m->lobby_url, sizeof m->lobby_url, "wss://other.example.test");
  launcher_netplay_network_save(m);
  EXPECT_EQ(net.set_url, "wss://other.example.test");
  EXPECT_EQ(net.connects, 1);
  EXPECT_EQ(m->network_popup, 0);
  EXPECT_NE(settings_file().find("lobby_url=wss://other.example.test\n"), std::string::npos);
}

// ---- network settings file ----

TEST_F(Netplay, SettingsFileReadSkipsWhatItDoesNotKnow) {
  ASSERT_TRUE(HovraFileMakeDir("saves", 0755));
  ASSERT_TRUE(HovraFileMakeDir("saves/netplay", 0755));
  const std::string long_url(400, 'u');
  write_text(LAUNCHER_NETPLAY_SETTINGS_PATH,
             "lobby_url=\n"             // empty: unchanged
             "LOBBY_URL=wss://caps\n"   // keys match exactly
             "no equals here\n"
             "preferred_ip=10.0.0.7\r\n"
             "preferred_port=123456789012345678901\n"
             "lobby_url=" + long_url + "=x\n"  // overlong: cut, its rest not read as a line
             "unknown=1\n");
  snprintf(m->lobby_url, sizeof m->lobby_url, "keep");
  ASSERT_EQ(launcher_netplay_settings_load(m), 1);
  // The overlong URL is cut to 255 characters, and its rest, "=x", is not read as a line of its
  // own.
  EXPECT_EQ(std::string(m->lobby_url), long_url.substr(0, 255));
  EXPECT_STREQ(m->preferred_ip, "10.0.0.7");
  EXPECT_STREQ(m->advertised_ip, "10.0.0.7");
  // The port text is cut to 15 characters rather than rejected.
  EXPECT_STREQ(m->preferred_port, "123456789012345");

  write_text(LAUNCHER_NETPLAY_SETTINGS_PATH, "lobby_url=\n");
  snprintf(m->lobby_url, sizeof m->lobby_url, "keep");
  launcher_netplay_settings_load(m);
  EXPECT_STREQ(m->lobby_url, "keep");
  unlink(LAUNCHER_NETPLAY_SETTINGS_PATH);
  // A missing file returns 0 and changes nothing.
  EXPECT_EQ(launcher_netplay_settings_load(m), 0);
  EXPECT_STREQ(m->lobby_url, "keep");
}

// The settings file is read only on the first browser frame: the saved URL is sent to the service
// and the saved address is chosen.
TEST_F(Netplay, SettingsFileIsReadOnceOnTheFirstBrowserFrame) {
  ASSERT_TRUE(HovraFileMakeDir("saves", 0755));
  ASSERT_TRUE(HovraFileMakeDir("saves/netplay", 0755));
  write_text(LAUNCHER_NETPLAY_SETTINGS_PATH, "lobby_url=wss://saved\npreferred_ip=10.0.0.2\n");
  net.addresses = {addr("10.0.0.1"), addr("10.0.0.2")};
  m->view = 3;
  frame();
  EXPECT_EQ(net.set_url, "wss://saved");
  EXPECT_STREQ(m->advertised_ip, "10.0.0.2");
  net.set_url.clear();
  frame();
  EXPECT_EQ(net.set_url, "");
}

// A newline in the URL must not start a new line in the file. A failed rename makes the save
// return 0 and leaves the old file as it was.
TEST_F(Netplay, UnwritableSettingsFileLeavesTheOldOneIntact) {
  snprintf(m->lobby_url, sizeof m->lobby_url, "wss://a\nevil=1");
  snprintf(m->advertised_ip, sizeof m->advertised_ip, "10.0.0.3");
  m->preferred_ip[0] = 0;
  ASSERT_EQ(launcher_netplay_settings_save(m), 1);
  const std::string before = settings_file();
  // An empty preferred_ip is saved from advertised_ip, and the port falls back to 7777.
  EXPECT_EQ(before, "lobby_url=wss://a\npreferred_ip=10.0.0.3\npreferred_port=7777\n");
  HovraFileOps ops = kHovraPosixFileOps;
  ops.rename = lmtest::fault_rename;
  lmtest::fault_kind() = lmtest::kFailRename;
  g_hovra_file_ops = &ops;
  snprintf(m->lobby_url, sizeof m->lobby_url, "wss://b");
  EXPECT_EQ(launcher_netplay_settings_save(m), 0);
  // The real file operations go back before the file is read again.
  g_hovra_file_ops = &kHovraPosixFileOps;
  EXPECT_EQ(settings_file(), before);
}

}  // namespace
