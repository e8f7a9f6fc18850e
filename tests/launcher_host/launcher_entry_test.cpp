// The launcher entry's small services: the boot-timing switch (decided once per process, so
// each case runs in a child that forgets the parent's decision), the relaunch path query, the translation hooks, the palette of a
// host descriptor; and the scripted driver's command list.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "launcher/app/launcher_app.h"
#include "host/launcher_host_config.h"
#include "tests/launcher/launcher_model_fixture.h"

namespace {

// Runs two marks in a child with the two variables set (NULL = unset); its stderr.
std::string timing_output(const char *psx, const char *zpt) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 2);
    close(fds[0]);
    if (psx) setenv("PSX_LAUNCHER_BOOT_TIMING", psx, 1);
    else unsetenv("PSX_LAUNCHER_BOOT_TIMING");
    if (zpt) setenv("ZPT_BOOT_TIMING", zpt, 1);
    else unsetenv("ZPT_BOOT_TIMING");
    // The parent may have decided already (any launcher test that ran a mark before this one).
    launcher_boot_timing_reset_for_tests();
    launcher_boot_timing_mark("first");
    launcher_boot_timing_mark(nullptr);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

TEST(LauncherEntry, BootTimingSwitch) {
  struct Case {
    const char *psx, *zpt;
    bool on;
  } cases[] = {
      {nullptr, nullptr, false}, {"1", nullptr, true}, {"0", "1", false},
      {"", "1", true},           {nullptr, "0", false}, {nullptr, "yes", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.psx ? c.psx : "unset") + " / " + (c.zpt ? c.zpt : "unset"));
    const std::string out = timing_output(c.psx, c.zpt);
    if (!c.on) {
      EXPECT_EQ(out, "");
      continue;
    }
    // The first mark starts the clock: its step is its total (how long the process took to
    // get there is the machine's business, not asserted); the unnamed mark shows "?".
    double step1 = -1, total1 = -2, step2 = -1, total2 = -2;
    char label1[16] = "", label2[16] = "";
    ASSERT_EQ(sscanf(out.c_str(),
                     "[boot-timing] +%lf ms  total %lf ms  %15s\n"
                     "[boot-timing] +%lf ms  total %lf ms  %15s\n",
                     &step1, &total1, label1, &step2, &total2, label2),
              6)
        << out;
    EXPECT_EQ(step1, total1);
    EXPECT_STREQ(label1, "first");
    EXPECT_GE(total2, total1);
    EXPECT_STREQ(label2, "?");
  }
}

TEST(LauncherEntry, SmallServices) {
  char buf[4];
  EXPECT_EQ(zevaze_launcher_relaunch_exe(nullptr, 4), 0);
  EXPECT_EQ(zevaze_launcher_relaunch_exe(buf, 0), 0);
  EXPECT_EQ(zevaze_launcher_relaunch_exe(buf, sizeof buf), 0);  // no relaunch path yet
  EXPECT_STREQ(launcher_i18n_language(), "en");
  EXPECT_STREQ(launcher_i18n_text("PLAY"), "PLAY");
  EXPECT_STREQ(launcher_i18n_text(nullptr), "");
  launcher_theme a, b;
  launcher_theme_for_host(nullptr, &a);
  launcher_host_config host;
  HovraLauncherHostConfig(&host, nullptr);
  launcher_theme_for_host(&host, &b);
  EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(a.scanlines, 1);
  host.console_id = "psx";
  launcher_theme_for_host(&host, &b);
  EXPECT_EQ(b.scanlines, 0);
}

struct Script {
  lmtest::ModelPtr model = lmtest::new_model();
  explicit Script(const char *text) {
    EnvGuard env;
    env.set("ZPT_SCRIPT", text);
    launcher_debug_init();
    env.restore();
    launcher_model_init(model.get(), nullptr, nullptr, nullptr);
  }
  // Steps until the driver quits; the number of steps.
  int run_out() {
    int n = 0;
    while (model->launcher_result == 0 && n < 1000) {
      launcher_debug_step(nullptr, model.get());
      n++;
    }
    return n;
  }
};

TEST(LauncherScript, CommandsRunOnePerFrameAndTheEndQuits) {
  {
    Script s(";;;");
    EXPECT_FALSE(launcher_debug_active());
    launcher_debug_step(nullptr, s.model.get());
    EXPECT_EQ(s.model->launcher_result, 0);
  }
  {
    Script s("view:settings; wait:2;player:12;size:0x600;bogus");
    EXPECT_TRUE(launcher_debug_active());
    launcher_debug_step(nullptr, s.model.get());
    EXPECT_EQ(s.model->view, 1);
    EXPECT_EQ(s.run_out(), 7);  // wait, two frames waited, player, size, bogus, the end
    EXPECT_EQ(s.model->config_player, 7);
    EXPECT_EQ(s.model->launcher_result, 2);
  }
  {
    std::string many;
    for (int i = 0; i < 70; i++) many += "player:-1;";
    Script s(many.c_str());
    EXPECT_EQ(s.run_out(), 65);
    EXPECT_EQ(s.model->config_player, 0);
  }
  {
    Script s("view:credits;quit;view:dashboard");
    EXPECT_EQ(s.run_out(), 2);
    EXPECT_EQ(s.model->view, 6);
  }
}

}  // namespace
