#include "core/context.hpp"

#include <atomic>

namespace pictra {

namespace detail {
std::size_t next_state_slot() {
  // Slot numbers name state types, not state: they are the same in every run.
  static std::atomic<std::size_t> next{0};
  return next++;
}
}  // namespace detail

Context::Context(platform::Platform& p, Options o) : platform(p), options(std::move(o)) {}

Context::~Context() {
  // Newest first, so a state may rely on the states it used while building.
  while (!owned_.empty()) {
    auto [slot, holder] = std::move(owned_.back());
    owned_.pop_back();
    slots_[slot] = nullptr;
    holder.reset();
  }
}

}  // namespace pictra
