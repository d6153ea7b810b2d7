// Saves that a kill, a full disk or the file size limit stop half way:
// the target stays whole, and the temporaries they leave are cleared.
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/dos.hpp"
#include "tests/harness/harness.hpp"

namespace pictra::platform {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (SaveFile::is_temp_name(e.path().filename().string())) out.push_back(e.path().filename().string());
  }
  return out;
}

bool save(Dos& dos, const std::string& path, const std::string& bytes) {
  SaveFile s(dos, SaveFile::HostPath{path});
  return s && s.file().write(bytes) && s.commit();
}

class SaveFileTest : public ::testing::Test {
 protected:
  fs::path dir() { return h.root(); }
  std::string target() { return (dir() / "OUT.TGA").string(); }
  testing::Harness h;  // for its scratch directory
  Dos dos;
};

TEST(SaveTempNames, OnlyTheSavesOwnHiddenNamesAreTemporaries) {
  struct Case {
    const char* name;
    bool temp;
  } cases[] = {
      {".OUT.TGA.pictra-a1B2c3", true}, {".x.pictra-ZZZZZZ", true},  {"OUT.TGA.pictra-a1B2c3", false},
      {"..pictra-a1B2c3", false},       {".OUT.TGA.pictra-a1B2c", false}, {".OUT.TGA.pictra-a1B2c34", false},
      {".OUT.TGA.pictra-a1B.c3", false}, {".OUT.TGA.backup", false},      {".config.abcdef", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveFile::is_temp_name(c.name), c.temp) << c.name;
}

// A child saves one of two contents over and over; killed at a random
// moment, it leaves the target whole (the old file or one of the new) and
// at most its temporary, which the next save into the folder removes.
TEST_F(SaveFileTest, AKilledSaveLeavesTheWholeOldOrNewFileAndItsTemporaryGoesAtTheNextSave) {
  const std::string old_bytes(100000, 'o');
  const std::string a(300000, 'a');
  const std::string b(200000, 'b');
  ASSERT_TRUE(save(dos, target(), old_bytes));
  std::mt19937 random(20260);
  int left_behind = 0;
  for (int kill = 0; kill < 20; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Dos own;
      for (int n = 0;; ++n) {
        SaveFile s(own, SaveFile::HostPath{target()});
        const std::string& bytes = n % 2 ? b : a;
        // In small writes, so that a kill often falls inside the writing.
        for (std::size_t at = 0; s && at < bytes.size(); at += 4096) {
          if (!s.file().write(bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at))) ::_exit(2);
        }
        if (!s.commit()) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: " << status;
    const std::string now = slurp(target());
    EXPECT_TRUE(now == old_bytes || now == a || now == b) << "kill " << kill << ": " << now.size() << " bytes";
    left_behind += static_cast<int>(temporaries(dir()).size());
  }
  // The kills fell inside saves: a temporary was left at least once (each
  // later save removed those before it).
  EXPECT_GT(left_behind, 0);
  ASSERT_TRUE(save(dos, target(), "last"));
  EXPECT_EQ(slurp(target()), "last");
  EXPECT_EQ(temporaries(dir()), std::vector<std::string>{});
}

TEST_F(SaveFileTest, ATemporaryThatASaveStillWritesIsLeftAlone) {
  SaveFile first(dos, SaveFile::HostPath{target()});
  ASSERT_TRUE(first);
  ASSERT_TRUE(first.file().write("first"));
  // A stale temporary of another target: nobody holds it.
  std::ofstream(dir() / ".OTHER.SET.pictra-Abc123") << "stale";
  ASSERT_TRUE(save(dos, (dir() / "OTHER.SET").string(), "other"));
  EXPECT_FALSE(fs::exists(dir() / ".OTHER.SET.pictra-Abc123"));
  EXPECT_TRUE(fs::exists(first.temp_path()));
  EXPECT_TRUE(first.commit());
  EXPECT_EQ(slurp(target()), "first");
  EXPECT_EQ(temporaries(dir()), std::vector<std::string>{});
}

// Beyond the file size limit a write fails with EFBIG, which reads as a
// full disk; the old file is kept and the process goes on.
TEST_F(SaveFileTest, TheFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
  ASSERT_TRUE(save(dos, target(), "old"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    Dos own;
    SaveFile s(own, SaveFile::HostPath{target()});
    const std::string big(256 * 1024, 'x');
    const bool saved = s && s.file().write(big) && s.commit();
    const int err = s.error();
    s.abandon();
    ::_exit(saved ? 11 : is_disk_full(err) ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(target()), "old");
  EXPECT_EQ(temporaries(dir()), std::vector<std::string>{});
  // The signal's own action is back after the save.
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
  EXPECT_NE(now.sa_handler, SIG_IGN);
}

TEST_F(SaveFileTest, AnInjectedWriteFaultFailsTheSaveWithItsErrorAndKeepsTheOldFile) {
  ASSERT_TRUE(save(dos, target(), "old"));
  for (int err : {ENOSPC, EFBIG, EACCES}) {
    dos.inject_write_fault(err, 1);
    SaveFile s(dos, SaveFile::HostPath{target()});
    ASSERT_TRUE(s);
    EXPECT_TRUE(s.file().write("one"));
    EXPECT_FALSE(s.file().write("two"));
    EXPECT_EQ(s.error(), err);
    EXPECT_EQ(is_disk_full(s.error()), err != EACCES);
    s.abandon();
    EXPECT_EQ(slurp(target()), "old") << err;
  }
  EXPECT_TRUE(save(dos, target(), "new"));
  EXPECT_EQ(slurp(target()), "new");
}

}  // namespace
}  // namespace pictra::platform
