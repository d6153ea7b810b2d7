#include "core/timing.hpp"

#include "core/context.hpp"

namespace pictra {

namespace {
constexpr int kMinute = 6000;  // hundredths
int within_minute(platform::Clock& clock) {
  const std::int32_t t = clock.hundredths();
  const int r = static_cast<int>(t % kMinute);
  return r < 0 ? r + kMinute : r;
}
}  // namespace

void delay(Context& ctx, int n) {
  // The time of day is compared within the minute, a negative difference
  // counting as a wrap. The elapsed time is summed reading by reading, so a
  // wait of a minute or more ends too; each sleep stays well under a minute
  // so that no wrap is missed.
  platform::Clock& clock = *ctx.platform.clock;
  int last = within_minute(clock);
  long elapsed = 0;
  while (elapsed < n) {
    const long left = n - elapsed;
    clock.sleep(static_cast<int>(left < 3000 ? left : 3000));
    const int now = within_minute(clock);
    int step = now - last;
    if (step < 0) step += kMinute;
    elapsed += step;
    last = now;
  }
}

void beep(Context& ctx, int divisor) {
  ctx.platform.speaker->tone(divisor, 1);
  delay(ctx, 1);
}

}  // namespace pictra
