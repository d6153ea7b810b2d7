// What every shape entry shares: its actions on the pen, the reading of its
// presses, its messages and its readout line.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/recovery.hpp"
#include "shapes/point.hpp"

namespace pictra {

class Context;

namespace entry {

constexpr int kPad = -1;
constexpr int kPrompt = 7;

// The pixel aspect ratio aspx : aspy, 1 : 1 in place of a number below 1.
struct Aspect {
  int x;
  int y;
};
Aspect aspect(Context& ctx);

// "Near": within 5 pixels in x and in y.
inline bool near(int x, int y, int px, int py, int d = 5) {
  return x - px <= d && px - x <= d && y - py <= d && py - y <= d;
}

// The actions of one entry, installed for as long as it runs and the
// hooks found before put back when it ends. The cancel action runs from
// the abort hooks, ahead of what was there (which still runs); after an
// escape the hooks stay as the escape left them.
class Actions {
 public:
  Actions(Context& ctx, std::function<void(Context&)> cancel);
  ~Actions();
  Actions(const Actions&) = delete;
  Actions& operator=(const Actions&) = delete;

  void motion(std::function<void(Context&)> f);
  void back(std::function<void(Context&)> f);

 private:
  Context& ctx_;
  std::function<void(Context&, int)> saved_move_;
  std::function<void(Context&)> saved_restore_;
  std::function<void(Context&)> saved_back_;
  std::shared_ptr<bool> cancelled_;
};

// Waits for the pen's release, then one press of an entry: its region (the
// pen event holds the rest). Playback reads "*phit", taking any "*back"
// before it.
int press(Context& ctx);
// The press's position.
Point press_point(Context& ctx);
int press_line(Context& ctx);
// The pen where it is now.
Point pen_point(Context& ctx);

// Shows the message lines (nothing in playback).
void message(Context& ctx, std::initializer_list<std::string_view> items);
// Writes the readout line, the bottom row of the prompt box (nothing in
// playback): the code's text as the format for the numbers, or the
// built-in format.
void readout(Context& ctx, std::string_view code, std::string_view builtin,
             std::initializer_list<long long> numbers);
// Clears the prompt box at the end of an entry.
void done(Context& ctx);

}  // namespace entry
}  // namespace pictra
