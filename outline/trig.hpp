// The integer trigonometry of the shapes, outlines and transforms.
//
// Angles are whole degrees or hundredths of a degree (9000 = 90 degrees);
// sines are multiples of 1/32000. Everything works from one table of 92
// sines, T[i] = floor(32000 x sin i degrees) for i = 0 .. 91, except
// T[30] = 15999. T[91] is below T[90], so the searches that find an entry
// with T[n] <= v < T[n + 1] stay within 0 .. 89.
//
// The arc sine and the arctangents start their table search from where the
// previous call ended; those indices are the run's TrigState.
#pragma once

#include <array>
#include <cstdint>

namespace pictra {

class Context;

inline constexpr std::array<int, 92> kSineTable = {
    0,     558,   1116,  1674,  2232,  2788,  3344,  3899,  4453,  5005,  5556,  6105,  6653,  7198,
    7741,  8282,  8820,  9355,  9888,  10418, 10944, 11467, 11987, 12503, 13015, 13523, 14027, 14527,
    15023, 15513, 15999, 16481, 16957, 17428, 17894, 18354, 18809, 19258, 19701, 20138, 20569, 20993,
    21412, 21823, 22229, 22627, 23018, 23403, 23780, 24150, 24513, 24868, 25216, 25556, 25888, 26212,
    26529, 26837, 27137, 27429, 27712, 27987, 28254, 28512, 28761, 29001, 29233, 29456, 29669, 29874,
    30070, 30256, 30433, 30601, 30760, 30909, 31049, 31179, 31300, 31412, 31513, 31606, 31688, 31761,
    31824, 31878, 31922, 31956, 31980, 31995, 32000, 31995};

// The error value of the angle and sine functions.
constexpr int kTrigError = 32767;

// Where the table searches start, remembered between calls.
struct TrigState {
  int asin_index = 45;
  int atan_index = 22;
  int atan_degree_index = 22;
  int atan_last_index = 22;  // the whole-degree variant that starts from its last angle
};

// The integer square root of n (0 for n <= 0) by the program's own
// iteration, which neither floors nor rounds: isqrt(2) = 2, isqrt(6) = 3,
// isqrt(8192) = 91. It is always within 0.59 of the true root.
int isqrt(std::int64_t n);
// sqrt(a^2 + b^2) and sqrt(a^2 - b^2) (0 when negative), the squares summed
// in 64 bits, so that (-32768, -32768) gives 46341.
int hypotenuse(int a, int b);
int leg(int a, int b);

// Sine and cosine of an angle in hundredths, |a| <= 18000; 32767 beyond.
int isin100(int a);
int icos100(int a);
// The same direction within -18000 .. 18000 (180 degrees stays 18000), for
// angles that sweep past a half turn before their sine is taken.
int fold_hundredths(int a);
// The sine of whole degrees, any angle.
int isin_degrees(int a);
// Arc sine and arc cosine in hundredths of a sine v, |v| <= 32000; 32767
// beyond. asin(+-32000) = +-9000.
int iasin(TrigState& t, int v);
int iacos(TrigState& t, int v);

// The direction of (dx, dy) from the +x axis toward +y in hundredths,
// -18000 .. 18000; 0 for (0, 0). A table search that leaves 0 .. 45 (it
// cannot with this table) writes a diagnostic line to the console.
int iatan100(Context& ctx, int dx, int dy);
// The same in whole degrees, without interpolation; the second variant
// starts its search from the angle it gave last.
int iatan_degrees(Context& ctx, int dx, int dy);
int iatan_degrees_from_last(Context& ctx, int dx, int dy);

}  // namespace pictra
