// The menu model: the groups of sets of tools that the menu table lists,
// and the four permanent strips. Records are made empty, linked into their
// lists, and never freed while the program runs (the display and the main
// loop hold pointers to them), so the model owns them in stable storage.
//
// Every label is one word of 1 to 9 characters, every function name one
// word of 1 to 7 and every help name one word of at most 7: those are what
// a menu table line can give and what a written line reads back as. Code
// that names or renames an entry checks with is_menu_label and friends.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "core/tool.hpp"

namespace pictra {

constexpr std::size_t kMaxMenuLabel = 9;
constexpr std::size_t kMaxMenuName = 7;  // function names and help names
constexpr int kPermanentStrips = 4;

// How many records the model may hold: a menu table many times larger than
// any the screen can show is cut here instead of taking all memory.
constexpr std::size_t kMaxMenuRecords = 32767;

struct MenuSet {
  MenuSet* next = nullptr;  // next set of the same group
  std::string label;
  ToolRecord* tools = nullptr;
  std::string help;
};

struct MenuGroup {
  MenuGroup* next = nullptr;
  std::string label;
  MenuSet* shown = nullptr;  // the set shown for the group; null until one is chosen
  MenuSet* sets = nullptr;
  std::string help;
};

// One word of 1 to 9 characters.
bool is_menu_label(std::string_view s);
// One word of 1 to 7 characters.
bool is_menu_name(std::string_view s);
// One word of at most 7 characters, or nothing.
bool is_help_name(std::string_view s);

class MenuModel {
 public:
  MenuGroup* groups = nullptr;  // in file order
  std::array<ToolRecord*, kPermanentStrips> strips{};  // strips 1 to 4
  std::size_t capacity = kMaxMenuRecords;

  // A new empty record, not yet linked anywhere; null when the model is
  // full or memory has run out.
  MenuGroup* new_group();
  MenuSet* new_set();
  ToolRecord* new_tool();

  std::size_t records() const { return groups_.size() + sets_.size() + tools_.size(); }

 private:
  std::deque<MenuGroup> groups_;
  std::deque<MenuSet> sets_;
  std::deque<ToolRecord> tools_;
};

// The entry at `index` (0 the first) of a linked list, or null.
template <class T>
T* nth_entry(T* list, int index) {
  if (index < 0) return nullptr;
  for (; list != nullptr; list = list->next, --index) {
    if (index == 0) return list;
  }
  return nullptr;
}

// True when the list holds the record.
template <class T>
bool list_holds(const T* list, const T* record) {
  for (; list != nullptr; list = list->next) {
    if (list == record) return true;
  }
  return false;
}

// The link that a record appended to the list goes into.
template <class T>
T** list_end(T** link) {
  while (*link != nullptr) link = &(*link)->next;
  return link;
}

// Links a record in before the entry now at `index`, or at the end when
// the list is shorter.
template <class T>
void insert_entry(T** list, int index, T* record) {
  T** link = list;
  for (; *link != nullptr && index > 0; --index) link = &(*link)->next;
  record->next = *link;
  *link = record;
}

// Unlinks a record from the list; false when the list does not hold it.
// The record itself stays where it is (the model never frees one).
template <class T>
bool take_entry(T** list, T* record) {
  for (T** link = list; *link != nullptr; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      record->next = nullptr;
      return true;
    }
  }
  return false;
}

}  // namespace pictra
