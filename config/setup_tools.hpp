// The setup tools of the `_setup` group: switches and choices the artist
// changes interactively and `wtstup` makes lasting.
#pragma once

#include "core/tool.hpp"

namespace pictra {

// The `_setup` table, registered by its group opener.
extern const ToolEntry kSetupTools[];

// `wtstup` (base table): saves the settings, asking first when DEFAULT.SET
// exists.
void wtstup(Context& ctx);

// `curfst`: switches whether the cursor shows as soon as the program waits
// for a press, and says which way it now is.
void curfst(Context& ctx);
// `defcur`: gives the custom cursor up for the standard one.
void defcur(Context& ctx);
// `beloff`: turns the beeps off silently, or on with two beeps.
void beloff(Context& ctx);
// `chgbkg`: the colour the artist picks on the picture becomes the
// background colour.
void chgbkg(Context& ctx);
// `askpth`: the data directory, typed; one that cannot take new files is
// asked for again. The old one is kept as the previous data directory.
void askpth(Context& ctx);
// `askfnt`: the fonts directory, typed.
void askfnt(Context& ctx);
// `asknam`: the picture name, typed; an answer that gives no name keeps
// the old one.
void asknam(Context& ctx);
// `askstp`: the colour step, 1 to 32.
void askstp(Context& ctx);
// `throtl`: the pause before each stroke, 0 to 10 hundredths.
void throtl(Context& ctx);
// `percent`: switches the colour readouts between percent and 0-255.
void percent(Context& ctx);
// `setext`: the four text-screen colours, each chosen with a press on a
// row of sample captions in the prompt box.
void setext(Context& ctx);
// `freeit`: asks, and on a press in the prompt box releases the memory
// held by optional material.
void freeit(Context& ctx);
// `pscale`: calibrates the tablet: its top and right edges, then a box on
// the picture over the part to use. Playback leaves the calibration alone
// and a recording holds nothing of the dialogue.
void pscale(Context& ctx);
// `cstcur`: the picture in a box of at most 41 x 41 pixels becomes the
// custom cursor, with its hot spot where the artist presses.
void cstcur(Context& ctx);
// `oldcur`: a stored cell becomes the custom cursor.
void oldcur(Context& ctx);
// `chgasp`: the pixel aspect ratio, adjusted with the pen on a test figure
// or typed; recorded as "*asp" with aspx and aspy.
void chgasp(Context& ctx);

// The raw tablet value over picture position p on an axis the pen maps
// from [p1, p2] onto [lo, hi]: (p - lo) x (p2 - p1) / (hi - lo) + p1,
// truncated.
int calibrated_raw(int p, int lo, int hi, int p1, int p2);

// The text-screen colour a press on the colour rows of `setext` picks:
// prompt-box row r (1-8 from the top) holds colours 2(r - 1) on its left
// half and 2(r - 1) + 1 on its right half; -1 for any other press.
int setext_colour(int region, int item, int column);

// The text-screen column of a pen position on the picture, as the menu hit
// test counts it.
int pen_column(Context& ctx, int x);

// Releases what optional material holds: the image-buffer scratch images
// and the last figures' point lists.
void release_optional_material(Context& ctx);

}  // namespace pictra
