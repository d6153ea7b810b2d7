/*
 * Runs tablet_start against a simulated platform and checks what it leaves behind: the exit code,
 * the console text, the log of port writes and the calls that reach the tablet driver. A test
 * prepares the context, the ports or tablet.ovr first and then calls start(), which turns a
 * ProgramExit into a plain value to compare. TabletTest works with a recording driver in `tablet`,
 * while ModuleTest takes that away so that the driver named in tablet.ovr is used. Tests with a
 * table of cases replace the console and the context for each case, so output from one case cannot
 * reach the next.
 */
#include "input/tablet.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/unwind.hpp"
#include "input/tests/input_fixture.hpp"
#include "ui/messages.hpp"

namespace pictra {
namespace {

class TabletTest : public testing::InputTest {
 protected:
  // The exit code when tablet_start ends the program, else nothing.
  std::optional<int> start() {
    // Built on each start because the context may have been replaced since the last one, and the
    // messages are looked up in the context.
    build_message_table(*ctx);
    try {
      tablet_start(*ctx);
    } catch (const ProgramExit& e) {
      return e.code;
    }
    return std::nullopt;
  }
  // A code missing from the table gives "?", so a comparison fails with readable text. `strip` is
  // set where more text follows the message on the same line, as with the port number after
  // "~bitpd02".
  std::string text(const char* code, bool strip = false) {
    build_message_table(*ctx);
    return message_text(*ctx, code, strip).value_or("?");
  }
  std::vector<platform::PortWrite> writes() { return h.platform().ports.write_log(); }
  static platform::PortWrite out(int port, int value) {
    return platform::PortWrite{static_cast<std::uint16_t>(port), static_cast<std::uint16_t>(value), false};
  }
  // The UART programming at a base: 9600 baud, 8N1, DTR and RTS.
  static std::vector<platform::PortWrite> programming(int base) {
    // 0x80 in the line control turns the first two registers into the divisor, so 12 and 0 (115200
    // / 12 = 9600) must be written before the 3 that sets the format and turns them back.
    return {out(base + 3, 0x80), out(base, 12), out(base + 1, 0), out(base + 3, 3), out(base + 4, 3)};
  }
  // The probe of one port: 0x80 into the line control, then its old value.
  static std::vector<platform::PortWrite> probe(int base, int old) {
    // The old value tells the outcome in the cases below: 0xFF where no UART answers, 0 for one
    // just added.
    return {out(base + 3, 0x80), out(base + 3, old)};
  }
  static std::vector<platform::PortWrite> join(std::initializer_list<std::vector<platform::PortWrite>> parts) {
    std::vector<platform::PortWrite> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

// The write log pins the search order as well as the result. With com 3 and only COM2 fitted,
// 0x3E8 is tried first as the configured port, then the search runs from the top through 0x2E8,
// 0x3E8 again and 0x2F8, which answers and is programmed.
TEST_F(TabletTest, ThePortProbe) {
  struct Case {
    const char* what;
    int com;
    std::vector<int> uarts;
    std::optional<int> exit_code;
    int port;  // word 1 on open
    std::string console;
    std::vector<platform::PortWrite> writes;
  };
  const std::string found3 = text("~bitpd02", true) + " 3\n" + text("~bitpd03");
  const std::string found2 = text("~bitpd02", true) + " 2\n" + text("~bitpd03");
  const Case cases[] = {
      {"a negative com: no port set-up", -1, {0x3F8}, std::nullopt, -1, "", {}},
      {"com 2 with its UART: no search and nothing said", 2, {0x2F8}, std::nullopt, 0x2F8, "",
       join({probe(0x2F8, 0), programming(0x2F8)})},
      {"com 0 takes COM3 from COM4 down", 0, {0x3E8, 0x3F8}, std::nullopt, 0x3E8, found3,
       join({probe(0x2E8, 0xFF), probe(0x3E8, 0), programming(0x3E8)})},
      {"com 3 that is not there finds COM2", 3, {0x2F8}, std::nullopt, 0x2F8, found2,
       join({probe(0x3E8, 0xFF), probe(0x2E8, 0xFF), probe(0x3E8, 0xFF), probe(0x2F8, 0), programming(0x2F8)})},
      {"a base address of its own", 0x2A0, {0x2A0}, std::nullopt, 0x2A0, "",
       join({probe(0x2A0, 0), programming(0x2A0)})},
      {"no port at all", 0, {}, 1, 0, text("~bitpd01"), {}},
  };
  for (const Case& c : cases) {
    h.platform().console = std::make_unique<platform::CapturingConsole>();
    // A new port space drops the UARTs and the write log of the case before; the UARTs of this
    // case are added to it below.
    h.platform().ports = platform::PortSpace();
    make_context();
    for (int base : c.uarts) h.platform().ports.add_uart(static_cast<std::uint16_t>(base));
    ctx->get<Settings>().com = c.com;
    tablet->calls.clear();
    EXPECT_EQ(start(), c.exit_code) << c.what;
    EXPECT_EQ(console(), c.console) << c.what;
    // A start that ended the program has no open call to look at, so `port` and `writes` of such a
    // case are not compared.
    if (c.exit_code) continue;
    EXPECT_EQ(writes(), c.writes) << c.what;
    // An assertion rather than an expectation, since the next lines index the first call.
    ASSERT_EQ(tablet->calls.size(), 1u) << c.what;
    EXPECT_EQ(tablet->calls[0][tablet_word::kCommand], tablet_command::kOpen) << c.what;
    EXPECT_EQ(tablet->calls[0][tablet_word::kX], c.port) << c.what;
  }
}

// Checks the final register contents instead of the order of writes. The line control goes through
// 0x80, 0, 0x80 and 3, so a 3 at the end shows that the divisor access bit is off again.
TEST_F(TabletTest, TheUartIsLeftAt9600BaudWithItsLineControlRestoredByTheProbe) {
  platform::Uart& uart = h.platform().ports.add_uart(0x3F8);
  ctx->get<Settings>().com = 1;
  ASSERT_EQ(start(), std::nullopt);
  EXPECT_EQ(uart.reg(0), 12);
  EXPECT_EQ(uart.reg(1), 0);
  EXPECT_EQ(uart.reg(3), 3);
  EXPECT_EQ(uart.reg(4), 3);
}

class ModuleTest : public TabletTest {
 protected:
  void SetUp() override {
    TabletTest::SetUp();
    // Without the override tablet_start goes by tablet.ovr. The pointer is cleared with it, so
    // tests of this class must not use `tablet`.
    h.platform().tablet_override.reset();
    tablet = nullptr;
  }
};

// Two kinds of failure are told apart: a file that is not there gives "~ovrld01", while contents
// that name no driver give "~ovrld03". Both are followed by the path concerned and "~bitpd04", and
// end the program with 1. For a replay driver the path is that of the replay file, not of
// tablet.ovr.
TEST_F(ModuleTest, TabletOvrNamesADriverBuiltIntoTheProgram) {
  const std::string module = h.sys_dir().string() + "/tablet.ovr";
  struct Case {
    const char* what;
    std::optional<std::string> contents;  // null: no tablet.ovr
    std::optional<int> exit_code;
    std::string console;
  };
  const std::string cannot_load = text("~bitpd04");
  const Case cases[] = {
      {"none", "none\n", std::nullopt, ""},
      {"mouse without a window: no pen", "mouse\n", std::nullopt, ""},
      {"any case, CR LF", "MOUSE\r\n", std::nullopt, ""},
      {"a replay file beside it", "replay demo.rpl\n", std::nullopt, ""},
      {"no tablet.ovr", std::nullopt, 1, text("~ovrld01", true) + " " + module + "\n" + cannot_load},
      {"an unknown driver", "serial9\n", 1, text("~ovrld03", true) + " " + module + "\n" + cannot_load},
      {"mouse with more words", "mouse fast\n", 1, text("~ovrld03", true) + " " + module + "\n" + cannot_load},
      {"empty", "", 1, text("~ovrld03", true) + " " + module + "\n" + cannot_load},
      {"a replay file that is not there", "replay gone.rpl\n", 1,
       text("~ovrld01", true) + " " + h.sys_dir().string() + "/gone.rpl\n" + cannot_load},
      {"a replay file that is not one", "replay bad.rpl\n", 1,
       text("~ovrld03", true) + " " + h.sys_dir().string() + "/bad.rpl\n" + h.sys_dir().string() +
           "/bad.rpl line 2: \"jump\" is no replay line\n" + cannot_load},
  };
  h.write_sys_file("demo.rpl", "idle 1\n");
  h.write_sys_file("bad.rpl", "idle 1\njump 3\n");
  for (const Case& c : cases) {
    h.platform().console = std::make_unique<platform::CapturingConsole>();
    if (c.contents) {
      h.write_sys_file("tablet.ovr", *c.contents);
    } else {
      // The case before left its tablet.ovr in the directory, so leaving out the write would not
      // be enough.
      h.remove_sys_file("tablet.ovr");
    }
    make_context();
    EXPECT_EQ(start(), c.exit_code) << c.what;
    EXPECT_EQ(console(), c.console) << c.what;
    if (!c.exit_code) {
      EXPECT_TRUE(ctx->get<TabletState>().open) << c.what;
    }
  }
}

// The comparison is exact, though the driver name is accepted in any case. A file that cannot be
// opened leaves `line` empty and fails too.
TEST_F(ModuleTest, TheShippedTabletOvrNamesTheMouse) {
  std::ifstream in(std::string(PICTRA_SYS_DIR) + "/tablet.ovr");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "mouse");
}

TEST_F(ModuleTest, AHeadlessRunWithoutAPenEndsWhenItWaitsWithNothingToRead) {
  h.write_sys_file("tablet.ovr", "mouse\n");
  ctx = std::make_unique<Context>(h.platform(), Options{});
  ctx->options.headless = true;
  // The trailing slash is needed, as file names are appended directly to this directory.
  ctx->get<StartupState>().system_dir = h.sys_dir().string() + "/";
  int ended = 0;
  h.platform().on_input_exhausted = [&] { ++ended; };
  ASSERT_EQ(start(), std::nullopt);
  h.platform().keyboard.push(0x1E61);
  // No pen is reported either way; what matters is whether the input counts as exhausted. The
  // waiting key holds that off until it is taken, and the next read then calls the hook once.
  EXPECT_EQ(read_pen(*ctx), kPenAway);
  EXPECT_EQ(ended, 0);  // a key still waits
  h.platform().keyboard.take();
  EXPECT_EQ(read_pen(*ctx), kPenAway);
  EXPECT_EQ(ended, 1);
  // The hook refers to the local `ended`, so it must not stay in the platform after this test
  // returns.
  h.platform().on_input_exhausted = nullptr;
}

// The `starting` flag decides what a refused open does: during start-up it ends the program with 1
// and a message, afterwards tablet_start returns false and the program goes on.
TEST_F(TabletTest, AFailedOpenEndsTheStartButNotALaterReopen) {
  tablet->open_status = 0;
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(console(), text("~bitpd05"));

  make_context();
  tablet->open_status = 1;
  ASSERT_EQ(start(), std::nullopt);
  ctx->get<StartupState>().starting = false;
  tablet->open_status = 0;
  tablet->calls.clear();
  // Called directly because start() drops the return value, which is the result under test here.
  EXPECT_FALSE(tablet_start(*ctx));
  ASSERT_EQ(tablet->calls.size(), 1u);  // only the open again
  EXPECT_EQ(tablet->calls[0][tablet_word::kCommand], tablet_command::kOpen);
  tablet->open_status = 1;
  EXPECT_TRUE(tablet_start(*ctx));
}

// Open, read and close each reach the driver as exactly one call, in that order.
TEST_F(TabletTest, CloseSendsCommandFourAndReadsGoOnWithCommandZero) {
  ASSERT_EQ(start(), std::nullopt);
  tablet->add(kPenHover, 500, 500);
  read_pen(*ctx);
  tablet_close(*ctx);
  ASSERT_EQ(tablet->calls.size(), 3u);
  EXPECT_EQ(tablet->calls[0][tablet_word::kCommand], tablet_command::kOpen);
  EXPECT_EQ(tablet->calls[1][tablet_word::kCommand], tablet_command::kRead);
  EXPECT_EQ(tablet->calls[2][tablet_word::kCommand], tablet_command::kClose);
}

}  // namespace
}  // namespace pictra
