#include "ui/menu_editor.hpp"

#include <vector>

#include "core/context.hpp"
#include "core/interaction.hpp"
#include "core/startup.hpp"
#include "input/pen.hpp"
#include "platform/dos.hpp"
#include "ui/dialogue.hpp"
#include "ui/menu_display.hpp"
#include "ui/menu_table.hpp"
#include "ui/prompt_box.hpp"
#include "ui/text_screen_layout.hpp"

namespace pictra {

ToolRecord* copy_tool(MenuModel& model, const ToolRecord& tool) {
  ToolRecord* copy = model.new_tool();
  if (copy == nullptr) return nullptr;
  *copy = tool;
  copy->next = nullptr;
  // A copy of the running entry must not stay highlighted.
  copy->set_letter(tool.letter() == 'b' ? 'b' : 'l');
  return copy;
}

MenuSet* copy_set(MenuModel& model, const MenuSet& set) {
  std::size_t tools = 0;
  for (const ToolRecord* t = set.tools; t != nullptr; t = t->next) ++tools;
  if (model.records() + 1 + tools > model.capacity) return nullptr;
  MenuSet* copy = model.new_set();
  if (copy == nullptr) return nullptr;
  copy->label = set.label;
  copy->help = set.help;
  ToolRecord** tail = &copy->tools;
  for (const ToolRecord* t = set.tools; t != nullptr; t = t->next) {
    ToolRecord* c = copy_tool(model, *t);
    // Out of memory half way: the partial copy is linked nowhere.
    if (c == nullptr) return nullptr;
    *tail = c;
    tail = &c->next;
  }
  return copy;
}

std::string renamed_tool_text(const ToolRecord& tool, std::string_view label) {
  return std::string(tool.letter() == 'b' ? "^b" : "^l") + std::string(label);
}

namespace {

// The prompt-box rows of a typed name, and of what was wrong with the last.
constexpr int kLabelRow = 2;
constexpr int kRetryRow = 4;

bool is_group_column(int region) { return region >= kFirstGroupColumn && region < kFirstGroupColumn + 3; }
bool is_tool_column(int region) { return region >= kFirstToolColumn && region < kFirstToolColumn + 3; }
bool is_strip(int region) { return region >= kFirstStrip && region < kFirstStrip + kPermanentStrips; }

struct Press {
  int region;
  int item;
};

// The next answer press, once the pen has left it.
Press next_press(Context& ctx) {
  const int region = read_answer(ctx);
  const int item = pen_event(ctx).item;
  wait_release(ctx);
  return {region, item};
}

MenuGroup* group_on_row(Context& ctx, int item) { return nth_entry(ctx.get<MenuModel>().groups, item); }

// The group shown in group column 1-3, or null.
MenuGroup* column_group(Context& ctx, int region) {
  return ctx.get<MenuDisplay>().groups[static_cast<std::size_t>(region - kFirstGroupColumn)];
}

MenuSet* set_on_row(Context& ctx, int region, int item) {
  MenuGroup* g = column_group(ctx, region);
  return g != nullptr ? nth_entry(g->sets, item) : nullptr;
}

// The tools a tool column or a permanent strip shows; null for a tool
// column that shows no set, and for any other region.
ToolRecord** tool_list(Context& ctx, int region) {
  if (is_tool_column(region)) {
    MenuSet* s = ctx.get<MenuDisplay>().sets[static_cast<std::size_t>(region - kFirstToolColumn)];
    return s != nullptr ? &s->tools : nullptr;
  }
  if (is_strip(region)) return &ctx.get<MenuModel>().strips[static_cast<std::size_t>(region - kFirstStrip)];
  return nullptr;
}

ToolRecord* tool_on_row(Context& ctx, int region, int item) {
  ToolRecord** list = tool_list(ctx, region);
  return list != nullptr ? nth_entry(*list, item) : nullptr;
}

void redraw_tools(Context& ctx) {
  redraw_menu_columns(ctx);
  redraw_strips(ctx);
}

// A name typed on the third row of the prompt box under the question. A
// menu table splits its lines at blanks, so only a word of 1 to 9
// characters is taken; anything else is asked for again.
std::string read_label(Context& ctx, std::string_view code) {
  bool again = false;
  for (;;) {
    show(ctx, {code});
    if (again) {
      ctx.get<PromptBox>().used = kRetryRow;
      write_prompt_code(ctx, "~editv");
    }
    set_text_cursor(ctx, kPromptLeft, prompt_screen_row(kLabelRow));
    std::string label = read_line(ctx, static_cast<int>(kMaxMenuLabel));
    if (is_menu_label(label)) return label;
    again = true;
  }
}

void no_room(Context& ctx) { show_and_wait(ctx, {"~mem"}); }

void finish(Context& ctx) {
  clear_prompt(ctx);
  feedback_and_release(ctx);
}

// ---- menmov and mencpy ----

void place_group(Context& ctx, MenuGroup* group) {
  show_unless_playback(ctx, {"~edite"});
  for (;;) {
    const Press p = next_press(ctx);
    if (p.region != kGroupList) continue;
    MenuModel& model = ctx.get<MenuModel>();
    move_entry(&model.groups, group, &model.groups, p.item);
    redraw_group_list(ctx);
    return;
  }
}

void place_set(Context& ctx, MenuGroup* from, MenuSet* set, bool copy) {
  show_unless_playback(ctx, {"~editf"});
  for (;;) {
    const Press p = next_press(ctx);
    if (p.region == kGroupList) {
      group_picker(ctx, p.item);
      show_unless_playback(ctx, {"~editf"});
      continue;
    }
    if (!is_group_column(p.region)) continue;
    MenuGroup* to = column_group(ctx, p.region);
    if (to == nullptr) continue;  // a column that shows no group has no place
    if (copy) {
      MenuSet* c = copy_set(ctx.get<MenuModel>(), *set);
      if (c == nullptr) return no_room(ctx);
      insert_entry(&to->sets, p.item, c);
    } else {
      move_entry(&from->sets, set, &to->sets, p.item);
    }
    redraw_menu_columns(ctx);
    return;
  }
}

void place_tool(Context& ctx, ToolRecord** from, ToolRecord* tool, bool copy) {
  show_unless_playback(ctx, {"~editg"});
  for (;;) {
    const Press p = next_press(ctx);
    if (p.region == kGroupList) {
      group_picker(ctx, p.item);
      show_unless_playback(ctx, {"~editg"});
      continue;
    }
    if (is_group_column(p.region)) {
      select_set(ctx, p.region, p.item);
      continue;
    }
    if (!is_tool_column(p.region) && !is_strip(p.region)) continue;
    ToolRecord** to = tool_list(ctx, p.region);
    if (to == nullptr) return show_and_wait(ctx, {"~editu"});
    if (copy) {
      ToolRecord* c = copy_tool(ctx.get<MenuModel>(), *tool);
      if (c == nullptr) return no_room(ctx);
      insert_entry(to, p.item, c);
    } else {
      move_entry(from, tool, to, p.item);
      // The running entry's highlight stays behind: the main loop puts
      // back only the row it started from.
      if (tool->letter() == 'h') tool->set_letter('l');
    }
    redraw_tools(ctx);
    return;
  }
}

void move_or_copy(Context& ctx, bool copy) {
  const std::string_view question = copy ? "~edith" : "~editd";
  show_unless_playback(ctx, {question});
  wait_release(ctx);
  for (;;) {
    const Press p = next_press(ctx);
    if (p.region == kGroupList) {
      if (copy) {
        group_picker(ctx, p.item);
        show_unless_playback(ctx, {question});
        continue;
      }
      MenuGroup* g = group_on_row(ctx, p.item);
      if (g == nullptr) continue;
      place_group(ctx, g);
      break;
    }
    if (is_group_column(p.region)) {
      MenuSet* s = set_on_row(ctx, p.region, p.item);
      if (s == nullptr) continue;
      place_set(ctx, column_group(ctx, p.region), s, copy);
      break;
    }
    if (ToolRecord* t = tool_on_row(ctx, p.region, p.item)) {
      place_tool(ctx, tool_list(ctx, p.region), t, copy);
      break;
    }
  }
  finish(ctx);
}

// The delete question: the prompt text and the entry's label.
bool ask_delete(Context& ctx, std::string_view code, const std::string& label) {
  return ask(ctx, prompt_label(ctx, code) + " " + label + "?");
}

}  // namespace

void menmak(Context& ctx) {
  show_unless_playback(ctx, {"~edita"});
  wait_release(ctx);
  MenuModel& model = ctx.get<MenuModel>();
  for (;;) {
    const Press p = next_press(ctx);
    if (p.region == kGroupList) {
      const std::string label = read_label(ctx, "~editb");
      MenuGroup* g = model.new_group();
      if (g == nullptr) {
        no_room(ctx);
        break;
      }
      g->label = label;
      g->help = "ugroup";
      insert_entry(&model.groups, p.item, g);
      redraw_group_list(ctx);
      break;
    }
    if (is_group_column(p.region)) {
      MenuGroup* group = column_group(ctx, p.region);
      if (group == nullptr) continue;  // no group to put a set into
      const std::string label = read_label(ctx, "~editc");
      MenuSet* s = model.new_set();
      if (s == nullptr) {
        no_room(ctx);
        break;
      }
      s->label = label;
      s->help = "uset";
      insert_entry(&group->sets, p.item, s);
      redraw_menu_columns(ctx);
      break;
    }
  }
  finish(ctx);
}

void menmov(Context& ctx) { move_or_copy(ctx, false); }
void mencpy(Context& ctx) { move_or_copy(ctx, true); }

void menren(Context& ctx) {
  show_unless_playback(ctx, {"~editi"});
  wait_release(ctx);
  for (;;) {
    const Press p = next_press(ctx);
    if (p.region == kGroupList) {
      MenuGroup* g = group_on_row(ctx, p.item);
      if (g == nullptr) continue;
      g->label = read_label(ctx, "~editj");
      redraw_group_list(ctx);
      redraw_menu_columns(ctx);  // the label is the title of a column showing it
      break;
    }
    if (is_group_column(p.region)) {
      MenuSet* s = set_on_row(ctx, p.region, p.item);
      if (s == nullptr) continue;
      s->label = read_label(ctx, "~editk");
      redraw_menu_columns(ctx);
      break;
    }
    if (ToolRecord* t = tool_on_row(ctx, p.region, p.item)) {
      t->text = renamed_tool_text(*t, read_label(ctx, "~editl"));
      redraw_tools(ctx);
      break;
    }
  }
  finish(ctx);
}

void mendel(Context& ctx) {
  show_unless_playback(ctx, {"~editm"});
  wait_release(ctx);
  MenuModel& model = ctx.get<MenuModel>();
  MenuDisplay& display = ctx.get<MenuDisplay>();
  for (;;) {
    const Press p = next_press(ctx);
    if (p.region == kGroupList) {
      MenuGroup* g = group_on_row(ctx, p.item);
      if (g == nullptr) continue;
      if (g->sets != nullptr) {
        show_and_wait(ctx, {"~editn"});
      } else if (ask_delete(ctx, "~qmenua", g->label)) {
        take_entry(&model.groups, g);
        redraw_group_list(ctx);
        // Columns that showed it take the first group; with none left they
        // show empty.
        for (int c = 1; c <= 3; ++c) {
          if (display.groups[static_cast<std::size_t>(c - 1)] == g) show_group(ctx, model.groups, c);
        }
      }
      break;
    }
    if (is_group_column(p.region)) {
      MenuGroup* group = column_group(ctx, p.region);
      MenuSet* s = set_on_row(ctx, p.region, p.item);
      if (s == nullptr) continue;
      if (s->tools != nullptr) {
        show_and_wait(ctx, {"~edito"});
      } else if (ask_delete(ctx, "~qmenub", s->label)) {
        take_entry(&group->sets, s);
        if (group->shown == s) group->shown = group->sets;
        redraw_menu_columns(ctx);
      }
      break;
    }
    if (is_tool_column(p.region) || is_strip(p.region)) {
      ToolRecord** list = tool_list(ctx, p.region);
      ToolRecord* t = tool_on_row(ctx, p.region, p.item);
      if (t == nullptr) continue;
      if (ask_delete(ctx, "~qmenuc", t->label())) {
        take_entry(list, t);
        redraw_tools(ctx);
      }
      break;
    }
  }
  finish(ctx);
}

void save_menu(Context& ctx) {
  if (!ask(ctx, "~editt")) return;
  platform::Dos& dos = ctx.platform.dos;
  const std::string table = system_file(ctx, "menu.tab");
  const std::string fresh = system_file(ctx, "menu.new");
  const std::string backup = system_file(ctx, "menu.bak");

  // The openers the old table runs are kept, as its reader took them.
  std::vector<std::string> lines;
  {
    platform::File old = dos.open(table, platform::OpenMode::kRead);
    if (!old) return show_and_wait(ctx, {"~editp"});
    MenuPieces pieces([&old] { return old.getc(); });
    lines = execute_pieces(pieces);
    // A read that failed half way would lose the openers after it.
    if (old.error() != 0) return show_and_wait(ctx, {"~editp"});
  }
  for (std::string& line : menu_table_lines(ctx.get<MenuModel>())) lines.push_back(std::move(line));

  {
    // Written beside menu.new and named so only when complete: a failed
    // write leaves neither a short menu.new nor any change to menu.tab.
    platform::SaveFile out(dos, fresh);
    bool written = static_cast<bool>(out);
    for (const std::string& line : lines) {
      if (!written) break;
      written = out.file().write(line);
    }
    if (!written || !out.commit()) return show_and_wait(ctx, {"~editq"});
  }

  dos.remove(backup);  // a missing one is no error
  if (!dos.rename(table, backup)) return show_and_wait(ctx, {"~editr"});
  if (!dos.rename(fresh, table)) {
    // Without menu.tab the next start would end at once: put the old one back.
    const bool restored = dos.rename(backup, table);
    return show_and_wait(ctx, {restored ? "~edits" : "~editw"});
  }
  feedback(ctx);
}

const ToolEntry kMenuEditTools[] = {
    {menmak, "menmak"}, {menmov, "menmov"}, {mencpy, "mencpy"}, {menren, "menren"},
    {mendel, "mendel"}, {save_menu, "mensav"}, {nullptr, ""},
};

}  // namespace pictra
