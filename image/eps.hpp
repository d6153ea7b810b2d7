// Encapsulated PostScript files for other systems: a header of comments,
// the scaling of one image operator, and the pixels as hexadecimal text,
// colour (red, green, blue) or grey. Every line ends in CR LF:
//
//   %!PS-Adobe-2.0 EPSF-1.2
//   %%Creator, %%CreationDate (24 characters), %%For (the file label),
//   %%Title (the file name), %%BoundingBox: m m m+w m+h', %%EndComments
//   m m translate / /hline 3w (grey: w) string def / w h' scale
//   w h 8 [ w 0 0 h 0 0 ] / { currentfile hline readhexstring pop }
//   false 3 colorimage (grey: image)
//   the rows from the bottom up, each in lines of 120 digits and a
//   shorter last one
//   showpage
//
// h' is the height in square points (h x aspect x / aspect y, rounded) and
// the margin m is 99 for colour, 36 for grey.
#pragma once

#include <cstdint>
#include <string>

#include "image/grey.hpp"
#include "image/tga_io.hpp"
#include "platform/devices.hpp"

namespace pictra::eps {

constexpr int kLineDigits = 120;

struct Options {
  bool grey = false;
  GreyConversion conversion;
  int aspect_x = 17;
  int aspect_y = 20;
  std::string label;  // %%For
  std::string title;  // %%Title
  platform::DateTime time;
};

enum class Status { kWritten, kWriteFailed, kStopped };

// "Sat Dec 26 13:44:50 2026": the fixed-width date text, 24 characters.
std::string date_text(const platform::DateTime& t);

// Writes a width x height picture; `rows` gives picture row y, 0 the
// bottom, and `after_row` is called with each row's number (true stops).
Status write_eps(const tga::ByteSink& out, int width, int height, const tga::RowSource& rows, const Options& o,
                 const tga::RowCheck& after_row = {});

}  // namespace pictra::eps
