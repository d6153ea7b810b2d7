// The board's frame memory kept in a host file, so that the picture
// survives the program as it did on the board. The file is mapped into
// memory: every pixel the program writes is in the file at once, and the
// picture is kept however the run ends (Ctrl-X, a crash, a kill).
//
// File layout (little-endian):
//
//   offset  size       content
//   0       8          "PICTRAFM"
//   8       2          pixels per row (512)
//   10      2          rows (512)
//   12      2          bytes per pixel (4)
//   14      2          0
//   16      1 048 576  the pixels, row 0 (the bottom row) first, each as
//                      blue, green, red, attribute byte
//
// Only a missing or empty file is created; a file with anything else in it
// is left as it is and refused, so naming the wrong file loses nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/devices.hpp"

namespace pictra::platform {

class FrameFile {
 public:
  static constexpr int kWidth = 512;
  static constexpr int kRows = 512;
  static constexpr std::size_t kHeaderBytes = 16;
  static constexpr std::size_t kPixelBytes = static_cast<std::size_t>(kWidth) * kRows * 4;
  static constexpr std::size_t kFileBytes = kHeaderBytes + kPixelBytes;

  // Opens (or creates) the frame memory file at a host path; with
  // make_dirs the missing directories above it are made first. Null, with
  // the reason in `error`, when the file cannot serve: it cannot be made or
  // opened, it is not a frame memory file, or another run holds it.
  static std::unique_ptr<FrameFile> open(const std::string& host_path, bool make_dirs,
                                         std::string& error);

  FrameFile(const FrameFile&) = delete;
  FrameFile& operator=(const FrameFile&) = delete;
  ~FrameFile();

  std::uint32_t* pixels() { return pixels_; }
  const std::uint32_t* pixels() const { return pixels_; }
  // True when this open made the file (its pixels are all 0).
  bool created() const { return created_; }
  const std::string& path() const { return path_; }

 private:
  FrameFile(int fd, void* map, bool created, std::string path);

  int fd_;
  void* map_;
  std::uint32_t* pixels_;
  bool created_;
  std::string path_;
};

// Where a windowed run keeps its frame memory: "pictra/frame.mem" in
// $XDG_STATE_HOME (when it is an absolute path), else in
// $HOME/.local/state. Empty when neither is set.
std::string default_frame_file_path(const Environment& env);

}  // namespace pictra::platform
