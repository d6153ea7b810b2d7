/*
 * Works out each monitor pixel from a board record and the frame memory. One template walk chooses
 * between stored pixels and the test card, and the two renderers differ only in how they store
 * what it hands them. The Context functions take the record and height from BoardState, size their
 * buffer by that height and then render; the PPM text and the snapshot are built on the resulting
 * picture.
 */
#include "display/monitor.hpp"

#include <algorithm>

#include "core/context.hpp"
#include "display/board.hpp"
#include "display/video.hpp"

namespace pictra {

namespace {
constexpr std::uint32_t kMaskBit = 0x80000000u;
}

namespace {

// Walks the monitor top row first, handing each shown pixel (with its
// attribute byte cleared) to `put` with its index in that order.
template <class Put>
void render(const BoardRecord& record, int height, const std::uint32_t* frame_memory, Put put) {
  // Even a height of 0 renders one row, so the caller's buffer must hold at least 512 pixels.
  height = std::clamp(height, 1, platform::Board::kRows);
  const int source = record.control_word & (control_bit::kSourceVideo | control_bit::kSourceOverlay);
  // Live video needs both source bits; the video bit alone falls through to plain frame memory.
  const bool live = source == (control_bit::kSourceVideo | control_bit::kSourceOverlay);
  const bool overlay = source == control_bit::kSourceOverlay;
  // The code serves as a shift: at code 2 each stored pixel covers 4 x 4 screen pixels, so 512
  // columns show 128.
  const int zoom_code = (record.control_word & control_bit::kZoom) >> control_bit::kZoomShift;
  // The pan registers count pairs of columns, and pairs of rows unless a
  // single field is captured.
  const int x0 = record.pan_x * 2;
  // A pan_y of 10 starts at row 20 in capture mode 0 or 1, but at row 10 in mode 2 or 3.
  const int y0 = record.pan_y * (record.capture_mode <= 1 ? 2 : 1);
  const VideoAdjust adjust = video_adjust(record);

  for (int y = 0; y < height; ++y) {
    // Here y counts up from the bottom while output starts at the top: with height 400, y = 0
    // fills from index 399 * 512.
    std::size_t out = static_cast<std::size_t>(height - 1 - y) * kMonitorWidth;
    const int sy = y0 + (y >> zoom_code);
    // Positions past the memory read as 0, which lacks the mask bit, so they stay black in overlay
    // too.
    const std::uint32_t* row = sy >= 0 && sy < platform::Board::kRows
                                   ? frame_memory + static_cast<std::size_t>(sy) * platform::Board::kWidth
                                   : nullptr;
    for (int x = 0; x < kMonitorWidth; ++x) {
      std::uint32_t p;
      if (live) {
        // Takes screen coordinates, so zoom and pan leave the video unmoved.
        p = test_card_pixel(x, y, height, adjust);
      } else {
        const int sx = x0 + (x >> zoom_code);
        p = row && sx >= 0 && sx < platform::Board::kWidth ? row[sx] : 0;
        if (overlay && (p & kMaskBit)) p = test_card_pixel(x, y, height, adjust);
      }
      put(out++, p & 0x00FFFFFFu);
    }
  }
}

}  // namespace

void render_monitor(const BoardRecord& record, int height, const std::uint32_t* frame_memory,
                    std::uint8_t* rgb) {
  render(record, height, frame_memory, [rgb](std::size_t i, std::uint32_t p) {
    rgb[i * 3] = static_cast<std::uint8_t>(p >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(p);
  });
}

void render_monitor_xrgb(const BoardRecord& record, int height, const std::uint32_t* frame_memory,
                         std::uint32_t* out) {
  render(record, height, frame_memory, [out](std::size_t i, std::uint32_t p) { out[i] = p; });
}

int monitor_height(Context& ctx) {
  // Same clamp as in the walk, so buffers sized from this match what is written.
  return std::clamp(ctx.get<BoardState>().screen_height, 1, platform::Board::kRows);
}

void monitor_xrgb(Context& ctx, std::vector<std::uint32_t>& out, int& width, int& height) {
  width = kMonitorWidth;
  height = monitor_height(ctx);
  out.resize(static_cast<std::size_t>(width) * height);
  render_monitor_xrgb(ctx.get<BoardState>().record, height, ctx.platform.board->memory(), out.data());
}

MonitorPicture monitor_picture(Context& ctx) {
  const BoardState& st = ctx.get<BoardState>();
  MonitorPicture pic;
  pic.width = kMonitorWidth;
  pic.height = monitor_height(ctx);
  pic.rgb.resize(static_cast<std::size_t>(pic.width) * pic.height * 3);
  render_monitor(st.record, pic.height, ctx.platform.board->memory(), pic.rgb.data());
  return pic;
}

std::string monitor_ppm(Context& ctx) {
  const MonitorPicture pic = monitor_picture(ctx);
  std::string out = "P6\n" + std::to_string(pic.width) + " " + std::to_string(pic.height) + "\n255\n";
  // The explicit length keeps zero bytes in the pixel data.
  out.append(reinterpret_cast<const char*>(pic.rgb.data()), pic.rgb.size());
  return out;
}

bool write_snapshot(Context& ctx, std::string_view name) {
  platform::SaveFile save(ctx.platform.dos, name);
  if (!save) return false;
  // A failed write skips the commit.
  return save.file().write(monitor_ppm(ctx)) && save.commit();
}

}  // namespace pictra
