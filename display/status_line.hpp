// The status line: the two areas of the text screen that show the current
// tool and size, the colour readout, the free disk space and memory, the
// path, and the mask, draw and move modes, depth, transparency, script
// state, image buffer and mask overlay (display/status_line_items.hpp has
// the layout and the item rules).
//
// Each show_... writes its item (clearing the item's row of its area
// first) and, for the items that own a value, stores it. Every item is cut
// at its area's right edge, so nothing is written over the frame between
// the areas or beyond them.
//
// The status line reaches the rest of the program through two objects:
//   - StatusText, the message layer: labels (each fetched once and kept),
//     the safe formatter for labels used as formats, and the text writer.
//     By default the prompt texts, the safe formatter and the text writer
//     of the message layer; without one (null) the items store their
//     values and draw nothing.
//   - StatusLinks, the values other parts own: the current tool and size,
//     the modes, transparency and depth, the script state, the mask
//     overlay, the path and file name, the image buffer, free disk and
//     memory. Its defaults read and store them where they live (the
//     settings, the script state, the loop's current tool, the image store,
//     the buffer list, the DOS layer) and keep the few that have no owner
//     yet (the current size and size range) and the mask overlay, which the
//     mask tools set; an owner that keeps a value elsewhere overrides its
//     pair of methods.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "display/status_line_items.hpp"
#include "paint/colour.hpp"
#include "paint/pipeline.hpp"

namespace pictra {

class Context;

class StatusText {
 public:
  virtual ~StatusText() = default;
  // The first line of a code's prompt text; "" when there is none.
  virtual std::string label(std::string_view code) = 0;
  // A label used as a printf format for integer values; nothing when the
  // text is not a format for exactly these values. Safe with any text.
  virtual std::optional<std::string> format(std::string_view format, std::span<const long long> values) = 0;
  // Writes a text with its colour escapes at (column, row), row 0 the
  // bottom row, each write starting in the normal text colour.
  virtual void write(int column, int row, std::string_view text) = 0;
};

struct SizeRange {
  int min = 1;
  int max = 1;
  bool is_character_range() const { return min == kCharacterRangeMin && max == kCharacterRangeMax; }
};

class StatusLinks {
 public:
  explicit StatusLinks(Context& ctx) : ctx_(ctx) {}
  virtual ~StatusLinks() = default;
  StatusLinks(const StatusLinks&) = delete;
  StatusLinks& operator=(const StatusLinks&) = delete;

  // The current tool's function name (the loop's current tool record).
  virtual std::string tool_name();
  // The current tool's size range and the current size, kept here until
  // the drawing tools keep them.
  virtual SizeRange size_range() { return size_range_; }
  virtual void store_size_range(SizeRange range) { size_range_ = range; }
  virtual int size() { return size_; }
  virtual void store_size(int size) { size_ = size; }

  // The modes, transparency and depth live in the settings (test, draw,
  // move, xpar, depth).
  virtual int mask_mode();
  virtual void store_mask_mode(int code);
  virtual int draw_mode();
  virtual void store_draw_mode(int code);
  virtual int move_mode();
  virtual void store_move_mode(int code);
  virtual int transparency();
  virtual void store_transparency(int percent);
  // The depth is also the colour tolerance of the mask tests.
  virtual int depth();
  virtual void store_depth(int depth);
  // The reference colour the mask tests compare with (the painting
  // preparation takes it from here).
  virtual std::uint32_t mask_reference() { return mask_reference_; }
  virtual void store_mask_reference(std::uint32_t colour);

  // The script mode of the command scripts, 0-2.
  virtual int script_mode();
  virtual void store_script_mode(int mode);
  // Whether the mask is shown on the picture; the mask tools show and hide
  // it (paint/mask.hpp) and keep the colour it was shown with.
  virtual bool mask_shown() { return mask_shown_; }
  virtual void store_mask_shown(bool shown) { mask_shown_ = shown; }

  // The percent setting of the colour readouts (prcnt).
  virtual bool percent();
  virtual void store_percent(bool on);
  // The data directory (files) and the picture's name (name).
  virtual std::string path();
  virtual void store_path(std::string path);
  virtual std::string file_name();
  virtual void store_file_name(std::string name);

  // The current buffer's number (0: none): the buffer list's shown number.
  virtual int buffer_number();
  // Free bytes of the drive that holds the path (the DOS layer's figure).
  virtual std::int64_t free_disk(std::string_view path);
  // Free bytes of the image memory pool.
  virtual std::int64_t free_image_memory();
  // Free conventional memory, measured as the status line measures it over
  // what the image store may still use.
  virtual std::int64_t free_memory();

  // The background colour, which get pixel gives outside the picture (the
  // pixel state's off-image colour).
  virtual void store_background_colour(std::uint32_t colour);
  // The palette strip's part of a colour readout: the current-colour swatch
  // (with the mask marker while the colour is masked) and the component
  // bars marked true. The palette window draws them (nothing before it is
  // built).
  virtual void palette_readout(std::uint32_t colour, std::array<bool, 3> bars);
  // The swatch of one of the other current colours, after it changed.
  virtual void palette_swatch(ColourSlot slot, std::uint32_t colour);

 protected:
  Context& ctx_;

 private:
  SizeRange size_range_;
  int size_ = 1;
  std::uint32_t mask_reference_ = 15;
  bool mask_shown_ = false;
};

class StatusLine {
 public:
  explicit StatusLine(Context& ctx);

  void set_text(std::unique_ptr<StatusText> text) { text_ = std::move(text); }
  StatusText* text() { return text_.get(); }
  void set_links(std::unique_ptr<StatusLinks> links) { links_ = std::move(links); }
  StatusLinks& links() { return *links_; }

  // A label, fetched the first time it is asked for and kept for the run,
  // cut to `max` characters. `fallback` stands in for a label with no text.
  std::string label(std::string_view code, std::size_t max, std::string_view fallback = {});
  // A mode table, its names replaced by their message texts the first time
  // any table is asked for.
  const ModeTable& modes(ModeKind kind);

  // What the colour readout showed last.
  ReadoutMemory readout;
  // The path the path item showed last: the free disk space is that drive's.
  std::string shown_path;
  bool path_shown = false;

 private:
  std::unique_ptr<StatusText> text_;
  std::unique_ptr<StatusLinks> links_;
  std::map<std::string, std::string, std::less<>> labels_;
  std::array<ModeTable, 3> tables_;
  bool names_fetched_ = false;
};

// The items. Values are stored where stated.
void show_size(Context& ctx, int size);          // stores the current size
void show_tool(Context& ctx);
// The size item under another label (at most `max` characters, `fallback`
// for a label with no text) with a value of a tool's own, such as the shape
// line size; the stored current size is left alone and show_size puts the
// item back.
void show_size_as(Context& ctx, std::string_view code, std::size_t max, std::string_view fallback, int value);
void show_colour(Context& ctx, std::uint32_t colour);  // stores the current colour
void show_mask_mode(Context& ctx, int code);     // stores it and the mask reference
void show_draw_mode(Context& ctx, int code);
void show_move_mode(Context& ctx, int code);
void show_depth(Context& ctx, int depth);        // stores it
void show_transparency(Context& ctx, int percent);  // stores it
void show_script_state(Context& ctx, int state);    // stores it, 0-2
void show_mask_overlay(Context& ctx, bool shown);   // stores it
void show_buffer_number(Context& ctx, int number);
void show_path(Context& ctx, std::string_view path);  // then the free disk space
void show_file_name(Context& ctx, std::string_view file_name);
void show_free_disk(Context& ctx);
void show_memory(Context& ctx);  // free memory and free image memory

// Every item, from the values their owners hold (after the text screen has
// been overwritten).
void redraw_status_line(Context& ctx);
// The mode area cleared and its items shown again.
void redraw_mode_area(Context& ctx);
// The mode area given over to a mode list: the title on the top row, the
// entries two to a line below it.
void show_mode_list(Context& ctx, ModeKind kind);

// The mask reference a mask mode asks for: the mask bit for codes 8 and
// 10, the test colour otherwise.
std::uint32_t mask_reference_for(int mask_mode, std::uint32_t test_colour);

// The painting and copy preparations' choices as the artist has set them:
// the modes, transparency and depth of the settings, the current colour and
// the mask reference.
ModeSettings current_mode_settings(Context& ctx);

}  // namespace pictra
