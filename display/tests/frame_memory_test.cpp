// The frame memory kept in a file across runs, as the board kept its
// picture while the computer stayed on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/context.hpp"
#include "display/board.hpp"
#include "display/monitor.hpp"
#include "platform/frame_file.hpp"
#include "platform/platform.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Machine {
  explicit Machine(std::map<std::string, std::string> env = {}) {
    platform.console = std::make_unique<platform::CapturingConsole>();
    platform.env = platform::Environment(std::move(env));
  }
  std::string console() const {
    return static_cast<const platform::CapturingConsole&>(*platform.console).text();
  }
  platform::Platform platform;
};

Options run_options(bool headless, std::string frame_file = {}) {
  Options o;
  o.headless = headless;
  o.frame_file = std::move(frame_file);
  return o;
}

class FrameMemoryTest : public ::testing::Test {
 protected:
  testing::Harness h;  // for its scratch directory
};

TEST_F(FrameMemoryTest, ThePictureSurvivesARestartWhenItsFileIsNamed) {
  const std::string file = (h.root() / "picture.mem").string();
  Machine first;
  {
    Context ctx(first.platform, run_options(true, file));
    ASSERT_EQ(board_startup(ctx), 0);
    clear_screen(ctx, 0x00336699);
    first.platform.board->row(5)[7] = 0x80ABCDEF;
    // In the file within a second while the run goes on, so a run that
    // is killed loses at most its last second.
    first.platform.board->tick_file(0);
    first.platform.board->tick_file(platform::FrameFile::kWriteInterval);
    const std::string bytes = slurp(file);
    ASSERT_EQ(bytes.size(), platform::FrameFile::kFileBytes);
    EXPECT_EQ(bytes.substr(16 + (5 * 512 + 7) * 4, 4), std::string("\xEF\xCD\xAB\x80", 4));
  }
  // The machine's own memory still shows the picture after the run.
  EXPECT_EQ(first.platform.board->row(5)[7], 0x80ABCDEFu);

  Machine second;
  Context ctx(second.platform, run_options(true, file));
  ASSERT_EQ(board_startup(ctx), 0);
  EXPECT_EQ(second.platform.board->row(5)[7], 0x80ABCDEFu);
  EXPECT_EQ(second.platform.board->row(399)[511], 0x00336699u);
  const MonitorPicture pic = monitor_picture(ctx);
  EXPECT_EQ(pic.rgb[0], 0x33);  // the top-left pixel on the monitor
  EXPECT_EQ(pic.rgb[1], 0x66);
  EXPECT_EQ(pic.rgb[2], 0x99);
  EXPECT_TRUE(second.console().empty()) << second.console();

  // Released at shutdown, the file is free for the next run.
  board_release(ctx);
  Machine third;
  Context again(third.platform, run_options(true, file));
  board_startup(again);
  EXPECT_TRUE(third.platform.board->in_file());
}

TEST_F(FrameMemoryTest, WhichFileARunUses) {
  const std::string state = (h.root() / "state").string();
  const std::string home = (h.root() / "home").string();
  const std::string named = (h.root() / "named.mem").string();
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool headless;
    std::string frame_file;
    std::string want;
  } cases[] = {
      {"windowed: state home", {{"XDG_STATE_HOME", state}, {"HOME", home}}, false, "",
       state + "/pictra/frame.mem"},
      {"windowed: home", {{"HOME", home}}, false, "", home + "/.local/state/pictra/frame.mem"},
      {"windowed, nowhere to keep it", {}, false, "", ""},
      {"windowed, named", {{"HOME", home}}, false, named, named},
      {"headless: fresh", {{"XDG_STATE_HOME", state}, {"HOME", home}}, true, "", ""},
      {"headless, named", {{"HOME", home}}, true, named, named},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(c.env);
    Context ctx(m.platform, run_options(c.headless, c.frame_file));
    EXPECT_EQ(frame_file_for_run(ctx), c.want);
    board_startup(ctx);
    EXPECT_EQ(m.platform.board->in_file(), !c.want.empty());
    if (!c.want.empty()) {
      EXPECT_TRUE(fs::exists(c.want));
    }
    board_release(ctx);
  }
}

TEST_F(FrameMemoryTest, AFileThatCannotServeIsReportedAndLeftAlone) {
  const fs::path notes = h.root() / "notes.txt";
  std::ofstream(notes) << "keep me\n";
  Machine m;
  Context ctx(m.platform, run_options(true, notes.string()));
  ASSERT_EQ(board_startup(ctx), 0);
  EXPECT_FALSE(m.platform.board->in_file());
  EXPECT_NE(m.console().find(notes.string()), std::string::npos) << m.console();
  clear_screen(ctx, 0x00FFFFFF);
  EXPECT_EQ(slurp(notes), "keep me\n");

  // A file another run holds is not shared.
  const std::string file = (h.root() / "busy.mem").string();
  Machine a;
  Context first(a.platform, run_options(true, file));
  board_startup(first);
  ASSERT_TRUE(a.platform.board->in_file());
  Machine b;
  Context second(b.platform, run_options(true, file));
  board_startup(second);
  EXPECT_FALSE(b.platform.board->in_file());
  EXPECT_NE(b.console().find("another run"), std::string::npos) << b.console();
}

// A pen that another process's cut of the frame file falls between: the
// run reads it while the file is cut to nothing and the picture changes.
class CuttingTablet final : public platform::TabletDriver {
 public:
  CuttingTablet(platform::Platform& p, platform::VirtualClock& clock, std::string file)
      : platform_(p), clock_(clock), file_(std::move(file)) {}
  int call(std::int16_t block[7]) override {
    if (block[0] != 0) return 1;  // open and close
    clock_.advance(5);
    ++reads_;
    if (reads_ == 50) fs::resize_file(file_, 0);
    if (reads_ == 60) platform_.board->row(3)[4] = 0x00C0FFEE;  // a write after the cut
    if (reads_ == 300) cut_seen = fs::file_size(file_);
    if (reads_ >= 400 && platform_.on_input_exhausted) platform_.on_input_exhausted();
    return 0;  // no pen
  }
  std::uintmax_t cut_seen = 0;

 private:
  platform::Platform& platform_;
  platform::VirtualClock& clock_;
  std::string file_;
  int reads_ = 0;
};

TEST_F(FrameMemoryTest, CuttingTheFileWhileTheProgramRunsDoesNotEndIt) {
  const std::string file = (h.root() / "cut.mem").string();
  testing::Harness run;
  auto tablet = std::make_unique<CuttingTablet>(run.platform(), run.clock(), file);
  CuttingTablet* t = tablet.get();
  run.platform().tablet_override = std::move(tablet);
  run.queue_tablet = false;
  std::uintmax_t cut_seen = 0;
  run.at_end = [&](Context&) { cut_seen = t->cut_seen; };
  const testing::RunResult r = run.run({"--headless", "--frame-file", file});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  // Within the run the file was whole again a second after the cut ...
  EXPECT_EQ(cut_seen, platform::FrameFile::kFileBytes);
  // ... and at its end it holds the picture with the write after the cut.
  const std::string bytes = slurp(file);
  ASSERT_EQ(bytes.size(), platform::FrameFile::kFileBytes);
  EXPECT_EQ(bytes.substr(16 + (3 * 512 + 4) * 4, 4), std::string("\xEE\xFF\xC0\x00", 4));
}

TEST_F(FrameMemoryTest, ANamedFileIsFoundFromTheCurrentDirectory) {
  Machine m;
  m.platform.dos.set_current_dir(h.data_dir().string());
  Context ctx(m.platform, run_options(true, "here.mem"));
  board_startup(ctx);
  EXPECT_TRUE(m.platform.board->in_file());
  EXPECT_TRUE(fs::exists(h.data_dir() / "here.mem"));
}

}  // namespace
}  // namespace pictra
