// The cell list and the cell pick: rectangular pieces of picture kept off
// screen, chosen from a gallery by the tools that paste, fade, feather or
// paint with them.
//
// The list is newest first. A new cell's number is the number of the cell
// at the head plus one, or 0 when the list is empty, so deleting the
// newest cell lets its number be used again and deleting every cell
// starts the numbering at 0. The list holds one reference to each cell; a
// tool that keeps a cell beyond its own run (a cell brush) adds one.
//
// The pick, interactive: the gallery lays the cells out on the screen from
// the head of the list, each exchanged with the screen area it covers and
// framed in complement, a page at a time; closing a page (a pick, a press
// elsewhere, an escape) exchanges every cell back and takes the frames off
// again, so the screen comes back exactly. Recorded as
// "*cn NUMBER HANDLE_X HANDLE_Y " (where in the cell the pen was pressed).
// Played back, "*cn" names the cell and the handle becomes the pen
// position; "*anmb N" with N "*cn" entries (a cell sequence) gives the
// entry of the present loop pass. docs/cells.md has the sequence mode.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.hpp"

namespace pictra {

class Context;
class ImageStore;

// The most entries a cell sequence holds, recorded or played.
constexpr int kMaxSequence = 1000;

class Cells {
 public:
  explicit Cells(Context& ctx);
  explicit Cells(ImageStore& store) : store_(store) {}
  ~Cells() { delete_all(); }
  Cells(const Cells&) = delete;
  Cells& operator=(const Cells&) = delete;

  // The number the next cell gets.
  int next_number() const;
  // Puts an image at the head of the list with the next number; the list
  // takes over the image's reference.
  void push(Image* image);
  // Takes the cell off the list and drops the list's reference. False when
  // the cell is not on the list.
  bool remove(Image* cell);
  // Releases every cell.
  void delete_all();

  Image* find(int number) const;
  Image* head() const { return head_; }
  bool empty() const { return head_ == nullptr; }
  int count() const;

 private:
  ImageStore& store_;
  Image* head_ = nullptr;
};

// ---- Kernels of the pick ----

// Where a gallery page puts its cells (the lower-left corner of each).
struct GallerySpot {
  int x = 0;
  int y = 0;
};
// Lays out cells of these sizes (width, height), in list order, on a
// screen of the given size: from (1, 21), 2 pixels apart, a new line 2
// pixels above the tallest cell of the line when a cell would reach past
// the right edge (a cell first on its line stays there, however wide); the
// page ends before a cell, other than its first, that would reach past the
// top. Gives the spots of the cells the page holds.
struct GallerySize {
  int width = 0;
  int height = 0;
};
std::vector<GallerySpot> lay_out_gallery_page(const std::vector<GallerySize>& sizes, int screen_width,
                                              int screen_height);

// The entry of a sequence of n that frame f uses: (f mod n) counted from 1,
// the last when that is 0. Index from 0.
int sequence_entry(int n, int frame);

// ---- The pick ----

// Lets the artist pick a cell (see above) and gives it, or null when there
// is none to pick ("~cellf"). The cell stays on the list and keeps its
// references; x and y hold where it stood in the gallery (0, 0 when a
// script picked it).
Image* pick_cell(Context& ctx);
// The same pick from another list of images kept as cells (the media
// presets' display images), with its own message for an empty list.
Image* pick_cell(Context& ctx, Cells& list, const char* empty_code);

}  // namespace pictra
