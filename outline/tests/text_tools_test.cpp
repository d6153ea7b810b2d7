/*
 * Runs the text and form tools on played input and checks what they leave behind. A played string
 * names a tool and then gives its presses, keys and file names in the order the tool asks for
 * them. The tools share one OutlineTextState, holding the font, settings, text and form, so a
 * later tool works on what an earlier one left; the tests read that state and count the marked
 * pixels of the screen. A few tests call the helper functions directly, and KjiTest puts a
 * two-byte font in place of the built one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/group_tables.hpp"
#include "core/registry.hpp"
#include "display/pixels.hpp"
#include "image/store.hpp"
#include "outline/font_tools.hpp"
#include "outline/form_tools.hpp"
#include "outline/tests/flb_fixture.hpp"
#include "outline/trig.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

using test::FlbBuilder;
using test::start;

// A press in the picture: -1 -1 stands where line() further down puts a prompt line, and x and y
// come just before the last field.
std::string press(int x, int y) { return "\n*phit -1 -1 0 0 " + std::to_string(x) + " " + std::to_string(y) + " 31 "; }
// Each code becomes an entry of its own with spaces around it, so the result can be joined to
// other input: {'A', 27} gives " *c 65  *c 27 ". Extended keys are passed as 256 plus their code.
std::string keys(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += " *c " + std::to_string(c) + " ";
  return s;
}

class TextToolsTest : public testing::PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    testing::MessageList texts = testing::prompt_texts();
    // Added before the index file is written, so that the tools can find these texts by name when
    // a library or one of its files is missing.
    texts.push_back({"fonta", "No font library is open."});
    texts.push_back({"qfonta", "A file of the library is missing."});
    h.write_sys_file("prompt.err", testing::index_file(texts, "~PRM\n"));
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
    register_tools(*ctx, kFontsTools);
    register_tools(*ctx, kFormsTools);
    FlbBuilder b(2, 1000, 4);
    b.glyph('A', 500, {{start(0), 0}, {500, 0}, {250, 700}});
    b.advance('M', 1000);
    b.advance('N', 1000);
    // The font goes straight into the shared state, so the tools find a library open without
    // fntlib being run. At 40 px an 'A' is 20 px wide, or 160 eighths.
    read_flb(b.bytes(), state().font.library);
    state().settings.vertical = state().settings.horizontal = 40;
  }
  OutlineTextState& state() { return ctx->get<OutlineTextState>(); }
  std::vector<int> codes() {
    std::vector<int> out;
    for (const TextChar& c : state().text) out.push_back(c.code);
    return out;
  }
  // Counts the non-zero pixels of the whole screen. Zero means "picture restored" only where the
  // screen was blank before the tool ran.
  long inked() {
    Image& s = ctx->get<Pixels>().screen;
    long n = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) n += *s.locate(x, y) != 0;
    }
    return n;
  }
};

TEST_F(TextToolsTest, CodesPastTheFontAndUnknownExtendedKeysAddNothing) {
  // 200 and 138 as played "*c" codes, 256 + 59 (F1) and 256 + 100 extended
  // keys; the pen ends the typing and a press finishes.
  play("\nfntkey -1 -1 " + press(100, 300) + keys({'A', 200, 138, 128, 256 + 59, 256 + 100, 'A', 255}) +
       press(10, 10));
  EXPECT_EQ(codes(), (std::vector<int>{'A', 'A'}));
  // The second 'A' follows directly on the first one's 160 eighths: the ignored codes between them
  // did not move the pen.
  EXPECT_EQ(state().text[1].x, 160);
  EXPECT_GT(inked(), 50);
}

TEST_F(TextToolsTest, EscGivesTheTextUpAndPutsThePictureBack) {
  play("\nfntkey -1 -1 " + press(100, 300) + keys({'A', 'A', 27}));
  EXPECT_TRUE(state().text.empty());
  EXPECT_EQ(inked(), 0);
}

// The result 0 means an ordinary key with no special character. Shift can change the result for
// the same key: 256 + 24 gives 7 without it and 9 with it.
TEST_F(TextToolsTest, SpecialKeysGiveTheirCharacters) {
  struct Case {
    int key;
    bool shift;
    int code;
  };
  const Case cases[] = {{'`', false, 4}, {'~', false, 5}, {'|', false, 11}, {256 + 16, false, 11},
                        {256 + 25, false, 1}, {256 + 24, false, 7}, {256 + 24, true, 9}, {256 + 30, true, 8},
                        {256 + 120, false, 13}, {256 + 129, false, 22}, {256 + 21, false, 23}, {'a', false, 0},
                        {256 + 59, false, 0}};
  for (const Case& c : cases) EXPECT_EQ(special_character(c.key, c.shift), c.code) << c.key;
}

TEST_F(TextToolsTest, PageKeysKeepTheScaleWithinItsRange) {
  int n = kScaleOne;
  for (int i = 0; i < 100; ++i) n = scale_up(n);
  EXPECT_EQ(n, kScaleNumeratorMax);
  for (int i = 0; i < 200; ++i) n = scale_down(n);
  EXPECT_EQ(n, kScaleNumeratorMin);
  // A step cut to a whole number can stand still on small values (8 x 10 / 9 is 8 again), so
  // growth from the minimum is checked by itself.
  EXPECT_GT(scale_up(n), n) << "PgUp comes back from the smallest size";
  // 1024 x 10 / 9 = 1137.8 and 1024 x 9 / 10 = 921.6, both cut to whole numbers.
  EXPECT_EQ(scale_up(1024), 1137);
  EXPECT_EQ(scale_down(1024), 921);
}

TEST_F(TextToolsTest, PlayedSpacingsAreClamped) {
  play("\nfntspc -1 -1 \n*Spacings -900 9000 3 4 5");
  EXPECT_EQ(state().settings.spacing, (TextSpacing{-100, 500, 3, 4, 5}));
}

TEST_F(TextToolsTest, GetrefOnAShortFormTakesTheMiddle) {
  state().form.contours = {{{0, 0}, {80, 0}}};  // 10 pixels
  state().form.reference = 40;
  run(getref);
  // The old reference of 40 lies beyond the form's end, so half the length is taken: 10 / 2.
  EXPECT_EQ(state().form.reference, 5);
}

TEST_F(TextToolsTest, TextRunsAlongTheForm) {
  // A straight form along +x from (50, 100): the letters sit on it, the
  // distances counted in rows (the aspect is 17 : 20).
  state().form.contours = {{{400, 800}, {3200, 800}}};
  state().form.reference = 10;
  play("\nshptxt -1 -1 " + keys({'A', 'A', 13}) + press(10, 10));
  ASSERT_EQ(codes(), (std::vector<int>{'A', 'A'}));
  OpenTextFont font(*ctx);
  const auto g = place_glyph(ctx.get(), state().text[1], font, state().settings, &state().form);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->xlate_y, 100);
  // The second 'A' starts after the reference of 10 and the first letter's 20, so 30 rows along.
  // That is 30 x 17 / 20 = 25.5 columns from the form's start at 400 / 8 = 50; the tolerance
  // covers rounding to a whole pixel.
  EXPECT_NEAR(g->xlate_x, 50 + (10 + 20) * 17.0 / 20.0, 1);
}

TEST_F(TextToolsTest, TextWithoutALibraryOrAFormSaysSo) {
  state().font.library.reset();
  std::string shown;
  tablet->press();
  // The message is caught while the tool is reading the tablet, and only the first text that is
  // not empty is kept, so later reads cannot replace it.
  tablet->on_read = [&] {
    if (shown.empty()) shown = box();
  };
  run(fntkey);
  EXPECT_NE(shown.find("No font library"), std::string::npos) << shown;
  EXPECT_TRUE(state().text.empty());
}

TEST(FormContours, AnglesPastAHalfTurnAreFoldedAndCirclesClose) {
  const FormContour c = circle_contour({100, 100, 20}, 1, 1);
  ASSERT_GT(c.size(), 8u);
  EXPECT_EQ(c.front(), c.back());
  for (auto [x, y] : c) {
    const double dx = x / 8.0 - 100, dy = y / 8.0 - 100;
    // The squared radius is 20 x 20 = 400. A tolerance of 12 allows a point to be about 0.3 px
    // off, since 2 x 20 x 0.3 = 12, which leaves room for rounding to eighths.
    EXPECT_NEAR(dx * dx + dy * dy, 400.0, 12.0) << x << "," << y;
  }
  // Angles are in hundredths of a degree and a full turn of 36000 is taken off or added: 270
  // degrees becomes -90. Exactly half a turn stays positive.
  EXPECT_EQ(fold_hundredths(27000), -9000);
  EXPECT_EQ(fold_hundredths(36000), 0);
  EXPECT_EQ(fold_hundredths(18000), 18000);
  EXPECT_EQ(fold_hundredths(-27000), 9000);
}

class KjiTest : public TextToolsTest {
 protected:
  void SetUp() override {
    TextToolsTest::SetUp();
    std::ifstream in(std::filesystem::path(PICTRA_SYS_DIR) / "CYRIL4", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty());
    h.write_sys_file("CYRIL4", bytes);
    // The base name has no digit: a character's high byte picks the file, so 0x0416 is glyph 0x16
    // of CYRIL4. The name and high byte set below must match the library loaded here.
    const std::string base = h.sys_dir().string() + "/CYRIL";
    ASSERT_EQ(load_flb(ctx->platform.dos, base + "4", state().font.library).fault, FlbFault::kNone);
    state().font.two_byte = true;
    state().font.name = base;
    state().font.high_byte = 4;
  }
};

TEST_F(KjiTest, ACyrillicLetterDrawsAndAMissingFileSkipsItsCharacter) {
  // The missing file's message waits for a press; the waits for the pen to
  // be up before it take samples too.
  for (int i = 0; i < 4; ++i) tablet->press();
  // 0416 (Zhe), 0516 (no file CYRIL5), then a space and 0416 again.
  play("\nkjikey -1 -1 " + press(100, 300) + keys({'0', '4', '1', '6', '0', '5', '1', '6', ' ', '0', '4', '1', '6', 255}) +
       press(10, 10));
  // Four hexadecimal digits make one character. 0516 leaves no entry at all, and the 0416 typed
  // after it is still found.
  EXPECT_EQ(codes(), (std::vector<int>{0x416, kKjiSpace, 0x416}));
  EXPECT_GT(inked(), 100);
  OpenTextFont font(*ctx);
  EXPECT_TRUE(font.library_for(0x416)->has_glyph(0x16));
  EXPECT_EQ(font.library_for(0x516), nullptr);
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

// A press on prompt line n, which stands in the second field; the position fields stay 0.
std::string line(int n) { return "\n*phit 7 " + std::to_string(n) + " 0 0 0 0 31 "; }

TEST_F(TextToolsTest, TextFileLineFeedsBreakLinesAndHighBytesAddNothing) {
  // The literal is split because a \x escape takes in every hexadecimal digit after it, and 'A' is
  // one. The carriage return adds nothing, the line feed makes the break, and reading ends at
  // 0x1a, so the last three letters do not appear.
  h.write_data_file("T.TXT", std::string("AA\r\nA\x8a" "A\x1a" "AAA", 12));
  play("\nfntfil -1 -1 *f T.TXT " + press(100, 300) + press(10, 10));
  EXPECT_EQ(codes(), (std::vector<int>{'A', 'A', kTextLineBreak, 'A', 'A'}));
  EXPECT_LT(state().text[3].y, state().text[0].y);
}

TEST_F(TextToolsTest, TextWrittenToAVectorFileShowsInVewvecUntilAPressElsewhere) {
  play("\nfntkey -1 -1 " + press(100, 300) + keys({'A', 'A', 255}) + line(3) + "*f T.VEX " + line(6) +
       press(10, 10));
  const std::string vex = h.read_data_file("T.VEX");
  ASSERT_FALSE(vex.empty());
  EXPECT_EQ(vex.front(), 'P');
  Image& s = ctx->get<Pixels>().screen;
  const long typed = inked();
  ASSERT_GT(typed, 50);
  // The screen is blanked so that the ink counted next can only come from the vector file.
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) *s.locate(x, y) = 0;
  }
  play("\nvewvec -1 -1 *f T.VEX " + line(6) + line(7));
  EXPECT_NEAR(static_cast<double>(inked()), static_cast<double>(typed), typed * 0.1) << "kept";
  // The screen is not blanked before this run, so putting the picture back leaves the ink kept by
  // the run before.
  play("\nvewvec -1 -1 *f T.VEX " + line(6) + line(3));
  EXPECT_NEAR(static_cast<double>(inked()), static_cast<double>(typed), typed * 0.1) << "put back as it was";
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) *s.locate(x, y) = 0;
  }
  play("\nvewvec -1 -1 *f T.VEX " + line(6) + press(10, 10));
  EXPECT_EQ(inked(), 0) << "a press in the picture puts it back too";
}

TEST_F(TextToolsTest, BldshpAddsACircleAndDrawobjPaintsIt) {
  // The second press is 17 columns from the centre, which at the 17 : 20 aspect counts as 20 rows,
  // the radius of the circle.
  play("\nbldshp -1 -1 " + line(3) + press(200, 200) + press(217, 200) + press(400, 50) + line(8));
  ASSERT_EQ(state().form.contours.size(), 1u);
  EXPECT_EQ(state().form.contours[0].front(), state().form.contours[0].back());
  EXPECT_EQ(inked(), 0) << "the guide is taken off";
  run(drawobj);
  // The disc reaches 17 columns and 20 rows from its centre, so about 3.14 x 17 x 20 = 1068 pixels
  // are expected; 800 leaves room for the edge.
  EXPECT_GT(inked(), 800);  // a disc of radius 20
  // A second bldshp, "Start a new form", then an arc only.
  play("\nbldshp -1 -1 " + line(4) + line(8));
  EXPECT_TRUE(state().form.empty());
}

}  // namespace
}  // namespace pictra

namespace pictra {
namespace {

TEST_F(TextToolsTest, ALibraryThatCannotBeReadLeavesTheOpenOneOpen) {
  h.write_sys_file("BAD.FLB", std::string(300, '\x07'));
  const FlbLibrary* before = &*state().font.library;
  tablet->press();  // for the message that the library is damaged
  play("\nfntlib -1 -1 *f BAD.FLB ");
  ASSERT_TRUE(state().font.library.has_value());
  EXPECT_EQ(&*state().font.library, before);
  // An optional holds its value in place, so the address stays the same even after an assignment.
  // Finding 'A' shows that the contents are still the fixture's font.
  EXPECT_TRUE(state().font.library->has_glyph('A'));
}

}  // namespace
}  // namespace pictra
