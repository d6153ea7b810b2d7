// The TGA reader takes files the artist chooses: any bytes must be
// analysed into a kind whose offsets lie inside the file, and reading must
// keep to the file and to the target, whatever the placement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "display/pixels.hpp"
#include "image/tga.hpp"
#include "image/tga_place.hpp"

namespace {

using namespace pictra;

void check(bool ok) {
  if (!ok) std::abort();
}

void read_placed(tga::MemoryInput& input, const tga::FileInfo& info, const tga::Placement& place, int tw, int th) {
  MemoryImage target(tw, th, 0x01020304);
  const tga::ReadResult r = tga::read_pixels(input, info, place, target.image());
  check(r.rows_read >= 0 && r.rows_read <= info.height());
  if (info.kind == tga::FileKind::kNotLoadable) {
    for (std::uint32_t px : target.pixels()) check(px == 0x01020304);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tga::MemoryInput input(std::span<const std::uint8_t>(data, size));
  const tga::FileInfo info = tga::analyse(input);
  const std::int64_t length = static_cast<std::int64_t>(size);
  if (info.kind == tga::FileKind::kNotLoadable) {
    check(info.refusal != tga::Refusal::kNone);
  } else {
    check(info.width() > 0 && info.height() > 0);
    // Grey and colour-mapped files have one byte a pixel.
    check(info.bytes_per_pixel >= 1 && info.bytes_per_pixel <= 4);
    check(info.image_offset >= tga::kHeaderBytes);
  }
  if (info.has_stamp()) {
    check(info.stamp_width <= tga::kMaxStampSide && info.stamp_height <= tga::kMaxStampSide);
    check(info.stamp_offset >= tga::kHeaderBytes &&
          info.stamp_offset + static_cast<std::int64_t>(info.stamp_width) * info.stamp_height * info.bytes_per_pixel <=
              length);
    if (info.bytes_per_pixel == 4) {
      const tga::Size size_of = tga::load_preview_size(info);
      MemoryImage preview(size_of.width, size_of.height);
      check(tga::compose_load_preview(input, info, preview.image(), 0));
    }
  }

  // The whole file from the corner of a small target, and placed as the
  // loader would place it on a screen of 64 x 48.
  constexpr int kW = 64;
  constexpr int kH = 48;
  read_placed(input, info, tga::Placement{}, kW, kH);
  if (info.kind == tga::FileKind::kNotLoadable) return 0;
  const int w = info.width();
  const int h = info.height();
  switch (tga::fit_of(w, h, kW, kH)) {
    case tga::Fit::kSame:
      read_placed(input, info, tga::corner_placement(w, h, kW, kH), kW, kH);
      break;
    case tga::Fit::kSmaller: {
      const tga::Box box = tga::box_at(size % 97, size % 61, w, h, kW, kH);
      check(box.x >= 0 && box.y >= 0 && box.x + w <= kW && box.y + h <= kH);
      read_placed(input, info, tga::box_placement(box, w, h, kW, kH), kW, kH);
      break;
    }
    case tga::Fit::kLarger: {
      const tga::Overview o = tga::overview(w, h, kW, kH);
      check(o.scale.num > 0 && o.scale.den > 0);
      const tga::Placement p = tga::view_placement(o, tga::view_at(o, size % 97, size % 61), w, h, kW, kH);
      check(p.skip_x >= 0 && p.skip_y >= 0 && p.dest_x >= 0 && p.dest_y >= 0);
      check(p.dest_x + p.columns <= kW && p.dest_y + p.rows <= kH);
      check(p.skip_x + p.columns <= w && p.skip_y + p.rows <= h);
      read_placed(input, info, p, kW, kH);
      break;
    }
  }
  return 0;
}
