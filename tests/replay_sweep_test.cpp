// Recorded sessions through the shipped menu, played back in a fresh run:
// each case records a few strokes, picks its tool's group into the first
// group column, its set and its tool, gives the tool its input, and ends
// the recording; the script played in a new run must give the same frame
// memory and the same menus. A last case records all the tools in one
// session, so that what one tool leaves behind (the last box, the picked
// colour, the palette window) meets the next one as it did when recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/script.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

// A tool of the shipped menu by its place: the group's row in the group
// list, the set's row in its group, the tool's row in its set; the input
// that follows, as replay lines (docs/replay.md).
struct ToolCase {
  const char* name;  // the function name the recording must hold
  int group, set, tool;
  std::string input;
};

// Strokes of the start-up pen, so that the filters and effect brushes have
// something to work on.
const std::string kStrokes =
    "pic 60 60 1\npic 60 60 3\npic 200 150 3\npic 300 250 3\nidle 2\n"
    "pic 80 200 1\npic 80 200 3\npic 250 100 3\nidle 2\n"
    "pic 10 10 1\npic 10 10 3\npic 150 70 3\nidle 2\n";
// One stroke with changing pressure.
const std::string kStroke =
    "pic 100 100 1\npic 100 100 3 20\npic 120 110 3 25\npic 150 130 3 31\npic 180 140 3 31\n"
    "pic 200 160 3 10\nidle 2\n";
// A box from (5, 5) to (320, 260), taken with a press away from its centre.
const std::string kBox = "press-pic 5 5\npic 120 120\npress-pic 320 260\npress-pic 450 350\n";
// A drag of the direction picker, left to right.
const std::string kDirection = "press-pic 100 100\npic 150 100 3\npic 200 100 3\nidle 2\n";
// A colour of the palette window's mixing area.
const std::string kPick = "press-pic 30 30\nidle 3\n";
std::string typed(const std::string& digits) {
  std::string keys;
  for (char c : digits) keys += std::string("key ") + c + "\n";
  return keys + "key enter\n";
}
// Presses in the prompt box (yes) and on a frame line (no, or an
// acknowledgement).
const std::string kYes = "idle 3\npress-cell 10 20\nidle 3\n";
const std::string kElsewhere = "idle 3\npress-cell 39 20\nidle 3\n";

// Groups of the shipped menu, by their row in the group list.
enum Group {
  kPaint = 0, kEffects = 1, kShapes = 2, kText = 3, kImages = 5, kMove = 6, kColour = 7, kProcess = 8, kSetup = 11
};

const std::vector<ToolCase>& cases() {
  static const std::vector<ToolCase> all = {
      {"pen", kPaint, 0, 0, kStroke},
      {"antipen", kPaint, 0, 1, kStroke},
      {"brush", kPaint, 0, 2, kStroke},
      {"rline", kPaint, 0, 4, "press-pic 100 100\npress-pic 300 200\nidle 3\n"},
      {"arline", kPaint, 0, 5, kStroke},
      {"cybr", kPaint, 1, 0, kStroke},
      {"buter", kPaint, 1, 3, kStroke},
      {"colmix", kPaint, 1, 6, kPick + typed("9") + kStroke},
      {"sizpen", kPaint, 2, 0, kStroke},
      {"prssair", kPaint, 2, 3, kStroke},
      {"colbutr", kPaint, 2, 5, kStroke},
      {"chalk", kPaint, 3, 0, kStroke},
      {"tntset", kEffects, 0, 0, kStroke},
      {"smrset", kEffects, 0, 1, kStroke},
      {"watset", kEffects, 0, 3, kStroke},
      {"stpset", kEffects, 0, 4, kStroke},
      {"stpset2", kEffects, 0, 5, typed("50") + kStroke},
      {"hntset", kEffects, 0, 6, kStroke},
      {"nairb", kEffects, 0, 7, kStroke},
      {"aabrsh", kEffects, 2, 1, kStroke},
      {"box", kShapes, 0, 0, kBox},
      {"square", kShapes, 0, 1, kBox},
      {"circle", kShapes, 0, 2, "press-pic 200 200\npic 220 200\npress-pic 250 200\npress-pic 450 350\n"},
      {"filcir", kShapes, 0, 3, "press-pic 200 200\npic 220 200\npress-pic 250 200\npress-pic 450 350\n"},
      {"fntkey", kText, 0, 1, kElsewhere},  // no font library: a message
      {"makebuf", kImages, 0, 0, kBox + kElsewhere},
      {"bufdal", kImages, 0, 10, kElsewhere},  // no buffers: a message to acknowledge
      {"putcel", kImages, 1, 0, kBox + kElsewhere},
      {"delall", kImages, 1, 2, kElsewhere},   // no cells: the same
      // The copy placed at (300, 300), left there with a press outside it.
      {"copy", kMove, 0, 1, kBox + "press-pic 300 300\nidle 3\npress-pic 20 390\nidle 3\n"},
      {"stpcopy", kMove, 0, 2, kBox + "press-pic 160 130\nidle 3\n"},  // copied at the centre
      {"move", kMove, 0, 0, kBox + "press-pic 300 300\nidle 3\npress-pic 20 390\nidle 3\n"},
      {"reflect", kMove, 0, 5, kBox + kDirection},
      {"blkrot", kMove, 1, 0, kBox + "press-pic 400 200\npress-pic 300 300\nidle 3\n"},  // the dial's two points
      {"spin", kMove, 1, 1, "press-pic 200 200\npress-pic 250 200\npress-pic 450 350\npress-pic 300 300\npress-pic 250 350\n"},
      {"undor", kMove, 1, 5, kElsewhere},  // nothing to put back: a message
      {"distort", kMove, 2, 0, kBox + kBox},
      {"finset", kColour, 1, 0, "press-pic 100 60\nidle 3\n"},
      {"fldscr", kColour, 1, 2, kPick + kYes},
      {"fldscr", kColour, 1, 2, kPick + kElsewhere},
      {"dgrads", kColour, 1, 5, kBox + "press-pic 100 100\npress-pic 300 200\npress-pic 20 390\nidle 3\n"},
      {"mskbrs", kColour, 2, 0, kStroke},
      {"mskrev", kColour, 2, 3, "idle 3\n"},
      {"mskclr", kColour, 2, 2, kElsewhere},
      {"mskcir", kColour, 2, 8, "press-pic 200 200\npress-pic 250 200\npress-pic 450 350\n"},
      {"avebox", kProcess, 0, 2, kBox},
      {"defocus", kProcess, 0, 3, typed("3") + kBox},
      {"trsbox", kProcess, 0, 4, kBox},
      {"edgtrce", kProcess, 0, 5, "press-cell 10 20\n" + kBox},
      {"edghnce", kProcess, 0, 6, typed("30") + kBox},
      {"emboss", kProcess, 0, 7, kDirection + kBox},
      {"brtbox", kProcess, 1, 0, typed("40") + kBox},
      {"clrflt", kProcess, 1, 2, typed("20") + typed("-9") + typed("5") + kBox},
      {"pstbox", kProcess, 1, 3, typed("3") + kBox},
      {"monoch", kProcess, 1, 5, kBox},
      {"throtl", kSetup, 0, 5, typed("5")},
      {"chgbkg", kSetup, 1, 0, kPick},
  };
  return all;
}

std::string press_cell(int col, int row) { return "press-cell " + std::to_string(col) + " " + std::to_string(row) + "\n"; }

// The group picked into group column 1 (text column 54), the set pressed
// there, the tool pressed in tool column 1 below it.
std::string choose(const ToolCase& c) {
  return press_cell(44, 22 - c.group) + press_cell(54, 22) + press_cell(54, 22 - c.set) +
         press_cell(54, 13 - c.tool);
}

// Text columns 40 to 79 of a screen row: the group list, the group columns
// and the tool columns.
std::string menus(const testing::RunResult& r, int row) {
  const std::string line = r.row(row);
  std::size_t at = 0;
  for (int cells = 0; at < line.size() && cells < 40; ++cells) {
    ++at;
    while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
  }
  return line.substr(at);
}

struct DataFile {
  std::string name;
  std::string contents;
};

class ReplaySweep : public ::testing::Test {
 protected:
  void SetUp() override {
    h.at_end = [this](Context& ctx) { mode = script_mode(ctx); };
  }

  // Records the tools' sessions after the strokes, then plays the script in
  // a fresh run and compares.
  // Files of the data directory, written with the same contents before
  // each run, must come out of both runs alike too.
  // Gives the files as the recording left them.
  std::vector<std::string> record_and_play(const std::vector<const ToolCase*>& tools,
                                           const std::vector<DataFile>& files = {}) {
    std::filesystem::remove(h.data_dir() / "DEFAULT.ANM");
    for (const DataFile& f : files) h.write_data_file(f.name, f.contents);
    std::string session = "press-label Record\npress-cell 3 21\n" + kStrokes;  // the script DEFAULT.ANM
    for (const ToolCase* c : tools) session += choose(*c) + c->input;
    session += "press-label EndRec\nidle 5\n";
    const testing::RunResult recorded = h.run({"--headless", "--replay", h.write_replay(session, "rec.rpl")});
    EXPECT_EQ(recorded.exit_code, 0) << recorded.console;
    EXPECT_EQ(mode, kInteractive) << "the recording did not end";
    if (recorded.exit_code != 0 || mode != kInteractive) return {};
    const std::string script = h.read_data_file("DEFAULT.ANM");
    for (const ToolCase* c : tools) {
      const bool pressed = script.find("\n" + std::string(c->name) + " ") != std::string::npos;
      EXPECT_TRUE(pressed) << c->name << " not pressed:\n" << recorded.screen;
      if (!pressed) return {};
    }

    std::vector<std::string> written;
    for (const DataFile& f : files) {
      written.push_back(h.read_data_file(f.name));
      h.write_data_file(f.name, f.contents);
    }

    // The watcher presses once for it, then presses Record: the file
    // selector of a new recording shows only if the played tools took no
    // press of their own.
    const std::string watch = "idle 3000\npress-cell 39 20\nidle 3\npress-label Record\nidle 3\n";
    const testing::RunResult played =
        h.run({"--headless", "--replay", h.write_replay(watch, "play.rpl"), "DEFAULT.ANM"});
    EXPECT_EQ(played.exit_code, 0) << played.console;
    EXPECT_EQ(mode, kInteractive);
    EXPECT_NE(played.screen.find("Record into which script?"), std::string::npos) << played.screen;
    int differing = 0;
    for (std::size_t i = 0; i < recorded.frame.size(); ++i) differing += recorded.frame[i] != played.frame[i];
    EXPECT_EQ(differing, 0) << "pixels differ; the script:\n" << script;
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(h.read_data_file(files[i].name), written[i]) << files[i].name << "; the script:\n" << script;
    }
    for (int row = 3; row <= 23; ++row) EXPECT_EQ(menus(played, row), menus(recorded, row)) << "screen row " << row;
    return written;
  }

  testing::Harness h;
  int mode = -1;
};

TEST_F(ReplaySweep, EachToolPlaysBackAsRecorded) {
  for (const ToolCase& c : cases()) {
    SCOPED_TRACE(c.name);
    record_and_play({&c});
  }
}

TEST_F(ReplaySweep, OneSessionThroughAllTheToolsPlaysBackAsRecorded) {
  std::vector<const ToolCase*> tools;
  for (const ToolCase& c : cases()) tools.push_back(&c);
  record_and_play(tools);
}

TEST_F(ReplaySweep, TheAnswersOfStorePolyPlayBack) {
  // A filled triangle, then StorePoly onto P.VEX, which exists: the
  // answers to "write over it?" and "append to it?" are in the script.
  const std::string triangle =
      "press-pic 100 100\npress-pic 300 100\npress-pic 200 250\npress-pic 100 100\npress-pic 450 350\nidle 3\n"
      "press-pic 20 390\nidle 3\n";
  const std::string pick_p = "press-cell 3 20\nidle 3\n";  // the file list's second row
  enum Outcome { kNew, kAppended, kOld };
  struct Answers {
    const char* what;
    std::string presses;
    Outcome outcome;
  };
  const Answers answers[] = {
      {"written over", kYes, kNew},
      {"appended to", kElsewhere + kYes, kAppended},
      {"left alone", kElsewhere + kElsewhere, kOld},
  };
  for (const Answers& a : answers) {
    SCOPED_TRACE(a.what);
    const ToolCase fill{"plygon", kShapes, 1, 1, triangle};
    const ToolCase store{"plyvec", kShapes, 1, 6, pick_p + a.presses};
    const std::vector<std::string> written = record_and_play({&fill, &store}, {{"P.VEX", "old"}});
    ASSERT_EQ(written.size(), 1u);
    const std::string& vex = written[0];
    EXPECT_EQ(vex.rfind("old", 0) == 0, a.outcome != kNew) << vex.size();
    EXPECT_EQ(vex.size() > 3, a.outcome != kOld) << vex.size();
  }
}

}  // namespace
}  // namespace pictra
