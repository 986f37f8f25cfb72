#pragma once

#include <QIcon>
#include <QImage>

// Decodes picture `id` built into the executable into `image`. 0 when there is no such picture, 1 otherwise
// (a picture that does not decode leaves `image` empty).
int LoadPngResource(int id, QImage& image);

// Icon 128 in its sizes, for the window and the taskbar.
QIcon LoadAppIcon();
