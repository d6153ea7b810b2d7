// The `_polyh` group's tools: loading, saving and deleting outline groups.
// The outline editor's and the halo tools join the table as they land.
#include "core/group_tables.hpp"
#include "core/tool.hpp"
#include "outline/editor.hpp"

namespace pictra {

const ToolEntry kPolyTools[] = {
    {oldshap, "oldshap"}, {copygrp, "copygrp"}, {joingrp, "joingrp"}, {unfold, "unfold"}, {nullptr, ""}};

}  // namespace pictra
