#include "image/buffer_tools.hpp"

#include <string_view>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "paint/mask.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/buffers.hpp"
#include "paint/colour.hpp"
#include "paint/pipeline.hpp"
#include "ui/dialogue.hpp"
#include "ui/prompt_box.hpp"
#include "paint/palette.hpp"
#include "paint/brushes.hpp"
#include "paint/pens.hpp"
#include "paint/pens_tools.hpp"
#include "shapes/entry.hpp"

namespace pictra {

namespace {

// The current buffer, or null after showing `error`.
Image* current_buffer(Context& ctx, std::string_view error) {
  Image* buffer = ctx.get<Buffers>().current();
  if (buffer == nullptr) show_and_wait(ctx, {error});
  return buffer;
}

// A dab of the buffer brushes: the disc of radius r of the current buffer
// copied onto the same place of the screen, through the pipeline as set.
void copy_buffer_disc(Pixels& pixels, Image& buffer, int x, int y, int r) {
  CopyEnds ends(pixels, buffer, pixels.screen);
  disc_copy(pixels, DiscSource{x, y, r}, x, y);
}

// getset's dab: after the copy preparation, the disc of radius size - 1.
void buffer_brush_stroke(Context& ctx, const PenSample& s) {
  Image* buffer = ctx.get<Buffers>().current();
  if (buffer == nullptr) return;
  Pixels& pixels = ctx.get<Pixels>();
  copy_preparation(ctx, current_mode_settings(ctx));
  copy_buffer_disc(pixels, *buffer, s.x, s.y, drawing_tool(ctx).size - 1);
}

// airget's dab: the mask mode with the transparent blend, and discs of
// radius size - 2, size - 4, ... laid over each other, so the centre
// builds up most.
void buffer_airbrush_stroke(Context& ctx, const PenSample& s) {
  Image* buffer = ctx.get<Buffers>().current();
  if (buffer == nullptr) return;
  Pixels& pixels = ctx.get<Pixels>();
  const ModeSettings settings = current_mode_settings(ctx);
  copy_preparation(ctx, settings);
  pixels.pipeline().set_pipeline(settings.mask_mode, op_code::kTransparent);
  for (int r = drawing_tool(ctx).size - 2; r > 0; r -= 2) copy_buffer_disc(pixels, *buffer, s.x, s.y, r);
}

const DrawingToolKind kBufferBrush{"getset", &buffer_brush_stroke, 1, 34, PenCursor::kCircle, true};
const DrawingToolKind kBufferAirbrush{"airget", &buffer_airbrush_stroke, 1, 34, PenCursor::kCircle, true};

// Makes a buffer brush the pad action, when there is a buffer to paint from.
void choose_buffer_brush(Context& ctx, const DrawingToolKind& kind) {
  if (current_buffer(ctx, "~imagea") == nullptr) return;
  choose_drawing_tool(ctx, kind);
  feedback_and_release(ctx);
}

}  // namespace

void getset(Context& ctx) { choose_buffer_brush(ctx, kBufferBrush); }
void airget(Context& ctx) { choose_buffer_brush(ctx, kBufferAirbrush); }

void plain_copy_whole(Pixels& pixels, Image& from, Image& to) {
  CopyEnds ends(pixels, from, to);
  pixels.pipeline().set_pipeline(test_code::kAlways, op_code::kStore);
  pixels.set_block(0, 0, from.width - 1, from.height - 1);
  pixels.block_copy(0, 0);
}

void exchange_whole(Pixels& pixels, Image& a, Image& b) {
  CopyEnds ends(pixels, a, b);
  pixels.set_block(0, 0, a.width - 1, a.height - 1);
  pixels.exchange_copy(0, 0);
}

void makebuf(Context& ctx) {
  Buffers& buffers = ctx.get<Buffers>();
  const Image& screen = ctx.get<Pixels>().screen;
  if (buffers.make(screen.width, screen.height) == nullptr) {
    show_and_wait(ctx, {"~buffa"});
    return;
  }
  show_buffer_number(ctx, buffers.shown_number());
  savebuf(ctx);
}

void savebuf(Context& ctx) {
  Image* buffer = current_buffer(ctx, "~buffb");
  if (buffer == nullptr) return;
  Pixels& pixels = ctx.get<Pixels>();
  // The buffer keeps the picture alone, without what is shown over it.
  hide_palette_window(ctx);
  hide_mask_overlay(ctx);
  plain_copy_whole(pixels, pixels.screen, *buffer);
  feedback(ctx);
}

void fetchb(Context& ctx) {
  Image* buffer = current_buffer(ctx, "~buffd");
  if (buffer == nullptr) return;
  Pixels& pixels = ctx.get<Pixels>();
  hide_palette_window(ctx);
  plain_copy_whole(pixels, *buffer, pixels.screen);
  // A buffer holds no mask tint, so none is on the picture now.
  show_mask_overlay(ctx, false);
  feedback(ctx);
}

void swapbuf(Context& ctx) {
  Image* buffer = current_buffer(ctx, "~buffc");
  if (buffer == nullptr) return;
  Pixels& pixels = ctx.get<Pixels>();
  hide_palette_window(ctx);
  hide_mask_overlay(ctx);
  exchange_whole(pixels, pixels.screen, *buffer);
  feedback(ctx);
}

void getblk(Context& ctx) {
  Image* buffer = current_buffer(ctx, "~buffd");
  if (buffer == nullptr) return;
  Pixels& pixels = ctx.get<Pixels>();
  hide_palette_window(ctx);
  copy_preparation(ctx, current_mode_settings(ctx));
  show_unless_playback(ctx, {"~wait"});
  {
    CopyEnds ends(pixels, *buffer, pixels.screen);
    // A row at a time, so that Esc stops the copy where it has got to.
    for (int y = 0; y < buffer->height; ++y) {
      if (esc_pressed(ctx)) escape(ctx);
      pixels.set_block(0, y, buffer->width - 1, y);
      pixels.block_copy(0, y);
    }
  }
  show_unless_playback(ctx);
  feedback(ctx);
}

void bufget(Context& ctx) {
  Image* buffer = current_buffer(ctx, "~buffe");
  if (buffer == nullptr) return;
  const BoxFigure box = enter_box(ctx);
  Pixels& pixels = ctx.get<Pixels>();
  hide_palette_window(ctx);
  copy_preparation(ctx, current_mode_settings(ctx));
  {
    CopyEnds ends(pixels, *buffer, pixels.screen);
    // The boxed rows to the same place, a row at a time for Esc.
    for (int y = box.y1; y <= box.y2; ++y) {
      if (esc_pressed(ctx)) escape(ctx);
      pixels.set_block(box.x1, y, box.x2, y);
      pixels.block_copy(box.x1, y);
    }
  }
  feedback_and_release(ctx);
}

void selbuf(Context& ctx) {
  Buffers& buffers = ctx.get<Buffers>();
  if (current_buffer(ctx, "~buffe") == nullptr) return;
  if (script_mode(ctx) == kPlayback) {
    if (buffers.select_number(read_tag_int(ctx)) == nullptr) script_error(ctx);
  } else {
    buffers.select_next();
    record_printf(ctx, " %d ", buffers.current()->number);
  }
  show_buffer_number(ctx, buffers.shown_number());
}

void delbuf(Context& ctx) {
  Buffers& buffers = ctx.get<Buffers>();
  if (!buffers.delete_current()) {
    show_and_wait(ctx, {"~bufff"});
    return;
  }
  show_buffer_number(ctx, buffers.shown_number());
}

void bufdal(Context& ctx) {
  Buffers& buffers = ctx.get<Buffers>();
  if (buffers.count() == 0) {
    show_and_wait(ctx, {"~bufff"});
    return;
  }
  // The answer goes into a recorded script, and a played one takes it (a
  // script without it goes on, as older recordings of the tool expect).
  if (!ask_unless_unanswered(ctx, script_mode(ctx) == kRecording ? "~imaged" : "~imagec")) return;
  buffers.delete_all();
  show_buffer_number(ctx, buffers.shown_number());
  feedback_and_release(ctx);
}

const ToolEntry kImagesTools[] = {
    {makebuf, "makebuf"}, {savebuf, "savebuf"}, {fetchb, "fetchb"}, {swapbuf, "swapbuf"},
    {getblk, "getblk"},   {selbuf, "selbuf"},   {delbuf, "delbuf"}, {getset, "getset"},
    {airget, "airget"},   {bufget, "bufget"},   {bufdal, "bufdal"}, {nullptr, ""},
};

}  // namespace pictra
