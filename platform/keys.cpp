/*
 * Turns characters and key names into BIOS key words by table lookup. key_word tries a single
 * character first, then the fixed names, then the ctrl-, alt- and f patterns, and returns nothing
 * when none fits. Names are matched in lower case, but the letter after ctrl- or alt- may be in
 * either case.
 */
#include "platform/keys.hpp"

#include <cctype>
#include <cstring>
#include <string>

namespace pictra::platform {

namespace {

// Scan codes of the keys of a US keyboard, by the unshifted and the shifted
// character they type.
struct CharKey {
  char plain, shifted;
  std::uint8_t scan;
};
constexpr CharKey kCharKeys[] = {
    {'1', '!', 2},  {'2', '@', 3},  {'3', '#', 4},   {'4', '$', 5},   {'5', '%', 6},
    {'6', '^', 7},  {'7', '&', 8},  {'8', '*', 9},   {'9', '(', 10},  {'0', ')', 11},
    {'-', '_', 12}, {'=', '+', 13}, {'[', '{', 26},  {']', '}', 27},  {';', ':', 39},
    {'\'', '"', 40}, {'`', '~', 41}, {'\\', '|', 43}, {',', '<', 51}, {'.', '>', 52},
    {'/', '?', 53}, {' ', ' ', 57},
};

constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

std::uint8_t letter_scan_code(char letter) {
  // The cast keeps a negative char out of tolower, whose behaviour is undefined for one. Anything
  // but a letter gives 0.
  int i = std::tolower(static_cast<unsigned char>(letter)) - 'a';
  return (i >= 0 && i < 26) ? kLetterScan[i] : 0;
}

std::optional<std::uint16_t> char_key_word(char c) {
  if (std::isalpha(static_cast<unsigned char>(c))) {
    // Both cases share a scan code and the character keeps its case: 'A' gives 0x1E41 and 'a'
    // 0x1E61.
    return make_key(letter_scan_code(c), static_cast<std::uint8_t>(c));
  }
  for (const CharKey& k : kCharKeys) {
    if (k.plain == c || k.shifted == c) return make_key(k.scan, static_cast<std::uint8_t>(c));
  }
  return std::nullopt;
}

std::optional<std::uint16_t> key_word(std::string_view name) {
  // Taken first, so "f" is the letter and not the start of a function key name.
  if (name.size() == 1) return char_key_word(name[0]);
  struct Named {
    const char* name;
    std::uint16_t word;
  };
  static constexpr Named kNamed[] = {
      {"esc", make_key(scan::kEsc, 27)},        {"enter", make_key(scan::kEnter, 13)},
      {"backspace", make_key(scan::kBackspace, 8)}, {"tab", make_key(scan::kTab, 9)},
      {"space", make_key(scan::kSpace, ' ')},   {"up", make_key(scan::kUp, 0)},
      {"down", make_key(scan::kDown, 0)},       {"left", make_key(scan::kLeft, 0)},
      {"right", make_key(scan::kRight, 0)},     {"pgup", make_key(scan::kPgUp, 0)},
      {"pgdn", make_key(scan::kPgDn, 0)},       {"home", make_key(scan::kHome, 0)},
      {"end", make_key(scan::kEnd, 0)},
  };
  for (const Named& n : kNamed) {
    if (name == n.name) return n.word;
  }
  if (name.size() == 6 && name.substr(0, 5) == "ctrl-" && std::isalpha(static_cast<unsigned char>(name[5]))) {
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(name[5])));
    // The character is the letter's place in the alphabet: "ctrl-c" gives scan code 46 and
    // character 3, or 0x2E03.
    return make_key(letter_scan_code(l), static_cast<std::uint8_t>(l - 'a' + 1));
  }
  if (name.size() == 5 && name.substr(0, 4) == "alt-" && std::isalpha(static_cast<unsigned char>(name[4]))) {
    return make_key(letter_scan_code(name[4]), 0);
  }
  if ((name.size() == 2 || name.size() == 3) && name[0] == 'f') {
    int n = std::atoi(std::string(name.substr(1)).c_str());
    // "f10" gives 59 + 9 = 68, or 0x4400; "f0" and "f11" fall through to nothing.
    if (n >= 1 && n <= 10) return make_key(static_cast<std::uint8_t>(scan::kF1 + n - 1), 0);
  }
  return std::nullopt;
}

}  // namespace pictra::platform
