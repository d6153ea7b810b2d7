// The settings reader takes DEFAULT.SET, which the artist may edit by hand:
// any bytes must give a record whose strings keep within their capacities,
// and what the writer makes of it must read back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/settings_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  // The defaults as the reader keeps them (the capitals of the built-in
  // name come back lower-cased), then the input over them.
  Settings s;
  (void)apply_settings_text(s, format_settings(Settings{}));
  (void)apply_settings_text(s, std::string_view(reinterpret_cast<const char*>(data), size));
  if (s.files.size() > kFilesCapacity || s.fonts.size() > kFontsCapacity || s.name.size() > kNameCapacity ||
      s.ctool.size() > kCtoolCapacity || s.label.size() > kLabelCapacity || s.scandev.size() > kScandevCapacity) {
    std::abort();
  }
  Settings again;
  if (!apply_settings_text(again, format_settings(s)).empty()) std::abort();
  if (!(again == s)) std::abort();
  return 0;
}
