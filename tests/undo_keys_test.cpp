// The undo keys in the whole program: a recorded session with a stroke
// taken back plays back to the picture left on the screen.
#include <gtest/gtest.h>

#include <string>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/main_loop.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/undo.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "paint/tests/pen_session.hpp"
#include "platform/dos.hpp"
#include "platform/keys.hpp"

namespace pictra {
namespace {

// Three strokes recorded, Ctrl-Z after the third: the recording keeps two,
// and a fresh run plays it to the picture the first run left.
TEST(UndoKeys, AStrokeUndoneWhileRecordingLeavesTheRecording) {
  testing::Session s;
  s.menu_press(10, 0);  // _pens
  s.menu_press(10, 1);  // _presr
  s.menu_press(4, 0);   // sizpen, size 16
  s.stroke({{100, 100}, {200, 120}, {260, 110}}, {20});
  s.stroke({{100, 200}, {200, 220}, {260, 210}}, {20});
  s.stroke({{100, 300}, {200, 320}, {260, 310}}, {20});
  testing::Harness& h = s.harness();
  for (int i = 0; i < 20; ++i) h.pen(0, 0, 0, 0);
  s.write_menu();
  bool typed = false;
  std::string note;
  h.before_start = [&](Context& ctx) {
    register_tools(ctx, kPensTools);
    register_tools(ctx, kPressureTools);
    start_recording(ctx, ctx.platform.dos.open("stroke.anm", platform::OpenMode::kCreateRW));
    // Ctrl-Z once the pen is up after the third stroke (the first two are
    // in the journal; the third is open until the next press).
    ctx.platform.keyboard.set_pump([&] {
      if (typed || !ctx.get<LoopState>().waiting_for_hit || ctx.get<UndoJournal>().done().size() < 2 ||
          ctx.get<PenState>().status == kPenPressed) {
        return;
      }
      ctx.platform.keyboard.push(*platform::key_word("ctrl-z"));
      typed = true;
    });
  };
  h.at_end = [&](Context& ctx) { note = testing::prompt_box_text(ctx.platform.screen); };
  const testing::RunResult recorded = h.run({"--headless"});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.console;
  ASSERT_TRUE(typed);
  // The note names the action by its menu label.
  EXPECT_NE(note.find("Undone: SizePen"), std::string::npos) << note;
  // The third stroke is gone from the screen and from the script.
  EXPECT_NE(recorded.pixel(200, 220), 0u);
  EXPECT_EQ(recorded.pixel(200, 320), 0u);
  const std::string script = h.read_data_file("stroke.anm");
  int pads = 0;
  for (std::size_t at = script.find("*pad"); at != std::string::npos; at = script.find("*pad", at + 1)) ++pads;
  EXPECT_EQ(pads, 6) << "two strokes of three presses: " << script;
  EXPECT_EQ(script.find(" 300 20 "), std::string::npos) << script;

  h.before_start = nullptr;
  h.at_end = nullptr;
  const testing::RunResult played = h.run({"--headless", "stroke.anm"});
  ASSERT_EQ(played.exit_code, 0) << played.console;
  EXPECT_TRUE(played.frame == recorded.frame);
}

}  // namespace
}  // namespace pictra
