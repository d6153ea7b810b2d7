// The image transforms' shared dialogue: the direction code, chosen by
// dragging a line on the picture (the mirror direction of the reflection,
// the light of the emboss filters).
#pragma once

#include <string_view>

namespace pictra {

class Context;

// The code of a drag of dx columns and dy rows, dx already converted by the
// pixel aspect ratio: 1 rightwards, 4 leftwards, 2 upwards (dy > 0), 8
// downwards, 3 up and right, 6 up and left, 9 down and right, 12 down and
// left; 0 for a drag of |dx| + |dy| <= 9, which does not count. A drag is
// horizontal when 3 |dy| < |dx|, vertical when 3 |dx| < |dy|, else
// diagonal.
int direction_code(int dx, int dy);

// The direction picker: shows `prompt` (nothing in playback), waits for a
// press in the picture and shows a line from it to the pen in complement
// mode while the pen is held; on release the horizontal extent is
// converted by the aspect ratio (x aspy / aspx) and a drag too short for a
// code is dragged again. Recorded as " *rf %d " with the code; playback
// reads that tag, and any other tag or a number that is not a code is a
// script error.
int pick_direction(Context& ctx, std::string_view prompt);

}  // namespace pictra
