/*
 * Converts bitmap font files to BitmapFont and back. Loading reads the file through the DOS layer
 * and hands the bytes to decode_bitmap_font, which checks sizes, magic and glyph positions before
 * the caller's font is replaced. Encoding writes the same layout but checks no glyph, so a font
 * whose rows run past its data encodes without complaint and is refused when decoded. The line
 * height and space width are encoded from the header as held; complete_header must run after a
 * change to 'E' for them to follow it.
 */
#include "outline/bitmap_font.hpp"

#include <algorithm>
#include <cstring>

#include "core/context.hpp"
#include "platform/dos.hpp"

namespace pictra {

namespace {

// Low byte first: 0x34, 0x12 gives 0x1234. There is no range check, so the caller must know that
// `at + 1` is inside the span.
std::uint16_t word_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The counterpart of word_at; the vector must already reach past `at + 1`, as nothing is appended.
void put_word(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

void BitmapFont::complete_header() {
  std::copy(kBitmapFontMagic.begin(), kBitmapFontMagic.end(),
            header.begin() + static_cast<std::ptrdiff_t>(kBitmapFontMagicOffset));
  // The size field has 16 bits, so larger data is recorded as 65535; the data itself is not cut
  // here.
  const std::size_t size = std::min(data.size(), kBitmapFontMaxData);
  header[kBitmapFontDataSizeOffset] = static_cast<std::uint8_t>(size & 0xFF);
  header[kBitmapFontDataSizeOffset + 1] = static_cast<std::uint8_t>(size >> 8);
  const BitmapGlyph& e = glyphs[kBitmapFontMetricsCode];
  // Both divisions round down: an 'E' 30 bits wide and 21 rows high gives a line height of 10 and
  // a space width of 7. An empty 'E' gives 0 for both, so lines and spaces would not advance.
  header[kBitmapFontLineHeightOffset] = static_cast<std::uint8_t>(e.height / 2);
  header[kBitmapFontSpaceWidthOffset] = static_cast<std::uint8_t>(e.width / 4);
}

// Without a default case, compilers that check switches can warn about a fault that has no text.
// The last return serves values outside the enumeration.
const char* describe(BitmapFontFault fault) {
  switch (fault) {
    case BitmapFontFault::kNone: return "a bitmap font";
    case BitmapFontFault::kCannotOpen: return "cannot be opened";
    case BitmapFontFault::kReadFailed: return "cannot be read";
    case BitmapFontFault::kTooShort: return "too short for a bitmap font";
    case BitmapFontFault::kBadMagic: return "not a bitmap font";
    case BitmapFontFault::kDataPastFile: return "bitmap data past the end of the file";
    case BitmapFontFault::kGlyphPastData: return "glyph rows past the bitmap data";
  }
  return "not a bitmap font";
}

BitmapFontFault decode_bitmap_font(std::span<const std::uint8_t> bytes, BitmapFont& font,
                                   int* glyph_code) {
  // From here on at least 1152 bytes are present (128 + 128 x 8), which covers every header and
  // table read below.
  if (bytes.size() < kBitmapFontDataOffset) return BitmapFontFault::kTooShort;
  if (std::memcmp(bytes.data() + kBitmapFontMagicOffset, kBitmapFontMagic.data(),
                  kBitmapFontMagic.size()) != 0) {
    return BitmapFontFault::kBadMagic;
  }
  const std::uint64_t data_size = word_at(bytes, kBitmapFontDataSizeOffset);
  // Bytes after the data are allowed and ignored. A file of 1200 bytes may declare up to 48 bytes
  // of data; 49 is a fault.
  if (kBitmapFontDataOffset + data_size > bytes.size()) return BitmapFontFault::kDataPastFile;

  // Built in a local font, so that a fault found at a late glyph leaves the caller's font
  // untouched.
  BitmapFont f;
  std::copy_n(bytes.begin(), kBitmapFontHeaderBytes, f.header.begin());
  for (std::size_t c = 0; c < kBitmapFontCodes; ++c) {
    const std::size_t at = kBitmapFontHeaderBytes + c * kBitmapFontEntryBytes;
    BitmapGlyph& g = f.glyphs[c];
    g.width = bytes[at];
    g.height = bytes[at + 1];
    g.x_offset = bytes[at + 2];
    g.y_offset = bytes[at + 3];
    g.data_position = word_at(bytes, at + 4);
    // Kept only so that encoding can write the same two bytes back.
    g.unread = {bytes[at + 6], bytes[at + 7]};
    // A glyph without rows reads nothing, wherever its position points.
    const std::int64_t need = g.data_bytes();
    // BitmapFont::bit() does no range check and relies on this one. A glyph 10 bits wide and 12
    // rows high needs 2 x 12 = 24 bytes: at position 30 it fits data of 54 bytes but not of 53.
    if (need > 0 && static_cast<std::uint64_t>(g.data_position) + static_cast<std::uint64_t>(need) > data_size) {
      // Written for this fault alone, with the lowest failing code; otherwise the caller's value
      // stays as it was.
      if (glyph_code) *glyph_code = static_cast<int>(c);
      return BitmapFontFault::kGlyphPastData;
    }
  }
  const auto data_begin = bytes.begin() + static_cast<std::ptrdiff_t>(kBitmapFontDataOffset);
  f.data.assign(data_begin, data_begin + static_cast<std::ptrdiff_t>(data_size));
  // Must follow the glyphs and the data, since it reads 'E' and the data size. It replaces the
  // line height and space width that came with the file.
  f.complete_header();
  font = std::move(f);
  return BitmapFontFault::kNone;
}

std::vector<std::uint8_t> encode_bitmap_font(const BitmapFont& font) {
  // Data past 65535 bytes is dropped, as the size field could not describe it.
  const std::size_t data_size = std::min(font.data.size(), kBitmapFontMaxData);
  std::vector<std::uint8_t> out(kBitmapFontDataOffset + data_size, 0);
  std::copy(font.header.begin(), font.header.end(), out.begin());
  std::copy(kBitmapFontMagic.begin(), kBitmapFontMagic.end(),
            out.begin() + static_cast<std::ptrdiff_t>(kBitmapFontMagicOffset));
  put_word(out, kBitmapFontDataSizeOffset, static_cast<std::uint16_t>(data_size));
  for (std::size_t c = 0; c < kBitmapFontCodes; ++c) {
    const std::size_t at = kBitmapFontHeaderBytes + c * kBitmapFontEntryBytes;
    const BitmapGlyph& g = font.glyphs[c];
    out[at] = g.width;
    out[at + 1] = g.height;
    out[at + 2] = g.x_offset;
    out[at + 3] = g.y_offset;
    put_word(out, at + 4, g.data_position);
    out[at + 6] = g.unread[0];
    out[at + 7] = g.unread[1];
  }
  std::copy_n(font.data.begin(), data_size, out.begin() + static_cast<std::ptrdiff_t>(kBitmapFontDataOffset));
  return out;
}

BitmapFontFault load_bitmap_font(platform::Dos& dos, std::string_view name,
                                 std::optional<BitmapFont>& slot) {
  platform::File file = dos.open(name, platform::OpenMode::kRead);
  if (!file) return BitmapFontFault::kCannotOpen;
  const std::int64_t length = file.length();
  if (length < 0) return BitmapFontFault::kReadFailed;
  // Nothing past the largest data size can belong to the font, so a huge
  // file costs no more than a real one.
  const std::int64_t wanted =
      std::min<std::int64_t>(length, static_cast<std::int64_t>(kBitmapFontDataOffset + kBitmapFontMaxData));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(wanted));
  const std::size_t got = file.read(bytes.data(), bytes.size());
  // A short read without an error is not a fault in itself: the buffer shrinks to what arrived and
  // the decoder judges that. If 1000 of 1200 bytes come, the result is kTooShort.
  if (got != bytes.size() && file.error() != 0) return BitmapFontFault::kReadFailed;
  bytes.resize(got);
  BitmapFont font;
  const BitmapFontFault fault = decode_bitmap_font(bytes, font);
  if (fault != BitmapFontFault::kNone) return fault;
  slot = std::move(font);
  return BitmapFontFault::kNone;
}

// Any slot number other than 2 selects the first slot, so a wrong number replaces the font the
// text tools use.
BitmapFontFault load_bitmap_font(Context& ctx, int slot, std::string_view name) {
  return load_bitmap_font(ctx.platform.dos, name, ctx.get<BitmapFontSlots>().slot(slot));
}

}  // namespace pictra
