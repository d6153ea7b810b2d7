// DOS file services over POSIX. The program names files as DOS does
// (backslashes, drive letters, any case); this layer maps such a name to a
// host path, looking each component up without regard to case. A name that
// begins with "/" is a host path and is taken as written (still matched
// without regard to case where it does not exist as written).
#pragma once

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictra::platform {

class Dos;

// An open file. Closed by its destructor. Every failing operation records
// errno; failures of the critical kind (a device that is not ready, a read
// fault, a write-protected medium) also call the DOS layer's critical-error
// hook, which may unwind.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  explicit operator bool() const { return fp_ != nullptr; }
  // Reads up to n bytes; returns the count read.
  std::size_t read(void* buf, std::size_t n);
  // Writes n bytes; false unless all were written.
  bool write(const void* buf, std::size_t n);
  bool write(std::string_view s) { return write(s.data(), s.size()); }
  // Reads one byte, or -1 at the end of the file.
  int getc();
  // Puts back the byte c that getc just gave, for the next getc; the
  // position moves back by one. One byte only, and no seek of the file.
  void unget(int c);
  bool seek(std::int64_t offset, int whence = SEEK_SET);
  std::int64_t tell() const;
  std::int64_t length() const;
  bool eof() const;
  // Cuts the file at the current position.
  bool truncate_here();
  bool flush();
  // Closes the file; false when the last writes could not be completed.
  bool close();
  int error() const { return error_; }
  const std::string& host_path() const { return path_; }

 private:
  friend class Dos;
  friend class SaveFile;
  File(Dos* dos, std::FILE* fp, std::string path) : dos_(dos), fp_(fp), path_(std::move(path)) {}
  void failed();

  Dos* dos_ = nullptr;
  std::FILE* fp_ = nullptr;
  std::string path_;
  int error_ = 0;
};

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write
  kCreate,     // create or truncate, write only
  kCreateRW,   // create or truncate, read and write
  kAppend,     // create if missing, writes go to the end
  kCreateNew,  // create; fails when the file exists
};

// A file being saved. Writes go to a temporary file beside the target; only
// commit() puts it in place (by rename). Destroyed without a commit, the
// temporary file is deleted and the old target is left as it was.
//
// The temporary is named ".NAME.pictra-XXXXXX" and locked (flock) while it
// is written. A save killed half way leaves its temporary; the next save
// into the same folder removes every such temporary that no process holds
// locked. While a save is open, SIGXFSZ is ignored, so a write beyond the
// file size limit fails with EFBIG instead of ending the program.
class SaveFile {
 public:
  // A DOS-style name, mapped by the DOS layer.
  SaveFile(Dos& dos, std::string_view name);
  // A host path, taken as written.
  struct HostPath {
    std::string path;
  };
  SaveFile(Dos& dos, HostPath target);
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;
  ~SaveFile();

  explicit operator bool() const { return static_cast<bool>(file_); }
  File& file() { return file_; }
  // Flushes the file and has the system write it to the disk, renames it
  // into place and has the folder's entry written too, so that the save
  // survives a power cut; false (and the target untouched) when the file
  // cannot be written whole.
  bool commit();
  void abandon();
  // The errno of the failure that stopped the save (0 while none has).
  int error() const { return error_ ? error_ : file_.error(); }
  const std::string& temp_path() const { return temp_; }

  // Whether a host file name is a save's temporary file.
  static bool is_temp_name(std::string_view name);
  // Removes the save temporaries of a host folder that no process holds;
  // returns how many were removed.
  static int remove_stale_temps(const std::string& host_dir);

 private:
  void start();
  void restore_signal();

  Dos& dos_;
  std::string target_;
  std::string temp_;
  File file_;
  bool done_ = false;
  int error_ = 0;
  bool signal_saved_ = false;
  struct sigaction old_xfsz_ {};
};

// Whether an errno says that the disk (or the file size limit) has no room.
bool is_disk_full(int err);

class Dos {
 public:
  Dos();

  // The host directory that a drive letter's root stands for (default "/").
  void map_drive(char letter, std::string host_dir);
  // The current directory for relative names (default: the process's).
  void set_current_dir(std::string host_dir) { cwd_ = std::move(host_dir); }
  const std::string& current_dir() const { return cwd_; }

  // Maps a DOS-style name to a host path.
  std::string host_path(std::string_view name) const;
  // Fuzzing: every name that maps outside this host folder maps to a path
  // inside it that does not exist, so that no input reaches other files.
  void confine(std::string host_dir) { confined_ = std::move(host_dir); }

  File open(std::string_view name, OpenMode mode);
  bool exists(std::string_view name) const;
  bool is_directory(std::string_view name) const;
  bool remove(std::string_view name);
  // Fails when the target exists (as DOS does).
  bool rename(std::string_view from, std::string_view to);
  std::optional<std::int64_t> length(std::string_view name) const;
  // Free bytes on the drive that holds the name.
  std::int64_t free_space(std::string_view name) const;
  bool make_dir(std::string_view name);

  // Find first/next of normal files: the names (as stored) in a directory
  // that match a DOS pattern such as "C:\PICS\*.TGA", 8.3 names only, in a
  // fixed order (by name without regard to case).
  std::vector<std::string> find(std::string_view pattern) const;

  // Called when an operation fails with a critical error.
  void set_critical_error_hook(std::function<void()> hook) { critical_hook_ = std::move(hook); }
  // Tests: after `after` more operations succeed, the next `count` fail
  // with this errno. The operations counted are opens, reads, writes,
  // closes and renames.
  void inject_fault(int err, int count = 1, int after = 0) {
    fault_errno_ = err;
    fault_count_ = count;
    fault_after_ = after;
  }
  // Tests: after `skip` more successful writes, the next write fails with
  // this errno (opens and reads are not affected).
  void inject_write_fault(int err, int skip = 0) {
    write_fault_errno_ = err;
    write_fault_skip_ = skip;
  }
  int last_error() const { return last_error_; }

  static bool is_critical(int err);
  static bool is_83_name(std::string_view name);
  static bool matches(std::string_view pattern, std::string_view name);

 private:
  friend class File;
  friend class SaveFile;
  bool take_fault();
  bool take_write_fault();
  void report(int err);

  std::map<char, std::string> drives_;
  std::string cwd_;
  std::string confined_;
  std::function<void()> critical_hook_;
  int fault_errno_ = 0;
  int fault_count_ = 0;
  int fault_after_ = 0;
  int write_fault_errno_ = 0;
  int write_fault_skip_ = 0;
  int last_error_ = 0;
};

}  // namespace pictra::platform
