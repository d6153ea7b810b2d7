#include "input/tablet.hpp"

#include <cctype>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/script.hpp"
#include "core/startup.hpp"
#include "input/replay.hpp"
#include "ui/messages.hpp"

namespace pictra {

namespace {

constexpr std::uint16_t kLineControl = 3;
constexpr std::uint16_t kModemControl = 4;
constexpr std::uint8_t kDivisorLatch = 0x80;
// Longer than any driver name with its replay file; the rest is not read.
constexpr std::size_t kModuleLineLimit = 512;

void print(Context& ctx, std::string_view text) { ctx.platform.console->write(text); }

void print_message(Context& ctx, const char* code, bool strip) {
  if (auto text = message_text(ctx, code, strip)) print(ctx, *text);
}

// No pen at all: every read finds none. A headless run has nothing else to
// wait for once its keys are used up, and ends as Ctrl-X ends it. While a
// script plays, its tools still look at the pen (a shape entry waits for
// the pen to be up before it reads its next press from the script): those
// reads find the pen away at once and the playback goes on. Only a playing
// tool that keeps reading, which no script can satisfy, ends the run too.
class NoPenDriver final : public platform::TabletDriver {
 public:
  explicit NoPenDriver(Context& ctx) : ctx_(ctx) {}
  int call(std::int16_t block[7]) override {
    if (block[tablet_word::kCommand] != tablet_command::kRead) return 1;
    block[tablet_word::kRamp] = 0;
    ScriptState& script = ctx_.get<ScriptState>();
    if (script.mode == kPlayback) {
      // Counted from the script's last move.
      const std::int64_t at = script.file.tell();
      if (at != script_at_) reads_in_playback_ = 0;
      script_at_ = at;
      if (++reads_in_playback_ <= kPlaybackReads) return kPenAway;
    }
    reads_in_playback_ = 0;
    if (ctx_.options.headless && ctx_.platform.keyboard.empty() && ctx_.platform.on_input_exhausted) {
      ctx_.platform.on_input_exhausted();
    }
    ctx_.platform.clock->sleep(1);
    return kPenAway;
  }

 private:
  // Reads a playing script may make without moving on before it counts as
  // waiting.
  static constexpr int kPlaybackReads = 10000;
  Context& ctx_;
  int reads_in_playback_ = 0;
  std::int64_t script_at_ = -1;
};

// The window front end's mouse, which the platform owns.
class MouseModule final : public platform::TabletDriver {
 public:
  explicit MouseModule(platform::TabletDriver& mouse) : mouse_(mouse) {}
  int call(std::int16_t block[7]) override { return mouse_.call(block); }

 private:
  platform::TabletDriver& mouse_;
};

std::string trimmed(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// A replay file named in tablet.ovr lies in the system directory unless its
// name says where it is.
std::string replay_path(Context& ctx, const std::string& name) {
  const bool as_written = name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':');
  return as_written ? name : system_file(ctx, name);
}

}  // namespace

void module_loader_error(Context& ctx, const char* code, const std::string& path) {
  print_message(ctx, code, true);
  print(ctx, " " + path + "\n");
}

bool uart_present(platform::PortSpace& ports, std::uint16_t base) {
  const std::uint16_t lcr = static_cast<std::uint16_t>(base + kLineControl);
  const std::uint8_t old = ports.in(lcr);
  ports.out(lcr, kDivisorLatch);
  const bool present = ports.in(lcr) == kDivisorLatch;
  ports.out(lcr, old);
  return present;
}

void programme_uart(platform::PortSpace& ports, std::uint16_t base) {
  ports.out(static_cast<std::uint16_t>(base + kLineControl), kDivisorLatch);
  ports.out(base, 12);  // divisor 12: 9600 baud
  ports.out(static_cast<std::uint16_t>(base + 1), 0);
  ports.out(static_cast<std::uint16_t>(base + kLineControl), 3);   // 8 bits, no parity, 1 stop bit
  ports.out(static_cast<std::uint16_t>(base + kModemControl), 3);  // DTR and RTS
}

std::int16_t set_up_tablet_port(Context& ctx, int com) {
  if (com < 0) return static_cast<std::int16_t>(com < -32768 ? -32768 : com);
  platform::PortSpace& ports = ctx.platform.ports;
  std::uint16_t base = com <= 4 ? com_port_base(com) : static_cast<std::uint16_t>(com);
  if (com == 0 || !uart_present(ports, base)) {
    int found = 0;
    for (int n = 4; n >= 1 && found == 0; --n) {
      if (uart_present(ports, com_port_base(n))) found = n;
    }
    if (found == 0) startup_failure(ctx, "~bitpd01");
    print_message(ctx, "~bitpd02", true);
    print(ctx, " " + std::to_string(found) + "\n");
    print_message(ctx, "~bitpd03", false);
    base = com_port_base(found);
  }
  programme_uart(ports, base);
  return static_cast<std::int16_t>(base);
}

std::unique_ptr<platform::TabletDriver> built_in_driver(Context& ctx, const std::string& line, bool* unusable) {
  *unusable = false;
  const std::string text = trimmed(line);
  std::size_t word_end = 0;
  while (word_end < text.size() && !std::isspace(static_cast<unsigned char>(text[word_end]))) ++word_end;
  std::string word = text.substr(0, word_end);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string rest = trimmed(std::string_view(text).substr(word_end));

  if (word == "none" && rest.empty()) return std::make_unique<NoPenDriver>(ctx);
  if (word == "mouse" && rest.empty()) {
    // Without a window there is no mouse: the run has no pen, as with
    // "none", rather than no start.
    if (ctx.platform.mouse != nullptr) return std::make_unique<MouseModule>(*ctx.platform.mouse);
    return std::make_unique<NoPenDriver>(ctx);
  }
  if (word == "replay" && !rest.empty()) {
    auto driver = ReplayDriver::open(ctx, replay_path(ctx, rest));
    if (!driver) *unusable = true;
    return driver;
  }
  return nullptr;
}

std::unique_ptr<platform::TabletDriver> load_tablet_module(Context& ctx, const std::string& module_name) {
  const std::string path = system_file(ctx, module_name);
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    module_loader_error(ctx, "~ovrld01", path);
    return nullptr;
  }
  std::string line;
  for (int c; line.size() < kModuleLineLimit && (c = file.getc()) != -1 && c != '\n';) {
    line += static_cast<char>(c);
  }
  bool unusable = false;
  auto driver = built_in_driver(ctx, line, &unusable);
  // A replay file that cannot be used has said why itself.
  if (!driver && !unusable) module_loader_error(ctx, "~ovrld03", path);
  return driver;
}

platform::TabletDriver* active_tablet_driver(Context& ctx) {
  TabletState& t = ctx.get<TabletState>();
  if (t.driver != nullptr) return t.driver;
  return ctx.platform.tablet_override.get();
}

bool pen_is_window_mouse(Context& ctx) {
  platform::TabletDriver* driver = active_tablet_driver(ctx);
  if (driver == nullptr) return false;
  return driver == ctx.platform.mouse || dynamic_cast<MouseModule*>(driver) != nullptr;
}

bool tablet_start(Context& ctx) {
  TabletState& t = ctx.get<TabletState>();
  const bool starting = ctx.get<StartupState>().starting;
  if (!t.loaded) {
    t.port = set_up_tablet_port(ctx, ctx.get<Settings>().com);
    if (ctx.platform.tablet_override) {
      t.driver = ctx.platform.tablet_override.get();
    } else if (!ctx.options.replay_file.empty()) {
      t.module = ReplayDriver::open(ctx, ctx.options.replay_file);
      t.driver = t.module.get();
    } else {
      t.module = load_tablet_module(ctx, "tablet.ovr");
      t.driver = t.module.get();
    }
    if (t.driver == nullptr) startup_failure(ctx, "~bitpd04");
    t.loaded = true;
  }
  t.block[tablet_word::kCommand] = tablet_command::kOpen;
  t.block[tablet_word::kX] = t.port;
  const int status = t.driver->call(t.block);
  t.block[tablet_word::kCommand] = tablet_command::kRead;
  t.open = status != 0;
  if (!t.open && starting) startup_failure(ctx, "~bitpd05");
  return t.open;
}

void tablet_close(Context& ctx) {
  TabletState& t = ctx.get<TabletState>();
  if (t.driver == nullptr || !t.loaded) return;
  t.block[tablet_word::kCommand] = tablet_command::kClose;
  t.driver->call(t.block);
  t.block[tablet_word::kCommand] = tablet_command::kRead;
  t.open = false;
}

}  // namespace pictra
