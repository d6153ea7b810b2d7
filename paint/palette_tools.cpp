#include "paint/palette_tools.hpp"

#include <string>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "display/status_line.hpp"
#include "image/disk_tools.hpp"
#include "image/tga.hpp"
#include "image/tga_io.hpp"
#include "paint/colour_run_tools.hpp"
#include "paint/colour_tools.hpp"
#include "paint/palette.hpp"
#include "platform/dos.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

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
      replace_palette_image(ctx, std::move(image));
      show_size(ctx, ctx.get<StatusLine>().links().size());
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

// `movpal` and `swatch` join the table with the box entry.
const ToolEntry kPaletteTools[] = {
    {clrpal, "clrpal"}, {savpal, "savpal"}, {lodpal, "lodpal"}, {lcrun, "lcrun"}, {svcrun, "svcrun"},
    {nullptr, ""},
};

}  // namespace pictra
