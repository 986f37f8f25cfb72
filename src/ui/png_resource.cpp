#include "ui/png_resource.h"

#include <QFile>

#include <mutex>

// The pictures live in a static library; their registration must be pulled in by hand.
static void InitPictures() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(pictures); });
}

int LoadPngResource(int id, QImage& image) {
    InitPictures();
    QFile file(QStringLiteral(":/png/%1.png").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    image = QImage::fromData(bytes, "PNG");
    // In place: a converted copy of the 800 x 600 background costs more than decoding it.
    if (!image.isNull())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return 1;
}

QIcon LoadAppIcon() {
    InitPictures();
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icon/icon128_%1.png").arg(size), QSize(size, size));
    return icon;
}
