/*
 * Reads and writes the palette window's picture as a TGA file, fills its mixing area, moves the
 * window and copies a box of the picture into the mixing area. The window's pixels sit either on
 * the screen or in its image, so the order of hiding, reading and showing matters here: saving and
 * taking a swatch both read their pixels with the window hidden. A load builds a new image first
 * and swaps it in only when it is complete.
 */
#include "paint/palette_tools.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "display/status_line.hpp"
#include "display/pixels.hpp"
#include "image/disk_tools.hpp"
#include "image/tga.hpp"
#include "image/tga_io.hpp"
#include "paint/colour_run_tools.hpp"
#include "paint/colour_tools.hpp"
#include "paint/palette.hpp"
#include "core/recovery.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "platform/dos.hpp"
#include "shapes/entry.hpp"
#include "ui/dialogue_keys.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

// The checks run from open to header to memory to pixels, and each failure returns an empty handle
// with its own fault; when the caller passes no fault pointer, the fault goes to a local that is
// dropped.
ImageHandle read_palette_file(Context& ctx, std::string_view name, PaletteFileFault* fault) {
  PaletteFileFault none;
  PaletteFileFault& why = fault != nullptr ? *fault : none;
  why = PaletteFileFault::kNone;
  platform::File file = ctx.platform.dos.open(name, platform::OpenMode::kRead);
  if (!file) {
    why = PaletteFileFault::kOpen;
    return {};
  }
  tga::FileInput input(file);
  const tga::FileInfo info = tga::analyse(input);
  // A palette of another size would need placing like a picture; it is
  // refused instead, and the palette stays as it was.
  if (info.kind == tga::FileKind::kNotLoadable || info.width() != kPaletteWidth ||
      info.height() != kPaletteHeight) {
    why = PaletteFileFault::kRead;
    return {};
  }
  ImageHandle image = ctx.get<ImageStore>().make(kPaletteWidth, kPaletteHeight);
  if (!image) {
    why = PaletteFileFault::kMemory;
    return {};
  }
  const tga::ReadResult result = tga::read_pixels(input, info, tga::Placement{}, *image);
  if (result.status != tga::ReadStatus::kComplete) {
    why = PaletteFileFault::kRead;
    return {};
  }
  return image;
}

void savpal(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "PAL", "~qpaleta");
  // Asked before palette_image, which hides the window; after it the answer would no longer tell
  // whether to show the window again.
  const bool shown = palette_window_shown(ctx);
  // Hidden, the image holds the window's pixels.
  Image* image = palette_image(ctx);
  if (image == nullptr) return;
  const tga::WriteStatus status =
      tga::save_tga(ctx.platform.dos, path, image->width, image->height, tga::rows_of(*image),
                    save_settings(ctx, tga::kUncompressed));
  if (shown) show_palette_window(ctx);
  switch (status) {
    case tga::WriteStatus::kWritten: feedback(ctx); break;
    case tga::WriteStatus::kOpenFailed: show_and_wait(ctx, {"~pala", path}); break;
    case tga::WriteStatus::kWriteFailed: show_and_wait(ctx, {"~palb"}); break;
    case tga::WriteStatus::kStopped: break;
  }
}

void lodpal(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "PAL", "~qpaletb");
  PaletteFileFault fault;
  ImageHandle image = read_palette_file(ctx, path, &fault);
  switch (fault) {
    case PaletteFileFault::kNone:
      // Only a complete image gets here; after the faults below the old palette stays in use. The
      // window ends up shown even when it was hidden before.
      replace_palette_image(ctx, std::move(image));
      show_size(ctx, ctx.get<StatusLine>().links().size());
      show_palette_window(ctx);
      feedback(ctx);
      return;
    case PaletteFileFault::kOpen: show_and_wait(ctx, {"~pala", path}); return;
    case PaletteFileFault::kMemory: show_and_wait(ctx, {"~mem"}); return;
    case PaletteFileFault::kRead: show_and_wait(ctx, {"~palc"}); return;
  }
}

void clrpal(Context& ctx) { fill_mixing_area(ctx, pick_colour(ctx, "~paletg")); }

// The recorded form writes the colour bare after its head, and reads it so.
void palclr(Context& ctx) {
  std::uint32_t colour = 0;
  if (script_mode(ctx) == kPlayback) {
    const std::optional<std::int32_t> played = read_colour(ctx);
    if (!played) script_error(ctx);
    colour = static_cast<std::uint32_t>(*played);
  } else {
    colour = ask_colour(ctx, "~paletg");
    record_colour(ctx, static_cast<std::int32_t>(colour));
  }
  fill_mixing_area(ctx, colour);
}

void movpal(Context& ctx) {
  // The box moves over the picture alone.
  hide_palette_window(ctx);
  const BoxFigure box = enter_box_move(ctx, kPaletteWidth, kPaletteHeight, "~paleth");
  // The box's x1, y1 corner becomes the window's place. It is stored while the window is hidden,
  // so the window next appears straight at the new place.
  place_palette_window(ctx, PalettePlace{box.x1, box.y1});
  show_palette_window(ctx);
}

namespace {

// The outline of the swatch where it would go, drawn by exclusive-or.
class SwatchOutline {
 public:
  explicit SwatchOutline(Context& ctx) : ctx_(ctx) {}
  // Runs however the block is left, so the outline does not stay on the screen.
  ~SwatchOutline() { band_.erase(ctx_); }
  SwatchOutline(const SwatchOutline&) = delete;
  SwatchOutline& operator=(const SwatchOutline&) = delete;
  void show(int x1, int y1, int w, int h) {
    std::vector<Point> points;
    add_rectangle(points, x1, y1, x1 + w - 1, y1 + h - 1);
    band_.show(ctx_, std::move(points), kBandWhite);
  }

 private:
  Context& ctx_;
  RubberBand band_;
};

}  // namespace

void swatch(Context& ctx) {
  if (script_mode(ctx) != kInteractive) {
    show_and_wait(ctx, {"~paletj"});
    return;
  }
  hide_palette_window(ctx);
  const BoxFigure box = enter_box(ctx);
  const PaletteRect& mixing = palette_areas()[palette_area::kMixing];
  const int most_w = mixing.width() - 4;
  const int most_h = mixing.height() - 4;
  if (box.width() > most_w || box.height() > most_h) {
    show_and_wait(ctx, {"~paletk"});
    return;
  }
  ImageHandle copy = ctx.get<ImageStore>().make(box.width(), box.height());
  if (!copy) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  Image& screen = ctx.get<Pixels>().screen;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(box.width()));
  // Copied before the window is shown again, since the window may cover this part of the screen.
  for (int y = 0; y < box.height(); ++y) {
    tga::get_span(screen, box.x1, box.y1 + y, box.width(), row.data());
    tga::put_span(*copy, 0, y, box.width(), row.data());
  }
  // The swatch goes where the pen puts it, kept inside the mixing area.
  show(ctx, {"~paletf"});
  show_palette_window(ctx);
  const PaletteState& st = ctx.get<PaletteState>();
  const auto place = [&](PenPosition pen) {
    // The pen holds the middle of the swatch: 11 pixels wide with the pen at 50, it starts at 45
    // and ends at 55. The mixing area leaves out its left and bottom edges, hence the + 1 in the
    // lower bounds. The size check above keeps each lower bound below its upper one, as std::clamp
    // needs.
    const PalettePlace at = palette_position(ctx, pen.x, pen.y);
    const int x = std::clamp(at.x - (box.width() - 1) / 2, mixing.left + 1, mixing.right - box.width() + 1);
    const int y = std::clamp(at.y - (box.height() - 1) / 2, mixing.bottom + 1, mixing.top - box.height() + 1);
    return PalettePlace{x, y};
  };
  PalettePlace at;
  {
    SwatchOutline outline(ctx);
    // The press that finished the box must be let go first, or it could place the swatch at once.
    wait_release(ctx);
    for (;;) {
      const int status = read_pen(ctx);
      if (auto key = take_key(ctx); key && key_char(*key) == kKeyEsc) escape(ctx);
      // With the pen away there is no new position to follow, so the last outline stays; the loop
      // ends only on a pass that has set the place.
      if (status == kPenAway) continue;
      at = place(pen_position(ctx));
      outline.show(st.at.x + at.x, st.at.y + at.y, box.width(), box.height());
      if (status == kPenPressed) break;
    }
  }
  // The outline has been erased by now; an exclusive-or erase after this copy would spoil the new
  // pixels.
  for (int y = 0; y < box.height(); ++y) {
    tga::get_span(*copy, 0, y, box.width(), row.data());
    palette_put_row(ctx, at.x, at.y + y, box.width(), row.data());
  }
  feedback(ctx);
  clear_prompt(ctx);
  wait_release(ctx);
}

// The empty entry closes the list. palclr is not in it.
const ToolEntry kPaletteTools[] = {
    {clrpal, "clrpal"}, {savpal, "savpal"}, {lodpal, "lodpal"}, {movpal, "movpal"},
    {swatch, "swatch"}, {lcrun, "lcrun"},   {svcrun, "svcrun"}, {nullptr, ""},
};

}  // namespace pictra
