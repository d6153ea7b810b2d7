#include "outline/bitmap_text_tools.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/interaction.hpp"
#include "core/main_loop.hpp"
#include "core/script.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/store.hpp"
#include "input/cursor.hpp"
#include "input/keyboard.hpp"
#include "paint/colour.hpp"
#include "paint/colour_tools.hpp"
#include "paint/pipeline.hpp"
#include "platform/platform.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// Codes read_key_or_pen gives.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyCtrlW = 23;
constexpr int kKeyEsc = 27;
constexpr int kKeyRubOut = 127;
constexpr int kPenPress = 255;
constexpr int kKeyDelete = 256 + 83;  // the Delete key's scan code

// Bytes of a text file with a meaning of their own.
constexpr int kLineFeed = '\n';
constexpr int kCarriageReturn = '\r';
constexpr int kEndOfText = 26;  // Ctrl-Z

// Puts the text colour into pixels with the weight the 2 x 2 block gives,
// through the pipeline begin_bitmap_text set up.
class TextBrush {
 public:
  explicit TextBrush(Context& ctx) : pixels_(ctx.get<Pixels>()), pipeline_(pixels_.pipeline()) {}
  void operator()(int x, int y, int weight) {
    pipeline_.set_transparency_numerator(weight);
    pixels_.put_pixel(x, y);
  }

 private:
  Pixels& pixels_;
  Pipeline& pipeline_;
};

void use_transparent_blend(Pipeline& pipeline) {
  pipeline.set_pipeline(pipeline.requested_test(), op_code::kTransparent);
  pipeline.set_transparency_denominator(100);
}

// A copy of bitmap font 1, so that nothing the tool waits through can take
// the font from under it; "~bittya" when there is none.
std::optional<BitmapFont> text_font(Context& ctx) {
  const BitmapFont* font = ctx.get<BitmapFontSlots>().font(1);
  if (font == nullptr) {
    show_and_wait(ctx, {kBitmapFontFailure});
    return std::nullopt;
  }
  return *font;
}

// "~bittyb" and the press that gives the start point. A press anywhere but
// in the picture ends the tool.
bool start_point(Context& ctx, int& x, int& y) {
  show_unless_playback(ctx, {"~bittyb"});
  wait_release(ctx);
  const int region = read_answer(ctx);
  wait_release(ctx);
  if (region != -1) {
    clear_prompt(ctx);
    return false;
  }
  const PenEvent& pen = pen_event(ctx);
  x = pen.x;
  y = pen.y;
  return true;
}

// The picture behind the line being typed, so that rubbing out a character
// can put the line back as it was before it and draw the rest again.
class LineArea {
 public:
  explicit LineArea(Context& ctx) : ctx_(ctx) {}

  // Saves the rows of a line at baseline y; false when there is no memory
  // for them.
  bool save(const BitmapFont& font, int y) {
    saved_.reset();
    Image& screen = ctx_.get<Pixels>().screen;
    const BitmapLineRows rows = bitmap_line_rows(font, y);
    bottom_ = std::max(rows.bottom, 0);
    const int top = std::min(rows.top, screen.height - 1);
    count_ = top - bottom_ + 1;
    if (count_ <= 0 || !has_pixels(screen)) {
      count_ = 0;
      return true;
    }
    saved_ = ctx_.get<ImageStore>().make(screen.width, count_);
    if (!saved_) return false;
    for (int r = 0; r < count_; ++r) copy_row(screen, bottom_ + r, *saved_, r);
    return true;
  }

  void restore() {
    if (!saved_) return;
    Image& screen = ctx_.get<Pixels>().screen;
    for (int r = 0; r < count_; ++r) copy_row(*saved_, r, screen, bottom_ + r);
  }

 private:
  static void copy_row(Image& from, int from_y, Image& to, int to_y) {
    const int width = std::min<int>(from.width, to.width);
    for (int x = 0; x < width; x += kRunPixels) {
      const int n = std::min(kRunPixels, width - x);
      const std::uint32_t* s = from.locate(x, from_y);
      std::uint32_t* d = to.locate(x, to_y);
      std::copy_n(s, n, d);
    }
  }

  Context& ctx_;
  ImageHandle saved_;
  int bottom_ = 0;
  int count_ = 0;
};

struct TypedChar {
  int code;
  std::uint32_t colour;
};

// Draws the characters of a line from x and returns the pen's x after them.
int draw_line(Context& ctx, const BitmapFont& font, const std::vector<TypedChar>& line, int x, int y) {
  TextBrush brush(ctx);
  std::optional<std::uint32_t> colour;
  for (const TypedChar& c : line) {
    if (colour != c.colour) {
      begin_bitmap_text(ctx, c.colour);
      colour = c.colour;
    }
    x += draw_bitmap_char(font, c.code, x, y, brush);
  }
  return x;
}

}  // namespace

std::string font_directory(Context& ctx) {
  // Pictra's own fonts are in the system directory.
  const std::string& fonts = ctx.get<Settings>().fonts;
  return fonts.empty() ? ctx.get<StartupState>().system_dir : fonts;
}

BitmapLineRows bitmap_line_rows(const BitmapFont& font, int y) {
  const int line = font.line_height();
  int below = line;
  int above = 2 * line - 1;
  for (const BitmapGlyph& g : font.glyphs) {
    if (g.width == 0 || g.height == 0) continue;
    const int top = g.y_offset / 2;
    const int bottom = top - (g.height + 1) / 2 + 1;
    above = std::max(above, top);
    below = std::max(below, -bottom);
  }
  return BitmapLineRows{y - below, y + above};
}

void begin_bitmap_text(Context& ctx, std::uint32_t colour) {
  load_drawing_state(ctx);
  Pipeline& pipeline = ctx.get<Pixels>().pipeline();
  use_transparent_blend(pipeline);
  pipeline.set_write_colour(colour);
}

void stamp_char(Context& ctx, int x, int y) {
  const BitmapFont* font = ctx.get<BitmapFontSlots>().font(1);
  if (font == nullptr) return;
  const int code = ctx.get<StatusLine>().links().size();
  use_transparent_blend(ctx.get<Pixels>().pipeline());
  draw_bitmap_stamp(*font, code, x, y, TextBrush(ctx));
}


void bitmap_tool(Context& ctx) {
  const std::string path = choose_file(ctx, font_directory(ctx), "BMP", "~textma");
  show_unless_playback(ctx, {"~bittye"});
  if (load_bitmap_font(ctx, 1, path) != BitmapFontFault::kNone) {
    show_and_wait(ctx, {kBitmapFontFailure});
    return;
  }
  clear_prompt(ctx);
}

void txtkey_tool(Context& ctx) {
  const std::optional<BitmapFont> font = text_font(ctx);
  if (!font) return;
  int x0 = 0;
  int y = 0;
  if (!start_point(ctx, x0, y)) return;
  LineArea area(ctx);
  if (!area.save(*font, y)) {
    show_and_wait(ctx, {"~mem"});
    return;
  }
  std::vector<int>& text = ctx.get<BitmapTextState>().last_text;
  text.clear();
  std::uint32_t colour = ctx.get<ColourState>().current;
  std::vector<TypedChar> line;
  int x = x0;
  show_unless_playback(ctx, {"~bittyc"});
  for (;;) {
    const int key = read_key_or_pen(ctx);
    if (key == kKeyEsc || key == kPenPress) break;
    if (key == kKeyEnter) {
      y -= bitmap_line_step(*font);
      x = x0;
      line.clear();
      text.push_back(kBitmapTextLineBreak);
      remove_pen_cursor(ctx);
      if (!area.save(*font, y)) {
        show_and_wait(ctx, {"~mem"});
        return;
      }
    } else if (key == kKeyBackspace || key == kKeyRubOut || key == kKeyDelete) {
      // Only the line being typed is saved: at its start there is nothing
      // to rub out.
      if (line.empty()) continue;
      line.pop_back();
      text.pop_back();
      remove_pen_cursor(ctx);
      area.restore();
      x = draw_line(ctx, *font, line, x0, y);
    } else if (key == kKeyCtrlW) {
      colour = pick_colour(ctx, "~textmb");
      show_unless_playback(ctx, {"~bittyc"});
    } else if (key >= ' ' && key < kKeyRubOut) {
      const std::vector<TypedChar> one{{key, colour}};
      remove_pen_cursor(ctx);
      x = draw_line(ctx, *font, one, x, y);
      line.push_back(one.front());
      text.push_back(key);
    }
  }
  clear_prompt(ctx);
}

void lsttext_tool(Context& ctx) {
  const std::vector<int> text = ctx.get<BitmapTextState>().last_text;
  if (text.empty()) {
    show_and_wait(ctx, {"~fontl"});
    return;
  }
  const std::optional<BitmapFont> font = text_font(ctx);
  if (!font) return;
  int x = 0;
  int y = 0;
  if (!start_point(ctx, x, y)) return;
  clear_prompt(ctx);
  remove_pen_cursor(ctx);
  begin_bitmap_text(ctx, ctx.get<ColourState>().current);
  draw_bitmap_text(*font, text, x, y, TextBrush(ctx));
}

void txtfil_tool(Context& ctx) {
  const std::string path = choose_file(ctx, ctx.get<Settings>().files, "TXT", "Select a text file to print");
  platform::File file = ctx.platform.dos.open(path, platform::OpenMode::kRead);
  if (!file) {
    show_and_wait(ctx, {"~bittyd", path});
    return;
  }
  const std::optional<BitmapFont> font = text_font(ctx);
  if (!font) return;
  int x0 = 0;
  int y = 0;
  if (!start_point(ctx, x0, y)) return;
  clear_prompt(ctx);
  remove_pen_cursor(ctx);
  begin_bitmap_text(ctx, ctx.get<ColourState>().current);
  TextBrush brush(ctx);
  // The printed text becomes the last text, as typed text does.
  std::vector<int>& text = ctx.get<BitmapTextState>().last_text;
  text.clear();
  int x = x0;
  for (;;) {
    if (esc_pressed(ctx)) {
      ctx.platform.keyboard.drop_escapes();
      break;
    }
    const int c = file.getc();
    if (c < 0 || c == kEndOfText) break;
    if (c == kCarriageReturn) continue;
    if (c == kLineFeed) {
      x = x0;
      y -= bitmap_line_step(*font);
      text.push_back(kBitmapTextLineBreak);
      continue;
    }
    // Bytes of 128 and above have no glyph; kept out of the text, a 138
    // cannot become a line break.
    if (c >= static_cast<int>(kBitmapFontCodes)) continue;
    x += draw_bitmap_char(*font, c, x, y, brush);
    text.push_back(c);
  }
}

// The `_textm` group: the bitmap text tools. The outline text tools of the
// group join when the outline fonts are built.
const ToolEntry kTextTools[] = {{bitmap_tool, "bitmap"},
                                {txtkey_tool, "txtkey"},
                                {lsttext_tool, "lsttext"},
                                {txtfil_tool, "txtfil"},
                                {nullptr, ""}};

}  // namespace pictra
