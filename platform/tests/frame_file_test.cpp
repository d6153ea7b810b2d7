/*
 * Exercises FrameFile against real files in a scratch directory, comparing the bytes on disk with
 * the pixels in memory. Time is passed to tick as plain numbers, so the write interval is tested
 * without waiting. Closing matters to the order of steps: destroying a FrameFile writes its last
 * changes and lets the next open take the file, so several tests use an inner block or a reset for
 * it.
 */
#include "platform/frame_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

void spit(const fs::path& p, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before a test opens it.
  std::ofstream(p, std::ios::binary) << bytes;
}

// The length is given because the header contains zero bytes, at the first of which a plain C
// string would end.
const std::string kHeader("PICTRAFM\x00\x02\x00\x02\x04\x00\x00\x00", 16);

class FrameFileTest : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) { return h.root() / name; }
  testing::Harness h;  // for its scratch directory
  std::string error;
};

TEST_F(FrameFileTest, AMissingFileIsMadeWithItsHeaderAndKeepsWhatIsWritten) {
  const fs::path p = path("frame.mem");
  {
    auto f = FrameFile::open(p.string(), false, error);
    ASSERT_TRUE(f) << error;
    EXPECT_TRUE(f->created());
    EXPECT_EQ(f->pixels()[0], 0u);
    // Made whole at once.
    EXPECT_EQ(slurp(p), kHeader + std::string(FrameFile::kPixelBytes, '\0'));
    // Row 1, column 1 is pixel 1 * 512 + 1 = 513, which lies at byte 16 + 513 * 4 = 2068 of the
    // file.
    f->pixels()[513] = 0x80FF2010;  // (1, 1)
    // Within a second of the change, the file takes it.
    f->tick(1000);
    // The first tick only starts the interval; at 1099, one hundredth short of it, the file must
    // still hold zeros.
    f->tick(1000 + FrameFile::kWriteInterval - 1);
    EXPECT_EQ(slurp(p).substr(16 + 513 * 4, 4), std::string(4, '\0'));
    f->tick(1000 + FrameFile::kWriteInterval);
    const std::string bytes = slurp(p);
    ASSERT_EQ(bytes.size(), FrameFile::kFileBytes);
    EXPECT_EQ(bytes.substr(0, 16), kHeader);
    // The low byte comes first, so 0x80FF2010 is stored as 10 20 FF 80.
    EXPECT_EQ(bytes.substr(16 + 513 * 4, 4), std::string("\x10\x20\xFF\x80", 4));
    // Unchanged pixels are not written again.
    const int writes = f->write_backs();
    f->tick(1000 + 5 * FrameFile::kWriteInterval);
    EXPECT_EQ(f->write_backs(), writes);
    // The last change is written when the file is closed.
    f->pixels()[514] = 0x00000001;
  }
  // No tick followed the change to pixel 514, so only the closing write can have put it here.
  EXPECT_EQ(slurp(p).substr(16 + 514 * 4, 4), std::string("\x01\x00\x00\x00", 4));
  auto again = FrameFile::open(p.string(), false, error);
  ASSERT_TRUE(again) << error;
  EXPECT_FALSE(again->created());
  EXPECT_EQ(again->pixels()[513], 0x80FF2010u);
}

TEST_F(FrameFileTest, AFileThatIsNotAFrameMemoryIsRefusedAndLeftAsItWas) {
  // Each case misses in one respect: no header at all, too few or too many pixel bytes, a wrong
  // magic, or 256 rows (00 01, low byte first) in a file of the right size.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text", "my notes\n"},
      {"short", kHeader + std::string(1000, '\x7F')},
      {"long", kHeader + std::string(FrameFile::kPixelBytes + 1, '\x01')},
      {"wrong magic", "PICTRAFX" + kHeader.substr(8) + std::string(FrameFile::kPixelBytes, '\x02')},
      {"wrong rows", kHeader.substr(0, 10) + std::string("\x00\x01\x04\x00\x00\x00", 6) +
                         std::string(FrameFile::kPixelBytes, '\x03')},
  };
  for (const auto& c : cases) {
    const fs::path p = path("not-a-frame");
    spit(p, c.bytes);
    // Cleared so that a message left by the previous case cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(FrameFile::open(p.string(), false, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(slurp(p), c.bytes) << c.name;
  }
  fs::create_directories(path("a-directory"));
  EXPECT_FALSE(FrameFile::open(path("a-directory").string(), false, error));
}

TEST_F(FrameFileTest, AnEmptyFileOrOneWhoseMakingStoppedIsMadeAfresh) {
  // A header with no pixels after it counts as unfinished and is made afresh, unlike the header
  // with 1000 bytes in the test above, which is refused.
  for (const std::string& start : {std::string(), kHeader}) {
    const fs::path p = path("partial.mem");
    spit(p, start);
    auto f = FrameFile::open(p.string(), false, error);
    ASSERT_TRUE(f) << error;
    EXPECT_TRUE(f->created());
    EXPECT_EQ(fs::file_size(p), FrameFile::kFileBytes);
  }
}

TEST_F(FrameFileTest, DirectoriesAreMadeOnlyWhenAsked) {
  const fs::path p = path("state/pictra/frame.mem");
  EXPECT_FALSE(FrameFile::open(p.string(), false, error));
  // A refused open must not leave directories behind either.
  EXPECT_FALSE(fs::exists(p.parent_path()));
  EXPECT_TRUE(FrameFile::open(p.string(), true, error)) << error;
  EXPECT_TRUE(fs::exists(p));
}

TEST_F(FrameFileTest, OneRunAtATime) {
  const fs::path p = path("shared.mem");
  auto first = FrameFile::open(p.string(), false, error);
  ASSERT_TRUE(first) << error;
  // The lock holds even between two opens in the same process.
  EXPECT_FALSE(FrameFile::open(p.string(), false, error));
  EXPECT_NE(error.find("another run"), std::string::npos) << error;
  first.reset();
  EXPECT_TRUE(FrameFile::open(p.string(), false, error)) << error;
}

// Another process that cuts the file or replaces it cannot end the run:
// the pixels are the program's own, and the next write-back makes the file
// whole again.
TEST_F(FrameFileTest, AFileCutOrReplacedFromOutsideIsWrittenWholeAgain) {
  const fs::path p = path("frame.mem");
  auto f = FrameFile::open(p.string(), false, error);
  ASSERT_TRUE(f) << error;
  f->tick(0);
  for (const char* how : {"cut to nothing", "cut after the header", "replaced", "removed"}) {
    const std::string what(how);
    if (what == "cut to nothing") fs::resize_file(p, 0);
    if (what == "cut after the header") fs::resize_file(p, FrameFile::kHeaderBytes + 7);
    if (what == "replaced") spit(p, "someone else's");
    if (what == "removed") fs::remove(p);
    // Only the first round changes this pixel. Later rounds store the same value, so there the
    // write-back has to come from noticing that the file itself is different.
    f->pixels()[7] = 0x00ABCDEF;  // a write after the cut does no harm
    f->tick(FrameFile::kWriteInterval);
    f->tick(2 * FrameFile::kWriteInterval);  // unchanged pixels, but the file is not the one written
    const std::string bytes = slurp(p);
    ASSERT_EQ(bytes.size(), FrameFile::kFileBytes) << how;
    EXPECT_EQ(bytes.substr(0, 16), kHeader) << how;
    EXPECT_EQ(bytes.substr(16 + 7 * 4, 4), std::string("\xEF\xCD\xAB\x00", 4)) << how;
    // Sets the time back to 0 so that the next round can use the same two tick times.
    f->tick(0);
  }
}

TEST_F(FrameFileTest, ASymbolicLinkIsFollowedAndADanglingOneSaysSo) {
  const fs::path real = path("real.mem");
  const fs::path link = path("link.mem");
  fs::create_symlink(real, link);
  EXPECT_FALSE(FrameFile::open(link.string(), false, error));
  EXPECT_EQ(error, "it is a symbolic link to " + real.string() + ", which does not exist");
  // The refused open must not have created the link's target.
  EXPECT_FALSE(fs::exists(real));

  // Once the target exists, the same link can be opened.
  spit(real, "");
  {
    auto f = FrameFile::open(link.string(), false, error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->path(), fs::canonical(real).string());
    f->pixels()[0] = 0x01020304;
  }
  // Renaming the temporary over the link's own path would have replaced the link with a plain
  // file, so the save has to go to the target.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(real).substr(16, 4), std::string("\x04\x03\x02\x01", 4));
}

TEST(DefaultFrameFilePath, StateDirectoryFromTheEnvironment) {
  // An absolute XDG_STATE_HOME wins over HOME, and a relative one is passed over as if it were not
  // set.
  struct Case {
    std::map<std::string, std::string> env;
    std::string want;
  } cases[] = {
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/pictra/frame.mem"},
      {{{"HOME", "/h"}}, "/h/.local/state/pictra/frame.mem"},
      {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/state/pictra/frame.mem"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, "/h/.local/state/pictra/frame.mem"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(default_frame_file_path(Environment(c.env)), c.want);
}

}  // namespace
}  // namespace pictra::platform
