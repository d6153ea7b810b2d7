// The random byte generator the dithers, the colour mix and the texture
// brushes draw from. One 16-bit state per run, 42 at start, so a run (and
// its recorded script) repeats exactly: the same strokes give the same
// dither.
#pragma once

#include <cstdint>

namespace pictra {

class Context;

struct RandomState {
  static constexpr std::uint16_t kStart = 42;
  std::uint16_t state = kStart;
};

// state = state x 8325 + 1 (wrapping at 16 bits); the byte is the low byte
// of the state exclusive-ored with its high byte. A byte of 0 is never
// given out at once: the state moves on once more and that byte is used
// (it may itself be 0).
std::uint8_t next_random_byte(std::uint16_t& state);

// The run's generator.
std::uint8_t random_byte(Context& ctx);
// Back to the start state (for tests and for anything that must repeat a
// sequence from the beginning).
void reset_random(Context& ctx);

}  // namespace pictra
