// CEL files are the artist's: any bytes must read as whole cells up to the
// first one the file cannot give whole, with no size claimed beyond what
// the file holds, and the preview's head check must agree with the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "display/pixels.hpp"
#include "image/cel_file.hpp"

namespace {

using namespace pictra;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tga::MemoryInput input(std::span<const std::uint8_t>(data, size));
  const std::int64_t length = static_cast<std::int64_t>(size);

  // The preview's reading: the first head and its rows, placed in a frame
  // 4 pixels wider and 16 taller, as the file selector places them.
  const cel::Head first = cel::read_head(input, 0);
  if (first.status == cel::HeadStatus::kCell) {
    const cel::CellSize s = first.size;
    check(cel::cell_bytes(s) <= length);
    if (static_cast<std::int64_t>(s.width) * s.height <= 1 << 16) {
      MemoryImage frame(s.width + 4, s.height + 16);
      check(cel::read_rows(input, 0, s, frame.image(), 2, frame.image().height - s.height - 2) == s.height);
    }
  } else {
    check(size < 4 || first.status == cel::HeadStatus::kBad);
  }

  // The loader's reading: cell after cell until the end or a bad head.
  std::int64_t offset = 0;
  for (;;) {
    const cel::Head head = cel::read_head(input, offset);
    if (head.status == cel::HeadStatus::kEnd) {
      check(offset == length);
      break;
    }
    if (head.status == cel::HeadStatus::kBad) break;
    const cel::CellSize s = head.size;
    check(s.width >= 1 && s.width <= cel::kMaxSide && s.height >= 1 && s.height <= cel::kMaxSide);
    check(offset + cel::cell_bytes(s) <= length);
    // Small cells are read in full; large ones into a strip, clipped.
    MemoryImage cell(s.width <= 256 ? s.width : 256, s.height <= 64 ? s.height : 64);
    check(cel::read_rows(input, offset, s, cell.image(), 0, 0) == s.height);
    offset += cel::cell_bytes(s);
  }
  return 0;
}
