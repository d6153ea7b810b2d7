/*
 * Keeps the artist's buffers as a singly linked list, with the current buffer, the last number
 * given and the number on show beside it. Images come from the store and go back to it, so the
 * list owns them in between. New ones go in at the head, and selection walks down the list and
 * wraps round. A change of current buffer has to refresh the shown number as well.
 */
#include "image/buffers.hpp"

#include "core/context.hpp"
#include "image/store.hpp"

namespace pictra {

Buffers::Buffers(Context& ctx) : store_(ctx.get<ImageStore>()) {}

int Buffers::next_number() const {
  // Numbers are 16-bit with the top bit kept free. Should the counter ever
  // reach the top, the lowest number no buffer has is used instead.
  if (last_number_ < 0x7FFF) return last_number_ + 1;
  // With 1, 2 and 4 in use this gives 3. The counter stays at 0x7FFF, so later calls search again.
  for (int n = 1;; ++n) {
    if (find(n) == nullptr) return n;
  }
}

Image* Buffers::make(int width, int height) {
  Image* image = store_.allocate(width, height);
  if (image == nullptr) return nullptr;
  const int number = next_number();
  image->number = static_cast<std::int16_t>(number);
  if (number > last_number_) last_number_ = number;
  image->next = first_;
  first_ = image;
  current_ = image;
  ++count_;
  show_current();
  return image;
}

bool Buffers::delete_current() {
  if (current_ == nullptr) return false;
  Image* gone = current_;
  Image** link = &first_;
  while (*link != gone) link = &(*link)->next;
  *link = gone->next;
  // first_ is already the new head here, and null once the last buffer is gone.
  current_ = gone->next != nullptr ? gone->next : first_;
  gone->next = nullptr;
  store_.release(gone);
  --count_;
  show_current();
  return true;
}

Image* Buffers::select_next() {
  if (current_ == nullptr) return nullptr;
  current_ = current_->next != nullptr ? current_->next : first_;
  show_current();
  return current_;
}

Image* Buffers::select_number(int number) {
  Image* image = find(number);
  if (image == nullptr) return nullptr;
  current_ = image;
  show_current();
  return image;
}

void Buffers::delete_all() {
  while (first_ != nullptr) {
    Image* gone = first_;
    first_ = gone->next;
    gone->next = nullptr;
    store_.release(gone);
  }
  current_ = nullptr;
  last_number_ = 0;
  count_ = 0;
  shown_number_ = 0;
}

Image* Buffers::find(int number) const {
  for (Image* b = first_; b != nullptr; b = b->next) {
    if (b->number == number) return b;
  }
  return nullptr;
}

}  // namespace pictra
