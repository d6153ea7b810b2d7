// The buffer list: the artist's off-screen copies of the picture.
//
// Buffers are kept newest first and numbered from a counter that only goes
// back to 0 when every buffer is deleted at once, so a number names one
// buffer for the whole time it exists and is not handed out again before
// the list has been emptied with delete_all. The shown number is what the
// status line displays: the current buffer's number, or 0.
#pragma once

#include <cstdint>

#include "image/image.hpp"

namespace pictra {

class Context;
class ImageStore;

class Buffers {
 public:
  explicit Buffers(Context& ctx);
  explicit Buffers(ImageStore& store) : store_(store) {}
  ~Buffers() { delete_all(); }
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;

  // Makes a buffer of the given size (the screen's), first on the list,
  // current, with the next number. Null when the memory is not there; the
  // list, the counter and the current buffer are then as they were.
  Image* make(int width, int height);
  // Takes the current buffer off the list and releases it; the one after
  // it becomes current, or the first when it was the last. False when
  // there is no current buffer.
  bool delete_current();
  // Makes the next buffer current, the first after the last. Null when
  // there is no current buffer.
  Image* select_next();
  // Makes the buffer with this number current (script playback). Null, and
  // nothing changes, when no buffer has it.
  Image* select_number(int number);
  // Releases every buffer and starts the numbering again.
  void delete_all();

  Image* find(int number) const;
  Image* first() const { return first_; }
  Image* current() const { return current_; }
  int count() const { return count_; }
  int last_number() const { return last_number_; }
  int shown_number() const { return shown_number_; }

 private:
  int next_number() const;
  void show_current() { shown_number_ = current_ != nullptr ? current_->number : 0; }

  ImageStore& store_;
  Image* first_ = nullptr;
  Image* current_ = nullptr;
  int last_number_ = 0;
  int count_ = 0;
  int shown_number_ = 0;
};

}  // namespace pictra
