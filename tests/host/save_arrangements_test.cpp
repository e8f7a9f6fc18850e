// Every arrangement of the save folder's own names against every way the program writes or reads
// them: save.srm, save.srm.bak and save.srm.recovery-0 each absent, a save, a file that is no
// save, a folder, a FIFO, a link to either of the other two, a link out of the folder to a save,
// to nothing, into a folder that does not exist, to a device, or to a save in a folder the user
// cannot write; and on each the game's save, Import, Clear's question and Clear, the start-up
// load and the launcher's folder check, with the game's ROM known to the save page and with none.
// Whatever stands there, no call waits, a refusal changes nothing and says so with the file it is
// about, a success loses no save and names where it went, nothing outside the save folder changes
// but the file save.srm leads to, and what the rule for save.srm allows works. The whole tree,
// inside the save folder and out, is compared before and after each call.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/save_file.h"
#include "host_fixture.h"
#include "records_fixture.h"

namespace {

// ---- what can stand at a name ----

enum Kind {
  kAbsent,
  kSave,          // a regular file holding a save of its own
  kNoSave,        // a regular file of 100 bytes of noise
  kFolder,        // a folder holding a file
  kFifo,
  kLinkFirst,     // a link to the first of the other two names
  kLinkSecond,    // a link to the second
  kLinkOutside,   // a relative link to a save in a folder outside the save folder (for save.srm,
                  // through a chain of 40 links, as many as the system follows)
  kDangling,      // a link to a name not taken, in a folder that exists
  kLinkMissing,   // a link into a folder that does not exist
  kLinkDevice,    // a link to a character device
  kLinkLocked,    // a link to a save in a folder the user cannot write (as an ordinary user)
  kKindCount
};

const char *const kNames[3] = {"save.srm", "save.srm.bak", "save.srm.recovery-0"};
const char *const kShort[3] = {"save.srm", "bak", "recovery-0"};

// The other two names of name i, in order.
int Other(int i, int which) {
  const int a = i == 0 ? 1 : 0, b = i == 2 ? 1 : 2;
  return which == 0 ? a : b;
}

std::string KindText(int i, Kind k) {
  switch (k) {
    case kAbsent: return "absent";
    case kSave: return "a save";
    case kNoSave: return "no save";
    case kFolder: return "a folder";
    case kFifo: return "a FIFO";
    case kLinkFirst: return std::string("-> ") + kNames[Other(i, 0)];
    case kLinkSecond: return std::string("-> ") + kNames[Other(i, 1)];
    case kLinkOutside: return i == 0 ? "-> a save outside, through 40 links" : "-> a save outside";
    case kDangling: return "-> nothing outside";
    case kLinkMissing: return "-> a missing folder";
    case kLinkDevice: return "-> a device";
    case kLinkLocked: return "-> a save in a locked folder";
    default: return "?";
  }
}

struct Arrangement {
  Kind k[3];
};

std::string ArrangementText(const Arrangement &a) {
  std::string s;
  for (int i = 0; i < 3; i++) s += std::string(i ? ", " : "") + kShort[i] + " " + KindText(i, a.k[i]);
  return s;
}

enum Call { kCallGameSave, kCallImport, kCallClearPlan, kCallClear, kCallStartUp, kCallLauncherCheck, kCallCount };
const char *const kCallText[kCallCount] = {"the game's save", "Import",           "Clear's question",
                                           "Clear",           "the start-up load", "the launcher's folder check"};

// The saves of the arrangement, each told apart by its first time: one per name and kind, the
// game's save and the imported one. Made once: building a save costs more than a call.
const std::string &SaveBytes(uint32_t first_time) {
  static std::map<uint32_t, std::string> made;
  std::string &bytes = made[first_time];
  if (bytes.empty()) {
    const std::vector<uint8_t> v = CleanSave(first_time);
    bytes.assign(v.begin(), v.end());
  }
  return bytes;
}
uint32_t PlantedTime(int i, Kind k) {
  return (k == kSave ? 9000 : k == kLinkOutside ? 9100 : 9200) - 1000u * (uint32_t)i;
}
const uint32_t kGameSaveTime = 6000, kImportTime = 5000;

// ---- the whole tree, before and after each call ----

struct Entry {
  char kind = 0;     // 'f' file, 'd' folder, 'l' link, 'p' FIFO, 'c' device, '?' other
  std::string data;  // a file's bytes, a link's text
  ino_t ino = 0;
  nlink_t nlink = 0;
};
using Tree = std::map<std::string, Entry>;

std::string ReadAllNoWait(const std::string &path) {
  std::string out;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "<unreadable>";
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(fd);
  return out;
}

void Walk(const std::string &path, Tree *tree) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  Entry e;
  e.ino = st.st_ino;
  e.nlink = st.st_nlink;
  if (S_ISREG(st.st_mode)) {
    e.kind = 'f';
    e.data = ReadAllNoWait(path);
  } else if (S_ISDIR(st.st_mode)) {
    e.kind = 'd';
  } else if (S_ISLNK(st.st_mode)) {
    e.kind = 'l';
    char text[8192];
    const ssize_t n = readlink(path.c_str(), text, sizeof text);
    e.data.assign(text, n > 0 ? (size_t)n : 0);
  } else if (S_ISFIFO(st.st_mode)) {
    e.kind = 'p';
  } else if (S_ISCHR(st.st_mode)) {
    e.kind = 'c';
  } else {
    e.kind = '?';
  }
  (*tree)[path] = e;
  if (e.kind != 'd') return;
  DIR *d = opendir(path.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (const dirent *de = readdir(d))
    if (strcmp(de->d_name, ".") != 0 && strcmp(de->d_name, "..") != 0) names.push_back(de->d_name);
  closedir(d);
  for (const std::string &n : names) Walk(path + "/" + n, tree);
}

// Kind and bytes (or link text); with identity, also which file it is, for folders, FIFOs and
// devices and for the hard links a call may leave.
bool SameEntry(const Entry &a, const Entry &b, bool identity) {
  if (a.kind != b.kind || a.data != b.data) return false;
  if (identity) return a.ino == b.ino && a.nlink == b.nlink;
  return a.kind == 'f' || a.kind == 'l' || a.ino == b.ino;
}

bool SameTree(const Tree &a, const Tree &b, bool identity) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (i->first != j->first || !SameEntry(i->second, j->second, identity)) return false;
  return true;
}

// ---- the calls, none of which may wait ----

// The file operations the code goes through: POSIX, but a flush returns at once (thousands of
// calls would otherwise wait on the disk) and an open that would wait on a FIFO for ever
// (reading or writing one that nobody holds open) is answered at once and counted.
int g_fifo_waits = 0;
std::string g_fifo_opened;

int NoWaitOpen(const char *path, int flags, int mode) {
  struct stat st;
  const int found = (flags & O_NOFOLLOW) ? lstat(path, &st) : stat(path, &st);
  if (found == 0 && S_ISFIFO(st.st_mode) && (flags & O_ACCMODE) != O_RDWR && !(flags & O_NONBLOCK)) {
    g_fifo_waits++;
    g_fifo_opened = path;
    errno = EINTR;
    return -1;
  }
  return kHovraPosixFileOps.open(path, flags, mode);
}
int QuickSync(int) { return 0; }

HovraFileOps NoWaitOps() {
  HovraFileOps ops = kHovraPosixFileOps;
  ops.open = NoWaitOpen;
  ops.fsync = QuickSync;
  return ops;
}

// Whatever else waits (a FIFO opened some other way) is cut short by the clock: the first tick
// interrupts the wait, the third leaves the call.
sigjmp_buf g_watchdog_jump;
volatile sig_atomic_t g_watchdog_ticks = 0;
void OnWatchdog(int) {
  g_watchdog_ticks = g_watchdog_ticks + 1;
  if (g_watchdog_ticks >= 3) siglongjmp(g_watchdog_jump, 1);
}

struct Outcome {
  int result = -1;
  std::string msg;
  std::string waited;  // what the call waited on ("": nothing)
  std::vector<uint8_t> loaded;
};

// ---- the arrangement on disk ----

struct Layout {
  std::string base;    // the arrangement's folder: saves/, outside/, locked/, pick.srm
  std::string saves;   // the save folder
  std::string device;  // the character device links lead to
  std::string devdir;  // the folder of the test's own device node ("" for /dev/null)
};

std::string NamePath(const Layout &l, int i) { return l.saves + "/" + kNames[i]; }

// Where the link at name i leads ("" for no link out of the folder).
std::string OutsideTarget(const Layout &l, int i, Kind k) {
  switch (k) {
    case kLinkOutside: return l.base + "/outside/" + kNames[i] + ".srm";
    case kDangling: return l.base + "/outside/" + kNames[i] + ".gone";
    case kLinkMissing: return l.base + "/missing/" + kNames[i] + ".srm";
    case kLinkLocked: return l.base + "/locked/" + kNames[i] + ".srm";
    case kLinkDevice: return l.device;
    default: return "";
  }
}

void RemoveTree(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0755);
    if (DIR *d = opendir(path.c_str())) {
      std::vector<std::string> names;
      while (const dirent *de = readdir(d))
        if (strcmp(de->d_name, ".") != 0 && strcmp(de->d_name, "..") != 0) names.push_back(de->d_name);
      closedir(d);
      for (const std::string &n : names) RemoveTree(path + "/" + n);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

bool Put(const std::string &path, const std::string &bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
  return close(fd) == 0 && ok;
}

const int kChain = 40;  // the links from save.srm to the save outside

// Lays the arrangement out in an empty base; "" or what could not be made.
std::string Build(const Layout &l, const Arrangement &a) {
  if (mkdir(l.saves.c_str(), 0755) != 0 || mkdir((l.base + "/outside").c_str(), 0755) != 0 ||
      !Put(l.base + "/pick.srm", SaveBytes(kImportTime)))
    return "the folders";
  bool locked = false;
  for (int i = 0; i < 3; i++) {
    const std::string at = NamePath(l, i), out = OutsideTarget(l, i, a.k[i]);
    bool ok = true;
    switch (a.k[i]) {
      case kAbsent: break;
      case kSave: ok = Put(at, SaveBytes(PlantedTime(i, kSave))); break;
      case kNoSave: ok = Put(at, NoiseBytes(i)); break;
      case kFolder: ok = mkdir(at.c_str(), 0755) == 0 && Put(at + "/inside", NoiseBytes(10 + i)); break;
      case kFifo: ok = mkfifo(at.c_str(), 0644) == 0; break;
      case kLinkFirst:
      case kLinkSecond: ok = symlink(kNames[Other(i, a.k[i] == kLinkFirst ? 0 : 1)], at.c_str()) == 0; break;
      case kLinkOutside:
        ok = Put(out, SaveBytes(PlantedTime(i, kLinkOutside)));
        if (i == 0) {
          // save.srm -> ../outside/chain-1 -> chain-2 ... -> chain-39 -> save.srm.srm
          for (int n = 1; ok && n < kChain; n++) {
            const std::string next = n + 1 < kChain ? "chain-" + std::to_string(n + 1) : std::string(kNames[i]) + ".srm";
            ok = symlink(next.c_str(), (l.base + "/outside/chain-" + std::to_string(n)).c_str()) == 0;
          }
          ok = ok && symlink("../outside/chain-1", at.c_str()) == 0;
        } else {
          ok = ok && symlink((std::string("../outside/") + kNames[i] + ".srm").c_str(), at.c_str()) == 0;
        }
        break;
      case kLinkLocked:
        if (!locked) ok = mkdir((l.base + "/locked").c_str(), 0755) == 0;
        locked = true;
        ok = ok && Put(out, SaveBytes(PlantedTime(i, kLinkLocked))) && symlink(out.c_str(), at.c_str()) == 0;
        break;
      default: ok = symlink(out.c_str(), at.c_str()) == 0; break;
    }
    // Files of the player's own beside the file save.srm leads to, under the names a temporary
    // beside it might take.
    if (ok && i == 0 && (a.k[i] == kLinkOutside || a.k[i] == kDangling))
      ok = Put(out + ".writing", NoiseBytes(20)) && Put(out + ".importing", NoiseBytes(21));
    if (!ok) return at + ": " + strerror(errno);
  }
  if (locked && chmod((l.base + "/locked").c_str(), 0555) != 0) return "the locked folder";
  return "";
}

// The test's own device node (as root), in a folder of its own: made again when a call replaced it.
bool MakeLayoutDevice(const Layout &l) {
  return mkdir(l.devdir.c_str(), 0755) == 0 && mknod(l.device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
         chmod(l.device.c_str(), 0666) == 0;
}

void Reset(const Layout &l) {
  for (const char *n : {"saves", "outside", "locked", "missing", "pick.srm"}) RemoveTree(l.base + "/" + n);
  if (l.devdir.empty() || geteuid() != 0) return;
  Tree t;
  Walk(l.devdir, &t);
  if (t.size() == 2 && t.count(l.device) && t[l.device].kind == 'c') return;
  RemoveTree(l.devdir);
  MakeLayoutDevice(l);
}

Tree LayoutSnapshot(const Layout &l) {
  Tree t;
  Walk(l.base, &t);
  if (!l.devdir.empty()) Walk(l.devdir, &t);
  else Walk(l.device, &t);
  return t;
}

// ---- one arrangement, every call ----

// What failed, counted by the rule it broke; the first rows of each rule are shown.
struct Tally {
  long arrangements = 0, calls = 0, failures = 0;
  std::map<std::string, long> by_rule;
  std::vector<std::string> shown;
};
const long kShownPerRule = 4;

struct Product {
  Layout l;
  Tally tally;
  std::map<std::string, std::string> save_names;  // bytes -> what the save is
  std::set<std::string> planted;                  // the saves an arrangement may hold
  Outcome plan[2];                                // Clear's question, with no ROM and with the ROM known

  void Init() {
    for (int i = 0; i < 3; i++)
      for (Kind k : {kSave, kLinkOutside, kLinkLocked}) {
        const std::string b = SaveBytes(PlantedTime(i, k));
        planted.insert(b);
        save_names[b] = std::string("the save ") + (k == kSave ? "at " : k == kLinkOutside ? "outside for " : "locked for ") +
                        kNames[i];
      }
    save_names[SaveBytes(kGameSaveTime)] = "the game's new save";
    save_names[SaveBytes(kImportTime)] = "the imported save";
  }

  std::string Describe(const Tree &t, const std::string &path) {
    const auto it = t.find(path);
    if (it == t.end()) return "nothing";
    const Entry &e = it->second;
    switch (e.kind) {
      case 'f': {
        const auto named = save_names.find(e.data);
        return named != save_names.end() ? "a file holding " + named->second
                                         : "a file of " + std::to_string(e.data.size()) + " other bytes";
      }
      case 'd': return "a folder";
      case 'l': return "a link to " + e.data;
      case 'p': return "a FIFO";
      case 'c': return "a device";
      default: return "something else";
    }
  }

  void Fail(const std::string &rule, const std::string &row, const std::string &what) {
    tally.failures++;
    if (++tally.by_rule[rule] <= kShownPerRule) tally.shown.push_back("[" + rule + "] " + row + ": " + what);
  }

  Outcome Run(Call call, bool rom) {
    HovraSaveSetReferenceSource(rom ? TestRomReference : NoReference);
    Outcome o;
    char msg[4096] = "stale";
    const std::string pick = l.base + "/pick.srm", game = SaveBytes(kGameSaveTime);
    o.loaded.assign(kHovraSaveSize, 0xA5);
    g_fifo_waits = 0;
    g_watchdog_ticks = 0;
    struct sigaction act = {}, old = {};
    act.sa_handler = OnWatchdog;
    sigemptyset(&act.sa_mask);
    sigaction(SIGALRM, &act, &old);  // no SA_RESTART: a tick ends the wait
    const itimerval clock = {{0, 300000}, {1, 0}}, off = {};
    if (sigsetjmp(g_watchdog_jump, 1) == 0) {
      setitimer(ITIMER_REAL, &clock, nullptr);
      switch (call) {
        case kCallGameSave:
          o.result = HovraSaveWrite((const uint8_t *)game.data(), game.size(), kTestSignature, msg, sizeof msg);
          break;
        case kCallImport: o.result = HovraImportSave(pick.c_str(), msg, sizeof msg); break;
        case kCallClearPlan: o.result = HovraClearSavePlan(msg, sizeof msg); break;
        case kCallClear: o.result = HovraClearSave(msg, sizeof msg); break;
        case kCallStartUp: o.result = HovraSaveLoad(o.loaded.data(), o.loaded.size(), kTestSignature, msg, sizeof msg); break;
        case kCallLauncherCheck: o.result = HovraSaveFolderProblem(msg, sizeof msg); break;
        default: break;
      }
    } else {
      o.result = -1;
      snprintf(msg, sizeof msg, "(the call did not return)");
    }
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    o.msg = msg;
    if (g_fifo_waits) o.waited = "opened the FIFO " + g_fifo_opened + " in a way that waits for ever";
    else if (g_watchdog_ticks) o.waited = "took over a second (stopped by the watchdog)";
    return o;
  }

  bool InSaves(const std::string &path) const { return path.compare(0, l.saves.size() + 1, l.saves + "/") == 0; }
  // A name directly in the save folder.
  bool DirectlyInSaves(const std::string &path) const {
    return InSaves(path) && path.find('/', l.saves.size() + 1) == std::string::npos;
  }

  // What the rule allows at save.srm: nothing, a file, or a link out of the save folder to a file
  // or to a name not taken in a folder that exists, which the user can write.
  static bool Allowed(Kind s) { return s == kAbsent || s == kSave || s == kNoSave || s == kLinkOutside || s == kDangling; }
  // The backup and the recovery copy are names nothing else has taken.
  static bool Plain(const Arrangement &a) {
    for (int i = 1; i < 3; i++)
      if (a.k[i] != kAbsent && a.k[i] != kSave && a.k[i] != kNoSave) return false;
    return true;
  }

  void Check(const Arrangement &a, Call call, bool rom, const Tree &before, const Tree &after, const Outcome &o) {
    const std::string row = ArrangementText(a) + " | " + kCallText[call] + ", " + (rom ? "ROM known" : "no ROM");
    const Kind s = a.k[0];
    const std::string linked = OutsideTarget(l, 0, s);
    auto fail = [&](const char *rule, const std::string &what) {
      Fail(rule, row, what + " (result " + std::to_string(o.result) + ", \"" + o.msg + "\")");
    };
    if (!o.waited.empty())
      fail(o.waited.compare(0, 15, "opened the FIFO") == 0 ? "waits on a FIFO" : "waits (stopped by the clock)",
           "waited: " + o.waited);
    if (o.result < 0) return;

    // The answer the rule asks for. The launcher's check and Clear's question only look.
    const bool allowed = Allowed(s), plain = Plain(a);
    const bool looks = call == kCallLauncherCheck || call == kCallClearPlan;
    const bool refused = !looks && (o.result == 0 || (call == kCallImport && o.result == 2));
    if (call == kCallClearPlan) {
      plan[rom] = o;
      if (allowed && plain && o.result != 1)
        fail("refuses an allowed save.srm", "Clear's question refused where save.srm is allowed");
      if (!allowed && o.result != 0)
        fail("goes ahead on a save.srm not allowed", "Clear's question went ahead where save.srm is not allowed");
      if (o.msg.empty()) fail("check names no file", "Clear's question says nothing");
    } else if (call == kCallLauncherCheck) {
      if (allowed && plain && o.result != 0)
        fail("check reports a good folder", "a folder that takes the save was reported");
      if ((s == kLinkMissing || s == kLinkLocked) && o.result != 1)
        fail("check silent on an unwritable save.srm", "a save.srm whose file cannot be written went untold");
      if (o.result == 1 && o.msg.find(l.saves) == std::string::npos) fail("check names no file", "the report names no file");
    } else if (allowed && plain && refused) {
      fail("refuses an allowed save.srm", "refused where save.srm is allowed");
    } else if (!allowed && !refused) {
      fail("goes ahead on a save.srm not allowed", "went ahead where save.srm is not allowed");
    }
    if (call == kCallClear && (plan[rom].result == 0) != refused)
      fail("Clear is not what its question said",
           "the question answered " + std::to_string(plan[rom].result) + ", \"" + plan[rom].msg + "\"");
    if (call == kCallClear && refused && plan[rom].result == 0 && plan[rom].msg != o.msg)
      fail("Clear is not what its question said", "the question refused in other words: \"" + plan[rom].msg + "\"");

    if (refused || looks) return CheckNothingChanged(call, refused, !allowed && s != kLinkLocked, linked, before, after, o,
                                                     fail);
    CheckNothingLost(a, call, allowed, linked, before, after, o, fail);
  }

  // A refusal or a look changes nothing; a refusal says so and names save.srm or the file it leads
  // to. The start-up says "Nothing was changed." where the rule refuses save.srm; its words for a
  // folder or a linked file it cannot write are the unwritable folder's.
  template <typename Fail>
  void CheckNothingChanged(Call call, bool refused, bool by_rule, const std::string &linked, const Tree &before,
                           const Tree &after, const Outcome &o, Fail fail) {
    const char *rule = "refusal or check changes something";
    const std::string what = refused ? "refused but " : "the check ";
    for (const auto &[path, e] : before)
      if (!after.count(path) || !SameEntry(e, after.at(path), false))
        fail(rule, what + "changed " + path + ": " + Describe(before, path) + " became " + Describe(after, path));
    for (const auto &[path, e] : after)
      if (!before.count(path)) fail(rule, what + "made " + path + ": " + Describe(after, path));
    if (!refused) return;
    if (o.msg.find(NamePath(l, 0)) == std::string::npos && (linked.empty() || o.msg.find(linked) == std::string::npos))
      fail("refusal names no file", "the refusal names neither save.srm nor the file it leads to");
    static const std::string kEnd = "Nothing was changed.";
    const bool ends = o.msg.size() >= kEnd.size() && o.msg.compare(o.msg.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
    if (!ends && (call != kCallStartUp || by_rule))
      fail("refusal does not say nothing changed", "the refusal does not end \"Nothing was changed.\"");
  }

  // A success loses no save, replaces no folder, FIFO or device, changes nothing outside the save
  // folder but the file save.srm leads to, leaves no temporary, keeps the link save.srm, names
  // every recovery copy it made and the linked file it acted on, and did what it says.
  template <typename Fail>
  void CheckNothingLost(const Arrangement &a, Call call, bool allowed, const std::string &linked, const Tree &before,
                        const Tree &after, const Outcome &o, Fail fail) {
    for (const auto &[path, e] : before) {
      if (e.kind != 'd' && e.kind != 'p' && e.kind != 'c') continue;
      const auto it = after.find(path);
      if (it == after.end() || it->second.kind != e.kind || it->second.ino != e.ino)
        fail("replaces a folder, FIFO or device",
             "replaced " + Describe(before, path) + " at " + path + " by " + Describe(after, path));
    }
    std::set<std::string> paths;
    for (const auto &p : before) paths.insert(p.first);
    for (const auto &p : after) paths.insert(p.first);
    for (const std::string &path : paths) {
      if (InSaves(path) || path == l.saves) continue;
      const bool was = before.count(path), is = after.count(path);
      if (was && is && SameEntry(before.at(path), after.at(path), false)) continue;
      if (allowed && path == linked && (!is || after.at(path).kind == 'f')) continue;
      fail("changes outside the save folder",
           "outside the save folder " + path + ": " + Describe(before, path) + " became " + Describe(after, path));
    }
    for (const auto &[path, e] : after) {
      if (!DirectlyInSaves(path) || before.count(path)) continue;
      const std::string name = path.substr(l.saves.size() + 1);
      if (name != "save.srm" && name != "save.srm.bak" && name.compare(0, 18, "save.srm.recovery-") != 0)
        fail("leaves a file behind", "left " + path + " behind: " + Describe(after, path));
    }
    const std::string save_srm = NamePath(l, 0);
    const auto was_srm = before.find(save_srm), is_srm = after.find(save_srm);
    if (was_srm != before.end() && was_srm->second.kind == 'l' &&
        (is_srm == after.end() || is_srm->second.kind != 'l' || is_srm->second.data != was_srm->second.data))
      fail("the link save.srm is not kept", "the link save.srm became " + Describe(after, save_srm));

    // Each save is still in a file directly in the save folder or in the file a link of the folder
    // led to, but for an older backup that the current save took the place of.
    std::set<std::string> link_files;
    for (int i = 0; i < 3; i++)
      if (!OutsideTarget(l, i, a.k[i]).empty()) link_files.insert(OutsideTarget(l, i, a.k[i]));
    const std::string current_at = allowed && !linked.empty() ? linked : save_srm, bak = NamePath(l, 1);
    const auto cur = before.find(current_at);
    const std::string current = cur != before.end() && cur->second.kind == 'f' ? cur->second.data : "";
    const auto now_bak = after.find(bak);
    const bool bak_took_current =
        !current.empty() && now_bak != after.end() && now_bak->second.kind == 'f' && now_bak->second.data == current;
    for (const auto &[path, e] : before) {
      if (e.kind != 'f' || !planted.count(e.data)) continue;
      bool kept = path == bak && bak_took_current && current != e.data;
      for (const auto &[p2, e2] : after)
        kept |= e2.kind == 'f' && e2.data == e.data && (DirectlyInSaves(p2) || link_files.count(p2));
      if (!kept) fail("loses a save", "lost " + save_names[e.data] + " (it was in " + path + ")");
    }
    for (const auto &[path, e] : after) {
      if (e.kind != 'f' || !DirectlyInSaves(path) || path.find("save.srm.recovery-") == std::string::npos) continue;
      const auto was = before.find(path);
      if (was != before.end() && was->second.kind == 'f' && was->second.data == e.data) continue;
      if (planted.count(e.data) && o.msg.find(path) == std::string::npos)
        fail("keeps a save untold", "kept " + save_names[e.data] + " in " + path + " without naming it");
    }
    if (!allowed) return;
    if ((call == kCallImport || (call == kCallClear && !current.empty())) && !linked.empty() &&
        o.msg.find(linked) == std::string::npos)
      fail("success does not name the linked file", "the message does not name " + linked);
    const auto target = after.find(current_at);
    const std::string now = target != after.end() && target->second.kind == 'f' ? target->second.data : "";
    const char *rule = "success is not what it says";
    if (call == kCallGameSave && now != SaveBytes(kGameSaveTime))
      fail(rule, "saved, but " + current_at + " is " + Describe(after, current_at));
    if (call == kCallImport && now != SaveBytes(kImportTime))
      fail(rule, "imported, but " + current_at + " is " + Describe(after, current_at));
    if (call == kCallClear && target != after.end()) fail(rule, "cleared, but " + current_at + " is " + Describe(after, current_at));
    if (call == kCallStartUp && planted.count(current) && std::string(o.loaded.begin(), o.loaded.end()) != current)
      fail(rule, "loaded, but not the save at " + current_at);
  }

  void RunArrangement(const Arrangement &a) {
    tally.arrangements++;
    const std::string row = ArrangementText(a);
    Reset(l);
    std::string built = Build(l, a);
    if (!built.empty()) return Fail("lay-out", row, "could not lay out " + built);
    Tree laid = LayoutSnapshot(l);
    for (int c = 0; c < kCallCount; c++)
      for (const bool rom : {true, false}) {
        tally.calls++;
        const Outcome o = Run((Call)c, rom);
        const Tree after = LayoutSnapshot(l);
        Check(a, (Call)c, rom, laid, after, o);
        if (SameTree(laid, after, true)) continue;
        Reset(l);
        built = Build(l, a);
        if (!built.empty()) return Fail("lay-out", row, "could not lay out " + built);
        laid = LayoutSnapshot(l);
      }
  }
};

class SaveArrangementsTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    ops_ = NoWaitOps();
    g_hovra_file_ops = &ops_;
  }
  void TearDown() override {
    if (!scratch_.empty()) RemoveTree(scratch_);
    g_hovra_file_ops = &kHovraPosixFileOps;
    HovraSaveApplyFolder("", nullptr, 0);
    HostFilesTest::TearDown();
  }
  // The product's folder: in memory where the system has a memory file system, as thousands of
  // files made and removed there take a third of the time they take on a disk's.
  std::string Scratch() {
    char shm[] = "/dev/shm/hovra-arrangements-XXXXXX";
    scratch_ = mkdtemp(shm) ? shm : "";
    if (scratch_.empty()) return dir_;
    return scratch_;
  }
  HovraFileOps ops_;
  std::string scratch_;  // removed at the end ("" for none)
};

// Lays the layout's folders out, chooses its save folder and runs the arrangements that pass the
// filter (given the arrangement and its number).
template <typename Filter>
void RunProduct(Product *p, const Layout &l, Filter take) {
  p->l = l;
  p->Init();
  char msg[1024];
  if (!HovraSaveApplyFolder(p->l.saves.c_str(), msg, sizeof msg)) return p->Fail("lay-out", "the save folder", msg);
  int number = 0;
  for (int x = 0; x < kKindCount; x++)
    for (int y = 0; y < kKindCount; y++)
      for (int z = 0; z < kKindCount; z++) {
        const Arrangement a = {{(Kind)x, (Kind)y, (Kind)z}};
        if (take(a, number++)) p->RunArrangement(a);
      }
  Reset(p->l);
}

// The tally of the child's run, as text through a pipe: the counts, then a line per rule and
// per row shown.
std::string Serialize(const Tally &t) {
  std::string out = std::to_string(t.arrangements) + " " + std::to_string(t.calls) + " " + std::to_string(t.failures) + "\n";
  for (const auto &[rule, count] : t.by_rule) out += "R " + std::to_string(count) + " " + rule + "\n";
  for (const std::string &line : t.shown) out += "S " + line + "\n";
  return out;
}
bool Deserialize(const std::string &text, Tally *t) {
  size_t at = text.find('\n');
  if (at == std::string::npos || sscanf(text.c_str(), "%ld %ld %ld", &t->arrangements, &t->calls, &t->failures) != 3)
    return false;
  while (at + 1 < text.size()) {
    const size_t next = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, next - at - 1);
    if (line.compare(0, 2, "R ") == 0) {
      const size_t blank = line.find(' ', 2);
      t->by_rule[line.substr(blank + 1)] = atol(line.c_str() + 2);
    } else if (line.compare(0, 2, "S ") == 0) {
      t->shown.push_back(line.substr(2));
    }
    if (next == std::string::npos) break;
    at = next;
  }
  return true;
}

bool HasLocked(const Arrangement &a) { return a.k[0] == kLinkLocked || a.k[1] == kLinkLocked || a.k[2] == kLinkLocked; }

// One share of the product, run in a process of its own (so that the shares run side by side),
// in its own folder; as_user: given up root first, for user and group 65534.
struct Share {
  pid_t pid = -1;
  int from = -1;  // the pipe its tally comes through
  bool as_user = false;
};

template <typename Filter>
Share StartShare(bool as_user, const Layout &l, Filter take) {
  Share s;
  s.as_user = as_user;
  int p[2];
  if (pipe(p) != 0) return s;
  fflush(nullptr);
  s.pid = fork();
  if (s.pid == 0) {
    close(p[0]);
    if (as_user && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || geteuid() == 0))
      _exit(100);
    if (chdir(l.base.c_str()) != 0) _exit(100);
    Product product;
    RunProduct(&product, l, take);
    const std::string out = Serialize(product.tally);
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = write(p[1], out.data() + done, out.size() - done);
      if (n <= 0) _exit(101);
      done += (size_t)n;
    }
    _exit(0);
  }
  close(p[1]);
  s.from = p[0];
  return s;
}

// The share's tally, or a message saying how it ended.
std::string FinishShare(const Share &s, Tally *t) {
  if (s.pid < 0) return "could not start";
  std::string said;
  char buf[4096];
  ssize_t n;
  while ((n = read(s.from, buf, sizeof buf)) > 0) said.append(buf, (size_t)n);
  close(s.from);
  int status = 0;
  if (waitpid(s.pid, &status, 0) != s.pid) return "lost";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "ended early (status " + std::to_string(status) + ")";
  return Deserialize(said, t) ? "" : "sent " + said;
}

TEST_F(SaveArrangementsTest, EveryArrangementOfTheSaveFolderEveryCall) {
  const bool root = geteuid() == 0;
  // The shares run side by side: as root the links into a folder that cannot be written are tried
  // by an ordinary user, who has that share to themselves. Each has a device node of its own (as
  // root; whatever a fault does to a device, it does it to that node), else /dev/null.
  const int kShares = 4;
  const std::string scratch = Scratch();
  if (root) {
    ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);  // the ordinary user passes through the test's folder
  }
  std::vector<Share> shares;
  for (int w = 0; w < kShares; w++) {
    const bool as_user = root && w == kShares - 1;
    const std::string base = scratch + "/share-" + std::to_string(w);
    Layout l = {base, base + "/saves", "/dev/null", ""};
    if (root) {
      l.devdir = scratch + "/device-" + std::to_string(w);
      l.device = l.devdir + "/null";
      ASSERT_TRUE(MakeLayoutDevice(l)) << strerror(errno);
    }
    ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
    if (as_user) {
      ASSERT_EQ(chown(base.c_str(), 65534, 65534), 0);
    }
    const int of = root ? kShares - 1 : kShares;
    shares.push_back(StartShare(as_user, l, [=](const Arrangement &a, int number) {
      if (root) return as_user ? HasLocked(a) : !HasLocked(a) && number % of == w;
      return number % of == w;
    }));
  }
  Tally all;
  long as_user = 0;
  for (const Share &s : shares) {
    Tally t;
    const std::string ended = FinishShare(s, &t);
    EXPECT_EQ(ended, "") << (s.as_user ? "the ordinary user's share" : "a share");
    all.arrangements += t.arrangements;
    all.calls += t.calls;
    all.failures += t.failures;
    if (s.as_user) as_user += t.arrangements;
    for (const auto &[rule, count] : t.by_rule) all.by_rule[rule] += count;
    for (const std::string &line : t.shown) all.shown.push_back((s.as_user ? "(as user 65534) " : "") + line);
  }
  printf("[ product  ] %ld arrangements (%ld of them by user 65534, in a process that gave up root), %ld calls, "
         "%ld failing\n",
         all.arrangements, as_user, all.calls, all.failures);
  EXPECT_EQ(all.arrangements, (long)kKindCount * kKindCount * kKindCount);
  std::string listed;
  for (const auto &[rule, count] : all.by_rule) listed += "  " + std::to_string(count) + " x " + rule + "\n";
  for (const std::string &line : all.shown) listed += "  " + line + "\n";
  EXPECT_EQ(all.failures, 0) << "by rule, then the first rows of each:\n" << listed;
}

}  // namespace
