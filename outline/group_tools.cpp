// The `_polyh` group's tools: loading, saving and deleting outline groups.
// The outline editor's and the halo tools join the table as they land.
#include "core/group_tables.hpp"
#include "core/tool.hpp"
#include "image/cell_tools.hpp"
#include "outline/halo_tools.hpp"

namespace pictra {

const ToolEntry kPolyTools[] = {
    {putcel2, "putcel2"}, {twnhalo, "twnhalo"}, {oldtwnh, "oldtwnh"}, {deltwn, "deltwn"},
    {loadtwn, "loadtwn"}, {savetwn, "savetwn"}, {choke, "choke"},     {showseq, "showseq"},
    {nullptr, ""},
};

}  // namespace pictra
