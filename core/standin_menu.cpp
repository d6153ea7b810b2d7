// Stand-in for the menu model, the text-screen layout and the hit test
// (see core/standins.hpp).
#include "core/context.hpp"
#include "core/main_loop.hpp"
#include "core/standins.hpp"
#include "core/startup.hpp"
#include "ui/prompt_box.hpp"

namespace pictra {

namespace {

// Holds the tool records of the menu and answers which tools a region shows and what the pen hit.
// The columns and strips are heads of lists linked through next, whose entries live in records;
// add appends to both. load_menu lays out a single column if records is empty, then picks the
// current tool by name. hit_test serves queued hits before it looks at the pen's mode.
ToolRecord** list_of(StandinMenu& menu, int region) {
  if (region >= 4 && region <= 6) return &menu.columns[static_cast<std::size_t>(region - 4)];
  if (region >= 10 && region <= 13) return &menu.strips[static_cast<std::size_t>(region - 10)];
  return nullptr;
}

}  // namespace

ToolRecord* StandinMenu::add(Context& ctx, int region, const std::string& label, const std::string& name,
                             int size, std::int32_t colour) {
  ToolRecord** list = list_of(*this, region);
  if (list == nullptr) return nullptr;
  // Only 4 to 6 and 10 to 13 get past the null check, so this test picks out the columns: region 5
  // marks column_shown[1].
  if (region <= 6) column_shown[static_cast<std::size_t>(region - 4)] = true;
  records.push_back(make_tool_record(ctx, label, name, size, colour));
  // The lists keep this address, so records must not move its elements as it grows.
  ToolRecord* r = &records.back();
  while (*list != nullptr) list = &(*list)->next;
  *list = r;
  return r;
}

ToolRecord* load_menu(Context& ctx, const std::string& start_tool) {
  auto& menu = ctx.get<StandinMenu>();
  // Searching from position 0 matches only at the start of the name.
  const std::string wanted = start_tool.rfind("dum", 0) == 0 ? "pen" : start_tool;
  if (menu.records.empty()) {
    menu.add(ctx, 4, wanted, wanted);
    note_standin(ctx, "one tool column holding the start-up tool");
  } else {
    note_standin(ctx, "the menu a test laid out");
  }
  // The last entry with the name becomes current, as the last matching
  // line of the menu table does.
  ToolRecord* current = nullptr;
  for (ToolRecord& r : menu.records) {
    if (r.name == wanted) current = &r;
  }
  // Null when a menu laid out beforehand has no entry of that name.
  return current;
}

bool column_set(Context& ctx, int column, ToolRecord*& tools) {
  auto& menu = ctx.get<StandinMenu>();
  if (column < 4 || column > 6 || !menu.column_shown[static_cast<std::size_t>(column - 4)]) return false;
  tools = menu.columns[static_cast<std::size_t>(column - 4)];
  return true;
}

ToolRecord* strip_tools(Context& ctx, int strip) {
  if (strip < 1 || strip > 4) return nullptr;
  // Strips count from 1 here but are regions 10 to 13 in add: strip 1 is region 10, index 0.
  return ctx.get<StandinMenu>().strips[static_cast<std::size_t>(strip - 1)];
}

void redraw_tool_column(Context&, int) {}
void group_picker(Context&, int) {}
void select_set(Context&, int, int) {}

int hit_test(Context& ctx) {
  PenEvent& pen = pen_event(ctx);
  auto& hits = ctx.get<StandinHits>();
  // Each call uses up one queued hit, in order, whatever the pen's mode.
  if (!hits.queued.empty()) {
    auto [region, item] = hits.queued.front();
    hits.queued.pop_front();
    pen.item = item;
    return region;
  }
  if (ctx.get<StandinPen>().picture_mode) {
    pen.item = 100;
    return -1;
  }
  pen.item = 100;
  return 100;
}

void remove_menu_cursor(Context&) {}

void draw_screen(Context& ctx) {
  ctx.platform.screen.clear(7);
  refresh_text_colours(ctx);
  note_standin(ctx, "blank screen, no frames or menus");
}

std::string group_help_name(Context&, int) { return {}; }
std::string set_help_name(Context&, int, int) { return {}; }

}  // namespace pictra
