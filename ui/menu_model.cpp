/*
 * Checks the words a menu table line can carry and makes the model's records, which stay in its
 * deques while callers link them into lists.
 */
#include "ui/menu_model.hpp"

#include <new>

namespace pictra {

namespace {

// The menu table reader splits its fields at these, and stops at a NUL.
bool is_word_character(char c) {
  return c != '\0' && c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r';
}

// An empty string passes, so callers that need a word test for that themselves.
bool is_word(std::string_view s, std::size_t longest) {
  if (s.size() > longest) return false;
  for (char c : s) {
    if (!is_word_character(c)) return false;
  }
  return true;
}

template <class T>
T* make(std::deque<T>& store, std::size_t held, std::size_t capacity) {
  // The limit covers all three kinds together, and unlinked records still count: with capacity 3,
  // one group and two sets leave no room for a tool.
  if (held >= capacity) return nullptr;
  try {
    store.emplace_back();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &store.back();
}

}  // namespace

bool is_menu_label(std::string_view s) { return !s.empty() && is_word(s, kMaxMenuLabel); }
bool is_menu_name(std::string_view s) { return !s.empty() && is_word(s, kMaxMenuName); }
bool is_help_name(std::string_view s) { return is_word(s, kMaxMenuName); }

MenuGroup* MenuModel::new_group() { return make(groups_, records(), capacity); }
MenuSet* MenuModel::new_set() { return make(sets_, records(), capacity); }
ToolRecord* MenuModel::new_tool() { return make(tools_, records(), capacity); }

}  // namespace pictra
