#include "core/program.hpp"

#include "core/context.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "core/unwind.hpp"

namespace pictra {

Options parse_command_line(const std::vector<std::string>& argv) {
  Options o;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 < argv.size()) out = argv[++i];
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
    } else {
      o.args.push_back(a);
    }
  }
  return o;
}

namespace {

void write_file(Context& ctx, const std::string& name, const std::string& bytes) {
  platform::SaveFile out(ctx.platform.dos, name);
  if (out && out.file().write(bytes) && out.commit()) return;
  ctx.platform.console->write("Cannot write " + name + "\n");
}

// The picture as a binary PPM, its top row first.
std::string picture_ppm(Context& ctx) {
  const int w = picture_width(ctx);
  const int h = picture_height(ctx);
  std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  out.reserve(out.size() + static_cast<std::size_t>(w) * h * 3);
  platform::Board& board = *ctx.platform.board;
  for (int y = h - 1; y >= 0; --y) {
    const std::uint32_t* row = board.row(y);
    for (int x = 0; x < w; ++x) {
      out += static_cast<char>((row[x] >> 16) & 0xFF);
      out += static_cast<char>((row[x] >> 8) & 0xFF);
      out += static_cast<char>(row[x] & 0xFF);
    }
  }
  return out;
}

}  // namespace

int run_program(platform::Platform& platform, Options options) {
  Context ctx(platform, std::move(options));
  int code = 0;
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
  if (!ctx.options.snapshot_file.empty()) write_file(ctx, ctx.options.snapshot_file, picture_ppm(ctx));
  if (!ctx.options.screen_dump_file.empty()) {
    write_file(ctx, ctx.options.screen_dump_file, platform.screen.dump_utf8());
  }
  if (ctx.options.at_end) ctx.options.at_end(ctx);
  return code;
}

}  // namespace pictra
