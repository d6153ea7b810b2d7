/*
 * Asks for a file by a list in the prompt box and gives back its path. build_list() reads the
 * directory into a sorted FileList, show_file_list() settles the position and writes the seven
 * rows, and choose_file() turns the row and column of a press into a scroll, the help or the
 * answer. They share the one FileSelector in the context, whose rebuild flag makes the next
 * show_file_list() read the directory again. Playback skips the list and takes the path from the
 * script's "*f" tag, after checking its folder.
 */
#include "ui/file_selector.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

#include "config/settings.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "display/pixels.hpp"
#include "ui/dialogue_keys.hpp"
#include "ui/format.hpp"
#include "ui/menu_hit.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr std::size_t kNameLength = 8;
constexpr int kMarkColumn = 34;  // presses from here on jump to the scroll marks
constexpr int kRowCells = 10;

int fold(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// Compares without regard to case, on at most `most` characters.
int compare_folded(std::string_view a, std::string_view b, std::size_t most) {
  for (std::size_t i = 0; i < most; ++i) {
    // Past its end a name counts as 0, so "ab" sorts before "abc".
    const int ca = i < a.size() ? fold(a[i]) : 0;
    const int cb = i < b.size() ? fold(b[i]) : 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

// Past the end goes back to the top, and a negative position counts from the end: with a count of
// 21, -7 becomes 14. An empty list gives 0.
int wrap_position(const FileList& list, int position) {
  if (position > list.count() - 1) position = 0;
  if (position < 0) position += list.count();
  return position < 0 ? 0 : position;
}

std::string picture_name(Context& ctx) { return ctx.get<Settings>().name; }

// The components of a host path with "." and ".." resolved.
std::vector<std::string> resolved_components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(i, end - i);
    // A ".." takes back the component before it, so "a/./b/../c" gives a and c; above the root of
    // an absolute path it is dropped.
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (path.empty() || path[0] != '/') {
        parts.emplace_back("..");  // above a relative start: keep it, it matches nothing
      }
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    i = end + 1;
  }
  return parts;
}

}  // namespace

// The text column of a press, as the menu hit test finds it.
int press_column(Context& ctx, int x) {
  // The screen width is divided into 90 columns and the count starts 3 columns in: at a width of
  // 720, x = 160 gives 20 - 3 = 17. The product is made in 64 bits so that it cannot overflow.
  return div32(static_cast<std::int64_t>(x) * 90, ctx.get<Pixels>().screen.width) - 3;
}

void write_file_rows(Context& ctx, const FileSelector& sel) {
  const int left = kPromptLeft + (sel.preview_mode ? 16 : 0);
  for (int k = 0; k < 7; ++k) {
    const int row = prompt_screen_row(k + 1);
    set_text_cursor(ctx, left, row);
    write_text(ctx, std::string(kRowCells - 1, ' '));
    const std::string& text = sel.rows[static_cast<std::size_t>(k)];
    // The "^m" is not counted as filling cells, so "^mHOUSE" counts as 5 and gets 5 blanks to fill
    // the 10 cells.
    const std::size_t visible = text.rfind("^m", 0) == 0 ? text.size() - 2 : text.size();
    set_text_cursor(ctx, left, row);
    write_text(ctx, text + std::string(visible < kRowCells ? kRowCells - visible : 0, ' '));
  }
}

void write_file_question(Context& ctx, const FileSelector& sel) {
  if (sel.list.count() > kShownEntries) {
    show_unless_playback(ctx, {sel.question, "~askfe"});
  } else {
    show_unless_playback(ctx, {sel.question});
    if (sel.preview_mode && script_mode(ctx) != kPlayback) {
      set_text_cursor(ctx, kPromptLeft, prompt_screen_row(kPromptRows - 1));
      write_text(ctx, prompt_label(ctx, "~qaskfb"));
    }
  }
}

namespace {

void build_list(Context& ctx, FileSelector& sel) {
  const std::string pattern = sel.directory + "*." + sel.extension;
  const std::vector<std::string> found = ctx.platform.dos.find(pattern);
  // make_file_list() drops the names beyond kMostFiles in the order they were found, before it
  // sorts, so those kept need not be the first of the alphabet.
  if (found.size() > static_cast<std::size_t>(kMostFiles)) {
    show_and_wait(ctx, {"~askfa", prompt_format(ctx, "~qaskfc", "Only the first %d are listed.", {kMostFiles})});
  }
  sel.list = make_file_list(found);
  sel.position = 0;
  sel.rebuild = false;
}

}  // namespace

void show_file_list(Context& ctx, FileSelector& sel, int step) {
  bool built_now = false;
  if (sel.rebuild) {
    build_list(ctx, sel);
    built_now = true;
  }
  const int bits = ctx.get<KeyboardState>().shortcut_bits;
  const bool name_key = (bits & kNameKeyBit) != 0;
  // A list that fits on one page does not scroll, so without a fresh build or a shortcut key the
  // rows on the screen still hold.
  if (!built_now && sel.list.count() <= kShownEntries && (bits & (kNameKeyBit | kSwapKeyBit)) == 0) return;
  const std::string name = picture_name(ctx);
  sel.position = name_key ? name_position(sel.list, name) : scroll_position(sel.list, sel.position, step);
  sel.rows = display_rows(sel.list, sel.position, name);
  remove_menu_cursor(ctx);
  if (built_now || name_key) write_file_question(ctx, sel);
  write_file_rows(ctx, sel);
}

// The routine that stood before is kept and still runs on an abort, after the bits are cleared.
// The lambda holds its own copy of it and so does not depend on this object; answered() puts the
// earlier routine back.
FileQuestionHook::FileQuestionHook(Context& ctx) : ctx_(ctx), tools_(abort_hooks(ctx).restore_tool) {
  abort_hooks(ctx).restore_tool = [tools = tools_](Context& c) {
    c.get<KeyboardState>().shortcut_bits = 0;
    if (tools) tools(c);
  };
}

void FileQuestionHook::answered() {
  ctx_.get<KeyboardState>().shortcut_bits = 0;
  abort_hooks(ctx_).restore_tool = tools_;
}

void show_file_help(Context& ctx, FileSelector& sel, std::string_view help) {
  show_unless_playback(ctx, {help});
  wait_release(ctx);
  // The press only ends the help: it is not the tool's input, so nothing
  // is recorded (a "*phit" here would stand before the "*f" the choice
  // plays back from).
  wait_hit_for_answer(ctx);
  feedback(ctx);
  write_file_question(ctx, sel);
  write_file_rows(ctx, sel);
}

std::string played_file_name(Context& ctx) {
  if (esc_pressed(ctx)) escape(ctx);
  const auto tag = read_word(ctx);
  if (!tag || *tag != "*f") script_error(ctx);
  const auto path = read_word(ctx);
  if (!path) script_error(ctx);
  // A script may come from anyone: it names only files of the program's
  // own folders.
  if (!inside_program_folders(ctx, *path)) script_error(ctx);
  return *path;
}

// The list positions the seven marks jump to. For 20 names they are 0, 0, 3, 7, 10, 13 and 14. In
// short lists the plain figures fall below 0 or past the last page, and the checks at the end pull
// them in: for 8 names, 0, -2, -1, 1, 2, 3, 2 becomes 0, 0, 1, 1, 2, 2, 2.
std::array<int, 7> scroll_marks(int n) {
  std::array<int, 7> m{};
  m[0] = 0;
  m[1] = 17 * n / 100 - 3;
  m[2] = 33 * n / 100 - 3;
  m[3] = std::max(n / 2 - 3, 0);
  m[4] = 67 * n / 100 - 3;
  m[5] = 83 * n / 100 - 3;
  m[6] = std::max(n - 6, 0);
  if (m[5] <= 0 || m[5] > m[6]) m[5] = m[6];
  if (m[4] <= 0 || m[4] > m[5]) m[4] = m[3];
  if (m[2] <= 0 || m[2] > m[3]) m[2] = m[3];
  if (m[1] < 0 || m[1] > m[2]) m[1] = 0;
  return m;
}

FileList make_file_list(const std::vector<std::string>& file_names) {
  FileList list;
  for (const std::string& f : file_names) {
    if (list.entries.size() >= static_cast<std::size_t>(kMostFiles)) break;
    std::string name = f.substr(0, f.find('.'));
    if (name.size() > kNameLength) name.resize(kNameLength);
    list.entries.push_back(std::move(name));
  }
  std::stable_sort(list.entries.begin(), list.entries.end(), [](const std::string& a, const std::string& b) {
    return compare_folded(a, b, kNameLength) < 0;
  });
  // The names are counted and the marks made before padding or a separator is added, so the marks
  // are reckoned on real names alone.
  list.names = static_cast<int>(list.entries.size());
  list.marks = scroll_marks(list.names);
  if (list.names < kShownEntries) {
    list.entries.resize(kShownEntries);
  } else if (list.names > kShownEntries && list.names < kMostFiles) {
    // A full list gets no separator, which keeps the entries at kMostFiles at most.
    list.entries.emplace_back();  // the separator: an empty row
  }
  return list;
}

int scroll_position(const FileList& list, int position, int step) {
  const int count = list.count();
  if (step == kShownEntries) {
    // Paging on from the last page starts again at the top, also when only the final entry is
    // still to come.
    if (count - kShownEntries < position || position + kShownEntries == count - 1) {
      position = 0;
      step = 0;
    }
  } else if (step == -kShownEntries) {
    // Paging back from 1 to 5 stops at the top instead of wrapping round. From 0 the step is 7:
    // with a count of 21 the page starts at 14.
    if (position >= 1 && position <= 5) {
      position = 0;
      step = 0;
    } else if (position == 0) {
      step = -7;
    }
  }
  return wrap_position(list, position + step);
}

int name_position(const FileList& list, std::string_view picture_name) {
  if (list.count() <= kShownEntries) return 0;
  if (picture_name.empty() || picture_name[0] == ' ') return 0;
  for (int i = 0; i < list.count() - 1; ++i) {
    const std::string& entry = list.entries[static_cast<std::size_t>(i)];
    // Stops at the first entry that does not sort before the picture name and starts the page two
    // earlier, so that entry stands third. At i = 0 this wraps: with a count of 21, -2 becomes 19.
    if (compare_folded(entry, picture_name, std::max(entry.size(), picture_name.size())) >= 0) {
      return wrap_position(list, i - 2);
    }
  }
  return 0;
}

std::array<std::string, 7> display_rows(const FileList& list, int position, std::string_view picture_name) {
  std::array<std::string, 7> rows;
  if (!picture_name.empty()) rows[0] = "^m" + std::string(picture_name);
  const int count = list.count();
  for (int k = 1; k <= kShownEntries && count > 0; ++k) {
    // The index wraps, so after the last entry the rows go on from the first. The position must
    // not be negative, which wrap_position() sees to.
    rows[static_cast<std::size_t>(k)] = list.entries[static_cast<std::size_t>((position + k - 1) % count)];
  }
  return rows;
}

std::string choose_file(Context& ctx, std::string_view directory, std::string_view extension,
                        std::string_view question) {
  auto& sel = ctx.get<FileSelector>();
  sel.preview_mode = false;
  if (script_mode(ctx) == kPlayback) return played_file_name(ctx);
  sel.directory = directory;
  sel.extension = extension;
  sel.question = question;
  sel.rebuild = true;
  show_file_list(ctx, sel, 0);
  FileQuestionHook hook(ctx);
  auto& keys = ctx.get<KeyboardState>();
  for (;;) {
    // Set afresh each round: any other value after the wait means a shortcut key came, and the
    // press is then not used as a choice.
    keys.shortcut_bits = kFileQuestionOpen;
    wait_release(ctx);
    while (wait_hit_for_answer(ctx) != 7) {
    }
    if (keys.shortcut_bits != kFileQuestionOpen) {
      if ((keys.shortcut_bits & kSwapKeyBit) != 0) {
        sel.directory = ctx.get<Settings>().files;
        sel.rebuild = true;
      }
      show_file_list(ctx, sel, 0);
      continue;
    }
    feedback(ctx);
    const PenEvent& pen = pen_event(ctx);
    const int item = pen.item;
    const int col = press_column(ctx, pen.x);
    const bool long_list = sel.list.count() > kShownEntries;
    if (item >= 1 && item <= 7) {
      if (long_list && col >= kMarkColumn) {
        // scroll_position() takes a step, so the mark, a position in the list, is made relative to
        // the present one.
        show_file_list(ctx, sel, sel.list.marks[static_cast<std::size_t>(item - 1)] - sel.position);
        continue;
      }
      const std::string& row = sel.rows[static_cast<std::size_t>(item - 1)];
      if (row.empty()) continue;
      const std::string name = row.rfind("^m", 0) == 0 ? row.substr(2) : row;
      const std::string path = sel.directory + name + "." + sel.extension;
      show_unless_playback(ctx);
      // Written in the form played_file_name() reads back: the tag, the path and a blank that ends
      // the word.
      record_printf(ctx, "*f %s ", path.c_str());
      hook.answered();
      feedback(ctx);
      return path;
    }
    if (item == 8 && long_list) {
      // Columns 7, 16, 23 and 32 lie between the fields and do nothing.
      if (col > 32) {
        show_file_list(ctx, sel, kShownEntries);
      } else if (col >= 24 && col <= 31) {
        show_file_list(ctx, sel, 1);
      } else if (col >= 17 && col <= 22) {
        show_file_help(ctx, sel, "~askfd");
      } else if (col >= 8 && col <= 15) {
        show_file_list(ctx, sel, -1);
      } else if (col <= 6) {
        show_file_list(ctx, sel, -kShownEntries);
      }
    }
  }
}

bool inside_program_folders(Context& ctx, std::string_view name) {
  const platform::Dos& dos = ctx.platform.dos;
  // Whole components are compared, not characters, so "/work/files2" does not count as part of
  // "/work/files". The target must also have at least one component more than the folder, so the
  // folder itself does not pass.
  const std::vector<std::string> target = resolved_components(dos.host_path(name));
  const Settings& settings = ctx.get<Settings>();
  for (const std::string& dir : {settings.files, settings.fonts, ctx.get<StartupState>().system_dir}) {
    const std::vector<std::string> folder = resolved_components(dos.host_path(dir));
    if (!folder.empty() && folder.front() == "..") continue;
    if (target.size() > folder.size() && std::equal(folder.begin(), folder.end(), target.begin())) return true;
  }
  return false;
}

std::string replace_suffix(Context& ctx, std::string_view name, std::string_view extension) {
  // Only a suffix of three characters counts: "HOUSE.TGA" with "CEL" gives "HOUSE.CEL", and a
  // longer extension is cut to three. Any other name comes back unchanged after the message.
  if (name.size() >= 4 && name[name.size() - 4] == '.') {
    return std::string(name.substr(0, name.size() - 3)) + std::string(extension.substr(0, 3));
  }
  show_unless_playback(ctx, {"error:", "original name has no suffix", "routine: replace_suffix"});
  return std::string(name);
}

}  // namespace pictra
