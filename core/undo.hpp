// Undo and redo: the action journal over the frame memory.
//
// An action is one turn of the main loop that changed the picture: a tool
// run from a menu, a strip, a status field or the palette window, a stroke
// from the press to the pen's lift, a played script line, a load. Before
// each turn the journal copies the screen's pixels (attribute bytes and
// all: the mask bit is part of the picture); after it, it keeps only the
// 64 x 64 tiles that changed, each before and after, and drops the copy. A
// turn that changed nothing leaves no entry; a tool stopped with Esc leaves
// the pixels it wrote as one action.
//
// What lies over the picture is not part of it: the pen cursor and the
// palette window are taken off while the journal copies or compares, and
// tiles are kept with the mask's display tint taken out, so that showing,
// hiding or recolouring the mask is no action and an undo puts the tint of
// the mask as it is shown now on the pixels it restores. The board's zoom,
// pan and display settings, the buffers, cells, settings, palettes and
// files are not undone.
//
// Ctrl-Z undoes and Ctrl-Y (or Ctrl-Shift-Z) redoes while the main loop
// waits for a press; a new action drops what could be redone. The journal
// holds at most `undos` actions and `undomb` megabytes of tiles (both in
// DEFAULT.SET), dropping the oldest first; `undos` 0 turns it off.
//
// While a script records, an undo also takes that action's lines out of
// the recording and a redo puts them back, so the recording plays back to
// the picture on the screen; an action that also changed the settings,
// the cells or the buffers keeps its lines (its undo restores the picture
// only, and says so). While a script plays, the keys do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "config/settings.hpp"

namespace pictra {

class Context;

constexpr int kUndoTile = 64;

// The most actions and megabytes the settings file can ask for.
constexpr int kMaxUndos = 1000;
constexpr int kMaxUndoMegabytes = 16384;

class UndoJournal {
 public:
  struct Tile {
    int x = 0;  // its lower-left pixel
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> before;  // rows from the bottom, tint taken out
    std::vector<std::uint32_t> after;
  };
  struct Entry {
    std::string label;
    std::vector<Tile> tiles;
    std::size_t bytes = 0;
    // Its lines in the recording: [start, end) while done; the text itself
    // while undone. Unset when it was not recorded or keeps its lines.
    bool recorded = false;
    int recording = 0;  // which recording of the run
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string lines;
    bool picture_only = false;  // it changed state the journal does not restore
  };

  // Opens a turn: the copy of the picture. Nothing when the journal is off
  // or a turn is open.
  void begin_turn(Context& ctx);
  // Closes the turn: an entry for the tiles that changed, if any. Called
  // from a destructor, also while an escape unwinds; throws nothing.
  void end_turn(Context& ctx) noexcept;

  // A press in the picture, from the pad action before the stroke paints.
  // A press that follows the last one without the pen leaving or hovering
  // continues its stroke: the stroke's turns make one action, compared
  // with the one copy taken before its first press.
  void note_pad(Context& ctx, bool starts_stroke);
  // Any other press or script line, before it acts: a stroke in progress
  // ends there.
  void before_action(Context& ctx);

  // The last action taken back, or the last one taken back done again.
  // False when there is none. Only while no script plays.
  bool undo(Context& ctx);
  bool redo(Context& ctx);

  const std::deque<Entry>& done() const { return done_; }
  const std::vector<Entry>& undone() const { return undone_; }
  // The bytes of tiles the journal holds.
  std::size_t bytes() const { return bytes_; }
  bool turn_open() const { return open_; }

 private:
  struct MaskView {
    bool shown = false;
    std::uint32_t colour = 0;
    bool operator==(const MaskView&) const = default;
  };
  struct OtherState {
    Settings settings;
    const void* cells = nullptr;
    int cell_count = 0;
    const void* buffers = nullptr;
    int buffer_count = 0;
    const void* current_buffer = nullptr;
    bool operator==(const OtherState&) const = default;
  };

  static MaskView mask_view(Context& ctx);
  static OtherState other_state(Context& ctx);
  void take_copy(Context& ctx);
  // Puts the tiles' before (or after) pixels on the screen, and into the
  // copy of an open turn, so that the turn does not see the change.
  void apply(Context& ctx, const Entry& entry, bool after);
  void fresh_copy(Context& ctx);
  // The entry for what changed since the copy; `end` is where its lines
  // end in the recording.
  void finish(Context& ctx, std::int64_t end) noexcept;
  // Makes the stroke in progress an entry (and takes a new copy for the
  // open turn).
  void close_stroke(Context& ctx);
  void keep(Context& ctx, Entry entry);
  void trim(Context& ctx);

  bool open_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> copy_;
  MaskView view_;
  OtherState other_;
  int recording_ = 0;
  std::int64_t start_ = -1;
  std::deque<Entry> done_;
  std::vector<Entry> undone_;
  std::size_t bytes_ = 0;
  bool has_copy_ = false;  // the open turn compares with copy_
  // copy_ is the picture as the last turn left it, kept for the next
  // turn, which then needs no copy of its own; a played script's lines
  // cost one comparison each.
  bool copy_current_ = false;
  std::int64_t turn_start_ = -1;  // where the open turn's lines start
  // This turn's press was in the picture; a stroke's copy is held across
  // its presses, with the name of its tool and where its lines end.
  bool pad_turn_ = false;
  bool stroke_pending_ = false;
  std::string stroke_label_;
  std::int64_t stroke_end_ = -1;
};

// The journal's turn around one step of the main loop.
class UndoTurn {
 public:
  explicit UndoTurn(Context& ctx);
  ~UndoTurn();
  UndoTurn(const UndoTurn&) = delete;
  UndoTurn& operator=(const UndoTurn&) = delete;

 private:
  Context& ctx_;
};

// The keys: Ctrl-Z, and Ctrl-Y or Ctrl-Shift-Z. Nothing unless the main
// loop waits for a press and no script plays; a one-line note in the
// prompt box says what was done.
void undo_key(Context& ctx);
void redo_key(Context& ctx);

}  // namespace pictra
