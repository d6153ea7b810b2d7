// The small waits and signals every tool uses around the pen.
#pragma once

namespace pictra {

class Context;

// Marks the pen position on the picture briefly and, with the bell on,
// beeps with divisor 1000 in between. Nothing during script playback.
void feedback(Context& ctx);

// Reads pen samples until the tip is no longer pressed.
void wait_release(Context& ctx);

// feedback() then wait_release().
void feedback_and_release(Context& ctx);

// Waits for a press and returns its region code (the item, position and
// flags are in the pen event). Presses on the status fields run their
// tools and presses on the palette window go to it; neither reaches the
// caller. Returns -1 at once when the keyboard break flag is set.
int wait_hit(Context& ctx);

// The status-field tool names: a press on row r of the first status column
// runs entry r, of the second entry 8 + r.
const char* status_field_name(int region, int row);

}  // namespace pictra
