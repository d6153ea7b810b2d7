// The message and help files can be edited by anyone: any bytes must give
// an index whose every entry can be read, and any text used as a format
// must be formatted safely or refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/format.hpp"
#include "ui/index_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto entries = pictra::read_index(bytes, 0, static_cast<std::int64_t>(bytes.size()) - 1);
  for (const auto& e : entries) {
    if (e.name.size() > pictra::kMaxCodeName) __builtin_trap();
    (void)pictra::text_lines(bytes, static_cast<std::size_t>(e.offset), 129);
  }
  const std::vector<long long> args = {1, -2, 3};
  for (std::size_t n = 0; n <= args.size(); ++n) {
    (void)pictra::format_integers(bytes, std::span<const long long>(args.data(), n));
  }
  return 0;
}
