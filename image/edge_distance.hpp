// The distance of pixels from a traced edge, for the halo and the feathered
// cell placement: a disc of distances stamped at every edge point into a
// field that keeps the smallest.
//
// Distances are in sixteenths of a row, the x offsets converted with the
// pixel aspect ratio (a column is aspy / aspx rows), so that a halo looks
// as wide across as up and down. The disc reaches `reach` rows up and down
// and aspect(reach) columns left and right; a field pixel that no disc
// reaches holds kFarAway. Both are images of 4-byte pixels, so that they
// come from the image memory like any other working picture.
#pragma once

#include <cstdint>
#include <vector>

#include "outline/edge_tracer.hpp"

namespace pictra {

struct Image;

inline constexpr std::uint32_t kFarAway = 0xFFFFFFFFu;
inline constexpr int kDistanceUnit = 16;  // sixteenths of a row

// The disc's size for a reach: (2 aspect(reach) + 1) x (2 reach + 1).
struct DiscSize {
  int width;
  int height;
};
DiscSize distance_disc_size(int reach, int aspx, int aspy);

// Fills a disc image of that size: each pixel its distance from the
// centre, kFarAway beyond the reach.
void fill_distance_disc(Image& disc, int reach, int aspx, int aspy);

// Sets every field pixel to kFarAway.
void clear_distance_field(Image& field);

// Stamps the disc at every point; the field's pixel (0, 0) lies at
// (origin_x, origin_y) of the points' coordinates. Parts of a disc beyond
// the field are left out.
void stamp_edge_distance(Image& field, int origin_x, int origin_y, Image& disc,
                         const std::vector<ChainPoint>& points);

// The weight out of 100 of a halo `solid` rows wide, fading to nothing over
// `soft` rows more: 100 within the solid band, falling linearly across the
// soft fringe, 0 beyond (or at kFarAway).
int halo_weight(std::uint32_t distance, int solid, int soft);

// The opacity out of 100 of a feathered placement `width` rows deep: from
// 100 / (width + 1) on the edge itself up to 100 at `width` rows inside;
// 100 everywhere for a width of 0.
int feather_weight(std::uint32_t distance, int width);

}  // namespace pictra
