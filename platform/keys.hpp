// BIOS key words (scan code in the high byte, character in the low byte)
// for the keys the program knows, by the names replay files and the window
// front end use: a printable character, "esc", "enter", "backspace", "tab",
// "space", "ctrl-a" ... "ctrl-z", "f1" ... "f10", "alt-a" ... "alt-z",
// "up", "down", "left", "right", "pgup", "pgdn", "home", "end".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pictra::platform {

// The key word of a named key, or nothing for an unknown name.
std::optional<std::uint16_t> key_word(std::string_view name);

// The key word a US keyboard gives for a printable character (with the
// scan code of its key), or nothing.
std::optional<std::uint16_t> char_key_word(char c);

// The scan code of a letter key ('a'..'z').
std::uint8_t letter_scan_code(char letter);

// Scan codes of the function and editing keys.
namespace scan {
constexpr std::uint8_t kEsc = 1, kBackspace = 14, kTab = 15, kEnter = 28, kSpace = 57;
constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                       kDown = 80, kPgDn = 81;
}  // namespace scan

constexpr std::uint16_t make_key(std::uint8_t scan_code, std::uint8_t ch) {
  return static_cast<std::uint16_t>((scan_code << 8) | ch);
}

}  // namespace pictra::platform
