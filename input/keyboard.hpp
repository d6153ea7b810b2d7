// The keyboard: the single-key commands polled with every pen sample while
// the program waits for a press, and the key and shift-state inputs that
// tools record in command scripts.
//
// Keys are told apart by (scan code, character) pairs: a key word with a
// character is matched by its character, one without (character 0, or the
// 0xE0 of the extra keys) by its scan code. F1 .. F10 have the scan codes
// 59 .. 68, the characters of ";" .. "D", and must not act as those.
#pragma once

#include <cstdint>

namespace pictra {

class Context;

// Shortcut bits of a file question: 4 while one is open; the N and F5 keys
// add 1 and 2 while it is.
namespace shortcut_bit {
constexpr int kQuestionOpen = 4;
constexpr int kName = 1;
constexpr int kSwapDirectory = 2;
}  // namespace shortcut_bit

struct KeyboardState {
  int ramp = 0;  // pressure ramp request: -1 lower, 0 hold, 1 raise
  int shortcut_bits = 0;
  bool reverse_request = false;  // B: the running gouache stroke reverses
};

// The code a key word gives to read_key: its 7-bit character, or 256 plus
// the scan code for a key without one.
int key_code(std::uint16_t key_word);

// A file question answered by a shortcut key (N or F5 while it is open).
bool shortcut_answered(Context& ctx);

// The pressure keys: "," or "<" lowers (or stops a raise), "." or ">"
// raises (or stops a lowering); a lowering at pressure 0 or a raise at 31
// is cancelled before it is sent.
void pressure_key_lower(Context& ctx);
void pressure_key_raise(Context& ctx);

// One key, if one waits: clears the break flag and runs the key's command
// (Esc, Ctrl-X, Ctrl-A, space, Backspace, the pressure keys, B, N, P, R,
// T, F1, F4 .. F10). Backspace takes the back action of a running shape
// entry (the abort hooks' `back`) and does nothing without one. While Alt is held in picture mode on a zoomed picture, the pen
// pans the view first, until Alt is let go.
void poll_keyboard(Context& ctx);
// The command of one key word, as poll_keyboard runs it.
void run_key_command(Context& ctx, std::uint16_t key_word);

// Waits for a key and returns its code. Recording: " *c %d "; playback:
// the recorded code, and no wait.
int read_key(Context& ctx);
// The shift flags, without waiting. Recording: " *s %d "; playback: the
// recorded value.
int read_shift(Context& ctx);
// For the text tools: a key's code, or 255 for a pen press. ">" and a
// second key give the second key's code and show or hide the palette
// window. Recorded and played back as read_key.
int read_key_or_pen(Context& ctx);

}  // namespace pictra
