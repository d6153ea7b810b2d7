// The help files (*.DOC, *.DOX) of the system directory may be replaced
// or damaged: any bytes must give a page (lines of at most the help
// line's length) or none, and showing the page in the prompt box must
// keep to the text screen whatever the lines hold. The input's first line
// is the topic looked for; the rest is the help file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/context.hpp"
#include "fuzz/fuzz_support.hpp"
#include "ui/help_tools.hpp"
#include "ui/prompt_box.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string topic(input.substr(0, cut == std::string_view::npos ? 0 : cut));
  const std::string_view file = cut == std::string_view::npos ? input : input.substr(cut + 1);

  const auto page = help_page(file, topic);
  if (!page) return 0;
  for (const std::string& line : *page) {
    fuzz::check(line.size() <= kHelpLine);
    fuzz::check(line.find('\n') == std::string::npos);
  }
  platform::Platform& machine = fuzz::shared_platform(fuzz::scratch());
  Context ctx(machine, Options{});
  clear_prompt(ctx);
  for (const std::string& line : *page) write_prompt_line(ctx, line);
  return 0;
}
