/*
 * Keeps a block of pixels in memory and mirrors it in a file that one process at a time may use.
 * FrameFile::open() takes a lock, then loads the file or makes a new one; the object holds the
 * lock until it is destroyed. tick() calls write_back() at intervals and the destructor calls it a
 * last time. write_back() compares the pixels with the copy last known to be on disk and goes to
 * write_file() only when they or the file have changed. Each write replaces the whole file through
 * SaveFile.
 */
#include "platform/frame_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "platform/dos.hpp"

namespace pictra::platform {

// The pixels are written as they lie in memory, so the host must store
// 32-bit words little-endian as the file does.
static_assert(std::endian::native == std::endian::little);

namespace {

// write_file() puts these bytes before the pixels and header_matches() compares all of them, so
// after a change here open() refuses the files made before it.
constexpr unsigned char kHeader[FrameFile::kHeaderBytes] = {
    'P', 'I', 'C', 'T', 'R', 'A', 'F', 'M',  // magic
    0x00, 0x02,                              // 512 pixels per row
    0x00, 0x02,                              // 512 rows
    0x04, 0x00,                              // 4 bytes per pixel
    0x00, 0x00,
};

std::string reason(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }
std::string reason(const char* what) { return reason(what, errno); }

// pread may give fewer bytes than asked or be interrupted by a signal, so it is repeated until n
// is used up. The end of the file before that counts as failure.
bool read_at(int fd, void* buf, std::size_t n, off_t offset) {
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

bool header_matches(int fd) {
  unsigned char head[FrameFile::kHeaderBytes];
  return read_at(fd, head, sizeof head, 0) && std::memcmp(head, kHeader, sizeof head) == 0;
}

std::string link_text(const std::string& path) {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
  // readlink does not end its text with a zero, so the length it returns is used.
  return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string("?");
}

// "/a/frame.mem" gives "/a/.frame.mem.lock". The lock needs a file of its own: each save renames a
// new file over the frame file, and a lock on that would stay with the replaced one.
std::string lock_path_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "." + path + ".lock";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

}  // namespace

std::unique_ptr<FrameFile> FrameFile::open(const std::string& host_path, bool make_dirs,
                                           std::string& error) {
  if (make_dirs) {
    std::error_code ec;
    // A failure here is not reported at once; without the folder, opening the lock file below
    // fails.
    std::filesystem::create_directories(std::filesystem::path(host_path).parent_path(), ec);
  }
  // A symbolic link is followed once, here: the write-backs replace the
  // file it names and keep the link.
  std::string path = host_path;
  struct stat link_st {};
  if (::lstat(path.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      // Saved first, because link_text() makes a system call that may change errno.
      const int err = errno;
      const std::string target = link_text(path);
      error = err == ENOENT ? "it is a symbolic link to " + target + ", which does not exist"
                            : reason(("it is a symbolic link to " + target + " that cannot be followed").c_str(), err);
      return nullptr;
    }
    // The lock file's name is built from the resolved path, so runs that reach one file through
    // different links meet at the same lock.
    path = real;
    std::free(real);
  }

  // One run at a time: two runs writing one frame memory would each show
  // a picture the other keeps changing.
  const int lock_fd = ::open(lock_path_of(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock_fd < 0) {
    // ENOENT means that the folder is missing, so the frame file could not be opened there either.
    error = reason(errno == ENOENT ? "cannot open it" : "cannot make its lock file");
    return nullptr;
  }
  // The system drops the lock when the process ends, so a killed run leaves the lock file behind
  // but not the lock.
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "another run of the program is using it" : reason("cannot lock it");
    ::close(lock_fd);
    return nullptr;
  }
  // From here the frame owns lock_fd, and each later return of nullptr releases the lock through
  // its destructor.
  std::unique_ptr<FrameFile> frame(new FrameFile(lock_fd, path, false));

  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT) {
    error = reason("cannot open it");
    return nullptr;
  }
  bool fresh = fd < 0;
  if (fd >= 0) {
    auto give_up = [&](std::string why) -> std::unique_ptr<FrameFile> {
      error = std::move(why);
      ::close(fd);
      return nullptr;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return give_up(reason("cannot read its size"));
    if (!S_ISREG(st.st_mode)) return give_up("it is not a plain file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // An empty file, or one whose making stopped after the header, is made
    // afresh; a whole frame memory file is taken; anything else is refused.
    fresh = size == 0 || (size == kHeaderBytes && header_matches(fd));
    if (!fresh) {
      if (!(size == kFileBytes && header_matches(fd))) return give_up("it is not a frame memory file");
      if (!read_at(fd, frame->pixels_.data(), kPixelBytes, static_cast<off_t>(kHeaderBytes))) {
        return give_up(errno != 0 ? reason("cannot read it") : "it was cut short while being read");
      }
      // The loaded pixels become the copy to compare with, so a picture that nobody changes is not
      // written back.
      frame->written_ = frame->pixels_;
      frame->written_valid_ = true;
      frame->written_dev_ = static_cast<std::uint64_t>(st.st_dev);
      frame->written_ino_ = static_cast<std::uint64_t>(st.st_ino);
    }
    ::close(fd);
  }
  if (fresh) {
    frame->created_ = true;
    // Made whole at once, so a disk that cannot hold it says so now.
    if (!frame->write_file()) {
      error = "cannot write it: " + frame->last_error_;
      return nullptr;
    }
  }
  return frame;
}

FrameFile::FrameFile(int lock_fd, std::string path, bool created)
    : lock_fd_(lock_fd),
      path_(std::move(path)),
      created_(created),
      pixels_(static_cast<std::size_t>(kWidth) * kRows, 0) {}

FrameFile::~FrameFile() {
  // Without this check, a failed open() would write the blank pixels over a file it had just
  // refused.
  if (written_valid_) write_back();
  ::close(lock_fd_);  // also drops the lock
}

// False once the path is removed, replaced, resized or turned into a link; write_back() then
// writes the file again even when the pixels are unchanged.
bool FrameFile::file_is_ours() const {
  struct stat st {};
  return ::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_size) == kFileBytes && static_cast<std::uint64_t>(st.st_dev) == written_dev_ &&
         static_cast<std::uint64_t>(st.st_ino) == written_ino_;
}

bool FrameFile::write_file() {
  Dos dos;
  SaveFile save(dos, SaveFile::HostPath{path_});
  // The chain stops at the first failure, so commit() is not reached after a short write and the
  // old file stays in place.
  const bool ok = save && save.file().write(kHeader, sizeof kHeader) &&
                  save.file().write(pixels_.data(), kPixelBytes) && save.commit();
  if (!ok) {
    const int err = save.error();
    last_error_ = is_disk_full(err) ? "the disk is full" : err != 0 ? std::strerror(err) : "it cannot be written";
    return false;
  }
  last_error_.clear();
  // Updated only after a commit: after a failed save the old copy still differs from changed
  // pixels, so the next write_back() tries again.
  written_ = pixels_;
  written_valid_ = true;
  struct stat st {};
  // The rename put a new inode at the path. Without taking its numbers, file_is_ours() would fail
  // and each write_back() would write again.
  if (::lstat(path_.c_str(), &st) == 0) {
    written_dev_ = static_cast<std::uint64_t>(st.st_dev);
    written_ino_ = static_cast<std::uint64_t>(st.st_ino);
  }
  ++write_backs_;
  return true;
}

bool FrameFile::write_back() {
  if (written_valid_ && std::memcmp(written_.data(), pixels_.data(), kPixelBytes) == 0 && file_is_ours()) {
    return true;
  }
  return write_file();
}

void FrameFile::tick(std::int32_t now) {
  if (!ticked_) {
    // The first call only starts the clock, so the first write comes a full interval later.
    ticked_ = true;
    last_tick_ = now;
    return;
  }
  std::int32_t elapsed = now - last_tick_;
  // The clock starts again at midnight. With a day of 8640000 hundredths, a step from 8639900 to
  // 100 gives -8639800, which becomes 200.
  if (elapsed < 0) elapsed += kHundredthsPerDay;  // past midnight
  if (elapsed < kWriteInterval) return;
  // Set before the write and whatever its result, so a failing disk is tried once per interval and
  // not on each tick.
  last_tick_ = now;
  write_back();
}

std::string default_frame_file_path(const Environment& env) {
  auto state = env.get("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is passed over in favour of HOME. With neither usable the result is
  // an empty string, which the caller must check for.
  if (state && !state->empty() && (*state)[0] == '/') return *state + "/pictra/frame.mem";
  auto home = env.get("HOME");
  if (home && !home->empty()) return *home + "/.local/state/pictra/frame.mem";
  return {};
}

}  // namespace pictra::platform
