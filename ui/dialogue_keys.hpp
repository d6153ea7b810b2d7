// The raw keyboard and pen reads of the dialogues: typed lines and number
// entry take keys straight from the keyboard queue (their own tags record
// what was typed), and number entry follows the pen sample by sample.
#pragma once

#include <cstdint>
#include <optional>

namespace pictra {

class Context;

constexpr int kKeyCtrlA = 1;
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeyDelete = 127;

// The character of a key word (0 for keys that have none).
constexpr int key_char(std::uint16_t key) { return key & 0xFF; }

// The next key word, if one waits.
std::optional<std::uint16_t> take_key(Context& ctx);

// Waits for a key word. The pen is read meanwhile, so that the tablet
// driver's abort request still stops the tool, and a run whose input is
// used up ends as it would waiting for the pen.
std::uint16_t wait_key(Context& ctx);

// wait_hit() for an input that cannot be animated: a Ctrl-A that sets the
// break flag before or during the wait does not end it, and the flag is
// left set for the next input that can take it.
int wait_hit_for_answer(Context& ctx);

// Where the last pen sample put the pen, in picture coordinates.
struct PenPosition {
  int x;
  int y;
};
PenPosition pen_position(Context& ctx);

}  // namespace pictra
