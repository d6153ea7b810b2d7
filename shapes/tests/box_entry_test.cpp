// The box entry and the box move, driven by pen samples and by scripts.
#include <gtest/gtest.h>

#include <string>

#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "shapes/entry.hpp"
#include "shapes/tests/shapes_fixture.hpp"

namespace pictra {
namespace {

// The test tools: each runs an entry and plots what it gave.
struct Taken {
  BoxFigure box;
  // Goes up only after an entry has returned, so an entry left by an escape is not counted.
  int runs = 0;
};

void plot(Context& ctx, int x, int y, std::uint32_t colour) {
  Pixels& px = ctx.get<Pixels>();
  px.pipeline().set_write_colour(colour);
  px.put_pixel(x, y);
}

// Marks the first corner red and the second green, so a finished run changes the picture in at
// most two pixels.
void tbox(Context& ctx) {
  Taken& t = ctx.get<Taken>();
  t.box = enter_box(ctx);
  ++t.runs;
  plot(ctx, t.box.x1, t.box.y1, 0x00FF0000);
  plot(ctx, t.box.x2, t.box.y2, 0x0000FF00);
}

// Plots nothing, so any change to the picture after this tool comes from the entry itself.
void tmove(Context& ctx) {
  Taken& t = ctx.get<Taken>();
  t.box = enter_box_move(ctx, 21, 11, "~boxf");
  ++t.runs;
}

void tcur(Context& ctx) {
  Taken& t = ctx.get<Taken>();
  t.box = enter_box_limited(ctx, 40);
  ++t.runs;
}

const ToolEntry kBoxTools[] = {{tbox, "tbox"}, {tmove, "tmove"}, {tcur, "tcur"}, {nullptr, ""}};

class BoxEntry : public testing::ShapesTest {
 protected:
  Taken& taken() { return ctx->get<Taken>(); }
  // The tools must be registered before the script plays, since the script calls them by name.
  void play_tools(const std::string& script) {
    register_tools(*ctx, kBoxTools);
    play(script);
  }
};

TEST_F(BoxEntry, ABoxDraggedDownAndLeftReadsOutNegativeAndComesBackOrdered) {
  std::string last_readout;
  // Keeps the latest text from "Height" to the end of its line. Prompt box contents without that
  // word leave the earlier reading in place.
  watch = [&] {
    const std::string b = box();
    const auto at = b.find("Height");
    if (at != std::string::npos) last_readout = b.substr(at, b.find('\n', at) - at);
  };
  hover(100, 100);
  press(100, 100);
  hover(95, 97);
  hover(90, 95);
  press(90, 95);
  press(300, 300);  // away from the centre: taken
  run(tbox);
  // Both ends count: from 100 to 95 is 6 rows and from 100 to 90 is 11 columns, negative for the
  // direction of the drag. The trailing blanks of the line are cut before the comparison.
  EXPECT_EQ(last_readout.substr(0, last_readout.find_last_not_of(' ') + 1), "Height -6  width -11  angle 0");
  // The corners come back in rising order, and the centre is halved downwards: (95 + 100) / 2
  // gives 97.
  EXPECT_EQ(taken().box, (BoxFigure{90, 95, 100, 100, 95, 97}));
  EXPECT_EQ(ctx->get<ShapeState>().last_box, taken().box);
  EXPECT_EQ(escapes, 0);
}

TEST_F(BoxEntry, PromptLinesChooseTheWholePictureAndTheLastBox) {
  play_tools("tbox -1 -1 \n*phit 7 5 0 0 0 0 31 \n*phit 7 1 0 0 0 0 31 ");
  // The picture is 512 by 400, so its last pixel is (511, 399) and the centre rounds down to (255,
  // 199).
  EXPECT_EQ(taken().box, (BoxFigure{0, 0, 511, 399, 255, 199}));
  // The centre form: a press on the centre, one at the corner, then line 4
  // of the start gives the last box again.
  play_tools("tbox -1 -1 \n*phit 7 3 0 0 0 0 31 \n*phit -1 -1 0 0 200 100 31 \n*phit -1 -1 0 0 210 95 31 "
             "\n*phit -1 -1 0 0 0 0 31 ");
  // The corner lies 10 columns and 5 rows from the centre (200, 100), and the box reaches as far
  // on the opposite side.
  EXPECT_EQ(taken().box, (BoxFigure{190, 95, 210, 105, 200, 100}));
  play_tools("tbox -1 -1 \n*phit 7 4 0 0 0 0 31 \n*phit -1 -1 0 0 400 10 31 ");
  EXPECT_EQ(taken().box, (BoxFigure{190, 95, 210, 105, 200, 100}));
  EXPECT_EQ(taken().runs, 3);
}

// The corners (10, 10) and (30, 20) put the centre at (20, 15). The press at (22, 17) is within 5
// pixels of it and so picks the box up, and the next press sets the centre down at (100, 200) with
// the size kept.
TEST_F(BoxEntry, APressOnTheCentreMovesTheDefinedBox) {
  play_tools("tbox -1 -1 \n*phit -1 -1 0 0 10 10 31 \n*phit -1 -1 0 0 30 20 31 "
             "\n*phit -1 -1 0 0 22 17 31 \n*phit -1 -1 0 0 100 200 31 \n*phit 7 2 0 0 0 0 31 ");
  EXPECT_EQ(taken().box, (BoxFigure{90, 195, 110, 205, 100, 200}));
}

TEST_F(BoxEntry, SquareAndProportionalBoxes) {
  // 17 : 20 pixels: 40 rows look as wide as 34 columns.
  play_tools("tbox -1 -1 \n*phit 7 6 0 0 0 0 31 \n*phit -1 -1 0 0 100 100 31 \n*phit -1 -1 0 0 110 140 31 "
             "\n*phit -1 -1 0 0 0 0 31 ");
  // 40 rows times 17 / 20 gives 34 columns, so the side at 110 moves out to 134.
  EXPECT_EQ(taken().box, (BoxFigure{100, 100, 134, 140, 117, 120}));
  play_tools("tbox -1 -1 \n*phit 7 7 0 0 0 0 31 \n*phit -1 -1 0 0 0 0 31 \n*phit -1 -1 0 0 511 10 31 "
             "\n*phit -1 -1 0 0 300 300 31 ");
  // The proportional box takes the shape of the picture. A width reaching 511 brings the height to
  // 399, although the press was at row 10.
  EXPECT_EQ(taken().box, (BoxFigure{0, 0, 511, 399, 255, 199}));
}

TEST_F(BoxEntry, TheLimitedBoxKeepsItsFarCornerNear) {
  hover(100, 100);
  press(100, 100);
  hover(160, 40);
  press(160, 40);
  press(400, 300);
  run(tcur);
  // The press lies 60 pixels away both ways and is held to 40, which puts the far corner at (140,
  // 60). The width is 41 because both end columns count.
  EXPECT_EQ(taken().box, (BoxFigure{100, 60, 140, 100, 120, 80}));
  EXPECT_EQ(taken().box.width(), 41);
}

TEST_F(BoxEntry, TheBoxMoveFollowsThePenAndAPressPlacesIt) {
  fill_random(3);
  const auto before = picture();
  hover(50, 50);
  hover(60, 70);
  hover(200, 100);
  press(200, 100);
  run(tmove);
  // The box of 21 by 11 pixels sits with its middle on the press: 10 columns and 5 rows to each
  // side.
  EXPECT_EQ(taken().box, (BoxFigure{190, 95, 210, 105, 200, 100}));
  EXPECT_EQ(picture(), before);
}

TEST_F(BoxEntry, ThePictureIsUntouchedAfterAnEntryOrAnEscapeInEveryState) {
  // On a random picture a leftover flipped pixel shows up in the comparison. The same picture
  // serves all four paths, so each must leave it as it was.
  fill_random(7);
  const auto before = picture();
  // Escapes: while the far corner follows, with the box defined, while it
  // moves, and in the centre form while it grows.
  const std::function<void()> paths[] = {
      [&] { hover(10, 10); press(100, 100); hover(140, 130); abort_at(150, 150); },
      [&] { hover(10, 10); press(100, 100); hover(140, 130); press(150, 150); hover(90, 20); abort_at(80, 20); },
      [&] { hover(10, 10); press(100, 100); press(150, 150); press(125, 125); hover(300, 20); abort_at(310, 30); },
      [&] { hover(300, 300); abort_at(310, 310); },
  };
  for (const auto& path : paths) {
    // Samples an earlier path left unread are taken off the count before they are dropped, so that
    // the next path starts with an empty queue.
    queued -= static_cast<int>(tablet->samples.size());
    tablet->samples.clear();
    path();
    run(tbox);
    EXPECT_EQ(picture(), before);
  }
  EXPECT_EQ(escapes, 4);
  EXPECT_EQ(taken().runs, 0);
  EXPECT_FALSE(ctx->get<ShapeState>().band.drawn());
  // The hooks went with the escape.
  EXPECT_FALSE(abort_hooks(*ctx).cursor_move);
  EXPECT_FALSE(abort_hooks(*ctx).back);
}

TEST_F(BoxEntry, BackspaceReturnsToTheStartAndPlaysBack) {
  fill_random(11);
  const auto before = picture();
  hover(10, 10);
  press(100, 100);
  hover(140, 130);
  // The key is queued ahead of the next sample, so it arrives in the middle of the drag.
  key_next(0x0E08);
  hover(141, 131);  // Backspace: the band goes, the entry starts again
  hover(142, 132);
  press(20, 30);
  hover(40, 60);
  press(40, 60);
  press(300, 300);
  const std::string script = record_run("tbox", tbox);
  EXPECT_NE(script.find("*back"), std::string::npos) << script;
  const BoxFigure live = taken().box;
  EXPECT_EQ(live, (BoxFigure{20, 30, 40, 60, 30, 45}));
  // Only the two corners the tool plotted differ.
  int changed = 0;
  const auto after = picture();
  for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  // Exactly two changed pixels also proves that the band abandoned at Backspace was taken off.
  EXPECT_EQ(changed, 2);

  fresh_run();
  // The recording holds the *back as well as the presses, so playback has to go through the same
  // restart and reach the same box in one run.
  play_tools(script);
  EXPECT_EQ(taken().box, live);
  EXPECT_EQ(taken().runs, 1);
}

}  // namespace
}  // namespace pictra
