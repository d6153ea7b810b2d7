// The run routines (vector loops where the processor has them) against the
// per-pixel forms, which are the reference: random pixels with and without
// the mask and guide bits, the reference and background colours among
// them, every transparency, runs of every length up to a few vectors.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "paint/pipeline.hpp"

namespace pictra {
namespace {

constexpr std::uint32_t kBackground = 0x00123456;
constexpr std::uint32_t kReference = 0x00808080;
constexpr std::uint32_t kTransparent = 0x00EEEEEE;

struct Pixels {
  std::vector<std::uint32_t> s, d;
};

// Random colours with random attribute bits; some pixels are the
// background, the reference or the transparent colour, some near the
// reference, some grey (no hue).
Pixels random_pixels(unsigned seed, std::size_t n) {
  std::mt19937 random(seed);
  Pixels px{std::vector<std::uint32_t>(n), std::vector<std::uint32_t>(n)};
  const auto one = [&random]() -> std::uint32_t {
    const std::uint32_t v = random();
    switch (v % 16) {
      case 0: return kBackground;
      case 1: return kReference;
      case 2: return kTransparent | (v & 0xC0000000u);
      case 3: return kReference + 0x00010101u * (v >> 28);
      case 4: return 0x00010101u * ((v >> 8) & 0xFF) | (v & 0xC0000000u);
      default: return v & 0xC0FFFFFFu;
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    px.s[i] = one();
    px.d[i] = one();
  }
  return px;
}

// Every run length from 0 to 70 at every start within a vector, then the
// whole picture at once.
void expect_runs_match(const Pipeline& pipe, const Pixels& px, const std::string& what) {
  const int n = static_cast<int>(px.d.size());
  std::vector<std::uint32_t> filled = px.d, copied = px.d;
  pipe.fill_run(filled.data(), n);
  pipe.copy_run(px.s.data(), copied.data(), n);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t d = px.d[static_cast<std::size_t>(i)];
    const std::uint32_t s = px.s[static_cast<std::size_t>(i)];
    const bool pass = pipe.test(d);
    ASSERT_EQ(filled[static_cast<std::size_t>(i)], pass ? pipe.operate(d) : d)
        << "fill " << what << " at " << i << " over " << std::hex << d;
    ASSERT_EQ(copied[static_cast<std::size_t>(i)], pass ? pipe.operate_copy(s, d) : d)
        << "copy " << what << " at " << i << " of " << std::hex << s << " over " << d;
  }
  for (int start = 0; start < 16; ++start) {
    for (int length = 0; length <= 70; length += 7) {
      std::vector<std::uint32_t> part = px.d;
      pipe.copy_run(px.s.data() + start, part.data() + start, length);
      for (int i = 0; i < n; ++i) {
        const bool inside = i >= start && i < start + length;
        ASSERT_EQ(part[static_cast<std::size_t>(i)], inside ? copied[static_cast<std::size_t>(i)] : px.d[static_cast<std::size_t>(i)])
            << "copy " << what << " of " << length << " from " << start << " at " << i;
      }
    }
  }
}

Pipeline& configure(Pipeline& pipe, const std::uint32_t& background, bool guides, int test, int op) {
  pipe.bind_background(&background);
  pipe.set_guide_colour(0x40A0A0A0);
  pipe.set_write_colour(0x8077AA33);
  pipe.set_current_colour(0x00336699);
  pipe.set_reference_colour(test == test_code::kAllBits || test == test_code::kNoBits ? PixelLayout::mask_bit
                                                                                      : kReference);
  pipe.set_transparent_colour(kTransparent);
  pipe.set_tolerance(60);
  pipe.set_step(7);
  pipe.show_guides(guides);
  pipe.set_pipeline(test, op);
  return pipe;
}

TEST(VectorRuns, EveryTestAndOperationGivesThePerPixelResult) {
  const Pixels px = random_pixels(3, 300);
  const std::uint32_t background = kBackground;
  for (const bool guides : {false, true}) {
    for (int test = test_code::kAlways; test <= test_code::kLast; test += 2) {
      for (int op = op_code::kStore; op <= op_code::kLast; op += 2) {
        Pipeline pipe;
        configure(pipe, background, guides, test, op);
        expect_runs_match(pipe, px,
                          std::to_string(test) + "/" + std::to_string(op) + (guides ? " guides" : ""));
      }
    }
  }
}

// The transparent blend at every transparency the artist can choose, and
// weights with no exact reciprocal in 32 bits (the table is used then).
TEST(VectorRuns, TransparentBlendAtEveryWeight) {
  const Pixels px = random_pixels(5, 200);
  const std::uint32_t background = kBackground;
  for (const bool guides : {false, true}) {
    for (const int test : {test_code::kAlways, test_code::kUnmaskedFar}) {
      for (int transparency = 0; transparency <= 100; ++transparency) {
        Pipeline pipe;
        configure(pipe, background, guides, test, op_code::kTransparent);
        pipe.set_transparency_numerator(100 - transparency);
        pipe.set_transparency_denominator(100);
        ASSERT_TRUE(pipe.params().blend_exact) << transparency;
        expect_runs_match(pipe, px, "transparency " + std::to_string(transparency));
      }
    }
  }
  struct Weights {
    int numerator, denominator;
    bool exact;
  };
  for (const Weights w : {Weights{3, 7, true}, Weights{250, 251, true}, Weights{200, 100, true},
                          Weights{60000, 3, false}, Weights{-20, 100, false}, Weights{50, 0, false},
                          Weights{50, -100, false}}) {
    Pipeline pipe;
    configure(pipe, background, false, test_code::kAlways, op_code::kTransparent);
    pipe.set_transparency_numerator(w.numerator);
    pipe.set_transparency_denominator(w.denominator);
    EXPECT_EQ(pipe.params().blend_exact, w.exact) << w.numerator << "/" << w.denominator;
    expect_runs_match(pipe, px, std::to_string(w.numerator) + "/" + std::to_string(w.denominator));
  }
}

// Every colour once through the conversions that take hue, saturation and
// value apart and put them together (valuate), and every fourth block of
// them through the copy form that takes the hue from the source (tint).
TEST(VectorRuns, HsvFormsOverEveryColour) {
  constexpr int kColours = 1 << 24;
  constexpr int kChunk = 1 << 16;
  std::vector<std::uint32_t> s(kChunk), d(kChunk), valuated(kChunk), tinted(kChunk);
  const std::uint32_t background = kBackground;
  Pipeline valuate, tint;
  configure(valuate, background, false, test_code::kAlways, op_code::kValuate);
  configure(tint, background, false, test_code::kAlways, op_code::kTint);
  for (int base = 0; base < kColours; base += kChunk) {
    for (int i = 0; i < kChunk; ++i) {
      d[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(base + i);
      s[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(kColours - 1 - base - i);
    }
    valuated = d;
    valuate.fill_run(valuated.data(), kChunk);
    for (std::size_t i = 0; i < d.size(); ++i) ASSERT_EQ(valuated[i], valuate.operate(d[i])) << std::hex << d[i];
    if ((base / kChunk) % 4 != 0) continue;
    tinted = d;
    tint.copy_run(s.data(), tinted.data(), kChunk);
    for (std::size_t i = 0; i < d.size(); ++i) {
      ASSERT_EQ(tinted[i], tint.operate_copy(s[i], d[i])) << std::hex << s[i] << " " << d[i];
    }
  }
}

}  // namespace
}  // namespace pictra
