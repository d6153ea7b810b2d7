// A fixed-size array of zero bytes that costs nothing until it is touched:
// calloc takes a large block as a fresh anonymous mapping, whose pages the
// system zeroes on first use, so a run that never touches most of the
// expanded-memory store or the board does not pay for filling them.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace pictra::platform {

template <typename T>
class ZeroedBuffer {
 public:
  explicit ZeroedBuffer(std::size_t n) : size_(n) {
    if (n == 0) return;
    data_.reset(static_cast<T*>(std::calloc(n, sizeof(T))));
    if (!data_) throw std::bad_alloc();
  }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T[], Free> data_;
  std::size_t size_;
};

}  // namespace pictra::platform
