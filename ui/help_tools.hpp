// The help tools: a press on anything shows its help page from the help
// files of the system directory (*.DOC, or *.DOX for the second kind).
// The file a page was last found in stays open and is searched first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"

namespace pictra {

class Context;

struct HelpState {
  bool doc_kind = false;  // DOX at the start of a run
  platform::File file;    // the help file kept open
  bool file_doc = false;  // the kind it was found for
};

// `dodoc`: help from the DOC files.
void dodoc(Context& ctx);
// `dodox`: help of the present kind; a press on the fourth row of the
// prompt box switches the kind first.
void dodox(Context& ctx);

// Help pages hold lines of at most this many bytes.
constexpr std::size_t kHelpLine = 129;

// The lines of a topic's page in a help file's bytes: the index is
// searched up to a pair that cannot be read or an offset of 0. Nothing for
// a file without its "~DOC" mark, a topic it does not hold, or an offset
// outside the file.
std::optional<std::vector<std::string>> help_page(std::string_view bytes, const std::string& topic);

// The help topic of a press (region and item), or nothing for a place
// that has none.
std::optional<std::string> help_topic(Context& ctx, int region, int item);

}  // namespace pictra
