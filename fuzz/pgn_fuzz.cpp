// Outline files are outside input: any bytes give the groups read whole and
// at most one message; a file read without a message is written back to
// the same structure (written again, it gives the same bytes), and nothing
// read is left behind when it is freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "outline/pgn.hpp"
#include "outline/records.hpp"

namespace {

using namespace pictra;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RecordStore store;
  PgnRead r = read_pgn(store, std::span<const std::uint8_t>(data, size));
  if (r.message.empty()) {
    const std::vector<std::uint8_t> once = write_pgn(r.groups, r.frame);
    PgnRead again = read_pgn(store, once);
    check(again.message.empty());
    check(write_pgn(again.groups, again.frame) == once);
    store.free_list(again.groups, RecordKind::kGroup, true);
  }
  store.free_list(r.groups, RecordKind::kGroup, true);
  check(store.live() == 0);
  return 0;
}
