// The board's frame memory kept in a host file, so that the picture
// survives the program as it did on the board. The pixels live in the
// program's own memory and are written back whole through a save (a
// temporary beside the file, renamed into place): at most once a second
// while they change, and when the file is closed. So another process that
// cuts or replaces the file cannot end the program, the file on disk is
// always a whole frame memory, and a run that is killed loses at most its
// last second.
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
// is left as it is and refused, so naming the wrong file loses nothing. A
// symbolic link is followed, and the file it names is the one written. One
// run at a time holds the file, through a lock on ".NAME.lock" beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices.hpp"

namespace pictra::platform {

class FrameFile {
 public:
  static constexpr int kWidth = 512;
  static constexpr int kRows = 512;
  static constexpr std::size_t kHeaderBytes = 16;
  static constexpr std::size_t kPixelBytes = static_cast<std::size_t>(kWidth) * kRows * 4;
  static constexpr std::size_t kFileBytes = kHeaderBytes + kPixelBytes;

  // Write-backs while the pixels change are at least this far apart.
  static constexpr std::int32_t kWriteInterval = 100;  // hundredths

  // Opens (or creates) the frame memory file at a host path; with
  // make_dirs the missing directories above it are made first. Null, with
  // the reason in `error`, when the file cannot serve: it cannot be made,
  // opened or read, it is not a frame memory file, or another run holds it.
  static std::unique_ptr<FrameFile> open(const std::string& host_path, bool make_dirs,
                                         std::string& error);

  FrameFile(const FrameFile&) = delete;
  FrameFile& operator=(const FrameFile&) = delete;
  // Writes the pixels back a last time.
  ~FrameFile();

  std::uint32_t* pixels() { return pixels_.data(); }
  const std::uint32_t* pixels() const { return pixels_.data(); }
  // True when this open made the file (its pixels are all 0).
  bool created() const { return created_; }
  // The file written: the path given, or the file its symbolic link names.
  const std::string& path() const { return path_; }

  // Called often with the time of day in hundredths: writes the pixels
  // back when they have changed (or the file on disk is no longer the one
  // last written) and the last write-back is kWriteInterval or more ago.
  void tick(std::int32_t now);
  // Writes the pixels back now if they or the file have changed; false
  // (with the reason in last_error) when the file cannot be written.
  bool write_back();
  const std::string& last_error() const { return last_error_; }
  int write_backs() const { return write_backs_; }

 private:
  FrameFile(int lock_fd, std::string path, bool created);
  bool file_is_ours() const;
  bool write_file();

  int lock_fd_;
  std::string path_;
  bool created_;
  std::vector<std::uint32_t> pixels_;
  std::vector<std::uint32_t> written_;  // what the file holds
  bool written_valid_ = false;
  std::uint64_t written_dev_ = 0;
  std::uint64_t written_ino_ = 0;
  std::int32_t last_tick_ = 0;
  bool ticked_ = false;
  int write_backs_ = 0;
  std::string last_error_;
};

// Where a windowed run keeps its frame memory: "pictra/frame.mem" in
// $XDG_STATE_HOME (when it is an absolute path), else in
// $HOME/.local/state. Empty when neither is set.
std::string default_frame_file_path(const Environment& env);

}  // namespace pictra::platform
