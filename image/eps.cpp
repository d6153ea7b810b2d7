/*
 * Writes a picture as an Encapsulated PostScript file: a text header with bounding box and
 * scaling, the pixels as hex digits, then showpage. write_eps pulls one row at a time from the row
 * source and pushes the text to the sink, so the whole picture is never held here. A sink that
 * fails ends the work at once, and after_row can stop it between rows.
 */
#include "image/eps.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/arith.hpp"

namespace pictra::eps {

namespace {

// 0 Sunday .. 6 Saturday, for any Gregorian date.
int weekday(int year, int month, int day) {
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year.
  if (month < 3) year -= 1;
  const int m = (month - 1) % 12;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[m < 0 ? 0 : m] + day) % 7;
}

}  // namespace

std::string date_text(const platform::DateTime& t) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  // In C++ the remainder of a negative number is negative, so 7 is added to keep the index within
  // kDays.
  const int wd = (weekday(t.year, month, t.day) + 7) % 7;
  char text[64];
  // The remainders hold the numbers to their columns: 3 + 1 + 3 + 3 + 1 + 8 + 1 + 4 = 24
  // characters.
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %02d:%02d:%02d %04d", kDays[wd], kMonths[month - 1], t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100, t.year % 10000);
  return std::string(text).substr(0, 24);
}

Status write_eps(const tga::ByteSink& out, int width, int height, const tga::RowSource& rows, const Options& o,
                 const tga::RowCheck& after_row) {
  if (width < 1 || width > 32767 || height < 1 || height > 32767) return Status::kWriteFailed;
  const int margin = o.grey ? 36 : 99;
  const int points_high = aspect_x(height, o.aspect_x, o.aspect_y);
  const int samples = o.grey ? 1 : 3;
  char line[256];
  std::string head;
  auto add = [&](const char* format, auto... values) {
    // Only numbers go through this fixed buffer. The label and the title are appended to head
    // directly, so their length is not cut.
    std::snprintf(line, sizeof line, format, values...);
    head += line;
  };
  head += "%!PS-Adobe-2.0 EPSF-1.2 \r\n";
  head += "%%Creator: PICTRA from Velo Minx Inc. \r\n";
  head += "%%CreationDate: " + date_text(o.time) + " \r\n";
  head += "%%For: " + o.label + " \r\n";
  head += "%%Title: " + o.title + " \r\n";
  add("%%%%BoundingBox: %d %d %d %d \r\n", margin, margin, margin + width, margin + points_high);
  head += "%%EndComments \r\n";
  add("%d %d translate \r\n", margin, margin);
  // hline holds one row of bytes: 640 colour pixels need 1920.
  add("/hline %d string def \r\n", samples * width);
  add("%d %d scale \r\n", width, points_high);
  // The matrix has a positive height, so the first row sent lands at the bottom of the picture.
  add("%d %d 8 [ %d 0 0 %d 0 0 ] \r\n", width, height, width, height);
  head += "{ currentfile hline readhexstring pop } \r\n";
  head += o.grey ? "image \r\n" : "false 3 colorimage \r\n";
  if (!out(head.data(), head.size())) return Status::kWriteFailed;

  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t digits = static_cast<std::size_t>(width) * samples * 2;
  std::vector<char> hex(digits);
  std::string text;
  text.reserve(digits + digits / kLineDigits * 2 + 2);
  std::vector<std::uint32_t> scratch(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = rows(y, scratch.data());
    char* p = hex.data();
    for (int x = 0; x < width; ++x) {
      std::uint8_t bytes[3];
      int k = 0;
      if (o.grey) {
        bytes[k++] = grey_of(o.conversion, row[x]);
      } else {
        // Red, green, blue is the order colorimage expects.
        bytes[k++] = static_cast<std::uint8_t>(row[x] >> 16);
        bytes[k++] = static_cast<std::uint8_t>(row[x] >> 8);
        bytes[k++] = static_cast<std::uint8_t>(row[x]);
      }
      for (int i = 0; i < k; ++i) {
        *p++ = kDigits[bytes[i] >> 4];
        *p++ = kDigits[bytes[i] & 15];
      }
    }
    text.clear();
    // Each row starts a new line, and its last line may be shorter. readhexstring skips the line
    // ends, so they do not count as data.
    for (std::size_t at = 0; at < digits; at += kLineDigits) {
      const std::size_t n = std::min<std::size_t>(kLineDigits, digits - at);
      text.append(hex.data() + at, n);
      text += "\r\n";
    }
    if (!out(text.data(), text.size())) return Status::kWriteFailed;
    // Asked only once the row is written. A stop returns without showpage, leaving the output
    // incomplete.
    if (after_row && after_row(y)) return Status::kStopped;
  }
  const std::string end = "showpage \r\n";
  return out(end.data(), end.size()) ? Status::kWritten : Status::kWriteFailed;
}

}  // namespace pictra::eps
