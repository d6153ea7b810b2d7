// Analysis and reading of TGA-family files. A file can claim anything:
// every size and offset is checked against the input's length in 64 bits,
// and a file that ends early is read as far as it goes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/tga.hpp"

namespace pictra::tga {

namespace {

constexpr int kPixMarker = 142;
constexpr int kPixIdLength = 62;
constexpr int kPixIdLength16 = 54;

int highest_bit(std::uint32_t mask) {
  int bit = -1;
  for (int i = 0; i < 32; ++i) {
    if (mask & (1u << i)) bit = i;
  }
  return bit;
}

Channel channel(std::uint32_t mask) { return Channel{mask, highest_bit(mask) + 1 - 8}; }

bool true_colour_depth(int depth) { return depth == 15 || depth == 16 || depth == 24 || depth == 32; }

// True when `n` bytes from `offset` lie inside the input.
bool inside(const FileInfo& info, std::int64_t offset, std::int64_t n) {
  return offset >= 0 && n >= 0 && offset <= info.file_length && n <= info.file_length - offset;
}

PixelForm form_of(int image_type) {
  if (image_type == kMapped || image_type == kMappedRunLength) return PixelForm::kMapped;
  if (image_type == kGrey || image_type == kGreyRunLength) return PixelForm::kGrey;
  return PixelForm::kTrueColour;
}

bool supported_depth(PixelForm form, int depth) {
  switch (form) {
    case PixelForm::kMapped: return depth == 8;
    case PixelForm::kGrey: return depth == 8 || depth == 16;
    case PixelForm::kTrueColour: break;
  }
  return true_colour_depth(depth);
}

// A colour map entry of 2, 3 or 4 bytes as a board pixel, converted as a
// true-colour pixel of that size is (a 4-byte entry whole).
std::uint32_t map_entry(const std::uint8_t* p, int bytes, int bits) {
  if (bytes == 4) return get32(p);
  if (bytes == 3) return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
  const std::uint32_t v = get16(p);
  std::uint32_t pixel = ((v >> 10) & 0x1F) << 19 | ((v >> 5) & 0x1F) << 11 | (v & 0x1F) << 3;
  if (bits == 16 && (v & 0x8000)) pixel |= kAttributeMask;
  return pixel;
}

// Reads the colour map that follows the image ID; false when it is not
// there whole or its entries are of a size the reader does not take.
bool read_colour_map(ByteInput& input, FileInfo& info) {
  const Header& h = info.header;
  const int bits = h.colour_map_entry_size;
  if (h.colour_map_type != 1 || !true_colour_depth(bits) || h.colour_map_length == 0) return false;
  const int bytes = (bits + 7) / 8;
  const std::int64_t at = kHeaderBytes + h.id_length;
  const std::size_t n = static_cast<std::size_t>(h.colour_map_length) * static_cast<std::size_t>(bytes);
  if (!inside(info, at, static_cast<std::int64_t>(n))) return false;
  std::vector<std::uint8_t> raw(n);
  if (input.read_at(at, raw.data(), n) != n) return false;
  info.colour_map.resize(h.colour_map_length);
  for (std::size_t i = 0; i < info.colour_map.size(); ++i) info.colour_map[i] = map_entry(&raw[i * bytes], bytes, bits);
  return true;
}


// A stamp found in the file, taken only when it is usable: sides of 1 to
// 255 pixels and all its data inside the file.
void take_stamp(FileInfo& info, std::int64_t offset, int width, int height, int bytes_per_pixel) {
  if (width < 1 || width > kMaxStampSide || height < 1 || height > kMaxStampSide) return;
  if (!inside(info, offset, static_cast<std::int64_t>(width) * height * bytes_per_pixel)) return;
  info.stamp_offset = offset;
  info.stamp_width = width;
  info.stamp_height = height;
}

void look_for_pix_block(ByteInput& input, FileInfo& info) {
  const Header& h = info.header;
  const int b = info.bytes_per_pixel;
  if (!((b > 2 && h.id_length == kPixIdLength) || (b == 2 && h.id_length == kPixIdLength16))) return;
  std::uint8_t id[2];
  if (input.read_at(kHeaderBytes, id, 2) != 2 || get16(id) != kPixMarker) return;
  info.kind = FileKind::kOwnPix;
  const std::int64_t after_id = kHeaderBytes + h.id_length;
  if (h.colour_map_type != 1) {
    info.image_offset = after_id;
    return;
  }
  const std::int64_t entry_bytes = (h.colour_map_entry_size + 7) / 8;
  info.image_offset = after_id + static_cast<std::int64_t>(h.colour_map_length) * entry_bytes;
  // The thumbnail in the colour map: first index pixels wide. A first
  // index of 0 gives no thumbnail (its height would divide by it).
  const int width = h.colour_map_first;
  if (width == 0 || h.colour_map_entry_size != 32) return;
  take_stamp(info, after_id, width, h.colour_map_length / width, 4);
}

void look_for_footer(ByteInput& input, FileInfo& info) {
  info.kind = FileKind::kPlain;
  if (info.file_length < kHeaderBytes + kFooterBytes) return;
  std::uint8_t footer[kFooterBytes];
  if (input.read_at(info.file_length - kFooterBytes, footer, kFooterBytes) != kFooterBytes) return;
  if (std::memcmp(&footer[8], "TRUEVISION-XFILE!", 17) == 0) {
    info.kind = FileKind::kNotLoadable;
    info.refusal = Refusal::kXfileMark;
    return;
  }
  if (std::memcmp(&footer[8], "TRUEVISION-XFILE.", 18) != 0) return;
  info.kind = FileKind::kWithFooter;
  const std::int64_t extension = get32(&footer[0]);
  if (extension < kHeaderBytes || !inside(info, extension, kExtensionBytes)) return;
  std::uint8_t area[kExtensionBytes];
  if (input.read_at(extension, area, kExtensionBytes) != kExtensionBytes) return;
  const std::int64_t stamp = get32(&area[486]);
  if (stamp < kHeaderBytes || !inside(info, stamp, 2)) return;
  std::uint8_t sizes[2];
  if (input.read_at(stamp, sizes, 2) != 2) return;
  take_stamp(info, stamp + 2, sizes[0], sizes[1], info.bytes_per_pixel);
}

}  // namespace

FileInfo analyse(ByteInput& input) {
  FileInfo info;
  info.file_length = std::max<std::int64_t>(input.length(), 0);
  std::uint8_t bytes[kHeaderBytes];
  if (input.read_at(0, bytes, kHeaderBytes) != kHeaderBytes) return info;
  info.header = decode_header(bytes);
  const Header& h = info.header;
  info.refusal = Refusal::kNone;
  constexpr int kTypes[] = {kUncompressed, kRunLength, kPacked, kMapped, kMappedRunLength, kGrey, kGreyRunLength};
  info.form = form_of(h.image_type);
  if (std::find(std::begin(kTypes), std::end(kTypes), h.image_type) == std::end(kTypes)) {
    info.refusal = Refusal::kImageType;
  } else if (h.width == 0 || h.height == 0) {
    info.refusal = Refusal::kZeroSize;
  } else if (!supported_depth(info.form, h.pixel_depth)) {
    info.refusal = Refusal::kDepth;
  } else if (info.form == PixelForm::kMapped && !read_colour_map(input, info)) {
    info.refusal = Refusal::kColourMap;
  }
  if (info.refusal != Refusal::kNone) return info;

  const int b = (h.pixel_depth + 7) / 8;
  info.bytes_per_pixel = b;
  if (b == 2) {
    info.red = channel(0x7C00);
    info.green = channel(0x03E0);
    info.blue = channel(0x001F);
    info.attribute_mask = 0x8000;
  } else {
    info.red = channel(kRedMask);
    info.green = channel(kGreenMask);
    info.blue = channel(kBlueMask);
    info.attribute_mask = b == 4 ? kAttributeMask : 0;
  }
  info.same_format = info.form == PixelForm::kTrueColour && b == 4 && info.red.mask == kRedMask && info.green.mask == kGreenMask &&
                     info.blue.mask == kBlueMask && info.attribute_mask == kAttributeMask;
  info.right_to_left = (h.descriptor & 0x10) != 0;
  info.top_first = (h.descriptor & 0x20) != 0;

  if (info.form == PixelForm::kTrueColour) look_for_pix_block(input, info);
  if (info.kind == FileKind::kOwnPix) return info;
  look_for_footer(input, info);
  // Only true-colour stamps are shown.
  if (info.form != PixelForm::kTrueColour) info.stamp_offset = info.stamp_width = info.stamp_height = 0;
  if (info.kind == FileKind::kNotLoadable) return info;
  info.image_offset = kHeaderBytes + h.id_length;
  if (h.colour_map_entry_size <= 32) {
    info.image_offset += static_cast<std::int64_t>(h.colour_map_length) * ((h.colour_map_entry_size + 7) / 8);
  }
  return info;
}

std::uint32_t convert_pixel(const FileInfo& info, std::uint32_t v) {
  if (info.form == PixelForm::kMapped) {
    const std::uint32_t i = v - info.header.colour_map_first;
    return v >= info.header.colour_map_first && i < info.colour_map.size() ? info.colour_map[i] : 0;
  }
  if (info.form == PixelForm::kGrey) {
    const std::uint32_t grey = v & 0xFF;
    return (v >> 8 & 0xFF) << 24 | grey << 16 | grey << 8 | grey;
  }
  auto take = [v](const Channel& c) -> std::uint32_t {
    const std::uint32_t bits = v & c.mask;
    return (c.shift >= 0 ? bits >> c.shift : bits << -c.shift) & 0xFF;
  };
  std::uint32_t pixel = take(info.red) << 16 | take(info.green) << 8 | take(info.blue);
  if (v & info.attribute_mask) pixel |= kAttributeMask;
  return pixel;
}

namespace {

// File pixels of b bytes to board pixels.
void convert_row(const FileInfo& info, const std::uint8_t* in, std::size_t n, std::uint32_t* out) {
  if (info.form != PixelForm::kTrueColour) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t v = info.bytes_per_pixel == 1 ? in[i] : get16(in + 2 * i);
      out[i] = convert_pixel(info, v);
    }
    return;
  }
  switch (info.bytes_per_pixel) {
    case 4:
      if (info.same_format) {
        bytes_to_pixels(in, n, out);
        return;
      }
      for (std::size_t i = 0; i < n; ++i) out[i] = convert_pixel(info, get32(in + 4 * i));
      return;
    case 3:
      if (info.red.mask == kRedMask && info.red.shift == 16 && info.green.mask == kGreenMask &&
          info.green.shift == 8 && info.blue.mask == kBlueMask && info.blue.shift == 0 && info.attribute_mask == 0) {
        // The usual layout: the three bytes are the pixel, nothing to shift.
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint8_t* p = in + 3 * i;
          out[i] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                   static_cast<std::uint32_t>(p[2]) << 16;
        }
        return;
      }
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = in + 3 * i;
        out[i] = convert_pixel(info, static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16));
      }
      return;
    case 1:  // raw pictures of one byte a pixel
      for (std::size_t i = 0; i < n; ++i) out[i] = convert_pixel(info, in[i]);
      return;
    default:
      for (std::size_t i = 0; i < n; ++i) out[i] = convert_pixel(info, get16(in + 2 * i));
      return;
  }
}

std::uint32_t convert_one(const FileInfo& info, const std::uint8_t* in) {
  std::uint32_t pixel;
  convert_row(info, in, 1, &pixel);
  return pixel;
}

// Maps the file's rows, as they are stored, to the target. Logical
// coordinates count from the file's bottom-left corner whatever its
// origin bits say; storage rows and columns are as the file holds them.
class RowPlacer {
 public:
  RowPlacer(const FileInfo& info, const Placement& p, Image& target) : info_(info), target_(target) {
    const int w = info.width();
    const int h = info.height();
    ox_ = p.dest_x - p.skip_x;
    oy_ = p.dest_y - p.skip_y;
    c0_ = std::max({0, -ox_, p.skip_x});
    c1_ = std::min({w, target.width - ox_, p.skip_x + p.columns});
    r0_ = std::max({0, -oy_, p.skip_y});
    r1_ = std::min({h, target.height - oy_, p.skip_y + p.rows});
    if (c0_ >= c1_ || r0_ >= r1_) {
      c0_ = c1_ = r0_ = r1_ = 0;
    }
    // Storage rows and columns that hold the wanted pixels.
    s0_ = info.top_first ? h - r1_ : r0_;
    s1_ = info.top_first ? h - r0_ : r1_;
    k0_ = info.right_to_left ? w - c1_ : c0_;
    k1_ = info.right_to_left ? w - c0_ : c1_;
    if (info.right_to_left) reversed_.resize(static_cast<std::size_t>(c1_ - c0_));
  }

  bool empty() const { return r0_ >= r1_; }
  int first_storage_row() const { return s0_; }
  int end_storage_row() const { return s1_; }
  int first_storage_column() const { return k0_; }
  int end_storage_column() const { return k1_; }

  // Storage row s, storage columns k .. k + n - 1 (converted pixels).
  void place(int s, int k, const std::uint32_t* pixels, int n) {
    if (s < s0_ || s >= s1_) return;
    const int r = info_.top_first ? info_.height() - 1 - s : s;
    const int a = std::max(k, k0_);
    const int b = std::min(k + n, k1_);
    if (a >= b) return;
    if (!info_.right_to_left) {
      put_span(target_, a + ox_, r + oy_, b - a, pixels + (a - k));
      return;
    }
    // Storage column k is logical column width - 1 - k.
    for (int j = 0; j < b - a; ++j) reversed_[static_cast<std::size_t>(j)] = pixels[b - 1 - j - k];
    put_span(target_, info_.width() - b + ox_, r + oy_, b - a, reversed_.data());
  }

 private:
  const FileInfo& info_;
  Image& target_;
  int ox_, oy_;
  int c0_, c1_, r0_, r1_;
  int s0_, s1_, k0_, k1_;
  std::vector<std::uint32_t> reversed_;
};

ReadResult read_uncompressed(ByteInput& input, const FileInfo& info, RowPlacer& placer, const RowCheck& after_row) {
  ReadResult result;
  const int b = info.bytes_per_pixel;
  const int k0 = placer.first_storage_column();
  const int n = placer.end_storage_column() - k0;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * b);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(n));
  for (int s = placer.first_storage_row(); s < placer.end_storage_row(); ++s) {
    const std::int64_t at =
        info.image_offset + (static_cast<std::int64_t>(s) * info.width() + k0) * static_cast<std::int64_t>(b);
    const std::size_t got = input.read_at(at, bytes.data(), bytes.size());
    const int whole = static_cast<int>(got / static_cast<std::size_t>(b));
    convert_row(info, bytes.data(), static_cast<std::size_t>(whole), row.data());
    placer.place(s, k0, row.data(), whole);
    if (whole < n) {
      result.status = ReadStatus::kTruncated;
      return result;
    }
    ++result.rows_read;
    if (after_row && after_row(s)) {
      result.status = ReadStatus::kStopped;
      return result;
    }
  }
  return result;
}

// Decodes whole storage rows, in storage order, from a stream of runs and
// single pixels; shared by the packet and the packed readers.
class RowAssembler {
 public:
  RowAssembler(const FileInfo& info, RowPlacer& placer, const RowCheck& after_row, ReadResult& result)
      : width_(info.width()), end_(placer.end_storage_row()), placer_(placer), after_row_(after_row),
        result_(result), row_(static_cast<std::size_t>(width_)) {}

  bool done() const { return s_ >= end_; }
  // Appends count copies of a pixel, row after row; false when the read
  // is to stop (all wanted rows done, or the row check said so).
  bool fill(std::uint32_t pixel, std::uint32_t count) {
    while (count > 0) {
      const int n = static_cast<int>(std::min<std::uint32_t>(count, static_cast<std::uint32_t>(width_ - k_)));
      std::fill_n(row_.data() + k_, n, pixel);
      k_ += n;
      count -= static_cast<std::uint32_t>(n);
      if (k_ == width_ && !end_row()) return false;
    }
    return true;
  }
  // Room left in the current row, for raw pixels written straight in.
  std::uint32_t* cursor() { return row_.data() + k_; }
  int room() const { return width_ - k_; }
  bool advance(int n) {
    k_ += n;
    return k_ < width_ || end_row();
  }
  // At the end of the data: what there is of the last row is placed.
  void flush_partial() {
    if (k_ > 0) placer_.place(s_, 0, row_.data(), k_);
  }

 private:
  bool end_row() {
    placer_.place(s_, 0, row_.data(), width_);
    ++result_.rows_read;
    k_ = 0;
    ++s_;
    if (after_row_ && after_row_(s_ - 1)) {
      result_.status = ReadStatus::kStopped;
      return false;
    }
    return s_ < end_;
  }

  int width_;
  int end_;
  RowPlacer& placer_;
  const RowCheck& after_row_;
  ReadResult& result_;
  std::vector<std::uint32_t> row_;
  int s_ = 0;
  int k_ = 0;
};

ReadResult read_packets(ByteInput& input, const FileInfo& info, RowPlacer& placer, const RowCheck& after_row) {
  ReadResult result;
  RowAssembler rows(info, placer, after_row, result);
  ByteStream stream(input, info.image_offset, 16384);
  const std::size_t b = static_cast<std::size_t>(info.bytes_per_pixel);
  while (!rows.done()) {
    const int head = stream.get();
    if (head < 0) break;
    int count = (head & 0x7F) + 1;
    if (head & 0x80) {
      const std::uint8_t* p = stream.take(b);
      if (p == nullptr) break;
      if (!rows.fill(convert_one(info, p), static_cast<std::uint32_t>(count))) return result;
      continue;
    }
    // Raw pixels go straight into the row, split at its end.
    while (count > 0) {
      const int n = std::min(count, rows.room());
      const std::uint8_t* p = stream.take(static_cast<std::size_t>(n) * b);
      if (p == nullptr) {
        // The data ends inside the packet: keep the whole pixels there are.
        int got = 0;
        while (got < n && (p = stream.take(b)) != nullptr) rows.cursor()[got++] = convert_one(info, p);
        rows.advance(got);
        rows.flush_partial();
        result.status = ReadStatus::kTruncated;
        return result;
      }
      convert_row(info, p, static_cast<std::size_t>(n), rows.cursor());
      count -= n;
      if (!rows.advance(n)) return result;
    }
  }
  if (!rows.done()) {
    rows.flush_partial();
    result.status = ReadStatus::kTruncated;
  }
  return result;
}

ReadResult read_packed(ByteInput& input, const FileInfo& info, RowPlacer& placer, const RowCheck& after_row) {
  ReadResult result;
  RowAssembler rows(info, placer, after_row, result);
  ByteStream stream(input, info.image_offset, 2048);
  PackedDecoder decoder(stream, info);
  while (!rows.done()) {
    std::uint32_t pixel = 0;
    std::uint32_t count = 0;
    const PackedDecoder::Step step = decoder.next(pixel, count);
    if (step != PackedDecoder::Step::kRun) {
      rows.flush_partial();
      result.status = step == PackedDecoder::Step::kError ? ReadStatus::kBadData : ReadStatus::kTruncated;
      return result;
    }
    if (!rows.fill(pixel, count)) return result;
  }
  return result;
}

}  // namespace

ReadResult read_pixels(ByteInput& input, const FileInfo& info, const Placement& placement, Image& target,
                       const RowCheck& after_row) {
  if (info.kind == FileKind::kNotLoadable) return ReadResult{ReadStatus::kNotLoadable, 0};
  RowPlacer placer(info, placement, target);
  if (placer.empty()) return ReadResult{};
  switch (info.header.image_type) {
    case kUncompressed:
    case kMapped:
    case kGrey:
      return read_uncompressed(input, info, placer, after_row);
    case kRunLength:
    case kMappedRunLength:
    case kGreyRunLength:
      return read_packets(input, info, placer, after_row);
    case kPacked:
      return read_packed(input, info, placer, after_row);
    default:
      return ReadResult{ReadStatus::kNotLoadable, 0};
  }
}

// ---- The packed stream ----

int PackedDecoder::bit() {
  if (bits_left_ == 0) {
    const std::uint8_t* p = stream_.take(2);
    if (p == nullptr) return -1;
    word_ = get16(p);
    bits_left_ = 16;
  }
  --bits_left_;
  return (word_ >> bits_left_) & 1;
}

PackedDecoder::Step PackedDecoder::next(std::uint32_t& pixel, std::uint32_t& count) {
  int zeros = 0;
  for (;;) {
    const int b = bit();
    if (b < 0) return Step::kTruncated;
    if (b == 1) break;
    if (++zeros > 9) return Step::kError;
  }
  if (zeros == 9) return Step::kEnd;
  if (zeros == 8) {
    // A repeat of the front pixel, 16 x n + 16 times in all, n the low 7
    // bits of the current word; the rest of the word is dropped.
    if (list_length_ == 0) return Step::kError;
    pixel = list_[0];
    count = (word_ & 0x7Fu) * 16 + 16;
    bits_left_ = 0;
    return Step::kRun;
  }
  int n = 1;
  for (int i = 0; i < zeros; ++i) {
    const int b = bit();
    if (b < 0) return Step::kTruncated;
    n = n << 1 | b;
  }
  count = 1;
  if (n > list_length_) {
    const std::uint8_t* p = stream_.take(static_cast<std::size_t>(info_.bytes_per_pixel));
    if (p == nullptr) return Step::kTruncated;
    pixel = convert_one(info_, p);
    const int keep = std::min(list_length_, kListSize - 1);
    std::memmove(&list_[1], &list_[0], static_cast<std::size_t>(keep) * sizeof list_[0]);
    list_[0] = pixel;
    list_length_ = keep + 1;
    return Step::kRun;
  }
  // Entry n (from 1 at the front) moves to the front.
  pixel = list_[static_cast<std::size_t>(n - 1)];
  std::memmove(&list_[1], &list_[0], static_cast<std::size_t>(n - 1) * sizeof list_[0]);
  list_[0] = pixel;
  return Step::kRun;
}

// ---- Stamps and the load preview ----

bool read_stamp(ByteInput& input, const FileInfo& info, Image& into, int x, int y) {
  if (!info.has_stamp() || info.bytes_per_pixel != 4) return false;
  const int w = info.stamp_width;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * 4);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
  // Only the part that falls inside the image is put.
  const int a = std::max(0, -x);
  const int b = std::min(w, into.width - x);
  for (int j = 0; j < info.stamp_height; ++j) {
    const std::int64_t at = info.stamp_offset + static_cast<std::int64_t>(j) * w * 4;
    if (input.read_at(at, bytes.data(), bytes.size()) != bytes.size()) return false;
    bytes_to_pixels(bytes.data(), static_cast<std::size_t>(w), row.data());
    if (y + j >= 0 && y + j < into.height && a < b) put_span(into, x + a, y + j, b - a, row.data() + a);
  }
  return true;
}

Size load_preview_size(const FileInfo& info) {
  if (!info.has_stamp()) return Size{};
  return Size{info.stamp_width + 4, info.stamp_height + 16};
}

Point load_preview_position(int screen_height, int preview_height) {
  return Point{25, screen_height - preview_height - 25};
}

bool compose_load_preview(ByteInput& input, const FileInfo& info, Image& preview, std::uint32_t frame) {
  const Size size = load_preview_size(info);
  if (size.width == 0 || preview.width != size.width || preview.height != size.height) return false;
  for (int y = 0; y < preview.height; ++y) fill_span(preview, 0, y, preview.width, frame);
  return read_stamp(input, info, preview, 2, preview.height - info.stamp_height - 2);
}

}  // namespace pictra::tga
