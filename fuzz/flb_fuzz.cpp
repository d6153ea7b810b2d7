// Font libraries are outside input: any bytes give a library or a fault,
// a library's every glyph expands at any glyph scale without reading past
// what was checked, and the lookups of any code stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "outline/flb.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  std::optional<FlbLibrary> lib;
  const FlbRead r = read_flb(std::span<const std::uint8_t>(data, size), lib);
  check((r.fault == FlbFault::kNone) == lib.has_value());
  check(r.fault == FlbFault::kNone || !flb_fault_message(r.fault).empty());
  if (!lib) return 0;
  for (int code = -1; code <= kFlbCodes; ++code) {
    for (int glyph_scale : {1, 48, 32767}) {
      const FlbContours contours = flb_glyph_contours(*lib, code, glyph_scale);
      check(code >= 0 && code < kFlbCodes ? true : contours.empty());
    }
    (void)lib->advance(code);
    (void)lib->kern(code, code ^ 1);
  }
  return 0;
}
