/*
 * Saves the screen as numbered frames and keeps the name, number and directories they are saved
 * under. Both tools get their state through sequence_state, which reads SEQFILE.SET on first use;
 * afterwards the state lives in the context and is not written back to the file. The text helpers
 * check what the file or the artist gives, and a refused value leaves the old one standing. A save
 * measures the frame first, then looks for a directory with room, and moves the number on only
 * when the file has been written.
 */
#include "image/sequence.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "paint/mask.hpp"
#include "core/startup.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/disk_tools.hpp"
#include "input/keyboard.hpp"
#include "paint/palette.hpp"
#include "platform/dos.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr std::size_t kLineLength = 80;
// What a frame file holds besides its pixels and its stamp; needed_size adds those two for
// uncompressed frames.
constexpr std::int64_t kFrameExtras = tga::kHeaderBytes + tga::kExtensionBytes + tga::kFooterBytes;

// Skips leading spaces and stops at the next one, so spaces around the '=' do no harm and a value
// cannot contain any. A text of spaces alone gives an empty string.
std::string first_word(std::string_view text) {
  std::size_t a = 0;
  while (a < text.size() && text[a] == ' ') ++a;
  std::size_t b = a;
  while (b < text.size() && text[b] != ' ') ++b;
  return std::string(text.substr(a, b - a));
}

// A decimal number (an optional sign and 1 to 9 digits).
std::optional<int> decimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Nine digits reach 999999999 at most, so v cannot overflow an int. A sign with nothing after it
  // is refused here as well.
  if (i == text.size() || text.size() - i > 9) return std::nullopt;
  int v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return negative ? -v : v;
}

// A line with no '=', or with nothing on one side of it, changes nothing. The keys are compared in
// upper case only, because apply_sequence_file has already raised the line.
void apply_line(std::string_view line, SequenceState& s) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const std::string key = first_word(line.substr(0, eq));
  const std::string value = first_word(line.substr(eq + 1));
  if (key.empty() || value.empty()) return;
  // SDISK1 fills slot 0 and SDISK9 slot 8. The test on the digit keeps the index inside the array,
  // so SDISK0 is passed over.
  if (key.size() == 6 && key.compare(0, 5, "SDISK") == 0 && key[5] >= '1' && key[5] <= '9') {
    s.directories[static_cast<std::size_t>(key[5] - '1')] = value;
  } else if (key == "SCOMP") {
    if (auto v = decimal(value)) s.compression = *v;
  } else if (key == "OVERWRITE") {
    if (auto v = decimal(value)) s.overwrite = *v;
  } else if (key == "ANIMNAME") {
    if (auto name = sequence_name(value)) s.name = *name;
  } else if (key == "STARTNUM") {
    if (auto v = frame_number(value)) s.number = *v;
  }
}

}  // namespace

void apply_sequence_file(std::string_view text, SequenceState& state) {
  std::size_t i = 0;
  while (i < text.size()) {
    // A line runs to its line end; a control character ends what is read
    // of it, and so does the 80th character.
    std::size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    std::string line;
    for (std::size_t k = i; k < end && line.size() < kLineLength; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[k]);
      // A carriage return stops the reading here too, so lines ending in CR LF give the same
      // values as lines ending in LF.
      if (c < 32 || c == 127) break;
      line += static_cast<char>(std::toupper(c));
    }
    apply_line(line, state);
    // Goes on from the line end and not from where reading stopped, so the rest of a cut line is
    // never taken for a line of its own.
    i = end + 1;
  }
}

std::optional<std::string> sequence_name(std::string_view text) {
  std::string name;
  // Characters after the fourth are not even checked: "film-2" gives "FILM", while "a-b" is
  // refused for its hyphen.
  for (char c : text.substr(0, std::min(text.size(), SequenceState::kMaxName))) {
    const unsigned char u = static_cast<unsigned char>(c);
    // isalnum follows the locale and may accept accented letters; the test against 127 keeps names
    // to ASCII.
    if (!std::isalnum(u) || u > 127) return std::nullopt;
    name += static_cast<char>(std::toupper(u));
  }
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<int> frame_number(std::string_view text) {
  // Together with the digit check this shuts out the signs that decimal would accept: "0042" gives
  // 42, "-1" gives nothing.
  if (text.empty() || text.size() > 4) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return decimal(text);
}

std::string frame_digits(int number) {
  char digits[8];
  // The clamp holds the result to four digits, so it fits the buffer whatever the number: 7 gives
  // "0007".
  std::snprintf(digits, sizeof digits, "%04d", std::clamp(number, 0, 9999));
  return digits;
}

std::optional<std::string> frame_path(std::string_view directory, std::string_view name, int number) {
  std::string path(directory);
  if (path.empty() || path.back() != '\\') path += '\\';
  path += name;
  path += frame_digits(number);
  path += ".TGA";
  // The limit is on the finished path. With a four-letter name, a directory of 115 characters
  // without a closing backslash just fits (115 + 1 + 4 + 4 + 4 = 128).
  if (path.size() > SequenceState::kMaxPath) return std::nullopt;
  return path;
}

std::int64_t directory_room(std::int64_t free_bytes, std::optional<std::int64_t> existing_size, bool overwrite,
                            bool read_only) {
  if (!existing_size) return free_bytes;
  // A read-only frame counts as not replaceable even when overwriting is on. No frame fits in 0
  // bytes, so savseq moves on to the next directory.
  if (!overwrite || read_only) return 0;
  return free_bytes + *existing_size;
}

namespace {

SequenceState& sequence_state(Context& ctx) {
  SequenceState& s = ctx.get<SequenceState>();
  if (s.loaded) return s;
  // Set before the file is opened, so a missing file is not looked for again and a later call
  // cannot undo what was typed in namseq.
  s.loaded = true;
  // The default for the first directory goes in before the file is applied, so that an SDISK1 line
  // can replace it.
  s.directories[0] = ctx.get<Settings>().files;
  platform::File file = ctx.platform.dos.open(system_file(ctx, "SEQFILE.SET"), platform::OpenMode::kRead);
  if (!file) return s;
  std::string text;
  char buffer[4096];
  // The file is small; a huge one is read only as far as 64 KB.
  while (text.size() < 65536) {
    const std::size_t n = file.read(buffer, sizeof buffer);
    if (n == 0) break;
    text.append(buffer, n);
  }
  apply_sequence_file(text, s);
  return s;
}

std::string current_frame_name(const SequenceState& s) { return s.name + frame_digits(s.number) + ".TGA"; }

std::string read_answer_line(Context& ctx, int count) {
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(ctx.get<PromptBox>().used));
  return read_line(ctx, count);
}

// The size of the frame file: run-length frames are encoded once without
// being written to know it.
std::int64_t needed_size(Image& screen, const tga::WriteSettings& settings) {
  if (settings.image_type != tga::kRunLength) {
    const tga::StampSize stamp = tga::frame_stamp_size(screen.width, screen.height);
    // A stamp takes 2 bytes and then 4 for each of its pixels; with no stamp the 2 bytes go as
    // well. For scale, the pixels of a 512 x 400 screen take 819200 bytes.
    const std::int64_t stamp_bytes = stamp.width > 0 ? 2 + 4LL * stamp.width * stamp.height : 0;
    return kFrameExtras + 4LL * screen.width * screen.height + stamp_bytes;
  }
  std::int64_t bytes = 0;
  const tga::ByteSink count = [&](const void*, std::size_t n) {
    bytes += static_cast<std::int64_t>(n);
    return true;
  };
  // Has to run with the very settings of the real save, or the count would not be the size of the
  // file.
  tga::write_tga(count, screen.width, screen.height, tga::rows_of(screen), settings);
  return bytes;
}

bool read_only(Context& ctx, const std::string& path) {
  // Every failed open counts as read-only, so savseq asks only after the length has shown that the
  // file is there.
  return !ctx.platform.dos.open(path, platform::OpenMode::kReadWrite);
}

}  // namespace

void namseq(Context& ctx) {
  SequenceState& s = sequence_state(ctx);
  show(ctx, {"~seqn1", current_frame_name(s), "~seqn2"});
  // An answer that sequence_name refuses, an empty one included, keeps the old name. The name is
  // stored before the second prompt, which therefore already shows it.
  const std::string typed_name = read_answer_line(ctx, static_cast<int>(SequenceState::kMaxName));
  // Only letters and digits: a name never leads out of its directory.
  if (auto name = sequence_name(typed_name)) s.name = *name;
  show(ctx, {"~seqn1", current_frame_name(s), "~seqn3"});
  const std::string typed_number = read_answer_line(ctx, 4);
  if (auto number = frame_number(typed_number)) s.number = *number;
  redraw_status_line(ctx);
  show_and_wait(ctx, {"~seqn4", current_frame_name(s)});
}

void savseq(Context& ctx) {
  SequenceState& s = sequence_state(ctx);
  if (script_mode(ctx) == kRecording) {
    show_and_wait(ctx, {"~seqs1"});
    return;
  }
  Image& screen = ctx.get<Pixels>().screen;
  const int type = s.compression != 0 ? tga::kRunLength : tga::kUncompressed;
  tga::WriteSettings settings = save_settings(ctx, type);
  settings.frame = true;
  settings.gamma_x100 = 0;
  const std::int64_t needed = needed_size(screen, settings);

  platform::Dos& dos = ctx.platform.dos;
  int chosen = -1;
  std::optional<std::string> path;
  for (int d = 0; d < SequenceState::kDirectories && chosen < 0; ++d) {
    const std::string& dir = s.directories[static_cast<std::size_t>(d)];
    if (dir.empty()) continue;
    const std::optional<std::string> candidate = frame_path(dir, s.name, s.number);
    std::optional<std::int64_t> existing;
    bool locked = false;
    if (candidate) {
      existing = dos.length(*candidate);
      if (existing) locked = read_only(ctx, *candidate);
    }
    // When the path is too long, candidate is empty and the directory is judged by its free space
    // alone. If chosen, it ends the search with the ~seqs3 message, and later directories are not
    // tried.
    if (directory_room(dos.free_space(dir), existing, s.overwrite != 0, locked) >= needed) {
      chosen = d;
      path = candidate;
    }
  }
  if (chosen < 0) {
    show_and_wait(ctx, {"~seqs2"});
    return;
  }
  if (!path) {
    show_and_wait(ctx, {"~seqs3"});
    return;
  }
  char shortened[64];
  // Used in the message when the path is over 38 characters: the second directory gives
  // SDISK2\ANIM0007.TGA, naming the key and not the directory itself.
  std::snprintf(shortened, sizeof shortened, "SDISK%d\\%s%s.TGA", chosen + 1, s.name.c_str(),
                frame_digits(s.number).c_str());
  show(ctx, {"~seqs4", path->size() > 38 ? std::string(shortened) : *path});
  // The frame keeps the picture alone, without what is shown over it.
  hide_palette_window(ctx);
  hide_mask_overlay(ctx);
  const tga::WriteStatus status =
      tga::save_tga(dos, *path, screen.width, screen.height, tga::rows_of(screen), settings, [&](int) {
        poll_keyboard(ctx);
        return false;
      });
  if (status != tga::WriteStatus::kWritten) {
    // The save file leaves an old frame of that name as it was.
    show_and_wait(ctx, {"~seqs5", *path});
    return;
  }
  // Reached only after a written frame, so a failed save is tried again under the same number.
  // Past 9999 the count goes on but the file name does not, so further saves meet existing frames
  // and depend on the overwrite setting.
  ++s.number;
  redraw_status_line(ctx);
  clear_prompt(ctx);
  feedback(ctx);
}

}  // namespace pictra
