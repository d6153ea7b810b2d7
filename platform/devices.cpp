#include "platform/devices.hpp"

#include <ctime>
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

std::int32_t RealClock::hundredths() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
         static_cast<std::int32_t>(tv.tv_usec / 10000);
}

void RealClock::sleep(int n) {
  std::this_thread::sleep_for(std::chrono::milliseconds(10 * (n < 1 ? 1 : n)));
}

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
  std::erase(queue_, kEsc);
  esc_count_ = 0;
}

void Keyboard::clear() {
  queue_.clear();
  esc_count_ = 0;
}

Environment Environment::from_process() {
  std::map<std::string, std::string> vars;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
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
