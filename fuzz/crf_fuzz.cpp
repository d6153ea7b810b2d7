// The colour run reader takes CRF files from anywhere: any bytes give a run
// of at most 32 colours or a reason, and a run read writes back to bytes
// that read as the same run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "paint/colour_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  const CrfResult read = decode_crf(std::span<const std::uint8_t>(data, size));
  if (read.fault != CrfFault::kNone) return 0;
  if (read.run.count < 0 || read.run.count > kRunSlots) std::abort();
  // Every lookup of the run stays within its colours.
  for (int a = -1; a <= 9; ++a) (void)run_colour_at(read.run.colours(), a, 8);
  const auto bytes = encode_crf(read.run);
  const CrfResult again = decode_crf(bytes);
  if (again.fault != CrfFault::kNone || !(again.run == read.run)) std::abort();
  return 0;
}
