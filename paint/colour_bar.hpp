// Drawing a component bar of the palette window: the filled part in its
// colour, black up to the bar's end, and the value bar's white marker.
#pragma once

#include "image/image.hpp"
#include "paint/colour.hpp"

namespace pictra {

// The bar's rectangle starts at column `left` and row `bottom` of the image
// and is `length` pixels wide and `height` rows high. What falls outside
// the image is left out. The pixels are stored as they are (attribute byte
// 0), not through the painting modes: the palette window is not a picture.
void draw_bar(Image& image, int left, int bottom, int length, int height, const BarLook& look);

}  // namespace pictra
