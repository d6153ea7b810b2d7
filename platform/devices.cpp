/*
 * Gives the program its console, clocks, speaker log, keyboard queue, break keys and environment.
 * The real clock asks the system for local time, while the virtual one works from a counter of
 * hundredths that moves only when told to. The keyboard keeps its count of waiting Esc words in
 * step with the queue, and the break keys record what they changed so that restoring undoes just
 * that.
 */
#include "platform/devices.hpp"

#include <csignal>
#include <ctime>
#include <termios.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

extern char** environ;

namespace pictra::platform {

void StdoutConsole::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void StdoutConsole::write_error(std::string_view text) {
  // Pushes out earlier normal output first, so the error follows it when both streams share a
  // terminal.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::int32_t RealClock::hundredths() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &local);
  // 01:02:03.45 gives 3723 seconds, so 372345.
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
         static_cast<std::int32_t>(tv.tv_usec / 10000);
}

DateTime RealClock::date_time() {
  const time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0.
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void RealClock::sleep(int n) {
  std::this_thread::sleep_for(std::chrono::milliseconds(10 * (n < 1 ? 1 : n)));
}

DateTime VirtualClock::date_time() {
  DateTime d = kDate;
  const std::int32_t seconds = now_ / 100;
  d.hour = seconds / 3600;
  d.minute = seconds / 60 % 60;
  d.second = seconds % 60;
  return d;
}

// Past midnight the count wraps to 0 and the date stays the same.
void VirtualClock::advance(int n) { now_ = (now_ + n) % kHundredthsPerDay; }

void Speaker::tone(int divisor, int hundredths) {
  Tone t{divisor, hundredths};
  log_.push_back(t);
  play(t);
}

void Keyboard::push(std::uint16_t key) {
  queue_.push_back(key);
  if (key == kEsc) ++esc_count_;
}

void Keyboard::pump_if_empty() {
  // The pump gets its chance first; on_empty_ is called only if the queue is still empty, and may
  // itself push keys that the caller then sees.
  if (queue_.empty() && pump_) pump_();
  if (queue_.empty() && on_empty_) on_empty_();
}

std::optional<std::uint16_t> Keyboard::peek() {
  pump_if_empty();
  if (queue_.empty()) return std::nullopt;
  return queue_.front();
}

std::optional<std::uint16_t> Keyboard::take() {
  pump_if_empty();
  if (queue_.empty()) return std::nullopt;
  std::uint16_t k = queue_.front();
  queue_.pop_front();
  if (k == kEsc) --esc_count_;
  return k;
}

void Keyboard::drop_escapes() {
  // Other keys keep their order.
  std::erase(queue_, kEsc);
  esc_count_ = 0;
}

void Keyboard::clear() {
  queue_.clear();
  esc_count_ = 0;
}

struct ProcessBreakKeys::Saved {
  struct sigaction action {};
  bool action_saved = false;
  struct termios terminal {};
  bool terminal_saved = false;
};

ProcessBreakKeys::ProcessBreakKeys() : saved_(std::make_unique<Saved>()) {}

ProcessBreakKeys::~ProcessBreakKeys() { restore(); }

void ProcessBreakKeys::ignore() {
  // The flags make a second call harmless: it would otherwise save the ignoring state as the one
  // to restore.
  if (!saved_->action_saved) {
    struct sigaction ignore_action {};
    ignore_action.sa_handler = SIG_IGN;
    sigemptyset(&ignore_action.sa_mask);
    saved_->action_saved = ::sigaction(SIGINT, &ignore_action, &saved_->action) == 0;
  }
  if (!saved_->terminal_saved && ::isatty(STDIN_FILENO) &&
      ::tcgetattr(STDIN_FILENO, &saved_->terminal) == 0) {
    saved_->terminal_saved = true;
    struct termios t = saved_->terminal;
    // Without ISIG the terminal passes Ctrl-C on as a character instead of raising a signal.
    t.c_lflag &= static_cast<tcflag_t>(~ISIG);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  BreakKeys::ignore();
}

void ProcessBreakKeys::restore() {
  // Only what was saved is put back, and clearing the flags lets the destructor call this again
  // after an explicit restore.
  if (saved_->terminal_saved) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_->terminal);
    saved_->terminal_saved = false;
  }
  if (saved_->action_saved) {
    ::sigaction(SIGINT, &saved_->action, nullptr);
    saved_->action_saved = false;
  }
  BreakKeys::restore();
}

Environment Environment::from_process() {
  std::map<std::string, std::string> vars;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    // The first equals sign splits the entry, so A=b=c gives A the value b=c. For a repeated name,
    // emplace keeps the first value.
    auto eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    vars.emplace(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
  }
  return Environment(std::move(vars));
}

std::optional<std::string> Environment::get(const std::string& name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace pictra::platform
