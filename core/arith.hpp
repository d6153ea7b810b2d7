// The program's integer arithmetic, in one place. A division whose divisor
// is 0, or whose quotient does not fit the result, gives 32767 and a
// remainder of 0, as the divide-error handler of the original platform did.
// No code divides a value that may be 0 except through these helpers.
#pragma once

#include <cstdint>

namespace pictra {

constexpr int kDivideOverflow = 32767;

// 16-bit form: the quotient must fit a signed 16-bit word.
constexpr int div16(std::int32_t a, std::int32_t b) {
  if (b == 0) return kDivideOverflow;
  std::int64_t q = static_cast<std::int64_t>(a) / b;
  if (q < -32768 || q > 32767) return kDivideOverflow;
  return static_cast<int>(q);
}

constexpr int mod16(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  std::int64_t q = static_cast<std::int64_t>(a) / b;
  if (q < -32768 || q > 32767) return 0;
  return static_cast<int>(static_cast<std::int64_t>(a) % b);
}

// 32-bit form: the quotient must fit a signed 32-bit word.
constexpr std::int32_t div32(std::int64_t a, std::int64_t b) {
  if (b == 0) return kDivideOverflow;
  if (a == INT64_MIN && b == -1) return kDivideOverflow;
  std::int64_t q = a / b;
  if (q < INT32_MIN || q > INT32_MAX) return kDivideOverflow;
  return static_cast<std::int32_t>(q);
}

constexpr std::int32_t mod32(std::int64_t a, std::int64_t b) {
  if (b == 0 || (a == INT64_MIN && b == -1)) return 0;
  std::int64_t q = a / b;
  if (q < INT32_MIN || q > INT32_MAX) return 0;
  return static_cast<std::int32_t>(a % b);
}

// The scaled product a x b / c: |a| x |b| as an unsigned 32-bit product,
// divided by |c|, a half or more rounded away from zero, negative when an
// odd number of a, b, c are negative. c = 0 gives 32767 with the sign of
// a x b; a quotient that does not fit 16 bits gives 32767.
constexpr int scale(std::int32_t a, std::int32_t b, std::int32_t c) {
  const bool negative = ((a < 0) != (b < 0)) != (c < 0);
  const std::uint32_t ua = static_cast<std::uint32_t>(a < 0 ? -static_cast<std::int64_t>(a) : a);
  const std::uint32_t ub = static_cast<std::uint32_t>(b < 0 ? -static_cast<std::int64_t>(b) : b);
  const std::uint32_t product = ua * ub;
  if (c == 0) {
    const bool product_negative = (a < 0) != (b < 0);
    return product_negative && product != 0 ? -kDivideOverflow : kDivideOverflow;
  }
  const std::uint32_t uc = static_cast<std::uint32_t>(c < 0 ? -static_cast<std::int64_t>(c) : c);
  std::uint32_t q = product / uc;
  const std::uint32_t r = product % uc;
  if (r >= (uc + 1) / 2 && r != 0) ++q;
  if (q > 32767) return kDivideOverflow;
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

// The scaled product without the 16-bit limit, for values that may be
// wider: a x b / c in 64 bits, halves rounded away from zero; c = 0 gives
// 32767 with the sign of a x b. The operands must keep |a x b| below 2^62.
constexpr std::int64_t scale_wide(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t product = a * b;
  if (c == 0) return product < 0 ? -kDivideOverflow : kDivideOverflow;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t up = product < 0 ? -product : product;
  const std::int64_t uc = c < 0 ? -c : c;
  std::int64_t q = up / uc;
  const std::int64_t r = up % uc;
  if (r != 0 && r >= (uc + 1) / 2) ++q;
  return negative ? -q : q;
}

// The truncating scaled product: a x b / c toward zero, with its remainder
// (which has the sign of the quotient's dividend a x b).
struct ScaledQuotient {
  int quotient;
  std::int32_t remainder;
};
constexpr ScaledQuotient scale_trunc(std::int32_t a, std::int32_t b, std::int32_t c) {
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int32_t q = div32(product, c);
  if (c == 0 || q < -32768 || q > 32767) return ScaledQuotient{kDivideOverflow, 0};
  return ScaledQuotient{static_cast<int>(q), mod32(product, c)};
}

// The pixel aspect conversions: a length counted in rows as the equally
// long number of columns (x aspx / aspy), and back (x aspy / aspx), with
// the rounding of the scaled product.
constexpr int aspect_x(int rows, int aspx, int aspy) { return scale(rows, aspx, aspy); }
constexpr int aspect_y(int cols, int aspx, int aspy) { return scale(cols, aspy, aspx); }

// A true modulo for wrapping lookups (grain, texture, pattern): the result
// lies in [0, m) for m > 0, also for negative a; 0 when m is 0.
constexpr int wrap_mod(int a, int m) {
  if (m == 0) return 0;
  const int am = m < 0 ? -m : m;
  const int r = static_cast<int>(mod32(a, am));
  return r < 0 ? r + am : r;
}

}  // namespace pictra
