// The `_polyh` group's tools: loading, saving and deleting outline groups.
// The halo tools live in outline/halo_tools.cpp; the outline editor's join
// the table as they land.
#include "outline/group_tools.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/arith.hpp"
#include "core/context.hpp"
#include "core/group_tables.hpp"
#include "core/recovery.hpp"
#include "core/script.hpp"
#include "core/tool.hpp"
#include "display/pixels.hpp"
#include "display/status_line.hpp"
#include "image/cell_tools.hpp"
#include "image/remap_tool.hpp"
#include "input/pen.hpp"
#include "outline/bitmap_text_tools.hpp"
#include "outline/editor.hpp"
#include "outline/groups.hpp"
#include "outline/halo_tools.hpp"
#include "outline/pgn.hpp"
#include "outline/render.hpp"
#include "outline/user_font.hpp"
#include "outline/vex.hpp"
#include "platform/dos.hpp"
#include "ui/dialogue.hpp"
#include "ui/file_selector.hpp"
#include "ui/prompt_box.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

namespace {

std::string data_directory(Context& ctx) { return ctx.get<StatusLine>().links().path(); }

// The whole file, opened for reading only; nothing when it cannot be
// opened or read.
std::optional<std::vector<std::uint8_t>> read_whole(platform::Dos& dos, const std::string& path) {
  platform::File file = dos.open(path, platform::OpenMode::kRead);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[4096];
  for (std::size_t n; (n = file.read(chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  // A read of 0 bytes means either the end or a failure, and error() tells them apart; an empty
  // file gives an empty vector, not nothing.
  if (file.error() != 0) return std::nullopt;
  return bytes;
}

bool save_whole(platform::Dos& dos, const std::string& path, const std::vector<std::uint8_t>& bytes) {
  platform::SaveFile out(dos, path);
  // The order matters: commit is reached only when the file opened and took all the bytes, so a
  // failed write is not committed.
  return out && out.file().write(bytes.data(), bytes.size()) && out.commit();
}

PgnFrame picture_frame(Context& ctx) {
  const Pixels& px = ctx.get<Pixels>();
  return {px.aspx, px.aspy, px.screen.width, px.screen.height};
}

bool save_groups(Context& ctx, const std::string& path) {
  return save_whole(ctx.platform.dos, path, write_pgn(ctx.get<OutlineGroups>().groups, picture_frame(ctx)));
}

// Reads the outline file's groups; the old ones are dropped first when
// `drop` is set and the file gave something. The message of a fault, or "".
std::string_view load_groups(Context& ctx, const std::vector<std::uint8_t>& bytes, bool drop) {
  PgnRead read = read_pgn(ctx.get<RecordStore>(), bytes);
  // The old groups are dropped only after the new file has been read. A file with no groups and no
  // message counts as read, so with `drop` the old groups still go; one that fails part way adds
  // the groups it gave, and its message is still returned.
  if (read.groups != nullptr || read.message.empty()) {
    if (drop) delete_all_groups(ctx);
    append_groups(ctx, read.groups);
  }
  return read.message;
}

bool prompt_line(Context& ctx, int region, std::initializer_list<int> lines) {
  if (region != kPromptRegion) return false;
  const int item = pen_event(ctx).item;
  for (int line : lines) {
    if (item == line) return true;
  }
  return false;
}

// The vector record of a polygon read from a file at a scale finer than
// 1/10 gets the scale 100/1000, its points converted to keep their places.
void coarsen_scale(PolygonHeader& polygon) {
  // The division drops its remainder, so 100/1000 stays as it is and so does 2/21.
  if (polygon.scaled / polygon.scalen <= 10) return;
  // At 1/20 n is 10 and d is 20: a coordinate of 200, which is pixel 10, becomes 100, still pixel
  // 10 at 100/1000.
  const int n = polygon.scalen * 10;
  const int d = polygon.scaled;
  for (Contour* c = polygon.first; c != nullptr; c = c->next) {
    for (OutlinePoint* p = c->first; p != nullptr; p = p->next) {
      p->x = static_cast<std::int16_t>(scale(p->x, n, d));
      p->y = static_cast<std::int16_t>(scale(p->y, n, d));
    }
  }
  polygon.scalen = 100;
  polygon.scaled = 1000;
}

// An outline entry that fills the polygon in its own colour.
ListNode* vector_entry(RecordStore& store, PolygonHeader*& polygon) {
  LookDefaults look;
  look.flags = look_flag::kInterior;
  look.outline_mode = 0;
  look.aliasing = 1;
  look.outline_colour = look.shadow_colour = look.polygon_colour = polygon->pcolor;
  ListNode* entry = store.new_node(RecordKind::kEntry, look);
  if (entry == nullptr) return nullptr;
  // Whatever polygon new_node gave the entry is freed before the pointer to it is replaced.
  store.free_polygon(entry->look()->polygon);
  entry->look()->polygon = polygon;
  // The entry owns the polygon from here on, and the caller's pointer is cleared to show it. On
  // the early return above the pointer is untouched and the caller must free the polygon.
  polygon = nullptr;
  update_bounds(*entry->look());
  return entry;
}

// While it lives the renderers hand their polygons to the sink instead of
// drawing.
class CaptureOn {
 public:
  CaptureOn(Context& ctx, CaptureSink sink) : state_(ctx.get<OutlineRenderState>()) {
    state_.capture = std::move(sink);
  }
  // The sink is cleared, not set back to an earlier one, so two captures must not overlap.
  ~CaptureOn() { state_.capture = nullptr; }
  CaptureOn(const CaptureOn&) = delete;
  CaptureOn& operator=(const CaptureOn&) = delete;

 private:
  OutlineRenderState& state_;
};

// A fault of the played script: the message waits for the artist (the
// playback stops first), then the script error.
[[noreturn]] void played_fault(Context& ctx, std::string_view message) {
  close_script(ctx);
  show_and_wait(ctx, {message});
  script_error(ctx);
}

}  // namespace

void ldplyh(Context& ctx) {
  const std::string path = choose_file(ctx, data_directory(ctx), "PGN", "~plyfilb");
  const std::optional<std::vector<std::uint8_t>> bytes = read_whole(ctx.platform.dos, path);
  if (!bytes) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  bool drop = false;
  if (ctx.get<OutlineGroups>().groups != nullptr) {
    show_unless_playback(ctx, {"~plyfila"});
    drop = prompt_line(ctx, outline_press(ctx), {0, 1});
    show_unless_playback(ctx);
  }
  const std::string_view fault = load_groups(ctx, *bytes, drop);
  if (!fault.empty()) {
    show_and_wait(ctx, {fault});
    return;
  }
  show(ctx, {"~plyfilc"});
}

void savplyh(Context& ctx) {
  if (ctx.get<OutlineGroups>().groups == nullptr) {
    show_and_wait(ctx, {"~plyha"});
    return;
  }
  const std::string path = choose_file(ctx, data_directory(ctx), "PGN", "~plyfild");
  if (!save_groups(ctx, path)) {
    show_and_wait(ctx, {"~polsavb"});
    return;
  }
  show(ctx, {"~plyfile"});
}

void ldvxgrp(Context& ctx) {
  const std::string path = choose_file(ctx, data_directory(ctx), "VEX", "~plyfilf");
  const std::optional<std::vector<std::uint8_t>> bytes = read_whole(ctx.platform.dos, path);
  if (!bytes) {
    show_and_wait(ctx, {"~open"});
    return;
  }
  RecordStore& store = ctx.get<RecordStore>();
  ListNode* group = store.new_node(RecordKind::kGroup);
  if (group == nullptr) {
    show_and_wait(ctx, {"~sysmem"});
    return;
  }
  const Pixels& px = ctx.get<Pixels>();
  const VexFrame frame{VexMapping::kAsIs, px.screen.width, px.screen.height, 0, 0};
  std::string_view fault;
  ListNode* entries = nullptr;
  for (std::size_t pos = 0;;) {
    VexRead read = read_vex_record(store, *bytes, pos, frame);
    if (read.status == VexRead::Status::kEnd) break;
    if (read.status == VexRead::Status::kError) {
      fault = read.message;
      break;
    }
    coarsen_scale(*read.polygon);
    ListNode* entry = vector_entry(store, read.polygon);
    if (entry == nullptr) {
      // vector_entry takes the polygon over only when it succeeds, so here it still has to be
      // freed.
      store.free_polygon(read.polygon);
      fault = "~sysmem";
      break;
    }
    store.append_to_list(entries, entry);
  }
  // The records read before a fault stay; a file without any adds no group.
  group->payload = entries;
  if (entries != nullptr) {
    append_groups(ctx, group);
  } else {
    // A group without entries was never linked into the list, so it is freed here; otherwise
    // append_groups takes it over.
    store.free_node(group, RecordKind::kGroup);
  }
  if (!fault.empty()) {
    show_and_wait(ctx, {fault});
    return;
  }
  show(ctx, {"~plyfilg"});
}

void savxgrp(Context& ctx) {
  const OutlineGroups& groups = ctx.get<OutlineGroups>();
  if (groups.groups == nullptr) {
    show_and_wait(ctx, {"~plyha"});
    return;
  }
  const std::string path = choose_file(ctx, data_directory(ctx), "VEX", "~plyfilh");
  platform::Dos& dos = ctx.platform.dos;
  if (dos.exists(path) && !ask_overwrite(ctx, "~vech")) return;
  const Pixels& px = ctx.get<Pixels>();
  const VexFrame frame{VexMapping::kAsIs, px.screen.width, px.screen.height, 0, 0};
  std::vector<std::uint8_t> bytes;
  {
    // Each pass's polygon, placed on the picture, is a record at the scale
    // 1/1 in the pass's colour.
    RecordStore scratch;
    // The sink holds references to scratch and bytes, so both are declared before it and outlive
    // it. Each captured polygon is built in scratch, written out to bytes and freed, which leaves
    // the artist's own records alone.
    CaptureOn capture(ctx, [&](const CapturedPolygon& captured) {
      PolygonHeader* polygon = scratch.new_polygon(captured.colour);
      if (polygon == nullptr) return;
      for (const auto& points : captured.contours) {
        Contour* c = scratch.new_contour(*polygon);
        if (c == nullptr) break;
        for (const auto& [x, y] : points) scratch.append_point(*c, x, y);
      }
      write_vex_record(*polygon, frame, bytes);
      scratch.free_polygon(polygon);
    });
    // Rendering here only feeds the sink, group by group in list order. The capture ends with the
    // block, before the file is written, so later painting goes to the picture again.
    for (const ListNode* g = groups.groups; g != nullptr; g = g->next) render_outline_list(ctx, g->entries());
  }
  if (!save_whole(dos, path, bytes)) {
    show_and_wait(ctx, {"~polsavb"});
    return;
  }
  show(ctx, {"~plyfili"});
}

namespace {

// Stores the outline as the letter `code` of the user font (a letter the
// library has already is replaced only with text line 5).
void store_letter(Context& ctx, const LookRecord& look, int code) {
  platform::Dos& dos = ctx.platform.dos;
  const std::string path = font_directory(ctx) + "USERFONT.FLB";
  // The library is read whole and changed in memory; the file is written once, at the end, so each
  // return before that leaves it as it was.
  const std::optional<std::vector<std::uint8_t>> library = read_whole(dos, path);
  if (!library) {
    show_and_wait(ctx, {"~polsavb"});
    return;
  }
  const Pixels& px = ctx.get<Pixels>();
  const UserGlyphMade glyph = make_user_glyph(*look.polygon, px.aspx, px.aspy);
  if (!glyph.message.empty()) {
    show_and_wait(ctx, {glyph.message});
    return;
  }
  const UserFontStored stored = store_user_letter(*library, code, glyph.glyph);
  if (!stored.message.empty()) {
    show_and_wait(ctx, {stored.message});
    return;
  }
  if (user_font_has_letter(*library, code)) {
    show_unless_playback(ctx, {"~fonte7"});
    if (!prompt_line(ctx, outline_press(ctx), {5})) return;
  }
  show_unless_playback(ctx, {"~fonte8"});
  if (!save_whole(dos, path, stored.library)) show_and_wait(ctx, {"~polsavb"});
}

// The letter typed for an outline: a code of 0-127, or nothing.
std::optional<int> typed_code(Context& ctx) {
  show_unless_playback(ctx, {"~formc"});
  set_text_cursor(ctx, kPromptLeft + 29, prompt_screen_row(0));
  const std::string typed = read_line(ctx, 1);
  if (typed.empty()) return std::nullopt;
  // Through unsigned char a byte of 200 stays 200 and is refused below; as a negative char it
  // would pass the test against 127.
  const int code = static_cast<unsigned char>(typed[0]);
  if (code > 127) return std::nullopt;
  return code;
}

}  // namespace

void savflb(Context& ctx) {
  ListNode* group = pick_group(ctx, "~plyfill");
  if (group == nullptr) return;
  OutlineDisplay& display = ctx.get<OutlineDisplay>();
  OutlineHighlight shown(ctx);
  // Each round takes one outline and one letter, so several letters can be stored in one run. A
  // press on the prompt ends it; a press that hits no outline starts the round again.
  for (;;) {
    show_unless_playback(ctx, {"~formb"});
    shown.show_list(group->entries());
    const int region = outline_press(ctx);
    if (region == kPromptRegion) break;
    const PenEvent& pen = pen_event(ctx);
    const OutlineHit hit = region == kPadArea ? hit_outline(group->entries(), pen.x, pen.y, kPickTolerance)
                                              : OutlineHit{};
    if (!hit) continue;
    const LookRecord& look = *hit.entry->look();
    {
      // The outline picked, shown alone with the thicker lines.
      const bool selected = display.selected;
      // The flag is shared display state, so its old value goes back right after the one drawing.
      display.selected = true;
      shown.show_outline(look);
      display.selected = selected;
    }
    const std::optional<int> code = typed_code(ctx);
    shown.erase();
    if (code) store_letter(ctx, look, *code);
  }
  shown.erase();
  show_unless_playback(ctx);
}

void delplyh(Context& ctx) {
  OutlineGroups& state = ctx.get<OutlineGroups>();
  if (state.groups == nullptr) {
    show_and_wait(ctx, {"~plyha"});
    return;
  }
  OutlineDisplay& display = ctx.get<OutlineDisplay>();
  OutlineHighlight highlight(ctx);
  show_unless_playback(ctx, {"~plyhq"});
  ListNode* shown = state.groups;
  bool picked = false;
  // Each group is shown in turn and takes two presses to delete: the first on one of its outlines
  // picks it, the second off them deletes it. A press off the outlines of a group not picked goes
  // to the next, and a second press on an outline keeps the group and moves on.
  while (shown != nullptr) {
    {
      const bool selected = display.selected;
      display.selected = picked;
      highlight.show_list(shown->entries());
      display.selected = selected;
    }
    const int region = outline_press(ctx);
    const PenEvent& pen = pen_event(ctx);
    if (prompt_line(ctx, region, {8})) break;
    if (prompt_line(ctx, region, {6})) {
      highlight.erase();
      delete_all_groups(ctx);
      break;
    }
    const bool on_outline = region == kPadArea && hit_outline(shown->entries(), pen.x, pen.y, kPickTolerance);
    if (!picked && on_outline) {
      picked = true;
      continue;
    }
    // Found before the deletion, because shown->next cannot be read afterwards. After the last
    // group the walk starts over with the first: from C in A, B, C it goes to A.
    ListNode* next = shown->next != nullptr ? shown->next : state.groups;
    if (picked && !on_outline) {
      highlight.erase();
      // A group that is its own successor is the only one, so deleting it has to end the loop.
      if (next == shown) next = nullptr;
      delete_group(ctx, shown);
    }
    picked = false;
    shown = next;
  }
  highlight.erase();
  show_unless_playback(ctx);
}

// Ties a script to a file of outline groups, so that playback has groups to work on. Recording
// writes a flag and then either saves the groups there are or loads some; playback loads the file
// in both cases, and interactive use does nothing.
void halotogl(Context& ctx, std::string_view load_title) {
  const int mode = script_mode(ctx);
  if (mode == kInteractive) return;
  OutlineGroups& state = ctx.get<OutlineGroups>();
  if (mode == kRecording) {
    const bool have = state.groups != nullptr;
    record_printf(ctx, " *halotogl %d ", have ? 1 : 0);
    if (have) {
      const std::string path = choose_file(ctx, data_directory(ctx), "PGN", "~plyfilj");
      if (!save_groups(ctx, path)) show_and_wait(ctx, {"~polsavb"});
      return;
    }
    const std::string path = choose_file(ctx, data_directory(ctx), "PGN", load_title);
    const std::optional<std::vector<std::uint8_t>> bytes = read_whole(ctx.platform.dos, path);
    if (!bytes) {
      show_and_wait(ctx, {"~open"});
      return;
    }
    const std::string_view fault = load_groups(ctx, *bytes, false);
    if (!fault.empty()) show_and_wait(ctx, {fault});
    return;
  }
  if (esc_pressed(ctx)) escape(ctx);
  if (next_tag(ctx) != "*halotogl") script_error(ctx);
  // The flag is read past and not used, since the chosen file holds the groups either way.
  read_tag_int(ctx);
  const std::string path = choose_file(ctx, data_directory(ctx), "PGN", load_title);
  const std::optional<std::vector<std::uint8_t>> bytes = read_whole(ctx.platform.dos, path);
  if (!bytes) played_fault(ctx, "~open");
  // Groups left from before are removed, so the script works on those of the file alone;
  // load_groups then has nothing to drop.
  delete_all_groups(ctx);
  const std::string_view fault = load_groups(ctx, *bytes, false);
  if (!fault.empty()) played_fault(ctx, fault);
  // A file that reads without fault may still hold no groups, and that too stops the script.
  if (state.groups == nullptr) played_fault(ctx, "~plyha");
}

// In the registry's order.
const ToolEntry kPolyTools[] = {
    {newshap, "newshap"}, {oldshap, "oldshap"}, {showseq, "showseq"}, {copygrp, "copygrp"}, {joingrp, "joingrp"}, {ldplyh, "ldplyh"},
    {savplyh, "savplyh"}, {ldvxgrp, "ldvxgrp"}, {savxgrp, "savxgrp"}, {savflb, "savflb"},   {unfold, "unfold"},
    {choke, "choke"},     {twnhalo, "twnhalo"}, {oldtwnh, "oldtwnh"}, {delplyh, "delplyh"}, {deltwn, "deltwn"},
    {loadtwn, "loadtwn"}, {savetwn, "savetwn"}, {remap, "remap"},     {putcel2, "putcel2"}, {nullptr, ""},
};

}  // namespace pictra
