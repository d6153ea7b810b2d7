/*
 * Checks that numbers are put into a printf-style text only when its conversions are integer ones
 * and match the numbers given in count. A refused text gives std::nullopt, and format_text then
 * turns to its second, built-in text.
 */
#include "ui/format.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pictra {
namespace {

TEST(FormatIntegers, SubstitutesOnlyTheIntegerConversionsItIsGiven) {
  struct Case {
    const char* format;
    std::vector<long long> args;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"Pass %d of %d", {2, 5}, "Pass 2 of 5"},
      {"%5d|%-4d|%03d", {7, 8, 9}, "    7|8   |009"},
      {"%ld %li %u %x %X %o", {-3, 4, 5, 255, 255, 8}, "-3 4 5 ff FF 10"},
      {"100%% sure: %d", {1}, "100% sure: 1"},
      {"no numbers at all", {}, "no numbers at all"},
      {"%hd", {70000}, "4464"},   // a short keeps its low 16 bits
      {"%u", {-1}, "4294967295"},  // an int is 32 bits
      {"%s", {1}, std::nullopt},
      {"%n", {1}, std::nullopt},
      {"%d %s", {1, 2}, std::nullopt},
      {"%d", {1, 2}, std::nullopt},          // too few conversions
      {"%d %d %d", {1, 2}, std::nullopt},    // too many
      {"%999999d", {1}, std::nullopt},       // a width that would flood the box
      {"%.999d", {1}, std::nullopt},
      {"%*d", {1, 2}, std::nullopt},
      {"ends in %", {}, std::nullopt},
      {"%c", {65}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_integers(c.format, std::span<const long long>(c.args)), c.out) << c.format;
  }
}

TEST(FormatText, FallsBackToTheBuiltInText) {
  EXPECT_EQ(format_text("Durchgang %d von %d", "Pass %d of %d", {3, 4}), "Durchgang 3 von 4");
  // One %s or %n refuses the whole first text, so both numbers go into the built-in one. The next
  // text has one %d for two numbers, and that too is a refusal, not a dropped number.
  EXPECT_EQ(format_text("Pass %s of %n", "Pass %d of %d", {3, 4}), "Pass 3 of 4");
  EXPECT_EQ(format_text("only %d", "Pass %d of %d", {3, 4}), "Pass 3 of 4");
}

}  // namespace
}  // namespace pictra
