// The video group (`_video`): live video and the overlay, grabbing a frame,
// the decoder's hue, saturation and contrast, the overlay key painted into
// the mask bit, the board's R, V and genlock flags, overscan timing, the
// picture's place on the monitor and its lines per field, line doubling of
// a grabbed field, and the board settings kept in BOARD.CFG in the system
// directory, which the group's opener reads.
//
// The overlay shows live video where a pixel has the mask bit, so the
// overlay tools set and clear that bit with the mask tools' tint
// (paint/mask.hpp): while the mask is shown they tint as the mask tools do,
// and hiding the mask leaves every pixel's colour as it was.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pictra {

class Context;
class Pixels;
struct BoardRecord;
struct Image;
struct ToolEntry;

extern const ToolEntry kVideoTools[];

// What the monitor shows.
enum class VideoDisplay { kNormal = 0, kOverlay = 1, kLive = 2 };

struct VideoState {
  VideoDisplay display = VideoDisplay::kNormal;
  // The input select kept while live video or the overlay shows input 0.
  int saved_input = 0;
  // The values last chosen with the colour controls.
  int hue = 16;
  int saturation = 4;
  int contrast = 16;
};

// Switches the monitor. Leaving the normal display keeps the input select
// and selects input 0; live video also reapplies the contrast last chosen;
// back to normal, that contrast is reapplied, the input select comes back
// when it changed and genlock follows its toggle again. Switching into
// live video or the overlay waits half a second.
void set_video_display(Context& ctx, VideoDisplay display);

// ---- BOARD.CFG ----
//
// 16 bytes, eight little-endian 16-bit words:
//
//   offset  content                     accepted
//   0       R flag                      0, 1
//   2       V flag                      0, 1
//   4       lines per field             100 .. 241
//   6       genlock                     0, 1
//   8       overscan timing (E flag)    0, 1
//   10      X offset (signed)           -10 .. 10
//   12      Y offset (signed)           -18 .. 18
//   14      84 ('T'): a settings file
//
// Bytes after the sixteenth are not read.

inline constexpr const char* kBoardConfigFile = "BOARD.CFG";
inline constexpr std::size_t kBoardConfigBytes = 16;
inline constexpr int kBoardConfigMarker = 84;

struct BoardConfig {
  int r_flag = 0;
  int v_flag = 0;
  int lines_per_field = 200;
  int genlock = 0;
  int e_flag = 0;
  int x_offset = 0;
  int y_offset = 0;
  friend bool operator==(const BoardConfig&, const BoardConfig&) = default;
};

enum class BoardConfigFault {
  kNone,
  kShort,   // fewer than 16 bytes: "~framb08"
  kMarker,  // no marker: "~framb09"
  kRange,   // a value the video tools could not have set: "~framb09"
};

struct BoardConfigRead {
  BoardConfigFault fault = BoardConfigFault::kNone;
  BoardConfig config;
};

BoardConfigRead decode_board_config(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, kBoardConfigBytes> encode_board_config(const BoardConfig& config);
// The settings of a board record as the file keeps them, each clamped into
// the range the reader accepts (TARGASET may give the record values the
// video tools cannot set), so that a file written always reads back.
BoardConfig board_config_of(const BoardRecord& record);

// Programs a configuration in the board's order: genlock and a second's
// wait, the R and V flags, genlock again and a second's wait, the X
// offset, then the Y offset and lines per field with a half second's wait
// before the vertical window, the overscan timing, the line-start register
// and the screen height; the palette window and the zoom window are moved
// back inside a screen that became lower.
void apply_board_config(Context& ctx, const BoardConfig& config);

// Reads BOARD.CFG and applies it. A missing file changes nothing and says
// nothing; a short or wrong one is reported (on the console during
// start-up, in the prompt box afterwards) and changes nothing.
void read_board_config(Context& ctx);

// ---- Line doubling ----

// Copies each row of one field onto the row below it (row 0 is the bottom
// row): with `odd` the rows 1, 3, 5, ..., otherwise 0, 2, 4, ... A copy
// is made only when both rows lie in the image, so row 0 of the even field
// has nowhere to go. `row` holds one row on the way (at least as wide as
// the image). The pipeline is left as the plain copy.
void double_lines(Pixels& px, Image& image, Image& row, bool odd);

// ---- The tools ----

void focus(Context& ctx);
void fcsnap(Context& ctx);
void snap(Context& ctx);
void dohue(Context& ctx);
void dosat(Context& ctx);
void docont(Context& ctx);
void mnuovr(Context& ctx);
void ovrchg(Context& ctx);
void obrush(Context& ctx);
void cobrsh(Context& ctx);
void ovrscn(Context& ctx);
void vsave(Context& ctx);
void vidvln(Context& ctx);
void vidfrm(Context& ctx);
void vidinp(Context& ctx);
void genlock(Context& ctx);
void field(Context& ctx);
void xoff(Context& ctx);
void yoff(Context& ctx);
// `ovrclr` is the mask tools' `mskclr`.

// The group's opener: registers the table and reads BOARD.CFG.
void open_video(Context& ctx);

}  // namespace pictra
