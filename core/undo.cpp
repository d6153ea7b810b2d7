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

// Takes what lies over the picture off it while it lives: the pen cursor
// (which the next pen read draws again) and the palette window (put back).
class BarePicture {
 public:
  explicit BarePicture(Context& ctx) : ctx_(ctx) {
    remove_pen_cursor(ctx);
    if (ctx.has<PaletteState>() && palette_window_shown(ctx)) {
      hide_palette_window(ctx);
      palette_ = true;
    }
  }
  ~BarePicture() {
    if (palette_) show_palette_window(ctx_);
  }
  BarePicture(const BarePicture&) = delete;
  BarePicture& operator=(const BarePicture&) = delete;

 private:
  Context& ctx_;
  bool palette_ = false;
};

std::uint32_t untinted(std::uint32_t p, bool shown, std::uint32_t colour) {
  return shown && (p & PixelLayout::mask_bit) != 0 ? p ^ colour : p;
}

std::uint32_t* board_row(Context& ctx, int y) { return ctx.platform.board->row(y); }

std::string note_text(Context& ctx, const char* code, const char* builtin) {
  return prompt_first_line(ctx, code).value_or(builtin);
}

}  // namespace

UndoJournal::MaskView UndoJournal::mask_view(Context& ctx) {
  if (!ctx.has<MaskState>() || !mask_shown(ctx)) return {};
  return {true, ctx.get<MaskState>().shown_colour};
}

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

void UndoJournal::begin_turn(Context& ctx) {
  if (open_ || ctx.get<Settings>().undos <= 0) return;
  try {
    BarePicture bare(ctx);
    take_copy(ctx);
  } catch (const std::bad_alloc&) {
    copy_.clear();
    return;  // no room for the copy: this turn leaves no entry
  }
  other_ = other_state(ctx);
  recording_ = recording_number(ctx);
  start_ = ctx.get<ScriptState>().turn_start;
  if (recording_position(ctx) < 0) start_ = -1;
  pad_turn_ = false;
  open_ = true;
}

void UndoJournal::note_pad(bool starts_stroke) {
  pad_turn_ = true;
  pad_starts_ = starts_stroke;
}

void UndoJournal::end_turn(Context& ctx) noexcept {
  if (!open_) return;
  open_ = false;
  try {
    BarePicture bare(ctx);
    const MaskView now = mask_view(ctx);
    Entry entry;
    for (int ty = 0; ty < height_; ty += kUndoTile) {
      for (int tx = 0; tx < width_; tx += kUndoTile) {
        const int w = std::min(kUndoTile, width_ - tx);
        const int h = std::min(kUndoTile, height_ - ty);
        bool changed = false;
        for (int y = ty; y < ty + h && !changed; ++y) {
          const std::uint32_t* was = copy_.data() + static_cast<std::size_t>(y) * width_ + tx;
          const std::uint32_t* is = board_row(ctx, y) + tx;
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
            tile.before.push_back(untinted(was[x], view_.shown, view_.colour));
            tile.after.push_back(untinted(is[x], now.shown, now.colour));
          }
        }
        entry.bytes += 2 * tile.before.size() * sizeof(std::uint32_t);
        entry.tiles.push_back(std::move(tile));
      }
    }
    copy_.clear();
    copy_.shrink_to_fit();
    const bool continues = pad_turn_ && !pad_starts_ && stroke_open_;
    if (pad_turn_ && !continues) {
      stroke_open_ = true;
      stroke_entry_ = 0;
      stroke_start_ = start_;
    } else if (!pad_turn_) {
      stroke_open_ = false;
    }
    const bool joins = continues && stroke_entry_ != 0 && !done_.empty() && done_.back().id == stroke_entry_;
    if (entry.tiles.empty() && !joins) return;
    const ToolRecord* tool = current_tool(ctx);
    entry.label = tool != nullptr ? tool->name : "change";
    entry.picture_only = !(other_state(ctx) == other_);
    // An escape rewinds the recording to the turn's start: its lines go.
    const std::int64_t end = std::uncaught_exceptions() > 0 ? start_ : recording_position(ctx);
    // A stroke's entry starts with the lines of its first press, even when
    // that press changed nothing.
    const std::int64_t start = pad_turn_ && stroke_open_ && stroke_start_ >= 0 ? stroke_start_ : start_;
    if (start >= 0 && end >= start && recording_number(ctx) == recording_) {
      entry.recorded = !entry.picture_only && end > start;
      entry.recording = recording_;
      entry.start = start;
      entry.end = end;
    }
    if (joins) {
      merge(ctx, std::move(entry));
    } else {
      entry.id = next_id_++;
      if (pad_turn_) stroke_entry_ = entry.id;
      keep(ctx, std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    // No room to keep the action: it cannot be undone, and what is older
    // would come back wrongly over it.
    copy_.clear();
    done_.clear();
    undone_.clear();
    bytes_ = 0;
  }
}

void UndoJournal::keep(Context& ctx, Entry entry) {
  for (const Entry& e : undone_) bytes_ -= e.bytes;
  undone_.clear();
  bytes_ += entry.bytes;
  done_.push_back(std::move(entry));
  trim(ctx);
}

void UndoJournal::merge(Context& ctx, Entry entry) {
  Entry& stroke = done_.back();
  for (Tile& tile : entry.tiles) {
    auto same = std::find_if(stroke.tiles.begin(), stroke.tiles.end(),
                             [&](const Tile& t) { return t.x == tile.x && t.y == tile.y; });
    if (same != stroke.tiles.end()) {
      same->after = std::move(tile.after);
    } else {
      const std::size_t bytes = 2 * tile.before.size() * sizeof(std::uint32_t);
      stroke.bytes += bytes;
      bytes_ += bytes;
      stroke.tiles.push_back(std::move(tile));
    }
  }
  stroke.picture_only = stroke.picture_only || entry.picture_only;
  if (stroke.recording == entry.recording && entry.end >= stroke.end) {
    stroke.end = entry.end;
    stroke.recorded = !stroke.picture_only && stroke.end > stroke.start;
  } else {
    stroke.recorded = false;
  }
  trim(ctx);
}

void UndoJournal::trim(Context& ctx) {
  const Settings& s = ctx.get<Settings>();
  const std::size_t most_actions = static_cast<std::size_t>(std::clamp(s.undos, 0, kMaxUndos));
  const std::size_t most_bytes = static_cast<std::size_t>(std::clamp(s.undomb, 0, kMaxUndoMegabytes)) << 20;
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
    for (int y = 0; y < tile.height && tile.y + y < rows; ++y) {
      std::uint32_t* row = board_row(ctx, tile.y + y) + tile.x;
      const std::uint32_t* from = src.data() + static_cast<std::size_t>(y) * tile.width;
      for (int x = 0; x < tile.width; ++x) row[x] = untinted(from[x], now.shown, now.colour);
      if (open_ && tile.y + y < height_) {
        std::memcpy(copy_.data() + static_cast<std::size_t>(tile.y + y) * width_ + tile.x, row,
                    static_cast<std::size_t>(tile.width) * sizeof(std::uint32_t));
      }
    }
  }
  if (open_) view_ = now;
}

bool UndoJournal::undo(Context& ctx) {
  if (done_.empty() || script_mode(ctx) == kPlayback) return false;
  Entry entry = std::move(done_.back());
  done_.pop_back();
  stroke_open_ = false;
  apply(ctx, entry, false);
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
  if (undone_.empty() || script_mode(ctx) == kPlayback) return false;
  Entry entry = std::move(undone_.back());
  undone_.pop_back();
  stroke_open_ = false;
  apply(ctx, entry, true);
  if (entry.recorded && recording_number(ctx) == entry.recording &&
      insert_recorded(ctx, entry.start, entry.lines)) {
    entry.end = entry.start + static_cast<std::int64_t>(entry.lines.size());
  } else {
    entry.recorded = false;
  }
  entry.lines.clear();
  done_.push_back(std::move(entry));
  return true;
}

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
