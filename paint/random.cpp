/*
 * Steps a 16-bit state and folds it into bytes, for a caller's own state or the context's.
 */
#include "paint/random.hpp"

#include "core/context.hpp"

namespace pictra {

namespace {

std::uint8_t step(std::uint16_t& state) {
  // From 42, 349651 wraps to 21971 (0x55D3), so the byte is 0xD3 ^ 0x55 = 0x86.
  state = static_cast<std::uint16_t>(state * 8325u + 1u);
  return static_cast<std::uint8_t>((state & 0xFFu) ^ (state >> 8));
}

}  // namespace

std::uint8_t next_random_byte(std::uint16_t& state) {
  const std::uint8_t byte = step(state);
  return byte != 0 ? byte : step(state);
}

std::uint8_t random_byte(Context& ctx) { return next_random_byte(ctx.get<RandomState>().state); }

void reset_random(Context& ctx) { ctx.get<RandomState>().state = RandomState::kStart; }

}  // namespace pictra
