// Waits timed by the time of day, and the speaker.
#pragma once

namespace pictra {

class Context;

// Waits until n hundredths of a second of wall-clock time have passed.
void delay(Context& ctx, int n);

// Sounds the speaker at the timer divisor (1 193 182 Hz / divisor) for one
// hundredth of a second.
void beep(Context& ctx, int divisor);

}  // namespace pictra
