/*
 * Draws the tool and mode areas of the text screen and stores the values that some items own. An
 * item function finds the StatusLine in the context, so one has to be registered there first; it
 * then stores its value through StatusLinks, builds its text from labels cached in the StatusLine,
 * and hands it to put_item or put_figure. Those clear the row and write through StatusText, cut at
 * the area's edge. The redraw functions read the values back from StatusLinks and run the same
 * item functions again.
 */
#include "display/status_line.hpp"

#include "config/settings.hpp"
#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "image/buffers.hpp"
#include "image/store.hpp"
#include "paint/pipeline.hpp"
#include "ui/format.hpp"
#include "ui/messages.hpp"
#include "ui/prompt_box.hpp"
#include "paint/palette.hpp"

namespace pictra {

namespace {

constexpr std::uint32_t kMaskBit = PixelLayout::mask_bit;
constexpr std::uint8_t kBlankAttribute = 7;

// Indexed by the numeric value of ColourSpace, as is the array below, so the order has to follow
// that enum; otherwise figures of one space would appear under another's letters.
const char* const kReadoutCodes[3] = {"~qstatak", "~qstatal", "~qstatam"};
const char* const kReadoutDefaults[3] = {"R:%3d G:%3d B:%3d", "H:%3d S:%3d V:%3d", "C:%3d M:%3d Y:%3d"};
// Indexed by a script state already brought into 0-2. Each default is six characters long, the
// length show_script_state cuts these labels to.
const char* const kScriptStateCodes[3] = {"~qstataa", "~qstatab", "~qstatac"};
const char* const kScriptStateDefaults[3] = {"OFF   ", "RECORD", "PLAY  "};

StatusLine& line(Context& ctx) { return ctx.get<StatusLine>(); }

// The message layer itself: prompt.err's first lines (a missing one is
// empty, so the item's built-in text or no label shows, and the status
// line never stops the program for a label), the safe formatter and the
// text writer. The text cursor is put back after each write, so an item
// shown while a line is being typed leaves the typing where it was.
class MessageText final : public StatusText {
 public:
  explicit MessageText(Context& ctx) : ctx_(ctx) {}
  std::string label(std::string_view code) override { return prompt_first_line(ctx_, code).value_or(""); }
  std::optional<std::string> format(std::string_view format, std::span<const long long> values) override {
    return format_integers(format, values);
  }
  void write(int column, int row, std::string_view text) override {
    platform::TextScreen& screen = ctx_.platform.screen;
    // The position is read before set_text_cursor moves it. The restore hands the screen back the
    // same two figures it reported, so it does not go through set_text_cursor.
    const int col = screen.cursor_col();
    const int at_row = screen.cursor_row();
    set_text_cursor(ctx_, column, row);
    write_text(ctx_, text);
    screen.set_cursor(col, at_row);
  }

 private:
  Context& ctx_;
};

// Offset 0 is the lowest row of the areas and kStatusRows - 1 the top one, since rows count up
// from the bottom of the screen.
int screen_row(int offset) { return kStatusBaseRow + offset; }

// Both edge columns belong to the area: with left 21 and right 38 the loop blanks 18 cells. It
// writes the cells directly, without the StatusText layer.
void clear_item(Context& ctx, StatusArea area, int offset) {
  platform::TextScreen& screen = ctx.platform.screen;
  for (int col = area.left; col <= area.right; ++col) {
    screen.put(col, screen_row(offset), ' ', kBlankAttribute);
  }
}

// Writes a text from `column`, cut at the area's right edge.
void put_text(Context& ctx, StatusArea area, int column, int offset, std::string_view text) {
  // The width that remains counts the starting column too: in an area ending at column 38, a text
  // started at 30 keeps 38 - 30 + 1 = 9 columns. Colour escapes take none of them. A start beyond
  // the edge writes nothing.
  StatusText* writer = line(ctx).text();
  if (writer == nullptr || column > area.right) return;
  writer->write(column, screen_row(offset), clip_to_columns(text, area.right - column + 1));
}

// An item of one text at the area's left column, on its cleared row.
void put_item(Context& ctx, StatusArea area, int offset, std::string_view text) {
  // Clearing has to come first: it removes the tail of a longer earlier text, and done afterwards
  // it would erase the new one.
  clear_item(ctx, area, offset);
  put_text(ctx, area, area.left, offset, text);
}

// An item of a label used as the format of one figure. A label that is no
// format for it leaves the figure alone.
void put_figure(Context& ctx, StatusArea area, int offset, std::string_view label, std::int64_t value) {
  // Without a text layer the row keeps what it had, because the return comes before the clearing
  // in put_item. Otherwise there are two steps down to the bare number: when the label is no
  // format for one integer, and when the formatted text is wider than the area.
  StatusText* text = line(ctx).text();
  if (text == nullptr) return;
  const long long values[1] = {value};
  const std::string shown = text->format(label, values).value_or(std::to_string(value));
  put_item(ctx, area, offset, fit_figure(shown, value, area.columns()));
}

// Writes the label first and the mode's name over it from kModeNameColumn, so the name wins where
// they meet. A code that the table does not hold leaves the label standing alone on the cleared
// row.
void show_mode_item(Context& ctx, ModeKind kind, int code) {
  StatusLine& status = line(ctx);
  const int row = mode_item_row(kind);
  clear_item(ctx, kModeArea, row);
  put_text(ctx, kModeArea, kModeArea.left, row, status.label(mode_item_code(kind), 14));
  if (const ModeEntry* entry = find_mode(status.modes(kind), code)) {
    put_text(ctx, kModeArea, kModeNameColumn, row, entry->name);
  }
}

}  // namespace

void StatusLinks::palette_readout(std::uint32_t colour, std::array<bool, 3> bars) {
  draw_palette_readout(ctx_, colour, bars);
}

void StatusLinks::palette_swatch(ColourSlot slot, std::uint32_t colour) { draw_palette_swatch(ctx_, slot, colour); }

// With no current tool the name is empty, and show_tool then shows its label only.
std::string StatusLinks::tool_name() {
  const ToolRecord* tool = current_tool(ctx_);
  return tool != nullptr ? tool->name : std::string();
}

int StatusLinks::mask_mode() { return ctx_.get<Settings>().test; }
void StatusLinks::store_mask_mode(int code) { ctx_.get<Settings>().test = code; }
int StatusLinks::draw_mode() { return ctx_.get<Settings>().draw; }
void StatusLinks::store_draw_mode(int code) { ctx_.get<Settings>().draw = code; }
int StatusLinks::move_mode() { return ctx_.get<Settings>().move; }
void StatusLinks::store_move_mode(int code) { ctx_.get<Settings>().move = code; }
int StatusLinks::transparency() { return ctx_.get<Settings>().xpar; }
void StatusLinks::store_transparency(int percent) { ctx_.get<Settings>().xpar = percent; }
int StatusLinks::depth() { return ctx_.get<Settings>().depth; }

// The setting and the pipeline's tolerance change together here. Writing Settings::depth directly
// would show the new depth without telling the pipeline of it.
void StatusLinks::store_depth(int depth) {
  ctx_.get<Settings>().depth = depth;
  ctx_.get<Pipeline>().set_tolerance(depth);
}

// Kept in two places: the member answers mask_reference(), which current_mode_settings reads, and
// the pipeline is given the same colour.
void StatusLinks::store_mask_reference(std::uint32_t colour) {
  mask_reference_ = colour;
  ctx_.get<Pipeline>().set_reference_colour(colour);
}

int StatusLinks::script_mode() { return ctx_.get<ScriptState>().mode; }
// Straight into the script state: the script layer's own setter shows the
// mode on the status line, which would come back here.
void StatusLinks::store_script_mode(int mode) { ctx_.get<ScriptState>().mode = normal_script_state(mode); }

// Any nonzero setting reads as on, while storing writes back only 1 or 0.
bool StatusLinks::percent() { return ctx_.get<Settings>().prcnt != 0; }
void StatusLinks::store_percent(bool on) { ctx_.get<Settings>().prcnt = on ? 1 : 0; }
std::string StatusLinks::path() { return ctx_.get<Settings>().files; }
void StatusLinks::store_path(std::string path) { ctx_.get<Settings>().files = std::move(path); }
std::string StatusLinks::file_name() { return ctx_.get<Settings>().name; }
void StatusLinks::store_file_name(std::string name) { ctx_.get<Settings>().name = std::move(name); }

int StatusLinks::buffer_number() { return ctx_.get<Buffers>().shown_number(); }

std::int64_t StatusLinks::free_disk(std::string_view path) { return ctx_.platform.dos.free_space(path); }

std::int64_t StatusLinks::free_image_memory() { return ctx_.get<ImageStore>().free_pool_bytes(); }

// Runs the store's figure through the block measurement, so the result can be a little lower than
// what the store reports.
std::int64_t StatusLinks::free_memory() {
  return measure_free_memory(ctx_.get<ImageStore>().conventional_free());
}

void StatusLinks::store_background_colour(std::uint32_t colour) {
  ctx_.get<Pixels>().background_colour = colour;
}

StatusLine::StatusLine(Context& ctx)
    : text_(std::make_unique<MessageText>(ctx)), links_(std::make_unique<StatusLinks>(ctx)) {
  // The tables start with the built-in names; modes() replaces them at its first call with a text
  // layer present. ModeKind's values serve as indexes here and there, so they have to stay within
  // 0-2.
  for (ModeKind kind : {ModeKind::kDraw, ModeKind::kMove, ModeKind::kMask}) {
    tables_[static_cast<int>(kind)] = default_mode_table(kind);
  }
  // The image store says when its free memory changes. It may outlive this
  // record when the run ends, so the hook looks for the status line first.
  Context* run = &ctx;
  // The hook holds a bare pointer to the context, which therefore has to outlive every call of it.
  // It does not capture this, so it keeps working if the status line is replaced in the context.
  ctx.get<ImageStore>().on_free_changed = [run] {
    if (run->has<StatusLine>()) show_memory(*run);
  };
}

// The cache keeps the whole text and the cut is made on each call, so one code can serve several
// widths: "~qstato" is cut to 9 as a mode name and to 7 in the buffer item. An empty text is
// cached as well, and the fallback of the current call then applies. Without a text layer nothing
// is cached, so a layer set later is still asked; labels already cached stay after the layer is
// exchanged.
std::string StatusLine::label(std::string_view code, std::size_t max, std::string_view fallback) {
  auto it = labels_.find(code);
  if (it == labels_.end()) {
    if (text_ == nullptr) return cut_label(fallback, max);
    it = labels_.emplace(std::string(code), text_->label(code)).first;
  }
  return cut_label(it->second.empty() ? fallback : std::string_view(it->second), max);
}

// Fills the names of all three tables in one go. Without a text layer the flag stays false and the
// built-in names are returned, so a later call can still fetch them. The limit of 9 is a
// two-character colour escape plus seven characters of name, the shape of the built-in names; each
// of these is also the fallback for its own code.
const ModeTable& StatusLine::modes(ModeKind kind) {
  if (!names_fetched_ && text_ != nullptr) {
    names_fetched_ = true;
    for (ModeTable& table : tables_) {
      for (ModeEntry& entry : table) entry.name = label(entry.code, 9, entry.name);
    }
  }
  return tables_[static_cast<int>(kind)];
}

// The mask reference comes from the links, not from the settings. With the default links it is the
// last stored value, so a changed test colour shows up here only after the reference is stored
// again.
ModeSettings current_mode_settings(Context& ctx) {
  const Settings& s = ctx.get<Settings>();
  ModeSettings m;
  m.mask_mode = s.test;
  m.draw_mode = s.draw;
  m.move_mode = s.move;
  m.transparency = s.xpar;
  m.depth = s.depth;
  m.current_colour = ctx.get<ColourState>().current;
  m.mask_reference = ctx.get<StatusLine>().links().mask_reference();
  return m;
}

// For example, mode 10 (STENCIL in the mask table) gives 0x80000000 whatever the test colour is,
// while 12 and 14 give the test colour itself.
std::uint32_t mask_reference_for(int mask_mode, std::uint32_t test_colour) {
  return mask_mode == 8 || mask_mode == 10 ? kMaskBit : test_colour;
}

// The size is stored before anything is drawn, so it holds even with no text layer. Whether it
// appears as a number or as a character depends on the size range in the links, so a new tool's
// range has to be stored before this call.
void show_size(Context& ctx, int size) {
  StatusLine& status = line(ctx);
  status.links().store_size(size);
  put_item(ctx, kToolArea, status_row::kSize,
           size_item(status.label("~qstatb", 15), size, status.links().size_range().is_character_range()));
}

// Passes false for the character range, so the value appears as a number even while the current
// tool's size is a character.
void show_size_as(Context& ctx, std::string_view code, std::size_t max, std::string_view fallback, int value) {
  StatusLine& status = line(ctx);
  put_item(ctx, kToolArea, status_row::kSize, size_item(status.label(code, max, fallback), value, false));
}

// The name is a second write over the padded label and carries its own "^m", because each write
// starts in the normal colour. literal_text doubles carets in the name, so none of them acts as a
// colour escape.
void show_tool(Context& ctx) {
  StatusLine& status = line(ctx);
  put_item(ctx, kToolArea, status_row::kTool, pad_to(status.label("~qstata", 12), 21));
  put_text(ctx, kToolArea, kToolNameColumn, status_row::kTool, "^m" + literal_text(status.links().tool_name()));
}

void show_colour(Context& ctx, std::uint32_t colour) {
  StatusLine& status = line(ctx);
  ColourState& colours = ctx.get<ColourState>();
  colours.current = colour;

  // Built apart from status.readout, which is still needed below for the previous hue and for the
  // comparison of the bars.
  ReadoutMemory now;
  now.shown = true;
  now.space = colours.space();
  now.percent = status.links().percent();
  // The first figure is a hue only if the last readout was in HSV; in the other spaces it belongs
  // to red or cyan. In those cases, and before the first readout, -1 is passed.
  const bool hue_before = status.readout.shown && status.readout.space == ColourSpace::kHsv;
  now.figures = readout_figures(colour, now.space, now.percent, colours.hue_lock,
                                hue_before ? status.readout.figures[0] : -1);

  const int space = static_cast<int>(now.space);
  // The limit of 17 is exactly the length of the built-in formats, which also print 17 columns for
  // figures of up to three digits.
  const std::string format = status.label(kReadoutCodes[space], 17, kReadoutDefaults[space]);
  std::string text;
  if (StatusText* writer = status.text()) {
    const long long values[3] = {now.figures[0], now.figures[1], now.figures[2]};
    // A label that is no format for three integers gives way to the built-in format.
    text = writer->format(format, values).value_or(writer->format(kReadoutDefaults[space], values).value_or(""));
  }
  // The sign is added outside the format, so labels need not contain it, and the blank keeps the
  // text equally long in both settings.
  text += now.percent ? "%" : " ";
  put_item(ctx, kToolArea, status_row::kColour, text);

  // Has to run before the readout is replaced: compared with itself, the new readout would show no
  // change.
  const std::array<bool, 3> bars = bars_to_redraw(status.readout, now);
  status.readout = now;
  status.links().palette_readout(colour, bars);
}

// Stores the code and the reference colour derived from it together, so the mask tests do not keep
// the previous mode's reference. A code outside the table is stored too and shows the label alone.
void show_mask_mode(Context& ctx, int code) {
  StatusLinks& links = line(ctx).links();
  links.store_mask_mode(code);
  links.store_mask_reference(mask_reference_for(code, ctx.get<ColourState>().test));
  show_mode_item(ctx, ModeKind::kMask, code);
}

// Shows the mode but does not store it; the caller does that through the links, and redraws read
// it from there. Codes above 28 leave the row untouched, while lower ones missing from the table
// show the label alone.
void show_draw_mode(Context& ctx, int code) {
  if (code > 28) return;
  show_mode_item(ctx, ModeKind::kDraw, code);
}

void show_move_mode(Context& ctx, int code) {
  if (code > 28) return;
  show_mode_item(ctx, ModeKind::kMove, code);
}

void show_depth(Context& ctx, int depth) {
  StatusLine& status = line(ctx);
  status.links().store_depth(depth);
  put_figure(ctx, kModeArea, status_row::kDepth, status.label("~qstatz", 17), depth);
}

void show_transparency(Context& ctx, int percent) {
  StatusLine& status = line(ctx);
  status.links().store_transparency(percent);
  put_figure(ctx, kModeArea, status_row::kTransparency, status.label("~qstatar", 19), percent);
}

// The state is normalised before use because it indexes the label arrays: 3 or -1 becomes 0 and
// shows OFF.
void show_script_state(Context& ctx, int state) {
  StatusLine& status = line(ctx);
  state = normal_script_state(state);
  status.links().store_script_mode(state);
  put_item(ctx, kModeArea, status_row::kScript,
           status.label("~qstatad", 19) +
               status.label(kScriptStateCodes[state], 6, kScriptStateDefaults[state]));
}

// Records the state and labels it; the picture itself is not redrawn here.
void show_mask_overlay(Context& ctx, bool shown) {
  StatusLine& status = line(ctx);
  status.links().store_mask_shown(shown);
  put_item(ctx, kModeArea, status_row::kMaskOverlay, status.label(shown ? "~qstatai" : "~qstataj", 19));
}

void show_buffer_number(Context& ctx, int number) {
  StatusLine& status = line(ctx);
  put_item(ctx, kModeArea, status_row::kBuffer,
           buffer_item(status.label("~qstatc", 7), number, status.label("~qstato", 7)));
}

// The path is remembered before show_free_disk runs, because that function takes the drive from
// shown_path. The path setting is not changed.
void show_path(Context& ctx, std::string_view path) {
  StatusLine& status = line(ctx);
  status.shown_path = std::string(path);
  status.path_shown = true;
  put_item(ctx, kToolArea, status_row::kPath, path_item(status.label("~qstatag", 19), path));
  show_free_disk(ctx);
}

// Shares its row with the free disk figure, so the later of the two is what shows. A following
// show_path replaces the name, since it ends with show_free_disk.
void show_file_name(Context& ctx, std::string_view file_name) {
  StatusLine& status = line(ctx);
  put_item(ctx, kToolArea, status_row::kDisk, file_name_item(status.label("~qstatah", 19), file_name));
}

// Uses the path setting only until a path has been shown for the first time.
void show_free_disk(Context& ctx) {
  StatusLine& status = line(ctx);
  const std::string path = status.path_shown ? status.shown_path : status.links().path();
  put_figure(ctx, kToolArea, status_row::kDisk, status.label("~qstatae", 19), status.links().free_disk(path));
}

// Also runs from the image store's hook, whenever the store reports a change of its free memory.
void show_memory(Context& ctx) {
  StatusLine& status = line(ctx);
  put_figure(ctx, kToolArea, status_row::kMemory, status.label("~qstatau", 19), status.links().free_memory());
  put_figure(ctx, kToolArea, status_row::kImageMemory, status.label("~qstataf", 19), status.links().free_image_memory());
}

// show_path also brings back the free disk figure, and it resets the remembered path to the one in
// the links. The links reference is held throughout, so no item function may call set_links.
void redraw_status_line(Context& ctx) {
  StatusLinks& links = line(ctx).links();
  show_colour(ctx, ctx.get<ColourState>().current);
  show_tool(ctx);
  show_size(ctx, links.size());
  show_mask_mode(ctx, links.mask_mode());
  show_draw_mode(ctx, links.draw_mode());
  show_move_mode(ctx, links.move_mode());
  show_depth(ctx, links.depth());
  show_transparency(ctx, links.transparency());
  show_path(ctx, links.path());
  show_mask_overlay(ctx, links.mask_shown());
  show_script_state(ctx, links.script_mode());
  show_buffer_number(ctx, links.buffer_number());
  show_memory(ctx);
}

void redraw_mode_area(Context& ctx) {
  StatusLinks& links = line(ctx).links();
  // Every row is cleared first: a mode list may have written on rows that no item below rewrites,
  // and draw or move codes above 28 clear nothing themselves.
  for (int offset = 0; offset < kStatusRows; ++offset) clear_item(ctx, kModeArea, offset);
  show_mask_mode(ctx, links.mask_mode());
  show_draw_mode(ctx, links.draw_mode());
  show_move_mode(ctx, links.move_mode());
  show_depth(ctx, links.depth());
  show_transparency(ctx, links.transparency());
  show_mask_overlay(ctx, links.mask_shown());
  show_script_state(ctx, links.script_mode());
  show_buffer_number(ctx, links.buffer_number());
}

void show_mode_list(Context& ctx, ModeKind kind) {
  StatusLine& status = line(ctx);
  for (int offset = 0; offset < kStatusRows; ++offset) clear_item(ctx, kModeArea, offset);
  put_text(ctx, kModeArea, kModeArea.left, kStatusRows - 1,
           status.label("~qstats", 10) + status.label(mode_list_code(kind), 10));
  const std::vector<std::string> lines = mode_list_lines(status.modes(kind));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    put_text(ctx, kModeArea, kModeArea.left, kStatusRows - 2 - static_cast<int>(i), lines[i]);
  }
}

}  // namespace pictra
