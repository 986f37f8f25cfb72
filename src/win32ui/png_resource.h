#pragma once

#include "window/window_layout.h"

#include <windows.h>
// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out,
#include <objidl.h>
// and the min and max its headers take from windows.h.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include <memory>

// A picture of the executable's "PNG" resources, decoded by GDI+ from a memory stream.
class CGdiPlusBitmapResource {
public:
    // False when there is no such resource or it does not decode.
    bool Load(window::PictureId id);
    Gdiplus::Bitmap* Bitmap() const { return m_pBitmap.get(); }

private:
    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
};

// 0 when no PNG resource `id` exists or it cannot be loaded, 1 otherwise (a picture that does not decode
// leaves `image` empty).
int LoadPngResource(window::PictureId id, CGdiPlusBitmapResource& image);

// `picture` (or the part `source` of it) drawn to `width` x `height` into a screen-compatible bitmap, for
// plain copies onto the screen; scaled smoothly when the sizes differ. Null without a picture.
HBITMAP RenderBitmap(Gdiplus::Bitmap* picture, int width, int height);
