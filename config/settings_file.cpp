/*
 * Turns the bytes of DEFAULT.SET into the Settings record and the record back into text. When
 * reading, SettingsLines gathers bytes into lines, and apply_settings_line splits each at its "="
 * and tries the number keys, the colour keys and then the strings. An applied colour goes on to
 * the colour state at once, while the values that the pipeline and Pixels copy are passed on after
 * the last line. When saving, three colours are taken back from the colour state, because it and
 * not the record holds the ones in use. Reader and writer share the key tables, so a number or
 * colour added there is both read and written.
 */
#include "config/settings_file.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>

#include "config/custom_cursor.hpp"
#include "config/setup_names.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/startup.hpp"
#include "display/pixels.hpp"
#include "paint/colour.hpp"
#include "paint/colour_tools.hpp"
#include "paint/pipeline.hpp"
#include "platform/dos.hpp"
#include "ui/messages.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// Ties a key to the record's field by a member pointer, so one loop serves every number setting in
// both directions.
struct NumberKey {
  const char* key;
  int Settings::*field;
};

// In the order the writer puts them.
constexpr NumberKey kNumberKeys[] = {
    {"com", &Settings::com},         {"aspx", &Settings::aspx},       {"aspy", &Settings::aspy},
    {"size", &Settings::size},       {"padx1", &Settings::padx1},     {"pady1", &Settings::pady1},
    {"padx2", &Settings::padx2},     {"pady2", &Settings::pady2},     {"bell", &Settings::bell},
    {"test", &Settings::test},       {"draw", &Settings::draw},       {"move", &Settings::move},
    {"xpar", &Settings::xpar},       {"depth", &Settings::depth},     {"palx", &Settings::palx},
    {"paly", &Settings::paly},       {"curs", &Settings::curs},       {"curd", &Settings::curd},
    {"step", &Settings::step},       {"prcnt", &Settings::prcnt},     {"line", &Settings::line},
    {"text", &Settings::text},       {"brite", &Settings::brite},     {"bad", &Settings::bad},
    {"buffers", &Settings::buffers}, {"stmptog", &Settings::stmptog}, {"padxmax", &Settings::padxmax},
    {"padymax", &Settings::padymax}, {"btype", &Settings::btype},     {"tapecom", &Settings::tapecom},
    {"undos", &Settings::undos},     {"undomb", &Settings::undomb},
};

struct ColourKey {
  const char* key;
  std::int32_t Settings::*field;
};

// The first three also have a setter in set_colour_of; mcol lives in the record alone.
constexpr ColourKey kColourKeys[] = {
    {"color", &Settings::color},
    {"bcol", &Settings::bcol},
    {"tcol", &Settings::tcol},
    {"mcol", &Settings::mcol},
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 may have.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The word "%s" reads: blanks skipped, then up to the next blank.
std::string_view first_word(std::string_view value) {
  std::size_t start = 0;
  while (start < value.size() && is_blank(value[start])) ++start;
  std::size_t end = start;
  while (end < value.size() && !is_blank(value[end])) ++end;
  return value.substr(start, end - start);
}

// The number "%d" or "%ld" reads: blanks skipped, a sign, digits; what
// follows the digits is left alone. Nothing without a digit, or beyond
// what 64 bits hold.
std::optional<std::int64_t> leading_number(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && is_blank(value[i])) ++i;
  bool negative = false;
  // One sign at most is taken: "+-5" stops at the "-" with no digit read and gives nothing.
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  const std::size_t digits = i;
  std::int64_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    // Tested before the multiplication, so that n * 10 + 9 still fits whatever the next digit is.
    if (n > (INT64_MAX - 9) / 10) return std::nullopt;
    n = n * 10 + (value[i] - '0');
  }
  if (i == digits) return std::nullopt;
  return negative ? -n : n;
}

bool apply_string(Settings& s, const std::string& key, std::string_view value) {
  // Handled before first_word, which would cut a label at its first blank.
  if (key == "label") {
    // A carriage return cannot end a label: the writer's line would lose it.
    std::string_view label = value.substr(0, kLabelCapacity);
    while (!label.empty() && label.back() == '\r') label.remove_suffix(1);
    s.label = std::string(label);
    return true;
  }
  const std::string_view word = first_word(value);
  // Handled before the lower-casing, which the other word settings go through.
  if (key == "scandev") {
    s.scandev = std::string(word.substr(0, kScandevCapacity));
    return true;
  }
  const std::string text = lower(word);
  if (key == "files" || key == "fonts") {
    const bool files = key == "files";
    std::string dir = directory_prefix(text, files ? kLastDataDrive : kLastFontsDrive);
    // Measured after the separator is added: a path of 1023 characters without one grows to 1024
    // and is refused, and the old directory stays.
    if (dir.size() > (files ? kFilesCapacity : kFontsCapacity)) return false;
    (files ? s.files : s.fonts) = std::move(dir);
    return true;
  }
  if (key == "name") {
    std::string name = picture_name(text);
    // An empty value or a device name such as "con" comes back empty; the line is rejected and the
    // old name stays.
    if (name.empty()) return false;
    s.name = std::move(name);
    return true;
  }
  if (key == "ctool") {
    if (text.empty()) return false;
    s.ctool = text.substr(0, kCtoolCapacity);
    return true;
  }
  return false;
}

// The first table entry with the key decides, and a key in neither table falls through to the
// strings, which reject what they do not know. The field is written only after its value has
// passed, so a rejected line leaves the record as it was.
bool apply_value(Settings& s, const std::string& key, std::string_view value) {
  for (const NumberKey& k : kNumberKeys) {
    if (key != k.key) continue;
    const auto n = leading_number(value);
    // Out of range is refused, not wrapped: "40000" leaves the setting alone instead of becoming
    // -25536.
    if (!n || *n < INT16_MIN || *n > INT16_MAX) return false;
    s.*k.field = static_cast<int>(*n);
    return true;
  }
  for (const ColourKey& k : kColourKeys) {
    if (key != k.key) continue;
    // A colour may be written signed or unsigned: both name the same 32 bits.
    const auto n = leading_number(value);
    // The range runs from the lowest signed to the highest unsigned value, so "-1" and
    // "4294967295" both pass and both store -1, the bits FFFFFFFF.
    if (!n || *n < INT32_MIN || *n > static_cast<std::int64_t>(UINT32_MAX)) return false;
    s.*k.field = static_cast<std::int32_t>(static_cast<std::uint32_t>(*n));
    return true;
  }
  return apply_string(s, key, value);
}

void print(Context& ctx, std::string_view text) { ctx.platform.console->write(text); }

void report(Context& ctx, const RejectedSetting& r) {
  // When the message text cannot be had, the key and value are still printed.
  if (auto text = message_text(ctx, "~rdset01", true)) print(ctx, *text);
  print(ctx, " " + r.key + "=" + r.value + "\n");
}

// A colour line's setter: the colour state holds the colours the run uses.
void set_colour_of(Context& ctx, std::string_view key, const Settings& s) {
  if (key == "color") set_current_colour(ctx, static_cast<std::uint32_t>(s.color));
  if (key == "tcol") set_test_colour(ctx, static_cast<std::uint32_t>(s.tcol));
  if (key == "bcol") set_background_colour(ctx, static_cast<std::uint32_t>(s.bcol));
}

// The drawing state and the pixel primitives keep their own copies of the
// transparency, depth and step, and of the aspect ratio.
void pass_settings_on(Context& ctx) {
  const Settings& s = ctx.get<Settings>();
  Pipeline& pipeline = ctx.get<Pipeline>();
  // The setting is a percentage of transparency and the pipeline takes the remainder: xpar 30
  // gives 70 over 100. Only the passed value is clamped; the record keeps the number read, so a
  // later save writes that number back.
  pipeline.set_transparency_numerator(100 - std::clamp(s.xpar, 0, 100));
  pipeline.set_transparency_denominator(100);
  pipeline.set_tolerance(std::clamp(s.depth, 0, 255));
  pipeline.set_step(s.step);
  Pixels& pixels = ctx.get<Pixels>();
  pixels.aspx = s.aspx;
  pixels.aspy = s.aspy;
}

// The record as it is to be saved: the colours are the colour state's.
Settings settings_to_save(Context& ctx) {
  // Works on a copy, so saving does not change the record the program is running with.
  Settings s = ctx.get<Settings>();
  const ColourState& colours = ctx.get<ColourState>();
  s.color = static_cast<std::int32_t>(colours.current);
  s.tcol = static_cast<std::int32_t>(colours.test);
  s.bcol = static_cast<std::int32_t>(colours.background);
  return s;
}

}  // namespace

LineResult apply_settings_line(Settings& settings, std::string_view line, RejectedSetting* rejected) {
  // Only the first "=" splits, so "label=a=b" gives the label "a=b". Blanks before it belong to
  // the key, which makes "com =1" an unknown key.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return LineResult::kIgnored;
  const std::string key = lower(line.substr(0, eq));
  const std::string_view value = line.substr(eq + 1);
  if (apply_value(settings, key, value)) return LineResult::kApplied;
  if (rejected != nullptr) *rejected = RejectedSetting{key, std::string(value)};
  return LineResult::kRejected;
}

bool SettingsLines::put(char c) {
  // The state is cleared on the first byte of a new line, not at the end of the old one. The
  // finished line sits apart in line_ and stays readable until the next line ends.
  if (!open_) {
    kept_.clear();
    length_ = 0;
    last_ = 0;
    cut_ = false;
    open_ = true;
  }
  if (c == '\n') {
    end_line();
    return true;
  }
  // Counts dropped bytes too, so end_line can tell whether the kept text is the whole line.
  ++length_;
  last_ = c;
  if (c == '\0') cut_ = true;
  // Keeps one character beyond the limit. A line of exactly kSettingsLineLength characters
  // followed by a carriage return then still has that return in kept_, where end_line can
  // recognise and remove it.
  if (!cut_ && kept_.size() <= kSettingsLineLength) kept_ += c;
  return false;
}

bool SettingsLines::finish() {
  // After a final line break no line is open, so the end of the stream does not yield an extra
  // empty one.
  if (!open_ || length_ == 0) return false;
  end_line();
  return true;
}

void SettingsLines::end_line() {
  open_ = false;
  line_ = kept_;
  // A carriage return ends the line only where it is its last character.
  if (last_ == '\r' && !cut_ && line_.size() == length_) line_.pop_back();
  // Comes after the carriage return is removed; cutting first would shorten a longer line and hide
  // whether the return was its last character.
  if (line_.size() > kSettingsLineLength) line_.resize(kSettingsLineLength);
}

std::vector<RejectedSetting> apply_settings_text(Settings& settings, std::string_view text) {
  std::vector<RejectedSetting> rejected;
  SettingsLines lines;
  const auto take = [&] {
    // A fresh record for each line, since a rejected one is moved into the list.
    RejectedSetting r;
    if (apply_settings_line(settings, lines.line(), &r) == LineResult::kRejected) rejected.push_back(std::move(r));
  };
  for (char c : text) {
    if (lines.put(c)) take();
  }
  if (lines.finish()) take();
  return rejected;
}

std::string format_settings(const Settings& s) {
  std::string out;
  for (const NumberKey& k : kNumberKeys) out += std::string(k.key) + "=" + std::to_string(s.*k.field) + "\n";
  // Colours are written signed, so FFFFFFFF comes out as "-1", which the reader's range accepts.
  // The blank before the line break does no harm on reading, as the number ends at its last digit.
  for (const ColourKey& k : kColourKeys) out += std::string(k.key) + "=" + std::to_string(s.*k.field) + " \n";
  const std::pair<const char*, const std::string*> strings[] = {
      {"files", &s.files}, {"fonts", &s.fonts}, {"name", &s.name},
      {"ctool", &s.ctool}, {"label", &s.label}, {"scandev", &s.scandev},
  };
  for (const auto& [key, value] : strings) out += std::string(key) + "=" + *value + "\n";
  return out;
}

bool write_settings_file(platform::Dos& dos, std::string_view name, const Settings& settings) {
  platform::SaveFile save(dos, name);
  if (!save) return false;
  if (!save.file().write(format_settings(settings))) return false;
  // The old file is replaced only here, so every earlier return keeps it.
  return save.commit();
}

void read_settings(Context& ctx) {
  Settings& settings = ctx.get<Settings>();
  platform::File file = ctx.platform.dos.open(system_file(ctx, kSettingsFile), platform::OpenMode::kRead);
  if (file) {
    SettingsLines lines;
    const auto take = [&] {
      RejectedSetting r;
      switch (apply_settings_line(settings, lines.line(), &r)) {
        case LineResult::kApplied:
          // The key is cut from the line again because an applied line does not report it. Keys
          // other than the three colours match nothing in the setter, so it can be called for
          // every applied line.
          set_colour_of(ctx, lower(lines.line().substr(0, lines.line().find('='))), settings);
          break;
        case LineResult::kRejected:
          report(ctx, r);
          break;
        case LineResult::kIgnored:
          break;
      }
    };
    std::array<char, 4096> buf;
    // A line may straddle two blocks: its start stays in SettingsLines between reads.
    for (std::size_t got; (got = file.read(buf.data(), buf.size())) > 0;) {
      for (std::size_t i = 0; i < got; ++i) {
        if (lines.put(buf[i])) take();
      }
    }
    if (lines.finish()) take();
  }
  // Outside the test for the file, so the built-in defaults reach the copies even when there is
  // nothing to read.
  pass_settings_on(ctx);
}

void save_settings(Context& ctx) {
  if (!write_settings_file(ctx.platform.dos, system_file(ctx, kSettingsFile), settings_to_save(ctx))) {
    // The last error selects the message, so no other disk call may come between the failed write
    // and this test.
    show_and_wait(ctx, {platform::is_disk_full(ctx.platform.dos.last_error()) ? "~setfull" : "~setup"});
    return;
  }
  if (ctx.get<CustomCursor>().in_use() && !save_custom_cursor(ctx)) {
    show_and_wait(ctx, {"Unable to save your custom cursor", "  to disk."});
  }
  feedback(ctx);
}

}  // namespace pictra
