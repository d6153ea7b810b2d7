/*
 * Rebuilds a printf-style text piece by piece: plain characters are copied, and each integer
 * conversion is checked, rewritten for a 64-bit argument and given to snprintf on its own. The
 * strict pass returns nothing on any mismatch. format_text runs it on the given text, then on the
 * built-in text, and as a last resort returns the built-in text unformatted; prompt_format does
 * the same for the prompt text of a code.
 */
#include "ui/format.hpp"

#include <cstdio>
#include <vector>

#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kMaxField = 80;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal field of at most kMaxField; false when it is larger.
bool read_field(std::string_view f, std::size_t& i, std::string& conversion) {
  // The limit is tested after each digit, so v cannot pass 809 and a long run of digits cannot
  // overflow it. For "81" v is 8, then 81, and the field is refused. A field without digits
  // succeeds and adds nothing.
  int v = 0;
  while (i < f.size() && digit(f[i])) {
    v = v * 10 + (f[i] - '0');
    if (v > kMaxField) return false;
    conversion += f[i++];
  }
  return true;
}

}  // namespace

std::optional<std::string> format_integers(std::string_view f, std::span<const long long> args) {
  std::string out;
  std::size_t used = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    ++i;
    if (i >= f.size()) return std::nullopt;
    if (f[i] == '%') {
      out += '%';
      continue;
    }
    std::string conversion = "%";
    while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' || f[i] == '0')) {
      conversion += f[i++];
    }
    // A "*" width is not a digit, so it is left standing, reaches the test of the conversion
    // letter and is refused there.
    if (!read_field(f, i, conversion)) return std::nullopt;
    if (i < f.size() && f[i] == '.') {
      conversion += f[i++];
      if (!read_field(f, i, conversion)) return std::nullopt;
    }
    // The length is noted but not copied, because the argument is passed to snprintf as a long
    // long whatever the text says.
    int length = 0;  // -1 h, 0 none, 1 l or ll
    if (i < f.size() && f[i] == 'h') {
      length = -1;
      ++i;
    } else if (i < f.size() && f[i] == 'l') {
      length = 1;
      ++i;
      if (i < f.size() && f[i] == 'l') ++i;
    }
    if (i >= f.size()) return std::nullopt;
    const char conv = f[i];
    const bool is_signed = conv == 'd' || conv == 'i';
    const bool is_unsigned = conv == 'u' || conv == 'x' || conv == 'X' || conv == 'o';
    if (!is_signed && !is_unsigned) return std::nullopt;
    if (used >= args.size()) return std::nullopt;
    const long long v = args[used++];
    conversion += "ll";
    conversion += conv;
    // Width and precision are at most 80 each, so the longest number with its sign or "0x" fits.
    char buf[2 * kMaxField + 32];
    if (is_signed) {
      // The narrowing is done here instead of by printf: 65537 prints as 1 under %hd, and -1 as
      // 4294967295 under %u.
      long long s = length < 0 ? static_cast<short>(v) : length == 0 ? static_cast<int>(v) : v;
      std::snprintf(buf, sizeof buf, conversion.c_str(), s);
    } else {
      unsigned long long u = length < 0   ? static_cast<unsigned short>(v)
                             : length == 0 ? static_cast<unsigned int>(v)
                                           : static_cast<unsigned long long>(v);
      std::snprintf(buf, sizeof buf, conversion.c_str(), u);
    }
    out += buf;
  }
  if (used != args.size()) return std::nullopt;
  return out;
}

std::string format_text(std::string_view format, std::string_view builtin,
                        std::initializer_list<long long> args) {
  const std::span<const long long> numbers(args.begin(), args.size());
  if (auto s = format_integers(format, numbers)) return *s;
  if (auto s = format_integers(builtin, numbers)) return *s;
  return std::string(builtin);
}

std::string prompt_format(Context& ctx, std::string_view code, std::string_view builtin,
                          std::initializer_list<long long> args) {
  return format_text(prompt_label(ctx, code), builtin, args);
}

}  // namespace pictra
