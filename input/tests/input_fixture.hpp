// A run's context for the input tests: the harness's in-memory platform with
// the built system directory (its message files), the board set up, and a
// tablet that plays listed samples and keeps every block it was called with.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/recovery.hpp"
#include "core/startup.hpp"
#include "display/board.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "platform/devices.hpp"
#include "tests/harness/harness.hpp"
#include "paint/palette.hpp"

namespace pictra::testing {

class ScriptedTablet final : public platform::TabletDriver {
 public:
  struct Sample {
    int status;
    int x = 1000;
    int y = 1000;
    int pressure = 31;
    int request = 0;  // word 6
    int ramp = -2;    // word 4 as the driver leaves it; -2: untouched
  };
  struct Dry {};

  std::deque<Sample> samples;
  std::vector<std::array<std::int16_t, 7>> calls;  // each block as it came in
  std::function<void()> on_read;
  int open_status = 1;
  int dry_limit = 2000;

  int call(std::int16_t block[7]) override {
    std::array<std::int16_t, 7> copy{};
    for (int i = 0; i < 7; ++i) copy[static_cast<std::size_t>(i)] = block[i];
    calls.push_back(copy);
    if (block[0] == tablet_command::kOpen) return open_status;
    if (block[0] != tablet_command::kRead) return 1;
    if (on_read) on_read();
    if (samples.empty()) {
      if (++dry_ > dry_limit) throw Dry{};
      return 0;
    }
    const Sample s = samples.front();
    samples.pop_front();
    block[1] = static_cast<std::int16_t>(s.x);
    block[2] = static_cast<std::int16_t>(s.y);
    block[3] = static_cast<std::int16_t>(s.pressure);
    if (s.request != 0) block[6] = static_cast<std::int16_t>(s.request);
    if (s.ramp != -2) block[4] = static_cast<std::int16_t>(s.ramp);
    return s.status;
  }
  void add(int status, int x, int y, int pressure = 31) { samples.push_back({status, x, y, pressure}); }
  // A hover, a press and its release at one raw position.
  void press(int x = 1000, int y = 1000) {
    add(kPenHover, x, y);
    add(kPenPressed, x, y);
    add(kPenHover, x, y);
  }

 private:
  int dry_ = 0;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = std::make_unique<ScriptedTablet>();
    tablet = t.get();
    h.platform().tablet_override = std::move(t);
    make_context();
  }
  void make_context() {
    ctx = std::make_unique<Context>(h.platform(), Options{});
    ctx->get<StartupState>().system_dir = h.sys_dir().string() + "/";
    ASSERT_EQ(board_startup(*ctx), 0);
    ASSERT_TRUE(build_palette_window(*ctx));
    h.platform().ports.clear_log();
  }
  // Runs the body under a recovery point, as a tool runs inside the main
  // loop, so that the escape action has somewhere to go; true when it was
  // aborted.
  bool aborted(const std::function<void()>& body) {
    bool first = true;
    bool was_aborted = false;
    with_recovery_point(*ctx, [&] {
      if (!first) {
        was_aborted = true;
        return;
      }
      first = false;
      body();
    });
    return was_aborted;
  }
  std::string console() { return static_cast<platform::CapturingConsole&>(*h.platform().console).text(); }
  std::string box() { return prompt_box_text(h.platform().screen); }
  PenState& pen() { return ctx->get<PenState>(); }
  // The tones of the mode switch (divisor 500) so far.
  int mode_beeps() {
    int n = 0;
    for (const platform::Tone& t : h.platform().speaker->log()) n += t.divisor == 500;
    return n;
  }

  Harness h;
  ScriptedTablet* tablet = nullptr;
  std::unique_ptr<Context> ctx;
};

}  // namespace pictra::testing
