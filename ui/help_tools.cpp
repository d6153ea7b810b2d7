/*
 * Turns a press on some part of the screen into a page of help in the prompt box. Both tools put a
 * question, wait for the pen to be released, take a press and pass its region to help_request.
 * That function turns the region and item into a topic name, looks in the help file kept from the
 * last success, and then goes through the files of the present kind. HelpState carries the kind
 * and the kept file from one request to the next.
 */
#include "ui/help_tools.hpp"

#include <cctype>
#include <cstdio>

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "input/pen.hpp"
#include "ui/index_file.hpp"
#include "ui/menu_display.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// A press anywhere, classified but not consumed: help needs the status
// fields and the palette window too.
int help_press(Context& ctx) {
  int region = wait_press(ctx);
  if (region != 7) region = hit_test(ctx);
  // The region is stored in the pen event beside the item, which help_request and dodox read from
  // there afterwards.
  pen_event(ctx).region = region;
  return region;
}

std::string read_whole(platform::File& file) {
  const std::int64_t length = file.length();
  if (length <= 0 || !file.seek(0)) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  // Cut to the count that was read, so a short read leaves no zero bytes to be taken for text.
  bytes.resize(file.read(bytes.data(), bytes.size()));
  return bytes;
}

// The whole first word must match, so "~DOCS" is refused, and so are empty bytes.
bool starts_with_doc_word(std::string_view bytes) {
  std::size_t p = 0;
  while (p < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[p]))) ++p;
  std::size_t e = p;
  while (e < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[e]))) ++e;
  return bytes.substr(p, e - p) == "~DOC";
}

// Writes the topic's page of a help file and says so when found. The page
// goes below the question while both fit in the box; a page that would
// lose its last rows there takes the box from the top instead.
bool show_page(Context& ctx, platform::File& file, const std::string& topic) {
  const auto page = help_page(read_whole(file), topic);
  if (!page) return false;
  if (ctx.get<PromptBox>().used + static_cast<int>(page->size()) > kPromptRows) clear_prompt(ctx);
  for (const std::string& line : *page) write_prompt_line(ctx, line);
  return true;
}

// Index 0 is the head of the list. An index past the end gives null, and so does a negative one,
// which skips the loop and fails the last test.
ToolRecord* nth(ToolRecord* list, int index) {
  for (; list != nullptr && index > 0; list = list->next) --index;
  return index == 0 ? list : nullptr;
}

void help_request(Context& ctx, int region) {
  auto& help = ctx.get<HelpState>();
  auto topic = help_topic(ctx, region, pen_event(ctx).item);
  if (!topic) {
    show(ctx, {"~perma"});
    return;
  }
  // The kind may have been switched since the file was kept, so a file of the other kind is not
  // searched.
  if (help.file && help.file_doc == help.doc_kind) {
    if (show_page(ctx, help.file, *topic)) return;
  }
  // The kept file is given up before the search, so a search without success leaves none kept.
  help.file = platform::File();
  const char* pattern = help.doc_kind ? "*.DOC" : "*.DOX";
  // The first file that holds the topic wins, in the order find returns them; one that does not
  // open is passed over.
  for (const std::string& name : ctx.platform.dos.find(system_file(ctx, pattern))) {
    platform::File file = ctx.platform.dos.open(system_file(ctx, name), platform::OpenMode::kRead);
    if (!file) continue;
    if (show_page(ctx, file, *topic)) {
      help.file = std::move(file);
      help.file_doc = help.doc_kind;
      return;
    }
  }
  show(ctx, {"~help1", *topic, "~help2"});
  feedback_and_release(ctx);
}

}  // namespace

std::optional<std::vector<std::string>> help_page(std::string_view bytes, const std::string& topic) {
  if (!starts_with_doc_word(bytes)) return std::nullopt;
  IndexReader reader(bytes);
  while (auto pair = reader.next()) {
    if (pair->offset == 0) break;
    if (pair->name != topic) continue;
    // The first pair with the topic's name decides: if its offset is unusable, later pairs of the
    // same name are not tried, and help_request goes on to its next file. The test also keeps a
    // negative offset from reaching the cast.
    if (pair->offset < 0 || pair->offset >= static_cast<std::int64_t>(bytes.size())) return std::nullopt;
    return text_lines(bytes, static_cast<std::size_t>(pair->offset), kHelpLine);
  }
  return std::nullopt;
}

std::optional<std::string> help_topic(Context& ctx, int region, int item) {
  if (region == 0) {
    std::string name = group_help_name(ctx, item);
    // A row without a group and a group without a help name both come back empty and share this
    // general topic; the sets below do the same with "ES".
    return name.empty() ? "EG" : name;
  }
  if (region >= 1 && region <= 3) {
    std::string name = set_help_name(ctx, region, item);
    return name.empty() ? "ES" : name;
  }
  if (region >= 4 && region <= 6) {
    ToolRecord* tools = nullptr;
    ToolRecord* t = column_set(ctx, region, tools) ? nth(tools, item) : nullptr;
    return t != nullptr ? t->name : "ET";
  }
  if (region == 7) return "PROMPT";
  if (region == 8 || region == 9) {
    const char* name = status_field_name(region, item);
    if (name == nullptr) return std::nullopt;
    return std::string(name);
  }
  if (region >= 10 && region <= 13) {
    // Regions 10 to 13 become strips 1 to 4, the numbering strip_tools expects.
    ToolRecord* t = nth(strip_tools(ctx, region - 9), item);
    return t != nullptr ? t->name : "EP";
  }
  if (region == 14) return "COORD";
  // The range keeps the name at two digits: item 7 gives "P07".
  if (region == 99 && item >= 0 && item <= 99) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "P%02d", item);
    return std::string(buf);
  }
  return std::nullopt;
}

void dodoc(Context& ctx) {
  // The kind stays set after this request, so a later dodox starts from the DOC files.
  ctx.get<HelpState>().doc_kind = true;
  show(ctx, {"~help"});
  wait_release(ctx);
  help_request(ctx, help_press(ctx));
}

void dodox(Context& ctx) {
  auto& help = ctx.get<HelpState>();
  show(ctx, {help.doc_kind ? "~helpb" : "~helpa"});
  wait_release(ctx);
  int region = help_press(ctx);
  if (region == 7 && pen_event(ctx).item == 3) {
    // The new kind is kept for later requests. The second press is not tested for the switch
    // again, so pressing the same row twice asks for the page "PROMPT".
    help.doc_kind = !help.doc_kind;
    show(ctx, {"~help"});
    wait_release(ctx);
    region = help_press(ctx);
  }
  help_request(ctx, region);
}

}  // namespace pictra
