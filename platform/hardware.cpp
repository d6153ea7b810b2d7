/*
 * Models the I/O ports, expanded memory and frame-buffer board in host memory. PortSpace::find
 * routes a port access to the device whose range holds it, the board being one such device. Ems
 * keeps its store and its frame apart and copies pages between them as they are mapped and
 * unmapped, with shown_ recording where each frame page belongs. Board hands out a single memory
 * pointer that switches between its own buffer and an attached file's pixels, so a pointer fetched
 * before a switch does not follow it.
 */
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

// Steps back from the first range above the port to the one before it, then checks the length.
// With 8 ports at 0x2F8, port 0x2FB gives offset 3, while 0x300 is just past the end and gives
// null.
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
  // Looked up on its own, as the next port may belong to another device or to none.
  if (PortDevice* dev = find(static_cast<std::uint16_t>(port + 1), off))
    dev->out(off, static_cast<std::uint8_t>(value >> 8));
}

Ems::Ems(int total_pages)
    : total_pages_(total_pages < 0 ? 0 : total_pages),
      store_(static_cast<std::size_t>(total_pages_) * kPageSize),
      frame_(static_cast<std::size_t>(kPhysicalPages + 1) * kPageSize) {}

std::uint8_t* Ems::page_memory(const Block& block, int logical_page) {
  return store_.data() + static_cast<std::size_t>(block.first + logical_page) * kPageSize;
}

std::uint8_t* Ems::frame_page(int physical_page) {
  // Pages 2 and 3 start one page after the end of page 1.
  const int slot = physical_page < 2 ? physical_page : physical_page + 1;
  return frame_.data() + static_cast<std::size_t>(slot) * kPageSize;
}

void Ems::unmap(int physical_page) {
  Shown& shown = shown_[physical_page];
  if (shown.logical < 0) return;
  auto it = handles_.find(shown.handle);
  if (it != handles_.end()) {
    std::memcpy(page_memory(it->second, shown.logical), frame_page(physical_page), kPageSize);
  }
  shown = Shown{};
}

int Ems::free_pages() const {
  int used = 0;
  for (const auto& [h, b] : handles_) used += b.pages;
  return total_pages_ - used;
}

int Ems::allocate(int pages) {
  if (!present() || pages <= 0) return -1;
  // First fit over the store, so one handle's pages are contiguous.
  int start = 0;
  // Each clash moves the start past the block in the way and scans again, because handles_ is in
  // handle order, not page order. With 10 pages and blocks at 0-3 and 6-7, a request for 3 tries
  // 0, 4 and 8 and fails, though 4 pages are free.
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
  for (Shown& shown : shown_) {
    // Dropped without a copy back, since the pages it belongs to are being freed.
    if (shown.handle == handle) shown = Shown{};
  }
  handles_.erase(it);
  return true;
}

bool Ems::map(int handle, int logical_page, int physical_page) {
  ++map_calls_;
  auto it = handles_.find(handle);
  if (it == handles_.end() || physical_page < 0 || physical_page >= kPhysicalPages) return false;
  if (logical_page < 0 || logical_page >= it->second.pages) return false;
  const Shown want{handle, logical_page};
  const auto same = [&](const Shown& s) { return s.handle == want.handle && s.logical == want.logical; };
  // Copying in again would overwrite what was written through the frame with the store's older
  // bytes.
  if (same(shown_[physical_page])) return true;
  for (int k = 0; k < kPhysicalPages; ++k) {
    // This must come before the copy below, so that the store already holds what was written
    // through the page's old place.
    if (same(shown_[k])) unmap(k);
  }
  unmap(physical_page);
  std::memcpy(frame_page(physical_page), page_memory(it->second, logical_page), kPageSize);
  shown_[physical_page] = want;
  return true;
}

std::uint8_t* Ems::frame(int physical_page) {
  if (physical_page < 0 || physical_page >= kPhysicalPages) return nullptr;
  return shown_[physical_page].logical < 0 ? nullptr : frame_page(physical_page);
}

std::uint8_t* Ems::handle_memory(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return nullptr;
  for (int k = 0; k < kPhysicalPages; ++k) {
    if (shown_[k].handle == handle) unmap(k);
  }
  return page_memory(it->second, 0);
}

int Ems::handle_pages(int handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? 0 : it->second.pages;
}

// keep_in_file and release_file copy kPixelBytes between the two memories, so their sizes must
// agree.
static_assert(FrameFile::kWidth == Board::kWidth && FrameFile::kRows == Board::kRows);

Board::Board() : own_(static_cast<std::size_t>(kWidth) * kRows), memory_(own_.data()) {}

// Defined here because the header only declares FrameFile, and destroying the unique_ptr needs the
// complete type.
Board::~Board() = default;

int Board::register_index(int offset) {
  // The mask rejects offsets with any of bits 2-9 set. So 0x802 is group 2, port 2, index 10,
  // while 0x404 gives -1.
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
  // Must precede the move: memory_ may point into the file that the move closes.
  if (file->created()) std::memcpy(file->pixels(), memory_, FrameFile::kPixelBytes);
  file_ = std::move(file);
  memory_ = file_->pixels();
}

void Board::tick_file(std::int32_t now) {
  if (file_) file_->tick(now);
}

void Board::release_file() {
  if (!file_) return;
  // The pixels belong to the file object, so they are copied out before the reset frees them.
  std::memcpy(own_.data(), file_->pixels(), FrameFile::kPixelBytes);
  memory_ = own_.data();
  file_.reset();
}

}  // namespace pictra::platform
