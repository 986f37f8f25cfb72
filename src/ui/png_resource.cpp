#include "ui/png_resource.h"

#include <QFile>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <vector>

// The pictures live in a static library; their registration must be pulled in by hand (outside any
// namespace, where the registration function is declared).
static void InitPictures() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(pictures); });
}

namespace {

int DecodePng(window::PictureId id, QImage& image) {
    QFile file(QStringLiteral(":/png/%1.png").arg(static_cast<int>(id)));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    image = QImage::fromData(bytes, "PNG");
    // In place: a converted copy of the 800 x 600 background costs more than decoding it.
    if (!image.isNull())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return 1;
}

// Results of the preload; a picture is pending from the preload's start until its result is in.
struct Preloaded {
    std::mutex mutex;
    std::condition_variable done;
    std::set<window::PictureId> pending;
    std::map<window::PictureId, std::pair<int, QImage>> results;
};

Preloaded& Shelf() {
    static Preloaded shelf;
    return shelf;
}

// True with the preload's result when `id` was preloaded; waits while it is still being decoded.
bool TakePreloaded(window::PictureId id, int& result, QImage& image) {
    Preloaded& shelf = Shelf();
    std::unique_lock lock(shelf.mutex);
    shelf.done.wait(lock, [&] { return !shelf.pending.count(id); });
    const auto it = shelf.results.find(id);
    if (it == shelf.results.end())
        return false;
    // Images share their pixels until one is written to, so every caller may keep its copy.
    result = it->second.first;
    image = it->second.second;
    return true;
}

} // namespace

int LoadPngResource(window::PictureId id, QImage& image) {
    InitPictures();
    int result = 0;
    if (TakePreloaded(id, result, image))
        return result;
    return DecodePng(id, image);
}

QIcon LoadAppIcon() {
    InitPictures();
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icon/icon%1_%2.png")
                         .arg(static_cast<int>(window::PictureId::AppIcon))
                         .arg(size),
                     QSize(size, size));
    return icon;
}

CPngPreload::CPngPreload(std::initializer_list<window::PictureId> ids) {
    InitPictures();
    std::vector<window::PictureId> list(ids);
    {
        Preloaded& shelf = Shelf();
        std::lock_guard lock(shelf.mutex);
        for (window::PictureId id : list)
            shelf.pending.insert(id);
    }
    m_thread = std::thread([list] {
        Preloaded& shelf = Shelf();
        for (window::PictureId id : list) {
            QImage image;
            const int result = DecodePng(id, image);
            std::lock_guard lock(shelf.mutex);
            shelf.results[id] = {result, image};
            shelf.pending.erase(id);
            shelf.done.notify_all();
        }
    });
}

CPngPreload::~CPngPreload() {
    if (m_thread.joinable())
        m_thread.join();
}
