#include "platform/frame_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pictra::platform {

// The pixels are mapped as they lie in the file, so the host must store
// 32-bit words little-endian as the file does.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr unsigned char kHeader[FrameFile::kHeaderBytes] = {
    'P', 'I', 'C', 'T', 'R', 'A', 'F', 'M',  // magic
    0x00, 0x02,                              // 512 pixels per row
    0x00, 0x02,                              // 512 rows
    0x04, 0x00,                              // 4 bytes per pixel
    0x00, 0x00,
};

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool header_matches(int fd) {
  unsigned char head[FrameFile::kHeaderBytes];
  return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kHeader, sizeof head) == 0;
}

}  // namespace

std::unique_ptr<FrameFile> FrameFile::open(const std::string& host_path, bool make_dirs,
                                           std::string& error) {
  if (make_dirs) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(host_path).parent_path(), ec);
  }
  bool existed = true;
  int fd = ::open(host_path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    existed = false;
    fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  }
  if (fd < 0) {
    error = reason("cannot open it");
    return nullptr;
  }
  auto give_up = [&](std::string why) -> std::unique_ptr<FrameFile> {
    error = std::move(why);
    ::close(fd);
    return nullptr;
  };
  // One run at a time: two runs writing one frame memory would each show
  // a picture the other keeps changing.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return give_up(errno == EWOULDBLOCK ? "another run of the program is using it"
                                        : reason("cannot lock it"));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return give_up(reason("cannot read its size"));
  if (!S_ISREG(st.st_mode)) return give_up("it is not a plain file");

  const auto size = static_cast<std::uint64_t>(st.st_size);
  // An empty file, or one whose making stopped after the header, is made
  // afresh; a whole frame memory file is taken; anything else is refused.
  const bool fresh = size == 0 || (size == kHeaderBytes && header_matches(fd));
  if (!fresh && !(size == kFileBytes && header_matches(fd))) {
    return give_up("it is not a frame memory file");
  }
  if (fresh) {
    if (::pwrite(fd, kHeader, sizeof kHeader, 0) != static_cast<ssize_t>(sizeof kHeader)) {
      if (!existed) ::unlink(host_path.c_str());
      return give_up(reason("cannot write it"));
    }
    // Reserve the blocks now: a mapped page that the disk cannot hold would
    // end the program at the first write to it.
    int err = ::posix_fallocate(fd, 0, static_cast<off_t>(kFileBytes));
    if (err != 0) {
      if (existed) {
        if (::ftruncate(fd, 0) != 0) {
          // The file stays a partly made one, which the next open resumes.
        }
      } else {
        ::unlink(host_path.c_str());
      }
      errno = err;
      return give_up(reason("cannot make room for it"));
    }
  }
  void* map = ::mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return give_up(reason("cannot map it"));
  return std::unique_ptr<FrameFile>(new FrameFile(fd, map, fresh, host_path));
}

FrameFile::FrameFile(int fd, void* map, bool created, std::string path)
    : fd_(fd),
      map_(map),
      pixels_(reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(map) + kHeaderBytes)),
      created_(created),
      path_(std::move(path)) {}

FrameFile::~FrameFile() {
  ::munmap(map_, kFileBytes);
  ::close(fd_);  // also drops the lock
}

std::string default_frame_file_path(const Environment& env) {
  auto state = env.get("XDG_STATE_HOME");
  if (state && !state->empty() && (*state)[0] == '/') return *state + "/pictra/frame.mem";
  auto home = env.get("HOME");
  if (home && !home->empty()) return *home + "/.local/state/pictra/frame.mem";
  return {};
}

}  // namespace pictra::platform
