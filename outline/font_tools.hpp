// The `_fonts` group's tools: the font libraries (`fntlib`, `kjilib`), the
// text settings (`fntsiz`, `fntang`, `fntspc`, `fntlook`), outline text
// entry from the keyboard or a text file (`fntkey`, `kjikey`, `fntfil`) and
// the last text drawn again (`fntlst`).
//
// Outline text entry reads keys with read_key_or_pen: the pen press (255)
// finishes, since End, as Home, sets the letter back to its plain size;
// Enter breaks the line (and finishes along a form), Esc gives the entry
// up and puts the picture back. Codes 1-23 are the special characters of
// the accent and Alt keys (sys/fonts/codes.txt names them); other extended
// keys, and codes past 126 however they come, add nothing. `kjikey` takes
// each two-byte character as four hexadecimal digits, the space as the
// library's own (257). `fntfil` takes the file's bytes as typed keys: LF
// is Enter, CR and bytes of 128 and above are passed over (a 138 is never
// a line break), Ctrl-Z or the end of the file finishes.
//
// The look panel `fntlook` sets the look settings every outline is painted
// with (outline/render.hpp).
//
// The panel is the prompt text "~fontah": rows 2-6 name the settings and
// carry their values from column 27, row 8 closes it. A press on a row
// changes its value; the typed shadow offset is read as two numbers with a
// comma or blanks between them, one number changing only x. Recording
// writes the six values once the panel closes ("\n*PolyLook %d %d %d %d %d
// %d": outline mode, interior mode, shadow, offset x and y, aliasing);
// playback reads them and shows nothing.
#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "image/store.hpp"
#include "outline/flb.hpp"
#include "outline/text_layout.hpp"
#include "outline/vex.hpp"

namespace pictra {

class Context;

// The typed shadow offset: (x, y), or x alone; nothing when no number
// leads the text.
struct TypedOffset {
  int x = 0;
  std::optional<int> y;
};
std::optional<TypedOffset> parse_shadow_offset(std::string_view typed);

void fntlook(Context& ctx);

// What the outline text tools keep between runs.
struct OutlineTextState {
  OpenFontLibrary font;
  // The files of a two-byte library read so far, by high byte (nothing:
  // the file is missing or damaged). Each is read once.
  std::map<int, std::optional<FlbLibrary>> kji_files;
  TextSettings settings;
  std::vector<TextChar> text;
  bool text_two_byte = false;
  bool text_on_form = false;
  bool have_origin = false;
  TextForm form;
  bool form_exists = false;
};

// A copy of the picture taken with save() and put back with restore(), so
// that a rubbed-out letter, a redraw or a preview leaves nothing behind.
class SavedPicture {
 public:
  explicit SavedPicture(Context& ctx) : ctx_(ctx) {}
  // False when there is no memory for the copy.
  bool save();
  void restore();

 private:
  Context& ctx_;
  ImageHandle copy_;
};

// The open library as a TextFont: a one-byte library, or the files of a
// two-byte library read as their characters ask for them.
class OpenTextFont : public TextFont {
 public:
  explicit OpenTextFont(Context& ctx);
  const FlbLibrary* library_for(int code) override;
  bool two_byte() const override;

 private:
  Context& ctx_;
  OutlineTextState& state_;
};

// The keys of outline text entry that stand for special characters: the
// code a key gives (0 for none). Shift matters for Alt+O and Alt+A.
int special_character(int key, bool shift);
// PgUp and PgDn: the scale numerator x 10 / 9 or x 9 / 10, kept within
// kScaleNumeratorMin .. kScaleNumeratorMax and never stuck at one value.
int scale_up(int numerator);
int scale_down(int numerator);

// Outline text entry: `two_byte` for two-byte characters (kjikey), `file`
// the open text file the characters come from (fntfil), `on_form` for
// text along the form (shptxt). Returns after the post-entry panel.
namespace platform {
class File;
}
void outline_text_entry(Context& ctx, bool two_byte, platform::File* file, bool on_form);
// The spacing panel ("*Spacings" in scripts); the values come back clamped.
void spacing_panel(Context& ctx, TextSpacing& spacing);
// "~fonte1": how vector file positions are taken (lines 4, 5, 6).
VexMapping ask_vex_mapping(Context& ctx);

void fntlib(Context& ctx);
void kjilib(Context& ctx);
void fntsiz(Context& ctx);
void fntang(Context& ctx);
void fntspc(Context& ctx);
void fntkey(Context& ctx);
void kjikey(Context& ctx);
void fntfil(Context& ctx);
void fntlst(Context& ctx);

}  // namespace pictra
