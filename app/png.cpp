/*
 * Builds a whole PNG in memory and only then hands it to the file layer, so a failed encoding
 * never touches the output file. Both ways in, the snapshot of the monitor and the conversion of a
 * picture file, bring their pixels to packed RGB and share the same encoder and save step.
 * Failures come back as an empty optional, false or exit code 1.
 */
#include "app/png.hpp"

#include <png.h>

#include <cctype>
#include <csetjmp>
#include <vector>

#include "core/context.hpp"
#include "display/monitor.hpp"
#include "image/image.hpp"
#include "image/tga.hpp"
#include "platform/dos.hpp"

namespace pictra::app {

namespace {

// The io pointer is the std::string that encode_png registers with png_set_write_fn; libpng calls
// this repeatedly as compressed data becomes ready.
void append_bytes(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// Given a null flush function, libpng may fall back to its own, which treats the io pointer as a
// FILE.
void no_flush(png_structp) {}

bool save_bytes(platform::Dos& dos, std::string_view name, const std::string& bytes) {
  platform::SaveFile out(dos, name);
  // The order matters: commit is reached only when the file opened and every byte was written.
  return out && out.file().write(bytes) && out.commit();
}

}  // namespace

std::optional<std::string> encode_png(int width, int height, const std::uint8_t* rgb) {
  if (width < 1 || height < 1) return std::nullopt;
  // With null error handlers libpng uses its default one, which prints the message and jumps to
  // the setjmp point below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  std::string out;
  std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
  // The rows point into the caller's buffer without copying, so rgb must hold width * height * 3
  // bytes until the encoding ends.
  for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = rgb + static_cast<std::size_t>(y) * width * 3;
  // libpng reports its errors by a long jump back here; nothing with a
  // destructor is created between here and the writes.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, append_bytes, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The cast only satisfies libpng's signature; writing does not change the rows.
  png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool is_png_name(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

bool write_png_snapshot(Context& ctx, const std::string& name) {
  const MonitorPicture pic = monitor_picture(ctx);
  const auto bytes = encode_png(pic.width, pic.height, pic.rgb.data());
  return bytes && save_bytes(ctx.platform.dos, name, *bytes);
}

int export_png(platform::Platform& platform, const std::string& in, const std::string& out) {
  auto fail = [&](const std::string& why) {
    platform.console->write_error("pictra: " + why + "\n");
    return 1;
  };
  platform::File file = platform.dos.open(in, platform::OpenMode::kRead);
  if (!file) return fail("cannot open " + in);
  tga::FileInput input(file);
  const tga::FileInfo info = tga::analyse(input);
  if (info.kind == tga::FileKind::kNotLoadable) return fail(in + " is not a picture file Pictra reads");
  // Image keeps its sizes in 16 signed bits, so this test must come before the casts below.
  if (info.width() > 32767 || info.height() > 32767) return fail(in + " is larger than Pictra's pictures");
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(info.width()) * info.height(), 0);
  Image image;
  image.width = static_cast<std::int16_t>(info.width());
  image.height = static_cast<std::int16_t>(info.height());
  image.locator = &locate_conventional;
  // The image borrows the vector's memory, so pixels must not be resized while the image is in
  // use.
  image.store = pixels.data();
  const tga::ReadResult r = tga::read_pixels(input, info, {}, image);
  if (r.status != tga::ReadStatus::kComplete) return fail(in + " ended early or could not be read");
  // Row 0 of a picture is its bottom row; PNG starts at the top. The
  // attribute byte (the mask bit) is left out: the file is opaque.
  std::vector<std::uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (int t = info.height() - 1; t >= 0; --t) {
    const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(t) * info.width();
    for (int x = 0; x < info.width(); ++x) {
      // A pixel of 0x80FF8000 gives the bytes FF, 80, 00; the casts drop the higher bits.
      rgb.push_back(static_cast<std::uint8_t>(row[x] >> 16));
      rgb.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      rgb.push_back(static_cast<std::uint8_t>(row[x]));
    }
  }
  const auto bytes = encode_png(info.width(), info.height(), rgb.data());
  if (!bytes || !save_bytes(platform.dos, out, *bytes)) return fail("cannot write " + out);
  return 0;
}

}  // namespace pictra::app
