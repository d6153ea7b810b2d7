// The frame-buffer board: finding it, programming its registers, and the
// display controls the video tools and the zoom keys use (zoom and pan,
// frame buffer or live video or overlay, grabbing a frame, the colour,
// timing and position adjustments).
//
// Every register write goes to the I/O ports at the board's base, and the
// board record keeps the last value of each, as the program reads nothing
// back. This machine has no board behind the ports: the stand-in's register
// file and the port log take the writes, the retrace wait returns at once,
// and what the monitor would show is computed from the record and the frame
// memory (display/monitor.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pictra {

class Context;

// Register offsets from the board's I/O base.
namespace board_port {
constexpr std::uint16_t kBorder0 = 0x000;    // 16 bits: border words
constexpr std::uint16_t kBorder1 = 0x002;
constexpr std::uint16_t kMode = 0x400;       // 8 bits: bit 0 (cleared on 32-bit boards),
                                             // 1-5 contrast, 6 R flag, 7 V flag
constexpr std::uint16_t kVideoData = 0x401;  // video controller index and data
constexpr std::uint16_t kColour = 0x402;     // 8 bits: 0-4 hue, 5-7 saturation
constexpr std::uint16_t kLineStart = 0x403;  // 256 - lines per field, or the pan start
constexpr std::uint16_t kBankWord = 0x800;   // 16 bits
constexpr std::uint16_t kBank = 0x802;       // 8 bits: frame memory row / 16
constexpr std::uint16_t kControl = 0xC00;    // 16 bits written; reads the video status
constexpr std::uint16_t kField = 0xC02;      // bit 0: the field being displayed
}  // namespace board_port

// Bits of the control word.
namespace control_bit {
constexpr std::uint16_t kStart = 0x0001;
constexpr std::uint16_t kInputDetail = 0x0004;
constexpr std::uint16_t kVideoSelect = 0x0040;  // clear: index, set: data
constexpr std::uint16_t kVideoNinth = 0x0080;   // bit 8 of a video controller value
constexpr std::uint16_t kPanHigh = 0x0300;      // horizontal pan / 64
constexpr int kPanHighShift = 8;
constexpr std::uint16_t kZoom = 0x0C00;         // zoom code: factor 1, 2, 4, 8
constexpr int kZoomShift = 10;
constexpr std::uint16_t kSourceVideo = 0x1000;  // with kSourceOverlay: live video
constexpr std::uint16_t kSourceOverlay = 0x2000;
constexpr std::uint16_t kGrab = 0x4000;
constexpr std::uint16_t kGenlock = 0x8000;
}  // namespace control_bit

// The shadow of everything written to the board, and the settings it was
// programmed from.
struct BoardRecord {
  std::uint16_t memory_segment = 0xA000;
  std::uint16_t io_base = 0x220;
  int bytes_per_pixel = 0;
  int rows_per_bank = 0;
  int bits_per_pixel = 0;
  int words_per_pixel = 0;
  std::uint16_t control_word = 0;
  std::uint16_t bank_word = 0;
  int capture_mode = 0;  // 0, 1: grab a whole frame; 2, 3: one field (even, odd)
  std::uint8_t mode_register = 0;
  std::uint8_t colour_register = 0;
  std::array<std::uint16_t, 2> border_words{};
  std::uint8_t line_start_register = 0;  // I/O base + 0x403
  int pan_x = 0;
  int pan_y = 0;
  int type = -1;  // 8, 16, 24, 32, -8 (the 8-bit board with extra registers); -1 not known
  int x_offset = 0;        // -10 .. 10
  int y_offset = 0;
  int lines_per_field = 200;  // 1 .. 241
  int input = 0;              // 0 .. 3
  int genlock = 0;
  int contrast = 16;    // 0 .. 31
  int hue = 16;         // 0 .. 31
  int saturation = 4;   // 0 .. 7
  int r_flag = 0;
  int v_flag = 0;
  int e_flag = 0;       // the overscan timing
  // Settings of the -8 board, kept from TARGASET (its registers are its own).
  int first_adjustment = 50;
  int second_adjustment = 50;
  int l_flag = 0;
  int l_value = 3;
  std::array<std::uint16_t, 32> video_controller{};  // by register number
  friend bool operator==(const BoardRecord&, const BoardRecord&) = default;
};

constexpr bool is_board_type(int t) { return t == 8 || t == 16 || t == 24 || t == 32 || t == -8; }

struct BoardAddresses {
  std::uint16_t memory_segment;
  std::uint16_t io_base;
};

// The addresses the TARGA variable names: each '2', '3', '4' adds 0x4000,
// 0x2000, 0x1000 to segment 0x8000, each '5' to '8' adds 0x80 ... 0x10 to
// base 0x200; other characters are ignored.
BoardAddresses parse_targa(std::string_view value);

// Applies the letters of the TARGASET variable to the record (contrast,
// hue, lines per field and the rest); unknown letters and other characters
// are skipped, values out of a letter's range are clamped or ignored.
void parse_targaset(std::string_view value, BoardRecord& record);

// The visible part of the screen while zoomed, in screen pixels (row 0 at
// the bottom), corners inclusive.
struct ZoomWindow {
  int x1;
  int y1;
  int x2;
  int y2;
  friend bool operator==(const ZoomWindow&, const ZoomWindow&) = default;
};

struct BoardState {
  explicit BoardState(Context& ctx);
  ~BoardState();
  BoardState(const BoardState&) = delete;
  BoardState& operator=(const BoardState&) = delete;

  BoardRecord record;
  // The height the board gives the screen image: twice the lines per
  // field once set up (480 before).
  int screen_height = 480;
  // The bank register of the screen image's locator (I/O base + 0x802).
  std::uint16_t bank_port = 0x220 + board_port::kBank;

  int zoom_level = 0;       // 0 .. 3: factor 1, 2, 4, 8
  int programmed_level = 0; // the level last programmed into the board
  ZoomWindow window{0, 0, 511, 479};

  // Where the stand-in board answers on the I/O ports (-1: nowhere), and
  // whether this run put the frame memory into a file; both are undone
  // when the run ends, however it ends.
  int attached_base = -1;
  bool frame_file_open = false;

 private:
  Context& ctx_;
};

// Start-up: keeps the frame memory in its file when the run has one, sets
// the board up for a 32-bit board, and on success writes the border words,
// takes the bank register and gives the screen its height. Returns the
// set-up's result; on -1 the caller prints "~framb12" and goes on.
int board_startup(Context& ctx);

// Board set-up for a requested type (8, 16, 24, 32 or -8; anything else
// lets TARGASET or the board decide): 0 when the board answers, -1 when
// the retrace wait ran out.
int board_setup(Context& ctx, int requested_type);

// Shutdown: takes the board off the I/O ports and closes the frame memory
// file (the picture stays in the board's memory and in the file).
void board_release(Context& ctx);

// The frame memory file this run keeps the picture in: the one named with
// --frame-file, else for a windowed run the one in the user's state
// directory; empty for fresh memory.
std::string frame_file_for_run(const Context& ctx);
// Puts the frame memory into the run's file (see above); a file that
// cannot serve is reported on the console and the memory stays fresh.
void open_frame_memory(Context& ctx);

// Waits for the vertical retrace: 0, or -1 when the board never shows one.
int board_wait_retrace(Context& ctx);

// The setters: each updates the record and the board's registers.
void board_set_contrast(Context& ctx, int contrast);      // 0 .. 31
void board_set_hue(Context& ctx, int hue);                // 0 .. 31
void board_set_saturation(Context& ctx, int saturation);  // 0 .. 7
void board_set_genlock(Context& ctx, int on);
void board_set_input(Context& ctx, int input);            // 0 .. 3
void board_set_r_flag(Context& ctx, int on);
void board_set_v_flag(Context& ctx, int on);
void board_set_timing(Context& ctx, int e_flag);          // the overscan timing
void board_set_x_offset(Context& ctx, int x_offset);      // -10 .. 10
// The vertical window from a Y offset and lines per field (1 .. 241); the
// Y offset is moved back when the window would leave the monitor.
void board_set_vertical_window(Context& ctx, int y_offset, int lines_per_field);
// New lines per field (1 .. 241): the vertical window, the line-start
// register and the screen height (twice the lines) follow.
void board_set_lines_per_field(Context& ctx, int lines_per_field);
// The line-start register (256 - lines per field) and the screen height
// (twice the lines) from the record's lines per field.
void board_apply_lines(Context& ctx);
// One video controller register, through the index and data port.
void board_write_video_controller(Context& ctx, int reg, int value);

// Display modes.
void board_show_frame_buffer(Context& ctx);
void board_show_live_video(Context& ctx);
void board_show_overlay(Context& ctx);
// Grabs a video frame (or one field, by the capture mode) into the frame
// memory.
void board_grab_frame(Context& ctx);

// Zooms by delta levels (F9: +1, F10: -1, F8: 0 recentres) around a centre
// in screen pixels; the level stays within 0 .. 3.
void board_zoom(Context& ctx, int delta, int centre_x, int centre_y);
// Back to factor 1 and the whole screen.
void board_unzoom(Context& ctx);
// Hardware pan to a screen position (the window's bottom-left corner).
void board_pan(Context& ctx, int x, int y);

ZoomWindow board_zoom_window(Context& ctx);
int board_zoom_level(Context& ctx);
int board_screen_height(Context& ctx);

// Fills the whole screen with a colour.
void clear_screen(Context& ctx, std::uint32_t colour);

}  // namespace pictra
