// custom.cur in the system directory is read at every start: any bytes
// must either give a cursor of the size its header states, every pixel
// as the file holds it, that writes back to the same bytes, or leave the
// cursor in use as it was.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/custom_cursor.hpp"
#include "fuzz/fuzz_support.hpp"
#include "platform/dos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictra;
  const fuzz::fs::path dir = fuzz::scratch();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::write_file(dir / "custom.cur", bytes);

  platform::Dos dos;
  dos.confine(dir.string());
  ImageStore store(nullptr, 200000);
  fuzz::check(store.set_up());
  CustomCursor cursor(store);
  cursor.image = store.make(2, 2);
  cursor.under = store.make(2, 2);
  fuzz::check(cursor.in_use());
  Image* const before = cursor.image.get();
  cursor.hot_x = 5;

  platform::File file = dos.open((dir / "custom.cur").string(), platform::OpenMode::kRead);
  fuzz::check(static_cast<bool>(file));
  const CursorFault fault = read_cursor_file(file, cursor);
  file = platform::File();
  if (fault != CursorFault::kNone) {
    fuzz::check(cursor.image.get() == before && cursor.hot_x == 5);
    return 0;
  }
  fuzz::check(cursor.in_use() && cursor.under);
  const std::size_t whole = 8 + static_cast<std::size_t>(cursor.image->width) * cursor.image->height * 4;
  fuzz::check(whole <= size);
  fuzz::check(cursor.under->width == cursor.image->width && cursor.under->height == cursor.image->height);
  fuzz::check(write_cursor_file(dos, (dir / "again.cur").string(), cursor));
  fuzz::check(fuzz::read_file(dir / "again.cur") == bytes.substr(0, whole));
  return 0;
}
