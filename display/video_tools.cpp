/*
 * Switches the monitor between the picture, the overlay and live video, grabs frames, paints the
 * overlay key and keeps the board's settings in a file. The tools are functions in a table that
 * open_video registers before it reads that file. They share VideoState, with the display on show
 * and the last colour values, and the board's record. Display changes go through show_display, and
 * a tool that needs live video for a while holds a DisplayFor. Settings come in through decode and
 * apply, and go out through clamp and encode.
 */
#include "display/video_tools.hpp"

#include <algorithm>
#include <string_view>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "core/startup.hpp"
#include "core/timing.hpp"
#include "core/tool.hpp"
#include "display/board.hpp"
#include "display/live_entry.hpp"
#include "display/pixels.hpp"
#include "image/store.hpp"
#include "input/cursor.hpp"
#include "input/pen.hpp"
#include "paint/colour_tools.hpp"
#include "paint/disc.hpp"
#include "paint/mask.hpp"
#include "paint/palette.hpp"
#include "paint/pens.hpp"
#include "paint/pens_tools.hpp"
#include "paint/pipeline.hpp"
#include "platform/dos.hpp"
#include "shapes/entry.hpp"
#include "ui/dialogue.hpp"
#include "ui/messages.hpp"
#include "ui/prompt_box.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

namespace {

// What the video tools can set, and so what BOARD.CFG may hold.
constexpr int kFewestLines = 100;
// The file reader, the file writer and vidvln share these limits, so a value one accepts suits the
// others. The BOARD.CFG fuzz target repeats the numbers as literals and must change with them.
constexpr int kMostLines = 241;
constexpr int kXOffsetReach = 10;
constexpr int kYOffsetReach = 18;
// The colour controls' ranges and the values a cancelled entry restores.
constexpr int kMostHue = 31;
constexpr int kMostContrast = 31;
constexpr int kMostSaturation = 7;
constexpr int kDefaultHue = 16;
constexpr int kDefaultContrast = 16;
constexpr int kDefaultSaturation = 4;
constexpr int kMostBrushSize = 30;

// Waits, in hundredths of a second.
constexpr int kGenlockSettles = 100;
constexpr int kVideoSettles = 50;

// The prompt-box rows of "~videok" and "~videoa".
constexpr int kSaveRow = 1;
// Rows count from 0 at the top, so 2 is the third row.
constexpr int kOddLinesRow = 2;

VideoState& video(Context& ctx) { return ctx.get<VideoState>(); }
BoardRecord& board(Context& ctx) { return ctx.get<BoardState>().record; }

// Moves from the display in VideoState to another and records it at the end. Asking for the
// display already on show does nothing, so the input select and contrast are not programmed again
// and there is no wait.
void show_display(Context& ctx, VideoDisplay to, bool wait) {
  VideoState& v = video(ctx);
  if (to == v.display) return;
  BoardRecord& r = board(ctx);
  if (to == VideoDisplay::kNormal) {
    board_show_frame_buffer(ctx);
    board_set_contrast(ctx, v.contrast);
    if (r.input != v.saved_input) board_set_input(ctx, v.saved_input);
    // Live video and the overlay lock to the video signal; the picture
    // alone follows the genlock toggle again.
    board_set_genlock(ctx, r.genlock);
  } else {
    // Going from live video to the overlay, or back, must not save again: input 0 is selected by
    // then, and the input in use before, say 1, would be lost.
    if (v.display == VideoDisplay::kNormal) v.saved_input = r.input;
    board_set_input(ctx, 0);
    if (to == VideoDisplay::kLive) {
      board_show_live_video(ctx);
      board_set_contrast(ctx, v.contrast);
    } else {
      board_show_overlay(ctx);
    }
    if (wait) delay(ctx, kVideoSettles);
  }
  v.display = to;
}

// A display for as long as it lives; then the one before comes back, on
// an escape too (without the wait, which may not unwind).
class DisplayFor {
 public:
  // The former display is read before the switch. When it is the same as the new one, both the
  // switch here and the one in the destructor return at once. Started from the overlay, a live
  // tool ends in the overlay, and the input saved on leaving the normal display stays kept.
  DisplayFor(Context& ctx, VideoDisplay display) : ctx_(ctx), before_(video(ctx).display) {
    set_video_display(ctx, display);
  }
  ~DisplayFor() { show_display(ctx_, before_, false); }
  DisplayFor(const DisplayFor&) = delete;
  DisplayFor& operator=(const DisplayFor&) = delete;

 private:
  Context& ctx_;
  VideoDisplay before_;
};

// The row of the prompt box pressed (0 the top), or -1 for a press
// elsewhere; the box is cleared. A played press is in the script: the pen
// is left alone.
int prompt_row(Context& ctx) {
  const bool playing = script_mode(ctx) == kPlayback;
  if (!playing) wait_release(ctx);
  const int region = read_answer(ctx);
  // The item is read before the box is cleared, and has a meaning only for a press in the prompt
  // region.
  const int row = region == kPromptRegion ? pen_event(ctx).item : -1;
  clear_prompt(ctx);
  if (!playing) wait_release(ctx);
  return row;
}

// A toggle's message, confirmed by a press in the prompt box.
bool confirmed(Context& ctx, std::string_view code) {
  show_unless_playback(ctx, {code});
  // Any row of the box confirms; only a press elsewhere, which gives -1, refuses.
  return prompt_row(ctx) >= 0;
}

// The whole frame is replaced: a shown mask's tint comes off first, or
// hiding it later would tint the new colours.
void grab(Context& ctx) {
  hide_mask_overlay(ctx);
  board_grab_frame(ctx);
  feedback(ctx);
}

// The three previews keep the value in VideoState as well as programming it, so the next entry
// starts from it. For contrast this also matters to show_display, which programs the stored value
// again when the display changes.
void preview_hue(Context& ctx, int value) {
  video(ctx).hue = value;
  board_set_hue(ctx, value);
}
void preview_saturation(Context& ctx, int value) {
  video(ctx).saturation = value;
  board_set_saturation(ctx, value);
}
void preview_contrast(Context& ctx, int value) {
  video(ctx).contrast = value;
  board_set_contrast(ctx, value);
}

// Asks for a colour value from 0 to most over live video, with the preview function applying
// values. The start is clamped, so a stored saturation of 9 would open the entry at 7. The entry
// is declared after the display and so ends before it: live video is still on while the entry
// finishes.
void adjust(Context& ctx, std::string_view prompt, ShowFn preview, int start, int cancel, int most) {
  DisplayFor live(ctx, VideoDisplay::kLive);
  LiveEntry entry(ctx, preview, std::clamp(start, 0, most), cancel);
  entry.ask(prompt, 0, most);
}

// While zoomed the board runs the normal timing; unzooming applies the
// overscan tool's choice.
void set_overscan(Context& ctx, int e_flag) {
  // The level tested is the one programmed in the board. When it is not 0, the choice goes into
  // the record alone, where vsave still finds it.
  if (ctx.get<BoardState>().programmed_level != 0) {
    board(ctx).e_flag = e_flag ? 1 : 0;
  } else {
    board_set_timing(ctx, e_flag);
  }
}

// The screen's height changes in `change`. The palette window comes off
// first (its exchange needs the rows it covers) and the picture cursor
// with it; afterwards the window and the zoom window are moved back inside.
// The pad area is the whole picture, so it follows the height by itself.
template <class Change>
void change_height(Context& ctx, Change&& change) {
  remove_pen_cursor(ctx);
  // Must be read before the window is hidden, or it could not be known whether to show it again.
  const bool shown = palette_window_shown(ctx);
  hide_palette_window(ctx);
  change();
  const Settings& s = ctx.get<Settings>();
  // The place comes from the settings, not from where the window last stood, and is set before the
  // window is shown.
  place_palette_window(ctx, PalettePlace{s.palx, s.paly});
  if (shown) show_palette_window(ctx);
  if (board_zoom_level(ctx) != 0) {
    const ZoomWindow w = board_zoom_window(ctx);
    // The zoom keeps its centre as far as the new height allows: a window from x 100 to 299 is
    // centred on 199, as the division drops the half.
    board_zoom(ctx, 0, (w.x1 + w.x2) / 2, (w.y1 + w.y2) / 2);
  }
}

void report(Context& ctx, const char* code) {
  // The prompt texts are not there yet during start-up, and the console
  // texts are gone after it.
  if (ctx.get<StartupState>().starting) {
    // A code with no text writes nothing.
    if (auto text = message_text(ctx, code, false)) ctx.platform.console->write(*text);
  } else {
    show_and_wait(ctx, {code});
  }
}

// ---- The overlay key brushes ----

constexpr std::uint32_t kMaskBit = PixelLayout::mask_bit;

// Size 1 gives radius 0 and size 30 gives 29; a size of 0 is held at radius 0 rather than going
// negative.
int dab_radius(Context& ctx) { return std::max(drawing_tool(ctx).size - 1, 0); }

// Sets the key where it is clear, whatever the mask mode: the bit with
// the mask's tint.
void key_brush_stroke(Context& ctx, const PenSample& s) {
  // The test passes pixels with the mask bit clear, and the exclusive or then sets it. Dabs of a
  // stroke overlap, and a pixel already keyed fails the test; without it a second dab would turn
  // the key off again.
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  px.target = px.screen_image;
  pipe.set_reference_colour(kMaskBit);
  pipe.set_write_colour(mask_tint(ctx));
  pipe.set_pipeline(test_code::kNoBits, op_code::kXor);
  fill_disc(px, s.x, s.y, dab_radius(ctx));
}

void key_eraser_stroke(Context& ctx, const PenSample& s) {
  // The setup supplies the pipeline state for clearing, so it must come before the disc is filled.
  clear_mask_setup(ctx);
  fill_disc(ctx.get<Pixels>(), s.x, s.y, dab_radius(ctx));
}

const DrawingToolKind kKeyBrush{"obrush", &key_brush_stroke, 1, kMostBrushSize, PenCursor::kCircle, true};
const DrawingToolKind kKeyEraser{"cobrsh", &key_eraser_stroke, 1, kMostBrushSize, PenCursor::kCircle, true};

// Reads word i, low byte first, from bytes 2i and 2i+1; the caller makes sure both exist. The cast
// to 16 signed bits gives negative offsets: F6 FF is 0xFFF6, which becomes -10.
std::int16_t word_at(std::span<const std::uint8_t> bytes, std::size_t i) {
  return static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

bool within(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

void set_video_display(Context& ctx, VideoDisplay display) { show_display(ctx, display, true); }

// ---- BOARD.CFG ----

BoardConfigRead decode_board_config(std::span<const std::uint8_t> bytes) {
  BoardConfigRead out;
  // The length comes first because the marker and the values are read without further checks, up
  // to byte 15.
  if (bytes.size() < kBoardConfigBytes) {
    out.fault = BoardConfigFault::kShort;
    return out;
  }
  if (word_at(bytes, 7) != kBoardConfigMarker) {
    out.fault = BoardConfigFault::kMarker;
    return out;
  }
  const BoardConfig c{word_at(bytes, 0), word_at(bytes, 1), word_at(bytes, 2), word_at(bytes, 3),
                      word_at(bytes, 4), word_at(bytes, 5), word_at(bytes, 6)};
  if (!within(c.r_flag, 0, 1) || !within(c.v_flag, 0, 1) || !within(c.genlock, 0, 1) ||
      !within(c.e_flag, 0, 1) || !within(c.lines_per_field, kFewestLines, kMostLines) ||
      !within(c.x_offset, -kXOffsetReach, kXOffsetReach) ||
      !within(c.y_offset, -kYOffsetReach, kYOffsetReach)) {
    // The rejected values are not handed out: on a fault the config keeps its defaults.
    out.fault = BoardConfigFault::kRange;
    return out;
  }
  out.config = c;
  return out;
}

// Writes the words in the order decode_board_config reads them, so a change to one needs the same
// change to the other. Values are not checked here; board_config_of puts them in range first.
std::array<std::uint8_t, kBoardConfigBytes> encode_board_config(const BoardConfig& c) {
  const int words[] = {c.r_flag, c.v_flag, c.lines_per_field, c.genlock, c.e_flag, c.x_offset, c.y_offset,
                       kBoardConfigMarker};
  std::array<std::uint8_t, kBoardConfigBytes> bytes{};
  for (std::size_t i = 0; i < 8; ++i) {
    // The unsigned cast wraps a negative value modulo 65536: -18 becomes 0xFFEE, stored as EE FF,
    // which word_at reads back as -18.
    const auto w = static_cast<std::uint16_t>(words[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(w & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
  }
  return bytes;
}

// A flag in the record may be any nonzero number, but the reader accepts 0 or 1, so each is
// reduced to that.
BoardConfig board_config_of(const BoardRecord& r) {
  return BoardConfig{r.r_flag != 0,
                     r.v_flag != 0,
                     std::clamp(r.lines_per_field, kFewestLines, kMostLines),
                     r.genlock != 0,
                     r.e_flag != 0,
                     std::clamp(r.x_offset, -kXOffsetReach, kXOffsetReach),
                     std::clamp(r.y_offset, -kYOffsetReach, kYOffsetReach)};
}

void apply_board_config(Context& ctx, const BoardConfig& c) {
  board_set_genlock(ctx, c.genlock);
  delay(ctx, kGenlockSettles);
  board_set_r_flag(ctx, c.r_flag);
  board_set_v_flag(ctx, c.v_flag);
  board_set_genlock(ctx, c.genlock);
  delay(ctx, kGenlockSettles);
  board_set_x_offset(ctx, c.x_offset);
  // The offset, the line count and the timing change inside one change_height, so the palette
  // window comes off and is placed again once for all of them.
  change_height(ctx, [&] {
    BoardRecord& r = board(ctx);
    r.y_offset = c.y_offset;
    r.lines_per_field = c.lines_per_field;
    delay(ctx, kVideoSettles);
    board_set_vertical_window(ctx, c.y_offset, c.lines_per_field);
    set_overscan(ctx, c.e_flag);
    board_apply_lines(ctx);
  });
}

void read_board_config(Context& ctx) {
  platform::File file = ctx.platform.dos.open(system_file(ctx, kBoardConfigFile), platform::OpenMode::kRead);
  if (!file) return;
  std::array<std::uint8_t, kBoardConfigBytes> bytes{};
  const std::size_t n = file.read(bytes.data(), bytes.size());
  // The span covers the n bytes actually read. Passing the whole zero-filled array would hide a
  // short file from the length check.
  const BoardConfigRead read = decode_board_config(std::span<const std::uint8_t>(bytes.data(), n));
  switch (read.fault) {
    case BoardConfigFault::kNone:
      apply_board_config(ctx, read.config);
      return;
    case BoardConfigFault::kShort:
      report(ctx, "~framb08");
      return;
    case BoardConfigFault::kMarker:
    case BoardConfigFault::kRange:
      report(ctx, "~framb09");
      return;
  }
}

// ---- Line doubling ----

void double_lines(Pixels& px, Image& image, Image& row, bool odd) {
  CopyEnds ends(px);
  px.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  px.copy.mirror = false;
  px.copy.source_x = 0;
  px.copy.count = image.width;
  for (int from = odd ? 1 : 0; from < image.height; from += 2) {
    const int to = from - 1;
    if (to < 0) continue;
    px.source = &image;
    px.destination = &row;
    px.copy.source_y = from;
    px.copy_span(0, 0);
    px.source = &row;
    px.destination = &image;
    // The holding image has a single row, so the source row goes back to 0 for the second copy and
    // is set again on the next pass.
    px.copy.source_y = 0;
    px.copy_span(0, to);
  }
}

// ---- The tools ----

void focus(Context& ctx) {
  DisplayFor live(ctx, VideoDisplay::kLive);
  prompt_row(ctx);
}

void fcsnap(Context& ctx) {
  DisplayFor live(ctx, VideoDisplay::kLive);
  // The press chooses the moment: live video runs until it comes, and the grab follows before the
  // former display returns.
  prompt_row(ctx);
  grab(ctx);
}

void snap(Context& ctx) {
  // Coming from another display, this waits half a second before the grab; if live video is
  // already on, the frame is grabbed at once.
  DisplayFor live(ctx, VideoDisplay::kLive);
  grab(ctx);
}

void dohue(Context& ctx) {
  adjust(ctx, "~videov", &preview_hue, video(ctx).hue, kDefaultHue, kMostHue);
}

void docont(Context& ctx) {
  adjust(ctx, "~videow", &preview_contrast, video(ctx).contrast, kDefaultContrast, kMostContrast);
}

void dosat(Context& ctx) {
  adjust(ctx, "~videox", &preview_saturation, video(ctx).saturation, kDefaultSaturation, kMostSaturation);
}

void mnuovr(Context& ctx) {
  // Live video counts as not being in the overlay, so the tool then offers to turn the overlay on.
  const bool overlay = video(ctx).display == VideoDisplay::kOverlay;
  if (confirmed(ctx, overlay ? "~videon" : "~videoo")) {
    set_video_display(ctx, overlay ? VideoDisplay::kNormal : VideoDisplay::kOverlay);
  }
}

void ovrchg(Context& ctx) {
  // No DisplayFor here: the overlay stays on after the tool, so the result can be seen. Pixels
  // change only after both the colour and the box have been given.
  set_video_display(ctx, VideoDisplay::kOverlay);
  const std::uint32_t key = pick_colour(ctx, "~videou");
  const BoxFigure box = ordered_box(enter_box(ctx));
  // Every pixel of the key colour (all 32 bits) has its bit turned over,
  // with the tint that keeps a shown mask shown.
  Pixels& px = ctx.get<Pixels>();
  Pipeline& pipe = px.pipeline();
  px.target = px.screen_image;
  pipe.set_reference_colour(key);
  pipe.set_write_colour(mask_tint(ctx));
  // The key includes the mask bit, so a key with the bit clear leaves pixels of the same colour
  // that already have it set. A changed pixel no longer equals the key.
  pipe.set_pipeline(test_code::kEqual, op_code::kXor);
  px.fill_rectangle(box.x1, box.y1, box.x2, box.y2);
  feedback(ctx);
}

void obrush(Context& ctx) { choose_drawing_tool(ctx, kKeyBrush); }
void cobrsh(Context& ctx) { choose_drawing_tool(ctx, kKeyEraser); }

void ovrscn(Context& ctx) {
  set_overscan(ctx, board(ctx).e_flag == 0);
  feedback(ctx);
}

void vsave(Context& ctx) {
  show_unless_playback(ctx, {"~videok"});
  // Another row, or a press outside the box, leaves the file alone.
  if (prompt_row(ctx) != kSaveRow) return;
  const auto bytes = encode_board_config(board_config_of(board(ctx)));
  platform::SaveFile save(ctx.platform.dos, system_file(ctx, kBoardConfigFile));
  if (!save) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  // The save counts only once both the write and the commit succeed; commit is not tried after a
  // failed write, and either failure gives the same message.
  if (!save.file().write(bytes.data(), bytes.size()) || !save.commit()) {
    show_and_wait(ctx, {"~writeb"});
    return;
  }
  feedback(ctx);
}

void vidvln(Context& ctx) {
  // The number is asked for before change_height starts, so the palette window is not taken off
  // during the question. The clamp gives the question a start within its range even if the record
  // holds another value.
  const int lines =
      ask_number(ctx, "~videoae", std::clamp(board(ctx).lines_per_field, kFewestLines, kMostLines),
                 kFewestLines, kMostLines);
  change_height(ctx, [&] { board_set_lines_per_field(ctx, lines); });
}

void vidfrm(Context& ctx) {
  const int on = board(ctx).r_flag;
  if (confirmed(ctx, on ? "~videod" : "~videoe")) board_set_r_flag(ctx, !on);
}

void vidinp(Context& ctx) {
  const int on = board(ctx).v_flag;
  if (confirmed(ctx, on ? "~videol" : "~videom")) board_set_v_flag(ctx, !on);
}

void genlock(Context& ctx) {
  const int on = board(ctx).genlock;
  if (confirmed(ctx, on ? "~videob" : "~videoc")) {
    board_set_genlock(ctx, !on);
    delay(ctx, kGenlockSettles);
  }
}

void field(Context& ctx) {
  show_unless_playback(ctx, {"~videoa"});
  // Every other answer, including a press outside the box, means the even field; there is no
  // refusal here.
  const bool odd = prompt_row(ctx) == kOddLinesRow;
  Pixels& px = ctx.get<Pixels>();
  // The holding row is made before any pixel is touched, so a lack of memory leaves the picture as
  // it was.
  ImageHandle row = ctx.get<ImageStore>().make(px.screen.width, 1);
  if (!row) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  double_lines(px, *px.screen_image, *row, odd);
  feedback(ctx);
}

void xoff(Context& ctx) {
  // With overscan timing on, the offset is refused before any question is asked.
  if (board(ctx).e_flag != 0) {
    show_and_wait(ctx, {"~videop"});
    return;
  }
  const int x = ask_number(ctx, "~videoac", std::clamp(board(ctx).x_offset, -kXOffsetReach, kXOffsetReach),
                           -kXOffsetReach, kXOffsetReach);
  board_set_x_offset(ctx, x);
}

void yoff(Context& ctx) {
  const int y = ask_number(ctx, "~videoad", std::clamp(board(ctx).y_offset, -kYOffsetReach, kYOffsetReach),
                           -kYOffsetReach, kYOffsetReach);
  // The line count is passed on unchanged, so the screen height stays the same and change_height
  // is not needed.
  board_set_vertical_window(ctx, y, board(ctx).lines_per_field);
}

void open_video(Context& ctx) {
  register_tools(ctx, kVideoTools);
  read_board_config(ctx);
}

// The null entry ends the table and must stay last: open_video passes the array where its length
// is not yet known, so the end has to be found from the entries.
const ToolEntry kVideoTools[] = {
    {focus, "focus"},   {fcsnap, "fcsnap"}, {snap, "snap"},     {dohue, "dohue"},     {dosat, "dosat"},
    {docont, "docont"}, {mnuovr, "mnuovr"}, {ovrchg, "ovrchg"}, {obrush, "obrush"},   {cobrsh, "cobrsh"},
    {mskclr, "ovrclr"}, {ovrscn, "ovrscn"}, {vsave, "vsave"},   {vidvln, "vidvln"},   {vidfrm, "vidfrm"},
    {vidinp, "vidinp"}, {genlock, "genlock"}, {field, "field"}, {xoff, "xoff"},       {yoff, "yoff"},
    {nullptr, ""},
};

}  // namespace pictra
