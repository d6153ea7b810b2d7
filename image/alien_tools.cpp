/*
 * Loads pictures from PIX, TGA, BPX or raw files and saves the screen as PIX or a box of it as EPS
 * or TIFF, with the choices made in the prompt box. The two entry points at the end loop over a
 * menu, and prompt_press turns each pen press into the row number that the menus and editors act
 * on. Script playback skips drawing the menus but reads its answers through the same path. The raw
 * layout and the grey conversion live in the context, so a later use starts from the last choices.
 * Savers fetch pixels row by row and poll the keyboard between rows.
 */
#include "image/alien_tools.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "paint/mask.hpp"
#include "display/pixels.hpp"
#include "image/disk_tools.hpp"
#include "image/eps.hpp"
#include "image/grey.hpp"
#include "image/pix.hpp"
#include "image/raw_image.hpp"
#include "image/tiff.hpp"
#include "input/keyboard.hpp"
#include "input/pen.hpp"
#include "paint/colour.hpp"
#include "paint/palette.hpp"
#include "platform/dos.hpp"
#include "shapes/entry.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

namespace {

constexpr int kValueColumn = 22;

bool playing(Context& ctx) { return script_mode(ctx) == kPlayback; }

// A press in the prompt box: its row (0 the top), or -1 for a press
// elsewhere.
int prompt_press(Context& ctx) {
  // Outside playback the pen must be lifted first, or the press that answered the last question
  // would answer this one too.
  if (!playing(ctx)) wait_release(ctx);
  const int region = read_answer(ctx);
  return region == kPromptRegion ? pen_event(ctx).item : -1;
}

void write_at(Context& ctx, int column, int row, const std::string& text) {
  set_text_cursor(ctx, column, prompt_screen_row(row));
  write_text(ctx, text);
}

// Blanks the field up to and including kPromptRight, hence the + 1, then sets the cursor again
// because writing the blanks moved it.
std::string typed_line(Context& ctx, int column, int row, int count) {
  write_at(ctx, column, row, std::string(static_cast<std::size_t>(kPromptRight - column + 1), ' '));
  set_text_cursor(ctx, column, prompt_screen_row(row));
  return read_line(ctx, count);
}

std::string chosen_file(Context& ctx, std::string_view extension, std::string_view question) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, extension, question);
  if (playing(ctx)) show(ctx, {"~filesd", path});
  return path;
}

// ---- The raw loader ----

// The value editor: the four values beside their labels (prompt rows 3 to
// 6), a press on a row types a new one, row 8 goes on once they fit the
// file.
void edit_values(Context& ctx, raw::Layout& layout, std::int64_t file_length) {
  // Values are redrawn on each pass, so a line that does not parse leaves the old value and the
  // next pass shows it again.
  for (;;) {
    if (!playing(ctx)) {
      show(ctx, {"~alienj"});
      char text[32];
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(layout.header_bytes));
      write_at(ctx, kValueColumn, 3, text);
      const int values[] = {layout.width, layout.height, layout.bits_per_pixel};
      for (int i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof text, "%d", values[i]);
        write_at(ctx, kValueColumn, 4 + i, text);
      }
    }
    const int row = prompt_press(ctx);
    feedback(ctx);
    if (row >= 3 && row <= 6) {
      std::int64_t v = 0;
      if (!raw::parse_value(typed_line(ctx, kValueColumn, row, 6), v)) continue;
      switch (row) {
        case 3:
          layout.header_bytes = v;
          break;
        case 4:
          layout.width = static_cast<int>(v);
          break;
        case 5:
          layout.height = static_cast<int>(v);
          break;
        default:
          // A new pixel size starts from its own default bits.
          if (v != layout.bits_per_pixel && (v == 8 || v == 16 || v == 24 || v == 32)) {
            // 24 bits give the defaults for 3 bytes. Typing the present size again keeps bits
            // already edited, and a size such as 12 is stored without touching them, to be refused
            // at row 8.
            layout.bits = raw::default_bits(static_cast<int>(v / 8));
          }
          layout.bits_per_pixel = static_cast<int>(v);
          break;
      }
      continue;
    }
    if (row != 8) continue;
    // Only kNone leaves the editor; after a message the loop shows the values again for
    // correction.
    switch (raw::check_sizes(layout, file_length)) {
      case raw::Problem::kNone:
        return;
      case raw::Problem::kWidth:
      case raw::Problem::kHeight:
        show_and_wait(ctx, {"~alienk"});
        break;
      case raw::Problem::kBitsPerPixel:
        show_and_wait(ctx, {"~alienl"});
        break;
      default:
        show_and_wait(ctx, {"~alienm"});
        break;
    }
  }
}

void show_diagram(Context& ctx, const raw::Layout& layout) {
  if (playing(ctx)) return;
  const auto lines = raw::diagram_lines(layout.bytes_per_pixel(), layout.bits);
  show(ctx, {"~aliene", lines[0], lines[1], lines[2], lines[3], lines[4], lines[5], "~diskf"});
}

// The bit editor: a press at a bit's column in the Mask, Red, Green or Blue
// row (prompt rows 3 to 6) gives the bit to that row or takes it back;
// row 8 ends it once red, green and blue have a bit each.
void edit_bits(Context& ctx, raw::Layout& layout) {
  show_diagram(ctx, layout);
  for (;;) {
    const int row = prompt_press(ctx);
    // The column comes from the same pen event that gave the row, so it is read before anything
    // else can take a new press.
    const int column = press_column(ctx, pen_event(ctx).x);
    feedback(ctx);
    if (row >= 3 && row <= 6) {
      // Bit columns are counted from the left edge of the prompt box; a negative result means that
      // no bit is drawn there.
      const int bit = raw::bit_at_column(layout.bytes_per_pixel(), column - kPromptLeft);
      if (bit >= 0) {
        // Row 3 is index 0, the mask. A press on row 4 at bit 10 flips 0x400 in bits[1], and a
        // second press flips it back; the other rows are left as they are.
        layout.bits[static_cast<std::size_t>(row - 3)] ^= 1u << bit;
        show_diagram(ctx, layout);
      }
      continue;
    }
    if (row != 8) continue;
    if (raw::check_bits(layout) == raw::Problem::kNone) return;
    show_and_wait(ctx, {"~alieno"});
    // The message took the place of the diagram, which must be back before the next press is
    // matched to its columns.
    show_diagram(ctx, layout);
  }
}

// The file is opened before the questions, so one that cannot be opened is reported before any
// value is typed. The editors change the stored layout in place, which is why it is still there
// for the next raw load.
void load_raw(Context& ctx, const std::string& path) {
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  tga::FileInput input(file);
  raw::RawState& state = ctx.get<raw::RawState>();
  Image& screen = ctx.get<Pixels>().screen;
  // Only the first raw load takes its defaults from the screen size; later ones keep what was last
  // entered.
  if (!state.set) {
    state.layout = raw::default_layout(screen.width, screen.height);
    state.set = true;
  }
  edit_values(ctx, state.layout, input.length());
  edit_bits(ctx, state.layout);
  clear_prompt(ctx);
  // Needs a layout that passed both editors: the sizes were checked against this file's length and
  // the bits against the pixel size. From here the picture goes through the TGA loading path.
  const tga::FileInfo info = raw::file_info(state.layout, input.length());
  load_analysed(ctx, input, info, screen);
}

// ---- Saving ----

GreyConversion& choose_grey(Context& ctx) {
  // A reference into the context, so the rule and the weights stay for the next grey save; the
  // caller copies the result into its options.
  GreyConversion& c = ctx.get<GreyState>().conversion;
  for (;;) {
    show_unless_playback(ctx, {"~tfgry"});
    const int row = prompt_press(ctx);
    feedback(ctx);
    if (row >= 3 && row <= 5) {
      c.rule = row == 3 ? GreyRule::kLuminance : row == 4 ? GreyRule::kRootMean : GreyRule::kMaximum;
      return c;
    }
    if (row != 6) continue;
    c.rule = GreyRule::kCustom;
    // Only row 8 leaves this loop. Rows 5 to 7 each ask for one weight from 0 to 100, offering the
    // present one.
    for (;;) {
      if (!playing(ctx)) {
        show(ctx, {"~tfgryu"});
        // The weights on rows 3, 2 and 1 from the bottom of the box,
        // beside the rows that change them.
        const int weights[] = {c.weights.red, c.weights.green, c.weights.blue};
        for (int i = 0; i < 3; ++i) {
          char text[8];
          std::snprintf(text, sizeof text, "%3d", weights[i]);
          // With a box of 9 rows, i = 0, 1, 2 gives rows 5, 6 and 7, the rows tested below. The
          // two must stay in step.
          write_at(ctx, kValueColumn, kPromptRows - 1 - (3 - i), text);
        }
      }
      const int r = prompt_press(ctx);
      feedback(ctx);
      if (r == 8) return c;
      if (r == 5) c.weights.red = ask_number(ctx, "~tfgryr", c.weights.red, 0, 100);
      if (r == 6) c.weights.green = ask_number(ctx, "~tfgryg", c.weights.green, 0, 100);
      if (r == 7) c.weights.blue = ask_number(ctx, "~tfgryb", c.weights.blue, 0, 100);
    }
  }
}

// Rows other than 2 and 4, and presses outside the box, ask again, so there is always a definite
// answer.
bool choose_lzw(Context& ctx) {
  for (;;) {
    show_unless_playback(ctx, {"~tfcomp"});
    const int row = prompt_press(ctx);
    feedback(ctx);
    if (row == 2) return false;
    if (row == 4) return true;
  }
}

struct BoxRows {
  Image& screen;
  int x;
  int y;
  int width;
  int height;
};

// The corners may come in any order and lie off the screen. Both ends count, hence the + 1:
// corners at x 10 and 3 give x = 3 and width 8. Clamping each corner keeps the box at least one
// pixel wide and high.
BoxRows boxed_rows(Context& ctx) {
  Image& screen = ctx.get<Pixels>().screen;
  const BoxFigure b = enter_box(ctx);
  const int x1 = std::clamp(std::min(b.x1, b.x2), 0, screen.width - 1);
  const int x2 = std::clamp(std::max(b.x1, b.x2), 0, screen.width - 1);
  const int y1 = std::clamp(std::min(b.y1, b.y2), 0, screen.height - 1);
  const int y2 = std::clamp(std::max(b.y1, b.y2), 0, screen.height - 1);
  return BoxRows{screen, x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

tga::RowSource rows_of_box(const BoxRows& box) {
  // Holds the box by reference, so it must outlive the write; the savers keep it in a local for
  // that reason. Row y counts from the top of the box, and scratch needs room for box.width
  // pixels.
  return [&box](int y, std::uint32_t* scratch) {
    tga::get_span(box.screen, box.x, box.y + y, box.width, scratch);
    return static_cast<const std::uint32_t*>(scratch);
  };
}

// Called after each row: Esc stops the save (the escape action unwinds
// and the save file takes the partial file away).
tga::RowCheck row_check(Context& ctx) {
  return [&ctx](int) {
    poll_keyboard(ctx);
    // The result is false whatever is pressed, since a stop comes by unwinding out of
    // poll_keyboard.
    return false;
  };
}

// Lets the TIFF writer append data and go back to fill in earlier bytes. end_ counts from 0, so
// the file must be new and at its start, and it must outlive this object.
class TiffFileOutput final : public tiff::Output {
 public:
  explicit TiffFileOutput(platform::File& file) : file_(file) {}
  bool append(const void* data, std::size_t n) override {
    end_ += static_cast<std::int64_t>(n);
    return file_.write(data, n);
  }
  bool write_at(std::int64_t offset, const void* data, std::size_t n) override {
    // Returns to the end so that the next append continues there: after 100 appended bytes, 4
    // bytes written at offset 4 leave the position at 100 again. Patches must stay within the
    // appended bytes, as end_ does not move here.
    return file_.seek(offset) && file_.write(data, n) && file_.seek(end_);
  }

 private:
  platform::File& file_;
  std::int64_t end_ = 0;
};

void finish_save(Context& ctx, platform::SaveFile& file, bool written) {
  // Commit is tried only after a complete write, and a failed commit is abandoned and reported
  // like a failed write.
  if (written && file.commit()) {
    feedback(ctx);
    return;
  }
  file.abandon();
  show_and_wait(ctx, {"~write"});
}

void save_tiff(Context& ctx, bool grey) {
  const std::string path = chosen_file(ctx, "TIF", "~tfname");
  platform::SaveFile file(ctx.platform.dos, path);
  if (!file) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  tiff::Options options;
  options.grey = grey;
  if (grey) options.conversion = choose_grey(ctx);
  options.lzw = choose_lzw(ctx);
  clear_prompt(ctx);
  const Settings& s = ctx.get<Settings>();
  options.aspect_x = s.aspx;
  options.aspect_y = s.aspy;
  const BoxRows box = boxed_rows(ctx);
  // Rows are read from the screen image itself, so the palette window and the mask overlay are
  // taken off after the box is entered and before the first row is fetched.
  hide_palette_window(ctx);
  hide_mask_overlay(ctx);
  TiffFileOutput out(file.file());
  const tiff::Status status = tiff::write_tiff(out, box.width, box.height, rows_of_box(box), options, row_check(ctx));
  finish_save(ctx, file, status == tiff::Status::kWritten);
}

// Follows the same order as save_tiff, without the compression question. The label, path and time
// go into the options before the write starts.
void save_eps(Context& ctx, bool grey) {
  const std::string path = chosen_file(ctx, "EPS", "~tfname");
  platform::SaveFile file(ctx.platform.dos, path);
  if (!file) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  eps::Options options;
  options.grey = grey;
  if (grey) options.conversion = choose_grey(ctx);
  clear_prompt(ctx);
  const Settings& s = ctx.get<Settings>();
  options.aspect_x = s.aspx;
  options.aspect_y = s.aspy;
  options.label = ctx.get<FileLabel>().text();
  options.title = path;
  options.time = ctx.platform.clock->date_time();
  const BoxRows box = boxed_rows(ctx);
  hide_palette_window(ctx);
  hide_mask_overlay(ctx);
  const eps::Status status =
      eps::write_eps(tga::file_sink(file.file()), box.width, box.height, rows_of_box(box), options, row_check(ctx));
  finish_save(ctx, file, status == eps::Status::kWritten);
}

void save_pix_file(Context& ctx) {
  const std::string path = chosen_file(ctx, "PIX", "~diskb");
  Image& screen = ctx.get<Pixels>().screen;
  hide_palette_window(ctx);
  hide_mask_overlay(ctx);
  const Settings& s = ctx.get<Settings>();
  FileLabel& label = ctx.get<FileLabel>();
  // The label is set from the settings first, because pix_text reads it just below.
  label.set(s.label);
  pix::PixSettings settings;
  settings.text = label.pix_text();
  settings.background = ctx.get<ColourState>().background;
  settings.aspect_x = s.aspx;
  settings.aspect_y = s.aspy;
  // save_pix takes the path and opens the file itself, so failures come back as a status here and
  // finish_save is not used. The whole screen is saved, with no box asked for.
  const tga::WriteStatus status = pix::save_pix(ctx.platform.dos, path, screen.width, screen.height,
                                                tga::rows_of(screen), settings, row_check(ctx));
  switch (status) {
    case tga::WriteStatus::kWritten:
      feedback(ctx);
      break;
    case tga::WriteStatus::kOpenFailed:
      show_and_wait(ctx, {"~open"});
      break;
    default:
      show_and_wait(ctx, {"~write"});
      break;
  }
}

}  // namespace

// Rows 2 to 4 index kKinds from 0, row 5 starts the raw loader, and a press outside the box
// leaves. Other rows show the menu again.
void ldalien(Context& ctx) {
  for (;;) {
    show_unless_playback(ctx, {"~aliena"});
    const int row = prompt_press(ctx);
    feedback(ctx);
    Image& screen = ctx.get<Pixels>().screen;
    static constexpr const char* kKinds[] = {"PIX", "TGA", "BPX"};
    if (row >= 2 && row <= 4) {
      const std::string path = chosen_file(ctx, kKinds[row - 2], "~diskg");
      load_picture(ctx, path, screen);
      return;
    }
    if (row == 5) {
      show(ctx, {"~alienb"});
      std::string ext = typed_line(ctx, kPromptLeft, ctx.get<PromptBox>().used, 3);
      // The cast to unsigned char matters: toupper is undefined for negative values other than
      // EOF, which a plain char may hold.
      for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (ext.empty()) {
        clear_prompt(ctx);
        return;
      }
      load_raw(ctx, chosen_file(ctx, ext, "~diskg"));
      return;
    }
    if (row < 0) {
      clear_prompt(ctx);
      return;
    }
  }
}

void svalien(Context& ctx) {
  for (;;) {
    show_unless_playback(ctx, {"~alienn"});
    const int row = prompt_press(ctx);
    feedback(ctx);
    switch (row) {
      case 2:
        save_pix_file(ctx);
        return;
      case 3:
      case 4:
        // Of each pair of rows the second is the grey one: 3 and 4 for EPS, 5 and 6 for TIFF.
        save_eps(ctx, row == 4);
        return;
      case 5:
      case 6:
        save_tiff(ctx, row == 6);
        return;
      case -1:
        clear_prompt(ctx);
        return;
      default:
        break;
    }
  }
}

}  // namespace pictra
