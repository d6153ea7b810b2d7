// Message texts used as printf formats. A text comes from a file the
// artist may edit, so it is never handed to printf: only its integer
// conversions are substituted, and only when there are exactly as many as
// the caller gives numbers. Anything else falls back to the caller's
// built-in text.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pictra {

class Context;

// Substitutes %d, %i, %u, %x, %X and %o (with flags, a width and a
// precision of at most 80, and the length h, l or ll) and "%%"; nothing
// when the text holds any other conversion or a different number of them.
std::optional<std::string> format_integers(std::string_view format, std::span<const long long> args);

// The text formatted with the numbers, or else the built-in text.
std::string format_text(std::string_view format, std::string_view builtin,
                        std::initializer_list<long long> args);

// The first line of a code's prompt text used as a format.
std::string prompt_format(Context& ctx, std::string_view code, std::string_view builtin,
                          std::initializer_list<long long> args);

}  // namespace pictra
