// Vector files are outside input: any bytes read as whole polygon records
// up to the first error, each record read is written back to the same
// bytes (as is), and nothing read is left behind when it is freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "outline/records.hpp"
#include "outline/vex.hpp"

namespace {

using namespace pictra;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  RecordStore store;
  for (const VexMapping mapping : {VexMapping::kAsIs, VexMapping::kScale}) {
    std::size_t pos = 0;
    const VexFrame frame{mapping, 512, 400, 0, 0};
    for (;;) {
      const std::size_t start = pos;
      VexRead r = read_vex_record(store, bytes, pos, frame);
      check(pos <= size);
      if (r.status != VexRead::Status::kPolygon) {
        check(r.polygon == nullptr);
        break;
      }
      check(pos > start);
      if (mapping == VexMapping::kAsIs) {
        std::vector<std::uint8_t> again;
        VexFrame same = frame;
        same.width = static_cast<std::int16_t>(data[start + 9] | (data[start + 10] << 8));
        same.height = static_cast<std::int16_t>(data[start + 11] | (data[start + 12] << 8));
        write_vex_record(*r.polygon, same, again);
        check(again.size() == pos - start);
        for (std::size_t i = 0; i < again.size(); ++i) check(again[i] == data[start + i]);
      }
      store.free_polygon(r.polygon);
    }
    check(store.live() == 0);
  }
  return 0;
}
