// The DOS name layer takes names from scripts, settings and the file
// selector: any bytes must map to some host path without crashing, and the
// pattern matcher must accept any pattern.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static pictra::platform::Dos dos;
  std::string s(reinterpret_cast<const char*>(data), size);
  auto cut = s.find('\n');
  std::string pattern = cut == std::string::npos ? s : s.substr(0, cut);
  std::string name = cut == std::string::npos ? s : s.substr(cut + 1);
  (void)pictra::platform::Dos::matches(pattern, name);
  (void)pictra::platform::Dos::is_83_name(name);
  if (name.find('\0') == std::string::npos) (void)dos.host_path("C:\\NOWHERE\\" + name);
  return 0;
}
