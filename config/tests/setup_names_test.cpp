/*
 * Checks how typed answers become picture names and directory prefixes, and how a directory is
 * tested for taking files. The name and prefix rules are plain functions from text to text, so
 * they run from tables without any fixture. The probe needs real directories, so its tests work in
 * the harness's data directory and compare its contents before and after.
 */
#include "config/setup_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dos.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

// The answer is cut at the first stop character, then held to eight characters, and what is left
// is compared with the device names in any case. So com4.tga becomes com4 and is refused, while
// com5 and console pass. If nothing is left, as with .tga, the old name stays.
TEST(PictureName, TheAnswerIsCutBeforeAStopAndDeviceNamesKeepTheOldName) {
  struct Case {
    const char* answer;
    const char* name;
  };
  const Case cases[] = {
      {"con", "OLD"},        {"CoN", "OLD"},       {"clock$", "OLD"},   {"lpt2", "OLD"},
      {"com4.tga", "OLD"},   // cut first, then a device
      {"a.b", "a"},          {"sky,blue", "sky"},  {"a+b", "a"},        {"what?", "what"},
      {"st*r", "st"},        {"x>y", "x"},         {"p|q", "p"},        {"l<m", "l"},
      {"dir/f", "dir"},      {"c:pic", "c"},       {"two words", "two"}, {"back\\slash", "back"},
      {"com5", "com5"},      {"console", "console"}, {"lpt3", "lpt3"},
      {"Portrait", "Portrait"},  // the case stays
      {"abcdefghij", "abcdefgh"},  // 8 characters at most
      {"abcdefgh.ij", "abcdefgh"},
      {"", "OLD"},           {".tga", "OLD"},      {" lead", "OLD"},
  };
  for (const Case& c : cases) EXPECT_EQ(answered_picture_name("OLD", c.answer), c.name) << c.answer;
}

TEST(DirectoryPrefix, ADirectoryEndsInASeparatorAndALoneDriveLetterIsItsRoot) {
  struct Case {
    const char* dir;
    char last_drive;
    const char* prefix;
  };
  const Case cases[] = {
      {"", 'E', ""},                      // the current directory
      {"C", 'E', "C:\\"},                 {"e", 'E', "e:\\"},
      {"F", 'E', "F\\"},                  // beyond the data drives: a directory named F
      {"F", 'G', "F:\\"},                 {"G", 'G', "G:\\"},
      {"1", 'E', "1\\"},
      {"C:", 'E', "C:"},                  // the drive's current directory
      {"C:\\PICS", 'E', "C:\\PICS\\"},    {"C:\\PICS\\", 'E', "C:\\PICS\\"},
      {"PICS", 'E', "PICS\\"},            {"..", 'E', "..\\"},
      {"/home/me/Pictra", 'E', "/home/me/Pictra/"}, {"/home/me/", 'E', "/home/me/"},
      {"sub/dir", 'E', "sub/dir/"},       {"/mixed\\dir", 'E', "/mixed\\dir\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(directory_prefix(c.dir, c.last_drive), c.prefix) << c.dir;
}

TEST(DirectoryPrefix, TypedDirectoriesAreUpperCasedAndFittedOnesKeepTheirCapacity) {
  EXPECT_EQ(typed_directory("c:\\pics", kLastDataDrive), "C:\\PICS\\");
  EXPECT_EQ(typed_directory("d", kLastDataDrive), "D:\\");
  // The fonts limit reaches further than E, so a lone f is a drive here.
  EXPECT_EQ(typed_directory("f", kLastFontsDrive), "F:\\");
  // With room for six characters, abcdef has no place for the separator, so its last letter gives
  // way. The next two already end in one or have room to spare, and lose nothing.
  EXPECT_EQ(fitted_directory_prefix("abcdef", 'E', 6), "abcde\\");
  EXPECT_EQ(fitted_directory_prefix("abcde\\", 'E', 6), "abcde\\");
  EXPECT_EQ(fitted_directory_prefix("abcd", 'E', 6), "abcd\\");
}

class DirectoryProbe : public ::testing::Test {
 protected:
  // Sorted because a directory iterator promises no order, and two listings are compared as whole
  // vectors.
  std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(dir)) names.push_back(f.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testing::Harness h;
  // Bound to the harness above it, so it must stay declared after h: members are initialised in
  // the order of declaration.
  platform::Dos& dos = h.platform().dos;
};

// The probe has to find a free name when its first choices are taken, by files or by a directory,
// and must remove whatever it made.
TEST_F(DirectoryProbe, TheArtistsOwnProbeNamedFilesSurviveAndNothingIsLeftBehind) {
  const fs::path pics = h.data_dir() / "pics";
  fs::create_directory(pics);
  struct Case {
    const char* name;
    std::vector<std::string> own;  // files of the artist's, made beforehand
    bool dir_named_vmtest;
  };
  const Case cases[] = {
      {"an empty directory", {}, false},
      {"VMTEST.FIL of the artist's", {"VMTEST.FIL"}, false},
      {"in lower case", {"vmtest.fil"}, false},
      {"the next names too", {"VMTEST.FIL", "VMTEST01.FIL", "VMTEST02.FIL"}, false},
      {"a directory of that name", {}, true},
  };
  for (const Case& c : cases) {
    for (const auto& f : fs::directory_iterator(pics)) fs::remove_all(f.path());
    // Each file holds its own name, so a file overwritten or swapped with another would be
    // noticed.
    for (const std::string& own : c.own) std::ofstream(pics / own, std::ios::binary) << "artist's " << own;
    if (c.dir_named_vmtest) fs::create_directory(pics / "VMTEST.FIL");
    const auto before = listing(pics);
    // The directory was made as pics and is asked for in capitals, so this also relies on the DOS
    // layer finding names in any case.
    EXPECT_TRUE(directory_takes_files(dos, "PICS\\")) << c.name;
    EXPECT_EQ(listing(pics), before) << c.name;
    for (const std::string& own : c.own) EXPECT_EQ(slurp(pics / own), "artist's " + own) << c.name;
  }
}

// A missing directory and a plain file used as one are both refused, and the file keeps its
// contents. An empty prefix and a full host path ending in a slash are accepted.
TEST_F(DirectoryProbe, ADirectoryThatCannotTakeFilesIsRefused) {
  std::ofstream(h.data_dir() / "plain") << "a file";
  EXPECT_FALSE(directory_takes_files(dos, "MISSING\\"));
  EXPECT_FALSE(directory_takes_files(dos, "PLAIN\\"));  // a file, not a directory
  EXPECT_EQ(slurp(h.data_dir() / "plain"), "a file");
  EXPECT_TRUE(directory_takes_files(dos, ""));  // the current directory
  EXPECT_TRUE(directory_takes_files(dos, h.data_dir().string() + "/"));
}

}  // namespace
}  // namespace pictra
