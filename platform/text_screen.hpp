// The computer's 80 x 25 colour text screen: cells of a code page 437
// character and an attribute byte (low nibble foreground, high nibble
// background). Rows are counted as the program counts them: row 0 is the
// bottom row, row 24 the top.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pictra::platform {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class TextScreen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  TextScreen();

  // Writes outside the screen are ignored; reads outside it give a blank.
  void put(int col, int row, std::uint8_t ch, std::uint8_t attr);
  void put_char(int col, int row, std::uint8_t ch);  // keeps the attribute
  void put_attr(int col, int row, std::uint8_t attr);  // keeps the character
  Cell get(int col, int row) const;
  void clear(std::uint8_t attr = 7);

  // The hardware cursor: position and shape (start and end scan lines).
  void set_cursor(int col, int row);
  int cursor_col() const { return cursor_col_; }
  int cursor_row() const { return cursor_row_; }
  void set_cursor_shape(int start, int end);
  void hide_cursor() { cursor_visible_ = false; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_start() const { return cursor_start_; }
  int cursor_end() const { return cursor_end_; }

  // Counts every change, so a front end redraws only when it moved.
  std::uint64_t generation() const { return generation_; }

  // The screen as 25 lines of UTF-8 text, the top line first, each line
  // ended by '\n', trailing blanks kept.
  std::string dump_utf8() const;
  // One screen row (row 0 the bottom) as UTF-8.
  std::string row_utf8(int row) const;

 private:
  std::array<Cell, kCols * kRows> cells_{};
  int cursor_col_ = 0;
  int cursor_row_ = 0;
  int cursor_start_ = 6;
  int cursor_end_ = 7;
  bool cursor_visible_ = true;
  std::uint64_t generation_ = 0;
};

// The Unicode code point that a code page 437 character shows.
char32_t cp437_to_unicode(std::uint8_t ch);
// Appends a code point to a UTF-8 string.
void append_utf8(std::string& out, char32_t cp);

}  // namespace pictra::platform
