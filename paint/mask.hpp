// The mask: a selection painted into the picture itself, one bit (bit 31)
// of every pixel. The mask tools of the `_masks` group paint, erase, clear
// and invert it, build it from a polygon or a circle, cut or copy the
// masked part of a box into the paste image and paste that back.
//
// So that the artist sees it, the mask can be shown: every masked pixel is
// then exclusive-ored with the display colour, and hiding it exclusive-ors
// the same colour out again. The tint is the value the mask tools
// exclusive-or into a pixel as they set or clear its bit: the mask bit,
// plus the colour the mask was shown with while it is shown. Every tool
// that sets or clears mask bits on the screen (the mask fill, the video
// overlay brushes) writes the tint, so that a shown mask stays shown.
//
// The colour the mask is shown with stays in force until it is hidden:
// opening the group (which sets the display colour back to red) or a new
// display colour chosen while it is hidden takes effect at the next show,
// so a hide always takes out exactly what the show put in. `mskcol` while
// the mask is shown changes the tint of every masked pixel at once.
//
// Whether the mask is shown is the status line's mask-overlay value
// (StatusLinks::mask_shown, shown with show_mask_overlay).
//
// The guide helpers draw and remove the guide lines of grids and video
// boxes the same way with the guide bit (bit 30) and the guide colour, and
// install the pipeline's guide-aware forms while any guide set is shown.
#pragma once

#include <cstdint>
#include <span>

#include "display/pixels_layout.hpp"
#include "image/store.hpp"
#include "shapes/entry.hpp"

namespace pictra {

class Context;

inline constexpr std::uint32_t kMaskDisplayRed = PixelLayout::red_field;

struct MaskState {
  explicit MaskState(Context& ctx);

  // The colour the next show uses (colour bits only, never black).
  std::uint32_t display_colour = kMaskDisplayRed;
  // The colour the shown mask was shown with; meaningful while shown.
  std::uint32_t shown_colour = kMaskDisplayRed;
  // The last cut or copy and where it was last placed.
  ImageHandle paste;
  BoxFigure paste_box;

  // Guide sets drawn and not yet removed, and the guide colour (the guide
  // bit and the colour of the lines).
  int guide_sets = 0;
  std::uint32_t guide_colour = PixelLayout::guide_bit | PixelLayout::colour_bits;
};

bool mask_shown(Context& ctx);
// The mask bit, plus the colour the mask was shown with while it is shown.
std::uint32_t mask_tint(Context& ctx);

// The two pipeline set-ups of the mask tools, on the screen: the write
// colour is the tint and the operation exclusive-ors it.
//   set mask: under the mask modes NONE and STENCIL only pixels without the
//   mask bit; under WRITE (PROTECT) only those without it that are near
//   (far from) the mask reference colour, within the depth.
//   clear mask: only pixels with the mask bit.
void set_mask_setup(Context& ctx);
void clear_mask_setup(Context& ctx);

// The whole screen through the clear-mask set-up; the mask is then hidden
// (`mskclr`, and the video group's overlay clear).
void clear_whole_mask(Context& ctx);
// Exclusive-ors the tint into every pixel of the screen (`mskrev`).
void invert_whole_mask(Context& ctx);
// Shows the mask in the display colour, or hides it, without messages; a
// show switches the mask mode to STENCIL.
void show_mask(Context& ctx);
void hide_mask(Context& ctx);
// A new display colour (its colour bits; black is ignored). While the mask
// is shown the tint of every masked pixel changes to it at once.
void change_mask_colour(Context& ctx, std::uint32_t colour);

// Steps 1-5 of a cut or copy on a box already entered: the box's masked
// pixels become the paste image (everything else the background colour,
// the mask bit cleared), which also goes onto the cell list; `cut` also writes the background colour into the
// box's masked pixels on the screen. False (after "~mem") when there is no
// memory for the image; nothing has changed then.
bool take_masked(Context& ctx, const BoxFigure& box, bool cut);
// The polygon of the corners (closed from the last to the first) added to
// the mask, span by span through the set-mask set-up (`mskply`).
void fill_mask_polygon(Context& ctx, std::span<const Point> corners);
// The paste image copied with its lower-left corner at (x, y) through the
// copy preparation (mask mode, move mode, transparency).
void place_paste(Context& ctx, int x, int y);

// Called by the saves, the buffers, the shutdown: the mask's tint taken off
// the picture (a hide) when it is shown.
void hide_mask_overlay(Context& ctx);
// The picture was replaced (`zap`): no tint is on it, so the mask is
// marked hidden without touching a pixel.
void reset_mask_display(Context& ctx);

// ---- Guide lines ----

struct GuideLine {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// Draws a set of guide lines (only into pixels without the guide bit, by
// exclusive-or of the guide colour) and installs the guide-aware pipeline
// forms. Removing takes them out again (only pixels with the guide bit) and
// installs the plain forms when no other set is shown. Both leave the
// target and the pipeline's codes and write colour as they were.
void draw_guides(Context& ctx, std::span<const GuideLine> lines);
void remove_guides(Context& ctx, std::span<const GuideLine> lines);

// ---- The tools ----

void mskbrs(Context& ctx);
void mskera(Context& ctx);
void mskclr(Context& ctx);
void mskrev(Context& ctx);
void mskvis(Context& ctx);
void mskcir(Context& ctx);
void mskply(Context& ctx);
void mskcut(Context& ctx);
void mskcopy(Context& ctx);
void mskpst(Context& ctx);
void mskcol(Context& ctx);
// The group's opener: the display colour goes back to red (for the next
// show) and the tools are registered.
void open_masks(Context& ctx);

}  // namespace pictra
