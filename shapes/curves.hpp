// The curve, ellipse, conic and arc kernels that the shape entries' rubber
// bands and the shape tools trace. Pure functions of their figures: every
// result is a list of picture points in the order they are reached.
#pragma once

#include <cstdint>
#include <vector>

#include "shapes/point.hpp"

namespace pictra {

// ---- The smooth curve through control points ----
//
// A cubic Hermite curve, worked in aspect-corrected units (x scaled by
// aspy / aspx). The tangent at an inner point is (next - previous) / 2
// times tension / 50, so tension 50 gives the half-chord tangent and 0
// straight segments; a closed curve takes its wrap-around neighbours at the
// ends, an open one the end chord's parabola, 3 (P1 - P0) / 2 - T1 / 2. A
// segment from P0 to P1 with tangents T0 and T1 and chord D has the
// coefficients a = -2D + T0 + T1, b = 3D - 2T0 - T1, c = T0 and its point at
// step i of n is P0 + ((a t + b) t + c) t with t = i / n, evaluated with one
// rounding (the corrected units and the tension's fraction are carried
// exactly in 64 bits). Steps per segment: n = max(5, min(20, (|T1| + |T0| +
// |P0 + T0 + T1 - P1|) / 30)) with |v| the larger of |vx| and |vy|.
//
// The list starts with the first control point; each segment ends with its
// exact control point (a closed curve comes back to the first).
std::vector<Point> hermite_curve(const std::vector<Point>& control, bool closed, int tension, int aspx,
                                 int aspy);

// ---- Ellipses ----

// The conic of an ellipse with centre O whose one semi-axis runs from O to
// the axis point and whose other, perpendicular, has length r (the circle
// entry's radius), with c = scale(axis x - Ox, aspy, aspx), a = axis y -
// Oy and d = hypotenuse(c, a):
//   kx  = aspect(c^2 / r + (r a / d) a / d)
//   ky  = inverse-aspect(a^2 / r + (r c / d) c / d)
//   kxy = (r c / d) a / d - c a / r
// each product a scaled product. Relative to the centre the ellipse is
//   ky x^2 + 2 kxy x y + kx y^2 = constant
// (kx, as the program has always named it, weighs y^2: it grows with the
// ellipse's extent along x).
struct EllipseCoefficients {
  int kx = 0;
  int ky = 0;
  int kxy = 0;
  int d = 0;  // the axis point's distance from the centre, corrected units
};
EllipseCoefficients ellipse_coefficients(int centre_x, int centre_y, int r, int axis_x, int axis_y, int aspx,
                                         int aspy);
// Not drawable: kx or ky above 15999, or the shorter of r and d not longer
// than the longer / 32 + 10.
bool ellipse_rejected(const EllipseCoefficients& k, int r);

// The conic tracker: starts at the axis point and walks the ellipse in
// 8-connected steps, each to whichever of the two neighbours ahead keeps the
// conic's value nearest the start's. It takes 20 steps without keeping
// them, then keeps every step until it comes back within 4 steps of where
// it was after those 20. The walk is cut off after 8 x (r + d) steps, so
// a conic that never closes still ends. Nothing for a start within 7
// pixels of the centre in x and y, or a kx or ky of 0.
struct ConicTrace {
  std::vector<Point> points;
  int half_width = 0;  // the largest |x| and |y| reached from the centre
  int half_height = 0;
  bool closed = false;  // came back; false when cut off or not drawn
};
ConicTrace trace_conic(int centre_x, int centre_y, int axis_x, int axis_y, const EllipseCoefficients& k, int r);

// ---- Circles and arcs ----

// The outline of the disc of paint/disc.hpp (vertical radius r, horizontal
// aspect(r)): every pixel of the disc with a neighbour outside it, in all
// four quadrants, as offsets from the centre.
std::vector<Point> circle_outline(int r, int aspx, int aspy);

// The arc trace: the circle about (cx, cy) of radius R (corrected units) is
// walked from S in direction +1 (counter-clockwise, toward +y from +x) or
// -1 in midpoint steps; when the walk reaches E's row (E right or left of
// the centre) or column (above or below) on E's side, a straight line to E
// ends it. At most 16 x R + 16 steps. Nothing for R = 0.
std::vector<Point> trace_arc(Point s, Point e, Point centre, int radius, int direction, int aspx, int aspy);

}  // namespace pictra
