// The `_fonts` group's tools. So far the look panel `fntlook`, which sets
// the look settings every outline is painted with (outline/render.hpp).
//
// The panel is the prompt text "~fontah": rows 2-6 name the settings and
// carry their values from column 27, row 8 closes it. A press on a row
// changes its value; the typed shadow offset is read as two numbers with a
// comma or blanks between them, one number changing only x. Recording
// writes the six values once the panel closes ("\n*PolyLook %d %d %d %d %d
// %d": outline mode, interior mode, shadow, offset x and y, aliasing);
// playback reads them and shows nothing.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace pictra {

class Context;

// The typed shadow offset: (x, y), or x alone; nothing when no number
// leads the text.
struct TypedOffset {
  int x = 0;
  std::optional<int> y;
};
std::optional<TypedOffset> parse_shadow_offset(std::string_view typed);

void fntlook(Context& ctx);

}  // namespace pictra
