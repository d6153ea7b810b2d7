// Where a loaded file goes in its target, when their sizes differ. A file
// of the target's size goes to its corner. A smaller file is placed with a
// box of its size that follows the pen inside the target. A larger file is
// shown as an outline scaled down to fit the target, with a box of the
// target's size at the same scale that follows the pen inside it; the
// box's place, scaled back, is the part of the file that is read.
//
// These are the geometry alone: the pen loop that draws the box calls
// them with each pen position.
#pragma once

#include "image/tga.hpp"

namespace pictra::tga {

enum class Fit { kSame, kSmaller, kLarger };
Fit fit_of(int width, int height, int target_width, int target_height);

// A rectangle by its lower-left corner and size.
struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// Columns and rows of the file that fit the target, from its corner.
Placement corner_placement(int width, int height, int target_width, int target_height);

// A smaller file: the box first centred on the target, the box centred on
// the pen (kept inside the target), and the placement a box gives.
Box centred_box(int width, int height, int target_width, int target_height);
Box box_at(int pen_x, int pen_y, int width, int height, int target_width, int target_height);
Placement box_placement(const Box& box, int width, int height, int target_width, int target_height);

// A larger file. The scale is the ratio num / den, the smaller of
// target_width / width and target_height / height; it is kept as a
// ratio because as a whole number it would be 0.
struct Ratio {
  int num = 1;
  int den = 1;
  friend bool operator==(const Ratio&, const Ratio&) = default;
};
struct Overview {
  Ratio scale;
  Box outline;  // the whole file, scaled and centred on the target
  Box view;     // the target's size at the same scale, centred in the outline
};
Overview overview(int width, int height, int target_width, int target_height);
// The view centred on the pen and kept inside the outline (where the view
// is the larger of the two, the outline is kept inside the view).
Box view_at(const Overview& overview, int pen_x, int pen_y);
// The view's place scaled back to the file: the source skip, or, where the
// view reaches past the outline, a destination offset. The view's room to
// move is mapped onto the file's, so a view against an edge of the outline
// reads from that edge of the file.
Placement view_placement(const Overview& overview, const Box& view, int width, int height, int target_width,
                         int target_height);

}  // namespace pictra::tga
