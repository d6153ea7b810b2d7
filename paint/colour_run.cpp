/*
 * Looks up blended colours in a list of key colours, edits that list, and turns it into file bytes
 * and back. Both lookups find the segment between two neighbouring colours and blend the three
 * components in integers. The edits keep the used colours packed from slot 0, while the insertion
 * point counts from 1. Nothing here draws or keeps state: the caller owns the run and passes it
 * in.
 */
#include "paint/colour_run.hpp"

#include <algorithm>

#include "core/arith.hpp"

namespace pictra {

namespace {

int component(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

std::uint32_t make_rgb(int r, int g, int b) {
  const auto clamp = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

constexpr int kShifts[3] = {16, 8, 0};

}  // namespace

std::uint32_t run_colour_at(std::span<const std::uint32_t> run, int a, int b) {
  const int n = static_cast<int>(run.size());
  if (n == 0) return 0;
  if (n == 1 || b <= 0) return run[0] & 0x00FFFFFF;
  a = std::clamp(a, 0, b);
  // c = a (n - 1) / b, the segment; at a = b it would be n - 1, past the
  // last segment, so it stays at n - 2 (which gives exactly the last
  // colour: the blend runs the whole segment).
  const std::int32_t along = a * (n - 1);
  const int c = std::min(static_cast<int>(div32(along, b)), n - 2);
  int out[3];
  for (int i = 0; i < 3; ++i) {
    const int from = component(run[static_cast<std::size_t>(c)], kShifts[i]);
    const int e = from - component(run[static_cast<std::size_t>(c) + 1], kShifts[i]);
    // The terms in c take off the whole segments already passed. Three colours at a = 3 of b = 4:
    // along = 6 and c = 1; from 100 to 60, e is 40 and the result 40 + 100 - 60 = 80, halfway.
    out[i] = e * c + from - scale(along, e, b);
  }
  return make_rgb(out[0], out[1], out[2]);
}

std::uint32_t run_colour_at_pressure(std::span<const std::uint32_t> run, int pressure) {
  const int n = static_cast<int>(run.size());
  if (n == 0) return 0;
  if (n == 1) return run[0] & 0x00FFFFFF;
  const int p = std::clamp(pressure, 0, 31);
  // p (n - 1) < 32 (n - 1), so b stays below n - 1.
  const int b = (p * (n - 1)) >> 5;
  int out[3];
  for (int i = 0; i < 3; ++i) {
    const int from = component(run[static_cast<std::size_t>(b)], kShifts[i]);
    const int d = from - component(run[static_cast<std::size_t>(b) + 1], kShifts[i]);
    // Four colours at p = 20: the product is 60 and b = 1; from 100 to 60 this gives 100 - (2400
    // >> 5) + 40 = 65. Pressure 31 is still short of a whole segment: two colours from 0 to 255
    // give 248.
    out[i] = from - ((d * p * (n - 1)) >> 5) + d * b;
  }
  return make_rgb(out[0], out[1], out[2]);
}

ColourRun default_colour_run(std::uint32_t current, std::uint32_t background) {
  ColourRun run;
  run.count = 4;
  if (current == kMiddleGrey && background == kMiddleGrey) {
    run.slots[0] = 0x00000000;
    run.slots[2] = 0x00FFFFFF;
  } else {
    run.slots[0] = current;
    run.slots[2] = background;
  }
  run.slots[1] = kMiddleGrey;
  run.slots[3] = kMiddleGrey;
  run.insertion = 5;
  return run;
}

int run_strip_cell(int offset, int strip_width) {
  // Columns left over by the division fall to the last cell: a width of 100 gives cells of 3, and
  // offset 99 would be cell 34, held to 32.
  const int cell_width = std::max(strip_width / kRunSlots, 1);
  return std::clamp(offset / cell_width + 1, 1, kRunSlots);
}

bool press_run_cell(ColourRun& run, int k) {
  if (k < 1 || k > kRunSlots) return false;
  if (k == run.insertion) {
    // The point stands after the last colour once that was taken out:
    // there is nothing under it to take.
    if (k > run.count) return false;
    // The point stays at k, now on the colour that followed, if there is one, so pressing again
    // takes that one too.
    std::copy(run.slots.begin() + k, run.slots.begin() + run.count, run.slots.begin() + (k - 1));
    --run.count;
    // Equality compares unused slots and encode_crf writes them, so the freed one is cleared.
    run.slots[static_cast<std::size_t>(run.count)] = 0;
    return true;
  }
  run.insertion = std::min({k, run.count + 1, kRunSlots});
  return false;
}

bool insert_run_colour(ColourRun& run, std::uint32_t colour) {
  if (run.count >= kRunSlots) return false;
  const int at = std::clamp(run.insertion, 1, run.count + 1) - 1;
  // The ranges overlap and move up, so the copy must run from the end; the full-run test above
  // guarantees the spare slot.
  std::copy_backward(run.slots.begin() + at, run.slots.begin() + run.count, run.slots.begin() + run.count + 1);
  run.slots[static_cast<std::size_t>(at)] = colour;
  ++run.count;
  run.insertion = std::min(at + 2, kRunSlots);
  return true;
}

std::array<std::uint8_t, kCrfBytes> encode_crf(const ColourRun& run) {
  std::array<std::uint8_t, kCrfBytes> bytes{};
  bytes[0] = static_cast<std::uint8_t>(std::clamp(run.count, 0, kRunSlots));
  for (int i = 0; i < kRunSlots; ++i) {
    const std::uint32_t v = run.slots[static_cast<std::size_t>(i)];
    for (int b = 0; b < 4; ++b) bytes[1 + 4 * static_cast<std::size_t>(i) + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  return bytes;
}

const char* describe(CrfFault fault) {
  switch (fault) {
    case CrfFault::kNone: return "a colour run";
    case CrfFault::kShort: return "shorter than 129 bytes";
    case CrfFault::kCount: return "a count above 32";
  }
  return "?";
}

CrfResult decode_crf(std::span<const std::uint8_t> bytes) {
  CrfResult result;
  if (bytes.size() < kCrfBytes) {
    result.fault = CrfFault::kShort;
    return result;
  }
  if (bytes[0] > kRunSlots) {
    result.fault = CrfFault::kCount;
    return result;
  }
  result.run.count = bytes[0];
  for (int i = 0; i < kRunSlots; ++i) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(bytes[1 + 4 * static_cast<std::size_t>(i) + b]) << (8 * b);
    result.run.slots[static_cast<std::size_t>(i)] = v;
  }
  // The file does not hold the insertion point. A full run has no place 33, so the point stays at
  // 32.
  result.run.insertion = std::min(result.run.count + 1, kRunSlots);
  return result;
}

}  // namespace pictra
