// A run's context for driving the shape entries, over the harness's copy of
// the built system directory (the real message texts): the pen in picture
// mode over the default calibration, samples queued at picture positions,
// presses on prompt lines written as played "*phit" lines, keys given at
// chosen samples, and recording and playing a test tool's run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "input/pen.hpp"
#include "platform/dos.hpp"
#include "core/recovery.hpp"
#include "core/startup.hpp"
#include "core/unwind.hpp"
#include "tests/fixtures/message_files.hpp"
#include "tests/harness/harness.hpp"

namespace pictra::testing {

class ShapesTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto t = std::make_unique<SampleTablet>();
    tablet = t.get();
    h.platform().tablet_override = std::move(t);
    fresh_run();
  }

  // Runs a tool as the main loop would, counting the escapes that end it.
  void run(ToolFn tool) {
    try {
      RecoveryPoint point(*ctx);
      tool(*ctx);
    } catch (const EscapeUnwind&) {
      ++escapes;
    }
  }
  // Plays a script through the playback step until it ends.
  void play(const std::string& script) {
    h.write_data_file("t.anm", script);
    start_playback(*ctx, h.platform().dos.open("t.anm", platform::OpenMode::kRead), "t.anm");
    int guard = 0;
    try {
      with_recovery_point(*ctx, [&] {
        while (script_mode(*ctx) == kPlayback && ++guard < 1000) playback_step(*ctx);
      });
    } catch (const EscapeUnwind&) {
      ++escapes;
    }
  }
  std::string box() { return prompt_box_text(h.platform().screen); }

  // A new context on the same platform (the picture stays).
  void fresh_run() {
    ctx = std::make_unique<Context>(h.platform(), Options{});
    ctx->get<StartupState>().system_dir = h.sys_dir().string() + "/";
    ctx->get<PenState>().picture_mode = true;
    tablet->on_read = [this] {
      ++reads;
      auto k = keys_at.find(queued - static_cast<int>(tablet->samples.size()));
      if (k != keys_at.end()) {
        h.platform().keyboard.push(k->second);
        keys_at.erase(k);
      }
      if (watch) watch();
    };
  }

  // A sample at a picture position.
  void at(int status, int x, int y, int request = 0) {
    const RawPoint r = raw_for_picture(*ctx, x, y);
    tablet->samples.push_back({status, r.x, r.y, request});
    ++queued;
    last_x = x;
    last_y = y;
  }
  void hover(int x, int y) { at(1, x, y); }
  // A hover, the press and the release.
  void press(int x, int y) {
    hover(x, y);
    at(3, x, y);
    hover(x, y);
  }
  // A press on line `line` of the prompt box: over the left edge into menu
  // mode, the press on the line's cell, and back into picture mode.
  void prompt_press(int line, bool back = true) { prompt_press_at(line, 10, back); }
  // The same at text column `col` (the dialogues that read the pen column).
  void prompt_press_at(int line, int col, bool back = true) {
    at(1, 5, 200);
    at(1, -20, 200);
    const RawPoint away = raw_for_cell(*ctx, 10, 8);
    const RawPoint r = raw_for_cell(*ctx, col, 22 - line);
    tablet->samples.push_back({1, away.x, away.y, 0});
    tablet->samples.push_back({1, r.x, r.y, 0});
    tablet->samples.push_back({1, r.x, r.y, 0});
    tablet->samples.push_back({3, r.x, r.y, 0});
    tablet->samples.push_back({1, r.x, r.y, 0});
    queued += 5;
    if (back) cross_to_picture();
  }
  // From menu mode over the left edge into picture mode.
  void cross_to_picture() {
    const RawPoint r = raw_for_cell(*ctx, 10, 8);
    tablet->samples.push_back({1, r.x, r.y, 0});
    ++queued;
    at(1, -20, 200);
    at(1, 5, 200);
  }
  // Keys typed when the next sample queued is read.
  void type_next(const std::string& text) {
    int k = queued;
    for (char c : text) keys_at[k++] = static_cast<std::uint16_t>(static_cast<unsigned char>(c));
    const RawPoint r = raw_for_cell(*ctx, 10, 8);
    for (std::size_t i = 0; i < text.size() + 2; ++i) tablet->samples.push_back({1, r.x, r.y, 0});
    queued += static_cast<int>(text.size()) + 2;
  }
  // A key given as the next sample queued is read.
  void key_next(std::uint16_t word) { keys_at[queued] = word; }
  // The tablet's abort request on the next sample.
  void abort_at(int x, int y) { at(1, x, y, 23); }

  std::vector<std::uint32_t> picture() {
    Pixels& px = ctx->get<Pixels>();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < px.screen.height; ++y) {
      for (int x = 0; x < px.screen.width; ++x) out.push_back(px.get_pixel(x, y));
    }
    return out;
  }
  // Random colours over the whole picture, so that a band left behind or
  // taken off twice shows.
  void fill_random(unsigned seed) {
    Pixels& px = ctx->get<Pixels>();
    std::mt19937 rng(seed);
    for (int y = 0; y < px.screen.height; ++y) {
      for (int x = 0; x < px.screen.width; ++x) {
        px.pipeline().set_write_colour(rng() & 0x00FFFFFF);
        px.put_pixel(x, y);
      }
    }
  }

  // Runs a tool with its head recorded; gives the script.
  std::string record_run(const char* name, ToolFn tool) {
    start_recording(*ctx, h.platform().dos.open("rec.anm", platform::OpenMode::kCreateRW));
    record_head(*ctx, name, -1, -1);
    run(tool);
    close_script(*ctx);
    return h.read_data_file("rec.anm");
  }

  Harness h;
  SampleTablet* tablet = nullptr;
  std::unique_ptr<Context> ctx;
  int escapes = 0;
  std::map<int, std::uint16_t> keys_at;
  std::function<void()> watch;
  int reads = 0;
  int queued = 0;  // samples queued in this test
  int last_x = 0;
  int last_y = 0;
};

}  // namespace pictra::testing
