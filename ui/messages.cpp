/*
 * Finds texts by their "~" codes in two message files, each an index of names and offsets with the
 * texts it points to. The console table has an explicit life: build_message_table fills it,
 * message_text reads it and release_message_table empties it. The prompt texts load themselves on
 * the first lookup and then stay. A failed console lookup prints a notice, while a prompt lookup
 * returns a status for its caller to act on. Prompt loading reports its own failures through
 * message_text, and then shuts the program down.
 */
#include "ui/messages.hpp"

#include <new>

#include "core/context.hpp"
#include "core/startup.hpp"

namespace pictra {

namespace {

constexpr std::size_t kConsoleLine = 129;
constexpr std::size_t kPromptLine = 255;

void print(Context& ctx, std::string_view text) { ctx.platform.console->write(text); }

// The whole of an open file; nothing when its length cannot be had.
std::optional<std::string> read_all(platform::File& file) {
  const std::int64_t length = file.length();
  if (length < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  // A read that gives fewer bytes than the length leaves only those bytes, with no padding of
  // zeros behind them.
  bytes.resize(file.read(bytes.data(), bytes.size()));
  return bytes;
}

std::optional<std::string_view> code_name(std::string_view code) {
  // Turns away a lone "~" and any name too long for the index; the name returned has no "~", as
  // the entries are compared without it.
  if (code.size() < 2 || code[0] != '~' || code.size() - 1 > kMaxCodeName) return std::nullopt;
  return code.substr(1);
}

// When a name occurs twice the first entry wins. The pointer is into the vector and lasts only
// until the entries change.
const IndexEntry* find(const std::vector<IndexEntry>& entries, std::string_view name) {
  for (const IndexEntry& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

bool load_prompt_texts(Context& ctx) {
  auto& texts = ctx.get<PromptTexts>();
  if (texts.loaded) return true;
  const std::string path = system_file(ctx, "prompt.err");
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  // Leaves loaded false, so the next lookup tries to open the file again.
  if (!file) return false;
  auto bytes = read_all(file);
  if (!bytes) {
    if (auto t = message_text(ctx, "~perm402", false)) print(ctx, *t);
    shutdown(ctx, 23);
  }
  const std::int64_t size = static_cast<std::int64_t>(bytes->size());
  // Offsets are taken relative to the first one, the text base; an offset
  // below the base or past the end names nothing.
  IndexReader reader(*bytes);
  auto pair = reader.next();
  // With no first entry the base falls at the end of the file, which leaves an empty text region.
  const std::int64_t base = pair ? pair->offset : size;
  const bool usable = base >= 0 && base <= size;
  try {
    if (usable) texts.entries = read_index(*bytes, base, size);
    // Makes offsets count from the start of region: with a base of 200, an entry at 260 becomes
    // 60. This must agree with the cut at base below.
    for (IndexEntry& e : texts.entries) e.offset -= base;
  } catch (const std::bad_alloc&) {
    if (auto t = message_text(ctx, "~perm401", false)) print(ctx, *t);
    shutdown(ctx, 23);
  }
  try {
    if (usable) texts.region = bytes->substr(static_cast<std::size_t>(base));
  } catch (const std::bad_alloc&) {
    if (auto t = message_text(ctx, "~perm403", false)) print(ctx, *t);
    shutdown(ctx, 23);
  }
  // Set last, so the texts count as loaded only once both the index and the region are in place.
  texts.loaded = true;
  return true;
}

}  // namespace

bool build_message_table(Context& ctx) {
  auto& table = ctx.get<MessageTable>();
  const std::string path = system_file(ctx, "prtstrng.err");
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    print(ctx, "****FATAL**** Unable to open message file: " + path + "\n");
    print(ctx, std::string(kSystemDirHint) + "\n");
    return false;
  }
  auto fail = [&] {
    print(ctx, "****FATAL**** Unable to build message table!\n");
    return false;
  };
  auto bytes = read_all(file);
  if (!bytes) return fail();
  // The first number is the length of the index; room is made for twice
  // that at 12 bytes an entry. No number, or 0, and there is no table.
  IndexReader reader(*bytes);
  auto first = reader.next();
  if (!first || first->offset == 0) return fail();
  try {
    // A negative length takes the same way out as memory running out.
    if (first->offset < 0) throw std::bad_alloc();
    // Dividing by 6 is the 12 bytes an entry and the doubling in one step: an index of 600 bytes
    // makes room for 100 entries.
    const std::int64_t room = first->offset / 6;
    table.entries.reserve(static_cast<std::size_t>(room < 4096 ? room : 4096));
    table.entries = read_index(*bytes, 0, static_cast<std::int64_t>(bytes->size()) - 1);
    table.entries.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    print(ctx, "Insufficient memory for message table!\n");
    return fail();
  }
  // The entries hold offsets, not pointers, so they still fit after the bytes move.
  table.bytes = std::move(*bytes);
  table.built = true;
  return true;
}

void release_message_table(Context& ctx) {
  auto& table = ctx.get<MessageTable>();
  // From here message_text finds no code at all and prints its notice instead. The shrink_to_fit
  // calls ask for the memory back, which clear alone keeps.
  table.built = false;
  table.entries.clear();
  table.entries.shrink_to_fit();
  table.bytes.clear();
  table.bytes.shrink_to_fit();
}

std::optional<std::string> message_text(Context& ctx, std::string_view code, bool strip) {
  auto& table = ctx.get<MessageTable>();
  auto name = code_name(code);
  const IndexEntry* entry = (table.built && name) ? find(table.entries, *name) : nullptr;
  if (entry != nullptr) {
    std::size_t next = 0;
    std::string line = text_line(table.bytes, static_cast<std::size_t>(entry->offset), kConsoleLine, &next);
    if (line.empty() || line[0] != '~') {
      // The line keeps its line break unless asked not to.
      const bool had_break = next > 0 && table.bytes[next - 1] == '\n';
      if (had_break && !strip) line += '\n';
      return line;
    }
  }
  print(ctx, "Code not found in message file: " + std::string(code) + "\n");
  return std::nullopt;
}

PromptLookup prompt_text(Context& ctx, std::string_view code, std::vector<std::string>* lines) {
  if (!load_prompt_texts(ctx)) return PromptLookup::kNoFile;
  auto& texts = ctx.get<PromptTexts>();
  auto name = code_name(code);
  const IndexEntry* entry = name ? find(texts.entries, *name) : nullptr;
  if (entry == nullptr) return PromptLookup::kMissing;
  // A null lines only asks whether the code exists. On the other two results the caller's vector
  // is left untouched.
  if (lines != nullptr) *lines = text_lines(texts.region, static_cast<std::size_t>(entry->offset), kPromptLine);
  return PromptLookup::kFound;
}

std::optional<std::string> prompt_first_line(Context& ctx, std::string_view code) {
  std::vector<std::string> lines;
  if (prompt_text(ctx, code, &lines) != PromptLookup::kFound || lines.empty()) return std::nullopt;
  return lines.front();
}

}  // namespace pictra
