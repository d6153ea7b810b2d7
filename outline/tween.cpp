/*
 * Writes and reads the TWN bytes of a tween, builds a tween from two outline lists, and draws one
 * frame of it as a new outline list. Data run from pair_outlines through placed and match into
 * TweenRecords, which write_twn turns into bytes and read_twn turns back. tween_frame takes a
 * Tween from either source and relies on the first eight look bytes holding the points' scale and
 * translation. The look and colours come from the start outline alone; only points move between
 * the two ends.
 */
#include "outline/tween.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/arith.hpp"

namespace pictra {

namespace {

constexpr std::size_t kHeaderBytes = 16;

void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Does no bounds check of its own, so the caller must know that at + 1 is inside b; read_twn asks
// need() or tests the header size first.
int get16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | b[at + 1] << 8; }
// Going through the unsigned 16-bit type brings the sign back: bytes FF FF are read as 65535 and
// become -1.
std::int16_t get_signed16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(get16(b, at)));
}

std::uint32_t colour_of(const std::uint8_t* rgb) {
  return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
}

}  // namespace

std::vector<std::uint8_t> write_twn(const Tween& tween) {
  std::vector<std::uint8_t> out;
  put16(out, 0x4949);
  put16(out, static_cast<int>(kHeaderBytes));
  put16(out, 0);
  put16(out, static_cast<int>(kTweenBlockBytes));
  put16(out, tween.aspx);
  put16(out, tween.aspy);
  put16(out, tween.width);
  put16(out, tween.height);
  for (const TweenRecord& r : tween.records) {
    out.push_back('I');
    put16(out, r.word1);
    put16(out, r.word2);
    out.push_back('T');
    for (std::uint32_t c : r.colours) {
      out.push_back(static_cast<std::uint8_t>(c >> 16 & 0xFF));
      out.push_back(static_cast<std::uint8_t>(c >> 8 & 0xFF));
      out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    }
    // Nine colour bytes, this zero and the 30 look bytes make up the 40 bytes the header
    // announces.
    out.push_back(0);
    out.insert(out.end(), r.look.begin(), r.look.end());
    for (const auto& contour : r.contours) {
      out.push_back('o');
      for (const TweenPoint& p : contour) {
        out.push_back('l');
        put16(out, p.x1);
        put16(out, p.y1);
        put16(out, p.x2);
        put16(out, p.y2);
      }
    }
    out.push_back('e');
  }
  out.push_back('E');
  return out;
}

// The tween is built in the local t and moved into the result only at a valid 'E', so a return
// from anywhere else carries an empty tween.
TwnRead read_twn(std::span<const std::uint8_t> b) {
  TwnRead result;
  if (b.size() < kHeaderBytes) {
    result.message = "~plyfilk";
    return result;
  }
  // Set ahead of the checks, so each bare return below reports this message; only the 'E' case
  // clears it.
  result.message = "~tweenq";
  if (get16(b, 0) != 0x4949 || get16(b, 2) != static_cast<int>(kHeaderBytes) ||
      get16(b, 6) != static_cast<int>(kTweenBlockBytes)) {
    return result;
  }
  Tween t;
  t.aspx = get16(b, 8);
  t.aspy = get16(b, 10);
  t.width = get16(b, 12);
  t.height = get16(b, 14);
  // Where the reader stands: between records, after 'I', in a record after
  // its 'T' (no contour yet), in a contour.
  enum class At { kBetween, kStarted, kBlock, kContour };
  At at = At::kBetween;
  std::size_t i = kHeaderBytes;
  // The subtraction cannot wrap: i starts at 16 in a file of at least 16 bytes and advances only
  // over bytes that need() has confirmed.
  const auto need = [&](std::size_t n) { return b.size() - i >= n; };
  for (;;) {
    if (!need(1)) return result;  // no end before 'E'
    const std::uint8_t marker = b[i++];
    switch (marker) {
      case 'I':
        if (at != At::kBetween || !need(4)) return result;
        t.records.emplace_back();
        t.records.back().word1 = static_cast<std::uint16_t>(get16(b, i));
        t.records.back().word2 = static_cast<std::uint16_t>(get16(b, i + 2));
        i += 4;
        at = At::kStarted;
        break;
      case 'T': {
        if (at != At::kStarted || !need(kTweenBlockBytes)) return result;
        TweenRecord& r = t.records.back();
        for (int k = 0; k < 3; ++k) r.colours[static_cast<std::size_t>(k)] = colour_of(&b[i + 3 * static_cast<std::size_t>(k)]);
        // The look starts ten bytes into the block, after the nine colour bytes and a byte that is
        // not looked at.
        std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(i + 10), kTweenLookBytes, r.look.begin());
        // These two words are scalen and scaled. Refusing zero and negative values keeps a zero
        // divisor out of the polygon header that tween_frame fills from them.
        if (get_signed16(b, i + 10) <= 0 || get_signed16(b, i + 12) <= 0) return result;
        i += kTweenBlockBytes;
        at = At::kBlock;
        break;
      }
      case 'o':
        if (at != At::kBlock && at != At::kContour) return result;
        // The contour exists from its 'o' on, so an 'o' followed directly by another 'o' or by 'e'
        // leaves an empty contour in the record.
        t.records.back().contours.emplace_back();
        at = At::kContour;
        break;
      case 'l':
        if (at != At::kContour || !need(8)) return result;
        t.records.back().contours.back().push_back(
            {get_signed16(b, i), get_signed16(b, i + 2), get_signed16(b, i + 4), get_signed16(b, i + 6)});
        i += 8;
        break;
      case 'e':
        if (at != At::kBlock && at != At::kContour) return result;
        at = At::kBetween;
        break;
      case 'E':
        if (at != At::kBetween || i != b.size()) return result;
        result.ok = true;
        result.message = {};
        result.tween = std::move(t);
        return result;
      default:
        return result;
    }
  }
}

// ---- Pairing ----

namespace {

constexpr int kTweenScaleN = 100;
constexpr int kTweenScaleD = 1000;

struct Placed {
  std::int16_t x;
  std::int16_t y;
};

// A contour's points in tenths of a picture pixel.
std::vector<Placed> placed(const PolygonHeader& h, const Contour& c) {
  std::vector<Placed> out;
  for (const OutlinePoint* p = c.first; p != nullptr; p = p->next) {
    // Applies the polygon's own scale and translation and multiplies by ten. With x = 50, scalen =
    // 200, scaled = 100 and xlatex = 3 this is 50 x 200 x 1000 / (100 x 100) = 1000, plus 30, so
    // 1030 tenths or 103 pixels.
    const std::int64_t x = scale_wide(static_cast<std::int64_t>(p->x) * h.scalen, kTweenScaleD, static_cast<std::int64_t>(h.scaled) * kTweenScaleN) +
                           static_cast<std::int64_t>(h.xlatex) * kTweenScaleD / kTweenScaleN;
    const std::int64_t y = scale_wide(static_cast<std::int64_t>(p->y) * h.scalen, kTweenScaleD, static_cast<std::int64_t>(h.scaled) * kTweenScaleN) +
                           static_cast<std::int64_t>(h.xlatey) * kTweenScaleD / kTweenScaleN;
    // A TWN point is a 16-bit word, so a coordinate beyond about 3276 pixels is held at the limit
    // instead of wrapping to the other side.
    out.push_back({static_cast<std::int16_t>(std::clamp<std::int64_t>(x, -32768, 32767)),
                   static_cast<std::int16_t>(std::clamp<std::int64_t>(y, -32768, 32767))});
  }
  return out;
}

// Closed means that the last point repeats the first. The size test comes first, which also keeps
// front() and back() off an empty vector.
bool is_closed(const std::vector<Placed>& c) {
  return c.size() > 2 && c.front().x == c.back().x && c.front().y == c.back().y;
}

// `ox`, `oy`: the offset of the start over the end, in tenths of a pixel.
std::vector<TweenPoint> match(std::vector<Placed> a, std::vector<Placed> b, std::int64_t ox, std::int64_t oy) {
  std::vector<TweenPoint> out;
  if (a.empty() || b.empty()) return out;
  if (is_closed(b) && is_closed(a)) {
    // Start the end contour at its point nearest the start's first (the
    // closing repeat is taken off and put back after the turn).
    b.pop_back();
    std::size_t best = 0;
    // -1 marks that no distance has been taken yet. The strict comparison below keeps the earliest
    // of equally near points.
    std::int64_t best_d = -1;
    for (std::size_t k = 0; k < b.size(); ++k) {
      const std::int64_t dx = b[k].x - (a[0].x + ox);
      const std::int64_t dy = b[k].y - (a[0].y + oy);
      if (best_d < 0 || dx * dx + dy * dy < best_d) {
        best_d = dx * dx + dy * dy;
        best = k;
      }
    }
    // With the closing repeat removed, P0 P1 P2 and best = 1 turn into P1 P2 P0; adding the new
    // front gives P1 P2 P0 P1, closed again.
    std::rotate(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(best), b.end());
    b.push_back(b.front());
  }
  const std::size_t n = std::max(a.size(), b.size());
  // Maps k in 0 .. n - 1 onto the vector's own index range, first to first and last to last. For 3
  // points against n = 5, k = 0, 2, 4 pick 0, 1, 2; the longer vector gets k itself. With n = 1
  // the divisor would be zero, hence the early return.
  const auto pick = [n](const std::vector<Placed>& v, std::size_t k) {
    if (n == 1) return v[0];
    return v[static_cast<std::size_t>(scale_wide(static_cast<std::int64_t>(k), static_cast<std::int64_t>(v.size() - 1),
                                                 static_cast<std::int64_t>(n - 1)))];
  };
  for (std::size_t k = 0; k < n; ++k) {
    const Placed p = pick(a, k);
    const Placed q = pick(b, k);
    out.push_back({p.x, p.y, q.x, q.y});
  }
  return out;
}

}  // namespace

Tween pair_outlines(const ListNode* start, const ListNode* end, int dx, int dy) {
  Tween t;
  for (; start != nullptr && end != nullptr; start = start->next, end = end->next) {
    const LookRecord* la = start->look();
    const LookRecord* lb = end->look();
    // A skipped pair still advances both lists, so the pairs after it keep their partners.
    if (la == nullptr || lb == nullptr || la->polygon == nullptr || lb->polygon == nullptr) continue;
    TweenRecord r;
    r.word1 = static_cast<std::uint16_t>(dx);
    r.word2 = static_cast<std::uint16_t>(dy);
    r.colours = {la->polygon->pcolor, la->outline_colour, la->shadow_colour};
    const auto bytes = look_bytes(*la);
    std::vector<std::uint8_t> look;
    // The first eight look bytes become scale 100/1000 and translation 0, because placed() has
    // already worked the outline's own scale and translation into the points. Keeping the original
    // words would apply them twice.
    put16(look, kTweenScaleN);
    put16(look, kTweenScaleD);
    put16(look, 0);
    put16(look, 0);
    std::copy(look.begin(), look.end(), r.look.begin());
    std::copy_n(bytes.begin() + 12, kTweenLookBytes - 8, r.look.begin() + 8);
    const Contour* ca = la->polygon->first;
    const Contour* cb = lb->polygon->first;
    // Stops at the end of the shorter contour list; contours left over on either side are dropped.
    for (; ca != nullptr && cb != nullptr; ca = ca->next, cb = cb->next) {
      auto m = match(placed(*la->polygon, *ca), placed(*lb->polygon, *cb), static_cast<std::int64_t>(dx) * (kTweenScaleD / kTweenScaleN),
                     static_cast<std::int64_t>(dy) * (kTweenScaleD / kTweenScaleN));
      if (!m.empty()) r.contours.push_back(std::move(m));
    }
    t.records.push_back(std::move(r));
  }
  return t;
}

// Builds one entry per record in the store; the list returned is the caller's to free. When an
// allocation fails, the partial list is freed first. A tween without records gives a null list
// too.
ListNode* tween_frame(RecordStore& store, const Tween& tween, int f, int n) {
  if (n < 1) return nullptr;
  ListNode* list = nullptr;
  for (const TweenRecord& r : tween.records) {
    ListNode* entry = store.new_node(RecordKind::kEntry, LookDefaults{});
    if (entry == nullptr) {
      store.free_list(list, RecordKind::kEntryList, true);
      return nullptr;
    }
    LookRecord& look = *entry->look();
    auto bytes = look_bytes(look);
    std::copy_n(r.look.begin() + 8, kTweenLookBytes - 8, bytes.begin() + 12);
    // The polygon header made with the entry is put back after the look bytes are read, so the
    // entry keeps its own header whatever the read leaves in that field.
    PolygonHeader* poly = look.polygon;
    read_look_bytes(look, bytes);
    look.polygon = poly;
    look.outline_colour = r.colours[1];
    look.shadow_colour = r.colours[2];
    std::span<const std::uint8_t> lb(r.look);
    poly->scalen = get_signed16(lb, 0);
    poly->scaled = get_signed16(lb, 2);
    poly->xlatex = get_signed16(lb, 4);
    poly->xlatey = get_signed16(lb, 6);
    poly->pcolor = r.colours[0];
    // The entry joins the list before its contours are made, so that a failure further down frees
    // it along with the rest.
    store.append_to_list(list, entry);
    for (const auto& contour : r.contours) {
      Contour* c = store.new_contour(*poly);
      if (c == nullptr) {
        store.free_list(list, RecordKind::kEntryList, true);
        return nullptr;
      }
      for (const TweenPoint& p : contour) {
        // Moves from the start by f / (n - 1) of the difference: from 100 to 200, frame 1 of 5
        // gives 100 + 100 x 1 / 4 = 125. A single frame is the start itself, which also avoids
        // dividing by zero. f is not checked against n here.
        const int x = n == 1 ? p.x1 : p.x1 + scale(p.x2 - p.x1, f, n - 1);
        const int y = n == 1 ? p.y1 : p.y1 + scale(p.y2 - p.y1, f, n - 1);
        const OutlinePoint* before = c->last;
        // A 0 for a point equal to the one before it is not taken as a failure. Distinct points
        // can meet on the way: 0 to 10 and 10 to 0 are both 5 in the middle of three frames. The
        // previous point is fetched before the call, since appending can change c->last.
        if (store.append_point(*c, x, y) == 0 && !(before != nullptr && before->x == x && before->y == y)) {
          store.free_list(list, RecordKind::kEntryList, true);
          return nullptr;
        }
      }
    }
  }
  return list;
}

}  // namespace pictra
