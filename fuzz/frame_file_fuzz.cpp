// The frame memory file may be any file the user names with --frame-file:
// any bytes there must either be refused with a reason, leaving the file
// as it was, or (a whole frame memory file) give its pixels exactly, and
// what is written back must read again as the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "platform/frame_file.hpp"

namespace {

using namespace pictra;
using platform::FrameFile;

void open_and_check(const fuzz::fs::path& path, const std::string& bytes) {
  fuzz::write_file(path, bytes);
  std::string error;
  auto frame = FrameFile::open(path.string(), false, error);
  if (!frame) {
    fuzz::check(!error.empty());
    fuzz::check(fuzz::read_file(path) == bytes);
    return;
  }
  if (frame->created()) {
    // Only an empty file or a bare header is made afresh.
    fuzz::check(bytes.size() <= FrameFile::kHeaderBytes);
    for (std::size_t i = 0; i < 512 * 512; ++i) fuzz::check(frame->pixels()[i] == 0);
  } else {
    fuzz::check(bytes.size() == FrameFile::kFileBytes);
    fuzz::check(std::memcmp(frame->pixels(), bytes.data() + FrameFile::kHeaderBytes, FrameFile::kPixelBytes) == 0);
  }
  frame->pixels()[1234] ^= 0x01020304;
  fuzz::check(frame->write_back());
  const std::string again = fuzz::read_file(path);
  fuzz::check(again.size() == FrameFile::kFileBytes);
  fuzz::check(std::memcmp(frame->pixels(), again.data() + FrameFile::kHeaderBytes, FrameFile::kPixelBytes) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const fuzz::fs::path dir = fuzz::scratch();
  // The input as the whole file, and as the start of a file of the full
  // length (the rest from the input's bytes over again).
  open_and_check(dir / "as-is.mem", bytes);
  // (Only for inputs that start as a frame memory file does, since every
  // other one is refused at its first bytes.)
  if (size >= 8 && size < FrameFile::kFileBytes && bytes.compare(0, 8, "PICTRAFM") == 0) {
    std::string full(FrameFile::kFileBytes, '\0');
    for (std::size_t i = 0; i < full.size(); ++i) full[i] = bytes[i % size];
    open_and_check(dir / "full.mem", full);
  }
  return 0;
}
