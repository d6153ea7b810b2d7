// The undo journal's cost: a turn of the main loop that changes nothing, a
// turn that paints a dot, and a stroke of pressed samples drawn with and
// without the journal around each sample's turn. The peer is memcpy of the
// same 512 x 400 screen, the least a journal that copies the picture can
// spend.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/context.hpp"
#include "core/undo.hpp"
#include "display/pixels.hpp"
#include "paint/pens.hpp"
#include "paint/pipeline.hpp"
#include "platform/hardware.hpp"

namespace pictra {
namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 400;
constexpr int kSamples = 200;

struct Run {
  platform::Platform platform;
  Context ctx{platform, {}};
  Run() {
    ctx.get<Pixels>().set_screen_height(kHeight);
    std::memset(platform.board->memory(), 0x40, kWidth * kHeight * sizeof(std::uint32_t));
  }
};

void PeerMemcpy(benchmark::State& state) {
  Run r;
  std::vector<std::uint32_t> copy(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(copy.data(), r.platform.board->memory(), copy.size() * sizeof(std::uint32_t));
    benchmark::ClobberMemory();
  }
}

void TurnUnchanged(benchmark::State& state) {
  Run r;
  UndoJournal& journal = r.ctx.get<UndoJournal>();
  for (auto _ : state) {
    journal.begin_turn(r.ctx);
    journal.end_turn(r.ctx);
  }
}

void TurnWithADot(benchmark::State& state) {
  Run r;
  UndoJournal& journal = r.ctx.get<UndoJournal>();
  std::uint32_t colour = 0;
  for (auto _ : state) {
    journal.begin_turn(r.ctx);
    for (int y = 200; y < 210; ++y) {
      for (int x = 100; x < 110; ++x) r.platform.board->row(y)[x] = ++colour;
    }
    journal.end_turn(r.ctx);
  }
}

// A stroke of kSamples pressed samples, each its own turn as in the main
// loop; argument 1 puts the journal around the turns.
void Stroke(benchmark::State& state) {
  Run r;
  const bool journal_on = state.range(0) != 0;
  Context& ctx = r.ctx;
  ModeSettings settings;
  settings.current_colour = 0x00C04020;
  painting_preparation(ctx, settings);
  const DrawingToolKind pen{"pen", &pen_stroke, 1, 8, PenCursor::kExtent, true};
  drawing_tool(ctx).size = 5;
  select_drawing_tool(ctx, pen);
  UndoJournal& journal = ctx.get<UndoJournal>();
  int lap = 0;
  for (auto _ : state) {
    ++lap;
    for (int i = 0; i < kSamples; ++i) {
      const PenSample s{20 + i * 2, 100 + (lap % 200), 20, i == 0, false};
      if (journal_on) {
        journal.begin_turn(ctx);
        journal.note_pad(ctx, i == 0);
      }
      pen.stroke(ctx, s);
      if (journal_on) journal.end_turn(ctx);
    }
    benchmark::ClobberMemory();
  }
  state.counters["samples"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kSamples), benchmark::Counter::kIsRate);
}

BENCHMARK(PeerMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(TurnUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(TurnWithADot)->Unit(benchmark::kMicrosecond);
BENCHMARK(Stroke)->ArgName("journal")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pictra

BENCHMARK_MAIN();
