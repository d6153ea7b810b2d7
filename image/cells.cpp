#include "image/cells.hpp"

#include <algorithm>
#include <utility>

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "display/pixels.hpp"
#include "image/store.hpp"
#include "image/tga_io.hpp"
#include "input/pen.hpp"
#include "paint/palette.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

constexpr int kFirstX = 1;
constexpr int kFirstY = 21;
constexpr int kGap = 2;
// The gallery's frames are complemented with this colour.
constexpr std::uint32_t kFrameColour = 0x00FFFFFF;
constexpr int kPromptRegion = 7;
constexpr int kPadRegion = -1;

// Rows of "~cellaf" that choose the handle rule.
enum class HandleRule { kCentre = 3, kFirst = 5, kOwn = 7 };

bool recording_in_loop(Context& ctx) { return script_mode(ctx) == kRecording && loops_open(ctx) > 0; }

void set_pen_position(Context& ctx, int x, int y) {
  PenEvent& pen = pen_event(ctx);
  pen.x = x;
  pen.y = y;
  PenState& state = ctx.get<PenState>();
  state.x = x;
  state.y = y;
}

// Complements the pixels of a row from x1 to x2, clipped to the image.
void complement_run(Image& image, int x1, int x2, int y) {
  if (y < 0 || y >= image.height) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, image.width - 1);
  if (x1 > x2) return;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(x2 - x1 + 1));
  tga::get_span(image, x1, y, static_cast<int>(row.size()), row.data());
  for (std::uint32_t& p : row) p ^= kFrameColour;
  tga::put_span(image, x1, y, static_cast<int>(row.size()), row.data());
}

// The frame one pixel outside a cell standing at its x and y: every pixel
// of it complemented once, so that drawing it again takes it off.
void complement_frame(Image& screen, const Image& cell) {
  const int x1 = cell.x - 1;
  const int y1 = cell.y - 1;
  const int x2 = cell.x + cell.width;
  const int y2 = cell.y + cell.height;
  complement_run(screen, x1, x2, y1);
  complement_run(screen, x1, x2, y2);
  const int from = std::max(y1 + 1, 0);
  const int to = std::min(y2 - 1, screen.height - 1);
  for (int y = from; y <= to; ++y) {
    complement_run(screen, x1, x1, y);
    complement_run(screen, x2, x2, y);
  }
}

// The exchange copy between a cell and the screen area at its x and y:
// what the one shows the other keeps.
void exchange_with_screen(Pixels& pixels, Image& cell) {
  Image* const source = pixels.source;
  Image* const destination = pixels.destination;
  pixels.source = &cell;
  pixels.destination = &pixels.screen;
  pixels.set_block(0, 0, cell.width - 1, cell.height - 1);
  pixels.exchange_copy(cell.x, cell.y);
  pixels.source = source;
  pixels.destination = destination;
}

// One page of the gallery on the screen, closed again on every way out
// (a pick, the next page, an escape), newest shown last off first.
class GalleryPage {
 public:
  explicit GalleryPage(Context& ctx) : pixels_(ctx.get<Pixels>()) {}
  ~GalleryPage() { close(); }
  GalleryPage(const GalleryPage&) = delete;
  GalleryPage& operator=(const GalleryPage&) = delete;

  // Shows the cells from `first` on as far as the page holds them; gives
  // the cell the next page starts with (the head after the last).
  Image* show(Image* first, Image* head) {
    std::vector<GallerySize> sizes;
    for (Image* c = first; c != nullptr; c = c->next) sizes.push_back({c->width, c->height});
    const std::vector<GallerySpot> spots =
        lay_out_gallery_page(sizes, pixels_.screen.width, pixels_.screen.height);
    Image* c = first;
    for (const GallerySpot& spot : spots) {
      c->x = static_cast<std::int16_t>(spot.x);
      c->y = static_cast<std::int16_t>(spot.y);
      exchange_with_screen(pixels_, *c);
      complement_frame(pixels_.screen, *c);
      shown_.push_back(c);
      c = c->next;
    }
    return c != nullptr ? c : head;
  }

  Image* under(int x, int y) const {
    for (Image* c : shown_) {
      if (x >= c->x && x <= c->x + c->width - 1 && y >= c->y && y <= c->y + c->height - 1) return c;
    }
    return nullptr;
  }

  void close() {
    while (!shown_.empty()) {
      Image* c = shown_.back();
      shown_.pop_back();
      complement_frame(pixels_.screen, *c);
      exchange_with_screen(pixels_, *c);
    }
  }

 private:
  Pixels& pixels_;
  std::vector<Image*> shown_;
};

struct SequencePick {
  Image* cell;
  int handle_x;
  int handle_y;
  int pen_x;
  int pen_y;
};

class Sequence {
 public:
  bool active() const { return active_; }
  bool full() const { return static_cast<int>(picks_.size()) >= kMaxSequence; }

  // "~cellaf": the three handle rules; a press on one of their rows enters
  // sequence mode. "~cellag" instead when the loop has no passes.
  void begin(Context& ctx) {
    if (loop_total(ctx) <= 0) {
      show_and_wait(ctx, {"~cellag"});
      return;
    }
    show(ctx, {"~cellaf"});
    for (;;) {
      wait_release(ctx);
      const int region = wait_hit(ctx);
      const int item = pen_event(ctx).item;
      if (region == kPromptRegion && (item == 3 || item == 5 || item == 7)) {
        rule_ = static_cast<HandleRule>(item);
        break;
      }
      ctx.get<ScriptState>().break_flag = false;
    }
    feedback_and_release(ctx);
    active_ = true;
  }

  void add(Image* cell, int hx, int hy, int px, int py) { picks_.push_back({cell, hx, hy, px, py}); }

  // Writes the sequence and gives its first cell, the pen where the rule
  // puts it; null when nothing was picked.
  Image* end(Context& ctx) {
    if (picks_.empty()) {
      clear_prompt(ctx);
      return nullptr;
    }
    const SequencePick& first = picks_.front();
    record_printf(ctx, "\n*anmb %d \n", static_cast<int>(picks_.size()));
    for (const SequencePick& p : picks_) {
      int hx = p.handle_x;
      int hy = p.handle_y;
      if (rule_ == HandleRule::kCentre) {
        hx = (p.cell->width + 1) / 2;
        hy = (p.cell->height + 1) / 2;
      } else if (rule_ == HandleRule::kFirst) {
        hx = first.handle_x;
        hy = first.handle_y;
      }
      record_printf(ctx, "*cn %d %d %d ", p.cell->number, hx, hy);
    }
    show(ctx, {"~cellac"});
    if (rule_ == HandleRule::kCentre) {
      set_pen_position(ctx, first.cell->x + (first.cell->width + 1) / 2, first.cell->y + (first.cell->height + 1) / 2);
    } else {
      set_pen_position(ctx, first.pen_x, first.pen_y);
    }
    feedback(ctx);
    return first.cell;
  }

 private:
  bool active_ = false;
  HandleRule rule_ = HandleRule::kOwn;
  std::vector<SequencePick> picks_;
};

Image* gallery_pick(Context& ctx, Cells& cells, const char* empty_code) {
  if (cells.empty()) {
    show_and_wait(ctx, {empty_code});
    return nullptr;
  }
  hide_palette_window(ctx);
  ScriptState& script = ctx.get<ScriptState>();
  Sequence sequence;
  if (script.break_flag && recording_in_loop(ctx)) {
    script.break_flag = false;
    sequence.begin(ctx);
  }
  Image* next = cells.head();
  for (;;) {
    GalleryPage page(ctx);
    Image* const after = page.show(next, cells.head());
    for (;;) {
      show(ctx, {sequence.active() ? "~cellae" : "~cella"});
      wait_release(ctx);
      const int region = wait_hit(ctx);
      if (script.break_flag) {
        // Ctrl-A while a loop records: the picks become a cell sequence.
        script.break_flag = false;
        if (!sequence.active() && recording_in_loop(ctx)) sequence.begin(ctx);
        continue;
      }
      if (sequence.active() && region == kPromptRegion) {
        page.close();
        return sequence.end(ctx);
      }
      const PenEvent& pen = pen_event(ctx);
      Image* cell = region == kPadRegion ? page.under(pen.x, pen.y) : nullptr;
      if (cell == nullptr) break;
      const int hx = pen.x - cell->x;
      const int hy = pen.y - cell->y;
      if (sequence.active()) {
        sequence.add(cell, hx, hy, pen.x, pen.y);
        feedback(ctx);
        if (sequence.full()) {
          page.close();
          return sequence.end(ctx);
        }
        continue;
      }
      page.close();
      clear_prompt(ctx);
      record_printf(ctx, "*cn %d %d %d ", cell->number, hx, hy);
      feedback(ctx);
      return cell;
    }
    next = after;
  }
}

// One "*cn" entry of a script: the number and the handle.
struct PlayedEntry {
  int number;
  int handle_x;
  int handle_y;
};

PlayedEntry read_entry_numbers(Context& ctx) {
  PlayedEntry e{};
  e.number = read_tag_int(ctx);
  e.handle_x = read_tag_short(ctx);
  e.handle_y = read_tag_short(ctx);
  return e;
}

Image* played_pick(Context& ctx, const Cells& cells) {
  if (esc_pressed(ctx)) escape(ctx);
  const std::string tag = next_tag(ctx);
  PlayedEntry entry{};
  if (tag == "*cn") {
    entry = read_entry_numbers(ctx);
  } else if (tag == "*anmb") {
    const int n = read_tag_int(ctx);
    if (n < 1 || n > kMaxSequence) script_error(ctx);
    const int used = sequence_entry(n, loop_pass(ctx));
    for (int i = 0; i < n; ++i) {
      if (esc_pressed(ctx)) escape(ctx);
      if (next_tag(ctx) != "*cn") script_error(ctx);
      const PlayedEntry e = read_entry_numbers(ctx);
      if (i == used) entry = e;
    }
  } else {
    script_error(ctx);
  }
  Image* cell = cells.find(entry.number);
  if (cell == nullptr) script_error(ctx);
  cell->x = 0;
  cell->y = 0;
  set_pen_position(ctx, entry.handle_x, entry.handle_y);
  return cell;
}

}  // namespace

Cells::Cells(Context& ctx) : store_(ctx.get<ImageStore>()) {}

int Cells::next_number() const {
  if (head_ == nullptr) return 0;
  // Numbers are 16-bit with the top bit kept free: past the top, the
  // lowest number no cell has.
  if (head_->number < 0x7FFF) return head_->number + 1;
  for (int n = 0;; ++n) {
    if (find(n) == nullptr) return n;
  }
}

void Cells::push(Image* image) {
  image->number = static_cast<std::int16_t>(next_number());
  image->next = head_;
  head_ = image;
}

bool Cells::remove(Image* cell) {
  Image** link = &head_;
  while (*link != nullptr && *link != cell) link = &(*link)->next;
  if (*link == nullptr) return false;
  *link = cell->next;
  cell->next = nullptr;
  store_.release(cell);
  return true;
}

void Cells::delete_all() {
  while (head_ != nullptr) {
    Image* gone = head_;
    head_ = gone->next;
    gone->next = nullptr;
    store_.release(gone);
  }
}

Image* Cells::find(int number) const {
  for (Image* c = head_; c != nullptr; c = c->next) {
    if (c->number == number) return c;
  }
  return nullptr;
}

int Cells::count() const {
  int n = 0;
  for (Image* c = head_; c != nullptr; c = c->next) ++n;
  return n;
}

std::vector<GallerySpot> lay_out_gallery_page(const std::vector<GallerySize>& sizes, int screen_width,
                                              int screen_height) {
  std::vector<GallerySpot> spots;
  int x = kFirstX;
  int y = kFirstY;
  int tallest = 0;
  for (const GallerySize& s : sizes) {
    if (x != kFirstX && x + s.width > screen_width) {
      x = kFirstX;
      y += tallest + kGap;
      tallest = 0;
    }
    if (!spots.empty() && y + s.height > screen_height) break;
    spots.push_back({x, y});
    x += s.width + kGap;
    tallest = std::max(tallest, s.height);
  }
  return spots;
}

int sequence_entry(int n, int frame) {
  if (n <= 0) return 0;
  const int r = ((frame % n) + n) % n;
  return r == 0 ? n - 1 : r - 1;
}

Image* pick_cell(Context& ctx) { return pick_cell(ctx, ctx.get<Cells>(), "~cellf"); }

Image* pick_cell(Context& ctx, Cells& list, const char* empty_code) {
  if (script_mode(ctx) == kPlayback) return played_pick(ctx, list);
  Image* cell = gallery_pick(ctx, list, empty_code);
  // A tool that got no cell did nothing: its line leaves the recording,
  // which playback could not follow without the cell's tag.
  if (cell == nullptr && script_mode(ctx) == kRecording) rewind_recording_turn(ctx);
  return cell;
}

}  // namespace pictra
