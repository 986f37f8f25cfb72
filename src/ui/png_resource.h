#pragma once

#include "window/window_layout.h"

#include <QIcon>
#include <QImage>

#include <initializer_list>
#include <thread>

// Decodes picture `id` built into the executable into `image`. 0 when there is no such picture, 1 otherwise
// (a picture that does not decode leaves `image` empty).
int LoadPngResource(window::PictureId id, QImage& image);

// window::PictureId::AppIcon in its sizes, for the window and the taskbar.
QIcon LoadAppIcon();

// Decodes the given pictures on another thread while the caller goes on; LoadPngResource then hands out
// those results instead of decoding again. One at a time; the destructor waits for the thread.
class CPngPreload {
public:
    explicit CPngPreload(std::initializer_list<window::PictureId> ids);
    ~CPngPreload();
    CPngPreload(const CPngPreload&) = delete;
    CPngPreload& operator=(const CPngPreload&) = delete;

private:
    std::thread m_thread;
};
