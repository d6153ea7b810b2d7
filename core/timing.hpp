// Waits timed by the time of day, and the speaker.
#pragma once

namespace pictra {

class Context;

// Waits until n hundredths of a second of wall-clock time have passed.
void delay(Context& ctx, int n);

// Called between steps of the run (each pen read, each script line, each
// wait): gives the frame memory file its chance to take the changed
// picture, and ends a headless run whose --max-seconds are used up.
void keep_time(Context& ctx);
// Starts the count of --max-seconds (at the end of start-up).
void start_time_limit(Context& ctx);

// The exit status of a run ended by --max-seconds.
constexpr int kTimeLimitExit = 124;

// Sounds the speaker at the timer divisor (1 193 182 Hz / divisor) for one
// hundredth of a second.
void beep(Context& ctx, int divisor);

}  // namespace pictra
