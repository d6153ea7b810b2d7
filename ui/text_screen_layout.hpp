// The layout of the text screen: fifteen framed regions, the pen-to-cell
// conversion of the menu mode and the region a cell lies in.
//
//  row 24  banner
//  23 ┌──────────────────────────────────────┬─────────┬─────────┬─────────┬─────────┐
//     │ 7 prompt box                         │ 0 group │ 1 group │ 2 group │ 3 group │
//     │                                      │   list  │ column 1│ column 2│ column 3│
//  14 │                                      │         ├─────────┼─────────┼─────────┤
//  13 ├─────────┬─────────┬─────────┬────────┤         │ 4 tool  │ 5 tool  │ 6 tool  │
//     │10 strip1│11 strip2│12 strip3│13 strp4│         │ column 1│ column 2│ column 3│
//   9 ├─────────┴─────────┼─────────┴────────┤         │         │         │         │
//     │ 8 status fields   │ 9 status fields  │         │         │         │         │
//   3 │                   │                  ├─────────┤         │         │         │
//     │                   │                  │14 coords│         │         │         │
//   0 └───────────────────┴──────────────────┴─────────┴─────────┴─────────┴─────────┘
//     0                                      39        49        59        69        79
//
// Rows count upward from the bottom row 0. Region codes outside the table:
// -1 the pad area (the picture), 99 the palette window, 100 nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pictra {

namespace platform {
class TextScreen;
}

struct ScreenRegion {
  int left, bottom, right, top;  // inclusive
  int width() const { return right - left + 1; }
  int rows() const { return top - bottom + 1; }
  bool holds(int col, int row) const { return col >= left && col <= right && row >= bottom && row <= top; }
};

constexpr int kScreenRegions = 15;
constexpr int kGroupList = 0;
constexpr int kFirstGroupColumn = 1;  // regions 1-3
constexpr int kFirstToolColumn = 4;   // regions 4-6
constexpr int kPromptRegion = 7;
constexpr int kFirstStrip = 10;  // regions 10-13: permanent strips 1-4
constexpr int kCoordinateBox = 14;
constexpr int kPadArea = -1;
constexpr int kPaletteWindow = 99;
constexpr int kNoRegion = 100;

// In hit-test order.
constexpr std::array<ScreenRegion, kScreenRegions> kRegions = {{
    {40, 4, 48, 22},   // 0 group list
    {50, 15, 58, 22},  // 1-3 group columns
    {60, 15, 68, 22},
    {70, 15, 78, 22},
    {50, 1, 58, 13},   // 4-6 tool columns
    {60, 1, 68, 13},
    {70, 1, 78, 13},
    {1, 14, 38, 22},   // 7 prompt box
    {1, 1, 19, 8},     // 8-9 status fields
    {21, 1, 38, 8},
    {1, 10, 9, 12},    // 10-13 permanent strips
    {11, 10, 19, 12},
    {21, 10, 29, 12},
    {31, 10, 38, 12},
    {40, 1, 48, 2},    // 14 coordinate box
}};

constexpr const ScreenRegion& region_rect(int region) { return kRegions[static_cast<std::size_t>(region)]; }

// The first region holding the cell, or kNoRegion.
int region_at(int col, int row);

// The pen in menu mode covers 90 x 30 cells over the picture, three of
// them left of and below the screen: col = x * 90 / width - 3 and
// row = y * 30 / height - 3, truncated.
struct TextCell {
  int col;
  int row;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};
TextCell pen_cell(int x, int y, int picture_width, int picture_height);

// The vertical hysteresis against the menu cursor's row: a row one away
// is the cursor's row, a row two away moves the cursor one step.
int steady_row(int row, int cursor_row);

// The box characters of code page 437.
namespace box {
constexpr std::uint8_t kHorizontal = 196;  // ─
constexpr std::uint8_t kVertical = 179;    // │
constexpr std::uint8_t kBottomLeft = 192;  // └
constexpr std::uint8_t kTopLeft = 218;     // ┌
constexpr std::uint8_t kTopRight = 191;    // ┐
constexpr std::uint8_t kBottomRight = 217; // ┘
constexpr std::uint8_t kCross = 197;       // ┼
constexpr std::uint8_t kTeeRight = 195;    // ├
constexpr std::uint8_t kTeeLeft = 180;     // ┤
constexpr std::uint8_t kTeeUp = 193;       // ┴
constexpr std::uint8_t kTeeDown = 194;     // ┬
}  // namespace box

enum class Corner { kBottomLeft, kTopLeft, kTopRight, kBottomRight };

// What a corner becomes in a cell that already holds `existing`: the plain
// corner on anything but a box character of another frame, else the two
// merged into the junction of both.
std::uint8_t merge_corner(std::uint8_t existing, Corner corner);

// Frames every region in table order in the attribute: the rows below and
// above it and the columns left and right of it, then its corners merged
// with what the neighbouring frames left there.
void draw_frames(platform::TextScreen& screen, std::uint8_t attr);

// A region's title across `width` columns: centred, a label too long for
// the middle starting at the left column, blanks to the right.
std::string title_text(std::string_view label, int width);

// A text with colour escapes cut after `columns` shown characters.
std::string fit_text(std::string_view text, int columns);

}  // namespace pictra
