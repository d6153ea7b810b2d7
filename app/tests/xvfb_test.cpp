// The real program in a real window under Xvfb, driven with xdotool: the
// text pane read back from a screenshot must equal the program's own
// screen dump, cell for cell. Skipped when Xvfb, xdotool or ImageMagick's
// import is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/mouse.hpp"
#include "app/panes.hpp"
#include "app/window.hpp"
#include "platform/text_screen.hpp"

// Last: its macros would clash with the names above.
#include <X11/Xlib.h>

extern char** environ;

namespace pictra::app {
namespace {

namespace fs = std::filesystem;

bool have(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env, const fs::path& out) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) env_store.emplace_back(*e);
  for (const auto& e : extra_env) env_store.push_back(e);
  std::vector<char*> env;
  for (auto& e : env_store) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Which character a cell of the screenshot shows: its pixels split into the
// cell's commonest colour (the background) and the rest, matched against
// every glyph of the font, and their complements for inverted cells.
std::string read_cells(const std::vector<unsigned char>& rgb, int width, const Layout& layout, int ox = 0,
                       int oy = 0) {
  const TextFace& face = kTextFaces[layout.face];
  const int cw = layout.cell_w, ch = layout.cell_h;
  const unsigned mask = (0xFFFFu << (16 - cw)) & 0xFFFFu;
  auto key_of = [&](auto row_bits) {
    std::string key;
    for (int y = 0; y < ch; ++y) {
      const unsigned v = row_bits(y) & mask;
      key += static_cast<char>(v >> 8);
      key += static_cast<char>(v & 0xFF);
    }
    return key;
  };
  std::map<std::string, std::uint8_t> glyphs;
  for (int c = 255; c >= 0; --c) glyphs[key_of([&](int y) { return unsigned{face.rows[c * ch + y]}; })] = static_cast<std::uint8_t>(c);
  std::string text;
  for (int top = 0; top < 25; ++top) {
    for (int col = 0; col < 80; ++col) {
      std::map<std::uint32_t, int> counts;
      auto px = [&](int x, int y) {
        const std::size_t i =
            (static_cast<std::size_t>(oy + layout.text_top() + top * ch + y) * width + ox + col * cw + x) * 3;
        return (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
      };
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) ++counts[px(x, y)];
      std::uint32_t bg = counts.begin()->first;
      for (const auto& [colour, n] : counts)
        if (n > counts[bg]) bg = colour;
      auto lit_row = [&](int y) {
        unsigned row = 0;
        for (int x = 0; x < cw; ++x)
          if (px(x, y) != bg) row |= 0x8000u >> x;
        return row;
      };
      const std::string bits = key_of(lit_row);
      const std::string inverse = key_of([&](int y) { return ~lit_row(y); });
      std::uint8_t ch = '?';
      if (auto it = glyphs.find(bits); it != glyphs.end()) ch = it->second;
      else if (auto jt = glyphs.find(inverse); jt != glyphs.end()) ch = jt->second;
      if (ch == 0 || ch == 255) ch = ' ';
      platform::append_utf8(text, platform::cp437_to_unicode(ch));
    }
    text += '\n';
  }
  return text;
}

// The screen sizes the window is tried at: the smallest layout, and a
// full-HD display with a larger one.
class XvfbRun : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!have(tool)) GTEST_SKIP() << tool << " is missing: the window test needs Xvfb, xdotool and ImageMagick";
    }
    dir_ = fs::temp_directory_path() / ("pictra-xvfb-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "data");
    fs::copy(PICTRA_SYS_DIR, dir_ / "sys", fs::copy_options::recursive);
    display_ = ":" + std::to_string(70 + getpid() % 200);
    xvfb_ = spawn({"Xvfb", display_, "-screen", "0", std::string(GetParam()) + "x24", "-nolisten", "tcp"}, {},
                  dir_ / "xvfb.log");
    ASSERT_GT(xvfb_, 0);
    const std::string sock = "/tmp/.X11-unix/X" + display_.substr(1);
    for (int i = 0; i < 100 && !fs::exists(sock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(sock)) << "Xvfb did not start";
  }
  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    std::error_code ec;
    if (::testing::Test::HasFailure()) {
      std::ifstream log(dir_ / "pictra.log");
      std::cerr << "program output:\n" << std::string((std::istreambuf_iterator<char>(log)), {});
    }
    fs::current_path(fs::temp_directory_path(), ec);
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  void start() {
    fs::current_path(dir_ / "data");
    program_ = spawn({PICTRA_BINARY, "--sys", (dir_ / "sys").string(), "--frame-file", (dir_ / "frame.mem").string(),
                      "--screen-dump", (dir_ / "dump.txt").string()},
                     {"DISPLAY=" + display_, "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"},
                     dir_ / "pictra.log");
    ASSERT_GT(program_, 0);
    window_ = run("DISPLAY=" + display_ + " timeout 20 xdotool search --sync --name '^Pictra$' | head -1");
    ASSERT_FALSE(window_.empty()) << "no window";
    // The layout the window chose, for the size it opened at (with no
    // window manager it opens at the layout's own size).
    int w = 0, h = 0;
    for (int i = 0; i < 40 && w == 0; ++i) {
      const std::string geometry =
          run("DISPLAY=" + display_ + " xdotool getwindowgeometry " + window_ + " | sed -n 's/.*Geometry: //p'");
      std::sscanf(geometry.c_str(), "%dx%d", &w, &h);
      if (w == 0) pause(50);
    }
    layout_ = Layout::fitting(w, h, 400);
    ASSERT_EQ(layout_.width(), w);
  }
  void xdo(const std::string& args) { run("DISPLAY=" + display_ + " xdotool " + args); }
  void move(int x, int y) { xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y)); }
  void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // Rests the pointer on a text cell. The menu cursor's row hysteresis
  // holds it back by one row when it comes from one or two rows away, so
  // the pointer comes from six rows away, as a hand would sweep in.
  void hover_cell(int col, int row) {
    const Layout& l = layout_;
    const int from = row >= 12 ? row - 6 : row + 6;
    move(col * l.cell_w + l.cell_w / 2, l.text_top() + (24 - from) * l.cell_h + l.cell_h / 2);
    pause(150);
    for (int i = 0; i < 3; ++i) {
      move(col * l.cell_w + l.cell_w / 2, l.text_top() + (24 - row) * l.cell_h + l.cell_h / 2);
      pause(150);
    }
  }
  std::vector<unsigned char> screenshot(int& width, int& height) {
    const fs::path shot = dir_ / "shot.rgb";
    const std::string geometry = run("DISPLAY=" + display_ + " xdotool getwindowgeometry " + window_ + " | sed -n 's/.*Geometry: //p'");
    std::sscanf(geometry.c_str(), "%dx%d", &width, &height);
    run("DISPLAY=" + display_ + " import -window " + window_ + " -depth 8 rgb:" + shot.string());
    std::ifstream in(shot, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), {});
  }
  // A screenshot once the window has settled: two shots 300 ms apart that
  // read the same cells (a loaded machine may draw late), at most 15 s.
  std::vector<unsigned char> settled_screenshot(int& width, int& height, const Layout& layout, int ox = 0, int oy = 0) {
    std::vector<unsigned char> shot = screenshot(width, height);
    for (int i = 0; i < 50; ++i) {
      pause(300);
      int w2 = 0, h2 = 0;
      std::vector<unsigned char> next = screenshot(w2, h2);
      const bool same_size = w2 == width && h2 == height && next.size() == shot.size() &&
                             shot.size() == static_cast<std::size_t>(width) * height * 3;
      const bool same = same_size && read_cells(next, width, layout, ox, oy) == read_cells(shot, width, layout, ox, oy);
      shot = std::move(next);
      width = w2;
      height = h2;
      if (same) break;
    }
    return shot;
  }
  int wait_exit(int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (waitpid(program_, &status, WNOHANG) == program_) {
        program_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      pause(50);
    }
    return -2;
  }

  fs::path dir_;
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t program_ = -1;
  std::string window_;
  Layout layout_;
};

INSTANTIATE_TEST_SUITE_P(ScreenSizes, XvfbRun, ::testing::Values("1400x600", "1920x1080"));

// The dump without its bottom line, which the way out clears.
std::string without_bottom_line(const std::string& screen) {
  return screen.substr(0, screen.rfind('\n', screen.size() - 2) + 1);
}

TEST_P(XvfbRun, TheTextPaneShowsTheTextScreenCellForCell) {
  start();
  pause(4500);  // past the banner pause
  move(200, 60);
  pause(300);
  move(3000, 3000);  // off the window: no cursor highlight left on screen
  pause(300);
  int w = 0, h = 0;
  const std::vector<unsigned char> rgb = settled_screenshot(w, h, layout_);
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w) * h * 3);
  const Layout& layout = layout_;
  ASSERT_GE(w, layout.width());
  if (std::string(GetParam()) == "1920x1080") {
    EXPECT_GT(w, 1700);
  }
  // The frame in the line colour around the picture pane.
  auto pixel = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  };
  const int left = layout.picture_left() - 1, top = layout.picture_top() - 1;
  const int right = layout.picture_left() + layout.picture_w, bottom = layout.picture_top() + layout.picture_h;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{left, top}, {right, bottom}, {left, bottom}, {(left + right) / 2, top}}) {
    EXPECT_EQ(pixel(x, y), kTextColours[10]) << x << "," << y;
  }
  const std::string shown = read_cells(rgb, w, layout);

  // Resized, the window takes the largest layout that fits, centred.
  const bool large = std::string(GetParam()) == "1920x1080";
  const int rw = large ? 1600 : 1380, rh = large ? 500 : 580;
  xdo("windowmove " + window_ + " 0 0");
  xdo("windowsize " + window_ + " " + std::to_string(rw) + " " + std::to_string(rh));
  xdo(large ? "mousemove 1919 1079" : "mousemove 1399 599");  // off the window still
  pause(800);
  const Layout resized = Layout::fitting(rw, rh, 400);
  int w2 = 0, h2 = 0;
  const std::vector<unsigned char> rgb2 =
      settled_screenshot(w2, h2, resized, (rw - resized.width()) / 2, (rh - resized.height()) / 2);
  ASSERT_EQ(w2, rw);
  ASSERT_EQ(h2, rh);
  EXPECT_EQ(resized.cell_h, large ? 18 : 16);
  const std::string shown2 =
      read_cells(rgb2, w2, resized, (rw - resized.width()) / 2, (rh - resized.height()) / 2);
  EXPECT_EQ(shown2, shown);
  // The picture pane and its frame moved with the layout.
  const int ox = (rw - resized.width()) / 2, oy = (rh - resized.height()) / 2;
  auto pixel2 = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * w2 + x) * 3;
    return static_cast<std::uint32_t>(rgb2[i] << 16 | rgb2[i + 1] << 8 | rgb2[i + 2]);
  };
  EXPECT_EQ(pixel2(ox + resized.picture_left() - 1, oy + resized.picture_top() - 1), kTextColours[10]);
  EXPECT_EQ(pixel2(ox + resized.picture_left() + resized.picture_w, oy + resized.picture_top() + resized.picture_h),
            kTextColours[10]);

  xdo("key --window " + window_ + " ctrl+x");
  EXPECT_EQ(wait_exit(10), 0);
  std::ifstream in(dir_ / "dump.txt");
  const std::string dump((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(without_bottom_line(shown), without_bottom_line(dump));
}

// The window pixel at the middle of text cell (col, row), row 0 the bottom.
int cell_y(const Layout& l, int row) { return l.text_top() + (24 - row) * l.cell_h + l.cell_h / 2; }

// The row of the text (as read back) that holds `label`, or -1.
int row_of(const std::string& screen, const std::string& label, int& col) {
  std::istringstream in(screen);
  std::string line;
  for (int top = 0; std::getline(in, line); ++top) {
    const auto at = line.find(label);
    if (at != std::string::npos) {
      // Columns count characters, not the bytes of their UTF-8 forms.
      col = 0;
      for (std::size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
      return 24 - top;
    }
  }
  return -1;
}

TEST_P(XvfbRun, TheMousePaintsAndEndsTheProgramThroughTheMenus) {
  start();
  const Layout& layout = layout_;
  int w = 0, h = 0;
  // Past the banner pause and the start-up: the menus are on the screen.
  std::string screen;
  int tries = 0;
  do {
    pause(500);
    screen = read_cells(screenshot(w, h), w, layout);
  } while (screen.find("Exit") == std::string::npos && ++tries < 40);
  int help_col = 0, exit_col = 0;
  const int help_row = row_of(screen, "Help", help_col);
  const int exit_row = row_of(screen, "Exit", exit_col);
  ASSERT_GE(help_row, 0) << screen;
  ASSERT_GE(exit_row, 0) << screen;

  // Hovering over a tool highlights its row (the cell colours flip).
  hover_cell(help_col + 1, help_row);
  pause(300);
  std::vector<unsigned char> rgb = screenshot(w, h);
  auto pixel = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
  };
  // The bottom line of the cell after the label is background: lit when
  // the row is highlighted.
  EXPECT_NE(pixel((help_col + 6) * layout.cell_w + 1, cell_y(layout, help_row) + layout.cell_h / 2 - 1), 0);

  // A press on Help runs it: the prompt box asks for a place.
  xdo("click 1");
  pause(500);
  screen = read_cells(screenshot(w, h), w, layout);
  // Then a press on the Exit tool shows its help page.
  hover_cell(exit_col + 1, exit_row);
  xdo("click 1");
  pause(500);
  const std::string help_shown = read_cells(screenshot(w, h), w, layout);
  EXPECT_NE(help_shown, screen);

  // Into the picture pane: picture mode, and the coordinate box follows.
  const int stroke_y = layout.picture_top() + layout.picture_h / 3;
  const int stroke_x0 = layout.picture_left() + layout.picture_w / 3;
  const int stroke_x1 = stroke_x0 + layout.picture_w / 4;
  for (int x = layout.text_w() - 140; x <= stroke_x0; x += 20) {
    move(x, stroke_y);
    pause(15);
  }
  move(stroke_x0, stroke_y);
  pause(300);
  screen = read_cells(screenshot(w, h), w, layout);
  EXPECT_EQ(screen.find("X:      0"), std::string::npos) << screen;  // the box follows the pen

  // A drag paints a stroke with the start-up tool.
  xdo("mousedown 1");
  for (int x = stroke_x0; x <= stroke_x1; x += 5) {
    move(x, stroke_y);
    pause(15);
  }
  xdo("mouseup 1");
  pause(300);

  // Back over the menus: Exit, answered in the prompt box, ends the run.
  for (int x = stroke_x0; x >= 100; x -= 20) {
    move(x, cell_y(layout, exit_row));
    pause(15);
  }
  hover_cell(exit_col + 1, exit_row);
  xdo("click 1");
  pause(500);
  hover_cell(10, 18);
  const std::string before_end = read_cells(screenshot(w, h), w, layout);
  xdo("click 1");
  EXPECT_EQ(wait_exit(10), 0);

  std::ifstream in(dir_ / "dump.txt");
  const std::string dump((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(without_bottom_line(before_end), without_bottom_line(dump));

  // The frame memory file: a 16-byte header, then 512 x 512 pixels, row 0
  // (the bottom) first. The stroke went across the upper part.
  std::ifstream frame(dir_ / "frame.mem", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(frame)), {});
  ASSERT_EQ(bytes.size(), 16u + 512u * 512u * 4u);
  // The pixels painted lie under the pointer's path: the picture points
  // of its ends, within the pen's reach.
  PenMapping whole;
  whole.picture_mode = true;
  const PicturePoint from = picture_point(layout, whole, stroke_x0, stroke_y);
  const PicturePoint to = picture_point(layout, whole, stroke_x1, stroke_y);
  int painted = 0, stray = 0;
  for (std::size_t i = 16; i + 3 < bytes.size(); i += 4) {
    std::uint32_t v;
    std::memcpy(&v, &bytes[i], 4);
    if ((v & 0xFFFFFF) == 0) continue;
    const int n = static_cast<int>((i - 16) / 4), x = n % 512, y = n / 512;
    const bool near = x >= from.x - 12 && x <= to.x + 12 && y >= from.y - 12 && y <= from.y + 12;
    (near ? painted : stray) += 1;
  }
  EXPECT_GT(painted, 50);
  EXPECT_EQ(stray, 0) << "pixels painted away from the pointer";
}

// What a window manager sends when the window's close button is pressed.
void ask_window_to_close(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = std::stoul(window);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
}

// Ctrl-Z takes a stroke back and Ctrl-Shift-Z, typed as a quick chord that
// is let go before the program takes the key, brings it back; closing the
// window then ends the run as Ctrl-X does.
TEST_P(XvfbRun, UndoRedoKeysAndTheCloseButton) {
  start();
  const Layout& layout = layout_;
  int w = 0, h = 0;
  std::string screen;
  int tries = 0;
  do {
    pause(500);
    screen = read_cells(settled_screenshot(w, h, layout), w, layout);
  } while (screen.find("Exit") == std::string::npos && ++tries < 40);
  ASSERT_NE(screen.find("Exit"), std::string::npos) << screen;

  const int stroke_y = layout.picture_top() + layout.picture_h / 3;
  const int stroke_x0 = layout.picture_left() + layout.picture_w / 3;
  const int stroke_x1 = stroke_x0 + layout.picture_w / 4;
  for (int x = layout.text_w() - 140; x <= stroke_x0; x += 20) {
    move(x, stroke_y);
    pause(15);
  }
  move(stroke_x0, stroke_y);
  pause(300);
  xdo("mousedown 1");
  for (int x = stroke_x0; x <= stroke_x1; x += 5) {
    move(x, stroke_y);
    pause(15);
  }
  xdo("mouseup 1");
  pause(300);
  // The pen rests far below the stroke, so that its cursor stays out of
  // the band that is counted.
  move(stroke_x0, layout.picture_top() + layout.picture_h * 5 / 6);
  pause(300);
  // The lit pixels of the picture pane in a band round the stroke.
  auto stroke_pixels = [&](const std::vector<unsigned char>& rgb) {
    int lit = 0;
    for (int y = stroke_y - 10; y <= stroke_y + 10; ++y) {
      for (int x = layout.picture_left(); x < layout.picture_left() + layout.picture_w; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
        lit += rgb[i] + rgb[i + 1] + rgb[i + 2] > 300;
      }
    }
    return lit;
  };
  const int painted = stroke_pixels(settled_screenshot(w, h, layout));
  EXPECT_GT(painted, layout.picture_w / 5);

  struct Seen {
    std::string text;
    int stroke;
  };
  // The keys are typed without a pause between their events, as a tool
  // that types them would: all of a chord's events may come in one go.
  auto press = [&](const std::string& keys) {
    xdo("key --delay 0 --window " + window_ + " " + keys);
    pause(300);
    const std::vector<unsigned char> rgb = settled_screenshot(w, h, layout);
    return Seen{read_cells(rgb, w, layout), stroke_pixels(rgb)};
  };
  Seen seen = press("ctrl+z");
  EXPECT_NE(seen.text.find("Undone: Pen"), std::string::npos) << seen.text;
  EXPECT_EQ(seen.stroke, 0);
  seen = press("ctrl+shift+z");
  EXPECT_NE(seen.text.find("Redone: Pen"), std::string::npos) << seen.text;
  EXPECT_EQ(seen.stroke, painted);
  press("ctrl+z");
  seen = press("ctrl+y");
  EXPECT_NE(seen.text.find("Redone: Pen"), std::string::npos) << seen.text;
  EXPECT_EQ(seen.stroke, painted);

  ask_window_to_close(display_, window_);
  EXPECT_EQ(wait_exit(10), 0);
  // The frame memory was written at the end, with the stroke in it.
  std::ifstream frame(dir_ / "frame.mem", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(frame)), {});
  ASSERT_EQ(bytes.size(), 16u + 512u * 512u * 4u);
  int lit = 0;
  for (std::size_t i = 16; i + 3 < bytes.size(); i += 4) {
    std::uint32_t v;
    std::memcpy(&v, &bytes[i], 4);
    lit += (v & 0xFFFFFF) != 0;
  }
  EXPECT_GT(lit, 50);
}

}  // namespace
}  // namespace pictra::app
