// The launcher's own stores (the password record and text, the one-line path files) go through
// the shared writer: a write that fails at any step leaves the stored file byte for byte as it
// was and leaves no temporary behind.
#include <string>
#include <vector>

#include "launcher_model_fixture.h"
#include "support/file_faults.h"

namespace {

// Each test runs in its own temporary directory, which is made the working directory. TearDown
// removes any fault still installed, so a failed expectation cannot carry it into the next test.
class LauncherStoreFaults : public lmtest::TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    ASSERT_TRUE(env_.chdir(dir_));
    memset(&host_, 0, sizeof host_);
  }
  void TearDown() override {
    FaultUninstall();
    TempDir::TearDown();
  }
  std::string slurp(const std::string &p) {
    std::vector<uint8_t> v = read(p);
    return std::string(v.begin(), v.end());
  }
  launcher_host_config host_;
};

TEST_F(LauncherStoreFaults, PasswordRecordAndTextSurviveAFailedWrite) {
  std::vector<uint8_t> host_file(4096);
  // The record file holds a repeating pattern, i * 7 cut to eight bits, so a change to any of its
  // 4096 bytes breaks the comparison with before.
  for (size_t i = 0; i < host_file.size(); i++) host_file[i] = (uint8_t)(i * 7);
  const std::string rec = write("save.bin", host_file);
  const std::string txt = write_text("password.txt", "1111-2222-3333\n");
  auto m = lmtest::new_model();
  // Form 0 keeps the password inside the binary record at offset 100 of save.bin, and form 1 keeps
  // it in password.txt. The host config is cleared on each pass so that only one store is set.
  for (int form = 0; form < 2; form++) {
    memset(&host_, 0, sizeof host_);
    if (form == 0) {
      host_.password_record_path = rec.c_str();
      host_.password_record_offset = 100;
    } else {
      host_.password_text_path = txt.c_str();
    }
    const std::string file = form == 0 ? rec : txt;
    launcher_model_init(m.get(), nullptr, &host_, nullptr);
    const std::string before = slurp(file);
    for (const WriterFault &f : kWriterFaults) {
      WriterFault g = f;
      if (form == 0 && g.op == kFaultClose) g.nth = 2;  // the first close ends reading the file
      FaultInstall(g.op, g.nth, g.err, g.filter);
      EXPECT_EQ(launcher_model_password_commit(m.get(), "888877776666"), 0) << form << " " << f.name;
      FaultUninstall();
      // Exactly one injected failure must have fired, which shows that each fault was actually
      // reached.
      EXPECT_EQ(FaultTriggered(), 1) << form << " " << f.name;
      EXPECT_EQ(slurp(file), before) << form << " " << f.name;
      EXPECT_FALSE(exists(file + ".tmp")) << form << " " << f.name;
    }
    // With no fault installed the same commit returns 1. The model then holds dashed groups for
    // the record form and the digits as typed for the text form.
    ASSERT_EQ(launcher_model_password_commit(m.get(), "888877776666"), 1);
    EXPECT_STREQ(m->password_text, form == 0 ? "8888-7777-6666" : "888877776666");
  }
}

TEST_F(LauncherStoreFaults, PathFileSurvivesAFailedWrite) {
  ASSERT_EQ(launcher_write_line_file(dir_.c_str(), "rom.cfg", "/old/rom.sfc"), 1);
  const std::string file = path("rom.cfg");
  for (const WriterFault &f : kWriterFaults) {
    FaultInstall(f.op, f.nth, f.err, f.filter);
    EXPECT_EQ(launcher_write_line_file(dir_.c_str(), "rom.cfg", "/new/rom.sfc"), 0) << f.name;
    FaultUninstall();
    EXPECT_EQ(slurp(file), "/old/rom.sfc\n") << f.name;
    EXPECT_FALSE(exists(file + ".tmp")) << f.name;
  }
}

}  // namespace
