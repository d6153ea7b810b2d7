// The `_forms` group's tools: the form outline text is set along, and the
// vector file viewer.
//
//   bldshp   builds or extends the form: arcs, circles, ellipses, rotated
//            boxes and curves, each one contour in eighths of a pixel
//   drawobj  paints the form as an outline with the look settings and the
//            current colours
//   getref   the reference point: a distance along the form, 8 .. length
//            - 8 pixels (the middle, without asking, for a form shorter
//            than 16 pixels)
//   shptxt   outline text along the form
//   crvetxt  a new form from a curve entry, then text along it
//   arctxt   a new form from an arc entry, then text along it
//   vewvec   shows the polygons of a vector file; a press on line 7 keeps
//            them, any other press puts the picture back
// (`fntsiz` of the group is the text size tool of outline/font_tools.hpp.)
#pragma once

#include <utility>
#include <vector>

#include "shapes/entry.hpp"

namespace pictra {

class Context;

// The contours the form takes from a figure, in eighths of a pixel, for
// the pixel aspect aspx : aspy. Arcs and circles step min(2000, 4500 /
// isqrt(radius)) hundredths of a degree, ellipses min(2000, 9000 /
// isqrt(larger semi-axis)); circles and ellipses are closed.
using FormContour = std::vector<std::pair<int, int>>;
FormContour arc_contour(Context& ctx, const ArcFigure& arc, int aspx, int aspy);
FormContour circle_contour(const CircleFigure& circle, int aspx, int aspy);
FormContour ellipse_contour(const EllipseFigure& ellipse, int aspx, int aspy);
FormContour box_contour(const RotatedBox& box);

void bldshp(Context& ctx);
void drawobj(Context& ctx);
void getref(Context& ctx);
void shptxt(Context& ctx);
void crvetxt(Context& ctx);
void arctxt(Context& ctx);
void vewvec(Context& ctx);

}  // namespace pictra
