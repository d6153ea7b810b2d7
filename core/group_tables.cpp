#include "core/group_tables.hpp"

namespace pictra {

// Groups whose tools are not built yet.
const ToolEntry kColourOutTools[] = {{nullptr, ""}};
const ToolEntry kTapeTools[] = {{nullptr, ""}};
const ToolEntry kBigPicTools[] = {{nullptr, ""}};
const ToolEntry kScannerTools[] = {{nullptr, ""}};
const ToolEntry kGridsTools[] = {{nullptr, ""}};
const ToolEntry kVideoBoxTools[] = {{nullptr, ""}};

}  // namespace pictra
