// Stand-in for the tablet, pen and keyboard layer (see core/standins.hpp).
#include "config/settings.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "display/pixels.hpp"
#include "ui/messages.hpp"

namespace pictra {

namespace {

// Drives the pen through one parameter block and turns its raw reports into screen positions and
// presses. tablet_start has to succeed before read_pen gets anything useful from a driver.
// read_pen leaves the scaled position in StandinPen, and wait_press calls it in a loop, with
// poll_keyboard between reads, until it can copy a press into the PenEvent. raw_for_picture runs
// the same scaling backwards, from picture point to raw value.
platform::TabletDriver* driver(Context& ctx) {
  if (ctx.platform.tablet_override) return ctx.platform.tablet_override.get();
  return ctx.platform.mouse;
}

constexpr std::int16_t kAbortRequest = 23;
constexpr std::uint8_t kCtrlX = 0x18;

}  // namespace

void tablet_start(Context& ctx) {
  auto& pen = ctx.get<StandinPen>();
  platform::TabletDriver* d = driver(ctx);
  if (d == nullptr) {
    note_standin(ctx, "no tablet driver: the pen reads nothing");
    return;
  }
  pen.block[0] = 2;
  pen.block[1] = -1;  // no port set-up
  if (d->call(pen.block) == 0) startup_failure(ctx, "~bitpd05");
  // Slot 0 selects the driver's action: 2 above to start, 0 for the reads, 4 in tablet_close.
  pen.block[0] = 0;
  pen.open = true;
  note_standin(ctx, "driver opened, default calibration, no gestures");
}

void tablet_close(Context& ctx) {
  auto& pen = ctx.get<StandinPen>();
  platform::TabletDriver* d = driver(ctx);
  if (d == nullptr || !pen.open) return;
  pen.block[0] = 4;
  d->call(pen.block);
  pen.open = false;
}

int read_pen(Context& ctx) {
  auto& pen = ctx.get<StandinPen>();
  platform::TabletDriver* d = driver(ctx);
  if (d == nullptr) {
    // No driver: a headless run has no input at all; a window waits for
    // its keys (closing it types Ctrl-X).
    if (ctx.options.headless && ctx.platform.on_input_exhausted) ctx.platform.on_input_exhausted();
    ctx.platform.clock->sleep(1);
    return 0;
  }
  pen.block[0] = 0;
  // Cleared before each call, so an abort request seen afterwards comes from this call.
  pen.block[4] = 0;
  pen.block[6] = 0;
  const int status = d->call(pen.block);
  if (pen.block[6] == kAbortRequest) {
    // Cleared before escape, so the request does not linger in the block if escape never returns
    // here.
    pen.block[6] = 0;
    escape(ctx);
  }
  if (status != 0) {
    const Settings& s = ctx.get<Settings>();
    const Image& screen = ctx.get<Pixels>().screen;
    const int w = screen.width - 1;
    const int h = screen.height - 1;
    // The product is taken in 64 bits, then divided. With padx1 0, padx2 1000 and a screen 641
    // wide, raw 500 gives 500 x 640 / 1000 = 320. A status of 0 skips this and keeps the last
    // position.
    pen.x = div32(static_cast<std::int64_t>(pen.block[1] - s.padx1) * w, s.padx2 - s.padx1);
    pen.y = div32(static_cast<std::int64_t>(pen.block[2] - s.pady1) * h, s.pady2 - s.pady1);
    pen.pressure = pen.block[3];
  }
  return status;
}

void poll_keyboard(Context& ctx) {
  auto key = ctx.platform.keyboard.take();
  if (!key) return;
  if (*key == platform::Keyboard::kEsc) {
    escape(ctx);
  } else if ((*key & 0xFF) == kCtrlX) {
    shutdown(ctx, 0);
  }
  // Every other key (Ctrl-C among them) does nothing here.
}

int wait_press(Context& ctx) {
  auto& pen = ctx.get<StandinPen>();
  PenEvent& event = pen_event(ctx);
  event.lifted = false;
  event.hovered = false;
  for (;;) {
    const int status = read_pen(ctx);
    if (status == kPenPressed) break;
    // Both flags gather what was seen before the press: statuses 0, 1, then pressed leave both
    // true, while a pen already down at the first read leaves both false.
    if (status == 0) event.lifted = true;
    if (status == 1) event.hovered = true;
    poll_keyboard(ctx);
    // This -1 equals the result of a press in picture mode, and the event keeps its old position;
    // break_flag tells the two apart.
    if (ctx.get<ScriptState>().break_flag) return -1;
  }
  poll_keyboard(ctx);
  event.x = pen.x;
  event.y = pen.y;
  event.pressure = pen.pressure;
  if (pen.picture_mode) {
    event.region = -1;
    event.item = -1;
    return -1;
  }
  event.region = 100;
  event.item = 100;
  return 100;
}

void clamp_pen_into_picture(Context& ctx) {
  auto& pen = ctx.get<StandinPen>();
  const Image& screen = ctx.get<Pixels>().screen;
  const int w = screen.width;
  const int h = screen.height;
  if (pen.x > w) pen.x = w - 10;
  if (pen.x < 0) pen.x = 10;
  if (pen.y > h) pen.y = h - 10;
  if (pen.y < 0) pen.y = 10;
}

void remove_pen_cursor(Context&) {}

platform::ProgramView::PenMapping pen_mapping(Context& ctx) {
  const Image& screen = ctx.get<Pixels>().screen;
  platform::ProgramView::PenMapping m;
  m.picture_mode = ctx.get<StandinPen>().picture_mode;
  m.x0 = 0;
  m.y0 = 0;
  m.x1 = screen.width - 1;
  m.y1 = screen.height - 1;
  m.picture_width = screen.width;
  m.picture_height = screen.height;
  return m;
}

namespace {
// The smallest raw value that the truncating map takes to p or beyond:
// raw = low + ceil(p x span / extent), rounded toward minus infinity for
// points left of or below the window.
int inverse(int p, int low, int high, int extent) {
  const std::int64_t span = high - low;
  // A screen one pixel wide or high has extent 0; returning low avoids dividing by it.
  if (extent <= 0 || span == 0) return low;
  const std::int64_t num = static_cast<std::int64_t>(p) * span;
  std::int64_t q = num / extent;
  // Division drops the fraction, so a positive quotient with a remainder goes up by one. For p 1,
  // span 1000 and extent 639, q goes from 1 to 2: raw 2 maps back to 1, raw 1 only to 0.
  if (num % extent != 0 && (num > 0) == (extent > 0)) ++q;
  return static_cast<int>(low + q);
}
}  // namespace

void raw_for_picture(Context& ctx, int x, int y, int& raw_x, int& raw_y) {
  const Settings& s = ctx.get<Settings>();
  const Image& screen = ctx.get<Pixels>().screen;
  raw_x = inverse(x, s.padx1, s.padx2, screen.width - 1);
  raw_y = inverse(y, s.pady1, s.pady2, screen.height - 1);
}

}  // namespace pictra
