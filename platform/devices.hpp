// The small DOS-era devices the program talks to: the start-up console, the
// time of day, the PC speaker, the BIOS keyboard and the environment. Each
// has a real form and an in-memory form for tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictra::platform {

// The plain lines printed before the text screen is laid out.
class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
  // Errors of the command line: on the host's error stream.
  virtual void write_error(std::string_view text) { write(text); }
};

class StdoutConsole final : public Console {
 public:
  void write(std::string_view text) override;
  void write_error(std::string_view text) override;
};

class CapturingConsole final : public Console {
 public:
  void write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A calendar date and time of day, local time.
struct DateTime {
  int year = 1990;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Time of day in hundredths of a second since midnight.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int32_t hundredths() = 0;
  // The date and time now (what saved files are stamped with).
  virtual DateTime date_time() = 0;
  // Gives the processor away for about n hundredths (at least one tick).
  // Waiting loops call this, never spin.
  virtual void sleep(int n) = 0;
};

class RealClock : public Clock {
 public:
  std::int32_t hundredths() override;
  DateTime date_time() override;
  void sleep(int n) override;
};

// A clock that only moves when it is asked to: sleep advances it. Its
// date stays on one day, so runs stamp their files alike.
class VirtualClock final : public Clock {
 public:
  static constexpr DateTime kDate{1994, 6, 15, 0, 0, 0};

  explicit VirtualClock(std::int32_t start = 0) : now_(start) {}
  std::int32_t hundredths() override { return now_; }
  // The fixed date, at the clock's time of day.
  DateTime date_time() override;
  void sleep(int n) override { advance(n < 1 ? 1 : n); }
  void advance(int n);
  void set(std::int32_t t) { now_ = t; }

 private:
  std::int32_t now_;
};

constexpr std::int32_t kHundredthsPerDay = 24 * 60 * 60 * 100;

// The PC speaker behind timer channel 2 (1 193 182 Hz divided by divisor).
struct Tone {
  int divisor;
  int hundredths;
  friend bool operator==(const Tone&, const Tone&) = default;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds the tone for the duration; the log keeps every tone.
  void tone(int divisor, int hundredths);
  const std::vector<Tone>& log() const { return log_; }

 protected:
  virtual void play(const Tone&) {}

 private:
  std::vector<Tone> log_;
};

// The BIOS keyboard: a queue of 16-bit key words (scan code in the high
// byte, character in the low byte) and the shift-state byte.
class Keyboard {
 public:
  static constexpr std::uint8_t kRightShift = 0x01;
  static constexpr std::uint8_t kLeftShift = 0x02;
  static constexpr std::uint8_t kCtrl = 0x04;
  static constexpr std::uint8_t kAlt = 0x08;
  static constexpr std::uint16_t kEsc = 0x011B;

  void push(std::uint16_t key);
  // Non-consuming check: the next key word, if any.
  std::optional<std::uint16_t> peek();
  // Takes the next key word, if any.
  std::optional<std::uint16_t> take();
  bool empty() const { return queue_.empty(); }
  std::size_t size() const { return queue_.size(); }
  // True while an Esc key word waits in the queue (constant time).
  bool esc_pending() const { return esc_count_ > 0; }
  // Drops every waiting Esc, as a handled escape does.
  void drop_escapes();
  void clear();

  std::uint8_t shift_state() const { return shift_; }
  void set_shift_state(std::uint8_t s) { shift_ = s; }

  // A front end may fill the queue from its own events before a check.
  void set_pump(std::function<void()> pump) { pump_ = std::move(pump); }
  // Called when the program looks at an empty queue (the harness uses it to
  // notice a run that waits after its input is used up).
  void set_on_empty(std::function<void()> f) { on_empty_ = std::move(f); }

 private:
  void pump_if_empty();

  std::deque<std::uint16_t> queue_;
  std::size_t esc_count_ = 0;
  std::uint8_t shift_ = 0;
  std::function<void()> pump_;
  std::function<void()> on_empty_;
};

// The break keys (Ctrl-C, Ctrl-Break): the program makes them do nothing
// while it runs and gives them back on its way out. The base form only
// remembers the state (tests); the process form ignores SIGINT and turns
// the terminal's signal keys off while stdin is a terminal.
class BreakKeys {
 public:
  virtual ~BreakKeys() = default;
  virtual void ignore() { ignored_ = true; }
  virtual void restore() { ignored_ = false; }
  bool ignored() const { return ignored_; }

 private:
  bool ignored_ = false;
};

class ProcessBreakKeys final : public BreakKeys {
 public:
  ProcessBreakKeys();
  ~ProcessBreakKeys() override;
  void ignore() override;
  void restore() override;

 private:
  struct Saved;  // the previous SIGINT disposition and terminal modes
  std::unique_ptr<Saved> saved_;
};

// Environment variables as the program reads them.
class Environment {
 public:
  Environment() = default;
  explicit Environment(std::map<std::string, std::string> vars) : vars_(std::move(vars)) {}
  static Environment from_process();
  std::optional<std::string> get(const std::string& name) const;
  void set(const std::string& name, std::string value) { vars_[name] = std::move(value); }
  void unset(const std::string& name) { vars_.erase(name); }

 private:
  std::map<std::string, std::string> vars_;
};

}  // namespace pictra::platform
