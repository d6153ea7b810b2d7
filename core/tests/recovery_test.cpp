/*
 * Exercises the abort path: escape runs the registered clean-up, then unwinds to the innermost
 * recovery point, whose body starts again from the top. The bodies here therefore count their
 * tries and escape on the first one alone; escaping on each try would loop without end. The later
 * tests follow an abort into the script recorder, script playback and the disk-error hook.
 */
#include "core/recovery.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/main_loop.hpp"
#include "core/script.hpp"
#include "ui/prompt_box.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

class RecoveryTest : public testing::PartsTest {
 protected:
  // Nests `total` recovery points, counting how often each body starts,
  // and runs `innermost` inside the last.
  void nest(int level, int total, const std::function<void()>& innermost) {
    // The innermost action runs inside the last body without a point of its own, so with a total
    // of 9 the levels are 0 to 8 and runs[9] stays 0.
    if (level == total) {
      innermost();
      return;
    }
    with_recovery_point(*ctx, [&] {
      ++runs[static_cast<std::size_t>(level)];
      nest(level + 1, total, innermost);
      // Reached when the inner levels have returned normally; an abort skips it, and the repeated
      // body fills it in.
      depth_after_inner[static_cast<std::size_t>(level)] = recovery_depth(*ctx);
    });
  }
  std::vector<int> runs = std::vector<int>(10, 0);
  std::vector<int> depth_after_inner = std::vector<int>(10, -1);
};

TEST_F(RecoveryTest, ANinthPointSavesNothingAndAnAbortReturnsToTheEighth) {
  int escapes = 0;
  std::vector<int> depths;
  nest(0, 9, [&] {
    depths.push_back(recovery_depth(*ctx));
    if (escapes++ == 0) escape(*ctx);
  });
  // The depth is 8 on both tries, since the ninth point does not raise it.
  EXPECT_EQ(depths, (std::vector<int>{8, 8}));
  // Level 7 holds the eighth point, so its body is the one repeated, and it enters level 8 a
  // second time.
  EXPECT_EQ(runs, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 2, 2, 0}));  // from the eighth body on, again
  // The ninth point's pop left the eighth in place.
  EXPECT_EQ(depth_after_inner[8], 8);
  // Read after the ninth point has been left: had that point removed an entry it did not add, this
  // would be 7.
  EXPECT_EQ(depth_after_inner[7], 8);
  EXPECT_EQ(depth_after_inner[0], 1);
  EXPECT_EQ(recovery_depth(*ctx), 0);
}

TEST_F(RecoveryTest, AnAbortUnwindsToTheInnermostPointOnly) {
  int tries = 0;
  nest(0, 3, [&] {
    if (tries++ == 0) escape(*ctx);
  });
  EXPECT_EQ(runs[0], 1);
  EXPECT_EQ(runs[1], 1);
  EXPECT_EQ(runs[2], 2);
}

TEST_F(RecoveryTest, EscapeDoesNothingDuringStartUp) {
  // With no recovery point there is nowhere to unwind to, so the call comes back and the next line
  // is reached.
  escape(*ctx);  // depth 0: returns
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 0);
}

TEST_F(RecoveryTest, AnAbortRequestThatStaysSetDoesNotRestartTheEscape) {
  // The driver keeps asking for an abort on every read; the escape action
  // reads the pen while it releases and must not start itself again.
  tablet->sticky_request = 23;
  int tries = 0;
  nest(0, 1, [&] {
    if (tries++ == 0) escape(*ctx);
  });
  // Two tries and one counted escape: the first try aborts, the second finishes although the
  // request is still set.
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 1);
}

TEST_F(RecoveryTest, EscapeRunsTheRestoreHooksInOrderAndEmptiesEverySlot) {
  std::vector<std::string> order;
  AbortHooks& hooks = abort_hooks(*ctx);
  hooks.restore_tool = [&](Context&) { order.push_back("tool"); };
  hooks.restore_general = [&](Context&) { order.push_back("general"); };
  hooks.restore_device = [&](Context&) { order.push_back("device"); };
  hooks.cursor_move = [&](Context&, int) { order.push_back("move"); };
  hooks.pen_lift = [&](Context&) { order.push_back("lift"); };
  hooks.pen_release = [&](Context&) { order.push_back("release"); };
  // The handler is told (-1, -1) after the three restore hooks, so it sees what they have already
  // put back.
  set_prompt_handler(*ctx, [&](Context&, int row, int x) {
    order.push_back("prompt " + std::to_string(row) + " " + std::to_string(x));
  });
  pen_event(*ctx).lifted = false;  // the pen layer is there, as in every run
  int tries = 0;
  nest(0, 1, [&] {
    if (tries++ == 0) escape(*ctx);
  });
  // The move, lift and release hooks are missing from this list: they are emptied without being
  // called.
  EXPECT_EQ(order, (std::vector<std::string>{"tool", "general", "device", "prompt -1 -1"}));
  EXPECT_FALSE(hooks.restore_tool || hooks.restore_general || hooks.restore_device || hooks.cursor_move ||
               hooks.pen_lift || hooks.pen_release);
  EXPECT_TRUE(pen_event(*ctx).lifted);
  EXPECT_TRUE(pen_event(*ctx).hovered);
}

TEST_F(RecoveryTest, EscapeRunsTheStepsThatSubsystemsRegisteredInTheirOrder) {
  std::vector<std::string> order;
  const char* names[] = {"menu cursor", "prompt box", "palette window", "pen cursor",
                         "rubber band", "pen",        "palette mode"};
  // The names stand in the order of the EscapeStep values; a step added there without a name here
  // stops the build.
  static_assert(std::size(names) == static_cast<std::size_t>(EscapeStep::kCount));
  // Filled from the last to the first: the order is the steps', not the
  // registrations'.
  for (int k = static_cast<int>(EscapeStep::kCount) - 1; k >= 0; --k) {
    // The name is copied into the lambda, because k has moved on by the time the step runs.
    set_escape_step(*ctx, static_cast<EscapeStep>(k), [&order, name = names[k]](Context&) { order.push_back(name); });
  }
  abort_hooks(*ctx).restore_tool = [&](Context&) { order.push_back("tool"); };
  int tries = 0;
  nest(0, 1, [&] {
    if (tries++ == 0) escape(*ctx);
  });
  // The restore hook of the running tool comes after the subsystems' own steps.
  EXPECT_EQ(order, (std::vector<std::string>{"menu cursor", "prompt box", "palette window", "pen cursor",
                                             "rubber band", "pen", "palette mode", "tool"}));
}

TEST_F(RecoveryTest, TheSubsystemsThatAreThereTidyUpOnEscape) {
  // The prompt box, the menu cursor, the picture cursor and the pen register
  // their steps when their states are built.
  show(*ctx, {"a line"});
  pen_event(*ctx).lifted = false;
  // Far outside the range that the last check allows, so the test fails unless the escape brings
  // the position back.
  ctx->get<PenState>().x = 5000;
  int tries = 0;
  nest(0, 1, [&] {
    if (tries++ == 0) escape(*ctx);
  });
  EXPECT_EQ(ctx->get<PromptBox>().used, 0);
  EXPECT_TRUE(pen_event(*ctx).lifted);
  EXPECT_LE(ctx->get<PenState>().x, 512);
}

TEST_F(RecoveryTest, AnAbortedRecordedLineIsOverwrittenAndItsTailCut) {
  start_recording(*ctx, h.platform().dos.open("rec.anm", platform::OpenMode::kCreateRW));
  record(*ctx, "\nfirst 1 2 ");
  int tries = 0;
  nest(0, 1, [&] {
    // Sets the place the recording returns to on an abort. It is inside the body, so the second
    // try marks its own start too.
    mark_recording_turn(*ctx);
    if (tries++ == 0) {
      record(*ctx, "\naborted 3 4 *nr 17 ");
      escape(*ctx);
    }
    record(*ctx, "\nx 5 6 ");
  });
  EXPECT_EQ(script_mode(*ctx), kRecording);
  close_script(*ctx);
  // The aborted line has 20 characters and its replacement 7, so without the cut 13 characters of
  // the old line would remain at the end.
  EXPECT_EQ(h.read_data_file("rec.anm"), "\nfirst 1 2 \nx 5 6 ");
}

TEST_F(RecoveryTest, AnAbortEndsAPlayback) {
  h.write_data_file("p.anm", "\nexit -1 -1 ");
  start_playback(*ctx, h.platform().dos.open("p.anm", platform::OpenMode::kRead), "p.anm");
  int tries = 0;
  nest(0, 1, [&] {
    if (tries++ == 0) escape(*ctx);
  });
  // Unlike a recording, which goes on after an abort, a playback is dropped together with its
  // file.
  EXPECT_EQ(script_mode(*ctx), kInteractive);
  EXPECT_FALSE(ctx->get<ScriptState>().file);
}

TEST_F(RecoveryTest, ADiskErrorSaysSoWaitsForAPressAndAbortsTheTool) {
  install_disk_error_handler(*ctx);
  std::string shown;
  platform::Cell first{};
  // The press is queued beforehand, since the handler waits for one and nothing else here would
  // supply it.
  tablet->press();
  // The box is copied at the first tablet read, while the handler is waiting; the escape that
  // follows empties it.
  tablet->on_read = [&] {
    if (shown.empty()) {
      shown = box();
      first = screen().get(1, kPromptTop);
    }
  };
  std::vector<std::string> steps;
  nest(0, 1, [&] {
    // The body runs again after the abort; returning here keeps it from opening the file a second
    // time.
    if (!steps.empty()) return;
    steps.push_back("open");
    h.platform().dos.inject_fault(EIO);
    platform::File f = h.platform().dos.open("anything", platform::OpenMode::kRead);
    steps.push_back("carried on");
  });
  // "carried on" is absent because the abort unwinds out of the open call itself and does not come
  // back with a failed file.
  EXPECT_EQ(steps, std::vector<std::string>{"open"});
  EXPECT_EQ(shown.substr(0, shown.find('\n')), "DISK ERROR ON LOGGED DRIVE");
  EXPECT_EQ(first.attr, 12);  // the error colour
  EXPECT_TRUE(tablet->samples.empty());
  EXPECT_EQ(ctx->get<RecoveryState>().escapes, 1);
}

}  // namespace
}  // namespace pictra
