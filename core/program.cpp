#include "core/program.hpp"

#include <cstring>
#include <vector>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "core/timing.hpp"
#include "core/unwind.hpp"
#include "core/version.hpp"
#include "display/board.hpp"
#include "display/monitor.hpp"
#include "input/pen.hpp"

namespace pictra {

namespace {

// A whole number of seconds from 1 to a day, or -1.
int parse_max_seconds(const std::string& text) {
  if (text.empty() || text.size() > 6) return -1;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 86400 ? n : -1;
}

}  // namespace

Options parse_command_line(const std::vector<std::string>& argv) {
  Options o;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 < argv.size()) {
        out = argv[++i];
      } else if (o.command_line_error.empty()) {
        o.command_line_error = a + " needs a value";
      }
    };
    if (a == "--sys") {
      value(o.sys_dir);
      o.sys_dir_given = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--replay") {
      value(o.replay_file);
    } else if (a == "--snapshot") {
      value(o.snapshot_file);
    } else if (a == "--screen-dump") {
      value(o.screen_dump_file);
    } else if (a == "--frame-file") {
      value(o.frame_file);
    } else if (a == "--max-seconds") {
      std::string n;
      value(n);
      o.max_seconds = parse_max_seconds(n);
      if (o.max_seconds < 0) {
        o.max_seconds = 0;
        if (o.command_line_error.empty()) o.command_line_error = "--max-seconds takes a whole number of seconds from 1 to 86400";
      }
    } else if (a == "--export") {
      value(o.export_in);
      value(o.export_out);
    } else if (a == "--help" || a == "-h") {
      o.show_help = true;
    } else if (a == "--version") {
      o.show_version = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // No script name begins with a dash: this is an option misspelt.
      if (o.command_line_error.empty()) o.command_line_error = "unknown option " + a;
    } else {
      o.args.push_back(a);
    }
  }
  return o;
}

const char* usage_text() {
  return "usage: pictra [options] [NAME.ANM ...]\n"
         "\n"
         "  --sys DIR            the system directory (instead of OKUSYS)\n"
         "  --headless           no window and no sound; plays the named script\n"
         "  --replay FILE        tablet samples and keys from a replay file\n"
         "  --snapshot FILE      at the end, write the picture (PNG when FILE ends in .png,\n"
         "                       else binary PPM)\n"
         "  --screen-dump FILE   at the end, write the text screen as UTF-8 lines\n"
         "  --frame-file FILE    keep the frame memory in this file\n"
         "  --max-seconds N      a headless run ends after N seconds of playback (exit 124)\n"
         "  --export IN OUT.png  convert a picture file to PNG and end\n"
         "  --help               this text\n"
         "  --version            the version\n";
}

int answer_command_line(platform::Console& console, const Options& options) {
  if (!options.command_line_error.empty()) {
    console.write_error("pictra: " + options.command_line_error + "\n" + usage_text());
    return 2;
  }
  if (options.show_help) {
    console.write(usage_text());
    return 0;
  }
  if (options.show_version) {
    console.write("Pictra " + version_text() + "\n");
    return 0;
  }
  return -1;
}

namespace {

// The console line for a file the run could not write at its end.
void cannot_write(Context& ctx, const std::string& name) {
  const int err = ctx.platform.dos.last_error();
  const std::string why = platform::is_disk_full(err) ? "the disk is full" : err != 0 ? std::strerror(err) : "";
  ctx.platform.console->write("Cannot write " + name + (why.empty() ? "" : " (" + why + ")") +
                              "; an old file of that name is kept.\n");
}

void write_file(Context& ctx, const std::string& name, const std::string& bytes) {
  platform::SaveFile out(ctx.platform.dos, name);
  if (out && out.file().write(bytes) && out.commit()) return;
  cannot_write(ctx, name);
}

// What the window shows of the run: the board's monitor and a line on the
// pen.
class RunView final : public platform::ProgramView {
 public:
  explicit RunView(Context& ctx) : ctx_(ctx) {}
  void monitor(std::vector<std::uint32_t>& rgb, int& width, int& height) override {
    monitor_xrgb(ctx_, rgb, width, height);
  }
  // The frame memory is written through plain pointers from everywhere, so
  // the count is kept by comparing with what was there the last time it
  // was asked: a comparison of 1 MB costs a small part of rendering and
  // comparing the monitor's picture.
  std::uint64_t picture_generation() override {
    const platform::Board& board = *ctx_.platform.board;
    const std::size_t n = static_cast<std::size_t>(platform::Board::kWidth) * platform::Board::kRows;
    const BoardState& st = ctx_.get<BoardState>();
    const int height = monitor_height(ctx_);
    const bool same = seen_.size() == n && height == seen_height_ && st.record == seen_record_ &&
                      std::memcmp(seen_.data(), board.memory(), n * sizeof(std::uint32_t)) == 0;
    if (!same) {
      seen_.assign(board.memory(), board.memory() + n);
      seen_height_ = height;
      seen_record_ = st.record;
      ++generation_;
    }
    return generation_;
  }
  PenMapping pen_mapping() override { return pictra::pen_mapping(ctx_); }
  void raw_for_picture(int x, int y, int& raw_x, int& raw_y) override {
    const RawPoint raw = pictra::raw_for_picture(ctx_, x, y);
    raw_x = raw.x;
    raw_y = raw.y;
  }
  int line_colour() override { return ctx_.get<Settings>().line & 15; }
  std::string info() override {
    const PenState& pen = ctx_.get<PenState>();
    return std::string(pen.picture_mode ? "Picture mode" : "Menu mode") + "  pressure " +
           std::to_string(pen.pressure);
  }

 private:
  Context& ctx_;
  std::vector<std::uint32_t> seen_;
  int seen_height_ = -1;
  BoardRecord seen_record_;
  std::uint64_t generation_ = 0;
};

}  // namespace

int run_program(platform::Platform& platform, Options options) {
  Context ctx(platform, std::move(options));
  int code = 0;
  RunView view(ctx);
  platform.view = &view;
  platform.on_input_exhausted = [&ctx] { shutdown(ctx, 0); };
  try {
    if (ctx.options.before_start) ctx.options.before_start(ctx);
    program_entry(ctx);
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const EscapeUnwind& e) {
    // Only start-up runs without a recovery point, and escape does nothing
    // there; an unwinding that finds no point is a fault of the program.
    ctx.platform.console->write("Escape with no recovery point to go to (level " +
                                std::to_string(e.level) + ")\n");
    code = 1;
  }
  platform.on_input_exhausted = nullptr;
  finish_shutdown(ctx);
  // A run that failed has no picture worth keeping (its script did not
  // play), so it writes none; one that --max-seconds ended keeps what
  // played, as Ctrl-X does.
  const std::string& snapshot = ctx.options.snapshot_file;
  if ((code == 0 || code == kTimeLimitExit) && !snapshot.empty() &&
      !(ctx.options.snapshot_writer ? ctx.options.snapshot_writer(ctx, snapshot) : write_snapshot(ctx, snapshot))) {
    cannot_write(ctx, snapshot);
  }
  if (!ctx.options.screen_dump_file.empty()) {
    write_file(ctx, ctx.options.screen_dump_file, platform.screen.dump_utf8());
  }
  if (ctx.options.at_end) ctx.options.at_end(ctx);
  platform.view = nullptr;
  return code;
}

}  // namespace pictra
