// The tool tables that the group openers of the base table register. Each
// group's folder defines its table next to its tools; a group whose tools
// are not built yet has an empty table here (core/group_tables.cpp), so its
// menu entries show unbound. A group that lands moves its definition out.
#pragma once

#include "core/tool.hpp"

namespace pictra {

extern const ToolEntry kFormsTools[];
extern const ToolEntry kShapesTools[];
extern const ToolEntry kImagesTools[];
extern const ToolEntry kCellsTools[];
extern const ToolEntry kPensTools[];
extern const ToolEntry kBrushesTools[];
extern const ToolEntry kDiskTools[];
extern const ToolEntry kTextTools[];
extern const ToolEntry kSetupTools[];
extern const ToolEntry kAtestTools[];
extern const ToolEntry kMovesTools[];
extern const ToolEntry kPaletteTools[];
extern const ToolEntry kSmoothTools[];
extern const ToolEntry kRotsTools[];
extern const ToolEntry kFillsTools[];
extern const ToolEntry kScalesTools[];
extern const ToolEntry kAnimTools[];
extern const ToolEntry kTextureTools[];
extern const ToolEntry kMenuEditTools[];
extern const ToolEntry kMasksTools[];
extern const ToolEntry kImageProcTools[];
extern const ToolEntry kPressureTools[];
extern const ToolEntry kFontsTools[];
extern const ToolEntry kColourOutTools[];
extern const ToolEntry kTapeTools[];
extern const ToolEntry kBigPicTools[];
extern const ToolEntry kScannerTools[];
extern const ToolEntry kWarpsTools[];
extern const ToolEntry kGridsTools[];  // the grid tools; the opener adds the forms tools
extern const ToolEntry kPolyTools[];
extern const ToolEntry kVideoBoxTools[];

}  // namespace pictra
