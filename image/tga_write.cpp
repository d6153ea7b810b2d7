// The TGA writer and its run-length encoder.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/version.hpp"
#include "image/tga.hpp"
#include "platform/dos.hpp"

namespace pictra::tga {

// The 16-bit fields also start at odd offsets (3 and 5), so each field is placed by itself rather
// than copying the struct whole. The offsets are the file format and must agree with
// decode_header() one for one.
std::array<std::uint8_t, kHeaderBytes> encode_header(const Header& h) {
  std::array<std::uint8_t, kHeaderBytes> b{};
  b[0] = h.id_length;
  b[1] = h.colour_map_type;
  b[2] = h.image_type;
  put16(&b[3], h.colour_map_first);
  put16(&b[5], h.colour_map_length);
  b[7] = h.colour_map_entry_size;
  put16(&b[8], h.x_origin);
  put16(&b[10], h.y_origin);
  put16(&b[12], h.width);
  put16(&b[14], h.height);
  b[16] = h.pixel_depth;
  b[17] = h.descriptor;
  return b;
}

// Reads bytes 0 to 17, so the caller must hold that many. No value is checked here: whatever the
// bytes are, they come back as a Header.
Header decode_header(const std::uint8_t* b) {
  Header h;
  h.id_length = b[0];
  h.colour_map_type = b[1];
  h.image_type = b[2];
  h.colour_map_first = get16(&b[3]);
  h.colour_map_length = get16(&b[5]);
  h.colour_map_entry_size = b[7];
  h.x_origin = get16(&b[8]);
  h.y_origin = get16(&b[10]);
  h.width = get16(&b[12]);
  h.height = get16(&b[14]);
  h.pixel_depth = b[16];
  h.descriptor = b[17];
  return h;
}

// A result left at its defaults means no stamp; callers test width > 0. The steps are whole
// numbers, so every sample lies inside the picture: with step_x = 10 and height 479, h is 47,
// step_y is 479 / 47 = 10 and the last row sampled is 460. step_y can be larger than step_x:
// height 19 gives h = 1 and step_y = 19.
StampSize stamp_size(int width, int height) {
  StampSize s;
  if (width < kStampWidth || height < 1) return s;
  const int step_x = width / kStampWidth;
  const int h = height / step_x;
  // A picture lower than one step has no stamp row; a tall one would need
  // a height that its byte cannot hold.
  if (h < 1 || h > kMaxStampSide) return s;
  s.width = kStampWidth;
  s.height = h;
  s.step_x = step_x;
  s.step_y = height / h;
  return s;
}

// Unlike stamp_size(), this rounds the height up and uses one step both ways. Step 10 and height
// 479 give 488 / 10 = 48 rows, the last sampled at 470, still inside. A picture lower than one
// step gets one row.
StampSize frame_stamp_size(int width, int height) {
  StampSize s;
  if (width < kStampWidth || height < 1) return s;
  const int step = width / kStampWidth;
  const int h = (height + step - 1) / step;
  if (h > kMaxStampSide) return s;
  s.width = kStampWidth;
  s.height = h;
  s.step_x = step;
  s.step_y = step;
  return s;
}

// Must agree part by part with what write_tga() writes for an uncompressed picture with
// settings.frame off. The sum is in 64 bits because 32767 x 32767 x 4 = 4294705156 does not fit an
// int.
std::int64_t uncompressed_file_size(int width, int height) {
  const StampSize s = stamp_size(width, height);
  const std::int64_t stamp = s.width > 0 ? 2 + static_cast<std::int64_t>(s.width) * s.height * 4 : 0;
  return kHeaderBytes + static_cast<std::int64_t>(width) * height * 4 + kExtensionBytes + stamp + kFooterBytes;
}

// ---- The run-length encoder ----

bool RunLengthEncoder::flush() {
  // Once the sink has refused a block, failed_ stays set and no later block is offered. The buffer
  // is emptied either way, which makes header_ stale, so a packet must be closed before this is
  // called.
  if (used_ > 0 && !failed_ && !out_(buffer_.data(), used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

// The state lives on between calls, so a row may come in pieces until end_row(). In kRaw, raw_
// counts pending_ although it is not yet in the buffer: it waits until the next pixel shows
// whether it starts a run. For A B B, the second B finds raw_ = 2, closes A as a raw packet with
// header 0 and opens a run of B.
bool RunLengthEncoder::push(const std::uint32_t* pixels, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t x = pixels[i];
    switch (state_) {
      case State::kIdle:
        pending_ = x;
        raw_ = 1;
        reserve();
        state_ = State::kRaw;
        break;
      case State::kRaw:
        if (x != pending_) {
          append(pending_);
          ++raw_;
          pending_ = x;
          // A packet holds at most 128 pixels, stored as 127. Going back to kIdle forgets
          // pending_, so x has to be appended first.
          if (raw_ == 128 || used_ >= kFlushAt) {
            append(x);
            buffer_[header_] = static_cast<std::uint8_t>(raw_ - 1);
            if (!flush()) return false;
            state_ = State::kIdle;
          }
        } else {
          // The pending pixel moves into the run, which leaves raw_ - 1 pixels here, stored as one
          // less again. With raw_ = 1 the raw packet would be empty, and its header byte serves
          // the run instead.
          if (raw_ > 1) {
            buffer_[header_] = static_cast<std::uint8_t>(raw_ - 2);
            reserve();
          }
          append(pending_);
          raw_ = 0;
          run_ = 2;
          state_ = State::kRun;
        }
        break;
      case State::kRun: {
        if (x == pending_ && run_ < 128) {
          // Take the rest of the run at once.
          std::size_t j = i + 1;
          // Pixel i is not counted in run_ yet. With run_ = 2 and i = 10 the limit is 136, so j -
          // i is at most 126 and the run stops at 128.
          const std::size_t limit = std::min(n, i + static_cast<std::size_t>(128 - run_));
          while (j < limit && pixels[j] == x) ++j;
          run_ += static_cast<int>(j - i);
          i = j - 1;
          break;
        }
        // The top bit marks a run and the rest is its length less one: 2 gives 129, 128 gives 255.
        // A run that stopped at 128 can arrive here with x equal to pending_; the new packet
        // becomes a run again if another equal pixel follows.
        buffer_[header_] = static_cast<std::uint8_t>(run_ + 127);
        if (used_ > kFlushAt && !flush()) return false;
        pending_ = x;
        raw_ = 1;
        reserve();
        state_ = State::kRaw;
        break;
      }
    }
  }
  return !failed_;
}

bool RunLengthEncoder::end_row() {
  if (state_ == State::kRun) {
    buffer_[header_] = static_cast<std::uint8_t>(run_ + 127);
  } else if (state_ == State::kRaw) {
    // raw_ already counts the pending pixel, which is appended only now.
    buffer_[header_] = static_cast<std::uint8_t>(raw_ - 1);
    append(pending_);
  }
  state_ = State::kIdle;
  // Every packet opens with room for its largest form in the buffer.
  if (used_ >= kFlushAt) return flush();
  return !failed_;
}

bool RunLengthEncoder::finish() { return end_row() && flush(); }

// ---- The file ----

namespace {

constexpr char kSoftwareId[] = "Pictra from Velo Minx Inc. ";
constexpr int kSoftwareVersion = kVersion;
constexpr char kSignature[] = "TRUEVISION-XFILE.";

// The extension area as this program fills it (494 bytes; the attributes
// type byte of the published layout is not written):
//
//     0   2  extension size (494)
//     2  41  author name (zeros)
//    43 324  author comments: the file label
//   367  12  month, day, year, hour, minute, second
//   379  41  job name (zeros)      420   6  job time (zeros)
//   426  41  software ID           467   2  version (340)
//   469   1  version letter ' '    470   4  key colour: 0, red, green, blue
//   474   4  pixel aspect x, y     478   4  gamma numerator, 100
//   482   4  colour correction offset (0)
//   486   4  postage stamp offset  490   4  scan line offset (0)
std::array<std::uint8_t, kExtensionBytes> extension_area(const WriteSettings& s, std::uint32_t stamp_offset) {
  // Fields not set below stay zero, and the zeros also end the software ID, which is copied
  // without its NUL.
  std::array<std::uint8_t, kExtensionBytes> e{};
  put16(&e[0], kExtensionBytes);
  std::memcpy(&e[43], s.comments.data(), kCommentBytes);
  const int when[6] = {s.time.month, s.time.day, s.time.year, s.time.hour, s.time.minute, s.time.second};
  for (int i = 0; i < 6; ++i) put16(&e[367 + 2 * i], static_cast<std::uint32_t>(when[i]));
  // A frame's ID goes without the trailing space.
  std::memcpy(&e[426], kSoftwareId, sizeof kSoftwareId - (s.frame ? 2 : 1));
  put16(&e[467], kSoftwareVersion);
  e[469] = ' ';
  e[470] = 0;
  e[471] = static_cast<std::uint8_t>(s.background >> 16);
  e[472] = static_cast<std::uint8_t>(s.background >> 8);
  e[473] = static_cast<std::uint8_t>(s.background);
  put16(&e[474], static_cast<std::uint32_t>(s.aspect_x));
  put16(&e[476], static_cast<std::uint32_t>(s.aspect_y));
  // A frame leaves both gamma numbers zero; in TGA a zero denominator means that no gamma is
  // given.
  if (!s.frame) {
    put16(&e[478], static_cast<std::uint32_t>(s.gamma_x100));
    put16(&e[480], 100);
  }
  put32(&e[486], stamp_offset);
  return e;
}

}  // namespace

WriteStatus write_tga(const ByteSink& out, int width, int height, const RowSource& rows,
                      const WriteSettings& settings, const RowCheck& after_row) {
  if (width < 1 || width > 32767 || height < 1 || height > 32767) return WriteStatus::kWriteFailed;
  const bool compressed = settings.image_type == kRunLength;

  // Everything goes out through counted, the encoder's blocks included, so written is the current
  // offset in the file.
  std::uint64_t written = 0;
  const ByteSink counted = [&](const void* data, std::size_t n) {
    written += n;
    return out(data, n);
  };

  Header h;
  h.image_type = static_cast<std::uint8_t>(compressed ? kRunLength : kUncompressed);
  h.width = static_cast<std::uint16_t>(width);
  h.height = static_cast<std::uint16_t>(height);
  h.pixel_depth = kColourBits + kAttributeBits;
  // Only the attribute bit count is set. The origin bits stay clear, which makes row 0 the bottom
  // row.
  h.descriptor = kAttributeBits;
  const auto header = encode_header(h);
  if (!counted(header.data(), header.size())) return WriteStatus::kWriteFailed;

  const StampSize stamp = settings.frame ? frame_stamp_size(width, height) : stamp_size(width, height);
  std::vector<std::uint32_t> stamp_pixels(static_cast<std::size_t>(stamp.width) * stamp.height);
  std::vector<std::uint32_t> scratch(static_cast<std::size_t>(width));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * 4);
  RunLengthEncoder encoder(counted);
  int next_stamp_row = 0;

  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = rows(y, scratch.data());
    // The stamp is sampled as the rows go by, so the source is read once.
    if (next_stamp_row < stamp.height && y == next_stamp_row * stamp.step_y) {
      std::uint32_t* to = stamp_pixels.data() + static_cast<std::size_t>(next_stamp_row) * stamp.width;
      for (int i = 0; i < stamp.width; ++i) to[i] = row[i * stamp.step_x];
      ++next_stamp_row;
    }
    bool ok;
    if (compressed) {
      // The run-length encoder ends every packet at a row's end, so that
      // common readers take the file.
      ok = encoder.push(row, static_cast<std::size_t>(width)) && encoder.end_row();
    } else {
      pixels_to_bytes(row, static_cast<std::size_t>(width), bytes.data());
      ok = counted(bytes.data(), bytes.size());
    }
    if (!ok) return WriteStatus::kWriteFailed;
    if (after_row && after_row(y)) return WriteStatus::kStopped;
  }
  // The encoder may still hold bytes, and they must go out before written is taken as the
  // extension's offset.
  if (compressed && !encoder.finish()) return WriteStatus::kWriteFailed;

  // A file too long for the footer's 32-bit offsets cannot be written.
  const std::uint64_t extension_offset = written;
  // The largest uncompressed picture still passes, with 4294705156 pixel bytes against a limit of
  // 4294967295. Run-length headers on a picture of that size that does not compress can go past
  // it.
  if (extension_offset + kExtensionBytes > 0xFFFFFFFFu) return WriteStatus::kWriteFailed;
  const std::uint32_t stamp_offset =
      stamp.width > 0 ? static_cast<std::uint32_t>(extension_offset + kExtensionBytes) : 0;
  const auto extension = extension_area(settings, stamp_offset);
  if (!counted(extension.data(), extension.size())) return WriteStatus::kWriteFailed;

  if (stamp.width > 0) {
    const std::uint8_t sizes[2] = {static_cast<std::uint8_t>(stamp.width), static_cast<std::uint8_t>(stamp.height)};
    std::vector<std::uint8_t> stamp_bytes(stamp_pixels.size() * 4);
    pixels_to_bytes(stamp_pixels.data(), stamp_pixels.size(), stamp_bytes.data());
    if (!counted(sizes, 2) || !counted(stamp_bytes.data(), stamp_bytes.size())) return WriteStatus::kWriteFailed;
  }

  // Readers look for the footer in the last 26 bytes, so nothing may follow it. Bytes 4 to 7 stay
  // zero: there is no developer area.
  std::array<std::uint8_t, kFooterBytes> footer{};
  put32(&footer[0], static_cast<std::uint32_t>(extension_offset));
  std::memcpy(&footer[8], kSignature, sizeof kSignature);  // with its NUL
  if (!counted(footer.data(), footer.size())) return WriteStatus::kWriteFailed;
  return WriteStatus::kWritten;
}

WriteStatus save_tga(platform::Dos& dos, std::string_view name, int width, int height, const RowSource& rows,
                     const WriteSettings& settings, const RowCheck& after_row) {
  platform::SaveFile file(dos, name);
  if (!file) return WriteStatus::kOpenFailed;
  const WriteStatus status = write_tga(file_sink(file.file()), width, height, rows, settings, after_row);
  // A stopped write is abandoned just like a failed one; only the status tells the caller which it
  // was.
  if (status != WriteStatus::kWritten) {
    file.abandon();
    return status;
  }
  return file.commit() ? WriteStatus::kWritten : WriteStatus::kWriteFailed;
}

}  // namespace pictra::tga
