// Where a press falls, and the menu cursor that follows the pen in menu
// mode. Both turn the pen position into a text cell the same way, with the
// same vertical hysteresis, so the highlighted row is the row a press hits.
// The hysteresis steadies a tablet's jitter; the window's mouse maps
// exactly into cells, so under it the row is the one under the pointer.
#pragma once

#include <array>
#include <optional>

#include "platform/text_screen.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

class Context;

// The menu cursor: the highlighted row of the region under the pen and the
// cell under the pen itself, both shown by flipping the cell attributes
// with an exclusive or of 0x77, so that flipping them again restores them
// exactly. Anything that writes to the text screen suspends the cursor
// first; the next move draws it again. A cell written over while it was
// highlighted is left as it was written.
class MenuCursor {
 public:
  static constexpr std::uint8_t kFlip = 0x77;

  MenuCursor() = default;
  // The run's cursor: it gives the escape action its menu-cursor step.
  explicit MenuCursor(Context& ctx);

  // The cell under a pen position, with the hysteresis against the row the
  // cursor is on (which it then moves to) unless `exact`.
  TextCell cell(int x, int y, int picture_width, int picture_height, bool exact = false);

  void move(platform::TextScreen& screen, int x, int y, int picture_width, int picture_height,
            bool exact = false);
  // Flips back the pen cell.
  void remove(platform::TextScreen& screen);
  // Also flips back the row and forgets both.
  void suspend(platform::TextScreen& screen);

  bool cell_shown() const { return cell_on_; }
  bool row_shown() const { return bar_on_; }

 private:
  // Flips a cell and gives what it left there.
  static platform::Cell flip_cell(platform::TextScreen& screen, TextCell at);
  // Flips it back unless it was written over since.
  static void unflip_cell(platform::TextScreen& screen, TextCell at, platform::Cell left);
  void show_bar(platform::TextScreen& screen);
  void hide_bar(platform::TextScreen& screen);

  std::optional<int> row_;  // the cursor's row for the hysteresis
  bool shown_ = false;      // drawn for the pen position below
  int x_ = 0;
  int y_ = 0;
  bool cell_on_ = false;
  TextCell cell_{0, 0};
  platform::Cell cell_left_{};
  bool bar_on_ = false;
  int bar_region_ = 0;
  int bar_row_ = 0;  // screen row
  std::array<platform::Cell, 80> bar_left_{};  // from the region's left column
};

// The menu cursor of the run, for the pen layer: moved with every sample
// in menu mode (x, y in picture coordinates), removed when the pen leaves.
void move_menu_cursor(Context& ctx, int x, int y);
void remove_menu_cursor(Context& ctx);
void suspend_menu_cursor(Context& ctx);

// Classifies the last press (the pen event's position) and gives its
// region code, setting the pen event's item. In menu mode: the text-screen
// region of the cell and its row counted from the region's top row, or 100
// for a cell in none. In picture mode the pad area; without icons its item
// is 100.
int hit_test(Context& ctx);

}  // namespace pictra
