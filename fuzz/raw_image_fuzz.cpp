// The raw loader reads files of a layout the artist types: any bytes with
// any layout that passes the checks must be read within the file and the
// target, and never give a pixel the mask bit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "display/pixels.hpp"
#include "image/raw_image.hpp"
#include "image/tga.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  constexpr std::size_t kLayoutBytes = 26;
  if (size < kLayoutBytes) return 0;
  // The first 26 bytes describe the layout and the placement; the rest is
  // the file.
  raw::Layout l;
  l.header_bytes = tga::get16(data);
  l.width = tga::get16(data + 2) % 300;
  l.height = tga::get16(data + 4) % 300;
  l.bits_per_pixel = data[6];
  for (int r = 0; r < raw::kRows; ++r) l.bits[static_cast<std::size_t>(r)] = tga::get32(data + 8 + 4 * r) >> (data[7] % 32);
  const std::span<const std::uint8_t> file(data + kLayoutBytes, size - kLayoutBytes);
  tga::MemoryInput input(file);
  if (raw::check_sizes(l, input.length()) != raw::Problem::kNone) return 0;
  check(l.bits_per_pixel % 8 == 0 && l.bytes_per_pixel() >= 1 && l.bytes_per_pixel() <= 4);
  if (raw::check_bits(l) != raw::Problem::kNone) return 0;
  const auto lines = raw::diagram_lines(l.bytes_per_pixel(), l.bits);
  for (const auto& line : lines) check(line.size() <= 38);
  const tga::FileInfo info = raw::file_info(l, input.length());
  MemoryImage target(200, 150, 0x01020304);
  tga::Placement place;
  place.dest_x = data[24] % 250 - 50;
  place.dest_y = data[25] % 200 - 50;
  const tga::ReadResult r = tga::read_pixels(input, info, place, target.image());
  check(r.rows_read >= 0 && r.rows_read <= l.height);
  for (std::uint32_t px : target.pixels()) check(px == 0x01020304 || (px & tga::kAttributeMask) == 0);
  return 0;
}
