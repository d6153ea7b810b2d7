// The kernels of the effect brushes of the `_smoth` group and the
// anti-aliased test tools of `_atest`: brushes that change the picture
// under them rather than lay a colour. They smear and drag it (the drag
// step), nudge it toward the current colour (the hint and the tint),
// scatter stepped pixels (the two stipples) or spray with an airbrush of
// their own strength. The tools are in paint/effect_tools.cpp;
// docs/effects.md has the rules they follow where there was a choice.
#pragma once

#include <cstdint>

#include "paint/pipeline.hpp"
#include "shapes/point.hpp"

namespace pictra {

// The drag buffer of the smear tools: the disc picked up is centred in it.
inline constexpr int kDragBufferSize = 51;
inline constexpr int kDragCentre = kDragBufferSize / 2;

// ---- The drag step ----

// The drag point moved one pixel toward the pen: along x when the x
// distance exceeds half the y distance, along y when the y distance
// exceeds half the x distance (both tested on the distances before the
// move, so a diagonal moves on both axes). A drag point on the pen stays.
Point drag_step(Point drag, Point pen);

// ---- The hint ----

// The hint of pixel P toward the write colour C at a depth (0-255): when
// the largest component difference does not exceed the depth, P as it is;
// otherwise each component below C's rises by one and each above falls by
// one, attribute byte 0.
std::uint32_t hint_pixel(std::uint32_t p, std::uint32_t c, int depth);
// The hint as the pipeline's custom operation (write colour C, depth the
// tolerance); the guided form takes the guide out of P first.
std::uint32_t hint_operation(const PipelineParams& p, std::uint32_t o);
std::uint32_t hint_operation_guided(const PipelineParams& p, std::uint32_t o);

// ---- The tint brush ----

// P with its hue turned toward C's by at most `step` degrees, the short
// way round the colour circle, keeping its saturation and value: repeated
// dabs bring it to what the TINT mode gives at once. A grey P, a grey C
// (neither has a hue) and a P of C's hue stay as they are; a turned pixel
// has attribute byte 0.
std::uint32_t tint_pixel(std::uint32_t p, std::uint32_t c, int step);
std::uint32_t tint_operation(const PipelineParams& p, std::uint32_t o);
std::uint32_t tint_operation_guided(const PipelineParams& p, std::uint32_t o);

// ---- The stipples ----

inline constexpr int kStippleMinSize = 1;
inline constexpr int kStippleMaxSize = 8;

// The scatter of one axis from the sum of four random bytes (0-1020):
// (sum - 510) >> (10 - size). Size 1 gives -1 or 0, each size up doubles
// the spread; sizes outside 1-8 count as the nearest.
int stipple_offset(int four_byte_sum, int size);
// The number of pixels of one dab: size^3 (size held to 1-8).
int stipple_count(int size);

// The density stipple's density from the percentage entered: scale(value,
// 255, 100), the value held to 0-100.
int stipple_density(int percent);
// The squared distance, in rows, of a disc point (dx, dy) from the centre:
// the column offset converted by the aspect ratio.
int disc_distance2(int dx, int dy, int aspx, int aspy);
// The level a point at squared distance d2 of a disc of radius r reaches:
// (density x (32 - 32 x d2 / r^2)) >> 5, never below 0; radius 0 (the
// centre point alone) is the full density.
int stipple_level(int density, int d2, int r);
// Whether the point is painted for a random byte: the level is at least
// the byte, and a level of 0 never paints.
bool stipple_paints(int level, int random_byte);

// ---- The effect airbrush ----

inline constexpr int kStrengthMin = 10;
inline constexpr int kStrengthMax = 255;
inline constexpr int kStartStrength = 128;

}  // namespace pictra
