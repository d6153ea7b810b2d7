/*
 * Turns DOS-style file names into host paths and works on those files through stdio and POSIX
 * calls. Dos::host_path() does the mapping, and Dos::open() hands out a File that points back to
 * its Dos, so the Dos must outlive it. Failures in a File run through failed() into Dos::report(),
 * which stores the errno and may call the critical-error hook; injected test faults set errno to
 * take the same road. SaveFile writes to a locked temporary that commit() renames into place and
 * abandon() deletes. Pattern search compares names as blank-padded 8.3 fields.
 */
#include "platform/dos.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pictra::platform {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && upper(a) == upper(b);
}

// Both separators count and empty parts are dropped: "\PICS\\A.TGA" gives PICS and A.TGA, and "\"
// alone gives no parts, so host_path() then stays at its base folder.
std::vector<std::string> split_components(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// An empty folder gets no slash, so the name stays relative; "/" with "a" gives "/a", not "//a".
std::string join(const std::string& dir, const std::string& name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The component of `dir` that matches `name` without regard to case: the
// exact name when it exists, else the first match in sorted order, else the
// name as given.
std::string find_component(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  struct stat st {};
  // lstat does not follow links, so a link whose target is missing still counts as an exact match.
  if (::lstat(join(dir, name).c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::vector<std::string> hits;
  while (dirent* e = ::readdir(d)) {
    if (iequal(e->d_name, name)) hits.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (hits.empty()) return name;
  // readdir has no fixed order; sorting makes the choice between PIC.TGA and Pic.tga repeatable.
  std::sort(hits.begin(), hits.end());
  return hits.front();
}

// Dos takes this once, in its constructor, so a later chdir does not move its relative names.
std::string current_process_dir() {
  char buf[4096];
  if (::getcwd(buf, sizeof buf)) return buf;
  return ".";
}

}  // namespace

// ---- File ----

File::File(File&& other) noexcept
    : dos_(other.dos_), fp_(other.fp_), path_(std::move(other.path_)), error_(other.error_) {
  // The stream has one owner: with fp_ cleared, the moved-from File closes nothing when it is
  // destroyed.
  other.fp_ = nullptr;
}

File& File::operator=(File&& other) noexcept {
  // Moving a File onto itself would otherwise close the very stream it is to keep.
  if (this != &other) {
    if (fp_) std::fclose(fp_);
    dos_ = other.dos_;
    fp_ = other.fp_;
    path_ = std::move(other.path_);
    error_ = other.error_;
    other.fp_ = nullptr;
  }
  return *this;
}

File::~File() {
  if (fp_) std::fclose(fp_);
}

void File::failed() {
  // errno is taken first, before another call can change it, and stored before report(), whose
  // hook may not return here.
  error_ = errno;
  if (dos_) dos_->report(error_);
}

std::size_t File::read(void* buf, std::size_t n) {
  // An empty read leaves before take_fault(), so it does not use up a counted operation.
  if (!fp_ || n == 0) return 0;
  if (dos_ && dos_->take_fault()) {
    failed();
    return 0;
  }
  std::size_t got = std::fread(buf, 1, n, fp_);
  // A short count at the end of the file is normal; only the stream's error flag makes it a
  // failure.
  if (got < n && std::ferror(fp_)) failed();
  return got;
}

bool File::write(const void* buf, std::size_t n) {
  if (!fp_) return false;
  if (n == 0) return true;
  if (dos_ && (dos_->take_fault() || dos_->take_write_fault())) {
    failed();
    return false;
  }
  // Success only says that stdio took the bytes. They may still lie in its buffer, so a full disk
  // can first show in flush() or close().
  std::size_t put = std::fwrite(buf, 1, n, fp_);
  if (put < n) {
    failed();
    return false;
  }
  return true;
}

int File::getc() {
  if (!fp_) return -1;
  int c = std::fgetc(fp_);
  if (c == EOF && std::ferror(fp_)) failed();
  // fgetc gives bytes as 0 to 255, so -1 cannot be mistaken for one.
  return c == EOF ? -1 : c;
}

void File::unget(int c) {
  // The -1 that getc() gives at the end is ignored, so a caller can put back its result without a
  // check.
  if (fp_ && c >= 0) std::ungetc(c, fp_);
}

bool File::seek(std::int64_t offset, int whence) {
  if (!fp_) return false;
  if (::fseeko(fp_, static_cast<off_t>(offset), whence) != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

std::int64_t File::tell() const { return fp_ ? static_cast<std::int64_t>(::ftello(fp_)) : -1; }

std::int64_t File::length() const {
  if (!fp_) return -1;
  // Bytes still in the stdio buffer are not part of st_size, so they are written out first.
  std::fflush(fp_);
  struct stat st {};
  if (::fstat(::fileno(fp_), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

// The flag is set by a read that runs past the end: after exactly the last byte has been read,
// this is still false.
bool File::eof() const { return !fp_ || std::feof(fp_); }

bool File::truncate_here() {
  if (!fp_) return false;
  // Buffered writes go out first; otherwise they could reach the file after the cut and lengthen
  // it again.
  if (std::fflush(fp_) != 0) {
    failed();
    return false;
  }
  return ::ftruncate(::fileno(fp_), ::ftello(fp_)) == 0;
}

bool File::flush() {
  if (!fp_) return false;
  if (std::fflush(fp_) != 0) {
    failed();
    return false;
  }
  return true;
}

bool File::close() {
  if (!fp_) return false;
  bool ok = !(dos_ && dos_->take_fault()) && std::fflush(fp_) == 0;
  if (!ok) failed();
  // A failure of fclose is reported only when none was reported above, so one close gives one
  // report.
  if (std::fclose(fp_) != 0 && ok) {
    ok = false;
    failed();
  }
  fp_ = nullptr;
  return ok;
}

// ---- SaveFile ----

namespace {

constexpr std::string_view kTempMark = ".pictra-";
constexpr std::size_t kTempRandom = 6;  // the characters mkstemp fills in

// "a.tga" gives ".", "/a.tga" gives "/", and "/pics/a.tga" gives "/pics".
std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file at `path` is the one open on `fd` (not replaced or removed).
bool names_open_file(const std::string& path, int fd) {
  // Device and inode number together identify a file. lstat keeps a link put at the path from
  // passing as the file it points to.
  struct stat by_name {};
  struct stat by_fd {};
  return ::lstat(path.c_str(), &by_name) == 0 && ::fstat(fd, &by_fd) == 0 && by_name.st_dev == by_fd.st_dev &&
         by_name.st_ino == by_fd.st_ino;
}

// fsync of a file does not cover its name, which is an entry of the folder, so a rename needs the
// folder synced too.
void sync_folder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Some file systems cannot sync a folder (EINVAL); the file itself is
  // on the disk by then and in place, so the save stands either way.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

bool is_disk_full(int err) { return err == ENOSPC || err == EFBIG || err == EDQUOT; }

bool SaveFile::is_temp_name(std::string_view name) {
  // "." NAME ".pictra-" and six characters, NAME not empty.
  const std::size_t tail = kTempMark.size() + kTempRandom;
  // The mark has 8 characters and the random part 6, so tail is 14 and the shortest name has 16,
  // as in ".A.pictra-x7Kq2Z".
  if (name.size() < 2 + tail || name[0] != '.') return false;
  if (name.substr(name.size() - tail, kTempMark.size()) != kTempMark) return false;
  for (char c : name.substr(name.size() - kTempRandom)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

int SaveFile::remove_stale_temps(const std::string& host_dir) {
  DIR* d = ::opendir(host_dir.c_str());
  if (!d) return 0;
  // Names are gathered first and the folder closed, so nothing is removed while readdir walks it.
  std::vector<std::string> candidates;
  while (dirent* e = ::readdir(d)) {
    if (is_temp_name(e->d_name)) candidates.emplace_back(e->d_name);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& name : candidates) {
    const std::string path = join(host_dir, name);
    // O_NOFOLLOW refuses links, and O_NONBLOCK keeps the open from waiting on a pipe that bears
    // such a name.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A save that is still writing holds its lock; a killed one holds none.
    struct stat st {};
    // The order matters: the path may have been renamed or replaced between the open and the lock,
    // so it is compared with the open file once the lock is held, and only then unlinked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        names_open_file(path, fd) && ::unlink(path.c_str()) == 0) {
      ++removed;
    }
    ::close(fd);  // also drops the lock
  }
  return removed;
}

SaveFile::SaveFile(Dos& dos, std::string_view name) : dos_(dos), target_(dos.host_path(name)) { start(); }

SaveFile::SaveFile(Dos& dos, HostPath target) : dos_(dos), target_(std::move(target.path)) { start(); }

// Both constructors end here. On each early return file_ stays empty, so the SaveFile tests false
// and commit() refuses.
void SaveFile::start() {
  if (dos_.take_fault()) {
    error_ = dos_.fault_errno_;
    dos_.report(error_);
    return;
  }
  auto slash = target_.rfind('/');
  const std::string dir = folder_of(target_);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  remove_stale_temps(dir);
  // The temporary lies in the target's own folder because rename works only within one file
  // system. For "/pics/a.tga" the pattern is "/pics/.a.tga.pictra-XXXXXX".
  const std::string pattern =
      (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + "." + base +
      std::string(kTempMark) + std::string(kTempRandom, 'X');
  // Another save's clean-up may take the lock of a temporary that was just
  // made and not yet locked, and remove it; then a fresh one is made.
  int fd = -1;
  std::vector<char> buf;
  for (int attempt = 0; attempt < 5 && fd < 0; ++attempt) {
    // mkostemp writes the chosen name over the X's, so each attempt needs the pattern anew.
    buf.assign(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      dos_.report(error_);
      return;
    }
    // The lock alone is not enough: the name must still lead to this file, or a clean-up has
    // already unlinked it and commit() would have nothing to rename.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !names_open_file(buf.data(), fd)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    error_ = EAGAIN;
    dos_.report(error_);
    return;
  }
  // Keep the permissions an ordinary new file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  temp_ = buf.data();
  std::FILE* fp = ::fdopen(fd, "w+b");
  if (!fp) {
    error_ = errno;
    ::unlink(temp_.c_str());
    ::close(fd);
    temp_.clear();
    return;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Signal actions belong to the whole process. Saves open at the same time must end in reverse
  // order, or the action put back last is not the first one.
  signal_saved_ = ::sigaction(SIGXFSZ, &ignore, &old_xfsz_) == 0;
  file_ = File(&dos_, fp, temp_);
}

SaveFile::~SaveFile() { abandon(); }

void SaveFile::restore_signal() {
  // After a start() that failed early, old_xfsz_ holds no real action, and the destructor still
  // comes through here.
  if (!signal_saved_) return;
  ::sigaction(SIGXFSZ, &old_xfsz_, nullptr);
  signal_saved_ = false;
}

void SaveFile::abandon() {
  if (done_) return;
  done_ = true;
  // The temporary goes while it is still locked, so no clean-up takes it
  // for a stale one in between.
  if (!temp_.empty()) ::unlink(temp_.c_str());
  if (file_) file_.close();
  restore_signal();
}

bool SaveFile::commit() {
  if (done_ || !file_) return false;
  // Tests count the commit as the file's close (the last operation that
  // may fail before the rename).
  if (dos_.take_fault()) {
    file_.failed();
    abandon();
    return false;
  }
  // flush moves the stdio buffer to the system, fsync moves it to the disk, and only then may the
  // rename show it under the target name. With the rename first, a power cut could leave a target
  // without its contents.
  if (!file_.flush()) {
    abandon();
    return false;
  }
  if (::fsync(::fileno(file_.fp_)) != 0) {
    file_.failed();
    abandon();
    return false;
  }
  // Renamed while still open and locked; closed after.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    dos_.report(error_);
    abandon();
    return false;
  }
  // The rename has used up the temporary's name, so from here abandon() must no longer unlink it.
  done_ = true;
  sync_folder(folder_of(target_));
  // Everything is on the disk and in place: nothing is left to fail.
  std::fclose(file_.fp_);
  // The stream was closed without File::close(), so the pointer is cleared here; otherwise the
  // File's destructor would close it again.
  file_.fp_ = nullptr;
  restore_signal();
  return true;
}

// ---- Dos ----

Dos::Dos() : cwd_(current_process_dir()) {}

void Dos::map_drive(char letter, std::string host_dir) {
  drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = std::move(host_dir);
}

std::string Dos::host_path(std::string_view name) const {
  std::string base;
  std::string_view rest = name;
  // After a drive letter the rest counts from the drive's root, so "C:A.TGA" and "C:\A.TGA" map
  // alike. With C mapped to "/data", which holds just an empty folder "pics", "C:\PICS\A.TGA"
  // becomes "/data/pics/A.TGA".
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    auto it = drives_.find(letter);
    base = it == drives_.end() ? std::string("/") : it->second;
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
    auto it = drives_.find('C');
    // A leading backslash means the mapped C drive; a leading "/", or a backslash while C is
    // unmapped, means the host's root.
    base = (rest[0] == '\\' && it != drives_.end()) ? it->second : std::string("/");
  } else {
    base = cwd_;
  }
  std::string path = base;
  // Each part is looked up in the folder found so far, so the case is settled from left to right.
  for (const std::string& part : split_components(rest)) path = join(path, find_component(path, part));
  if (path.empty()) path.assign(1, '/');
  if (!confined_.empty()) {
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    // The added slash keeps "/tmp/fuzzy" from counting as inside "/tmp/fuzz". confined_ must be in
    // normal form without a last slash, or no path would begin with root. "/etc/x" then becomes
    // "/tmp/fuzz/outside/none/etc/x".
    const std::string root = confined_ + "/";
    if (normal.compare(0, root.size(), root) != 0) return root + "outside/none" + normal;
  }
  return path;
}

bool Dos::take_fault() {
  if (fault_count_ <= 0) return false;
  // inject_fault(EIO, 2, 1) lets one operation through (fault_after_ 1 to 0) and fails the next
  // two (fault_count_ 2 to 1 to 0).
  if (fault_after_ > 0) {
    --fault_after_;
    return false;
  }
  --fault_count_;
  errno = fault_errno_;
  return true;
}

bool Dos::take_write_fault() {
  if (write_fault_errno_ == 0) return false;
  if (write_fault_skip_ > 0) {
    --write_fault_skip_;
    return false;
  }
  errno = write_fault_errno_;
  // The errno doubles as the armed flag, so one injection fails one write.
  write_fault_errno_ = 0;
  return true;
}

bool Dos::is_critical(int err) {
  // A missing file (ENOENT) or a full disk (ENOSPC) is not in this group, so report() stores it
  // without calling the hook.
  return err == EIO || err == EROFS || err == ENXIO || err == ENODEV || err == ENOMEDIUM ||
         err == EMEDIUMTYPE;
}

void Dos::report(int err) {
  // Stored before the hook runs, so the hook can read last_error() and the value stays if the hook
  // unwinds.
  last_error_ = err;
  if (is_critical(err) && critical_hook_) critical_hook_();
}

File Dos::open(std::string_view name, OpenMode mode) {
  std::string path = host_path(name);
  if (take_fault()) {
    report(fault_errno_);
    return File();
  }
  if (mode == OpenMode::kCreateNew) {
    // O_EXCL makes the check and the creation one step, so a file that another process makes in
    // between is not opened.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      report(errno);
      return File();
    }
    std::FILE* fp = ::fdopen(fd, "w+b");
    if (!fp) {
      ::close(fd);
      return File();
    }
    return File(this, fp, path);
  }
  if (mode == OpenMode::kRead || mode == OpenMode::kReadWrite) {
    struct stat st {};
    // fopen can open a folder for reading, and the failure would first show at a read, so folders
    // are refused here.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      last_error_ = EISDIR;
      return File();
    }
  }
  const char* how = "rb";
  switch (mode) {
    case OpenMode::kRead: how = "rb"; break;
    case OpenMode::kReadWrite: how = "r+b"; break;
    case OpenMode::kCreate: how = "wb"; break;
    case OpenMode::kCreateRW: how = "w+b"; break;
    case OpenMode::kAppend: how = "ab"; break;
    case OpenMode::kCreateNew: break;
  }
  std::FILE* fp = std::fopen(path.c_str(), how);
  if (!fp) {
    report(errno);
    return File();
  }
  return File(this, fp, path);
}

bool Dos::exists(std::string_view name) const {
  struct stat st {};
  // stat follows links, so a link to a missing target does not exist here, though rename() counts
  // its name as taken.
  return ::stat(host_path(name).c_str(), &st) == 0;
}

bool Dos::is_directory(std::string_view name) const {
  struct stat st {};
  return ::stat(host_path(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Dos::remove(std::string_view name) {
  if (::unlink(host_path(name).c_str()) != 0) {
    report(errno);
    return false;
  }
  return true;
}

bool Dos::rename(std::string_view from, std::string_view to) {
  std::string src = host_path(from);
  std::string dst = host_path(to);
  if (take_fault()) {
    report(fault_errno_);
    return false;
  }
  struct stat st {};
  // host_path() has already matched the target without regard to case, so renaming "a.tga" to
  // "A.TGA" finds "a.tga" and fails with EEXIST.
  if (::lstat(dst.c_str(), &st) == 0) {
    last_error_ = EEXIST;
    return false;
  }
  // link + unlink never replaces an existing target, even in a race.
  if (::link(src.c_str(), dst.c_str()) == 0) {
    ::unlink(src.c_str());
    return true;
  }
  if (errno == EEXIST) {
    last_error_ = EEXIST;
    return false;
  }
  // link() refuses folders and does not work on file systems without hard links; those cases are
  // renamed directly.
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    report(errno);
    return false;
  }
  return true;
}

std::optional<std::int64_t> Dos::length(std::string_view name) const {
  struct stat st {};
  if (::stat(host_path(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t Dos::free_space(std::string_view name) const {
  std::string path = host_path(name);
  struct statvfs vfs {};
  // The name need not exist yet, so the path is shortened until statvfs answers:
  // "/data/new/a.tga", "/data/new", "/data". When nothing is left to shorten, the result is 0.
  while (::statvfs(path.c_str(), &vfs) != 0) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || path == "/") return 0;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  // f_bavail leaves out blocks reserved for the superuser and counts in units of f_frsize.
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

bool Dos::make_dir(std::string_view name) {
  if (::mkdir(host_path(name).c_str(), 0777) != 0) {
    report(errno);
    return false;
  }
  return true;
}

bool Dos::is_83_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // The split is at the first dot, so "A.B.C" has the extension "B.C", which passes the length
  // test and is refused here.
  if (ext.find('.') != std::string_view::npos) return false;
  auto ok = [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && !std::strchr("\"*+,/:;<=>?[\\]|.", c);
  };
  return std::all_of(base.begin(), base.end(), ok) && std::all_of(ext.begin(), ext.end(), ok);
}

namespace {

// One field of an 8.3 pattern expanded to its width: "*" fills the rest
// with "?".
std::string expand_field(std::string_view pat, std::size_t width) {
  std::string out;
  for (char c : pat) {
    if (out.size() >= width) break;
    if (c == '*') {
      while (out.size() < width) out += '?';
      break;
    }
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  while (out.size() < width) out += ' ';
  return out;
}

bool field_matches(const std::string& pat, std::string_view value, std::size_t width) {
  std::string v = expand_field(value, width);
  for (std::size_t i = 0; i < width; ++i) {
    // A "?" also matches the blanks that pad a short value, so "PIC*" matches PIC itself. pat must
    // already have been expanded to the same width.
    if (pat[i] != '?' && pat[i] != v[i]) return false;
  }
  return true;
}

}  // namespace

bool Dos::matches(std::string_view pattern, std::string_view name) {
  auto pdot = pattern.find('.');
  auto ndot = name.find('.');
  std::string_view pbase = pattern.substr(0, pdot);
  std::string_view pext = pdot == std::string_view::npos ? std::string_view() : pattern.substr(pdot + 1);
  std::string_view nbase = name.substr(0, ndot);
  std::string_view next = ndot == std::string_view::npos ? std::string_view() : name.substr(ndot + 1);
  // A pattern without a dot has an extension of three blanks: "*" matches README but not A.TGA,
  // while "*.*" matches both.
  return field_matches(expand_field(pbase, 8), nbase, 8) && field_matches(expand_field(pext, 3), next, 3);
}

std::vector<std::string> Dos::find(std::string_view pattern) const {
  std::string_view dir_part;
  std::string_view file_part = pattern;
  // "C:\PICS\*.TGA" is cut into "C:\PICS\" and "*.TGA". The colon cuts too, so "C:*.TGA" searches
  // the drive's root.
  auto cut = pattern.find_last_of("\\/:");
  if (cut != std::string_view::npos) {
    dir_part = pattern.substr(0, cut + 1);
    file_part = pattern.substr(cut + 1);
  }
  std::string dir = dir_part.empty() ? cwd_ : host_path(dir_part);
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (!is_83_name(n) || !matches(file_part, n)) continue;
    struct stat st {};
    if (::stat(join(dir, n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string ua = upper(a), ub = upper(b);
    // Names that differ only in case fall back to byte order, A.TGA before a.tga, so the result
    // does not depend on readdir.
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

}  // namespace pictra::platform
