// The other-formats tools of the _disk group: `ldalien` loads PIX, TGA and
// big-picture files through the TGA loader, or a raw file of a layout the
// artist describes; `svalien` saves the screen as PIX, or a boxed part of
// it as EPS or TIFF, in colour or grey.
#pragma once

namespace pictra {

class Context;

void ldalien(Context& ctx);
void svalien(Context& ctx);

}  // namespace pictra
