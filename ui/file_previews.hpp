// The file selector with previews: the list of the plain selector, moved
// 16 columns right, and small previews of the listed pictures laid on the
// picture, each the postage stamp stored in its file under its name. A
// press on a preview takes that file.
//
// Text columns of the entry rows and of the question row:
//
//   0 .. 15    take the entry (question row: switch the stamp choice)
//   16 .. 24   nothing
//   25 ..      preview the entry (question row: preview every entry)
//
// Previews sit 5 pixels apart from the upper left of the screen (row 0 is
// the bottom one), a new row starting 80 pixels below the last one's top
// when the width is used up; one that would reach below row 0 is not
// shown. Every preview is
// taken off again before the selector returns, so the picture is as it
// was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/store.hpp"

namespace pictra {

class Context;
struct BitmapFont;

// ---- Kernels ----

enum class EntryZone { kTake, kNothing, kPreview };
EntryZone entry_zone(int column);

// A preview's place on the screen (its lower-left corner) and size.
struct PreviewSpot {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where the next preview of this size goes after those shown (most recent
// first), moving the row base when it starts a new row; nothing (and the
// row base as it was) when it would reach below the bottom of the screen.
std::optional<PreviewSpot> next_preview_spot(const std::vector<PreviewSpot>& shown, int width, int height,
                                             int screen_width, int screen_height, int& row_base);
// The shown preview (most recent first) under a press, or -1.
int preview_under(const std::vector<PreviewSpot>& shown, int x, int y);

// The frame of a preview: black, a white outline round the whole image
// and one from (0, 1) to (width - 1, height - 2), the label in lower case
// in white from (2, 4) when a font is given.
void draw_preview_frame(Image& image, std::string_view label, const BitmapFont* font);

// ---- The selector ----

// Whether the picture loaders' stamp choice may be switched from the
// question row (on from the first load), and the choice itself.
struct StampChoice {
  bool switchable = false;
  bool with_stamp = true;
};
// The question row the loaders show for the stamp choice now.
std::string stamp_question(Context& ctx);

struct ShownPreview {
  ImageHandle image;  // holds the screen pixels it covers while shown
  PreviewSpot spot;
  std::string label;
};

struct FilePreviews {
  std::vector<ShownPreview> shown;  // most recent first
  int row_base = 0;
  // The entry picked last (nothing after a playback).
  std::string picked_label;
};

// As choose_file, with previews; sets the picked label.
std::string choose_file_with_previews(Context& ctx, std::string_view directory, std::string_view extension,
                                      std::string_view question);

// Previews one file under a label; false when it shows nothing. A font
// library (FLB) is previewed by the first cell of the CEL file of its name.
bool preview_file(Context& ctx, std::string_view label, std::string_view path);
void take_all_previews_off(Context& ctx);

}  // namespace pictra
