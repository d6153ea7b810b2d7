// The file selector: tools never ask for a file name by typing. The files
// of one extension in a directory are listed six at a time in the prompt
// box, as a ring below the picture name (so a new file can be named), with
// jumps through the list on the right and paging on the bottom row. The
// result is a full path, recorded in scripts as "*f".
//
// Prompt-box rows while the selector waits:
//
//   0   the question
//   1   ^m picture name                      TOP     (scroll marks m1..m7,
//   2   entry at the position                1/6      from column 34, when
//   ..  ... five more, wrapping round        ...      the list holds more
//   7                                        END      than six entries)
//   8   <<PAGE  <ONE    HELP   ONE>     PAGE>>
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "input/keyboard.hpp"

namespace pictra {

class Context;

constexpr int kMostFiles = 256;
constexpr int kShownEntries = 6;

// The shortcut bits of an open file question live with the keyboard
// (KeyboardState::shortcut_bits): the keyboard poll adds the N key's bit
// (find the picture name in the list) and the F5 key's bit (the data
// directory was swapped) while the question is open, and the wait for a
// press then ends with the prompt box as its region.
constexpr int kNameKeyBit = shortcut_bit::kName;
constexpr int kSwapKeyBit = shortcut_bit::kSwapDirectory;
constexpr int kFileQuestionOpen = shortcut_bit::kQuestionOpen;

// ---- The list (kernel) ----

struct FileList {
  // Sorted names, then padding: empty entries up to six, or one empty
  // separator entry after 7 to 255 names, so the ring shows where it
  // wraps.
  std::vector<std::string> entries;
  int names = 0;                // before the padding
  std::array<int, 7> marks{};   // positions of TOP, 1/6, 1/3, HALF, 2/3, 5/6, END
  int count() const { return static_cast<int>(entries.size()); }
};

// The part of each file name before its "." (8 characters at most), at
// most 256 of them, sorted without regard to case on their first eight
// characters, padded, with the scroll marks.
FileList make_file_list(const std::vector<std::string>& file_names);
std::array<int, 7> scroll_marks(int names);

// The position after a scroll step (0, +-1, +-6 or a jump); one page on
// from the last page goes back to the start.
int scroll_position(const FileList& list, int position, int step);
// The N key's position: two rows above the first entry not below the
// picture name.
int name_position(const FileList& list, std::string_view picture_name);

// Display row 0 is "^m" and the picture name; rows 1-6 the entries from the
// position on, wrapping round.
std::array<std::string, 7> display_rows(const FileList& list, int position, std::string_view picture_name);

// ---- The selector ----

struct FileSelector {
  FileList list;
  int position = 0;
  bool rebuild = true;
  bool preview_mode = false;
  std::array<std::string, 7> rows;
  std::string directory;
  std::string extension;
  std::string question;
};

// Lists the files DIRECTORY*.EXTENSION and returns directory + name + "." +
// extension. The question is a text or a message code. Playback takes the path
// from the script without looking at the directory; a path that leads out
// of the data, fonts and system directories is a script error.
std::string choose_file(Context& ctx, std::string_view directory, std::string_view extension,
                        std::string_view question);

// ---- Parts the preview selector shares (ui/file_previews.hpp) ----

// Shows the list after a scroll step (0, +-1, +-6 or a jump); builds it
// first when it must be, and then writes the question too.
void show_file_list(Context& ctx, FileSelector& sel, int step);
void write_file_question(Context& ctx, const FileSelector& sel);
void write_file_rows(Context& ctx, const FileSelector& sel);
// The help text, a press to end it, and the question and rows again.
void show_file_help(Context& ctx, FileSelector& sel, std::string_view help);
// Playback: "*f" and the path, which must lead into the program's folders.
std::string played_file_name(Context& ctx);
// The text column of a press at picture x, as the menu hit test finds it.
int press_column(Context& ctx, int x);

// The file question's part of the first restore hook: an abort clears the
// shortcut bits before the asking tool's own routine runs, and an answer
// gives the tool its routine back.
class FileQuestionHook {
 public:
  explicit FileQuestionHook(Context& ctx);
  FileQuestionHook(const FileQuestionHook&) = delete;
  FileQuestionHook& operator=(const FileQuestionHook&) = delete;
  void answered();

 private:
  Context& ctx_;
  std::function<void(Context&)> tools_;
};

// True when the name resolves, after "." and "..", inside the data, fonts
// or system directory.
bool inside_program_folders(Context& ctx, std::string_view name);

// A name whose fourth character from the end is "." gets the extension's
// three characters after it; any other name is kept and an error is shown.
std::string replace_suffix(Context& ctx, std::string_view name, std::string_view extension);

}  // namespace pictra
