// The inputs the fuzz targets found, replayed as the targets ran them: a
// script from tests/fixtures/fuzz/script_fuzz/ is played headless by the
// whole program and must end by itself, at once, without a sanitizer
// report (which would end this test). A new finding of the script target
// is added to that folder (and to its seeds in fuzz/corpus/script_fuzz/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/timing.hpp"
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

}  // namespace
}  // namespace pictra
