/*
 * Runs the program in-process against a temporary directory tree and an in-memory platform, then
 * copies out what the run left behind. Pen samples wait in the harness until a run hands them to
 * its tablet driver, while keys go straight into the current platform's keyboard. Both must
 * therefore be queued before the run they are meant for. A run that returns normally ends by
 * installing a new platform, but the directories, environment settings and callbacks carry over to
 * the next one.
 */
#include "tests/harness/harness.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/program.hpp"

namespace pictra::testing {

namespace fs = std::filesystem;

namespace {

// Plays the queued samples as a tablet driver would; when they are used up
// it asks the program to end, and gives up on a program that does not.
class QueueTablet final : public platform::TabletDriver {
 public:
  QueueTablet(std::deque<PenSample> samples, platform::Platform& p, int stall_limit)
      : samples_(std::move(samples)), platform_(p), stall_limit_(stall_limit) {}

  int call(std::int16_t block[7]) override {
    if (block[0] != 0) return 1;  // open and close succeed
    block[6] = 0;
    if (!samples_.empty()) {
      PenSample s = samples_.front();
      samples_.pop_front();
      block[1] = static_cast<std::int16_t>(s.x);
      block[2] = static_cast<std::int16_t>(s.y);
      block[3] = static_cast<std::int16_t>(s.pressure);
      block[4] = 0;
      return s.status;
    }
    if (platform_.on_input_exhausted) platform_.on_input_exhausted();
    // The count is never reset, since nothing refills the queue during a run. With a limit of
    // 20000, the 20001st dry read throws.
    if (++dry_reads_ > stall_limit_) throw HarnessStall{prompt_box_text(platform_.screen)};
    return 0;
  }

 private:
  std::deque<PenSample> samples_;
  platform::Platform& platform_;
  int stall_limit_;
  int dry_reads_ = 0;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::string RunResult::row(int r) const {
  std::istringstream in(screen);
  std::string line;
  for (int i = 0; i <= 24 - r && std::getline(in, line);) {
    if (i == 24 - r) return line;
    ++i;
  }
  return {};
}

std::string prompt_box_text(const platform::TextScreen& screen) {
  std::string out;
  for (int row = 22; row >= 14; --row) {
    std::string line;
    for (int col = 1; col <= 38; ++col) {
      platform::append_utf8(line, platform::cp437_to_unicode(screen.get(col, row).ch));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

Harness::Harness() {
  std::string tmpl = (fs::temp_directory_path() / "pictra-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkdtemp writes the chosen name over the X's, hence the writable, NUL-terminated copy.
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  root_ = buf.data();
  sys_dir_ = root_ / "sys";
  data_dir_ = root_ / "data";
  fs::create_directories(data_dir_);
  fs::copy(PICTRA_SYS_DIR, sys_dir_, fs::copy_options::recursive);
  fresh_platform();
}

Harness::~Harness() {
  // With an error code, a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

// Replacing the platform destroys the old one, so references taken from platform() or clock()
// before a run must not be used after it.
void Harness::fresh_platform() {
  platform_ = std::make_unique<platform::Platform>();
  platform_->console = std::make_unique<platform::CapturingConsole>();
  // The count is in hundredths of a second: 360000 to the hour, times 12.
  auto clock = std::make_unique<platform::VirtualClock>(12 * 360000);  // noon
  clock_ = clock.get();
  platform_->clock = std::move(clock);
  platform_->dos.set_current_dir(data_dir_.string());
}

void Harness::write_sys_file(const std::string& name, const std::string& contents) {
  std::ofstream(sys_dir_ / name, std::ios::binary) << contents;
}

void Harness::remove_sys_file(const std::string& name) { fs::remove(sys_dir_ / name); }

void Harness::write_data_file(const std::string& name, const std::string& contents) {
  std::ofstream(data_dir_ / name, std::ios::binary) << contents;
}

std::string Harness::read_data_file(const std::string& name) const { return slurp(data_dir_ / name); }

std::string Harness::write_replay(const std::string& contents, const std::string& name) {
  const fs::path path = root_ / name;
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

void Harness::pen(int status, int x, int y, int pressure) {
  pen_queue_.push_back(PenSample{status, x, y, pressure});
}

void Harness::key(std::uint16_t key_word) { platform_->keyboard.push(key_word); }

void Harness::keys(const std::string& text) {
  // Going through unsigned char keeps bytes above 127 from being sign-extended into other key
  // words.
  for (unsigned char c : text) key(static_cast<std::uint16_t>(c));
}

RunResult Harness::run(std::vector<std::string> args) {
  bool has_sys = false;
  bool replay = false;
  for (const auto& a : args) {
    has_sys |= a == "--sys";
    replay |= a == "--replay";
  }
  if (!has_sys) {
    // Both inserts go to the front, so the path is put in first to end up behind its flag.
    args.insert(args.begin(), sys_dir_.string());
    args.insert(args.begin(), "--sys");
  }
  platform_->env = platform::Environment(env_);
  if (queue_tablet && !replay) {
    platform_->tablet_override =
        std::make_unique<QueueTablet>(std::move(pen_queue_), *platform_, stall_limit);
  }
  // Samples the run did not take, as with a replay, are dropped here and cannot leak into the next
  // run.
  pen_queue_.clear();

  RunResult r;
  Options options = parse_command_line(args);
  options.before_start = before_start;
  options.at_end = at_end;
  r.exit_code = run_program(*platform_, std::move(options));
  // The cast relies on the console that fresh_platform installed still being in place.
  r.console = static_cast<platform::CapturingConsole&>(*platform_->console).text();
  r.screen = platform_->screen.dump_utf8();
  r.frame.assign(platform_->board->memory(),
                 platform_->board->memory() + platform::Board::kWidth * platform::Board::kRows);
  r.tones = platform_->speaker->log();
  r.port_writes = platform_->ports.write_log();
  // This has to come after the results are copied, because it destroys the devices they are read
  // from.
  fresh_platform();
  return r;
}

}  // namespace pictra::testing
