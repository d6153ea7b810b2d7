// All the state of one run of the program. A run creates one context at
// start and drops it at exit, so a test can run the whole program many
// times in one process; nothing global outlives a run.
//
// Each subsystem keeps its state in a struct of its own and reaches it with
// ctx.get<T>(); the struct is built on first use (from the context when it
// has a constructor taking Context&, else by default) and destroyed with the
// context, newest first. Hot loops take the reference once, outside the loop.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace pictra {

class Context;

// What the command line and the runner ask of a run.
struct Options {
  std::vector<std::string> args;  // the program's arguments, without its name
  std::string sys_dir;            // --sys: the system directory (instead of OKUSYS)
  bool sys_dir_given = false;
  bool headless = false;          // --headless: no window and no sound
  std::string replay_file;        // --replay FILE
  std::string snapshot_file;      // --snapshot FILE: the picture at the end of a run that succeeds
  // How the snapshot is written: binary PPM unless the front end gives
  // another writer (PNG).
  std::function<bool(Context&, const std::string&)> snapshot_writer;
  std::string screen_dump_file;   // --screen-dump FILE: the text screen at the end
  std::string frame_file;         // --frame-file FILE: frame memory kept in a file
  int max_seconds = 0;            // --max-seconds N: a headless run ends after N seconds (0: no limit)
  std::string export_in, export_out;  // --export IN.TGA OUT.png (the front end converts)
  bool show_help = false;         // --help
  bool show_version = false;      // --version
  std::string command_line_error;  // an unknown option or one without its value

  // For tests: called with the run's context before the program starts,
  // and at its end before the context goes.
  std::function<void(Context&)> before_start;
  std::function<void(Context&)> at_end;
};

namespace detail {
std::size_t next_state_slot();
template <class T>
std::size_t state_slot() {
  static const std::size_t slot = next_state_slot();
  return slot;
}
}  // namespace detail

class Context {
 public:
  Context(platform::Platform& platform, Options options);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  platform::Platform& platform;
  Options options;

  template <class T>
  T& get() {
    const std::size_t slot = detail::state_slot<T>();
    if (slot < slots_.size() && slots_[slot]) return *static_cast<T*>(slots_[slot]);
    return create<T>(slot);
  }

  // True when the state has been built in this run.
  template <class T>
  bool has() const {
    const std::size_t slot = detail::state_slot<T>();
    return slot < slots_.size() && slots_[slot] != nullptr;
  }

 private:
  struct Holder {
    virtual ~Holder() = default;
  };
  template <class T>
  struct TypedHolder final : Holder {
    template <class... A>
    explicit TypedHolder(A&&... a) : value(std::forward<A>(a)...) {}
    T value;
  };

  template <class T>
  T& create(std::size_t slot) {
    std::unique_ptr<TypedHolder<T>> h;
    if constexpr (std::is_constructible_v<T, Context&>) {
      h = std::make_unique<TypedHolder<T>>(*this);
    } else {
      h = std::make_unique<TypedHolder<T>>();
    }
    T* p = &h->value;
    if (slot >= slots_.size()) slots_.resize(slot + 1, nullptr);
    slots_[slot] = p;
    owned_.emplace_back(slot, std::move(h));
    return *p;
  }

  std::vector<void*> slots_;
  std::vector<std::pair<std::size_t, std::unique_ptr<Holder>>> owned_;
};

}  // namespace pictra
