// Checks the folder table of docs/architecture.md against the sources: every
// header a file includes from another folder is one its folder's row lists,
// every folder with sources has a row, and the kernel of core/ includes
// nothing of the subsystems. And the fuzz table names every fuzz target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tools/tests/sys_texts.hpp"

namespace pictra::systexts {
namespace {

namespace fs = std::filesystem;

using Table = std::map<std::string, std::set<std::string>>;

// Folders that may use everything: the tests, benchmarks and fuzz targets,
// and the ones without program sources.
const std::set<std::string> kFree = {"tests", "bench", "fuzz", "docs", "sys"};
// The kernel of core/: files every folder may use, which use only core/ and
// platform/.
const std::set<std::string> kKernel = {"context", "arith", "unwind", "tool", "recovery", "timing"};

// The rows "| `folder/` | `a/` `b/` |" (or "nothing") of the table.
Table read_table(const fs::path& page) {
  std::ifstream in(page);
  Table table;
  const std::regex row(R"(^\| `([a-z_]+)/` \| (.*) \|\s*$)");
  const std::regex used("`([a-z_]+)/`");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    auto& uses = table[m[1].str()];
    const std::string cell = m[2].str();
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), used); it != std::sregex_iterator(); ++it) {
      uses.insert((*it)[1].str());
    }
  }
  return table;
}

bool is_source(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".hpp"; }

// The program's sources of a folder, its tests/ folders left out.
std::vector<fs::path> sources_of(const fs::path& folder) {
  std::vector<fs::path> out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "tests") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && is_source(it->path())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The top folders of the quoted includes of a file ("ui/prompt_box.hpp" -> "ui").
std::vector<std::string> included_folders(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  const std::regex include(R"(^\s*#\s*include\s+"([a-z_]+)/)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, include)) out.push_back(m[1].str());
  }
  return out;
}

// The program's folders: every top folder of the sources but the build
// trees, the hidden ones and the free ones.
std::vector<std::string> program_folders() {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(source_dir)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || name.rfind("build", 0) == 0 || kFree.count(name) != 0) continue;
    if (fs::exists(entry.path() / "CMakeCache.txt")) continue;
    if (!sources_of(entry.path()).empty()) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FolderTable, EveryIncludeFromAnotherFolderIsOneItsRowLists) {
  const Table table = read_table(source_dir / "docs/architecture.md");
  ASSERT_TRUE(table.count("platform") && table.count("core")) << "the folder table of docs/architecture.md is not there";
  for (const std::string& folder : program_folders()) {
    auto row = table.find(folder);
    if (row == table.end()) {
      ADD_FAILURE() << folder << "/ has sources but no row in the folder table of docs/architecture.md";
      continue;
    }
    for (const fs::path& file : sources_of(source_dir / folder)) {
      for (const std::string& used : included_folders(file)) {
        if (used == folder || !fs::is_directory(source_dir / used)) continue;
        EXPECT_TRUE(row->second.count(used))
            << fs::relative(file, source_dir).string() << " includes a header of " << used << "/, which the row of "
            << folder << "/ in docs/architecture.md does not list";
      }
    }
  }
}

TEST(FolderTable, TheBottomAndTheTopStaySo) {
  const Table table = read_table(source_dir / "docs/architecture.md");
  ASSERT_TRUE(table.count("platform"));
  EXPECT_TRUE(table.at("platform").empty()) << "platform/ uses nothing of the program";
  for (const auto& [folder, uses] : table) {
    EXPECT_EQ(uses.count("app"), 0u) << folder << "/ may not use app/";
    EXPECT_EQ(uses.count(folder), 0u) << folder << "/ lists itself";
  }
}

TEST(FolderTable, TheKernelOfCoreIncludesNoSubsystem) {
  for (const fs::path& file : sources_of(source_dir / "core")) {
    if (kKernel.count(file.stem().string()) == 0) continue;
    for (const std::string& used : included_folders(file)) {
      EXPECT_TRUE(used == "core" || used == "platform")
          << fs::relative(file, source_dir).string() << " includes a header of " << used
          << "/: the escape action's steps of other subsystems are registered with set_escape_step";
    }
  }
}

// The rows "| `name_fuzz` | reader |" of the fuzz table and the targets
// fuzz/*_fuzz.cpp are the same names.
TEST(FuzzTable, EveryTargetHasARowAndEveryRowATarget) {
  std::set<std::string> rows;
  std::ifstream in(source_dir / "docs/architecture.md");
  const std::regex row(R"(^\| `([a-z0-9_]+_fuzz)` \|)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row)) rows.insert(m[1].str());
  }
  std::set<std::string> targets;
  for (const auto& entry : fs::directory_iterator(source_dir / "fuzz")) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() == ".cpp" && name.size() > 5 && name.ends_with("_fuzz")) targets.insert(name);
  }
  ASSERT_FALSE(targets.empty());
  for (const std::string& t : targets) {
    EXPECT_TRUE(rows.count(t)) << t << " has no row in the fuzz table of docs/architecture.md";
  }
  for (const std::string& r : rows) {
    EXPECT_TRUE(targets.count(r)) << "the fuzz table names " << r << ", which fuzz/ does not hold";
  }
}

}  // namespace
}  // namespace pictra::systexts
