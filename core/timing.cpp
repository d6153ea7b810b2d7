#include "core/timing.hpp"

#include <string>

#include "core/context.hpp"
#include "core/startup.hpp"

namespace pictra {

namespace {
constexpr int kMinute = 6000;  // hundredths
int within_minute(platform::Clock& clock) {
  const std::int32_t t = clock.hundredths();
  const int r = static_cast<int>(t % kMinute);
  return r < 0 ? r + kMinute : r;
}
struct TimeLimit {
  bool armed = false;
  std::int32_t last = 0;
  std::int64_t elapsed = 0;  // hundredths
};

}  // namespace

void start_time_limit(Context& ctx) {
  if (!ctx.options.headless || ctx.options.max_seconds <= 0) return;
  TimeLimit& limit = ctx.get<TimeLimit>();
  limit.armed = true;
  limit.last = ctx.platform.clock->hundredths();
  limit.elapsed = 0;
}

void keep_time(Context& ctx) {
  const std::int32_t now = ctx.platform.clock->hundredths();
  ctx.platform.board->tick_file(now);
  if (!ctx.has<TimeLimit>()) return;
  TimeLimit& limit = ctx.get<TimeLimit>();
  if (!limit.armed) return;
  std::int32_t step = now - limit.last;
  if (step < 0) step += platform::kHundredthsPerDay;  // past midnight
  limit.last = now;
  limit.elapsed += step;
  if (limit.elapsed < static_cast<std::int64_t>(ctx.options.max_seconds) * 100) return;
  // Once: the way out may wait too.
  limit.armed = false;
  ctx.platform.console->write("Stopped after " + std::to_string(ctx.options.max_seconds) +
                              " seconds of playback (--max-seconds).\n");
  shutdown(ctx, kTimeLimitExit);
}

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
    keep_time(ctx);
  }
}

void beep(Context& ctx, int divisor) {
  ctx.platform.speaker->tone(divisor, 1);
  delay(ctx, 1);
}

}  // namespace pictra
