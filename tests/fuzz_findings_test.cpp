// The inputs the fuzz targets found, replayed as the targets ran them: a
// script from tests/fixtures/fuzz/script_fuzz/ is played headless by the
// whole program and must end by itself, at once, without a sanitizer
// report (which would end this test). A new finding of the script target
// is added to that folder (and to its seeds in fuzz/corpus/script_fuzz/).
// A file of tests/fixtures/fuzz/art_fuzz/ is read as the ART target reads
// it: every preset read is in range and writes back to bytes that read as
// the same presets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/timing.hpp"
#include "paint/gouache.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

TEST(FuzzFindings, EveryScriptTheScriptTargetFoundEndsByItself) {
  const fs::path dir = fs::path(PICTRA_SOURCE_DIR) / "tests/fixtures/fuzz/script_fuzz";
  int played = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path(), std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), {});
    testing::Harness h;
    h.write_data_file("FOUND.ANM", script);
    const testing::RunResult r = h.run({"--headless", "--max-seconds", "60", "FOUND.ANM"});
    EXPECT_NE(r.exit_code, kTimeLimitExit) << r.console;
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code << r.console;
    ++played;
  }
  EXPECT_GT(played, 0);
}

TEST(FuzzFindings, EveryArtFileTheArtTargetFoundReadsBackAsItWasRead) {
  const fs::path dir = fs::path(PICTRA_SOURCE_DIR) / "tests/fixtures/fuzz/art_fuzz";
  int read = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const ArtResult r = decode_art(bytes);
    for (const GouachePreset& p : r.presets) EXPECT_EQ(preset_fault(p), nullptr);
    if (!r.presets.empty()) {
      const ArtResult again = decode_art(encode_art(r.presets));
      EXPECT_EQ(again.fault, ArtFault::kNone) << again.detail;
      EXPECT_TRUE(again.presets == r.presets);
    }
    ++read;
  }
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace pictra
