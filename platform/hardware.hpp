// The PC's hardware as the program pokes it: the I/O port space (with UART
// models for the tablet's serial port), expanded memory, the frame-buffer
// board's memory and registers, and the tablet driver's entry point.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/zeroed_buffer.hpp"

namespace pictra::platform {

// A device that answers a range of I/O ports.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t in(std::uint16_t offset) = 0;
  virtual void out(std::uint16_t offset, std::uint8_t value) = 0;
};

// A standard PC UART, modelled as far as the program probes and sets it
// up: every register reads back what was written to it (the line-control
// register at base + 3 among them).
class Uart final : public PortDevice {
 public:
  std::uint8_t in(std::uint16_t offset) override { return regs_[offset & 7]; }
  void out(std::uint16_t offset, std::uint8_t value) override { regs_[offset & 7] = value; }
  std::uint8_t reg(int i) const { return regs_[i & 7]; }

 private:
  std::array<std::uint8_t, 8> regs_{};
};

struct PortWrite {
  std::uint16_t port;
  std::uint16_t value;
  bool word;  // a 16-bit write
  friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

class PortSpace {
 public:
  // Attaches a device at [base, base + count); ports with no device read
  // 0xFF and ignore writes.
  void attach(std::uint16_t base, std::uint16_t count, std::shared_ptr<PortDevice> dev);
  void detach(std::uint16_t base);
  Uart& add_uart(std::uint16_t base);

  std::uint8_t in(std::uint16_t port);
  std::uint16_t in_word(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);
  void out_word(std::uint16_t port, std::uint16_t value);

  const std::vector<PortWrite>& write_log() const { return log_; }
  void clear_log() { log_.clear(); }

 private:
  struct Range {
    std::uint16_t count;
    std::shared_ptr<PortDevice> dev;
  };
  PortDevice* find(std::uint16_t port, std::uint16_t& offset);

  std::map<std::uint16_t, Range> ranges_;
  std::vector<PortWrite> log_;
};

// Expanded memory: a page frame of four 16 KB physical pages through which
// allocated logical pages are seen. The frame is memory of its own: map
// copies the page that a physical page showed back to its logical page and
// the new one in, so what is written through the frame reaches a handle's
// pages only by way of a map (or handle_memory). A logical page is shown in
// one physical page at a time; mapping it elsewhere takes it from where it
// was first.
//
// Physical pages 0 and 1 lie one after the other, and so do 2 and 3, but
// not 1 and 2: as expanded memory may hand out its mappable pages, the
// frame is two windows of 32 KB, and a run that crosses from page 1 into
// page 2 reads and writes memory that no page shows.
class Ems {
 public:
  static constexpr int kPageSize = 16 * 1024;
  static constexpr int kPhysicalPages = 4;

  explicit Ems(int total_pages = 512);  // 8 MiB

  bool present() const { return total_pages_ > 0; }
  int total_pages() const { return total_pages_; }
  int free_pages() const;
  // A handle, or -1 when the pages are not there.
  int allocate(int pages);
  // Frees the handle's pages; the physical pages that showed them show
  // nothing afterwards.
  bool release(int handle);
  // Maps a logical page of a handle into a physical page of the frame.
  bool map(int handle, int logical_page, int physical_page);
  // The memory a physical page shows (null when nothing is mapped there).
  std::uint8_t* frame(int physical_page);
  // The whole memory of a handle, for bulk moves that need no window.
  // Every page of the handle that the frame shows is first copied back and
  // unmapped, so the store is up to date and no later map undoes a move.
  std::uint8_t* handle_memory(int handle);
  int handle_pages(int handle) const;
  long map_calls() const { return map_calls_; }
  void reset_map_calls() { map_calls_ = 0; }

 private:
  struct Block {
    int first;  // first page in the store
    int pages;
  };
  // What a physical page shows: a handle's logical page, or nothing.
  struct Shown {
    int handle = 0;
    int logical = -1;
  };
  std::uint8_t* page_memory(const Block& block, int logical_page);
  std::uint8_t* frame_page(int physical_page);
  // Copies the physical page back to the page it shows and shows nothing.
  void unmap(int physical_page);

  int total_pages_;
  ZeroedBuffer<std::uint8_t> store_;
  std::map<int, Block> handles_;
  int next_handle_ = 1;
  // The two windows, with one page of nothing between them.
  std::vector<std::uint8_t> frame_;
  std::array<Shown, kPhysicalPages> shown_{};
  long map_calls_ = 0;
};

class FrameFile;

// The frame-buffer board: 512 x 512 pixels of 32 bits, row 0 at the bottom,
// allocated once, and its register file in the port space (every write is
// kept in the port space's log).
//
// The board decodes only the low 10 bits of a port address plus bits 10-11
// as a register group, so its registers are four groups of four ports:
// base + 0x000..0x003, 0x400..0x403, 0x800..0x803 and 0xC00..0xC03. The
// offsets that in() and out() take and reg() names are these port offsets
// from the base.
//
// The frame memory is the board's own, or the pixels of a frame memory
// file while one is attached: memory() and row() always address the
// current one.
class Board final : public PortDevice {
 public:
  static constexpr int kWidth = 512;
  static constexpr int kRows = 512;
  static constexpr int kRegisters = 16;
  static constexpr std::uint16_t kPortSpan = 0xC04;  // base .. base + 0xC03

  Board();
  ~Board() override;
  std::uint32_t* memory() { return memory_; }
  const std::uint32_t* memory() const { return memory_; }
  std::uint32_t* row(int y) { return memory_ + static_cast<std::size_t>(y) * kWidth; }
  const std::uint32_t* row(int y) const { return memory_ + static_cast<std::size_t>(y) * kWidth; }

  std::uint8_t in(std::uint16_t offset) override;
  void out(std::uint16_t offset, std::uint8_t value) override;
  std::uint16_t reg(int offset) const;
  // The register file index of a port offset, or -1 for one the board
  // does not answer.
  static int register_index(int offset);

  // Keeps the frame memory in the file from now on. A file just made takes
  // the picture the board holds; an older one brings back its own.
  void keep_in_file(std::unique_ptr<FrameFile> file);
  // Takes the picture back into the board's own memory and closes the file
  // (which writes it back a last time).
  void release_file();
  bool in_file() const { return file_ != nullptr; }
  // Called often with the time of day in hundredths: the file, if any,
  // takes the changed pixels at most once a second.
  void tick_file(std::int32_t now);

 private:
  ZeroedBuffer<std::uint32_t> own_;
  std::unique_ptr<FrameFile> file_;
  std::uint32_t* memory_;
  std::array<std::uint8_t, kRegisters> regs_{};
};

// The tablet driver's entry point: takes the seven-word parameter block and
// returns a status word. The drivers are built into the program.
class TabletDriver {
 public:
  virtual ~TabletDriver() = default;
  virtual int call(std::int16_t block[7]) = 0;
};

}  // namespace pictra::platform
