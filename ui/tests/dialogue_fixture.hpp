// A run's context for the dialogue tests: the built prompt texts, a tablet
// whose raw coordinates are picture coordinates, presses placed on the
// region rows a test names, and typed keys handed over in batches when
// the program looks at an empty keyboard. The prompt box is noted at every
// press and before every batch, so a test sees what the artist saw then.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/pixels.hpp"
#include "tests/fixtures/parts.hpp"
#include "ui/menu_hit.hpp"
#include "ui/tests/menu_fixture.hpp"

namespace pictra::testing {

class DialogueTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(PICTRA_SYS_DIR) / "prompt.err", h.sys_dir() / "prompt.err",
                               std::filesystem::copy_options::overwrite_existing);
    Settings& s = ctx->get<Settings>();
    const Image& screen = ctx->get<Pixels>().screen;
    s.padx1 = 0;
    s.padx2 = screen.width - 1;
    s.pady1 = 0;
    s.pady2 = screen.height - 1;
    tablet->on_read = [this] {
      if (!tablet->samples.empty() && tablet->samples.front().status == 3) at_presses.push_back(box());
    };
    h.platform().keyboard.set_pump([this] {
      if (next_batch >= batches.size()) return;
      const Batch& b = batches[next_batch];
      const std::string now = box();
      if (!b.when.empty() && now.find(b.when) == std::string::npos) return;
      ++next_batch;
      at_keys.push_back(now);
      for (char c : b.keys) h.platform().keyboard.push(static_cast<unsigned char>(c));
      if (b.then_press) press();
    });
  }

  static constexpr int kBottomFrame = 46;  // text row 0
  void hover(int x, int y = 100) { tablet->samples.push_back({1, x, y}); }
  void lift() { tablet->samples.push_back({0}); }
  // A press at (x, y); by default on the bottom frame line, where it hits
  // nothing. A press a test placed with hit() lands on that row of the
  // region: y moves onto the row, and x into the region's middle unless it
  // already lies within the region's columns; one placed in the picture
  // (region -1) stays at (x, y) with the pen in picture mode.
  void press(int x = 100, int y = kBottomFrame) {
    if (!spots.empty()) {
      const auto [region, item] = spots.front();
      spots.pop_front();
      if (region == kPadArea) {
        if (!picture_mode) cross();
      } else {
        if (picture_mode) cross();
        const TextCell cell = region == kNoRegion ? TextCell{39, 20} : cell_of(region, item);  // 39: a frame
        const int col = x * 90 / 512 - 3;
        if (region == kNoRegion || col < region_rect(region).left || col > region_rect(region).right) {
          x = point_for_cell(cell.col, 90, 512);
        }
        y = point_for_cell(cell.row, 30, 400);
        // The hand comes from a few rows away, so that the menu cursor's
        // hysteresis settles on the row (twice: a tool's wait for the
        // release may take one).
        const int away = point_for_cell(cell.row >= 12 ? cell.row - 6 : cell.row + 6, 30, 400);
        hover(x, away);
        hover(x, away);
      }
    }
    hover(x, y);
    tablet->samples.push_back({3, x, y});
    hover(x, y);
  }
  // Where the next press lands: a row of a text-screen region, (region
  // 100) a frame line, or (region -1) the picture.
  void hit(int region, int item) { spots.push_back({region, item}); }
  std::deque<std::pair<int, int>> spots;
  // The pen crosses the tablet's left edge (a 32nd of the width beyond it)
  // to change modes; a hover first, for a tool's wait for the release.
  void cross() {
    hover(100, kBottomFrame);
    hover(-20, kBottomFrame);
    picture_mode = !picture_mode;
  }
  bool picture_mode = false;
  // Keys typed when the program next looks at an empty keyboard (and, with
  // `when`, the prompt box shows that text); `then_press` also puts a press
  // on the tablet for a message that waits for one.
  struct Batch {
    std::string keys;
    std::string when;
    bool then_press = false;
  };
  void type(std::string keys, std::string when = {}, bool then_press = false) {
    batches.push_back(Batch{std::move(keys), std::move(when), then_press});
  }
  void retype(std::string keys) {
    batches.clear();
    next_batch = 0;
    type(std::move(keys));
  }

  // Runs the body under a recovery point; true when the escape action (or
  // a script error) left it.
  bool escaped(const std::function<void()>& body) {
    RecoveryPoint point(*ctx);
    try {
      body();
    } catch (const EscapeUnwind& e) {
      if (!point.catches(e)) throw;
      return true;
    }
    return false;
  }

  void record_into(const std::string& name) {
    start_recording(*ctx, h.platform().dos.open(name, platform::OpenMode::kCreateRW));
  }
  std::string end_recording(const std::string& name) {
    close_script(*ctx);
    return h.read_data_file(name);
  }
  void play(const std::string& name, const std::string& script) {
    h.write_data_file(name, script);
    start_playback(*ctx, h.platform().dos.open(name, platform::OpenMode::kRead), name);
  }

  // Rows of the prompt box as noted (0 the top row).
  static std::string row(const std::string& box, int r) {
    std::size_t at = 0;
    for (int i = 0; i < r && at != std::string::npos; ++i) {
      at = box.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return {};
    return box.substr(at, box.find('\n', at) - at);
  }
  static bool shows(const std::string& box, const std::string& text) { return box.find(text) != std::string::npos; }

  std::vector<std::string> at_presses;
  std::vector<std::string> at_keys;
  std::vector<Batch> batches;
  std::size_t next_batch = 0;
};

}  // namespace pictra::testing
