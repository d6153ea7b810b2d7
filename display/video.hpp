// The video input of a machine without a camera: a test card of our own
// takes the place of the live signal, so that live video, the overlay and
// grabbing a frame can be seen and tested. The board's colour controls
// (contrast, hue, saturation) act on it as they would on a real signal.
#pragma once

#include <cstdint>

namespace pictra {

namespace platform {
class Board;
}
struct BoardRecord;

// The colour controls of the video decoder, at their register values.
struct VideoAdjust {
  int contrast = 16;   // 0 .. 31, 16 leaves the signal as it is
  int hue = 16;        // 0 .. 31, 16 leaves it; each step turns the colours 11.25 degrees
  int saturation = 4;  // 0 .. 7, 4 leaves it; 0 is black and white
  friend bool operator==(const VideoAdjust&, const VideoAdjust&) = default;
};

VideoAdjust video_adjust(const BoardRecord& record);

// The card at monitor position (x, y) of a picture `height` rows high,
// row 0 at the bottom. From the top: eight colour bars (white, yellow,
// cyan, green, magenta, red, blue, black, 64 columns each) over two thirds
// of the height, a grey scale of 16 steps, then a checkerboard of 16 x 16
// squares; a white frame runs round the edge and a white cross marks the
// centre. The attribute byte is 0.
std::uint32_t test_card_pixel(int x, int y, int height, const VideoAdjust& adjust);

// The card as it comes through the colour controls.
std::uint32_t adjust_video(std::uint32_t pixel, const VideoAdjust& adjust);

// Digitises the card into rows 0 .. height - 1 of the frame memory: every
// row, or with field 0 or 1 only the rows of that parity. The colour bytes
// are replaced; the attribute byte of each pixel (mask and guide bits) is
// kept.
void grab_video_into(platform::Board& board, int height, const VideoAdjust& adjust, int field);

}  // namespace pictra
