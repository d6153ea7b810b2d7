// The main loop and the keyboard's break flag: Ctrl-A while a recording is
// inside a loop is meant for the next input that can animate, so a main
// loop waiting for a press keeps waiting (and reading the pen) instead of
// taking the flag for a stroke.
#include <gtest/gtest.h>

#include <string>

#include "core/context.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "platform/dos.hpp"
#include "tests/harness/harness.hpp"

namespace pictra {
namespace {

void quiet_tool(Context&) {}
// Stands for the start-up tool of the shipped menu while the pens are not built.
const ToolEntry kStartTool[] = {{quiet_tool, "pen"}, {nullptr, ""}};

TEST(MainLoop, TheBreakFlagWaitsForTheNextInputInsteadOfMakingStrokes) {
  testing::Harness h;
  std::string script_path = (h.data_dir() / "LOOP.ANM").string();
  h.before_start = [script_path](Context& ctx) {
    register_tools(ctx, kStartTool);
    platform::File f = ctx.platform.dos.open(script_path, platform::OpenMode::kCreateRW);
    start_recording(ctx, std::move(f));
    recording_loop_open(ctx, 3);
    ctx.get<ScriptState>().break_flag = true;
  };
  h.pen(1, 500, 500);
  h.pen(1, 500, 500);
  testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(h.read_data_file("LOOP.ANM").find("*pad"), std::string::npos);
}

}  // namespace
}  // namespace pictra
