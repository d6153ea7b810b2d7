// A run's context for the cell tests: the shape tests' pen and scripts
// (picture positions, played "*phit" lines), an image store over 512
// pages of expanded memory, and cells made from patterned pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/registry.hpp"
#include "core/group_tables.hpp"
#include "display/pixels.hpp"
#include "image/cells.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "platform/platform.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra::testing {

inline std::uint32_t cell_pattern(int tag, int x, int y) {
  return (static_cast<std::uint32_t>(tag) << 24 ^ static_cast<std::uint32_t>(y) << 12 ^
          static_cast<std::uint32_t>(x) * 7u) & 0x7FFFFFFFu;
}

class CellsTest : public ShapesTest {
 protected:
  void SetUp() override {
    h.platform().ems = std::make_unique<platform::Ems>(512);
    ShapesTest::SetUp();
    ASSERT_TRUE(store().set_up());
  }
  ImageStore& store() { return ctx->get<ImageStore>(); }
  Cells& cells() { return ctx->get<Cells>(); }
  Pixels& pixels() { return ctx->get<Pixels>(); }

  // A cell of w x h painted with the tag's pattern, pushed at the head.
  Image* add_cell(int w, int h, int tag) {
    Image* image = store().allocate(w, h);
    EXPECT_NE(image, nullptr);
    if (image == nullptr) return nullptr;
    paint(*image, tag);
    cells().push(image);
    return image;
  }
  static void paint(Image& image, int tag) {
    std::vector<std::uint32_t> row(static_cast<std::size_t>(image.width));
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) row[static_cast<std::size_t>(x)] = cell_pattern(tag, x, y);
      tga::put_span(image, 0, y, image.width, row.data());
    }
  }
  // The first pixel of the image that is not the tag's pattern, or "".
  static std::string differs(Image& image, int tag) {
    std::vector<std::uint32_t> row(static_cast<std::size_t>(image.width));
    for (int y = 0; y < image.height; ++y) {
      tga::get_span(image, 0, y, image.width, row.data());
      for (int x = 0; x < image.width; ++x) {
        if (row[static_cast<std::size_t>(x)] != cell_pattern(tag, x, y)) {
          return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
      }
    }
    return "";
  }
  // A pause the playback error box waits for.
  void press_anywhere() { press(500, 390); }
};

}  // namespace pictra::testing
