// Setting the current colours: what the settings, the colour tools and the
// palette window call. Each setter stores the colour and shows it (the
// current colour in the colour readout, the others on their swatches).
//
// The colour tools pick a colour and make it one of the five. A pick is
// recorded as "\n*col %ld " (the colour as a signed 32-bit value) and read
// back from that tag, signed or unsigned.
#pragma once

#include <cstdint>
#include <string_view>

#include "paint/colour.hpp"

namespace pictra {

class Context;

// The current colour, shown in the readout. Ends any hue lock: the colour
// comes from outside the hue edits.
void set_current_colour(Context& ctx, std::uint32_t colour);
// The test colour; it is also the mask tests' reference unless the mask
// mode tests the mask bit (codes 8 and 10).
void set_test_colour(Context& ctx, std::uint32_t colour);
// The background colour, also the off-image colour of the pixel state.
void set_background_colour(Context& ctx, std::uint32_t colour);
void set_outline_colour(Context& ctx, std::uint32_t colour);
void set_shadow_colour(Context& ctx, std::uint32_t colour);
// Any of the five.
void set_colour(Context& ctx, ColourSlot slot, std::uint32_t colour);

// The colour-space setting (any value; others than 1 and 2 show RGB); the
// readout is shown again in the new space.
void set_colour_space(Context& ctx, int setting);

// The palette's component edits on the current colour, in the current
// space, shown in the readout (mask bit kept). Stepping leaves the colour
// as it was when no step changes it; setting a figure returns false when
// the edit is refused (the hue while s or v is 0, the saturation while v
// is 0).
void step_current_component(Context& ctx, int component, int step);
bool set_current_figure(Context& ctx, int component, int figure);

// Asks the artist for a colour with the prompt (a code, or "" for a blank
// prompt) and "~color", showing the palette window: the pixel pressed in
// the picture, with its mask and guide bits, or the colour of a palette
// cell (the mixing area, a colour swatch, the run strip). A picture pixel
// is recorded as "\n*col %ld ", a cell as "\n*anmb %d %d " with its place
// from the window's bottom-left corner; playback reads either, a cell's
// colour from the palette as it is then. Any other tag is a script error.
// Ctrl-A's break flag makes the pick give up through the escape action.
std::uint32_t pick_colour(Context& ctx, std::string_view prompt);
// The same question without a tag written, for tools that record the
// colour in a form of their own.
std::uint32_t ask_colour(Context& ctx, std::string_view prompt);

// The colour tools: pick a colour and make it the current ("~stath"),
// test, background, outline or shadow colour.
void usrcol(Context& ctx);
void tstcol(Context& ctx);
void bkgcol(Context& ctx);
void olcol(Context& ctx);
void shdcol(Context& ctx);
// Skips a word and a number of the playing script (the number entry that
// a component bar recorded after "ignore"); fewer is a script error.
// Outside playback it does nothing.
void ignore(Context& ctx);

}  // namespace pictra
