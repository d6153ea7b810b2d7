// The colour run of a run of the program (ctx.get<ColourRun>()) and its
// tools: editing it on the palette window's strip (`palgrd`), the CRF files
// (`lcrun`, `svcrun`), and the lookups tools make through it.
//
// Recording an edit writes "\n*cs %d " with the count and the colours as
// "%ld ", or "\n*lstcrun" when the run came out as it went in. Playback
// reads those, skips "*phit" tags, and takes "*lcrun %d %d" as the load of
// a CRF file: the two numbers stand where a tool line has its size and
// colour and mean nothing, and the file's name follows as `lcrun` records
// it. Nothing writes "*lcrun": `lcrun` is recorded as its own tool line.
#pragma once

#include <cstdint>

#include "paint/colour_run.hpp"

namespace pictra {

class Context;

// The run, made the default run first when it is empty.
ColourRun& ensure_colour_run(Context& ctx);
// The lookups of the tools that take graded colours.
std::uint32_t colour_run_at(Context& ctx, int a, int b);
std::uint32_t colour_run_at_pressure(Context& ctx, int pressure);

void palgrd(Context& ctx);
void lcrun(Context& ctx);
void svcrun(Context& ctx);
// The "*lcrun" head of a played script.
void colour_run_load(Context& ctx, int a, int b);

}  // namespace pictra
