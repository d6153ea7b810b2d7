// The outline editor: the panels in which the artist moves outlines and
// contours, changes their looks, paints them, and reaches the geometric
// operations of outline/edit_ops.hpp. It works on the current outline list,
// the entries of the current group (outline/groups.hpp).
//
// Every panel shows its message in the prompt box and waits for a press,
// read as tool input ("*phit", recorded and played): a press in the picture
// (the pad) or on a numbered line of the prompt box. The outlines are shown
// by the editor's highlight, drawn by exclusive-or; every change takes it
// off, changes the records, recomputes the bounding boxes and draws it
// again, so editing never alters the picture. Only the paint line of the
// main panel puts outlines into it.
//
// An edit begins with edit_group: the group becomes the current group, and
// every outline takes the first outline's scale and translation (nothing
// moves on the picture; see unify_transforms). It ends through the main
// panel's line 8 or an escape, by an RAII guard either way: the highlight
// comes off, a group left without any contour is removed, and the current
// group is cleared.
//
// Previews of a scale, stretch or rotation are the operation itself,
// applied to the saved points for each value the number entry shows
// (number_entry_value) and drawn by the highlight; the entry's cancel
// action (an escape) puts the saved points back, and the escape then ends
// the edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outline/edit_ops.hpp"
#include "outline/records.hpp"
#include "shapes/point.hpp"

namespace pictra {

class Context;
class OutlineHighlight;

struct EditorState {
  EditorState() = default;
  ~EditorState();
  EditorState(const EditorState&) = delete;
  EditorState& operator=(const EditorState&) = delete;

  // The editor's highlight of the current list (while a panel shows it).
  std::unique_ptr<OutlineHighlight> highlight;
  bool in_edit = false;

  // The Modify-all panel's texts, copied from the messages at first use.
  bool texts_loaded = false;
  std::vector<std::string> texts;

  // The centres of scaling and turning, set at the first use.
  bool centres_set = false;
  Point scale_centre;
  Point rotation_centre;
  int scale_mode = 0;  // 0 uniform, 1 across (x), 2 up and down (y)
};

// ---- Entry points ----

// An edit: the group becomes the current group and its outlines take the
// first one's transform; the end takes the highlight off, removes the
// group when no outline has a contour left, and clears the current group.
class EditorSession {
 public:
  EditorSession(Context& ctx, ListNode* group);
  ~EditorSession();
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

 private:
  Context& ctx_;
  ListNode* group_;
};

// The main panel on the group, then the end of the edit.
void edit_group(Context& ctx, ListNode* group);
// The main panel inside an edit.
void main_panel(Context& ctx);
// The edit panel (main panel line 5; the region dialogue's edit line).
void edit_panel(Context& ctx);
// The edit panel on a list that belongs to no group (the region
// dialogue's result): the list is the current outline list while it runs,
// and `list` takes its head back on every way out.
void edit_outline_list(Context& ctx, ListNode*& list);
// The look panel: one outline at once, or a pick, or Modify-all.
void look_panel(Context& ctx);
// Modify-all loaded with given values: the look panel as it stands, with
// these as the current settings, and the values read back.
struct LookValues {
  std::uint32_t outline_colour = 0;
  std::uint32_t pcolor = 0;
  std::uint32_t shadow_colour = 0;
  int outline_mode = 0;
  std::uint8_t flags = 0;
  int aliasing = 0;
  int shadow_x = 0;  // pixels
  int shadow_y = 0;
};
void modify_all_with(Context& ctx, LookValues& values);
// The move of a pad press at `press` on the current list.
void move_press(Context& ctx, Point press);
// Drags one outline from `from` (its points move; the translation stays).
void move_one_outline(Context& ctx, ListNode* entry, Point from);
// Drags every outline from `from`: each translation becomes the first's
// plus the offset.
void move_all_outlines(Context& ctx, Point from);
// The contour copy of the halo dialogue: copies contours or outlines of the
// current list into `receiving` (made at scale 100/1000 with the current
// look when null, and appended to the list).
void contour_copy(Context& ctx, ListNode*& receiving);

// ---- For the panels (outline/editor_panels.cpp) ----

namespace editor {

constexpr int kPad = -1;
constexpr int kPrompt = 7;

// The current outline list, and writing its head back into the group.
ListNode* list(Context& ctx);
void set_list(Context& ctx, ListNode* list);
// Recomputes every bounding box and draws the highlight of the list again.
void refresh(Context& ctx);
// Shows the list with these outlines and contours drawn selected.
void show_selected(Context& ctx, const std::vector<const ListNode*>& outlines,
                   const std::vector<const Contour*>& contours = {});
// Selected, a pause of n hundredths (none in playback), shown normally.
void blink(Context& ctx, const std::vector<const ListNode*>& outlines, const std::vector<const Contour*>& contours,
           int n);
// Takes the highlight off (for drawing into the picture).
void hide(Context& ctx);
// One press of a panel: the region (the pen event holds the rest).
int press(Context& ctx);
int press_line(Context& ctx);
Point press_point(Context& ctx);
// The message lines (nothing in playback).
void message(Context& ctx, std::string_view code);
// Removes an outline entry from the current list.
void remove_outline(Context& ctx, ListNode* entry);
// "~sysmem" or "~plyedaj" for a refused result; nothing for the others.
void tell_result(Context& ctx, EditResult result);
// The hit test's kind as the kernels' pick.
ContourPick pick_of(Context& ctx, Point press, int tolerance, ListNode** entry);
// The pixel aspect ratio.
int aspx(Context& ctx);
int aspy(Context& ctx);

// Sets the show-points flag for as long as it lives; the list is shown
// with it, and afterwards as it was.
class ShowPoints {
 public:
  explicit ShowPoints(Context& ctx);
  ~ShowPoints();
  ShowPoints(const ShowPoints&) = delete;
  ShowPoints& operator=(const ShowPoints&) = delete;

 private:
  Context& ctx_;
  bool saved_;
  bool shown_;
};

// Shows the list while an entry point runs outside the main panel, and
// takes it off at the end.
class ListShown {
 public:
  explicit ListShown(Context& ctx);
  ~ListShown();
  ListShown(const ListShown&) = delete;
  ListShown& operator=(const ListShown&) = delete;

 private:
  Context& ctx_;
  bool owner_;
};

}  // namespace editor

// The operation panels of the edit panel (outline/editor_panels.cpp).
void scale_dialogue(Context& ctx);
void rotate_dialogue(Context& ctx);
void simplify_panel(Context& ctx);
void curve_panel(Context& ctx);
void point_panel(Context& ctx);
void cut_join_panel(Context& ctx);

// ---- Tools of the `_polyh` group ----

void oldshap(Context& ctx);
void copygrp(Context& ctx);
void joingrp(Context& ctx);
void unfold(Context& ctx);

}  // namespace pictra
