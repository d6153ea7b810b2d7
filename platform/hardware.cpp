#include "platform/hardware.hpp"

#include <cstring>

#include "platform/frame_file.hpp"

namespace pictra::platform {

void PortSpace::attach(std::uint16_t base, std::uint16_t count, std::shared_ptr<PortDevice> dev) {
  ranges_[base] = Range{count, std::move(dev)};
}

void PortSpace::detach(std::uint16_t base) { ranges_.erase(base); }

Uart& PortSpace::add_uart(std::uint16_t base) {
  auto uart = std::make_shared<Uart>();
  Uart& ref = *uart;
  attach(base, 8, std::move(uart));
  return ref;
}

PortDevice* PortSpace::find(std::uint16_t port, std::uint16_t& offset) {
  auto it = ranges_.upper_bound(port);
  if (it == ranges_.begin()) return nullptr;
  --it;
  if (port >= it->first + it->second.count) return nullptr;
  offset = static_cast<std::uint16_t>(port - it->first);
  return it->second.dev.get();
}

std::uint8_t PortSpace::in(std::uint16_t port) {
  std::uint16_t off = 0;
  PortDevice* dev = find(port, off);
  return dev ? dev->in(off) : 0xFF;
}

std::uint16_t PortSpace::in_word(std::uint16_t port) {
  return static_cast<std::uint16_t>(in(port) | (in(static_cast<std::uint16_t>(port + 1)) << 8));
}

void PortSpace::out(std::uint16_t port, std::uint8_t value) {
  log_.push_back(PortWrite{port, value, false});
  std::uint16_t off = 0;
  if (PortDevice* dev = find(port, off)) dev->out(off, value);
}

void PortSpace::out_word(std::uint16_t port, std::uint16_t value) {
  log_.push_back(PortWrite{port, value, true});
  std::uint16_t off = 0;
  if (PortDevice* dev = find(port, off)) dev->out(off, static_cast<std::uint8_t>(value & 0xFF));
  if (PortDevice* dev = find(static_cast<std::uint16_t>(port + 1), off))
    dev->out(off, static_cast<std::uint8_t>(value >> 8));
}

Ems::Ems(int total_pages)
    : total_pages_(total_pages < 0 ? 0 : total_pages),
      store_(static_cast<std::size_t>(total_pages_) * kPageSize) {}

int Ems::free_pages() const {
  int used = 0;
  for (const auto& [h, b] : handles_) used += b.pages;
  return total_pages_ - used;
}

int Ems::allocate(int pages) {
  if (!present() || pages <= 0) return -1;
  // First fit over the store, so one handle's pages are contiguous.
  int start = 0;
  for (;;) {
    int end = start + pages;
    if (end > total_pages_) return -1;
    bool clash = false;
    for (const auto& [h, b] : handles_) {
      if (b.first < end && start < b.first + b.pages) {
        start = b.first + b.pages;
        clash = true;
        break;
      }
    }
    if (!clash) break;
  }
  int handle = next_handle_++;
  handles_[handle] = Block{start, pages};
  return handle;
}

bool Ems::release(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return false;
  std::uint8_t* lo = store_.data() + static_cast<std::size_t>(it->second.first) * kPageSize;
  std::uint8_t* hi = lo + static_cast<std::size_t>(it->second.pages) * kPageSize;
  for (auto& p : mapped_) {
    if (p >= lo && p < hi) p = nullptr;
  }
  handles_.erase(it);
  return true;
}

bool Ems::map(int handle, int logical_page, int physical_page) {
  ++map_calls_;
  auto it = handles_.find(handle);
  if (it == handles_.end() || physical_page < 0 || physical_page >= kPhysicalPages) return false;
  if (logical_page < 0 || logical_page >= it->second.pages) return false;
  mapped_[physical_page] =
      store_.data() + static_cast<std::size_t>(it->second.first + logical_page) * kPageSize;
  return true;
}

std::uint8_t* Ems::frame(int physical_page) const {
  if (physical_page < 0 || physical_page >= kPhysicalPages) return nullptr;
  return mapped_[physical_page];
}

std::uint8_t* Ems::handle_memory(int handle) const {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return nullptr;
  return const_cast<std::uint8_t*>(store_.data()) + static_cast<std::size_t>(it->second.first) * kPageSize;
}

int Ems::handle_pages(int handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? 0 : it->second.pages;
}

static_assert(FrameFile::kWidth == Board::kWidth && FrameFile::kRows == Board::kRows);

Board::Board() : own_(static_cast<std::size_t>(kWidth) * kRows, 0), memory_(own_.data()) {}

Board::~Board() = default;

int Board::register_index(int offset) {
  if (offset < 0 || offset >= kPortSpan || (offset & 0x3FC) != 0) return -1;
  return ((offset >> 10) << 2) | (offset & 3);
}

std::uint8_t Board::in(std::uint16_t offset) {
  int i = register_index(offset);
  return i < 0 ? 0xFF : regs_[i];
}

void Board::out(std::uint16_t offset, std::uint8_t value) {
  int i = register_index(offset);
  if (i >= 0) regs_[i] = value;
}

std::uint16_t Board::reg(int offset) const {
  int lo = register_index(offset);
  int hi = register_index(offset + 1);
  if (lo < 0 || hi < 0) return 0;
  return static_cast<std::uint16_t>(regs_[lo] | (regs_[hi] << 8));
}

void Board::keep_in_file(std::unique_ptr<FrameFile> file) {
  if (!file) return;
  if (file->created()) std::memcpy(file->pixels(), memory_, FrameFile::kPixelBytes);
  file_ = std::move(file);
  memory_ = file_->pixels();
}

void Board::tick_file(std::int32_t now) {
  if (file_) file_->tick(now);
}

void Board::release_file() {
  if (!file_) return;
  std::memcpy(own_.data(), file_->pixels(), FrameFile::kPixelBytes);
  memory_ = own_.data();
  file_.reset();
}

}  // namespace pictra::platform
