/*
 * Runs the image buffer tools in a context of their own, with queued pen presses, keys and played
 * scripts as input, and then checks pixels, messages and the buffer list. Images are painted with
 * a pattern made from a tag and the coordinates, so a check can tell both which image a pixel came
 * from and whether it moved. A tool that shows an error waits for a press, so the press has to be
 * queued before the tool runs. The last test needs no context and calls the copy functions
 * directly on small images.
 */
#include "image/buffer_tools.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/registry.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/buffers.hpp"
#include "image/tests/image_checks.hpp"
#include "image/store.hpp"
#include "paint/brushes.hpp"
#include "paint/pens.hpp"
#include "paint/pipeline.hpp"
#include "platform/platform.hpp"
#include "tests/fixtures/parts.hpp"

namespace pictra {
namespace {

namespace fs = std::filesystem;

// The top bit lies above anything pattern() sets for the small tags used here, so it can be added
// to a pixel and told apart from the pattern.
constexpr std::uint32_t kMaskBit = 0x80000000u;

// On a 512 x 400 image x fills bits 0 to 8 and y bits 9 to 17, below the tag at bit 20, so no two
// places or tags share a value. For example, pattern(1, 3, 2) is 0x100000 + 0x400 + 3 = 0x100403.
std::uint32_t pattern(int tag, int x, int y) {
  return static_cast<std::uint32_t>(tag) << 20 ^ static_cast<std::uint32_t>(y) << 9 ^ static_cast<std::uint32_t>(x);
}

// Looks up the start of a row again for each y, so only the pixels within one row need to lie side
// by side. The bits in odd_columns are added where x is odd.
void paint(Image& image, int tag, std::uint32_t odd_columns = 0) {
  for (int y = 0; y < image.height; ++y) {
    std::uint32_t* row = image.locate(0, y);
    for (int x = 0; x < image.width; ++x) row[x] = pattern(tag, x, y) | (x % 2 ? odd_columns : 0);
  }
}

using testing::first_difference;

// Gives an empty string when the whole image carries the tag's pattern, so tests compare with ""
// and a failure prints the difference.
std::string differs(Image& image, int tag) {
  return first_difference(image, [tag](int x, int y) { return pattern(tag, x, y); });
}

class BufferTools : public testing::PartsTest {
 protected:
  // The base class comes first because it provides h and its directories. The file has to be in
  // place before start() points the new context at that directory.
  void SetUp() override {
    PartsTest::SetUp();
    fs::copy_file(fs::path(PICTRA_SYS_DIR) / "prompt.err", h.sys_dir() / "prompt.err",
                  fs::copy_options::overwrite_existing);
    // A 512 x 400 buffer takes 819200 bytes, or 50 pages of 16384, so 512 pages leave room for
    // several buffers.
    start(512);
  }
  // A fresh run with this many pages of expanded memory.
  void start(int pages) {
    // The old context goes before its platform's Ems is replaced, so that no image store outlives
    // the memory it was set up on.
    ctx.reset();
    h.platform().ems = std::make_unique<platform::Ems>(pages);
    ctx = std::make_unique<Context>(h.platform(), Options{});
    ctx->get<StartupState>().system_dir = h.sys_dir().string() + "/";
    ASSERT_TRUE(ctx->get<ImageStore>().set_up());
    register_tools(*ctx, kImagesTools);
  }
  // Read from the context, so the count begins again with start(); the fixture's own `escapes` is
  // a separate count.
  int escape_actions() { return ctx->get<RecoveryState>().escapes; }
  // Queues the press an error box waits for, and keeps what the box shows
  // when it is pressed.
  void expect_error_box() {
    tablet->press();
    // The hook sees the sample while it is still at the front of the queue, when the box is still
    // up. It stays installed after the tool returns, so a test that looks for a second message
    // clears `shown` first.
    tablet->on_read = [this] {
      if (!tablet->samples.empty() && tablet->samples.front().status == 3) shown = box();
    };
  }
  Buffers& buffers() { return ctx->get<Buffers>(); }
  Pixels& pixels() { return ctx->get<Pixels>(); }
  Image& screen() { return pixels().screen; }
  // Needs a current buffer, as the pointer is dereferenced without a check.
  Image& current() { return *buffers().current(); }

  std::string shown;
};

TEST_F(BufferTools, WithoutACurrentBufferEachToolShowsItsErrorAndChangesNothing) {
  struct Case {
    ToolFn tool;
    const char* name;
    const char* error;
  };
  // The error is searched for as a part of the box's text, so line breaks or a prompt around it do
  // not matter as long as the sentence itself is unbroken.
  const Case cases[] = {
      {savebuf, "savebuf", "There is no image buffer to store"},
      {fetchb, "fetchb", "There is no image buffer to fetch"},
      {swapbuf, "swapbuf", "There is no image buffer to swap"},
      {getblk, "getblk", "There is no image buffer to fetch"},
      {selbuf, "selbuf", "There is no image buffer."},
      {delbuf, "delbuf", "There is no image buffer to delete."},
  };
  // Painted once for all cases: a tool that touched the screen fails its own check.
  paint(screen(), 1);
  for (const Case& c : cases) {
    shown.clear();
    expect_error_box();
    run(c.tool);
    EXPECT_NE(shown.find(c.error), std::string::npos) << c.name << " showed:\n" << shown;
    EXPECT_EQ(differs(screen(), 1), "") << c.name;
    EXPECT_EQ(buffers().count(), 0) << c.name;
    EXPECT_EQ(escapes, 0) << c.name;
  }
}

// The refusal has to come before anything is changed: the list, the last number, the current
// buffer and the place of the pixels in the pool all stay as they were.
TEST_F(BufferTools, MakebufWithoutTheMemoryShowsBuffaAndChangesNothing) {
  struct Case {
    const char* name;
    int pages;
    bool fragment;  // leave free blocks that add up to less than a buffer
  };
  // A buffer needs 819200 bytes. 40 pages give 655360, too few from the start; 101 pages give
  // 1654784, enough for one buffer until the blocks below are laid out.
  const Case cases[] = {
      {"no expanded memory", 0, false},
      {"a pool smaller than a buffer", 40, false},
      {"free blocks adding up to less than a buffer", 101, true},
  };
  for (const Case& c : cases) {
    start(c.pages);
    ImageStore& store = ctx->get<ImageStore>();
    int compactions = 0;
    // The bool adds 1 when a compaction begins and 0 when it ends, so each one is counted once.
    store.on_compaction = [&](bool begins) { compactions += begins; };
    // Declared inside the loop so that both handles let go of their blocks before the next start()
    // destroys the store.
    ImageHandle gap;
    ImageHandle tail;
    if (c.fragment) {
      // scratch image | gap | buffer 1 | tail | a few bytes free
      gap = store.make(250, 100);
      ASSERT_NE(buffers().make(512, 400), nullptr);
      // Takes as many whole rows of 2048 bytes as still fit, which leaves less than one row free
      // behind it.
      tail = store.make(512, store.free_pool_bytes() / (512 * 4));
      ASSERT_TRUE(tail);
      // Opens a hole of 250 * 100 * 4 = 100000 bytes before the buffer. Together with the rest
      // after the tail that is still far below 819200, so moving blocks together could not help
      // either.
      gap.reset();
      ASSERT_LT(store.free_pool_bytes(), 512 * 400 * 4);
    }
    // Taken after the layout, because the fragmented case already has one buffer on the list.
    const int count = buffers().count();
    const int last = buffers().last_number();
    const Image* was = buffers().current();
    shown.clear();
    expect_error_box();
    run(makebuf);
    EXPECT_NE(shown.find("Not enough memory for a new image"), std::string::npos) << c.name << ":\n" << shown;
    EXPECT_EQ(buffers().count(), count) << c.name;
    EXPECT_EQ(buffers().last_number(), last) << c.name;
    EXPECT_EQ(buffers().current(), was) << c.name;
    EXPECT_EQ(compactions, 0) << c.name << ": it fails before any pixels move";
  }
}

// A new tag is painted before each step, so old contents can't pass for a copy that did not
// happen.
TEST_F(BufferTools, SaveAndFetchCarryTheWholeScreen) {
  paint(screen(), 1);
  run(makebuf);
  ASSERT_EQ(buffers().count(), 1);
  EXPECT_EQ(current().storage, Storage::kPool);
  EXPECT_EQ(differs(current(), 1), "") << "makebuf saves the screen into the new buffer";

  paint(screen(), 2);
  run(savebuf);
  EXPECT_EQ(differs(current(), 2), "");

  paint(screen(), 3);
  // Turned on beforehand so that the check after fetchb shows the tool turning it off.
  ctx->get<StatusLine>().links().store_mask_shown(true);
  run(fetchb);
  EXPECT_EQ(differs(screen(), 2), "");
  EXPECT_FALSE(ctx->get<StatusLine>().links().mask_shown()) << "no mask tint comes back with the buffer";
}

// After one swap the screen holds tag 1 and the buffer tag 2; a copy in one direction only would
// leave both with the same tag.
TEST_F(BufferTools, SwapbufExchangesAndTwiceIsTheIdentity) {
  paint(screen(), 1);
  run(makebuf);
  paint(screen(), 2);
  run(swapbuf);
  EXPECT_EQ(differs(screen(), 1), "");
  EXPECT_EQ(differs(current(), 2), "");
  run(swapbuf);
  EXPECT_EQ(differs(screen(), 2), "");
  EXPECT_EQ(differs(current(), 1), "");
}

// Source and destination are set to an image that is neither the screen nor a buffer, so a tool
// that merely reset them to the screen would fail too.
TEST_F(BufferTools, TheCopyEndsAreGivenBackSoNoneIsLeftOnADeletedBuffer) {
  MemoryImage elsewhere(8, 8);
  Pixels& px = pixels();
  px.source = &elsewhere.image();
  px.destination = &elsewhere.image();
  run(makebuf);
  for (ToolFn tool : {savebuf, fetchb, swapbuf, getblk}) run(tool);
  EXPECT_EQ(px.source, &elsewhere.image());
  EXPECT_EQ(px.destination, &elsewhere.image());
}

// Runs the same copy twice, first with an Esc waiting and then without, so the second run also
// shows that an escape leaves the tool usable.
TEST_F(BufferTools, GetblkCopiesThroughTheMaskModeAndStopsAtEsc) {
  paint(screen(), 1);
  run(makebuf);
  paint(screen(), 2, kMaskBit);  // the odd columns are masked
  show_mask_mode(*ctx, mode::kStencil);
  ctx->get<Settings>().move = mode::kBlock;

  // Queued before the tool starts, so it is found before the first row is copied.
  ctx->platform.keyboard.push(platform::Keyboard::kEsc);
  run(getblk);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(first_difference(screen(), [](int x, int y) { return pattern(2, x, y) | (x % 2 ? kMaskBit : 0); }), "")
      << "Esc before the first row copies nothing";
  EXPECT_EQ(pixels().source, &screen()) << "the copy ends come back after an escape";

  run(getblk);
  // Still 1, since the count adds up over runs and the second copy finishes undisturbed.
  EXPECT_EQ(escapes, 1);
  // Odd columns carry the mask bit and keep tag 2 with the bit; even columns take tag 1 from the
  // buffer.
  EXPECT_EQ(first_difference(screen(), [](int x, int y) { return x % 2 ? pattern(2, x, y) | kMaskBit : pattern(1, x, y); }),
            "")
      << "masked pixels stay, the others come from the buffer";
  EXPECT_EQ(box().find_first_not_of(" \n"), std::string::npos) << "the wait message goes when the copy is done";
}

TEST_F(BufferTools, BufgetCopiesTheBoxedRectangleOfTheBufferToTheSamePlace) {
  paint(screen(), 1);
  run(makebuf);
  paint(screen(), 2);
  ctx->get<Settings>().move = mode::kBlock;
  // The box from (30, 20) to (10, 10), taken by a press away from its
  // centre.
  play("\nbufget -1 -1 \n*phit -1 -1 0 0 30 20 31 \n*phit -1 -1 0 0 10 10 31 \n*phit -1 -1 0 0 300 300 31 ");
  EXPECT_EQ(escape_actions(), 0);
  // Both corners belong to the box although it was drawn from the far one: columns 10 to 30 and
  // rows 10 to 20, so 21 x 11 pixels.
  EXPECT_EQ(first_difference(screen(), [](int x, int y) {
              const bool inside = x >= 10 && x <= 30 && y >= 10 && y <= 20;
              return pattern(inside ? 1 : 2, x, y);
            }),
            "")
      << "the box and nothing else comes from the buffer";
  EXPECT_EQ(pixels().source, &screen());

  run(delbuf);
  // Queued after delbuf, so the press is there for bufget's message.
  expect_error_box();
  run(bufget);
  EXPECT_NE(shown.find("buffer"), std::string::npos) << shown;
}

// The expected picture for getset is built pixel by pixel with the same disc routine and aspect
// values as the screen, while airget is only sampled at three distances from the centre.
TEST_F(BufferTools, TheBufferBrushesCopyDiscsOfTheBufferOntoTheSamePlace) {
  paint(screen(), 1);
  run(makebuf);
  ctx->get<Settings>().move = mode::kBlock;
  const int aspx = pixels().aspx, aspy = pixels().aspy;

  // getset: a dab is the disc of radius size - 1, from the buffer.
  paint(screen(), 2);
  run(getset);
  ASSERT_EQ(drawing_tool(*ctx).name, "getset");
  // Size 6 gives radius 5, the radius passed to disc_visit below.
  drawing_tool(*ctx).size = 6;
  drawing_tool(*ctx).stroke(*ctx, PenSample{100, 80, 31, false, true});
  std::vector<std::uint32_t> expected(512 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 512; ++x) expected[y * 512 + x] = pattern(2, x, y);
  // Overwrites only the disc with the buffer's tag; the rest of `expected` stays tag 2.
  disc_visit(100, 80, 5, aspx, aspy, [&](int x, int y) { expected[y * 512 + x] = pattern(1, x, y); });
  EXPECT_EQ(first_difference(screen(), [&](int x, int y) { return expected[y * 512 + x]; }), "");

  // airget: discs of radius 4 and 2 blended by half: the centre twice, the
  // ring between them once, nothing beyond radius 4.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 512; ++x) *screen().locate(x, y) = 0x00000000u;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 512; ++x) *current().locate(x, y) = 0x00C8C8C8u;
  // At 50 a single blend takes 0 to about 100 of the buffer's 200, and a second takes the centre
  // to about 150. Hence centre above ring, ring above 0, and centre below 0xC8.
  ctx->get<Settings>().xpar = 50;
  run(airget);
  ASSERT_EQ(drawing_tool(*ctx).name, "airget");
  drawing_tool(*ctx).size = 6;
  drawing_tool(*ctx).stroke(*ctx, PenSample{200, 200, 31, false, true});
  const std::uint32_t centre = *screen().locate(200, 200) & 0xFF;
  const std::uint32_t ring = *screen().locate(200, 203) & 0xFF;  // inside radius 4, outside 2
  EXPECT_GT(centre, ring);
  EXPECT_GT(ring, 0u);
  EXPECT_LT(centre, 0xC8u);
  EXPECT_EQ(*screen().locate(200, 206), 0u) << "nothing beyond radius 4";

  run(delbuf);
  expect_error_box();
  run(getset);
  EXPECT_NE(shown.find("no image buffer to paint"), std::string::npos) << shown;
}

TEST_F(BufferTools, SelbufRecordsTheNumberAndPlaybackSelectsIt) {
  // The list is now 3 2 1 with 3 current, so two selections go to 2 and then to 1.
  for (int i = 0; i < 3; ++i) run(makebuf);
  start_recording(*ctx, h.platform().dos.open("r.anm", platform::OpenMode::kCreateRW));
  run(selbuf);
  run(selbuf);
  // The script is closed before the file is read back, so the recorded numbers are all in it.
  close_script(*ctx);
  EXPECT_EQ(h.read_data_file("r.anm"), " 2  1 ");
  EXPECT_EQ(current().number, 1);

  // Buffer 1 is last on the list, so cycling would go round to 3; reaching 2 proves the recorded
  // number was used.
  play("\nselbuf -1 -1 2 ");
  EXPECT_EQ(current().number, 2) << "playback selects the number, it does not cycle";
  EXPECT_EQ(buffers().shown_number(), 2);
  EXPECT_EQ(escape_actions(), 0);

  int errors = 0;
  // A number no buffer has, a word, and nothing at all: each is a script error that ends playback
  // and leaves buffer 2 current.
  for (const char* script : {"\nselbuf -1 -1 9 ", "\nselbuf -1 -1 one ", "\nselbuf -1 -1 "}) {
    tablet->press();  // the script error's message waits for one
    play(script);
    EXPECT_EQ(escape_actions(), ++errors) << script;
    EXPECT_EQ(current().number, 2) << script;
    EXPECT_EQ(script_mode(*ctx), kInteractive) << script;
  }
}

// The images overlap in 7 columns and 5 rows, and each is larger in one direction, so clipping is
// tested both ways.
TEST(BufferCopies, ClipToTheSmallerImageAndLeaveThePlainPipeline) {
  platform::Board board;
  Pipeline pipeline;
  Pixels px(board, pipeline);
  MemoryImage wide(12, 5, 0);
  MemoryImage narrow(7, 9, 0);
  paint(wide.image(), 1);
  paint(narrow.image(), 2);
  // Set to something other than a plain store, so the checks below show the copy putting its own
  // codes in place.
  pipeline.set_pipeline(test_code::kNear, op_code::kTransparent);

  plain_copy_whole(px, wide.image(), narrow.image());
  EXPECT_EQ(pipeline.requested_test(), test_code::kAlways);
  EXPECT_EQ(pipeline.requested_operation(), op_code::kStore);
  EXPECT_EQ(first_difference(narrow.image(), [](int x, int y) { return pattern(y < 5 ? 1 : 2, x, y); }), "");

  // The copy left tag 1 in the narrow image's upper rows; painting again gives the exchange two
  // different sides.
  paint(narrow.image(), 2);
  exchange_whole(px, wide.image(), narrow.image());
  EXPECT_EQ(first_difference(narrow.image(), [](int x, int y) { return pattern(y < 5 ? 1 : 2, x, y); }), "");
  // Columns 0 to 6 came from the narrow image, and columns 7 to 11 had no partner and keep tag 1.
  EXPECT_EQ(first_difference(wide.image(), [](int x, int y) { return pattern(x < 7 ? 2 : 1, x, y); }), "");
  EXPECT_EQ(px.source, &px.screen);
  EXPECT_EQ(px.destination, &px.screen);
}

}  // namespace
}  // namespace pictra
