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
  std::ofstream(p, std::ios::binary) << bytes;
}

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
    f->pixels()[513] = 0x80FF2010;  // (1, 1)
    // The mapping is the file: the pixel is there before it is closed.
    const std::string bytes = slurp(p);
    ASSERT_EQ(bytes.size(), FrameFile::kFileBytes);
    EXPECT_EQ(bytes.substr(0, 16), kHeader);
    EXPECT_EQ(bytes.substr(16 + 513 * 4, 4), std::string("\x10\x20\xFF\x80", 4));
  }
  auto again = FrameFile::open(p.string(), false, error);
  ASSERT_TRUE(again) << error;
  EXPECT_FALSE(again->created());
  EXPECT_EQ(again->pixels()[513], 0x80FF2010u);
}

TEST_F(FrameFileTest, AFileThatIsNotAFrameMemoryIsRefusedAndLeftAsItWas) {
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
    error.clear();
    EXPECT_FALSE(FrameFile::open(p.string(), false, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(slurp(p), c.bytes) << c.name;
  }
  fs::create_directories(path("a-directory"));
  EXPECT_FALSE(FrameFile::open(path("a-directory").string(), false, error));
}

TEST_F(FrameFileTest, AnEmptyFileOrOneWhoseMakingStoppedIsMadeAfresh) {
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
  EXPECT_FALSE(fs::exists(p.parent_path()));
  EXPECT_TRUE(FrameFile::open(p.string(), true, error)) << error;
  EXPECT_TRUE(fs::exists(p));
}

TEST_F(FrameFileTest, OneRunAtATime) {
  const fs::path p = path("shared.mem");
  auto first = FrameFile::open(p.string(), false, error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(FrameFile::open(p.string(), false, error));
  EXPECT_NE(error.find("another run"), std::string::npos) << error;
  first.reset();
  EXPECT_TRUE(FrameFile::open(p.string(), false, error)) << error;
}

TEST(DefaultFrameFilePath, StateDirectoryFromTheEnvironment) {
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
