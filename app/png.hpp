// PNG files out of the front end: opaque RGB, top row first, through the
// distribution's libpng. Used by --snapshot NAME.png and --export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace pictra {
class Context;
}

namespace pictra::app {

// The PNG file of a width x height picture given as RGB bytes, top row
// first; nothing when libpng refuses it.
std::optional<std::string> encode_png(int width, int height, const std::uint8_t* rgb);

// True for a name that ends in ".png", in any case.
bool is_png_name(std::string_view name);

// Writes the monitor of the run as a PNG file (the picture a PPM snapshot
// holds), replacing the file only when the whole of it was written.
bool write_png_snapshot(Context& ctx, const std::string& name);

// Converts a picture file that the program reads (TGA or PIX) to a PNG
// file: 0 when done; otherwise says why on the error stream and gives 1.
int export_png(platform::Platform& platform, const std::string& in, const std::string& out);

}  // namespace pictra::app
