// The message files. prtstrng.err holds the one-line texts printed to the
// console during start-up; its table exists from start-up step 5 to the
// end of start-up. prompt.err holds the texts of the prompt box, loaded on
// first use and kept for the run. Codes are "~" and a name of at most 7
// characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/index_file.hpp"

namespace pictra {

class Context;

struct MessageTable {
  bool built = false;
  std::string bytes;  // the file, read whole
  std::vector<IndexEntry> entries;
};

// What a start without the message file adds: where the system directory
// is named.
constexpr const char* kSystemDirHint =
    "Name Pictra's system directory with --sys DIR or the OKUSYS environment variable.";

// Builds the table; on failure prints why ("****FATAL**** ...") and gives
// false.
bool build_message_table(Context& ctx);
void release_message_table(Context& ctx);

// The console text of a code, without its final line break when `strip`
// is set. A code that does not begin with "~", is not in the table, or
// whose text begins with "~" is not found: then "Code not found in message
// file: %s\n" is printed and nothing returned.
std::optional<std::string> message_text(Context& ctx, std::string_view code, bool strip);

struct PromptTexts {
  bool loaded = false;
  std::vector<IndexEntry> entries;  // offsets relative to the text region
  std::string region;               // from the first entry's offset to the end
};

enum class PromptLookup { kFound, kMissing, kNoFile };

// The lines of a code's prompt text. kNoFile when prompt.err cannot be
// opened (it is tried again next time); kMissing when the code is not in
// it.
PromptLookup prompt_text(Context& ctx, std::string_view code, std::vector<std::string>* lines);

// The first line of a prompt text, or nothing; shows nothing either way.
std::optional<std::string> prompt_first_line(Context& ctx, std::string_view code);

}  // namespace pictra
