#include "image/filter_tools.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/filters.hpp"
#include "image/store.hpp"
#include "image/transform.hpp"
#include "input/pen.hpp"
#include "paint/colour_tools.hpp"
#include "paint/disc.hpp"
#include "paint/lines_pipeline.hpp"
#include "paint/pens.hpp"
#include "paint/pens_tools.hpp"
#include "paint/pipeline.hpp"
#include "shapes/entry.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kPromptRegion = 7;
// The progress bar: one block every 10 rows on prompt row 2, 23 at most
// before it starts again under "~procp".
constexpr int kRowsPerBlock = 10;
constexpr int kBarBlocks = 23;
constexpr int kBarRow = 2;
constexpr char kBlock = static_cast<char>(219);

// The part of a box on the screen; empty when none of it is.
struct Area {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
  bool empty() const { return x2 < x1 || y2 < y1; }
};

Area on_screen(const BoxFigure& b, const Image& screen) {
  return Area{std::max(b.x1, 0), std::max(b.y1, 0), std::min(b.x2, screen.width - 1),
              std::min(b.y2, screen.height - 1)};
}

Area enter_area(Context& ctx) { return on_screen(enter_box(ctx), ctx.get<Pixels>().screen); }

// n pixels of screen row y from column x on; rows and columns beyond the
// screen read as the nearest pixel on its edge.
void read_clamped(Image& screen, int y, int x, int n, std::uint32_t* out) {
  y = std::clamp(y, 0, screen.height - 1);
  const std::uint32_t* row = screen.locate(0, y);
  for (int i = 0; i < n; ++i) out[i] = row[std::clamp(x + i, 0, screen.width - 1)];
}

void write_row(Image& image, int y, const std::uint32_t* row, int n) {
  std::memcpy(image.locate(0, y), row, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
}

// Points the copy ends at two images while it lives.
class CopyEnds {
 public:
  CopyEnds(Pixels& px, Image& from, Image& to) : px_(px), source_(px.source), destination_(px.destination) {
    px.source = &from;
    px.destination = &to;
  }
  ~CopyEnds() {
    px_.source = source_;
    px_.destination = destination_;
  }
  CopyEnds(const CopyEnds&) = delete;
  CopyEnds& operator=(const CopyEnds&) = delete;

 private:
  Pixels& px_;
  Image* source_;
  Image* destination_;
};

// The whole of `from` onto the screen at (x, y) through the pipeline as set.
void copy_onto_screen(Pixels& px, Image& from, int x, int y) {
  CopyEnds ends(px, from, px.screen);
  px.set_block(0, 0, from.width - 1, from.height - 1);
  px.block_copy(x, y);
}

// The frame two pixels outside the box, drawn by exclusive-or while a
// window filter works (outside the neighbours the filter reads) and taken
// off when it ends, an escape included.
class Frame {
 public:
  Frame(Context& ctx, const Area& a) : ctx_(ctx) {
    std::vector<Point> points;
    add_rectangle(points, a.x1 - 2, a.y1 - 2, a.x2 + 2, a.y2 + 2);
    band_.show(ctx, std::move(points), kBandWhite);
  }
  ~Frame() { band_.erase(ctx_); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

 private:
  Context& ctx_;
  RubberBand band_;
};

// "~procl" while a tool works and, for the window filters and defocus, a
// bar that grows by a block every 10 rows. Nothing during playback.
class Progress {
 public:
  Progress(Context& ctx, bool bar) : ctx_(ctx), bar_(bar), quiet_(script_mode(ctx) == kPlayback) {
    if (!quiet_) show(ctx, {"~procl"});
  }
  ~Progress() {
    if (!quiet_) clear_prompt(ctx_);
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void row_done() {
    if (!bar_ || quiet_ || ++rows_ % kRowsPerBlock != 0) return;
    if (blocks_ == kBarBlocks) {
      show(ctx_, {"~procp"});
      blocks_ = 0;
    }
    set_text_cursor(ctx_, kPromptLeft + blocks_, prompt_screen_row(kBarRow));
    write_text(ctx_, std::string(1, kBlock));
    ++blocks_;
  }

 private:
  Context& ctx_;
  bool bar_;
  bool quiet_;
  int rows_ = 0;
  int blocks_ = 0;
};

void out_of_memory(Context& ctx) { show_and_wait(ctx, {"~mem"}); }

void check_escape(Context& ctx) {
  if (esc_pressed(ctx)) escape(ctx);
}

// The window filters: the rows of the box in a result image, then the
// result onto the box with (current mask mode, BLOCK).
void window_filter(Context& ctx, const WindowParams& params) {
  const Area a = enter_area(ctx);
  if (a.empty()) return;
  Pixels& px = ctx.get<Pixels>();
  ImageHandle result = ctx.get<ImageStore>().make(a.width(), a.height());
  if (!result) {
    out_of_memory(ctx);
    return;
  }
  {
    Frame frame(ctx, a);
    Progress progress(ctx, true);
    const int w = a.width();
    const std::size_t n = static_cast<std::size_t>(w) + 2;
    std::vector<std::uint32_t> below(n), row(n), above(n), out(static_cast<std::size_t>(w));
    read_clamped(px.screen, a.y1 - 1, a.x1 - 1, w + 2, below.data());
    read_clamped(px.screen, a.y1, a.x1 - 1, w + 2, row.data());
    for (int y = a.y1; y <= a.y2; ++y) {
      check_escape(ctx);
      read_clamped(px.screen, y + 1, a.x1 - 1, w + 2, above.data());
      window_filter_row(params, above.data(), row.data(), below.data(), w, out.data());
      write_row(*result, y - a.y1, out.data(), w);
      std::swap(below, row);
      std::swap(row, above);
      progress.row_done();
    }
    ModeSettings settings = current_mode_settings(ctx);
    settings.move_mode = mode::kBlock;
    copy_preparation(ctx, settings);
    copy_onto_screen(px, *result, a.x1, a.y1);
  }
}

// A direct filter: each row of the box is read from the screen, changed by
// `change(y, original, out)` and written back through (current mask mode,
// NORMAL): the row of new pixels is copied with the store, which puts each
// new pixel where the mask test on the old one passes, as drawing it in
// NORMAL would. `original` holds columns x1 - 1 .. x2 + 1 of the row as it
// was; out gets the row's new pixels. Rows go up from the box's bottom
// row, or down from its top row.
using RowChange = std::function<void(int y, const std::uint32_t* original, std::uint32_t* out)>;

void direct_filter(Context& ctx, const Area& a, const RowChange& change, bool downwards = false) {
  if (a.empty()) return;
  Pixels& px = ctx.get<Pixels>();
  Progress progress(ctx, false);
  const int w = a.width();
  MemoryImage line(w, 1);
  std::vector<std::uint32_t> original(static_cast<std::size_t>(w) + 2);
  ModeSettings settings = current_mode_settings(ctx);
  settings.move_mode = mode::kBlock;
  copy_preparation(ctx, settings);
  for (int i = 0; i < a.height(); ++i) {
    const int y = downwards ? a.y2 - i : a.y1 + i;
    check_escape(ctx);
    read_clamped(px.screen, y, a.x1 - 1, w + 2, original.data());
    change(y, original.data(), line.pixels().data());
    copy_onto_screen(px, line.image(), a.x1, y);
  }
}

void pixel_filter(Context& ctx, const std::function<std::uint32_t(std::uint32_t)>& f) {
  const Area a = enter_area(ctx);
  const int w = a.width();
  direct_filter(ctx, a, [&](int, const std::uint32_t* original, std::uint32_t* out) {
    for (int i = 0; i < w; ++i) out[i] = f(original[i + 1]);
  });
}

void emboss_with(Context& ctx, bool own_colours) {
  const int direction = pick_direction(ctx, "~procn");
  const Area a = enter_area(ctx);
  if (a.empty()) return;
  const Offset towards = light_neighbour(direction);
  EmbossParams params;
  params.level = ctx.get<FilterSettings>().level;
  params.own_colours = own_colours;
  params.colour = current_mode_settings(ctx).current_colour;
  Pixels& px = ctx.get<Pixels>();
  const int w = a.width();
  // The neighbour row as it was: the row scanned just before (the scan
  // starts on the light's side), or off the box the screen's own row.
  std::vector<std::uint32_t> previous(static_cast<std::size_t>(w) + 2);
  bool have_previous = false;
  const bool downwards = towards.dy > 0;
  direct_filter(
      ctx, a,
      [&](int y, const std::uint32_t* original, std::uint32_t* out) {
        const std::uint32_t* neighbours = original;
        if (towards.dy != 0) {
          if (!have_previous) read_clamped(px.screen, y + towards.dy, a.x1 - 1, w + 2, previous.data());
          neighbours = previous.data();
        }
        for (int i = 0; i < w; ++i) out[i] = emboss_pixel(original[i + 1], neighbours[i + 1 + towards.dx], params);
        std::copy(original, original + w + 2, previous.begin());
        have_previous = true;
      },
      downwards);
}

// The soften brush's dab: the pixels under the brushes' disc softened at
// the current level, each worked out from the picture as it was before the
// dab, then written through the pipeline the pad action prepared with the
// softened colour as the write colour.
void soften_brush_stroke(Context& ctx, const PenSample& s) {
  Pixels& px = ctx.get<Pixels>();
  Image& screen = px.screen;
  WindowParams params;
  params.kind = WindowKind::kSoften;
  params.strength = filter_strength(ctx.get<FilterSettings>().level);
  struct Span {
    int y, x;
    std::vector<std::uint32_t> pixels;
  };
  std::vector<Span> spans;
  const std::vector<int> half = disc_half_widths(std::max(drawing_tool(ctx).size - 1, 0), px.aspx, px.aspy);
  for_each_disc_row(half, [&](int dy, int w) {
    const int y = s.y + dy;
    const int x1 = std::max(0, s.x - w), x2 = std::min(screen.width - 1, s.x + w);
    if (y < 0 || y >= screen.height || x2 < x1) return;
    const int n = x2 - x1 + 1;
    const std::size_t edged = static_cast<std::size_t>(n) + 2;
    std::vector<std::uint32_t> above(edged), row(edged), below(edged);
    read_clamped(screen, y + 1, x1 - 1, n + 2, above.data());
    read_clamped(screen, y, x1 - 1, n + 2, row.data());
    read_clamped(screen, y - 1, x1 - 1, n + 2, below.data());
    Span span{y, x1, std::vector<std::uint32_t>(static_cast<std::size_t>(n))};
    window_filter_row(params, above.data(), row.data(), below.data(), n, span.pixels.data());
    spans.push_back(std::move(span));
  });
  SavedPipeline saved(px.pipeline());
  for (const Span& span : spans) {
    for (std::size_t i = 0; i < span.pixels.size(); ++i) {
      px.pipeline().set_write_colour(span.pixels[i]);
      px.put_pixel(span.x + static_cast<int>(i), span.y);
    }
  }
}

const DrawingToolKind kSoftenBrush{"avebsh", &soften_brush_stroke, 1, 34, PenCursor::kCircle, true};

}  // namespace

void avebsh(Context& ctx) { choose_drawing_tool(ctx, kSoftenBrush); }

void setlevl(Context& ctx) {
  FilterSettings& f = ctx.get<FilterSettings>();
  f.level = ask_number(ctx, "~procq", std::clamp(f.level, 1, 100), 1, 100);
}

void avebox(Context& ctx) {
  WindowParams p;
  p.kind = WindowKind::kSoften;
  p.strength = filter_strength(ctx.get<FilterSettings>().level);
  window_filter(ctx, p);
}

void trsbox(Context& ctx) {
  WindowParams p;
  p.kind = WindowKind::kSharpen;
  p.strength = filter_strength(ctx.get<FilterSettings>().level);
  window_filter(ctx, p);
}

void edgtrce(Context& ctx) {
  // Rows 2 and 4 of "~proco" choose the rule; any other press asks again.
  int rule = 0;
  while (rule == 0) {
    show_unless_playback(ctx, {"~proco"});
    const int region = read_answer(ctx);
    const int item = pen_event(ctx).item;
    if (region == kPromptRegion && (item == 2 || item == 4)) rule = item / 2;
  }
  show_unless_playback(ctx);
  WindowParams p;
  p.kind = WindowKind::kEdges;
  p.rule = rule;
  p.strength = filter_strength(ctx.get<FilterSettings>().level);
  p.edge_colour = current_mode_settings(ctx).current_colour;
  window_filter(ctx, p);
}

void edghnce(Context& ctx) {
  FilterSettings& f = ctx.get<FilterSettings>();
  f.amount = ask_number(ctx, "~procr", std::clamp(f.amount, 0, 100), 0, 100);
  WindowParams p;
  p.kind = WindowKind::kEdges;
  p.rule = 3;
  p.amount = f.amount;
  p.strength = filter_strength(f.level);
  window_filter(ctx, p);
}

void brtbox(Context& ctx) {
  FilterSettings& f = ctx.get<FilterSettings>();
  f.brightness = ask_number(ctx, "~proca", std::clamp(f.brightness, -50, 50), -50, 50);
  const int k = f.brightness;
  pixel_filter(ctx, [k](std::uint32_t p) { return brighten(p, k); });
}

void clrflt(Context& ctx) {
  FilterSettings& f = ctx.get<FilterSettings>();
  f.red = ask_number(ctx, "~procs", std::clamp(f.red, -50, 50), -50, 50);
  f.green = ask_number(ctx, "~proct", std::clamp(f.green, -50, 50), -50, 50);
  f.blue = ask_number(ctx, "~procu", std::clamp(f.blue, -50, 50), -50, 50);
  const int r = f.red, g = f.green, b = f.blue;
  pixel_filter(ctx, [r, g, b](std::uint32_t p) { return colour_filter(p, r, g, b); });
}

void pstbox(Context& ctx) {
  FilterSettings& f = ctx.get<FilterSettings>();
  f.posterise_bits = ask_number(ctx, "~procv", std::clamp(f.posterise_bits, 1, 7), 1, 7);
  const int bits = f.posterise_bits;
  pixel_filter(ctx, [bits](std::uint32_t p) { return posterise(p, bits); });
}

void emboss(Context& ctx) { emboss_with(ctx, false); }
void embos2(Context& ctx) { emboss_with(ctx, true); }

void cstrch(Context& ctx) {
  show_unless_playback(ctx, {"~procm"});
  const bool four = read_answer(ctx) == kPromptRegion;
  show_unless_playback(ctx);
  const std::uint32_t from_low = pick_colour(ctx, "~procb");
  const std::uint32_t from_high = pick_colour(ctx, "~procc");
  std::uint32_t to_low = PixelLayout::black;
  std::uint32_t to_high = PixelLayout::colour_bits;
  if (four) {
    to_low = pick_colour(ctx, "~procd");
    to_high = pick_colour(ctx, "~proce");
  }
  const StretchRanges ranges = stretch_ranges(from_low, from_high, to_low, to_high);
  pixel_filter(ctx, [ranges](std::uint32_t p) { return stretch(p, ranges); });
}

void thresh(Context& ctx) {
  const int split = largest_channel(pick_colour(ctx, "~qproca"));
  const std::uint32_t below = ctx.get<Pixels>().background_colour;
  const std::uint32_t above = current_mode_settings(ctx).current_colour;
  pixel_filter(ctx, [=](std::uint32_t p) { return threshold(p, split, below, above); });
}

void monoch(Context& ctx) { pixel_filter(ctx, [](std::uint32_t p) { return grey(p); }); }

void defocus_tool(Context& ctx) {
  FilterSettings& f = ctx.get<FilterSettings>();
  f.radius = ask_number(ctx, "~procz", std::clamp(f.radius, 1, 5), 1, 5);
  const int radius = f.radius;
  const Area a = enter_area(ctx);
  if (a.empty()) return;
  Pixels& px = ctx.get<Pixels>();
  ImageHandle result = ctx.get<ImageStore>().make(a.width(), a.height());
  if (!result) {
    out_of_memory(ctx);
    return;
  }
  {
    Progress progress(ctx, true);
    const int w = a.width();
    DefocusRows rows;
    rows.read = [&](int y, std::uint32_t* out) { read_clamped(px.screen, a.y1 + y, a.x1, w, out); };
    rows.write = [&](int y, const std::uint32_t* row) { write_row(*result, y, row, w); };
    bool first = true;
    rows.each_row = [&] {
      check_escape(ctx);
      if (!first) progress.row_done();
      first = false;
    };
    defocus(w, a.height(), radius, px.aspx, px.aspy, rows);
    copy_preparation(ctx, current_mode_settings(ctx));
    copy_onto_screen(px, *result, a.x1, a.y1);
  }
}

const ToolEntry kImageProcTools[] = {
    {setlevl, "setlevl"}, {avebsh, "avebsh"}, {avebox, "avebox"}, {trsbox, "trsbox"}, {edgtrce, "edgtrce"},
    {edghnce, "edghnce"}, {brtbox, "brtbox"}, {clrflt, "clrflt"}, {pstbox, "pstbox"},
    {emboss, "emboss"},   {embos2, "embos2"}, {cstrch, "cstrch"}, {thresh, "thresh"},
    {monoch, "monoch"},   {defocus_tool, "defocus"}, {nullptr, ""},
};

}  // namespace pictra
