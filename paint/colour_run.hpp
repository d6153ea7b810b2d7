// Colour runs: an ordered list of up to 32 key colours from which brushes,
// effects and gradients take graded colours; the lookups, the default run,
// the run strip's editing rules and the CRF file.
//
// CRF file layout (129 bytes, little-endian):
//
//   offset  size  field
//        0     1  n, the number of colours used (0-32)
//        1   128  the 32 slots, 4 bytes each (blue, green, red, attribute);
//                 slots n and above are written too and never read
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pictra {

constexpr int kRunSlots = 32;
constexpr std::size_t kCrfBytes = 1 + 4 * kRunSlots;
constexpr std::uint32_t kMiddleGrey = 0x00808080;

struct ColourRun {
  int count = 0;  // 0-32
  std::array<std::uint32_t, kRunSlots> slots{};
  // Where the next colour goes, 1-32 (at most count + 1).
  int insertion = 1;

  std::span<const std::uint32_t> colours() const {
    return std::span<const std::uint32_t>(slots.data(), static_cast<std::size_t>(count));
  }
  bool operator==(const ColourRun&) const = default;
};

// The colour at position a of b along the run (attribute byte 0): the
// colours blend linearly from the first at a = 0 to the last at a = b.
// a outside 0 ... b is taken at the nearer end; b <= 0 or a single colour
// gives the first colour; an empty run gives 0 (a tool makes the default
// run before it looks anything up). Only the colours of the span are read.
std::uint32_t run_colour_at(std::span<const std::uint32_t> run, int a, int b);

// The colour at a pen pressure p (0-31): the blend from colour b toward
// colour b + 1, b = p (n - 1) >> 5. Pressures outside 0-31 are clamped.
std::uint32_t run_colour_at_pressure(std::span<const std::uint32_t> run, int pressure);

// The run a tool makes when it needs one and finds none: the current
// colour, middle grey, the background colour, middle grey; when both are
// middle grey, black, grey, white, grey.
ColourRun default_colour_run(std::uint32_t current, std::uint32_t background);

// The strip cell (1-32) of a position `offset` pixels from the strip's
// first column; each cell is at least one pixel wide.
int run_strip_cell(int offset, int strip_width);

// A press on strip cell k while the run is edited: on the insertion point
// it takes that colour out (nothing when the point stands past the last
// colour); elsewhere the point moves to k, but not past count + 1 or 32.
// True when the run changed.
bool press_run_cell(ColourRun& run, int k);
// A colour pressed outside the strip goes in at the insertion point (the
// colours from there on move up one place) and the point moves on past
// it. A full run takes nothing. True when it went in.
bool insert_run_colour(ColourRun& run, std::uint32_t colour);

// The file's bytes.
std::array<std::uint8_t, kCrfBytes> encode_crf(const ColourRun& run);
// Why bytes are not a colour run file.
enum class CrfFault { kNone, kShort, kCount };
const char* describe(CrfFault fault);
struct CrfResult {
  CrfFault fault = CrfFault::kNone;
  ColourRun run;  // the insertion point after the last colour
};
// Reads a colour run from any bytes: fewer than 129 is kShort, a count
// above 32 kCount; bytes past the 129th are not looked at.
CrfResult decode_crf(std::span<const std::uint8_t> bytes);

}  // namespace pictra
