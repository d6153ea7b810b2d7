// The status-line tools: the mode selectors of the mode area and the
// setters of the values the status line shows.
//
// A selector (setpif mask mode, setdmd draw mode, setmmd move mode) gives
// the mode area over to its list and waits for a press on a listed line;
// while a script is recorded the choice follows as "\n%d ", and playback
// reads that number back (one not in the list is a script error). The
// presses are read with the pen's own wait and the hit test, not with the
// main loop's wait for a hit, which would run the status tools again.
//
// The number setters (xparin transparency, depthin depth, stsize the
// current tool's size) ask by number entry, which records and plays its own
// tag; the item follows the value while it is dragged or typed, and an
// escape puts the value it started with back.
#pragma once

#include "core/tool.hpp"
#include "display/status_line_items.hpp"

namespace pictra {

class Context;

void setpif(Context& ctx);
void setdmd(Context& ctx);
void setmmd(Context& ctx);
void select_mode(Context& ctx, ModeKind kind);
void xparin(Context& ctx);
void depthin(Context& ctx);
void stsize(Context& ctx);

// The settings' way in: each stores its value and shows it.
void set_mask_mode(Context& ctx, int code);
void set_draw_mode(Context& ctx, int code);
void set_move_mode(Context& ctx, int code);
void set_percent(Context& ctx, bool on);  // and the colour readout follows

// The status line's and colour tools that are built, in the order of the
// status-field table (the others are not built yet); ends with a null
// handler.
extern const ToolEntry kStatusLineTools[];

}  // namespace pictra
