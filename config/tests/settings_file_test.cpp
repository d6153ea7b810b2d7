/*
 * Checks the settings file from single lines up to whole program starts and saves. The first tests
 * use plain Settings values and strings: one line applied, text split into lines, a whole text
 * applied, and the written form read back. The start-up tests run the program with a DEFAULT.SET
 * in the system directory and compare copies of the state it reached. The saving tests call
 * save_settings on a live context, with faults injected, and check both the message shown and the
 * files left behind.
 */
#include "config/settings_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>

#include "config/custom_cursor.hpp"
#include "config/tests/setup_fixture.hpp"
#include "display/pixels.hpp"
#include "paint/colour.hpp"
#include "paint/pipeline.hpp"
#include "ui/messages.hpp"

namespace pictra {
namespace {

using Edit = std::function<void(Settings&)>;

// Each case starts from default settings and names the one change it expects, so the table also
// shows that a line touches nothing but its own key.
TEST(SettingsLine, EachKindOfKeyIsReadAsItsKind) {
  struct Case {
    std::string line;
    LineResult result;
    Edit edit;  // what the line changes in the defaults
  };
  // The lengths show where the limits lie. A directory of 1023 characters, its separator included,
  // is taken: a slash, 1021 letters and the slash added. One letter more would need 1024 and is
  // refused. The start-up tool is cut to 15 characters, the scanner device to 9 and the label to
  // 38. The label of 37 digits, a carriage return and more is cut to 38 first and then loses the
  // return at its end, which leaves 37.
  const Case cases[] = {
      // Keys in any case.
      {"PADX1=250", LineResult::kApplied, [](Settings& s) { s.padx1 = 250; }},
      {"pAdY2=1900", LineResult::kApplied, [](Settings& s) { s.pady2 = 1900; }},
      // Numbers as "%d" reads them, within 16 bits.
      {"size= -32768", LineResult::kApplied, [](Settings& s) { s.size = -32768; }},
      {"draw=7 and more", LineResult::kApplied, [](Settings& s) { s.draw = 7; }},
      {"com=2", LineResult::kApplied, [](Settings& s) { s.com = 2; }},
      {"size=32768", LineResult::kRejected, {}},
      {"step=", LineResult::kRejected, {}},
      {"step=+", LineResult::kRejected, {}},
      {"buffers=99999999999999999999999", LineResult::kRejected, {}},
      // Colours as "%ld" reads them: signed or unsigned, the same 32 bits.
      {"color=255 ", LineResult::kApplied, [](Settings& s) { s.color = 255; }},
      {"bcol=-2147483648", LineResult::kApplied, [](Settings& s) { s.bcol = INT32_MIN; }},
      {"tcol=4294967295", LineResult::kApplied, [](Settings& s) { s.tcol = -1; }},
      {"mcol=4294967296", LineResult::kRejected, {}},
      {"color=abc", LineResult::kRejected, {}},
      // Strings: the first word, lower-cased, except scandev; label whole.
      {"files=C:\\PICS", LineResult::kApplied, [](Settings& s) { s.files = "c:\\pics\\"; }},
      {"files=C:\\PICS\\ trailing words", LineResult::kApplied, [](Settings& s) { s.files = "c:\\pics\\"; }},
      {"scandev=Dev9 x", LineResult::kApplied, [](Settings& s) { s.scandev = "Dev9"; }},
      {"label=  My Own   Label  ", LineResult::kApplied, [](Settings& s) { s.label = "  My Own   Label  "; }},
      {"ctool=CIRCLE box", LineResult::kApplied, [](Settings& s) { s.ctool = "circle"; }},
      // Empty strings: an empty data or fonts directory is the current
      // one; the start-up tool and the picture name must have a value.
      {"files=", LineResult::kApplied, [](Settings& s) { s.files = ""; }},
      {"fonts=   ", LineResult::kApplied, [](Settings& s) { s.fonts = ""; }},
      {"scandev=", LineResult::kApplied, [](Settings& s) { s.scandev = ""; }},
      {"label=", LineResult::kApplied, [](Settings& s) { s.label = ""; }},
      {"ctool=", LineResult::kRejected, {}},
      {"name=", LineResult::kRejected, {}},
      // Directories end in a separator; a lone drive letter is its root.
      {"files=c", LineResult::kApplied, [](Settings& s) { s.files = "c:\\"; }},
      {"files=g", LineResult::kApplied, [](Settings& s) { s.files = "g\\"; }},  // data drives go to E
      {"fonts=G", LineResult::kApplied, [](Settings& s) { s.fonts = "g:\\"; }},
      {"files=d:", LineResult::kApplied, [](Settings& s) { s.files = "d:"; }},
      {"files=/home/Artist/Pics", LineResult::kApplied, [](Settings& s) { s.files = "/home/artist/pics/"; }},
      {"fonts=/usr/share/fonts/", LineResult::kApplied, [](Settings& s) { s.fonts = "/usr/share/fonts/"; }},
      // Directories as long as the host's paths are taken whole; longer
      // ones are refused, as a cut one would name another place.
      {"files=/" + std::string(1021, 'a'), LineResult::kApplied,
       [](Settings& s) { s.files = "/" + std::string(1021, 'a') + "/"; }},
      {"fonts=/" + std::string(1022, 'a'), LineResult::kRejected, {}},
      {"files=/" + std::string(1022, 'a') + "/", LineResult::kRejected, {}},
      // Other values longer than their capacity are cut to it.
      {"ctool=abcdefghijklmnopqrstuvwxyz", LineResult::kApplied, [](Settings& s) { s.ctool = "abcdefghijklmno"; }},
      {"scandev=ABCDEFGHIJKL", LineResult::kApplied, [](Settings& s) { s.scandev = "ABCDEFGHI"; }},
      {"label=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", LineResult::kApplied,
       [](Settings& s) { s.label = std::string(38, 'x'); }},
      // The picture name follows the picture-name rules.
      {"name=Con", LineResult::kRejected, {}},
      {"name=a.b", LineResult::kApplied, [](Settings& s) { s.name = "a"; }},
      {"name=LongerName", LineResult::kApplied, [](Settings& s) { s.name = "longerna"; }},
      // Unknown keys, and keys with blanks, change nothing.
      {"mystery=3", LineResult::kRejected, {}},
      {"bell =0", LineResult::kRejected, {}},
      {"=5", LineResult::kRejected, {}},
      // Only the first "=" splits.
      {"label=a=b", LineResult::kApplied, [](Settings& s) { s.label = "a=b"; }},
      // A label keeps a carriage return inside it but not at its end.
      {"label=a\rb", LineResult::kApplied, [](Settings& s) { s.label = "a\rb"; }},
      {"label=a\r\r", LineResult::kApplied, [](Settings& s) { s.label = "a"; }},
      {"label=0123456789012345678901234567890123456\rcut", LineResult::kApplied,
       [](Settings& s) { s.label = "0123456789012345678901234567890123456"; }},
      // A line without "=" is ignored.
      {"padx1 250", LineResult::kIgnored, {}},
      {"", LineResult::kIgnored, {}},
  };
  for (const Case& c : cases) {
    Settings got;
    Settings want;
    // Cases without an edit expect the defaults, so a rejected or ignored line must leave every
    // field alone.
    if (c.edit) c.edit(want);
    EXPECT_EQ(apply_settings_line(got, c.line), c.result) << c.line;
    EXPECT_EQ(got, want) << c.line;
  }
}

TEST(SettingsLine, ARejectedLineNamesItsKeyInLowerCaseAndItsValueAsWritten) {
  Settings s;
  RejectedSetting r;
  // The third argument is optional and receives the rejected key and value. The blanks around the
  // value are kept, so that it can be reported just as it stood in the file.
  ASSERT_EQ(apply_settings_line(s, "COLOR= Blue ", &r), LineResult::kRejected);
  EXPECT_EQ(r, (RejectedSetting{"color", " Blue "}));
  // Still the default: a colour that cannot be read is not turned into 0.
  EXPECT_EQ(s.color, 15);
}

TEST(SettingsLines, LinesEndAtTheBreakWithoutTheirCarriageReturnAndKeepTheirLength) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // Exactly as many characters as a line may hold; whatever follows them up to the break is
  // dropped.
  const std::string c79(kSettingsLineLength, 'a');
  // The carriage return is dropped only as the one character right before the break, so two of
  // them leave one. The text with a NUL is built with its length, 15, as the literal would
  // otherwise end at the NUL; what follows the NUL on that line is lost, but the next line is read
  // as usual.
  const Case cases[] = {
      {"breaks of either kind", "a=1\r\nb=2\nc=3", {"a=1", "b=2", "c=3"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"a carriage return inside a line stays", "label=a\rb\r\n", {"label=a\rb"}},
      {"only one carriage return goes", "label=a\r\r\n", {"label=a\r"}},
      {"a long line counts its first characters", c79 + "bbbb\nx=1\n", {c79, "x=1"}},
      {"the character after them a carriage return", c79 + "\r\n", {c79}},
      {"a NUL ends what counts", std::string("name=ab\0cd\r\nx=1", 15), {"name=ab", "x=1"}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : cases) {
    SettingsLines lines;
    std::vector<std::string> got;
    for (char ch : c.text) {
      // put takes one character and returns true when that character completes a line, which must
      // be fetched before the next one is put.
      if (lines.put(ch)) got.push_back(lines.line());
    }
    // finish gives the last line when the text has no break at its end. After a final break, or
    // with no text at all, there is nothing left and no extra empty line appears.
    if (lines.finish()) got.push_back(lines.line());
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

TEST(SettingsText, AllLinesApplyInOrderAndTheRejectedOnesAreListed) {
  Settings s;
  // The line without an equals sign is passed over and not listed, while an unknown key and an
  // unreadable value both are. The second size replaces the first.
  const auto rejected =
      apply_settings_text(s, "size=3\r\nsize=4\r\nnonsense line\r\ncolor=abc\r\nwho=me\r\nlabel=Mine\r\n");
  EXPECT_EQ(s.size, 4);
  EXPECT_EQ(s.label, "Mine");
  EXPECT_EQ(s.color, 15);
  EXPECT_EQ(rejected, (std::vector<RejectedSetting>{{"color", "abc"}, {"who", "me"}}));
}

TEST(SettingsText, TheWriterPutsEverySettingInItsFixedOrder) {
  // The whole text is compared, so a new setting or a changed default must be entered here too.
  // The four colours are written with a blank after the number, which the reader accepts.
  EXPECT_EQ(format_settings(Settings{}),
            "com=-1\naspx=17\naspy=20\nsize=-1\npadx1=100\npady1=100\npadx2=2000\npady2=2000\nbell=1\n"
            "test=2\ndraw=2\nmove=6\nxpar=0\ndepth=0\npalx=0\npaly=0\ncurs=0\ncurd=1\nstep=1\nprcnt=0\n"
            "line=10\ntext=7\nbrite=10\nbad=12\nbuffers=0\nstmptog=0\npadxmax=2200\npadymax=2200\n"
            "btype=0\ntapecom=0\nundos=64\nundomb=256\n"
            "color=15 \nbcol=0 \ntcol=15 \nmcol=0 \n"
            "files=\nfonts=\nname=DEFAULT\nctool=pen\nlabel=Velo Minx Pictra file.\nscandev=DEV7\n");
}

TEST(SettingsText, WrittenThenReadGivesTheSameSettings) {
  Settings s;
  int n = 1;
  // The values alternate in sign: 1001, -1998, 3003 and so on to -31968 for the 32nd field. All
  // differ, so two keys exchanged in the reader or the writer would show, and all fit the 16 bits
  // the reader allows. A new number setting belongs in this list.
  for (int* field : {&s.com,   &s.aspx,    &s.aspy,    &s.size,    &s.padx1,  &s.pady1, &s.padx2, &s.pady2,
                     &s.bell,  &s.test,    &s.draw,    &s.move,    &s.xpar,   &s.depth, &s.palx,  &s.paly,
                     &s.curs,  &s.curd,    &s.step,    &s.prcnt,   &s.line,   &s.text,  &s.brite, &s.bad,
                     &s.buffers, &s.stmptog, &s.padxmax, &s.padymax, &s.btype, &s.tapecom, &s.undos, &s.undomb}) {
    *field = n * (n % 2 == 0 ? -1 : 1) * 1000 + n;  // each its own value, some negative
    ++n;
  }
  // The two ends of the 16-bit range replace the values from the loop.
  s.size = -32768;
  s.tapecom = 32767;
  s.color = static_cast<std::int32_t>(0x80FF00FFu);  // the mask bit set: written negative
  s.bcol = 0x00123456;
  s.tcol = -1;
  s.mcol = INT32_MIN;
  // Strings as the reader keeps them: lower case but for label and scandev.
  s.files = "c:\\pictures\\new\\";
  s.fonts = "/usr/share/pictra/fonts/";
  s.name = "portrait";
  s.ctool = "airbrsh";
  // Blanks at both ends, a double blank, capitals and an equals sign must all survive, as the
  // label is the one string taken whole.
  s.label = " Two  blanks, Capitals and = signs ";
  s.scandev = "Scan02";

  Settings read;
  // No line of the program's own output may be rejected.
  EXPECT_EQ(apply_settings_text(read, format_settings(s)), std::vector<RejectedSetting>{});
  EXPECT_EQ(read, s);

  // The built-in strings in capitals come back lower-cased, and from then
  // on the file stays as it is.
  Settings again;
  // The built-in name DEFAULT is the reason a first pass is not exact: the reader lower-cases it.
  // The second pass then has to give the same text as the first.
  apply_settings_text(again, format_settings(Settings{}));
  EXPECT_EQ(again.name, "default");
  Settings third;
  apply_settings_text(third, format_settings(again));
  EXPECT_EQ(format_settings(third), format_settings(again));
}

TEST(SettingsText, TheShippedFileHoldsTheDefaultsWithoutAPortOrADataDirectory) {
  // Read from the source tree in binary, so that the line breaks reach the reader as they are in
  // the file.
  std::ifstream in(std::string(PICTRA_SOURCE_DIR) + "/sys/DEFAULT.SET", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty());
  // No data directory (the current one), and no picture name: the reader
  // would lower-case the built-in one and new files would be named so.
  EXPECT_EQ(text.str().find("files="), std::string::npos);
  EXPECT_EQ(text.str().find("name="), std::string::npos);
  Settings s;
  EXPECT_EQ(apply_settings_text(s, text.str()), std::vector<RejectedSetting>{});
  // Any negative port number will do, so the value found is copied into the expected settings
  // rather than fixed here.
  EXPECT_LT(s.com, 0);  // no port set-up
  Settings want;
  want.com = s.com;
  // The current colour shows on the black picture: white.
  EXPECT_EQ(s.color, 0x00FFFFFF);
  want.color = s.color;
  // With the port and the colour set aside, the rest of the file must agree with the built-in
  // defaults. A default changed in the code has to be changed in the shipped file as well.
  EXPECT_EQ(s, want);
}

// ---- Start-up: DEFAULT.SET of the system directory ----

class SettingsStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs with the context while the program still has it. The settings are copied along with the
    // parts they feed, so the tests can tell a value that was only read from one that was also put
    // to use.
    h.at_end = [this](Context& ctx) {
      settings = ctx.get<Settings>();
      colours = ctx.get<ColourState>();
      background = ctx.get<Pixels>().background_colour;
      aspect = {ctx.get<Pixels>().aspx, ctx.get<Pixels>().aspy};
      step = ctx.get<Pipeline>().params().step;
    };
  }
  testing::Harness h;
  Settings settings;
  ColourState colours;
  std::uint32_t background = 0;
  std::pair<int, int> aspect;
  int step = 0;
};

TEST_F(SettingsStartUp, TheFileOverridesTheDefaultsAndEachBadLineIsPrintedOnTheConsole) {
  // Good and bad lines are mixed, so the test also shows that reading goes on after a line that is
  // rejected.
  h.write_sys_file("DEFAULT.SET",
                   "PADX1=250\r\ncolor=abc\r\nfiles=PICS\r\nthis line is ignored\r\nscandev=Dev9\r\n"
                   "mystery=1\r\nbcol=1193046 \r\naspx=1024\r\naspy=1000\r\ntcol=-16777216 \r\nstep=4\r\n");
  const testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(settings.padx1, 250);
  EXPECT_EQ(colours.current, 15u);  // the unreadable colour left it
  // 1193046 is 0x123456, and the test colour -16777216 is the signed form of 0xFF000000.
  EXPECT_EQ(colours.background, 0x123456u);
  EXPECT_EQ(colours.test, 0xFF000000u);
  EXPECT_EQ(step, 4);
  EXPECT_EQ(settings.files, "pics\\");
  EXPECT_EQ(settings.scandev, "Dev9");
  // The picture's background has to follow the setting too, not just the colour state checked
  // above.
  EXPECT_EQ(background, 0x123456u);
  EXPECT_EQ(aspect, std::make_pair(1024, 1000));
  // The two messages are looked for as one string: they must come in the order of the file with
  // nothing between them.
  EXPECT_NE(r.console.find("DEFAULT.SET: unknown setting or unreadable value, skipped: color=abc\n"
                           "DEFAULT.SET: unknown setting or unreadable value, skipped: mystery=1\n"),
            std::string::npos)
      << r.console;
  // A line without an equals sign gives no message; its own last word is what is searched for.
  EXPECT_EQ(r.console.find("ignored"), std::string::npos);
}

TEST_F(SettingsStartUp, WithoutTheFileEverySettingKeepsItsDefault) {
  // Removed first, as the next test finds the shipped file in place without writing one.
  h.remove_sys_file("DEFAULT.SET");
  const testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(settings, Settings{});
  // A missing file is no error, so the console must not mention it.
  EXPECT_EQ(r.console.find("DEFAULT.SET"), std::string::npos) << r.console;
}

TEST_F(SettingsStartUp, TheShippedFileStartsThePictraQuietly) {
  const testing::RunResult r = h.run({"--headless"});
  EXPECT_EQ(r.exit_code, 0);
  // Any message about a line would carry the file's name, so its absence shows that each line was
  // accepted.
  EXPECT_EQ(r.console.find("DEFAULT.SET"), std::string::npos) << r.console;
  EXPECT_LT(settings.com, 0);
}

// ---- Saving ----

// Writes to files fail beyond `bytes` while it lives, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error instead, and that is what the test needs.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit now = old_;
    // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
    // limit again without special rights.
    now.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &now);
  }
  // The limit goes first and the handler second, so that no write can meet the limit with the
  // default action back in force. The limit holds for the whole process, so the object should live
  // no longer than the save under test.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

// The fixture from setup_fixture.hpp supplies the live context, the tablet that gives presses, the
// text of the prompt box and the listing of the system directory.
class SaveSettings : public testing::SetupTest {};

TEST_F(SaveSettings, AFailedWriteShowsSetupAndLeavesTheOldFileIntact) {
  struct Case {
    const char* name;
    std::function<void()> save;
    const char* says;
  };
  // The line breaks are part of the expected text: they are where the message is broken in the
  // prompt box.
  const char* full = "The disk is full: DEFAULT.SET\ncannot be written. The old one is\nkept.";
  const char* other = "DEFAULT.SET cannot be written.\nThe old one is kept.";
  // Three ways to fail: the file cannot be created, the writing stops part of the way, and a write
  // is refused for another reason. The first two must be told as a full disk, the last in general
  // words.
  const Case cases[] = {
      {"the file cannot be made",
       [this] {
         h.platform().dos.inject_fault(ENOSPC);
         save_settings(*ctx);
       },
       full},
      {"the file size limit",
       [this] {
         // 16 bytes is far less than the settings text needs, so the file is begun but cannot be
         // finished.
         FileSizeLimit limit(16);
         save_settings(*ctx);
       },
       full},
      {"a write is refused",
       [this] {
         h.platform().dos.inject_write_fault(EACCES);
         save_settings(*ctx);
       },
       other},
  };
  for (const Case& c : cases) {
    const std::string old = "size=5\r\nlabel=The artist's own\r\n";
    h.write_sys_file("DEFAULT.SET", old);
    const auto before = sys_listing();
    // Differs from the size=5 in the old file, so a save that got through would change the
    // contents checked below.
    ctx->get<Settings>().size = 9;
    // Emptied for each case, or the message of the case before could satisfy the check.
    last_box.clear();
    // Given before the save, because the message waits for a press and nothing else would supply
    // one.
    tablet->press();  // the acknowledgement
    c.save();
    EXPECT_NE(last_box.find(c.says), std::string::npos) << c.name << last_box;
    EXPECT_EQ(read_sys_file("DEFAULT.SET"), old) << c.name;
    EXPECT_EQ(sys_listing(), before) << c.name;  // no temporary file left
  }
}

TEST_F(SaveSettings, ASaveReplacesTheFileAndGivesTheFeedback) {
  h.write_sys_file("DEFAULT.SET", "size=5\n");
  const auto before = sys_listing();
  Settings& s = ctx->get<Settings>();
  s.size = 9;
  s.label = "Saved";
  save_settings(*ctx);
  // The old file was shorter and in another form, so equality with the full text shows a
  // replacement, not lines added to it.
  EXPECT_EQ(read_sys_file("DEFAULT.SET"), format_settings(s));
  EXPECT_EQ(sys_listing(), before);
  // One short tone is the whole feedback, and below it the box holds nine line ends and no text: a
  // save that works says nothing.
  EXPECT_EQ(h.platform().speaker->log(), (std::vector<platform::Tone>{{1000, 1}}));
  EXPECT_EQ(box(), std::string(9, '\n'));
}

TEST_F(SaveSettings, TheColoursSavedAreTheOnesInUse) {
  // Only the colour state is changed here, not Settings, so the save itself has to fetch the
  // colours in use.
  ColourState& colours = ctx->get<ColourState>();
  colours.current = 0x0000FF00;
  colours.test = 0x80000000;  // the mask bit
  colours.background = 0x00ABCDEF;
  save_settings(*ctx);
  const std::string file = read_sys_file("DEFAULT.SET");
  // 0x0000FF00 is 65280 and 0x00ABCDEF is 11259375. The test colour has just the top bit set,
  // which as a signed number is -2147483648. The mask colour was not touched and stays 0.
  EXPECT_NE(file.find("\ncolor=65280 \nbcol=11259375 \ntcol=-2147483648 \nmcol=0 \n"), std::string::npos) << file;
}

TEST_F(SaveSettings, ACursorThatCannotBeSavedIsReportedAfterTheSettings) {
  CustomCursor& cursor = ctx->get<CustomCursor>();
  // The store must be set up before it can make images, and the cursor needs one for the save to
  // try writing it at all.
  ASSERT_TRUE(ctx->get<ImageStore>().set_up());
  cursor.image = cursor.store.make(3, 2);
  cursor.under = cursor.store.make(3, 2);
  // custom.cur is a directory: it cannot be replaced by a file.
  std::filesystem::create_directory(h.sys_dir() / "custom.cur");
  // Acknowledges the message about the cursor, which waits for a press.
  tablet->press();
  save_settings(*ctx);
  // The settings must be complete on disk although the cursor failed: one failure does not undo
  // the other file.
  EXPECT_EQ(read_sys_file("DEFAULT.SET"), format_settings(ctx->get<Settings>()));
  EXPECT_NE(last_box.find("Unable to save your custom cursor\n  to disk."), std::string::npos) << last_box;
  EXPECT_TRUE(std::filesystem::is_directory(h.sys_dir() / "custom.cur"));
}

}  // namespace
}  // namespace pictra
