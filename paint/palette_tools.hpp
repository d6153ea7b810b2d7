// The palette tools of the `_palet` group and the mixing-area fill of the
// status-field table: palette files (PAL: the palette image as an
// uncompressed TGA picture), the fills of the mixing area, moving the
// window and swatches of the picture.
#pragma once

#include <string_view>

#include "core/tool.hpp"
#include "image/store.hpp"

namespace pictra {

class Context;

// Why a palette file gave no image.
enum class PaletteFileFault { kNone, kOpen, kMemory, kRead };
// Reads a palette file into a new image of the window's size. A picture of
// another size is refused as unreadable (kRead).
ImageHandle read_palette_file(Context& ctx, std::string_view name, PaletteFileFault* fault = nullptr);

void savpal(Context& ctx);
void lodpal(Context& ctx);
void clrpal(Context& ctx);
void palclr(Context& ctx);
// Moves the window with a box of its size (the box move).
void movpal(Context& ctx);
// A box of the picture (no larger than the mixing area less 2 pixels each
// side) copied into the mixing area where the artist puts it. Refused
// while a script is recorded or played: the mixing area is not recorded.
void swatch(Context& ctx);

}  // namespace pictra
