#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/platform.hpp"
#include "tests/harness/harness.hpp"

namespace pictra::platform {
namespace {

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(h.root() / "drive" / "p");
    touch("drive/p/default.set", "x=1");
    dos.map_drive('C', (h.root() / "drive").string());
  }
  void touch(const std::string& rel, const std::string& text = "") {
    std::ofstream(h.root() / rel) << text;
  }
  testing::Harness h;
  Dos dos;
};

TEST_F(DosTest, MapsDosNamesWhateverTheCase) {
  const std::string want = (h.root() / "drive" / "p" / "default.set").string();
  for (const char* name : {"C:\\P\\DEFAULT.SET", "c:\\p\\default.set", "C:/P/Default.Set", "\\P\\DEFAULT.SET"}) {
    EXPECT_EQ(dos.host_path(name), want) << name;
    File f = dos.open(name, OpenMode::kRead);
    ASSERT_TRUE(f) << name;
    char buf[8] = {};
    EXPECT_EQ(f.read(buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "x=1");
  }
  // A host path is taken as written.
  EXPECT_EQ(dos.host_path(want), want);
  // A new file keeps the case it was given.
  EXPECT_EQ(dos.host_path("C:\\P\\NEW.TGA"), (h.root() / "drive" / "p" / "NEW.TGA").string());
}

// A byte put back is read again and the position moves back with it; a
// seek afterwards forgets it.
TEST_F(DosTest, ABytePutBackIsReadAgain) {
  touch("drive/p/script.anm", "12 ab");
  File f = dos.open("C:\\P\\SCRIPT.ANM", OpenMode::kRead);
  ASSERT_TRUE(f);
  EXPECT_EQ(f.getc(), '1');
  const int c = f.getc();
  EXPECT_EQ(f.tell(), 2);
  f.unget(c);
  EXPECT_EQ(f.tell(), 1);
  EXPECT_EQ(f.getc(), '2');
  EXPECT_EQ(f.getc(), ' ');
  f.unget(' ');
  ASSERT_TRUE(f.seek(3));
  EXPECT_EQ(f.getc(), 'a');
  f.unget(-1);  // the end of the file is nothing to put back
  EXPECT_EQ(f.getc(), 'b');
  EXPECT_EQ(f.getc(), -1);
}

TEST_F(DosTest, FindListsOnlyMatching83NamesSorted) {
  for (const char* n : {"b.tga", "A.TGA", "c.TGA", "longname123.tga", "two.dots.tga", "x.tgax", "y.pix"})
    touch(std::string("drive/p/") + n);
  fs::create_directories(h.root() / "drive" / "p" / "dir.tga");
  EXPECT_EQ(dos.find("C:\\P\\*.TGA"), (std::vector<std::string>{"A.TGA", "b.tga", "c.TGA"}));
  EXPECT_EQ(dos.find("C:\\P\\?.*"), (std::vector<std::string>{"A.TGA", "b.tga", "c.TGA", "y.pix"}));
  EXPECT_TRUE(dos.find("C:\\NOWHERE\\*.*").empty());
}

TEST_F(DosTest, RenameRefusesAnExistingTarget) {
  touch("drive/p/a.txt", "a");
  touch("drive/p/b.txt", "b");
  EXPECT_FALSE(dos.rename("C:\\P\\A.TXT", "C:\\P\\B.TXT"));
  EXPECT_EQ(dos.last_error(), EEXIST);
  EXPECT_TRUE(dos.exists("C:\\P\\A.TXT"));
  EXPECT_TRUE(dos.rename("C:\\P\\A.TXT", "C:\\P\\C.TXT"));
  EXPECT_FALSE(dos.exists("C:\\P\\A.TXT"));
  EXPECT_EQ(dos.length("C:\\P\\C.TXT"), 1);
  EXPECT_TRUE(dos.remove("C:\\P\\C.TXT"));
  EXPECT_FALSE(dos.length("C:\\P\\C.TXT").has_value());
}

TEST_F(DosTest, CriticalErrorsCallTheHookOrdinaryOnesDoNot) {
  int calls = 0;
  dos.set_critical_error_hook([&] { ++calls; });
  EXPECT_FALSE(dos.open("C:\\P\\MISSING", OpenMode::kRead));  // ENOENT
  EXPECT_EQ(calls, 0);
  for (int err : {EACCES, ENOSPC}) {
    dos.inject_fault(err);
    EXPECT_FALSE(dos.open("C:\\P\\DEFAULT.SET", OpenMode::kRead));
  }
  EXPECT_EQ(calls, 0);
  for (int err : {EIO, EROFS, ENXIO, ENODEV}) {
    dos.inject_fault(err);
    EXPECT_FALSE(dos.open("C:\\P\\DEFAULT.SET", OpenMode::kRead));
  }
  EXPECT_EQ(calls, 4);
  EXPECT_GT(dos.free_space("C:\\P\\"), 0);
}

TEST_F(DosTest, AnUncommittedSaveLeavesTheOldFile) {
  {
    SaveFile s(dos, "C:\\P\\DEFAULT.SET");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s.file().write("half"));
  }
  std::ifstream in(h.root() / "drive" / "p" / "default.set");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "x=1");
  EXPECT_EQ(std::distance(fs::directory_iterator(h.root() / "drive" / "p"), {}), 1);
  {
    SaveFile s(dos, "C:\\P\\DEFAULT.SET");
    EXPECT_TRUE(s.file().write("new"));
    EXPECT_TRUE(s.commit());
  }
  std::ifstream in2(h.root() / "drive" / "p" / "default.set");
  std::string text2((std::istreambuf_iterator<char>(in2)), {});
  EXPECT_EQ(text2, "new");
}

TEST(DosFull, AFullDiskFailsTheSave) {
  Dos dos;
  File f = dos.open("/dev/full", OpenMode::kCreate);
  ASSERT_TRUE(f);
  std::vector<char> big(1 << 16, 'x');
  bool ok = f.write(big.data(), big.size());
  ok = f.close() && ok;
  EXPECT_FALSE(ok);
}

// The delay of the start-up code is built on this: time of day within the
// minute, with a negative difference counted as a wrap.
int delay_on(Clock& clock, int n) {
  const int start = clock.hundredths() % 6000;
  int waited = 0;
  for (;;) {
    int d = clock.hundredths() % 6000 - start;
    if (d < 0) d += 6000;
    if (d >= n) return waited;
    clock.sleep(1);
    ++waited;
  }
}

TEST(VirtualClock, ADelayTakesItsTimeAlsoAcrossTheMinute) {
  VirtualClock clock(5950);  // half a second before a new minute
  EXPECT_EQ(delay_on(clock, 300), 300);
  EXPECT_EQ(clock.hundredths(), 6250);
  VirtualClock end_of_day(kHundredthsPerDay - 10);
  end_of_day.advance(20);
  EXPECT_EQ(end_of_day.hundredths(), 10);
}

TEST(Keyboard, QueuesKeyWordsAndKeepsTheShiftState) {
  Keyboard kb;
  EXPECT_FALSE(kb.peek());
  kb.push(0x1E61);  // 'a'
  kb.push(Keyboard::kEsc);
  kb.push(0x3B00);  // F1
  EXPECT_TRUE(kb.esc_pending());
  EXPECT_EQ(kb.peek(), 0x1E61);
  EXPECT_EQ(kb.take(), 0x1E61);
  EXPECT_EQ(kb.take(), Keyboard::kEsc);
  EXPECT_FALSE(kb.esc_pending());
  EXPECT_EQ(kb.take(), 0x3B00);
  EXPECT_FALSE(kb.take());
  kb.set_shift_state(Keyboard::kLeftShift | Keyboard::kCtrl);
  EXPECT_EQ(kb.shift_state(), 0x06);
  kb.push(Keyboard::kEsc);
  kb.push('x');
  kb.drop_escapes();
  EXPECT_FALSE(kb.esc_pending());
  EXPECT_EQ(kb.take(), 'x');
}

TEST(Ports, TheUartAnswersOnlyAtItsBase) {
  PortSpace ports;
  ports.add_uart(0x2F8);
  for (std::uint16_t base : {0x3F8, 0x2F8, 0x3E8, 0x2E8}) {
    ports.out(base + 3, 0x80);
    EXPECT_EQ(ports.in(base + 3) == 0x80, base == 0x2F8) << std::hex << base;
  }
  EXPECT_EQ(ports.in(0x3FB), 0xFF);
  EXPECT_EQ(ports.write_log().size(), 4u);
  EXPECT_EQ(ports.write_log()[1], (PortWrite{0x2FB, 0x80, false}));
}

TEST(Ems, PagesMapIntoTheFrameAndCallsAreCounted) {
  Ems ems(8);
  EXPECT_TRUE(ems.present());
  int a = ems.allocate(3);
  int b = ems.allocate(5);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(ems.free_pages(), 0);
  EXPECT_EQ(ems.allocate(1), -1);
  ASSERT_TRUE(ems.map(a, 1, 0));
  ASSERT_TRUE(ems.map(a, 2, 1));
  ems.frame(0)[Ems::kPageSize - 1] = 7;
  EXPECT_EQ(ems.frame(1) - ems.frame(0), Ems::kPageSize);  // consecutive pages are contiguous
  ASSERT_TRUE(ems.map(a, 1, 3));
  EXPECT_EQ(ems.frame(3)[Ems::kPageSize - 1], 7);
  EXPECT_FALSE(ems.map(a, 3, 0));  // past the handle's pages
  EXPECT_FALSE(ems.map(b, 0, 4));  // past the frame
  EXPECT_EQ(ems.map_calls(), 5);
  EXPECT_TRUE(ems.release(a));
  EXPECT_EQ(ems.frame(0), nullptr);
  EXPECT_EQ(ems.free_pages(), 3);
  EXPECT_FALSE(Ems(0).present());
}

// The store and the frame memory are made without filling them, and still
// read as zero everywhere.
TEST(ZeroedMemory, TheStoreAndTheBoardStartZero) {
  Ems ems;
  const int handle = ems.allocate(ems.total_pages());
  ASSERT_GE(handle, 0);
  const std::uint8_t* store = ems.handle_memory(handle);
  const std::size_t bytes = static_cast<std::size_t>(ems.total_pages()) * Ems::kPageSize;
  EXPECT_EQ(std::count(store, store + bytes, 0), static_cast<std::ptrdiff_t>(bytes));
  Board board;
  const std::size_t pixels = static_cast<std::size_t>(Board::kWidth) * Board::kRows;
  EXPECT_EQ(std::count(board.memory(), board.memory() + pixels, 0u), static_cast<std::ptrdiff_t>(pixels));
  EXPECT_FALSE(Ems(0).present());
}

TEST(Ems, TheFrameIsMemoryOfItsOwnThatMapCopiesPagesThrough) {
  Ems ems(4);
  const int h = ems.allocate(4);
  ASSERT_GT(h, 0);
  std::uint8_t* store = ems.handle_memory(h);
  store[2 * Ems::kPageSize] = 1;  // logical page 2
  ASSERT_TRUE(ems.map(h, 2, 0));
  EXPECT_EQ(ems.frame(0)[0], 1);
  ems.frame(0)[0] = 2;
  EXPECT_EQ(store[2 * Ems::kPageSize], 1) << "the frame is not the store";
  // Mapping another page there takes the written page back first.
  ASSERT_TRUE(ems.map(h, 3, 0));
  EXPECT_EQ(store[2 * Ems::kPageSize], 2);
  // A page is shown in one place: mapped again elsewhere it moves with
  // what was written through its old place.
  ems.frame(0)[5] = 3;
  ASSERT_TRUE(ems.map(h, 3, 2));
  EXPECT_EQ(ems.frame(0), nullptr);
  EXPECT_EQ(ems.frame(2)[5], 3);
  // The whole memory is up to date and the frame shows nothing, so no
  // later map can put an old copy over a bulk move.
  ems.frame(2)[6] = 4;
  store = ems.handle_memory(h);
  EXPECT_EQ(store[3 * Ems::kPageSize + 6], 4);
  EXPECT_EQ(ems.frame(2), nullptr);
  store[3 * Ems::kPageSize + 6] = 5;
  ASSERT_TRUE(ems.map(h, 0, 2));
  EXPECT_EQ(ems.handle_memory(h)[3 * Ems::kPageSize + 6], 5);
  // Pages 0-1 and 2-3 are windows of 32 KB; pages 1 and 2 are not one.
  ASSERT_TRUE(ems.map(h, 0, 0));
  ASSERT_TRUE(ems.map(h, 1, 1));
  ASSERT_TRUE(ems.map(h, 2, 2));
  ASSERT_TRUE(ems.map(h, 3, 3));
  EXPECT_EQ(ems.frame(1), ems.frame(0) + Ems::kPageSize);
  EXPECT_EQ(ems.frame(3), ems.frame(2) + Ems::kPageSize);
  EXPECT_NE(ems.frame(2), ems.frame(1) + Ems::kPageSize);
}

TEST(TextScreen, DumpsBoxCharactersAsUnicode) {
  TextScreen s;
  const std::uint8_t box[] = {179, 191, 192, 193, 194, 195, 196, 197, 217, 218};
  for (int i = 0; i < 10; ++i) s.put(i, 24, box[i], 7);
  s.put(0, 0, 'A', 7);
  std::string dump = s.dump_utf8();
  EXPECT_EQ(dump.substr(0, dump.find('\n')).substr(0, 30),
            "\u2502\u2510\u2514\u2534\u252c\u251c\u2500\u253c\u2518\u250c");
  EXPECT_EQ(s.row_utf8(0)[0], 'A');
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25);
  EXPECT_EQ(s.get(80, 0), Cell{});
}

}  // namespace
}  // namespace pictra::platform

#include "platform/keys.hpp"

namespace pictra::platform {
namespace {

TEST(Keys, NamesGiveBiosKeyWords) {
  struct Case {
    const char* name;
    std::uint16_t word;
  };
  const Case cases[] = {
      {"a", 0x1E61},     {"A", 0x1E41},      {">", 0x343E},    {"esc", 0x011B},
      {"enter", 0x1C0D}, {"ctrl-x", 0x2D18}, {"ctrl-a", 0x1E01}, {"alt-t", 0x1400},
      {"f1", 0x3B00},    {"f10", 0x4400},    {"up", 0x4800},   {"pgdn", 0x5100},
      {"space", 0x3920}, {"backspace", 0x0E08},
  };
  for (const auto& c : cases) {
    auto w = key_word(c.name);
    ASSERT_TRUE(w) << c.name;
    EXPECT_EQ(*w, c.word) << c.name;
  }
  for (const char* bad : {"f11", "f0", "ctrl-1", "bogus", ""}) EXPECT_FALSE(key_word(bad)) << bad;
  // F4 and '>' share a low value in different bytes: they never collide.
  EXPECT_NE(*key_word("f4"), *key_word(">"));
}

}  // namespace
}  // namespace pictra::platform
