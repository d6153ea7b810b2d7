/*
 * Moves pictures between TGA files and the screen or the current buffer, and deletes files by
 * kind. A save goes from a name choice to save_picture, which hides the overlays, builds the
 * settings and hands the rows to tga::save_tga. A load goes through load_picture, which opens and
 * analyses the file, then load_analysed, which settles the placement before any file pixel goes
 * in. Frames, marks and bands drawn meanwhile are complements of the picture, held by objects
 * whose destructors take them off, so each must be gone before something else redraws the pixels
 * under it.
 */
#include "image/disk_tools.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "paint/mask.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/alien_tools.hpp"
#include "image/buffers.hpp"
#include "image/pix.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "image/tga_place.hpp"
#include "input/pen.hpp"
#include "input/tablet.hpp"
#include "paint/colour.hpp"
#include "platform/dos.hpp"
#include "ui/dialogue.hpp"
#include "ui/dialogue_keys.hpp"
#include "ui/file_previews.hpp"
#include "ui/file_selector.hpp"
#include "ui/format.hpp"
#include "ui/prompt_box.hpp"
#include "paint/palette.hpp"

namespace pictra {

namespace {

// Flips the low 24 bits and leaves the top byte alone. Applied twice it gives the pixel back:
// 0x00102030 becomes 0x00EFDFCF, then 0x00102030 again.
constexpr std::uint32_t kColourBits = 0x00FFFFFF;
// The frame round the stamp of the load preview.
constexpr std::uint32_t kPreviewFrame = 0x00C0C0C0;
constexpr int kBandWidth = 6;

bool playing(Context& ctx) { return script_mode(ctx) == kPlayback; }

// Complements n pixels of row y from x on, clipped to the image.
void complement_span(Image& image, int x, int y, int n) {
  if (y < 0 || y >= image.height) return;
  const int a = std::max(x, 0);
  const int b = std::min(x + n, static_cast<int>(image.width));
  // The span is cut to [a, b): x = -3 with n = 6 on a wide image gives a = 0 and b = 3. An empty
  // cut must return before the vector is sized, as a negative count would turn into a huge one.
  if (a >= b) return;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(b - a));
  tga::get_span(image, a, y, b - a, row.data());
  for (std::uint32_t& p : row) p ^= kColourBits;
  tga::put_span(image, a, y, b - a, row.data());
}

// The edges of a box, each pixel complemented once, so that drawing it
// again takes it off.
void complement_frame(Image& image, const tga::Box& box) {
  // An empty box must stop here: with height 0, top would be box.y - 1 and two rows would still be
  // drawn.
  if (box.width <= 0 || box.height <= 0) return;
  const int top = box.y + box.height - 1;
  complement_span(image, box.x, box.y, box.width);
  // A box one row high or one column wide has edges that coincide, and a second complement would
  // undo the first, hence the two tests. The sides leave out the corner rows for the same reason:
  // a 4 x 3 box changes 4 + 4 + 2 = 10 pixels.
  if (top != box.y) complement_span(image, box.x, top, box.width);
  for (int y = box.y + 1; y < top; ++y) {
    complement_span(image, box.x, y, 1);
    if (box.width > 1) complement_span(image, box.x + box.width - 1, y, 1);
  }
}

// The progress marks of a save from the screen: a short complemented mark
// at the left end of each row written, all taken off when the rows are
// done or the save is stopped.
class ProgressMarks {
 public:
  // A null screen turns mark into a no-op and keeps rows_ empty, so clear never reaches the
  // pointer. A save from a buffer runs this way.
  ProgressMarks(Image* screen, int width) : screen_(screen), width_(width) {}
  ~ProgressMarks() { clear(); }
  ProgressMarks(const ProgressMarks&) = delete;
  ProgressMarks& operator=(const ProgressMarks&) = delete;
  void mark(int y) {
    if (screen_ == nullptr) return;
    // The mark alters the very image that a screen save reads from, so row y must have been read
    // before it is marked.
    complement_span(*screen_, 0, y, width_);
    rows_.push_back(y);
  }
  // A second complement restores the rows, provided nothing else has drawn there in between.
  // Emptying the list keeps a later call, such as the destructor's, from putting the marks back.
  void clear() {
    for (int y : rows_) complement_span(*screen_, 0, y, width_);
    rows_.clear();
  }

 private:
  Image* screen_;
  int width_;
  std::vector<int> rows_;
};

// The band that marks the left edge of what a screen load has still to
// bring. Rows read replace it; on every way out the rest is taken off. A
// band pixel that no longer holds its complement was written by the load
// (a row cut short by the end of the file) and is left alone.
class LoadBand {
 public:
  LoadBand(Image& screen, int x, int y, int width, int rows) : screen_(screen), x_(x), y_(y) {
    x_ = std::max(x, 0);
    // The far edge is measured from the x passed in, not from the clipped one: x = -2 with width 6
    // gives x_ = 0 and width_ = 4.
    width_ = std::min(x + width, static_cast<int>(screen.width)) - x_;
    y_ = std::max(y, 0);
    rows_ = std::min(y + rows, static_cast<int>(screen.height)) - y_;
    // Both sizes become 0 together, so the destructor loops over no rows and the empty vectors are
    // never indexed.
    if (width_ <= 0 || rows_ <= 0) {
      width_ = rows_ = 0;
      return;
    }
    saved_.resize(static_cast<std::size_t>(width_) * rows_);
    pending_.assign(static_cast<std::size_t>(rows_), true);
    for (int r = 0; r < rows_; ++r) {
      // The row is saved before it is complemented, because the destructor needs the old pixels
      // for its comparison.
      tga::get_span(screen_, x_, y_ + r, width_, &saved_[static_cast<std::size_t>(r) * width_]);
      complement_span(screen_, x_, y_ + r, width_);
    }
  }
  ~LoadBand() {
    std::vector<std::uint32_t> now(static_cast<std::size_t>(width_));
    for (int r = 0; r < rows_; ++r) {
      if (!pending_[static_cast<std::size_t>(r)]) continue;
      tga::get_span(screen_, x_, y_ + r, width_, now.data());
      for (int i = 0; i < width_; ++i) {
        const std::uint32_t old = saved_[static_cast<std::size_t>(r) * width_ + i];
        // Complementing the whole row again would invert pixels the load has written. With an old
        // value of 0x00000000, only a pixel still showing 0x00FFFFFF is put back.
        if (now[static_cast<std::size_t>(i)] == (old ^ kColourBits)) now[static_cast<std::size_t>(i)] = old;
      }
      tga::put_span(screen_, x_, y_ + r, width_, now.data());
    }
  }
  LoadBand(const LoadBand&) = delete;
  LoadBand& operator=(const LoadBand&) = delete;
  // Takes a row of the screen, not of the file. Rows outside the clipped band are ignored, so a
  // caller may report each row it reads. From then on the destructor leaves the row as it is.
  void replaced(int y) {
    if (y >= y_ && y < y_ + rows_) pending_[static_cast<std::size_t>(y - y_)] = false;
  }

 private:
  Image& screen_;
  int x_, y_;
  int width_ = 0;
  int rows_ = 0;
  std::vector<std::uint32_t> saved_;
  std::vector<bool> pending_;
};

// A box that follows the pen until a press, drawn on the screen in
// complement by `draw` (which also takes it off). Recorded, and played
// back, as the press's answer; nothing is drawn during playback.
tga::Box follow_pen(Context& ctx, tga::Box start, const std::function<tga::Box(PenPosition)>& at,
                    const std::function<void(const tga::Box&)>& draw) {
  // Playback takes one recorded answer and sends its pen point through `at`, the same function the
  // live loop uses, so both modes arrive at the box in the same way.
  if (playing(ctx)) {
    read_answer(ctx);
    const PenEvent& pen = pen_event(ctx);
    return at(PenPosition{pen.x, pen.y});
  }
  // Takes off the box that is on the screen at the moment of leaving, which need not be `start`.
  // The loop must therefore keep shown.box equal to what is drawn; otherwise one frame would stay
  // and another would be added.
  struct Shown {
    const std::function<void(const tga::Box&)>& draw;
    tga::Box box;
    ~Shown() { draw(box); }
  } shown{draw, start};
  draw(start);
  // A pen still down from the question before could otherwise count as the press that places the
  // box.
  wait_release(ctx);
  for (;;) {
    const int status = read_pen(ctx);
    // The key is looked at before the status test, so Esc is noticed even while the pen reports
    // nothing.
    if (auto key = take_key(ctx); key && key_char(*key) == kKeyEsc) escape(ctx);
    if (status == 0) continue;
    const tga::Box b = at(pen_position(ctx));
    if (!(b == shown.box)) {
      // The old box comes off before the new one goes on, and a box that has not moved is not
      // redrawn.
      draw(shown.box);
      draw(b);
      shown.box = b;
    }
    if (status == kPenPressed) break;
  }
  const PenPosition pen = pen_position(ctx);
  // The pen position is recorded, not the box; playback works the box out again from it.
  record_printf(ctx, "\n*phit %d %d %d %d %d %d %d ", -1, -1, 0, 0, pen.x, pen.y, ctx.get<PenState>().pressure);
  wait_release(ctx);
  return shown.box;
}

// Gives the part of the file to read and where it goes: at once for equal sizes, by a box moved
// over the target for a smaller file, and by a view moved inside a reduced outline for a larger
// one. The frames are drawn on the screen even when the target is a buffer, and complement_span
// clips what reaches past its edges.
tga::Placement place(Context& ctx, const tga::FileInfo& info, const Image& target) {
  const int w = info.width();
  const int h = info.height();
  const int tw = target.width;
  const int th = target.height;
  Image& screen = ctx.get<Pixels>().screen;
  switch (tga::fit_of(w, h, tw, th)) {
    case tga::Fit::kSame:
      return tga::corner_placement(w, h, tw, th);
    case tga::Fit::kSmaller: {
      show_unless_playback(ctx, {"~alieng"});
      const tga::Box box = follow_pen(
          ctx, tga::centred_box(w, h, tw, th),
          [&](PenPosition p) { return tga::box_at(p.x, p.y, w, h, tw, th); },
          [&](const tga::Box& b) { complement_frame(screen, b); });
      show_unless_playback(ctx);
      return tga::box_placement(box, w, h, tw, th);
    }
    case tga::Fit::kLarger:
      break;
  }
  show_unless_playback(ctx, {"~alienf"});
  const tga::Overview ov = tga::overview(w, h, tw, th);
  const bool drawn = !playing(ctx);
  if (drawn) complement_frame(screen, ov.outline);
  // Takes the outline off when place ends, before a load writes pixels. The outline and the moving
  // view may cross; complements can be undone in either order, so the crossing pixels still come
  // back.
  struct Outline {
    Image& screen;
    const tga::Box& box;
    bool drawn;
    ~Outline() {
      if (drawn) complement_frame(screen, box);
    }
  } outline{screen, ov.outline, drawn};
  const tga::Box view = follow_pen(
      ctx, ov.view, [&](PenPosition p) { return tga::view_at(ov, p.x, p.y); },
      [&](const tga::Box& b) { complement_frame(screen, b); });
  show_unless_playback(ctx);
  return tga::view_placement(ov, view, w, h, tw, th);
}

// The stamp of a file of the screen's size, shown while the rest comes.
void show_load_preview(Context& ctx, tga::ByteInput& input, const tga::FileInfo& info, Image& screen) {
  const tga::Size size = tga::load_preview_size(info);
  // A width of 0 means there is no preview to show.
  if (size.width == 0) return;
  ImageHandle preview = ctx.get<ImageStore>().make(size.width, size.height);
  // The preview is optional: without memory for it, or when it cannot be composed, the load goes
  // on with no message.
  if (!preview || !tga::compose_load_preview(input, info, *preview, kPreviewFrame)) return;
  const tga::Point at = tga::load_preview_position(screen.height, size.height);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(size.width));
  for (int y = 0; y < size.height; ++y) {
    // Rows above or below the screen are skipped one by one. The width test is the same for each
    // row, so a stamp that would reach past the right edge is not drawn at all.
    if (at.y + y < 0 || at.y + y >= screen.height || at.x + size.width > screen.width) continue;
    tga::get_span(*preview, 0, y, size.width, row.data());
    tga::put_span(screen, at.x, at.y + y, size.width, row.data());
  }
}

// Gives null after telling the artist that there is no buffer, so a caller has only to return.
Image* current_buffer(Context& ctx) {
  Image* buffer = ctx.get<Buffers>().current();
  if (buffer == nullptr) show_and_wait(ctx, {"~buffe"});
  return buffer;
}

void save_screen(Context& ctx, int image_type) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "TGA", "~diskb");
  save_picture(ctx, ctx.get<Pixels>().screen, path, image_type);
}

void load_into(Context& ctx, Image& target) {
  StampChoice& choice = ctx.get<StampChoice>();
  // Set before the question is worded and the selector runs. load_analysed later reads with_stamp
  // from this same StampChoice.
  choice.switchable = true;
  const std::string path =
      choose_file_with_previews(ctx, ctx.get<Settings>().files, "TGA", stamp_question(ctx));
  if (playing(ctx)) show(ctx, {"~filesd", path});
  load_picture(ctx, path, target);
}

// Delete by kind: the two pages of kinds, then the file and a yes/no
// question for it.
constexpr const char* kFirstKinds[] = {"TGA", "CEL", "ANM", "BPX", "PGN", "VEX"};
// delfil picks from both tables with the item number less 1, bounded by the literals 6 and 4. An
// entry added here needs its bound changed too, and on the second page item 5 is already the typed
// kind.
constexpr const char* kSecondKinds[] = {"GRD", "BOX", "PAL", "PIX"};

std::string typed_extension(Context& ctx) {
  show(ctx, {"~qdiske"});
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(ctx.get<PromptBox>().used));
  std::string ext = read_line(ctx, 3);
  // Upper case is needed because delete_one compares with "TGA". The cast to unsigned char
  // matters, since toupper is undefined for negative values other than EOF.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

void delete_one(Context& ctx, const std::string& ext) {
  const std::string& dir = ctx.get<Settings>().files;
  const std::string path = ext == "TGA" ? choose_file_with_previews(ctx, dir, ext, "~diskc")
                                        : choose_file(ctx, dir, ext, "~diskd");
  // The file goes only after a yes to the question that shows its path.
  if (ask(ctx, path)) ctx.platform.dos.remove(path);
}

}  // namespace

tga::WriteSettings save_settings(Context& ctx, int image_type) {
  const Settings& s = ctx.get<Settings>();
  FileLabel& label = ctx.get<FileLabel>();
  // The label is set from the settings before comments() is read, so the file carries the label
  // held there.
  label.set(s.label);
  tga::WriteSettings w;
  w.image_type = image_type;
  w.comments = label.comments();
  // The clock is read once, so that the date and the time belong to the same moment.
  const platform::DateTime now = ctx.platform.clock->date_time();
  w.time = tga::SaveTime{now.month, now.day, now.year, now.hour, now.minute, now.second};
  w.background = ctx.get<ColourState>().background;
  w.aspect_x = s.aspx;
  w.aspect_y = s.aspy;
  w.gamma_x100 = 100;
  return w;
}

bool save_picture(Context& ctx, Image& source, std::string_view path, int image_type) {
  Pixels& pixels = ctx.get<Pixels>();
  // The address decides, not the size: a buffer as large as the screen still gets no marks.
  const bool from_screen = &source == pixels.screen_image;
  // The file keeps the picture alone, without what is shown over it.
  hide_palette_window(ctx);
  hide_mask_overlay(ctx);
  const tga::WriteSettings settings = save_settings(ctx, image_type);
  tga::WriteStatus status;
  {
    // The marks live in this inner block so that they are off the picture before any message or
    // acknowledgement below. They are 11 pixels wide for a run-length save and 6 for other types.
    ProgressMarks marks(from_screen ? &pixels.screen : nullptr, image_type == tga::kRunLength ? 11 : 6);
    status = tga::save_tga(ctx.platform.dos, path, source.width, source.height, tga::rows_of(source), settings,
                           [&](int y) {
                             // The callback itself does not ask for a stop. The keyboard is polled
                             // for each row reported, and leaving from there by an exception still
                             // runs the destructor of marks.
                             marks.mark(y);
                             poll_keyboard(ctx);
                             return false;
                           });
  }
  switch (status) {
    case tga::WriteStatus::kWritten:
      show_free_disk(ctx);
      feedback(ctx);
      return true;
    case tga::WriteStatus::kOpenFailed:
      show_and_wait(ctx, {"~open"});
      break;
    case tga::WriteStatus::kWriteFailed:
      show_free_disk(ctx);
      show_and_wait(ctx, {platform::is_disk_full(ctx.platform.dos.last_error()) ? "~wfull" : "~write"});
      break;
    case tga::WriteStatus::kStopped:
      show_free_disk(ctx);
      break;
  }
  return false;
}

void load_picture(Context& ctx, std::string_view path, Image& target) {
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  // The input reads from `file`, so both must stay alive until load_analysed returns.
  tga::FileInput input(file);
  const tga::FileInfo info = tga::analyse(input);
  if (info.kind == tga::FileKind::kNotLoadable) {
    // A kind of TGA file the reader does not take says so; bytes that are
    // no TGA file at all (an image type no writer uses) have ended early
    // or could not be read.
    const int type = info.header.image_type;
    // Both this and one of the three refusals below are needed for the message naming type and
    // depth. A listed type refused for another reason, or a type outside the list, gets "~read".
    const bool tga_kind = type == 0 || type == 1 || type == 2 || type == 3 || type == 9 || type == 10 ||
                          type == 11 || type == 32 || type == 33 || type == tga::kPacked;
    if (tga_kind && (info.refusal == tga::Refusal::kImageType || info.refusal == tga::Refusal::kDepth ||
                     info.refusal == tga::Refusal::kColourMap)) {
      show_and_wait(ctx, {"~rdkind", prompt_format(ctx, "~rdkinf", "Image type %d, %d bits a pixel.",
                                                   {info.header.image_type, info.header.pixel_depth})});
    } else {
      show_and_wait(ctx, {"~read"});
    }
    return;
  }
  load_analysed(ctx, input, info, target);
}

void load_analysed(Context& ctx, tga::ByteInput& input, const tga::FileInfo& info, Image& target) {
  // The placement comes first because its frames are complements of what is on the screen now.
  // Hiding the palette window or the mask while a frame was up could change the pixels under it
  // and leave traces.
  const tga::Placement placement = place(ctx, info, target);
  hide_palette_window(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  const bool on_screen = &target == pixels.screen_image;
  // What the file does not cover (a smaller file, a stopped load) keeps
  // the picture, which must not keep a tint the hide can no longer find.
  if (on_screen) hide_mask_overlay(ctx);
  // At equal sizes the rows of the picture cover the stamp as they arrive; a smaller picture could
  // leave part of it showing. The stamp also has to be drawn before the band, which saves the
  // pixels it finds.
  if (on_screen && !playing(ctx) && tga::fit_of(info.width(), info.height(), target.width, target.height) ==
                                        tga::Fit::kSame &&
      info.has_stamp() && info.same_format && ctx.get<StampChoice>().with_stamp) {
    show_load_preview(ctx, input, info, target);
  }
  tga::ReadResult result;
  {
    // Limits the placement to what the file has beyond the skipped part: 320 columns placed from a
    // file 300 wide with skip_x = 100 leave 200.
    const int columns = std::min(placement.columns, info.width() - placement.skip_x);
    const int rows = std::min(placement.rows, info.height() - placement.skip_y);
    // Built only for a live load to the screen. It is destroyed at the end of this block, so what
    // is left of the band is off before the mask overlay is shown again.
    std::unique_ptr<LoadBand> band;
    if (on_screen && !playing(ctx)) {
      band = std::make_unique<LoadBand>(target, placement.dest_x, placement.dest_y, std::min(kBandWidth, columns),
                                        rows);
    }
    result = tga::read_pixels(input, info, placement, target, [&](int s) {
      // s counts rows in file order, r from the bottom. In a file of 480 rows stored top first, s
      // = 0 is r = 479; with dest_y and skip_y both 0, screen row 479 is reported. Rows outside
      // the placement fall outside the band and are ignored there.
      const int r = info.top_first ? info.height() - 1 - s : s;
      if (band) band->replaced(placement.dest_y + r - placement.skip_y);
      poll_keyboard(ctx);
      return false;
    });
  }
  // A file holds no mask tint, so none is on the picture now.
  if (on_screen) show_mask_overlay(ctx, false);
  switch (result.status) {
    case tga::ReadStatus::kComplete:
      feedback(ctx);
      break;
    case tga::ReadStatus::kNotLoadable:
    case tga::ReadStatus::kTruncated:
    case tga::ReadStatus::kBadData:
      show_and_wait(ctx, {"~read"});
      break;
    case tga::ReadStatus::kStopped:
      break;
  }
}

void save(Context& ctx) { save_screen(ctx, tga::kUncompressed); }

void savecmp(Context& ctx) { save_screen(ctx, tga::kRunLength); }

void bufsav(Context& ctx) {
  Image* buffer = current_buffer(ctx);
  // Without a buffer the tool ends before a file name is asked for.
  if (buffer == nullptr) return;
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "TGA", "~diske");
  save_picture(ctx, *buffer, path, tga::kUncompressed);
}

void load(Context& ctx) { load_into(ctx, ctx.get<Pixels>().screen); }

void buflod(Context& ctx) {
  if (current_buffer(ctx) == nullptr) return;
  load_into(ctx, *ctx.get<Buffers>().current());
}

void dsklab(Context& ctx) {
  Settings& s = ctx.get<Settings>();
  show(ctx, {"~qdiskc", s.label, "~qdiskd"});
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(ctx.get<PromptBox>().used));
  const std::string typed = read_line(ctx, static_cast<int>(FileLabel::kMaxLength));
  // An empty answer keeps the old label. The setting changes only when FileLabel accepts the text,
  // so the two stay in step.
  if (!typed.empty() && ctx.get<FileLabel>().set(typed)) s.label = typed;
  clear_prompt(ctx);
  feedback(ctx);
}

void delfil(Context& ctx) {
  bool first_page = true;
  for (;;) {
    show(ctx, {first_page ? "~delfilb" : "~delfilc"});
    // Needed on each pass, or the press that chose the last item could answer the page just shown.
    wait_release(ctx);
    const int region = read_answer(ctx);
    const int item = pen_event(ctx).item;
    feedback(ctx);
    // Only region 7 holds the items; an answer from elsewhere shows the page again. Item 8 leaves
    // and item 7 turns the page, and after a deletion the loop returns to the same page for
    // another file.
    if (region != 7) continue;
    if (item == 8) break;
    if (item == 7) {
      first_page = !first_page;
      continue;
    }
    // The same item means a different kind on each page: item 3 is "ANM" on the first and "PAL" on
    // the second.
    if (first_page && item >= 1 && item <= 6) {
      delete_one(ctx, kFirstKinds[item - 1]);
    } else if (!first_page && item >= 1 && item <= 4) {
      delete_one(ctx, kSecondKinds[item - 1]);
    } else if (!first_page && item == 5) {
      // A played script names its file: the kind only lists them.
      const std::string ext = playing(ctx) ? std::string("*") : typed_extension(ctx);
      // An empty answer deletes nothing and goes back to the page.
      if (!ext.empty()) delete_one(ctx, ext);
    }
  }
  clear_prompt(ctx);
}

void dskcom(Context&) {}

// The entry with the null function ends the table, so a new tool goes before it.
const ToolEntry kDiskTools[] = {
    {bufsav, "bufsav"}, {buflod, "buflod"}, {load, "load"},       {save, "save"},       {savecmp, "savecmp"},
    {delfil, "delfil"}, {dskcom, "dskcom"}, {dsklab, "dsklab"},   {ldalien, "ldalien"}, {svalien, "svalien"},
    {nullptr, ""},
};

}  // namespace pictra
