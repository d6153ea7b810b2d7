// What the board's monitor shows, worked out from the board alone: the
// frame memory, the display source chosen in the control word (frame
// buffer, live video, or the overlay where pixels with the mask bit show
// the video), the hardware zoom factor and the pan position. The window
// front end and --snapshot read the picture through this.
//
// The picture is 512 columns by the screen height (twice the lines per
// field), as 3 bytes (red, green, blue) per pixel, the top row first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pictra {

class Context;
struct BoardRecord;

struct MonitorPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width x height x 3, the top row first
};

constexpr int kMonitorWidth = 512;

// Renders the monitor for a board record over a 512 x 512 frame memory
// (row 0 at the bottom) into `rgb`, which holds 512 x height x 3 bytes.
// The height is clamped to 1 .. 512.
void render_monitor(const BoardRecord& record, int height, const std::uint32_t* frame_memory,
                    std::uint8_t* rgb);

// The same as 0x00RRGGBB pixels, top row first (512 x height).
void render_monitor_xrgb(const BoardRecord& record, int height, const std::uint32_t* frame_memory,
                         std::uint32_t* out);

// The monitor's height in rows: the screen height the board set up.
int monitor_height(Context& ctx);

// The monitor of this run, at the screen height the board set up.
MonitorPicture monitor_picture(Context& ctx);

// The monitor of this run as 0x00RRGGBB pixels, top row first, for the
// window front end (the shape of its program view's monitor call).
void monitor_xrgb(Context& ctx, std::vector<std::uint32_t>& out, int& width, int& height);

// The monitor as a binary PPM file.
std::string monitor_ppm(Context& ctx);

// Writes the monitor as a binary PPM file to a host or DOS-style name,
// replacing the file only when the whole picture was written.
bool write_snapshot(Context& ctx, std::string_view name);

}  // namespace pictra
