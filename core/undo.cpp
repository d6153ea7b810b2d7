/*
 * Keeps what was done to the picture so that it can be undone and redone. UndoTurn brackets a
 * turn: its start sees to it that a copy of the picture is held, and its end compares that copy
 * with the board tile by tile and stores the changed tiles as an entry. Pad turns in a row form
 * one pending stroke, whose comparison waits until something else happens. Entries move between a
 * done and an undone list, and the script lines recorded with them are cut out and put back along
 * the way.
 */
#include "core/undo.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "image/buffers.hpp"
#include "image/cells.hpp"
#include "input/cursor.hpp"
#include "paint/mask.hpp"
#include "paint/palette.hpp"
#include "platform/hardware.hpp"
#include "ui/messages.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// What an undo note calls an action: the label the artist pressed in the
// menu, or the tool's name when its menu entry has none.
std::string action_label(const ToolRecord* tool, const char* otherwise) {
  if (tool == nullptr) return otherwise;
  std::string label = tool->label();
  while (!label.empty() && label.back() == ' ') label.pop_back();
  while (!label.empty() && label.front() == ' ') label.erase(0, 1);
  // A label of nothing but blanks is empty after the trimming, so the tool's name is used.
  return label.empty() ? tool->name : label;
}

// Takes what lies over the picture off it while it lives: the pen cursor
// (which the next pen read draws again) and the palette window (put back).
class BarePicture {
 public:
  explicit BarePicture(Context& ctx) : ctx_(ctx) {
    remove_pen_cursor(ctx);
    // The palette state may not exist yet, in which case there is no window to hide.
    if (ctx.has<PaletteState>() && palette_window_shown(ctx)) {
      hide_palette_window(ctx);
      palette_ = true;
    }
  }
  ~BarePicture() {
    if (palette_) show_palette_window(ctx_);
  }
  // A copy would show the palette window a second time from its own destructor.
  BarePicture(const BarePicture&) = delete;
  BarePicture& operator=(const BarePicture&) = delete;

 private:
  Context& ctx_;
  bool palette_ = false;
};

// The tint is the mask colour xored into pixels whose mask bit is set, so a second xor takes it
// off again: p ^ c ^ c is p. apply uses the same function to put the tint on. This works only
// while the colour leaves the mask bit itself alone, since that bit decides in both directions.
std::uint32_t untinted(std::uint32_t p, bool shown, std::uint32_t colour) {
  return shown && (p & PixelLayout::mask_bit) != 0 ? p ^ colour : p;
}

std::uint32_t* board_row(Context& ctx, int y) { return ctx.platform.board->row(y); }

// A text found under the code goes before the built-in one.
std::string note_text(Context& ctx, const char* code, const char* builtin) {
  return prompt_first_line(ctx, code).value_or(builtin);
}

}  // namespace

// A hidden mask and a missing mask state give the same empty view, so the colour plays no part in
// comparing them.
UndoJournal::MaskView UndoJournal::mask_view(Context& ctx) {
  if (!ctx.has<MaskState>() || !mask_shown(ctx)) return {};
  return {true, ctx.get<MaskState>().shown_colour};
}

// The state that undo does not restore. finish compares it with the one taken at the start to
// decide whether an entry covers the picture only. Cells and buffers are represented by their
// first item and count, not by their contents.
UndoJournal::OtherState UndoJournal::other_state(Context& ctx) {
  OtherState o;
  o.settings = ctx.get<Settings>();
  if (ctx.has<Cells>()) {
    const Cells& c = ctx.get<Cells>();
    o.cells = c.head();
    o.cell_count = c.count();
  }
  if (ctx.has<Buffers>()) {
    const Buffers& b = ctx.get<Buffers>();
    o.buffers = b.first();
    o.buffer_count = b.count();
    o.current_buffer = b.current();
  }
  return o;
}

// The caller must have bared the picture first. The height follows the screen but is held to the
// rows the board has. Rows are packed without gaps, so pixel (x, y) is at y * width_ + x. The copy
// keeps any mask tint as it stands, so the view is stored with it for taking the tint out later.
void UndoJournal::take_copy(Context& ctx) {
  width_ = platform::Board::kWidth;
  height_ = std::clamp(static_cast<int>(ctx.get<Pixels>().screen.height), 0, platform::Board::kRows);
  copy_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    std::memcpy(copy_.data() + static_cast<std::size_t>(y) * width_, board_row(ctx, y),
                static_cast<std::size_t>(width_) * sizeof(std::uint32_t));
  }
  view_ = mask_view(ctx);
}

void UndoJournal::fresh_copy(Context& ctx) {
  const int rows = std::clamp(static_cast<int>(ctx.get<Pixels>().screen.height), 0, platform::Board::kRows);
  // The copy kept from the last turn is the picture still, unless the
  // screen changed its height.
  if (!copy_current_ || rows != height_) {
    try {
      // A cursor or palette window left in the copy would later count as a change to the picture.
      BarePicture bare(ctx);
      take_copy(ctx);
    } catch (const std::bad_alloc&) {
      copy_.clear();
      copy_current_ = false;
      has_copy_ = false;
      return;  // no room for the copy: this turn leaves no entry
    }
  }
  copy_current_ = false;
  // Marks the copy as the picture before a turn; finish clears the mark when it has used it. The
  // state and script position below are taken anew even when the pixels are reused.
  has_copy_ = true;
  other_ = other_state(ctx);
  recording_ = recording_number(ctx);
  start_ = turn_start_;
}

void UndoJournal::begin_turn(Context& ctx) {
  // With undos at 0 or less no turn opens, and note_pad, before_action and end_turn then return at
  // once.
  if (open_ || ctx.get<Settings>().undos <= 0) return;
  open_ = true;
  pad_turn_ = false;
  // -1 stands for no recording; finish then ties no script lines to the entry.
  turn_start_ = recording_position(ctx) >= 0 ? ctx.get<ScriptState>().turn_start : -1;
  // A stroke in progress keeps the copy taken before its first press.
  if (!stroke_pending_) fresh_copy(ctx);
}

// A press that goes on with the stroke only marks the turn. One that starts a new stroke first
// turns the pending one into an entry, then takes the present picture as the new starting point.
// The order matters, as fresh_copy overwrites what finish compares with.
void UndoJournal::note_pad(Context& ctx, bool starts_stroke) {
  if (!open_) return;
  pad_turn_ = true;
  if (stroke_pending_ && starts_stroke) {
    finish(ctx, stroke_end_);
    fresh_copy(ctx);
  }
}

// Has to be called before the action touches the picture, or its pixels would be counted as part
// of the pending stroke.
void UndoJournal::before_action(Context& ctx) {
  if (!open_ || !stroke_pending_) return;
  finish(ctx, stroke_end_);
  fresh_copy(ctx);
}

// Runs from the destructor of UndoTurn, also while an escape is unwinding, so nothing may be
// thrown from here.
void UndoJournal::end_turn(Context& ctx) noexcept {
  if (!open_) return;
  open_ = false;
  // An escape rewinds the recording to the turn's start: its lines go.
  const std::int64_t end = std::uncaught_exceptions() > 0 ? turn_start_ : recording_position(ctx);
  if (pad_turn_ && has_copy_) {
    // The stroke goes on until a press that is no part of it.
    if (!stroke_pending_) {
      // The label is taken in the stroke's first turn, because another tool may be current by the
      // time the stroke is finished.
      stroke_label_ = action_label(current_tool(ctx), "stroke");
    }
    stroke_pending_ = true;
    stroke_end_ = end;
    copy_current_ = false;  // it stays the picture before the stroke
    return;
  }
  // A turn without a pad press closes a pending stroke. Its script lines end where the last pad
  // turn ended, not where this turn does.
  finish(ctx, stroke_pending_ ? stroke_end_ : end);
}

void UndoJournal::finish(Context& ctx, std::int64_t end) noexcept {
  const bool stroke = stroke_pending_;
  stroke_pending_ = false;
  if (!has_copy_) return;
  has_copy_ = false;
  try {
    BarePicture bare(ctx);
    const MaskView now = mask_view(ctx);
    Entry entry;
    for (int ty = 0; ty < height_; ty += kUndoTile) {
      for (int tx = 0; tx < width_; tx += kUndoTile) {
        // Tiles at the right and lower edges are cut to what is left of the picture.
        const int w = std::min(kUndoTile, width_ - tx);
        const int h = std::min(kUndoTile, height_ - ty);
        bool changed = false;
        for (int y = ty; y < ty + h && !changed; ++y) {
          const std::uint32_t* was = copy_.data() + static_cast<std::size_t>(y) * width_ + tx;
          const std::uint32_t* is = board_row(ctx, y) + tx;
          // With the same mask view on both sides the raw pixels can be compared. Otherwise the
          // tint is taken out of both first, so that showing or hiding the mask does not count as
          // a change.
          if (now == view_) {
            changed = std::memcmp(was, is, static_cast<std::size_t>(w) * sizeof(std::uint32_t)) != 0;
          } else {
            for (int x = 0; x < w && !changed; ++x) {
              changed = untinted(was[x], view_.shown, view_.colour) != untinted(is[x], now.shown, now.colour);
            }
          }
        }
        if (!changed) continue;
        Tile tile{tx, ty, w, h, {}, {}};
        tile.before.reserve(static_cast<std::size_t>(w) * h);
        tile.after.reserve(static_cast<std::size_t>(w) * h);
        for (int y = ty; y < ty + h; ++y) {
          const std::uint32_t* was = copy_.data() + static_cast<std::size_t>(y) * width_ + tx;
          const std::uint32_t* is = board_row(ctx, y) + tx;
          for (int x = 0; x < w; ++x) {
            // Tiles are stored without tint, so that apply can add whichever tint is shown when
            // they are put back.
            tile.before.push_back(untinted(was[x], view_.shown, view_.colour));
            tile.after.push_back(untinted(is[x], now.shown, now.colour));
          }
        }
        entry.bytes += 2 * tile.before.size() * sizeof(std::uint32_t);
        entry.tiles.push_back(std::move(tile));
        // The copy follows the picture, for the next turn.
        for (int y = ty; y < ty + h; ++y) {
          std::memcpy(copy_.data() + static_cast<std::size_t>(y) * width_ + tx, board_row(ctx, y) + tx,
                      static_cast<std::size_t>(w) * sizeof(std::uint32_t));
        }
      }
    }
    view_ = now;
    copy_current_ = true;
    // A turn that changed no pixel leaves no entry, and the undone list stays ready for redo.
    if (entry.tiles.empty()) return;
    entry.label = stroke ? stroke_label_ : action_label(current_tool(ctx), "change");
    entry.picture_only = !(other_state(ctx) == other_);
    // The positions mean something only if the same recording is still running and was not rewound
    // to before the start.
    if (start_ >= 0 && end >= start_ && recording_number(ctx) == recording_) {
      // Lines are tied to the entry only when undo restores everything the turn changed. Cutting
      // them otherwise would drop from the script a change, say of a setting, that is still in
      // force.
      entry.recorded = !entry.picture_only && end > start_;
      entry.recording = recording_;
      entry.start = start_;
      entry.end = end;
    }
    keep(ctx, std::move(entry));
  } catch (const std::bad_alloc&) {
    // No room to keep the action: it cannot be undone, and what is older
    // would come back wrongly over it.
    copy_.clear();
    copy_current_ = false;
    done_.clear();
    undone_.clear();
    bytes_ = 0;
  }
}

void UndoJournal::keep(Context& ctx, Entry entry) {
  // bytes_ counts both lists, so the undone entries give their share back before a new action
  // discards them.
  for (const Entry& e : undone_) bytes_ -= e.bytes;
  undone_.clear();
  bytes_ += entry.bytes;
  done_.push_back(std::move(entry));
  trim(ctx);
}

void UndoJournal::trim(Context& ctx) {
  const Settings& s = ctx.get<Settings>();
  const std::size_t most_actions = static_cast<std::size_t>(std::clamp(s.undos, 0, kMaxUndos));
  // Megabytes to bytes: 3 << 20 is 3145728.
  const std::size_t most_bytes = static_cast<std::size_t>(std::clamp(s.undomb, 0, kMaxUndoMegabytes)) << 20;
  // The oldest entries go first. An entry larger than the whole allowance goes too, even when it
  // is the newest.
  while (!done_.empty() && (done_.size() > most_actions || bytes_ > most_bytes)) {
    bytes_ -= done_.front().bytes;
    done_.pop_front();
  }
}

void UndoJournal::apply(Context& ctx, const Entry& entry, bool after) {
  BarePicture bare(ctx);
  const MaskView now = mask_view(ctx);
  const int rows = std::clamp(static_cast<int>(ctx.get<Pixels>().screen.height), 0, platform::Board::kRows);
  for (const Tile& tile : entry.tiles) {
    const std::vector<std::uint32_t>& src = after ? tile.after : tile.before;
    // The screen may have become shorter since the entry was made; rows below its present height
    // are left out.
    for (int y = 0; y < tile.height && tile.y + y < rows; ++y) {
      std::uint32_t* row = board_row(ctx, tile.y + y) + tile.x;
      const std::uint32_t* from = src.data() + static_cast<std::size_t>(y) * tile.width;
      for (int x = 0; x < tile.width; ++x) row[x] = untinted(from[x], now.shown, now.colour);
      // A held copy gets the same pixels. Without this the next finish would take the undo itself
      // for a new action.
      if ((has_copy_ || copy_current_) && tile.y + y < height_) {
        std::memcpy(copy_.data() + static_cast<std::size_t>(tile.y + y) * width_ + tile.x, row,
                    static_cast<std::size_t>(tile.width) * sizeof(std::uint32_t));
      }
    }
  }
  if (has_copy_ || copy_current_) view_ = now;
}

// A pending stroke has no entry yet, so undo would otherwise take back the action before it.
// Inside an open turn a new copy is needed afterwards, because finish has used up the old one.
void UndoJournal::close_stroke(Context& ctx) {
  if (!stroke_pending_) return;
  finish(ctx, stroke_end_);
  if (open_) fresh_copy(ctx);
}

bool UndoJournal::undo(Context& ctx) {
  if (script_mode(ctx) == kPlayback) return false;
  close_stroke(ctx);
  if (done_.empty()) return false;
  Entry entry = std::move(done_.back());
  done_.pop_back();
  apply(ctx, entry, false);
  // Lines are cut only from the recording they were written into. If nothing comes back from the
  // cut, redo has nothing to insert.
  if (entry.recorded && recording_number(ctx) == entry.recording) {
    entry.lines = cut_recorded(ctx, entry.start, entry.end);
    entry.recorded = !entry.lines.empty();
  } else {
    entry.recorded = false;
  }
  undone_.push_back(std::move(entry));
  return true;
}

bool UndoJournal::redo(Context& ctx) {
  if (script_mode(ctx) == kPlayback) return false;
  // A stroke that becomes an entry here empties the undone list, so there is then nothing to redo.
  close_stroke(ctx);
  if (undone_.empty()) return false;
  Entry entry = std::move(undone_.back());
  undone_.pop_back();
  apply(ctx, entry, true);
  if (entry.recorded && recording_number(ctx) == entry.recording &&
      insert_recorded(ctx, entry.start, entry.lines)) {
    // The end follows from the text put back: a start of 120 and a size of 30 give 150. A later
    // undo cuts exactly this range.
    entry.end = entry.start + static_cast<std::int64_t>(entry.lines.size());
  } else {
    entry.recorded = false;
  }
  entry.lines.clear();
  done_.push_back(std::move(entry));
  return true;
}

// Ties the turn to a scope, so that it is closed on an escape as well as on a normal return.
UndoTurn::UndoTurn(Context& ctx) : ctx_(ctx) { ctx.get<UndoJournal>().begin_turn(ctx); }
UndoTurn::~UndoTurn() { ctx_.get<UndoJournal>().end_turn(ctx_); }

namespace {

bool keys_act(Context& ctx) { return ctx.get<LoopState>().waiting_for_hit && script_mode(ctx) != kPlayback; }

void say(Context& ctx, std::string line, bool picture_only) {
  if (picture_only) {
    show(ctx, {line, note_text(ctx, "~undo05", "The picture only: the rest stays.")});
  } else {
    show(ctx, {line});
  }
}

}  // namespace

void undo_key(Context& ctx) {
  if (!keys_act(ctx)) return;
  UndoJournal& journal = ctx.get<UndoJournal>();
  if (!journal.undo(ctx)) {
    say(ctx, note_text(ctx, "~undo02", "Nothing to undo"), false);
    return;
  }
  // undo has just put the entry at the back of this list, so the list is not empty. The reference
  // holds only until the journal changes again.
  const UndoJournal::Entry& e = journal.undone().back();
  say(ctx, note_text(ctx, "~undo01", "Undone:") + " " + e.label, e.picture_only);
}

void redo_key(Context& ctx) {
  if (!keys_act(ctx)) return;
  UndoJournal& journal = ctx.get<UndoJournal>();
  if (!journal.redo(ctx)) {
    say(ctx, note_text(ctx, "~undo04", "Nothing to redo"), false);
    return;
  }
  const UndoJournal::Entry& e = journal.done().back();
  say(ctx, note_text(ctx, "~undo03", "Redone:") + " " + e.label, e.picture_only);
}

}  // namespace pictra
