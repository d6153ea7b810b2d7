// Outline text entry and its panels (declared in outline/font_tools.hpp).
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "display/pixels.hpp"
#include "image/buffer_tools.hpp"
#include "image/store.hpp"
#include "input/cursor.hpp"
#include "input/keyboard.hpp"
#include "input/pen.hpp"
#include "outline/bitmap_text_tools.hpp"
#include "outline/font_tools.hpp"
#include "outline/render.hpp"
#include "outline/vex.hpp"
#include "paint/colour.hpp"
#include "platform/dos.hpp"
#include "platform/platform.hpp"
#include "shapes/entry.hpp"
#include "shapes/entry_support.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/format.hpp"
#include "ui/prompt_box.hpp"
#include "config/settings.hpp"
#include "display/status_line_items.hpp"
#include "outline/trig.hpp"
#include "shapes/rubber_band.hpp"

namespace pictra {

namespace {

// Codes read_key_or_pen gives.
constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyCtrlL = 12;
constexpr int kKeyEnter = 13;
constexpr int kKeyCtrlR = 18;
constexpr int kKeyEsc = 27;
constexpr int kKeyRubOut = 127;
// Bytes of 128 and more are dropped when text comes from a file, so a byte 255 there cannot pass
// for a pen press.
constexpr int kPenPress = 255;
// Extended keys are 256 plus their scan code, which keeps them apart from character codes: Home is
// 256 + 71 = 327.
constexpr int kExtended = 256;
constexpr int kKeyHome = kExtended + 71;
constexpr int kKeyUp = kExtended + 72;
constexpr int kKeyPgUp = kExtended + 73;
constexpr int kKeyLeft = kExtended + 75;
constexpr int kKeyRight = kExtended + 77;
constexpr int kKeyEnd = kExtended + 79;
constexpr int kKeyDown = kExtended + 80;
constexpr int kKeyPgDn = kExtended + 81;
constexpr int kKeyCtrlLeft = kExtended + 115;
constexpr int kKeyCtrlRight = kExtended + 116;

// Bytes of a text file with a meaning of their own.
constexpr int kLineFeed = '\n';
constexpr int kCarriageReturn = '\r';
// Ctrl+Z, the old DOS mark for the end of a text file.
constexpr int kEndOfText = 26;

constexpr int kPromptRegion = 7;
constexpr int kValueColumn = kPromptLeft + 26;
// Both end columns belong to the field, hence the + 1.
constexpr int kValueWidth = kPromptRight - kValueColumn + 1;
constexpr int kTypedSpacing = 20;
constexpr int kShiftBits = 3;  // either shift key

// What one text entry works with, handed to the panels as a whole. The state is a reference into
// the context, so text and settings outlive the entry, while the opened font and the saved picture
// go with it.
struct Entry {
  Context& ctx;
  OutlineTextState& state;
  OpenTextFont font;
  SavedPicture picture;
  bool on_form;
  bool two_byte;

  Entry(Context& c, bool form, bool kji)
      : ctx(c), state(c.get<OutlineTextState>()), font(c), picture(c), on_form(form), two_byte(kji) {}

  const TextForm* form() const { return on_form ? &state.form : nullptr; }
  void lay_out() {
    // The layout takes its settings from the shared state, so the form flag has to be copied there
    // first.
    state.settings.on_form = on_form;
    lay_out_text(state.text, font, state.settings);
  }
  void draw(std::size_t from) {
    remove_pen_cursor(ctx);
    draw_text(ctx, state.text, from, state.text.size(), font, state.settings, form());
  }
  // Text is painted straight onto the picture, so a change means putting the clean picture back,
  // laying the text out again, since characters may have moved, and drawing from the first
  // character.
  void redraw() {
    picture.restore();
    lay_out();
    draw(0);
  }
};

// The sizes, aspect and colours the text takes at the start of an entry.
void take_aspect(Context& ctx, TextSettings& s) {
  const entry::Aspect a = entry::aspect(ctx);
  s.aspect_x = a.x;
  s.aspect_y = a.y;
}

// "~fonth": the block's outline follows the pen; a press in the picture
// places the text's origin (the block's top left corner) there, a press
// on line 7 keeps the last origin.
void place_block(Context& ctx, OutlineTextState& state) {
  ShapeState& shapes = ctx.get<ShapeState>();
  const int h = std::max(state.settings.vertical, 1);
  // The guide is four text heights wide, corrected for the pixel aspect: at height 40 and 17 : 20
  // it is 4 * 40 * 17 / 20 = 136 pixels by 40.
  const int w = std::max(4 * state.settings.vertical * state.settings.aspect_x / std::max(state.settings.aspect_y, 1), 1);
  auto band = [&shapes, w, h](Context& c, Point p) {
    std::vector<Point> points;
    // With y growing upwards, p is the top left corner. The - 1 and + 1 make the edges inclusive,
    // so the box is exactly w by h pixels.
    add_rectangle(points, p.x, p.y - h + 1, p.x + w - 1, p.y);
    shapes.band.show(c, std::move(points), kGuideGrey);
  };
  entry::Actions actions(ctx, [&shapes](Context& c) { shapes.band.erase(c); });
  actions.motion([&](Context& c) { band(c, entry::pen_point(c)); });
  entry::message(ctx, {"~fonth"});
  // Shows the guide at once, without waiting for the pen to move.
  band(ctx, entry::pen_point(ctx));
  for (;;) {
    const int region = entry::press(ctx);
    if (region == entry::kPad) {
      const Point p = entry::press_point(ctx);
      state.settings.origin_x = p.x;
      state.settings.origin_y = p.y;
      state.have_origin = true;
      break;
    }
    if (region == kPromptRegion && entry::press_line(ctx) == 7 && state.have_origin) break;
  }
  // The guide must be gone on return, because outline_text_entry saves the picture next and would
  // otherwise put the guide back with each redraw.
  shapes.band.erase(ctx);
  entry::done(ctx);
}

// ---- The spacing panel ----

void show_spacing(Context& ctx, const TextSpacing& sp) {
  const std::string values[5] = {
      prompt_format(ctx, "~qfonti", "%4d (N = 100)", {sp.letter}),
      prompt_format(ctx, "~qfonti", "%4d (N = 100)", {sp.space}),
      prompt_format(ctx, "~qfontj", "%4d (M = 100)", {sp.double_space}),
      format_text("%3d%%", "", {sp.line}),
      format_text("%3d%%", "", {sp.paragraph}),
  };
  // Value i stands on prompt line i + 2. The field is blanked first, so that a shorter number
  // leaves no digits of a longer one behind.
  for (int i = 0; i < 5; ++i) {
    set_text_cursor(ctx, kValueColumn, prompt_screen_row(i + 2));
    write_text(ctx, std::string(kValueWidth, ' '));
    set_text_cursor(ctx, kValueColumn, prompt_screen_row(i + 2));
    write_text(ctx, literal_text(values[i]));
  }
}

// Leaves the prompt area as it was found, also when unwound.
class SpacingPrompt {
 public:
  explicit SpacingPrompt(Context& ctx) : ctx_(ctx) {}
  ~SpacingPrompt() { clear_prompt(ctx_); }
  SpacingPrompt(const SpacingPrompt&) = delete;
  SpacingPrompt& operator=(const SpacingPrompt&) = delete;

 private:
  Context& ctx_;
};

// Gives the values numbers in the order shared by the panel, the script tag and kSpacingRanges.
// The index must be 0 to 4, as it is not checked.
int& spacing_value(TextSpacing& sp, int index) {
  int* values[5] = {&sp.letter, &sp.space, &sp.double_space, &sp.line, &sp.paragraph};
  return *values[index];
}

}  // namespace

// Without a picture there is nothing to keep, and that counts as success. False means that the
// copy could not be allocated.
bool SavedPicture::save() {
  Image& screen = ctx_.get<Pixels>().screen;
  if (!has_pixels(screen)) return true;
  copy_ = ctx_.get<ImageStore>().make(screen.width, screen.height);
  if (!copy_) return false;
  plain_copy_whole(ctx_.get<Pixels>(), screen, *copy_);
  load_drawing_state(ctx_);
  return true;
}

// The copy is kept, so one save serves any number of restores. With nothing saved this does
// nothing.
void SavedPicture::restore() {
  if (!copy_) return;
  remove_pen_cursor(ctx_);
  plain_copy_whole(ctx_.get<Pixels>(), *copy_, ctx_.get<Pixels>().screen);
  load_drawing_state(ctx_);
}

void spacing_panel(Context& ctx, TextSpacing& sp) {
  if (script_mode(ctx) == kPlayback) {
    if (next_tag(ctx) != "*Spacings") script_error(ctx);
    // Reading into a separate object leaves sp untouched until all five numbers have been read;
    // they are then clamped like typed ones.
    TextSpacing played;
    for (int i = 0; i < 5; ++i) spacing_value(played, i) = read_tag_int(ctx);
    sp = clamp_spacing(played);
    return;
  }
  sp = clamp_spacing(sp);
  {
    SpacingPrompt keep(ctx);
    show(ctx, {"~fontag"});
    show_spacing(ctx, sp);
    wait_release(ctx);
    for (;;) {
      const int region = wait_hit(ctx);
      const int n = pen_event(ctx).item;
      wait_release(ctx);
      if (region != kPromptRegion) continue;
      if (n == 8) break;
      if (n < 2 || n > 6) continue;
      set_text_cursor(ctx, kValueColumn, prompt_screen_row(n));
      write_text(ctx, std::string(kValueWidth, ' '));
      set_text_cursor(ctx, kValueColumn, prompt_screen_row(n));
      const std::string typed = type_line(ctx, kTypedSpacing);
      int value = 0;
      // Empty or non-numeric typing keeps the old value. A number outside the range moves to the
      // nearer limit.
      if (std::sscanf(typed.c_str(), "%d", &value) == 1) {
        const SpacingRange r = kSpacingRanges[n - 2];
        spacing_value(sp, n - 2) = std::clamp(value, r.low, r.high);
      }
      // Writes the stored values back, which also replaces the typed text by what was really
      // accepted.
      show_spacing(ctx, sp);
    }
  }
  if (script_mode(ctx) == kRecording) {
    record_printf(ctx, "\n%s %d %d %d %d %d", "*Spacings", sp.letter, sp.space, sp.double_space, sp.line,
                  sp.paragraph);
  }
}

namespace {

// ---- Text to a vector file ----

void write_text_to_vector_file(Entry& e) {
  Context& ctx = e.ctx;
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "VEX", "~fontaj");
  platform::Dos& dos = ctx.platform.dos;
  // Opening for reading serves as the test for an existing file, and the question is asked just in
  // that case.
  if (dos.open(path, platform::OpenMode::kRead) && !ask_overwrite(ctx, "~vech")) return;
  VexFrame frame;
  frame.mapping = ask_vex_mapping(ctx);
  const Image& screen = ctx.get<Pixels>().screen;
  // At least 1 by 1, so that the frame has a usable size even when there is no picture.
  frame.width = std::max<int>(screen.width, 1);
  frame.height = std::max<int>(screen.height, 1);
  // The text's origin is the reference point that the vector record is written against.
  frame.reference_x = e.state.settings.origin_x;
  frame.reference_y = e.state.settings.origin_y;
  show_unless_playback(ctx, {"~vecc"});
  std::vector<std::uint8_t> bytes;
  {
    OutlineRenderState& render = ctx.get<OutlineRenderState>();
    RecordStore& store = ctx.get<RecordStore>();
    // Takes the hook out again however this block is left. The hook refers to local variables
    // here, so it must not stay set after the function returns.
    struct CaptureOn {
      OutlineRenderState& r;
      ~CaptureOn() { r.capture = nullptr; }
    } on{render};
    render.capture = [&](const CapturedPolygon& p) {
      PolygonHeader* h = store.new_polygon(p.colour);
      if (h == nullptr) return;
      for (const auto& contour : p.contours) {
        Contour* k = store.new_contour(*h);
        if (k == nullptr) break;
        for (auto [x, y] : contour) store.append_point(*k, x, y);
      }
      write_vex_record(*h, frame, bytes);
      store.free_polygon(h);
    };
    e.lay_out();
    draw_text(ctx, e.state.text, 0, e.state.text.size(), e.font, e.state.settings, e.form());
  }
  platform::SaveFile out(dos, path);
  // The steps stop at the first failure, so commit is reached only after a successful write.
  if (!out || !out.file().write(bytes.data(), bytes.size()) || !out.commit()) {
    show_and_wait(ctx, {"~write"});
    return;
  }
  clear_prompt(ctx);
}

// ---- The adjust panel and its parts ----

void fit_into_box(Entry& e) {
  Context& ctx = e.ctx;
  TextSettings& s = e.state.settings;
  // The block's box as it stands, for the rotated box entry to start from.
  TextSettings plain = s;
  // Measured without the current fit, so w and h are the natural size and remain the denominators.
  // Repeated fits therefore do not pile up: a block 200 wide fitted to 300 keeps 300/200, and a
  // later fit to 150 gives 150/200.
  plain.fit_x_num = plain.fit_x_den = plain.fit_y_num = plain.fit_y_den = 1;
  const TextExtent ext = text_extent(e.state.text, e.font, plain);
  // The extent is in eighths of a pixel, and the box is in whole pixels.
  const int w = std::max(ext.width / 8, 1);
  const int h = std::max(ext.height / 8, 1);
  ShapeState& shapes = ctx.get<ShapeState>();
  RotatedBox b;
  b.width = scale(w, s.fit_x_num, s.fit_x_den);
  b.height = scale(h, s.fit_y_num, s.fit_y_den);
  b.angle = s.baseline_angle;
  b.sine = isin_degrees(b.angle);
  // The cosine is taken from the sine function as sin(90 - angle), with 32000 standing for 1.
  b.cosine = isin_degrees(90 - b.angle);
  // P3, the top left corner, is the origin; P0 lies the height below it.
  const Point p3{s.origin_x, s.origin_y};
  // The height vector, with the aspect applied to x alone. At angle 0 and height 40 it is (0,
  // -40), straight down; a width of 200 at 17 : 20 then gives (170, 0) across.
  const Point down{scale(scale(b.height, b.sine, 32000), s.aspect_x, s.aspect_y), -scale(b.height, b.cosine, 32000)};
  const Point across{scale(scale(b.width, b.cosine, 32000), s.aspect_x, s.aspect_y), scale(b.width, b.sine, 32000)};
  b.p[3] = p3;
  b.p[0] = {p3.x + down.x, p3.y + down.y};
  b.p[1] = {b.p[0].x + across.x, b.p[0].y + across.y};
  b.p[2] = {p3.x + across.x, p3.y + across.y};
  // The box has to be in the shared state and marked current before the entry is called, because
  // it starts from there.
  shapes.rotated = b;
  shapes.rotated_current = true;
  const RotatedBox got = enter_rotated_box(ctx);
  s.baseline_angle = got.angle;
  // At least 1, so that a box closed to nothing does not scale the text to zero.
  s.fit_x_num = std::max(got.width, 1);
  s.fit_x_den = w;
  s.fit_y_num = std::max(got.height, 1);
  s.fit_y_den = h;
  s.origin_x = got.p[3].x;
  s.origin_y = got.p[3].y;
  e.redraw();
}

void recolour(Entry& e) {
  Context& ctx = e.ctx;
  for (;;) {
    show_unless_playback(ctx, {"~fonte9"});
    wait_release(ctx);
    const int region = read_answer(ctx);
    wait_release(ctx);
    const PenEvent& pen = pen_event(ctx);
    // Read after each answer, so a colour chosen while the panel was up is the one applied.
    const std::uint32_t colour = ctx.get<ColourState>().current;
    if (region == -1) {
      // The letter whose origin lies nearest the press.
      std::size_t best = e.state.text.size();
      std::int64_t best_d = INT64_MAX;
      for (std::size_t i = 0; i < e.state.text.size(); ++i) {
        const std::optional<PlacedGlyph> g = place_glyph(&ctx, e.state.text[i], e.font, e.state.settings, e.form());
        if (!g) continue;
        const std::int64_t dx = g->xlate_x - pen.x;
        // Distance is measured to half the text height above the letter's origin, so a press on
        // the body of a letter picks it more reliably than one measured to its foot. On a tie the
        // earlier letter wins.
        const std::int64_t dy = g->xlate_y + e.state.settings.vertical / 2 - pen.y;
        if (dx * dx + dy * dy < best_d) {
          best_d = dx * dx + dy * dy;
          best = i;
        }
      }
      // best still equals the size when no character could be placed, as with empty text, and the
      // press then changes nothing.
      if (best < e.state.text.size()) {
        e.state.text[best].colour = colour;
        e.redraw();
      }
    } else if (region == kPromptRegion && pen.item == 6) {
      for (TextChar& c : e.state.text) c.colour = colour;
      e.redraw();
    } else if (region == kPromptRegion && pen.item == 8) {
      break;
    }
  }
  clear_prompt(e.ctx);
}

void justify(Entry& e) {
  Context& ctx = e.ctx;
  for (;;) {
    show_unless_playback(ctx, {"~fonte11"});
    wait_release(ctx);
    const int region = read_answer(ctx);
    wait_release(ctx);
    if (region != kPromptRegion) continue;
    const int n = pen_event(ctx).item;
    if (n == 0) {
      // No redraw here: the panel comes up again, and the redraw at the end shows this change
      // together with the new justification.
      e.state.settings.subpixel = !e.state.settings.subpixel;
      continue;
    }
    if (n < 3 || n > 5) continue;
    e.state.settings.justify = static_cast<Justify>(n - 3);
    break;
  }
  clear_prompt(ctx);
  e.redraw();
}

// Shows a panel and waits for one of its lines: the line pressed, or -1
// when the panel ends (a press in the picture, or line 8). Presses
// elsewhere show it again.
int panel_line(Context& ctx, std::string_view code) {
  for (;;) {
    show_unless_playback(ctx, {code});
    wait_release(ctx);
    const int region = read_answer(ctx);
    wait_release(ctx);
    if (region == -1) return -1;
    if (region != kPromptRegion) continue;
    const int n = pen_event(ctx).item;
    return n == 8 ? -1 : n;
  }
}

void adjust_panel(Entry& e) {
  Context& ctx = e.ctx;
  for (int n; (n = panel_line(ctx, e.on_form ? "~fonte4" : "~fontaf")) >= 0;) {
    switch (n) {
      case 0:
        e.state.settings.subpixel = !e.state.settings.subpixel;
        e.redraw();
        break;
      case 2:
        // Text on a form follows the form and has no free box, so this line does nothing there.
        if (!e.on_form) fit_into_box(e);
        break;
      case 3:
        spacing_panel(ctx, e.state.settings.spacing);
        e.redraw();
        break;
      case 4: {
        // Keeps the old look for comparison, so that leaving the look panel without a change costs
        // no redraw.
        const PolyLook before = ctx.get<OutlineRenderState>().look;
        fntlook(ctx);
        if (!(ctx.get<OutlineRenderState>().look == before)) e.redraw();
        break;
      }
      case 5: recolour(e); break;
      case 6: justify(e); break;
      default: break;
    }
  }
  clear_prompt(ctx);
}

// "~fonte10": what to do with the text once it is typed.
void post_entry_panel(Entry& e) {
  Context& ctx = e.ctx;
  for (int n; (n = panel_line(ctx, "~fonte10")) >= 0;) {
    switch (n) {
      case 0:
        e.state.settings.subpixel = !e.state.settings.subpixel;
        e.redraw();
        break;
      case 3: write_text_to_vector_file(e); break;
      case 4: adjust_panel(e); break;
      case 5: e.redraw(); break;
      default: break;
    }
  }
  clear_prompt(ctx);
}

int hex_digit(int key) {
  if (key >= '0' && key <= '9') return key - '0';
  if (key >= 'a' && key <= 'f') return key - 'a' + 10;
  if (key >= 'A' && key <= 'F') return key - 'A' + 10;
  return -1;
}

}  // namespace

VexMapping ask_vex_mapping(Context& ctx) {
  for (;;) {
    show_unless_playback(ctx, {"~fonte1"});
    wait_release(ctx);
    const int region = read_answer(ctx);
    wait_release(ctx);
    if (region != kPromptRegion) continue;
    const int n = pen_event(ctx).item;
    if (n == 4) return VexMapping::kScale;
    if (n == 5) return VexMapping::kOffset;
    if (n == 6) return VexMapping::kAsIs;
  }
}

// Turns a key into the code of a special letter, or 0 when the key has none, which lets the caller
// treat it as ordinary. Shift changes the result for Alt+O and Alt+A alone. Alt+1, scan code 120,
// gives 13, and Alt+0, scan code 129, gives 22.
int special_character(int key, bool shift) {
  switch (key) {
    case '`': return 4;
    case '~': return 5;
    case '|': return 11;
    case kExtended + 16: return 11;  // Alt+Q
    case kExtended + 18: return 12;  // Alt+E
    case kExtended + 21: return 23;  // Alt+Y
    case kExtended + 25: return 1;   // Alt+P
    case kExtended + 31: return 10;  // Alt+S
    case kExtended + 46: return 2;   // Alt+C
    case kExtended + 50: return 3;   // Alt+M
    case kExtended + 24: return shift ? 9 : 7;  // Alt+O
    case kExtended + 30: return shift ? 8 : 6;  // Alt+A
    default: break;
  }
  // Alt+1 .. Alt+0 have the scan codes 120 .. 129.
  if (key >= kExtended + 120 && key <= kExtended + 129) return 13 + key - (kExtended + 120);
  return 0;
}

// Grows by a ninth in integers: 100 becomes 111. For 3 the division gives 3 again, so the extra
// step makes it 4.
int scale_up(int numerator) {
  const int n = std::clamp(numerator, kScaleNumeratorMin, kScaleNumeratorMax);
  // At least one step, so that a small numerator does not stay put.
  return std::min(std::max(n * 10 / 9, n + 1), kScaleNumeratorMax);
}

// Shrinks by a tenth: 100 becomes 90. It does not exactly undo scale_up, since 111 goes down to
// 99.
int scale_down(int numerator) {
  const int n = std::clamp(numerator, kScaleNumeratorMin, kScaleNumeratorMax);
  return std::max(std::min(n * 9 / 10, n - 1), kScaleNumeratorMin);
}

// Places the block, saves the picture, then collects characters from the file or the keyboard and
// draws as it goes. Ending normally keeps the text and opens the panel for what to do with it. The
// result stays in OutlineTextState, where the previous text is dropped at the start.
void outline_text_entry(Context& ctx, bool two_byte, platform::File* file, bool on_form) {
  OutlineTextState& state = ctx.get<OutlineTextState>();
  if (!state.font.library) {
    show_and_wait(ctx, {"~fonta"});
    return;
  }
  Entry e(ctx, on_form, two_byte);
  take_aspect(ctx, state.settings);
  state.text.clear();
  state.text_two_byte = two_byte;
  state.text_on_form = on_form;
  if (!on_form) place_block(ctx, state);
  if (!e.picture.save()) {
    show_and_wait(ctx, {"~fontg"});
    return;
  }
  // Given up (Esc, or an escape that unwinds through the typing): the
  // picture is put back and the text dropped.
  struct GiveUp {
    Entry& e;
    bool keep = false;
    ~GiveUp() {
      if (keep) return;
      e.picture.restore();
      e.state.text.clear();
    }
  } give_up{e};
  const char* message = two_byte ? (on_form ? "~fonte6" : "~fonte5") : (on_form ? "~fonte3" : "~fonte2");
  show_unless_playback(ctx, {message});
  TextChar next;  // what a new character inherits
  next.italic = state.settings.italic;
  int hex = 0;
  int hex_digits = 0;
  // Null for empty text and straight after a line break; a change then affects just the characters
  // still to come.
  auto current = [&]() -> TextChar* {
    if (state.text.empty() || state.text.back().code == kTextLineBreak) return nullptr;
    return &state.text.back();
  };
  // A change of the current character (and of what the next inherits).
  auto change = [&](auto&& f) {
    f(next);
    if (TextChar* c = current()) {
      f(*c);
      e.redraw();
    }
  };
  auto add = [&](int code) {
    // A two-byte code without a library is refused before it enters the text. The space is exempt,
    // and the typing message is put back afterwards.
    if (two_byte && code != kKjiSpace && e.font.library_for(code) == nullptr) {
      show_and_wait(ctx, {"~qfonta"});
      show_unless_playback(ctx, {message});
      return;
    }
    TextChar c = next;
    c.code = code;
    c.x_adjust = 0;
    c.colour = ctx.get<ColourState>().current;
    state.text.push_back(c);
    // Left-justified text does not move when a character is added, so drawing the new one is
    // enough. With the other settings the whole line shifts and must be redrawn.
    if (state.settings.justify == Justify::kLeft) {
      e.lay_out();
      e.draw(state.text.size() - 1);
    } else {
      e.redraw();
    }
  };
  bool finished = false;
  for (;;) {
    int key = 0;
    if (file != nullptr) {
      // Esc while reading a file stops the reading but keeps what has arrived, unlike a typed Esc,
      // which drops the text. The pending escapes are discarded so that the panel that follows
      // does not see them.
      if (esc_pressed(ctx)) {
        ctx.platform.keyboard.drop_escapes();
        finished = true;
        break;
      }
      const int c = file->getc();
      if (c < 0 || c == kEndOfText) {
        finished = true;
        break;
      }
      // Skipping the carriage return makes a CR LF pair one line break. The remaining bytes go
      // through the same handling as typed keys, so a tab in the file switches italic.
      if (c == kCarriageReturn || c >= 128 || c == kKeyEsc) continue;
      key = c == kLineFeed ? kKeyEnter : c;
    } else {
      key = read_key_or_pen(ctx);
    }
    if (key == kPenPress) {
      finished = true;
      break;
    }
    if (key == kKeyEsc) break;
    // A form ends at the first Enter, or at the first line feed of a file. Free text takes a line
    // break, which needs a new layout but no drawing.
    if (key == kKeyEnter) {
      if (on_form) {
        finished = true;
        break;
      }
      TextChar c = next;
      c.code = kTextLineBreak;
      state.text.push_back(c);
      e.lay_out();
      continue;
    }
    // Removes a line break just like a character. A full redraw is needed because the removed
    // letter is already painted.
    if (key == kKeyBackspace || key == kKeyRubOut) {
      if (state.text.empty()) continue;
      state.text.pop_back();
      e.redraw();
      continue;
    }
    switch (key) {
      // Affects just the characters that follow, and is stored so that the next entry starts the
      // same way.
      case kKeyTab: next.italic = !next.italic; state.settings.italic = next.italic; continue;
      case kKeyCtrlR: change([](TextChar& c) { c.angle -= 1; }); continue;
      case kKeyCtrlL: change([](TextChar& c) { c.angle += 1; }); continue;
      case kKeyUp: change([](TextChar& c) { c.y_adjust += 8; }); continue;
      case kKeyDown: change([](TextChar& c) { c.y_adjust -= 8; }); continue;
      // The steps count in units of kScaleOne, so the denominator is set along with the numerator.
      case kKeyPgUp: change([](TextChar& c) { c.scale_num = scale_up(c.scale_num); c.scale_den = kScaleOne; }); continue;
      case kKeyPgDn: change([](TextChar& c) { c.scale_num = scale_down(c.scale_num); c.scale_den = kScaleOne; }); continue;
      case kKeyHome:
      case kKeyEnd:
        // Puts size, position and angle back to normal, for the current character and the
        // following ones; italic and colour stay.
        change([](TextChar& c) {
          c.scale_num = c.scale_den = kScaleOne;
          c.x_adjust = c.y_adjust = 0;
          c.angle = 0;
        });
        continue;
      default: break;
    }
    // The x adjustment belongs to the current character alone.
    const int dx = key == kKeyLeft ? -8 : key == kKeyRight ? 8 : key == kKeyCtrlLeft ? -1 : key == kKeyCtrlRight ? 1 : 0;
    if (dx != 0) {
      if (TextChar* c = current()) {
        c->x_adjust += dx;
        e.redraw();
      }
      continue;
    }
    if (two_byte) {
      // Two-byte characters are typed as four hexadecimal digits; the space
      // is the library's own.
      if (key == ' ') {
        hex_digits = 0;
        add(kKjiSpace);
        continue;
      }
      const int d = hex_digit(key);
      if (d < 0) continue;
      // Digits collect from the left: typing 3, 0, 2, 1 at the start gives 0x3021, which is added
      // at the fourth digit. Keys that are not hexadecimal digits are ignored.
      hex = hex * 16 + d;
      if (++hex_digits == 4) {
        const int code = hex;
        hex = hex_digits = 0;
        add(code);
      }
      continue;
    }
    // Shift matters only to Alt+O and Alt+A; it is read (and recorded) for those.
    const bool shifted = (key == kExtended + 24 || key == kExtended + 30) && (read_shift(ctx) & kShiftBits) != 0;
    const int special = special_character(key, shifted);
    if (special != 0) {
      add(special);
      continue;
    }
    // Other extended keys, and codes past 126 however they came, add nothing.
    if (key >= ' ' && key < kKeyRubOut) add(key);
  }
  clear_prompt(ctx);
  // Returning here leaves keep false, so the picture is restored and the text dropped.
  if (!finished) return;
  // Set before the panel opens, so that an escape out of the panel leaves the finished text in
  // place.
  give_up.keep = true;
  e.lay_out();
  post_entry_panel(e);
}

}  // namespace pictra
