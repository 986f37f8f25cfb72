/*
 * Turns PNG resources into GDI+ bitmaps, and those into GDI bitmaps of a wanted size. Load copies
 * the resource into a memory stream, decodes it and redraws the result into a bitmap that no
 * longer needs the stream. RenderBitmap draws such a bitmap into a new HBITMAP, which the caller
 * owns and must delete. GDI+ has to be started before either step.
 */
#include "win32ui/png_resource.h"

#include <objidl.h>

#include <cstring>

namespace {

// Releases a COM stream at the end of its scope.
struct StreamRelease {
    void operator()(IStream* stream) const { stream->Release(); }
};

} // namespace

bool CGdiPlusBitmapResource::Load(window::PictureId id) {
    // Dropped first, so a failure below leaves the object empty instead of showing the previous
    // picture. Pointers taken from Bitmap() earlier are invalid from here on.
    m_pBitmap.reset();
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(static_cast<int>(id)), L"PNG");
    if (!found)
        return false;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0)
        return false;
    // The stream owns a copy: a resource's memory is read-only and GDI+ may read it after this returns.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return false;
    if (void* target = GlobalLock(copy)) {
        std::memcpy(target, data, size);
        GlobalUnlock(copy);
    }
    IStream* raw = nullptr;
    // TRUE makes the stream free the memory at its last release. When no stream is made, that duty
    // stays here.
    if (CreateStreamOnHGlobal(copy, TRUE, &raw) != S_OK) {
        GlobalFree(copy);
        return false;
    }
    // Declared before the decoder, so it is destroyed after it.
    std::unique_ptr<IStream, StreamRelease> stream(raw);
    // GDI+ reads the stream lazily: the bitmap is copied out so that it owns its pixels.
    Gdiplus::Bitmap decoded(stream.get());
    if (decoded.GetLastStatus() != Gdiplus::Ok)
        return false;
    const int w = static_cast<int>(decoded.GetWidth());
    const int h = static_cast<int>(decoded.GetHeight());
    auto owned = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(owned.get());
        // Copies the alpha values as they are instead of blending them with the new bitmap.
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        g.DrawImage(&decoded, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
    }
    m_pBitmap = std::move(owned);
    return true;
}

int LoadPngResource(window::PictureId id, CGdiPlusBitmapResource& image) {
    HMODULE module = GetModuleHandleW(nullptr);
    if (!FindResourceW(module, MAKEINTRESOURCEW(static_cast<int>(id)), L"PNG"))
        return 0;
    image.Load(id);
    return 1;
}

HBITMAP RenderBitmap(Gdiplus::Bitmap* picture, int width, int height) {
    if (!picture || width <= 0 || height <= 0)
        return nullptr;
    Gdiplus::Bitmap target(width, height, PixelFormat32bppPARGB);
    {
        Gdiplus::Graphics g(&target);
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        const int w = static_cast<int>(picture->GetWidth());
        const int h = static_cast<int>(picture->GetHeight());
        if (w == width && h == height) {
            g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        } else {
            g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        }
        Gdiplus::ImageAttributes clampEdges;
        // Mirrors the picture at its borders, so that smooth scaling does not mix transparent
        // pixels into the edges.
        clampEdges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        g.DrawImage(picture, Gdiplus::Rect(0, 0, width, height), 0, 0, w, h, Gdiplus::UnitPixel, &clampEdges);
    }
    HBITMAP bitmap = nullptr;
    target.GetHBITMAP(Gdiplus::Color(0, 0, 0), &bitmap);
    return bitmap;
}
