// The script tools of the `_anim` group: start and end a recording, play a
// script, loops, stops, pauses and notes. Each looks at the script mode
// first: most of them only record themselves while recording and act
// while a script plays.
#pragma once

#include "core/tool.hpp"

namespace pictra {

void stanim(Context& ctx);  // start recording
void endanm(Context& ctx);  // end the recording, or the played script
void anplay(Context& ctx);  // play a script
void anmlup(Context& ctx);  // loop start
void anmelp(Context& ctx);  // loop end
void anmstp(Context& ctx);  // playback waits for a press
void anmpse(Context& ctx);  // timed pause, with messages
void anmsgp(Context& ctx);  // timed pause, silent
void anmmsg(Context& ctx);  // a note shown on playback

}  // namespace pictra
