/*
 * Checks that a context builds a state when it is first asked for, returns the same object
 * afterwards, and destroys its states in reverse order of completion, as seen in a log the
 * destructors write to.
 */
#include "core/context.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictra {
namespace {

std::vector<std::string>* g_log = nullptr;

struct First {
  int value = 1;
  ~First() { g_log->push_back("first"); }
};
struct Second {
  // Asking for First here completes it before Second, so the reference stays valid through
  // Second's destructor.
  explicit Second(Context& ctx) : first(ctx.get<First>()) {}
  ~Second() { g_log->push_back("second"); }
  First& first;
};

TEST(Context, BuildsStatesOnFirstUseAndDropsThemNewestFirst) {
  std::vector<std::string> log;
  g_log = &log;
  {
    platform::Platform p;
    Context ctx(p, {});
    EXPECT_FALSE(ctx.has<First>());
    Second& s = ctx.get<Second>();
    EXPECT_TRUE(ctx.has<First>());
    EXPECT_EQ(&s.first, &ctx.get<First>());
    s.first.value = 5;
    EXPECT_EQ(ctx.get<First>().value, 5);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
  {
    platform::Platform p;
    Context ctx(p, {});
    EXPECT_EQ(ctx.get<First>().value, 1);  // a new run starts fresh
  }
  g_log = nullptr;
}

}  // namespace
}  // namespace pictra
