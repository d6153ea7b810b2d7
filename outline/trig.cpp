#include "outline/trig.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/arith.hpp"
#include "core/context.hpp"

namespace pictra {

namespace {

constexpr int T(int i) { return kSineTable[static_cast<std::size_t>(i)]; }

// The last index whose entry starts an increasing step: T[89] < T[90].
constexpr int kSearchTop = 89;

// n with T[n] <= v < T[n + 1] for 0 <= v < 32000, searched from `from`.
int find_index(int v, int from) {
  int n = from < 0 ? 0 : from > kSearchTop ? kSearchTop : from;
  while (n > 0 && v < T(n)) --n;
  while (n < kSearchTop && v >= T(n + 1)) ++n;
  return n;
}

// The fraction between table entries n and n + 1, in hundredths.
int interpolate(int n, int v) { return n * 100 + scale(v - T(n), 100, T(n + 1) - T(n)); }

// The vector's angle from the smaller over the hypotenuse, folded into its
// quadrant; `right` is the right angle in the result's units.
int fold(int f, int dx, int dy, int right) {
  if (std::abs(dx) < std::abs(dy)) f = right - f;
  if (dx < 0) f = 2 * right - f;
  if (dy < 0) f = -f;
  return f;
}

struct AtanInput {
  int s = 0;  // 32000 x the smaller side over the hypotenuse
  int dx = 0;
  int dy = 0;
  int h = 0;
};

// Steps 1-3 of the arctangents: small vectors are first made larger so the
// table's resolution counts.
AtanInput atan_input(int dx, int dy) {
  AtanInput in;
  if (std::abs(dx) < 100 && std::abs(dy) < 100) {
    dx *= 100;
    dy *= 100;
  }
  in.dx = dx;
  in.dy = dy;
  in.h = hypotenuse(dx, dy);
  if (in.h == 0) return in;
  const int smaller = std::abs(dx) < std::abs(dy) ? std::abs(dx) : std::abs(dy);
  in.s = scale(smaller, 32000, in.h);
  return in;
}

int atan_search(Context& ctx, int& index, const AtanInput& in) {
  int n = find_index(in.s, index);
  if (n > 45) {
    char line[96];
    std::snprintf(line, sizeof line, "iatan100 error. Angle=%d, (dx,dy)=(%d,%d), denom=%d\n", n, in.dx, in.dy,
                  in.h);
    ctx.platform.console->write(line);
    index = 22;
  } else {
    index = n;
  }
  return n;
}

int atan_whole(Context& ctx, int& index, int dx, int dy) {
  const AtanInput in = atan_input(dx, dy);
  if (in.h == 0) return 0;
  return fold(atan_search(ctx, index, in), in.dx, in.dy, 90);
}

}  // namespace

int isqrt(std::int64_t n) {
  if (n <= 0) return 0;
  std::int64_t r = 2;
  std::int64_t m = n / 2;
  while (r < m) {
    r *= 2;
    m /= 2;
  }
  // The iteration settles within a few dozen steps for any 64-bit n; the
  // bound only guards against a cycle.
  for (int i = 0; i < 200; ++i) {
    if (r <= 0) r = 1;
    const std::int64_t q = n / r - r;
    if (q == 1) return static_cast<int>(r + 1);
    if (q == -1 || r == n / r) return static_cast<int>(r);
    r += q / 2;
    if (r < 0) r = -r;
  }
  return static_cast<int>(r);
}

int hypotenuse(int a, int b) {
  return isqrt(static_cast<std::int64_t>(a) * a + static_cast<std::int64_t>(b) * b);
}

int leg(int a, int b) { return isqrt(static_cast<std::int64_t>(a) * a - static_cast<std::int64_t>(b) * b); }

int isin100(int a) {
  if (a > 18000 || a < -18000) return kTrigError;
  int b = std::abs(a);
  if (b > 9000) b = 18000 - b;
  const int i = b / 100;
  const int s = T(i) + scale(T(i + 1) - T(i), b % 100, 100);
  return a < 0 ? -s : s;
}

int icos100(int a) {
  if (a > 18000 || a < -18000) return kTrigError;
  return isin100(9000 - std::abs(a));
}

int fold_hundredths(int a) {
  int b = static_cast<int>(static_cast<long long>(a) % 36000);
  if (b > 18000) b -= 36000;
  if (b < -18000) b += 36000;
  return b;
}

int isin_degrees(int a) {
  const int b = static_cast<int>(std::abs(static_cast<long long>(a)) % 360);
  int c = b <= 180 ? b : b - 180;
  if (c > 90) c = 180 - c;
  const bool negative = (a < 0 && b <= 180) || (a >= 0 && b > 180);
  return negative ? -T(c) : T(c);
}

int iasin(TrigState& t, int v) {
  const int u = std::abs(v);
  if (u > 32000) return kTrigError;
  if (u == 32000) return v < 0 ? -9000 : 9000;
  const int n = find_index(u, t.asin_index);
  t.asin_index = n;
  const int f = interpolate(n, u);
  return v < 0 ? -f : f;
}

int iacos(TrigState& t, int v) {
  if (v > 32000 || v < -32000) return kTrigError;
  return 9000 - iasin(t, v);
}

int iatan100(Context& ctx, int dx, int dy) {
  const AtanInput in = atan_input(dx, dy);
  if (in.h == 0) return 0;
  const int n = atan_search(ctx, ctx.get<TrigState>().atan_index, in);
  return fold(interpolate(n, in.s), in.dx, in.dy, 9000);
}

int iatan_degrees(Context& ctx, int dx, int dy) {
  return atan_whole(ctx, ctx.get<TrigState>().atan_degree_index, dx, dy);
}

int iatan_degrees_from_last(Context& ctx, int dx, int dy) {
  return atan_whole(ctx, ctx.get<TrigState>().atan_last_index, dx, dy);
}

}  // namespace pictra
