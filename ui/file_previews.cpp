/*
 * Runs the file question with postage-stamp previews laid on the screen.
 * choose_file_with_previews() fills the shared FileSelector, then loops: the row and column of a
 * press decide whether to scroll, preview, switch the stamp choice or return a path.
 * preview_file() finds a spot, draws frame and stamp into an image and swaps that image with the
 * screen, so FilePreviews holds the pixels the previews cover. They come off newest first, and
 * PreviewEnd sees to that on a pick as well as on an abort.
 */
#include "ui/file_previews.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/pixels.hpp"
#include "image/cel_file.hpp"
#include "image/tga.hpp"
#include "image/tga_io.hpp"
#include "outline/bitmap_font.hpp"
#include "platform/dos.hpp"
#include "ui/dialogue_keys.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"
#include "paint/palette.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr int kGap = 5;
constexpr int kRowStep = 80;
constexpr int kMarkColumn = 34;
// A press on a preview builds the file's path from this label, so the cut must not be shorter than
// the listed names, which have at most 8 characters.
constexpr std::size_t kLabelLength = 9;
constexpr std::size_t kQuestionLength = 38;

void outline(Image& image, int x1, int y1, int x2, int y2) {
  tga::fill_span(image, x1, y1, x2 - x1 + 1, kWhite);
  tga::fill_span(image, x1, y2, x2 - x1 + 1, kWhite);
  for (int y = y1; y <= y2; ++y) {
    tga::fill_span(image, x1, y, 1, kWhite);
    tga::fill_span(image, x2, y, 1, kWhite);
  }
}

// Label pixels are white laid over the frame with the glyph's weight.
void blend_white(Image& image, int x, int y, int weight) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  std::uint32_t p = 0;
  tga::get_span(image, x, y, 1, &p);
  std::uint32_t out = p & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = static_cast<int>(p >> shift & 0xFF);
    // The weight is a percentage: a channel of 100 at weight 50 gains 155 * 50 / 100 = 77 and
    // becomes 177.
    out |= static_cast<std::uint32_t>(c + (255 - c) * weight / 100) << shift;
  }
  tga::put_span(image, x, y, 1, &out);
}

// Shows or takes off a preview: the image and the screen under it trade
// places, so the image holds what it covers while it is shown.
void exchange_with_screen(Context& ctx, ShownPreview& p) {
  Image& screen = ctx.get<Pixels>().screen;
  Image& image = *p.image;
  std::vector<std::uint32_t> a(static_cast<std::size_t>(image.width));
  std::vector<std::uint32_t> b(a.size());
  for (int y = 0; y < image.height; ++y) {
    // Both rows are read before either is written. A second call with the same preview undoes the
    // first, provided nothing else has drawn there in between.
    tga::get_span(image, 0, y, image.width, a.data());
    tga::get_span(screen, p.spot.x, p.spot.y + y, image.width, b.data());
    tga::put_span(screen, p.spot.x, p.spot.y + y, image.width, a.data());
    tga::put_span(image, 0, y, image.width, b.data());
  }
}

// Takes off the newest preview. Spots can overlap, and each image holds what was on the screen
// when it was laid, so an older one must not come off before a newer one. The exchange comes
// before the erase, which drops the covered pixels.
void take_last_preview_off(Context& ctx) {
  auto& previews = ctx.get<FilePreviews>();
  if (previews.shown.empty()) return;
  exchange_with_screen(ctx, previews.shown.front());
  previews.shown.erase(previews.shown.begin());
}

std::vector<PreviewSpot> spots(const FilePreviews& previews) {
  std::vector<PreviewSpot> out;
  for (const ShownPreview& p : previews.shown) out.push_back(p.spot);
  return out;
}

// Strips the "^m" that display_rows() puts before the current picture's name; it is no part of the
// file name.
std::string row_name(const std::string& row) { return row.rfind("^m", 0) == 0 ? row.substr(2) : row; }

std::string path_of(const FileSelector& sel, const std::string& name) {
  return sel.directory + name + "." + sel.extension;
}

void preview_every_row(Context& ctx, const FileSelector& sel) {
  for (const std::string& row : sel.rows) {
    if (row.empty()) continue;
    const std::string name = row_name(row);
    preview_file(ctx, name, path_of(sel, name));
  }
}

// The selector's end routine, on a pick and on an abort: the previews off,
// the box cleared, the shortcut bits cleared.
class PreviewEnd {
 public:
  // Members are set up in the order they are declared, so hook_ has installed its routine before
  // tools_ copies it. An abort then runs the whole chain: previews off, hook_'s routine, and the
  // one that stood before.
  explicit PreviewEnd(Context& ctx) : ctx_(ctx), hook_(ctx), tools_(abort_hooks(ctx).restore_tool) {
    abort_hooks(ctx).restore_tool = [tools = tools_](Context& c) {
      take_all_previews_off(c);
      if (tools) tools(c);
    };
  }
  PreviewEnd(const PreviewEnd&) = delete;
  PreviewEnd& operator=(const PreviewEnd&) = delete;
  void answered() {
    take_all_previews_off(ctx_);
    show_unless_playback(ctx_);
    // Undone in reverse: this puts hook_'s routine back, and hook_.answered() then puts back the
    // one before it.
    abort_hooks(ctx_).restore_tool = tools_;
    hook_.answered();
  }

 private:
  Context& ctx_;
  FileQuestionHook hook_;
  std::function<void(Context&)> tools_;
};

void rewrite_question_row(Context& ctx, const FileSelector& sel) {
  // The row is blanked first, so that a shorter question leaves no end of a longer one behind.
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(0));
  write_text(ctx, std::string(kQuestionLength, ' '));
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(0));
  write_text(ctx, sel.question);
}

}  // namespace

EntryZone entry_zone(int column) {
  if (column < 16) return EntryZone::kTake;
  if (column <= 24) return EntryZone::kNothing;
  return EntryZone::kPreview;
}

// On a screen 480 high, a first preview of 84 by 96 has its base at 475 and lands at (4, 379). The
// next starts at x = 4 + 84 + 5 = 93 on the same base; if it is too wide for the rest, the base
// becomes 379 + 96 - 80 = 395 and x is 4 again. The step is fixed, so previews higher than 80
// overlap the next row. With nothing shown the old row base is ignored.
std::optional<PreviewSpot> next_preview_spot(const std::vector<PreviewSpot>& shown, int width, int height,
                                             int screen_width, int screen_height, int& row_base) {
  int x = 4;
  int base = screen_height - 5;
  if (!shown.empty()) {
    const PreviewSpot& last = shown.front();
    base = row_base;
    x = last.x + last.width + kGap;
    if (x + width > screen_width) {
      x = 4;
      base = last.y + last.height - kRowStep;
    }
  }
  const int y = base - height;
  if (y < 0) return std::nullopt;
  row_base = base;
  return PreviewSpot{x, y, width, height};
}

// Searches from the newest, so where previews overlap the press goes to the one on top.
int preview_under(const std::vector<PreviewSpot>& shown, int x, int y) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const PreviewSpot& s = shown[i];
    if (x >= s.x && x <= s.x + s.width - 1 && y >= s.y && y <= s.y + s.height - 1) return static_cast<int>(i);
  }
  return -1;
}

void draw_preview_frame(Image& image, std::string_view label, const BitmapFont* font) {
  for (int y = 0; y < image.height; ++y) tga::fill_span(image, 0, y, image.width, 0);
  outline(image, 0, 0, image.width - 1, image.height - 1);
  // The sides fall on the first outline, so this only makes the top and bottom edges two pixels
  // thick.
  outline(image, 0, 1, image.width - 1, image.height - 2);
  if (font == nullptr) return;
  int x = 2;
  for (char c : label) {
    const int code = std::tolower(static_cast<unsigned char>(c));
    x += draw_bitmap_char(*font, code, x, 4, [&](int px, int py, int w) { blend_white(image, px, py, w); });
  }
}

std::string stamp_question(Context& ctx) {
  std::string q = prompt_label(ctx, ctx.get<StampChoice>().with_stamp ? "~qdiska" : "~qdiskb");
  if (q.size() > kQuestionLength) q.resize(kQuestionLength);
  return q;
}

namespace {

// True when the path names a font library (extension FLB, any case).
bool is_font_library(std::string_view path) {
  // The last dot must stand exactly four characters from the end, which also lets
  // preview_font_library() cut three characters off the path.
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.size() - dot != 4) return false;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == "FLB";
}

// A font library shows the first cell of the CEL file beside it (NAME.CEL
// for NAME.FLB), whose size words are checked as the cell loader checks
// them. Without memory the preview is given up at once.
bool preview_font_library(Context& ctx, std::string_view label, std::string_view path) {
  std::string cel_path(path.substr(0, path.size() - 3));
  cel_path += "CEL";
  platform::File file = ctx.platform.dos.open(cel_path, platform::OpenMode::kRead);
  if (!file) return false;
  tga::FileInput input(file);
  const cel::Head head = cel::read_head(input, 0);
  if (head.status != cel::HeadStatus::kCell) return false;
  auto& previews = ctx.get<FilePreviews>();
  const int w = head.size.width + 4;
  const int h = head.size.height + 16;
  if (w > cel::kMaxSide || h > cel::kMaxSide) return false;
  ImageHandle image = ctx.get<ImageStore>().make(w, h);
  if (!image) return false;
  const Image& screen = ctx.get<Pixels>().screen;
  int base = previews.row_base;
  const auto spot = next_preview_spot(spots(previews), w, h, screen.width, screen.height, base);
  if (!spot) return false;
  std::string name(label.substr(0, kLabelLength));
  draw_preview_frame(*image, name, ctx.get<BitmapFontSlots>().font(1));
  cel::read_rows(input, 0, head.size, *image, 2, h - head.size.height - 2);
  previews.row_base = base;
  previews.shown.insert(previews.shown.begin(), ShownPreview{std::move(image), *spot, name});
  exchange_with_screen(ctx, previews.shown.front());
  return true;
}

}  // namespace

bool preview_file(Context& ctx, std::string_view label, std::string_view path) {
  if (is_font_library(path)) return preview_font_library(ctx, label, path);
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) return false;
  // This comes before the exchange, since a preview keeps whatever the screen shows at its spot
  // and puts it back later.
  hide_palette_window(ctx);
  tga::FileInput input(file);
  const tga::FileInfo info = tga::analyse(input);
  if (info.kind == tga::FileKind::kNotLoadable || !info.has_stamp() || info.bytes_per_pixel != 4) return false;
  auto& previews = ctx.get<FilePreviews>();
  ImageStore& store = ctx.get<ImageStore>();
  // The frame needs 2 pixels left, right and above, and 14 below for the label: a stamp 64 high
  // makes an image 80 high with the stamp in rows 14 to 77.
  const int w = info.stamp_width + 4;
  const int h = info.stamp_height + 16;
  ImageHandle image = store.make(w, h);
  // When no image can be had, the newest preview is given up and the request made once more. That
  // preview stays off even if this one is refused further down.
  if (!image && !previews.shown.empty()) {
    take_last_preview_off(ctx);
    image = store.make(w, h);
  }
  if (!image) return false;
  const Image& screen = ctx.get<Pixels>().screen;
  int base = previews.row_base;
  const auto spot = next_preview_spot(spots(previews), w, h, screen.width, screen.height, base);
  if (!spot) return false;
  const BitmapFontSlots& fonts = ctx.get<BitmapFontSlots>();
  std::string name(label.substr(0, kLabelLength));
  draw_preview_frame(*image, name, fonts.font(1));
  tga::read_stamp(input, info, *image, 2, h - info.stamp_height - 2);
  previews.row_base = base;
  // The image moves into the list here, so the exchange has to reach it through front().
  previews.shown.insert(previews.shown.begin(), ShownPreview{std::move(image), *spot, name});
  exchange_with_screen(ctx, previews.shown.front());
  return true;
}

void take_all_previews_off(Context& ctx) {
  auto& previews = ctx.get<FilePreviews>();
  while (!previews.shown.empty()) take_last_preview_off(ctx);
}

std::string choose_file_with_previews(Context& ctx, std::string_view directory, std::string_view extension,
                                      std::string_view question) {
  auto& sel = ctx.get<FileSelector>();
  auto& previews = ctx.get<FilePreviews>();
  sel.preview_mode = true;
  sel.directory = directory;
  sel.extension = extension;
  if (script_mode(ctx) == kPlayback) {
    previews.picked_label.clear();
    return played_file_name(ctx);
  }
  take_all_previews_off(ctx);
  sel.question = question;
  sel.rebuild = true;
  show_file_list(ctx, sel, 0);
  PreviewEnd end(ctx);
  auto& keys = ctx.get<KeyboardState>();
  auto take = [&](const std::string& name) {
    // The name may refer to a label inside the shown list, which end.answered() empties, so the
    // path and the picked label are made from it first.
    const std::string path = path_of(sel, name);
    previews.picked_label = name;
    end.answered();
    record_printf(ctx, "*f %s ", path.c_str());
    feedback(ctx);
    return path;
  };
  for (;;) {
    // Set afresh each round: if the bits differ after the wait, a shortcut key has to be served,
    // and whatever ended the wait is not used as a press.
    keys.shortcut_bits = kFileQuestionOpen;
    wait_release(ctx);
    int region = 0;
    do {
      region = wait_hit_for_answer(ctx);
    } while (region != 7 && region != -1);
    if (keys.shortcut_bits != kFileQuestionOpen) {
      take_all_previews_off(ctx);
      if ((keys.shortcut_bits & kSwapKeyBit) != 0) {
        sel.directory = ctx.get<Settings>().files;
        sel.rebuild = true;
      }
      show_file_list(ctx, sel, 0);
      continue;
    }
    const PenEvent& pen = pen_event(ctx);
    if (region == -1) {
      // A press on a preview takes its file; a press elsewhere with this region pages forward and
      // previews the new rows.
      const int at = preview_under(spots(previews), pen.x, pen.y);
      if (at >= 0) return take(previews.shown[static_cast<std::size_t>(at)].label);
      show_file_list(ctx, sel, kShownEntries);
      preview_every_row(ctx, sel);
      continue;
    }
    feedback(ctx);
    const int item = pen.item;
    const int col = press_column(ctx, pen.x);
    const bool long_list = sel.list.count() > kShownEntries;
    if (item == 0) {
      if (col < 16) {
        StampChoice& choice = ctx.get<StampChoice>();
        if (choice.switchable) {
          choice.with_stamp = !choice.with_stamp;
          sel.question = stamp_question(ctx);
          rewrite_question_row(ctx, sel);
        }
      } else if (col > 24) {
        preview_every_row(ctx, sel);
      }
    } else if (item >= 1 && item <= 7) {
      if (long_list && col >= kMarkColumn) {
        show_file_list(ctx, sel, sel.list.marks[static_cast<std::size_t>(item - 1)] - sel.position);
        continue;
      }
      const std::string& row = sel.rows[static_cast<std::size_t>(item - 1)];
      const EntryZone zone = entry_zone(col);
      if (row.empty() || zone == EntryZone::kNothing) continue;
      const std::string name = row_name(row);
      if (zone == EntryZone::kTake) return take(name);
      previews.picked_label = name;
      preview_file(ctx, name, path_of(sel, name));
    } else if (item == 8) {
      // A short list has nothing to scroll, so this row previews every entry instead. On a long
      // list columns 7, 16, 23 and 32 lie between the fields and do nothing.
      if (!long_list) {
        preview_every_row(ctx, sel);
      } else if (col > 32) {
        show_file_list(ctx, sel, kShownEntries);
      } else if (col >= 24 && col <= 31) {
        show_file_list(ctx, sel, 1);
      } else if (col >= 17 && col <= 22) {
        show_file_help(ctx, sel, "~askfc");
      } else if (col >= 8 && col <= 15) {
        show_file_list(ctx, sel, -1);
      } else if (col <= 6) {
        show_file_list(ctx, sel, -kShownEntries);
      }
    }
  }
}

}  // namespace pictra
