#include "image/remap_tool.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/cells.hpp"
#include "image/remap.hpp"
#include "image/screen_area.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "outline/edit_ops.hpp"
#include "outline/halo.hpp"
#include "outline/render.hpp"
#include "paint/pipeline.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "shapes/rubber_band.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// An outline traced with the region dialogue under `prompt`, its box on
// the screen. When none results (or it covers no pixel), `none` is shown:
// a press in the prompt box traces again, any other press gives up. An
// outline reaching off the screen shows "~remapc" and gives up.
struct Traced {
  TracedOutlines outlines;
  PolygonHeader* polygon = nullptr;
  PixelBox box;
};
bool trace_outline(Context& ctx, std::string_view prompt, std::string_view none, Traced& out) {
  const Pixels& pixels = ctx.get<Pixels>();
  for (;;) {
    TracedOutlines outlines = region_dialogue(ctx, prompt);
    PolygonHeader* polygon = nullptr;
    PixelBox box;
    if (outlines && outlines.first()->look() != nullptr) {
      polygon = outlines.first()->look()->polygon;
      if (polygon != nullptr) box = outline_box(*polygon);
    }
    if (polygon != nullptr && !box.empty() && cover_of(*polygon, box).count() > 0) {
      if (box.x0 < 0 || box.y0 < 0 || box.x1 > pixels.screen.width - 1 || box.y1 > pixels.screen.height - 1) {
        show_and_wait(ctx, {"~remapc"});
        return false;
      }
      out.outlines = std::move(outlines);
      out.polygon = polygon;
      out.box = box;
      return true;
    }
    entry::message(ctx, {none});
    if (entry::press(ctx) != entry::kPrompt) {
      entry::done(ctx);
      return false;
    }
  }
}

// The picture of the remap and where it stands: B's box, B's cover, the
// result as an image, and the screen it covers, saved.
struct Placed {
  OutlineCover cover;
  ImageHandle result;
  std::vector<std::uint32_t> saved;
};

// The result written inside B only, a run of B's pixels at a time, through
// the copy preparation (mask mode, move mode, transparency, depth). Esc is
// tested once per row.
void write_inside(Context& ctx, const Placed& p) {
  Pixels& pixels = ctx.get<Pixels>();
  copy_preparation(ctx, current_mode_settings(ctx));
  CopyEnds ends(pixels, *p.result, pixels.screen);
  const PixelBox& box = p.cover.box;
  for (int y = 0; y < box.height(); ++y) {
    if (esc_pressed(ctx)) escape(ctx);
    for (int x = 0; x < box.width();) {
      if (!p.cover.at(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end + 1 < box.width() && p.cover.at(end + 1, y)) ++end;
      pixels.set_block(x, y, end, y);
      pixels.block_copy(box.x0 + x, box.y0 + y);
      x = end + 1;
    }
  }
}

void save_under(Pixels& pixels, Placed& p) {
  const PixelBox& b = p.cover.box;
  p.saved = read_area(pixels, b.x0, b.y0, b.width(), b.height());
}
void restore_under(Pixels& pixels, const Placed& p) {
  const PixelBox& b = p.cover.box;
  put_area(pixels, p.saved, b.x0, b.y0, b.width(), b.height());
}

// The lines of the outline's contours moved by (dx, dy), for the band.
std::vector<Point> outline_lines(const PolygonHeader& header, int dx, int dy) {
  std::vector<Point> out;
  for (const Contour* c = header.first; c != nullptr; c = c->next) {
    std::vector<Point> points;
    for (const OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      const SubPoint s = place_point(header, p->x, p->y, dx, dy);
      points.push_back({pixel_of(s.x), pixel_of(s.y)});
    }
    for (std::size_t k = 0; k < points.size(); ++k) {
      const Point a = points[k];
      const Point b = points[(k + 1) % points.size()];
      add_line(out, a.x, a.y, b.x, b.y);
    }
  }
  return out;
}

// B picked up at `grab` follows the pen (its outline in complement) until
// a press in the picture puts it down: gives the offset.
Point follow_pen(Context& ctx, const PolygonHeader& b, Point grab) {
  ShapeState& s = ctx.get<ShapeState>();
  entry::Actions actions(ctx, [&s](Context& c) { s.band.erase(c); });
  const auto show_at = [&](Context& c, Point pen) {
    s.band.show(c, outline_lines(b, pen.x - grab.x, pen.y - grab.y), kBandWhite);
  };
  actions.motion([&](Context& c) { show_at(c, entry::pen_point(c)); });
  show_at(ctx, grab);
  for (;;) {
    entry::message(ctx, {"~remapg"});
    if (entry::press(ctx) == entry::kPad) break;
  }
  s.band.erase(ctx);
  const Point to = entry::press_point(ctx);
  return {to.x - grab.x, to.y - grab.y};
}

// A copy of the result at the head of the cell list.
void keep_as_cell(Context& ctx, Image& result) {
  ImageHandle cell = ctx.get<ImageStore>().make(result.width, result.height);
  if (!cell) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  std::vector<std::uint32_t> row(static_cast<std::size_t>(result.width));
  for (int y = 0; y < result.height; ++y) {
    tga::get_span(result, 0, y, result.width, row.data());
    tga::put_span(*cell, 0, y, result.width, row.data());
  }
  ctx.get<Cells>().push(cell.take());
}

}  // namespace

void remap(Context& ctx) {
  wait_release(ctx);
  // An escape anywhere before the tool lets go leaves the frame memory as
  // it was.
  ScreenGuard guard(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  Traced a;
  if (!trace_outline(ctx, "~qremapa", "~remapd", a)) return;
  Traced b;
  if (!trace_outline(ctx, "~qremapb", "~remape", b)) return;
  if (contour_count(*a.polygon) > 1 || contour_count(*b.polygon) > 1) {
    entry::message(ctx, {"~remapb"});
    if (entry::press(ctx) == entry::kPrompt && entry::press_line(ctx) == 8) {
      entry::done(ctx);
      return;
    }
  }
  if (a.box.height() < 2 && a.box.height() != b.box.height()) {
    show_and_wait(ctx, {"~remapf"});
    return;
  }
  show_unless_playback(ctx, {"~procl"});
  Placed placed;
  placed.cover = cover_of(*b.polygon, b.box);
  const std::vector<std::uint32_t> area = read_area(pixels, a.box.x0, a.box.y0, a.box.width(), a.box.height());
  const std::vector<std::uint32_t> bent = remap_area(area, *a.polygon, a.box, placed.cover, pixels.background_colour);
  if (bent.empty()) {
    // Stretched to B's height, A covers nothing.
    show_and_wait(ctx, {"~remapf"});
    return;
  }
  placed.result = ctx.get<ImageStore>().make(b.box.width(), b.box.height());
  if (!placed.result) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  for (int y = 0; y < b.box.height(); ++y) {
    tga::put_span(*placed.result, 0, y, b.box.width(), bent.data() + static_cast<std::ptrdiff_t>(y) * b.box.width());
  }
  save_under(pixels, placed);
  write_inside(ctx, placed);
  bool kept = false;
  for (;;) {
    entry::message(ctx, {"~remapa"});
    const int region = entry::press(ctx);
    const Point p = entry::press_point(ctx);
    if (region == entry::kPrompt) {
      const int line = entry::press_line(ctx);
      if (line == 3 && !kept) {
        keep_as_cell(ctx, *placed.result);
        kept = true;
      } else if (line == 5) {
        // Undo and stop: the screen comes back as it was.
        entry::done(ctx);
        return;
      } else if (line == 7 || line == 8) {
        break;
      }
      continue;
    }
    if (region != entry::kPad || inside_test(*b.polygon, p.x, p.y) == Inside::kOutside) break;
    const Point by = follow_pen(ctx, *b.polygon, p);
    restore_under(pixels, placed);
    b.polygon->xlatex = static_cast<std::int16_t>(b.polygon->xlatex + by.x);
    b.polygon->xlatey = static_cast<std::int16_t>(b.polygon->xlatey + by.y);
    PixelBox& box = placed.cover.box;
    box = {box.x0 + by.x, box.y0 + by.y, box.x1 + by.x, box.y1 + by.y};
    save_under(pixels, placed);
    write_inside(ctx, placed);
  }
  entry::done(ctx);
  guard.disarm();
  feedback(ctx);
}

}  // namespace pictra
