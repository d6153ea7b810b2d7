#include "image/cell_tools.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/cel_file.hpp"
#include "image/cells.hpp"
#include "image/fill.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "paint/colour.hpp"
#include "paint/palette.hpp"
#include "paint/random.hpp"
#include "platform/dos.hpp"
#include "shapes/entry.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// True, after "~cellf", when there is no cell.
bool no_cells(Context& ctx) {
  if (!ctx.get<Cells>().empty()) return false;
  show_and_wait(ctx, {"~cellf"});
  return true;
}

// The screen area of the box, clipped to the screen, copied plainly into
// the cell at the box's offset.
void copy_box_into(Pixels& pixels, const BoxFigure& box, Image& cell) {
  const Image& screen = pixels.screen;
  const int x1 = std::max(box.x1, 0);
  const int y1 = std::max(box.y1, 0);
  const int x2 = std::min(box.x2, screen.width - 1);
  const int y2 = std::min(box.y2, screen.height - 1);
  if (x1 > x2 || y1 > y2) return;
  Image* const source = pixels.source;
  Image* const destination = pixels.destination;
  pixels.source = &pixels.screen;
  pixels.destination = &cell;
  pixels.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  pixels.set_block(x1, y1, x2, y2);
  pixels.block_copy(x1 - box.x1, y1 - box.y1);
  pixels.source = source;
  pixels.destination = destination;
}

}  // namespace

void putcel(Context& ctx) {
  wait_release(ctx);
  const BoxFigure box = enter_box(ctx);
  ImageHandle cell = ctx.get<ImageStore>().make(box.width(), box.height());
  if (!cell) {
    show_and_wait(ctx, {"~cellb"});
    return;
  }
  hide_palette_window(ctx);
  const std::uint32_t background = ctx.get<ColourState>().background;
  for (int y = 0; y < cell->height; ++y) tga::fill_span(*cell, 0, y, cell->width, background);
  copy_box_into(ctx.get<Pixels>(), box, *cell);
  ctx.get<Cells>().push(cell.take());
  feedback(ctx);
}

void delcel(Context& ctx) {
  wait_release(ctx);
  Image* cell = pick_cell(ctx);
  if (cell == nullptr) return;
  ctx.get<Cells>().remove(cell);
  feedback(ctx);
}

void delall(Context& ctx) {
  if (no_cells(ctx)) return;
  // A played script does not ask: its recording asked, and said that the
  // answer goes into the script.
  const int mode = script_mode(ctx);
  if (mode != kPlayback && !ask(ctx, mode == kRecording ? "~cellap" : "~cellh")) return;
  ctx.get<Cells>().delete_all();
  feedback_and_release(ctx);
}

void savcel(Context& ctx) {
  if (no_cells(ctx)) return;
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "CEL", "~cellak");
  platform::SaveFile save(ctx.platform.dos, path);
  if (!save) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  const tga::ByteSink sink = tga::file_sink(save.file());
  bool stopped = false;
  const tga::RowCheck check = [&](int) {
    stopped = esc_pressed(ctx);
    return stopped;
  };
  for (Image* c = ctx.get<Cells>().head(); c != nullptr; c = c->next) {
    const cel::WriteStatus status = cel::write_cell(sink, *c, check);
    if (status == cel::WriteStatus::kWritten) continue;
    save.abandon();
    show_free_disk(ctx);
    if (status == cel::WriteStatus::kStopped) {
      ctx.platform.keyboard.drop_escapes();
      show_and_wait(ctx, {"~cellg"});
      escape(ctx);
    }
    show_and_wait(ctx, {"~cellq"});
    return;
  }
  if (!save.commit()) {
    show_free_disk(ctx);
    show_and_wait(ctx, {"~cellq"});
    return;
  }
  show_free_disk(ctx);
  feedback(ctx);
}

void lodcel(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "CEL", "~cellal");
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    show_and_wait(ctx, {"~celld"});
    return;
  }
  tga::FileInput input(file);
  Cells& cells = ctx.get<Cells>();
  ImageStore& store = ctx.get<ImageStore>();
  std::int64_t offset = 0;
  for (;;) {
    const cel::Head head = cel::read_head(input, offset);
    if (head.status == cel::HeadStatus::kEnd) break;
    ImageHandle cell;
    if (head.status == cel::HeadStatus::kCell) cell = store.make(head.size.width, head.size.height);
    // The cell being read is released if Esc stops the load.
    const int rows = cell ? cel::read_rows(input, offset, head.size, *cell, 0, 0,
                                           [&](int) {
                                             if (esc_pressed(ctx)) escape(ctx);
                                             return false;
                                           })
                          : 0;
    if (!cell || rows < head.size.height) {
      show_and_wait(ctx, {"~celle"});
      return;
    }
    cells.push(cell.take());
    offset += cel::cell_bytes(head.size);
  }
  feedback(ctx);
}

namespace {

// The last percentage of elipfde.
struct CellToolState {
  int elliptical_percent = 50;
};

// A cell placed with the box move, a temporary image holding the screen
// under the box (put back if Esc stops the writing), and the writing of the
// box's pixels column by column through the fading pipeline.
class FadingPlacement {
 public:
  // Null after "~mem" when the temporary image cannot be made.
  static std::unique_ptr<FadingPlacement> begin(Context& ctx, Image& cell) {
    ImageHandle saved = ctx.get<ImageStore>().make(cell.width, cell.height);
    if (!saved) {
      show_and_wait(ctx, {"~mem"});
      return nullptr;
    }
    return std::unique_ptr<FadingPlacement>(new FadingPlacement(ctx, cell, std::move(saved)));
  }
  void place() { box_ = enter_box_move(ctx_, cell_.width, cell_.height, "~celli"); }
  const BoxFigure& box() const { return box_; }

  // Writes every box pixel that `percent(i, j)` gives a percentage for
  // (-1: none) from the cell.
  template <class Percent>
  void write(Percent percent) {
    Pixels& pixels = ctx_.get<Pixels>();
    hide_palette_window(ctx_);
    for (int y = 0; y < saved_->height; ++y) tga::fill_span(*saved_, 0, y, saved_->width, pixels.background_colour);
    copy_box_into(pixels, box_, *saved_);
    fade_preparation(ctx_);
    Image* const destination = pixels.destination;
    pixels.destination = &pixels.screen;
    for (int i = box_.x1; i <= box_.x2; ++i) {
      if (esc_pressed(ctx_)) {
        pixels.destination = destination;
        put_screen_back(pixels);
        escape(ctx_);
      }
      for (int j = box_.y1; j <= box_.y2; ++j) {
        const int p = percent(i, j);
        if (p >= 0) fading_write(pixels, cell_, i - box_.x1, j - box_.y1, i, j, p);
      }
    }
    pixels.destination = destination;
  }

 private:
  FadingPlacement(Context& ctx, Image& cell, ImageHandle saved) : ctx_(ctx), cell_(cell), saved_(std::move(saved)) {}
  void put_screen_back(Pixels& pixels) {
    Image* const source = pixels.source;
    Image* const destination = pixels.destination;
    pixels.source = saved_.get();
    pixels.destination = &pixels.screen;
    pixels.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
    pixels.set_block(0, 0, saved_->width - 1, saved_->height - 1);
    pixels.block_copy(box_.x1, box_.y1);
    pixels.source = source;
    pixels.destination = destination;
  }

  Context& ctx_;
  Image& cell_;
  ImageHandle saved_;
  BoxFigure box_;
};

}  // namespace

void fadecel(Context& ctx) {
  wait_release(ctx);
  Image* cell = pick_cell(ctx);
  if (cell == nullptr) return;
  auto placement = FadingPlacement::begin(ctx, *cell);
  if (!placement) return;
  placement->place();
  const LineFigure line = enter_line(ctx, "~fadia");
  const BoxFigure& b = placement->box();
  const Pixels& pixels = ctx.get<Pixels>();
  const FadeProjection along(b.x1, b.y1, b.x2, b.y2, line.x1, line.y1, line.x2, line.y2, pixels.aspx, pixels.aspy);
  const ModeSettings s = current_mode_settings(ctx);
  FillState& fill = ctx.get<FillState>();
  placement->write([&](int i, int j) {
    return fade_percentage(along.position(i, j), along.extent(), s.move_mode == mode::kTransparent, s.transparency,
                           fill.dither, ctx.get<RandomState>().state);
  });
  feedback(ctx);
}

void elipfde(Context& ctx) {
  wait_release(ctx);
  Image* cell = pick_cell(ctx);
  if (cell == nullptr) return;
  auto placement = FadingPlacement::begin(ctx, *cell);
  if (!placement) return;
  placement->place();
  CellToolState& state = ctx.get<CellToolState>();
  state.elliptical_percent = ask_number(ctx, "~efade", state.elliptical_percent, 1, 100);
  const BoxFigure& b = placement->box();
  const int a = b.width() / 2;
  const int c = b.height() / 2;
  const int r = std::max({a, c, 1});
  const ModeSettings s = current_mode_settings(ctx);
  const int full = s.move_mode == mode::kTransparent ? 100 - std::clamp(s.transparency, 0, 100) : 100;
  FillState& fill = ctx.get<FillState>();
  placement->write([&](int i, int j) {
    const int t = ellipse_ring(i - b.cx, j - b.cy, a, c);
    if (t > r) return -1;
    return elliptical_percentage(t, r, state.elliptical_percent, full, fill.dither, ctx.get<RandomState>().state);
  });
  feedback(ctx);
}

// `edgfade` `halo` `oldhalo` join the table with the edge tracer they need.
const ToolEntry kCellsTools[] = {
    {putcel, "putcel"}, {delcel, "delcel"},   {delall, "delall"},   {savcel, "savcel"},
    {lodcel, "lodcel"}, {fadecel, "fadecel"}, {elipfde, "elipfde"}, {nullptr, ""},
};

}  // namespace pictra
