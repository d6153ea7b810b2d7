/*
 * Cuts boxes and outlined shapes out of the screen as cells, deletes, saves and loads them, places
 * them back with three kinds of fading, and draws halos round regions of one colour. The fading
 * tools share FadingPlacement, which has to go through begin, place and write in that order, and
 * differ in the percentage they work out for a pixel. The halo tools share one kept path in
 * CellToolState: trace_halo fills it, draw_halo paints from it and oldhalo paints it again
 * elsewhere. Screen pointers changed for drawing are put back before escape, which the code takes
 * as not coming back.
 */
#include "image/cell_tools.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/cel_file.hpp"
#include "image/cells.hpp"
#include "image/edge_distance.hpp"
#include "image/fill.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "outline/edge_tracer.hpp"
#include "outline/halo.hpp"
#include "outline/scanline_fill.hpp"
#include "paint/colour.hpp"
#include "paint/palette.hpp"
#include "paint/random.hpp"
#include "platform/dos.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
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
  // A box wholly off the screen copies nothing, so callers fill the image beforehand.
  if (x1 > x2 || y1 > y2) return;
  Image* const source = pixels.source;
  Image* const destination = pixels.destination;
  pixels.source = &pixels.screen;
  pixels.destination = &cell;
  pixels.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  pixels.set_block(x1, y1, x2, y2);
  // The offset is taken from the unclipped box, so the picture keeps its place in the cell: a box
  // from x = -5 is clipped to 0 and lands in column 5. The pipeline is left on the plain store,
  // and only source and destination are put back.
  pixels.block_copy(x1 - box.x1, y1 - box.y1);
  pixels.source = source;
  pixels.destination = destination;
}

}  // namespace

void putcel(Context& ctx) {
  wait_release(ctx);
  const BoxFigure box = enter_box(ctx);
  // The handle owns the cell until take() passes it to the list, so a return before that leaves
  // nothing behind.
  ImageHandle cell = ctx.get<ImageStore>().make(box.width(), box.height());
  if (!cell) {
    show_and_wait(ctx, {"~cellb"});
    return;
  }
  hide_palette_window(ctx);
  const std::uint32_t background = ctx.get<ColourState>().background;
  // The box may reach past the screen, and copy_box_into leaves those pixels alone, so they have
  // to hold the background first.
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
  // The answer goes into a recorded script, and a played one takes it (a
  // script without it goes on, as older recordings of the tool expect).
  if (!ask_unless_unanswered(ctx, script_mode(ctx) == kRecording ? "~cellap" : "~cellh")) return;
  ctx.get<Cells>().delete_all();
  feedback_and_release(ctx);
}

void savcel(Context& ctx) {
  if (no_cells(ctx)) return;
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "CEL", "~cellak");
  // The file counts as saved only after commit; the paths that fail while writing call abandon
  // instead.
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
    // One failed or stopped cell gives up the whole file, including the cells already written to
    // it. This comes before the messages and escape, since escape does not lead back here.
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
    // The handle stays empty for a bad head as well as for lack of memory, so both end in the same
    // message as rows that come up short.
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
    // Cells are added one by one as they are completed, so those before a bad one stay on the list
    // when the load ends with an error.
    cells.push(cell.take());
    // The next head follows straight after the rows: a first cell of 10 x 5 puts it at 204.
    offset += cel::cell_bytes(head.size);
  }
  feedback(ctx);
}

namespace {

// The last halo traced: its edge, and which pixels of the box it reaches
// were the region (the halo is drawn round the region, never over it).
struct HaloPath {
  std::vector<ChainPoint> points;
  int x1 = 0;  // the path's extent
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  // This box is wider than the path by the margin for a reach of 100, whatever the widths were at
  // the time of the trace.
  int x0 = 0;  // the region's box: the path's extent and the widest halo's reach
  int y0 = 0;
  int width = 0;
  int height = 0;
  // Row by row over the box: picture pixel (x, y) is at (y - y0) * width + (x - x0).
  std::vector<bool> region;
};

// The remembered values of the cell tools, and the last halo.
struct CellToolState {
  int elliptical_percent = 50;
  int feather = 4;
  int halo_solid = 3;  // the halo's two widths: solid, then fading
  int halo_soft = 3;
  Seek seek = Seek::kLeft;
  TraceDirection direction = TraceDirection::kDown;
  // Set by the first trace that completes and not cleared here, so oldhalo has a path from then
  // on.
  bool have_halo = false;
  HaloPath halo;
};

// A cell placed with the box move, a temporary image holding the screen
// under the box (put back if Esc stops the writing), and the writing of the
// box's pixels column by column through the fading pipeline.
class FadingPlacement {
 public:
  // Null after "~mem" when the temporary image cannot be made.
  static std::unique_ptr<FadingPlacement> begin(Context& ctx, Image& cell) {
    // The temporary image is made before the artist is asked to place anything, so lack of memory
    // shows up before that work is done. It has the cell's size because the box will have it too.
    ImageHandle saved = ctx.get<ImageStore>().make(cell.width, cell.height);
    if (!saved) {
      show_and_wait(ctx, {"~mem"});
      return nullptr;
    }
    return std::unique_ptr<FadingPlacement>(new FadingPlacement(ctx, cell, std::move(saved)));
  }
  // Has to run before box() and write(), which rely on the box it stores.
  void place() { box_ = enter_box_move(ctx_, cell_.width, cell_.height, "~celli"); }
  const BoxFigure& box() const { return box_; }

  // Writes every box pixel that `percent(i, j)` gives a percentage for
  // (-1: none) from the cell.
  template <class Percent>
  void write(Percent percent) {
    Pixels& pixels = ctx_.get<Pixels>();
    hide_palette_window(ctx_);
    // Where the box hangs over the edge of the screen nothing is copied, so the saved image is
    // given the background there.
    for (int y = 0; y < saved_->height; ++y) tga::fill_span(*saved_, 0, y, saved_->width, pixels.background_colour);
    copy_box_into(pixels, box_, *saved_);
    // Has to follow copy_box_into, which sets the pipeline to a plain store; the other way round,
    // the fading writes would go through that store.
    fade_preparation(ctx_);
    Image* const destination = pixels.destination;
    pixels.destination = &pixels.screen;
    for (int i = box_.x1; i <= box_.x2; ++i) {
      // Esc is looked at once a column. The destination is restored first, then the screen under
      // the box, because escape does not return to this loop.
      if (esc_pressed(ctx_)) {
        pixels.destination = destination;
        put_screen_back(pixels);
        escape(ctx_);
      }
      for (int j = box_.y1; j <= box_.y2; ++j) {
        // Called once for each pixel of the box, column by column from the left and downwards in
        // each, also for pixels that lie off the screen.
        const int p = percent(i, j);
        if (p >= 0) fading_write(pixels, cell_, i - box_.x1, j - box_.y1, i, j, p);
      }
    }
    pixels.destination = destination;
  }

 private:
  FadingPlacement(Context& ctx, Image& cell, ImageHandle saved) : ctx_(ctx), cell_(cell), saved_(std::move(saved)) {}
  // Lays the saved image over the whole box with the plain store, so columns already written and
  // those not yet reached both end up as they were.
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
  // The box has to be settled before the line is asked for, since the projection below is built
  // from both.
  placement->place();
  const LineFigure line = enter_line(ctx, "~fadia");
  const BoxFigure& b = placement->box();
  const Pixels& pixels = ctx.get<Pixels>();
  const FadeProjection along(b.x1, b.y1, b.x2, b.y2, line.x1, line.y1, line.x2, line.y2, pixels.aspx, pixels.aspy);
  const ModeSettings s = current_mode_settings(ctx);
  FillState& fill = ctx.get<FillState>();
  // The percentage follows from how far along the line's direction the pixel lies, compared with
  // the whole extent. Transparency counts only when the move mode is the transparent one.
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
  // Half the longer side is the outermost ring: a box of 101 x 61 gives a = 50, c = 30 and r = 50.
  // The 1 keeps r above zero for a box of a single pixel.
  const int r = std::max({a, c, 1});
  const ModeSettings s = current_mode_settings(ctx);
  // The strongest percentage a pixel may get: a transparency of 30 leaves 70, and modes other than
  // the transparent one give 100.
  const int full = s.move_mode == mode::kTransparent ? 100 - std::clamp(s.transparency, 0, 100) : 100;
  FillState& fill = ctx.get<FillState>();
  placement->write([&](int i, int j) {
    const int t = ellipse_ring(i - b.cx, j - b.cy, a, c);
    // The corners of the box outside the ellipse are not written, so the screen stays as it is
    // there.
    if (t > r) return -1;
    return elliptical_percentage(t, r, state.elliptical_percent, full, fill.dither, ctx.get<RandomState>().state);
  });
  feedback(ctx);
}


// ---- putcel2: a cell cut along an outline ----

void putcel2(Context& ctx) {
  wait_release(ctx);
  TracedOutlines outlines = region_dialogue(ctx, "~cellan");
  if (!outlines) {
    show_and_wait(ctx, {"~sysmem2"});
    return;
  }
  const PolygonHeader& poly = *outlines.first()->look()->polygon;
  Pixels& pixels = ctx.get<Pixels>();
  const Image& screen = pixels.screen;
  // The outline's extent on the picture, within the screen.
  int x1 = screen.width, y1 = screen.height, x2 = -1, y2 = -1;
  // The extent starts inside out, so an outline without points still has x1 > x2 below and is
  // turned away, as is one wholly off the screen.
  for (const Contour* c = poly.first; c != nullptr; c = c->next) {
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      // Points are kept in the polygon's own units; scaling and then shifting brings them onto the
      // picture, where the cell is measured.
      const int x = scale(p->x, poly.scalen, poly.scaled) + poly.xlatex;
      const int y = scale(p->y, poly.scalen, poly.scaled) + poly.xlatey;
      x1 = std::min(x1, x);
      y1 = std::min(y1, y);
      x2 = std::max(x2, x);
      y2 = std::max(y2, y);
    }
  }
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, screen.width - 1);
  y2 = std::min(y2, screen.height - 1);
  if (x1 > x2 || y1 > y2) {
    show_and_wait(ctx, {"~sysmem2"});
    return;
  }
  // Both ends belong to the extent, hence the + 1: columns 10 to 19 make a cell 10 wide.
  ImageHandle cell = ctx.get<ImageStore>().make(x2 - x1 + 1, y2 - y1 + 1);
  if (!cell) {
    show_and_wait(ctx, {"~cellb"});
    return;
  }
  hide_palette_window(ctx);
  const std::uint32_t background = ctx.get<ColourState>().background;
  for (int y = 0; y < cell->height; ++y) tga::fill_span(*cell, 0, y, cell->width, background);
  // The interior's spans and the pixels its edges cross come from the
  // screen as they are.
  const auto take = [&](int x, int y) {
    // The fill works on the whole outline, which may reach past the screen, while the cell covers
    // only the clipped extent. Without this test locate would be asked for pixels outside the
    // cell.
    if (x < x1 || x > x2 || y < y1 || y > y2) return;
    const std::uint32_t v = pixels.get_pixel(x, y);
    *cell->locate(x - x1, y - y1) = v;
  };
  ScanlineFunctions f;
  // A crossed pixel with a numerator above 0 is copied whole, not mixed with the background in
  // proportion, so the cell's edge is hard.
  f.edge_pixel = [&](int x, int y, int numerator, int) {
    if (numerator > 0) take(x, y);
  };
  f.span = [&](int a, int y, int b) {
    // Clipping the ends first spares the loop the part outside the cell: a span from -20 to 500
    // over a cell of columns 0 to 99 takes 100 steps.
    for (int x = std::max(a, x1); x <= std::min(b, x2); ++x) take(x, y);
  };
  f.odd_edges = [] {};
  scanline_fill(poly, f);
  ctx.get<Cells>().push(cell.take());
  feedback(ctx);
}

// ---- Halos ----

namespace {

// A working image of w x h, or "~mem" and none.
ImageHandle working_image(Context& ctx, int w, int h) {
  ImageHandle image = ctx.get<ImageStore>().make(w, h);
  if (!image) show_and_wait(ctx, {"~mem"});
  return image;
}

// The halo of the kept path drawn with its box moved by (dx, dy): the
// current colour blended through the mask mode, in full within the solid
// width of the edge and fading out across the soft width, the region
// itself left as it is.
void draw_halo(Context& ctx, const CellToolState& st, int dx, int dy) {
  const HaloPath& path = st.halo;
  Pixels& pixels = ctx.get<Pixels>();
  // The distance from the edge at which the halo ends, in rows; rx below is the same distance in
  // columns, corrected for the pixel aspect.
  const int reach = st.halo_solid + st.halo_soft;
  const DiscSize ds = distance_disc_size(reach, pixels.aspx, pixels.aspy);
  ImageHandle disc = working_image(ctx, ds.width, ds.height);
  if (!disc) return;
  const int rx = aspect_x(reach, pixels.aspx, pixels.aspy);
  const int fx0 = path.x1 - rx;
  const int fy0 = path.y1 - reach;
  // The path's extent with the reach added on both sides: columns 100 to 119 with rx = 6 give a
  // field 32 wide that starts at 94.
  ImageHandle field = working_image(ctx, path.x2 - path.x1 + 1 + 2 * rx, path.y2 - path.y1 + 1 + 2 * reach);
  if (!field) return;
  fill_distance_disc(*disc, reach, pixels.aspx, pixels.aspy);
  clear_distance_field(*field);
  // The disc must be filled and the field cleared before this, as stamping combines the two along
  // the path.
  stamp_edge_distance(*field, fx0, fy0, *disc, path.points);
  hide_palette_window(ctx);
  const ModeSettings s = current_mode_settings(ctx);
  Pipeline& pipeline = pixels.pipeline();
  pipeline.set_pipeline(s.mask_mode, op_code::kTransparent);
  pipeline.set_write_colour(s.current_colour);
  pipeline.set_current_colour(s.current_colour);
  pipeline.set_reference_colour(s.mask_reference);
  pipeline.set_transparency_denominator(100);
  Image* const target = pixels.target;
  pixels.target = &pixels.screen;
  for (int j = 0; j < field->height; ++j) {
    if (esc_pressed(ctx)) {
      pixels.target = target;
      escape(ctx);
    }
    // Only the place on the screen is moved by dx and dy. The field and the region are looked up
    // at the place where the path was traced.
    const int y = fy0 + j + dy;
    if (y < 0 || y >= pixels.screen.height) continue;
    for (int i = 0; i < field->width; ++i) {
      const int x = fx0 + i + dx;
      if (x < 0 || x >= pixels.screen.width) continue;
      // Stays inside the region's box because the two widths are at most 50 each, so the reach is
      // within the margin of 100 that trace_halo keeps. Raising either limit means raising that
      // margin too.
      const std::size_t at = static_cast<std::size_t>(fy0 + j - path.y0) * path.width + (fx0 + i - path.x0);
      if (path.region[at]) continue;
      const int w = halo_weight(*field->locate(i, j), st.halo_solid, st.halo_soft);
      if (w <= 0) continue;
      // The denominator is 100, so a weight of 25 blends in a quarter of the current colour.
      pipeline.set_transparency_numerator(w);
      pixels.put_pixel(x, y);
    }
  }
  pixels.target = target;
}

// The trace of the colour region under the pen, asking every 5000 steps
// whether to go on (the path so far dotted meanwhile). False when the
// artist gives up or the pen is off the picture.
bool trace_halo(Context& ctx, CellToolState& st, int x, int y) {
  Pixels& pixels = ctx.get<Pixels>();
  const int w = pixels.screen.width;
  const int h = pixels.screen.height;
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  const std::uint32_t colour = pixels.get_pixel(x, y);
  // The region is exactly the colour under the pen; a pixel that differs in the least ends it.
  const auto inside = [&](int px, int py) { return pixels.get_pixel(px, py) == colour; };
  EdgeTracer tracer(inside, w, h);
  EdgeTracer::Status status = tracer.start(x, y, st.seek, st.direction);
  constexpr long kAskEvery = 5000;
  // The condition itself runs the next steps, and the body is entered only when they did not
  // finish the edge. An edge that takes run 12000 steps asks twice, after 5000 and after 10000.
  while (status == EdgeTracer::Status::kBudget && (status = tracer.run(kAskEvery)) == EdgeTracer::Status::kBudget) {
    RubberBand band;
    std::vector<Point> dots;
    for (std::size_t i = 0; i < tracer.chain().size(); i += 4) dots.push_back({tracer.chain()[i].x, tracer.chain()[i].y});
    band.show(ctx, dots, kBandWhite);
    show_unless_playback(ctx, {"~cellao"});
    int line = -1;
    while (line != 2 && line < 6) {
      const int region = entry::press(ctx);
      line = region == entry::kPrompt ? entry::press_line(ctx) : -1;
    }
    // The dots go before either answer is acted on, since the next run reads pixels again.
    band.erase(ctx);
    if (line != 2) return false;
  }
  HaloPath path;
  path.points = tracer.take_chain();
  int x1 = path.points.front().x, x2 = x1, y1 = path.points.front().y, y2 = y1;
  for (const ChainPoint& p : path.points) {
    x1 = std::min(x1, p.x);
    x2 = std::max(x2, p.x);
    y1 = std::min(y1, p.y);
    y2 = std::max(y2, p.y);
  }
  // The box is kept for the widest halo the widths allow, so that oldhalo
  // may draw the same path with other widths.
  const int most = 100;
  const int most_x = aspect_x(most, pixels.aspx, pixels.aspy);
  path.x1 = x1;
  path.y1 = y1;
  path.x2 = x2;
  path.y2 = y2;
  path.x0 = x1 - most_x;
  path.y0 = y1 - most;
  // For a path from column 200 to 260 and most_x = 100, the box starts at 100 and is 61 + 200 =
  // 261 wide.
  path.width = x2 - x1 + 1 + 2 * most_x;
  path.height = y2 - y1 + 1 + 2 * most;
  path.region.assign(static_cast<std::size_t>(path.width) * path.height, false);
  for (int j = 0; j < path.height; ++j) {
    for (int i = 0; i < path.width; ++i) {
      const int px = path.x0 + i;
      const int py = path.y0 + j;
      // Goes by colour alone, so separate patches of the same colour within the box are spared by
      // the halo as well. It has to be read now, before draw_halo changes the screen; parts of the
      // box off the screen stay false.
      if (px >= 0 && py >= 0 && px < w && py < h && inside(px, py)) {
        path.region[static_cast<std::size_t>(j) * path.width + i] = true;
      }
    }
  }
  // The kept halo is replaced only here, so giving up during the trace leaves the earlier one for
  // oldhalo.
  st.halo = std::move(path);
  st.have_halo = true;
  return true;
}

void ask_halo_widths(Context& ctx, CellToolState& st) {
  // These limits hold the reach between 1 and 100, which the region's box in trace_halo depends
  // on.
  st.halo_solid = ask_number(ctx, "~pene", st.halo_solid, 1, 50);
  st.halo_soft = ask_number(ctx, "~penf", st.halo_soft, 0, 50);
}

void show_halo_panel(Context& ctx, const CellToolState& st) {
  if (script_mode(ctx) == kPlayback) return;
  show(ctx, {"~cellaj"});
  // Rows 5 and 6 show the present choices on the same lines that halo takes as the switches for
  // them.
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(5));
  write_text(ctx, prompt_label(ctx, st.seek == Seek::kLeft ? "~qplyhg" : "~qplyhh"));
  set_text_cursor(ctx, kPromptLeft, prompt_screen_row(6));
  write_text(ctx, prompt_label(ctx, st.direction == TraceDirection::kDown ? "~qplyhi" : "~qplyhj"));
}

}  // namespace

void halo(Context& ctx) {
  wait_release(ctx);
  CellToolState& st = ctx.get<CellToolState>();
  for (;;) {
    show_halo_panel(ctx, st);
    const int region = entry::press(ctx);
    if (region == entry::kPad) {
      const Point at = entry::press_point(ctx);
      // A fresh trace is drawn where it was found, hence no shift. The loop then goes on, so
      // several regions can be done in one call.
      if (trace_halo(ctx, st, at.x, at.y)) draw_halo(ctx, st, 0, 0);
      continue;
    }
    if (region != entry::kPrompt) continue;
    const int line = entry::press_line(ctx);
    if (line == 4) ask_halo_widths(ctx, st);
    if (line == 5) st.seek = st.seek == Seek::kLeft ? Seek::kRight : Seek::kLeft;
    if (line == 6) {
      st.direction = st.direction == TraceDirection::kDown ? TraceDirection::kUp : TraceDirection::kDown;
    }
    // Lines that have no action and are not past 7 only bring the panel up again.
    if (line > 7) break;
  }
  entry::done(ctx);
}

void oldhalo(Context& ctx) {
  wait_release(ctx);
  CellToolState& st = ctx.get<CellToolState>();
  if (!st.have_halo) {
    show_and_wait(ctx, {"~cellah"});
    return;
  }
  // The pen places the middle of the path's box.
  const HaloPath& path = st.halo;
  // With a path from column 100 to 140 the middle is 120, so a pen at 300 moves the halo by 180.
  const int mx = (path.x1 + path.x2) / 2;
  const int my = (path.y1 + path.y2) / 2;
  for (;;) {
    entry::message(ctx, {"~celly"});
    const int region = entry::press(ctx);
    if (region == entry::kPad) {
      const Point at = entry::press_point(ctx);
      draw_halo(ctx, st, at.x - mx, at.y - my);
      continue;
    }
    if (region != entry::kPrompt) continue;
    const int line = entry::press_line(ctx);
    // New widths apply to the next press on the pad; the path itself needs no new trace.
    if (line == 3) ask_halo_widths(ctx, st);
    if (line > 3) break;
  }
  entry::done(ctx);
}

// ---- edgfade: a cell placed with a feathered edge ----

void edgfade(Context& ctx) {
  wait_release(ctx);
  Image* cell = pick_cell(ctx);
  if (cell == nullptr) return;
  auto placement = FadingPlacement::begin(ctx, *cell);
  if (!placement) return;
  placement->place();
  CellToolState& st = ctx.get<CellToolState>();
  st.feather = ask_number(ctx, "~cellam", st.feather, 0, 50);
  const int w = st.feather;
  const Pixels& pixels = ctx.get<Pixels>();
  const int wx = aspect_x(w, pixels.aspx, pixels.aspy);
  // The margin gives distances room on all sides: a 40 x 30 cell with w = 4 and wx = 4 needs a
  // field of 49 x 39, and cell pixel (0, 0) lies at (4, 4) in it.
  ImageHandle field = working_image(ctx, cell->width + 2 * wx + 1, cell->height + 2 * w + 1);
  if (!field) return;
  const DiscSize ds = distance_disc_size(w, pixels.aspx, pixels.aspy);
  ImageHandle disc = working_image(ctx, ds.width, ds.height);
  if (!disc) return;
  show_unless_playback(ctx, {"~cellx"});
  const std::uint32_t background = pixels.background_colour;
  const int cw = cell->width;
  const int ch = cell->height;
  // Takes coordinates of the cell, which must lie within it. Pixels of the background colour
  // inside the shape count as holes and get a feathered edge too.
  const auto inside = [&](int x, int y) { return *cell->locate(x, y) != background; };
  fill_distance_disc(*disc, w, pixels.aspx, pixels.aspy);
  clear_distance_field(*field);
  // Every edge of the shape is traced once: its outer edges and the edges
  // of its holes, each from a pixel whose left neighbour is not the shape.
  std::vector<bool> traced(static_cast<std::size_t>(cw) * ch, false);
  int edges = 0;
  EdgeTracer tracer(inside, cw, ch);
  for (int y = 0; y < ch; ++y) {
    if (esc_pressed(ctx)) escape(ctx);
    for (int x = 0; x < cw; ++x) {
      // An edge starts at a shape pixel not yet traced, with no shape to its left; column 0 counts
      // as such. The marks keep later rows from tracing the same edge again.
      if (traced[static_cast<std::size_t>(y) * cw + x] || !inside(x, y) || (x > 0 && inside(x - 1, y))) continue;
      if (tracer.trace(x, y, Seek::kLeft, TraceDirection::kDown, trace_budget(cw, ch)) != EdgeTracer::Status::kClosed) {
        continue;
      }
      for (const ChainPoint& p : tracer.chain()) traced[static_cast<std::size_t>(p.y) * cw + p.x] = true;
      // The field's origin in cell coordinates is (-wx, -w), which is why the lookup below adds wx
      // and w.
      stamp_edge_distance(*field, -wx, -w, *disc, tracer.chain());
      ++edges;
    }
  }
  // Without a closed edge the field holds no distances to fade by, so the tool ends before write
  // changes the screen.
  if (edges == 0) {
    show_and_wait(ctx, {"~cellw"});
    return;
  }
  const BoxFigure& b = placement->box();
  const ModeSettings s = current_mode_settings(ctx);
  const int full = s.move_mode == mode::kTransparent ? 100 - std::clamp(s.transparency, 0, 100) : 100;
  placement->write([&](int i, int j) {
    const int cx = i - b.x1;
    const int cy = j - b.y1;
    if (!inside(cx, cy)) return -1;
    // The feather is scaled by the strongest percentage: a weight of 50 with full at 70 gives 35.
    return feather_weight(*field->locate(cx + wx, cy + w), w) * full / 100;
  });
  feedback(ctx);
}

// The entry with a null function closes the table.
const ToolEntry kCellsTools[] = {
    {putcel, "putcel"},   {delcel, "delcel"}, {delall, "delall"}, {savcel, "savcel"},   {lodcel, "lodcel"},
    {fadecel, "fadecel"}, {elipfde, "elipfde"}, {edgfade, "edgfade"}, {halo, "halo"}, {oldhalo, "oldhalo"},
    {nullptr, ""},
};

}  // namespace pictra
