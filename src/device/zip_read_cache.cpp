/*
 * Serves minizip's reads from two 64 KiB windows laid over the real archive stream. Open wraps
 * that stream in a CachedStream, which comes back to the other callbacks as their stream argument
 * until Close frees it. Seeking from the start or the current place only moves the reader's
 * position. Read then looks for a window holding that position and, when there is none, moves the
 * inner stream and refills the window used longest ago. All state belongs to one open stream and
 * is changed without locking.
 */
#include "device/zip_read_cache.h"

#include "platform/zip_file_open.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Large enough for many central directory records or small entries at once, small enough to keep memory flat.
constexpr ZPOS64_T kWindowBytes = 64 * 1024;

// An empty window holds no position, whatever its start says; lastUse 0 makes an unused window the
// first to be filled.
struct Window {
    ZPOS64_T start = 0;
    std::vector<unsigned char> bytes;
    unsigned long lastUse = 0;
    bool Holds(ZPOS64_T at) const { return at >= start && at < start + bytes.size(); }
};

struct CachedStream {
    zlib_filefunc64_def inner{};
    voidpf stream = nullptr;
    ZPOS64_T position = 0;      // where the reader is
    ZPOS64_T innerPosition = 0; // where the inner stream is
    bool innerPositionKnown = true;
    Window windows[2];
    unsigned long uses = 0;

    // Skips the inner seek when the stream already stands there, as in sequential reading. After a
    // failed seek its place is unknown, so the next call seeks again even to the same offset.
    bool SeekInner(ZPOS64_T at) {
        if (innerPositionKnown && innerPosition == at)
            return true;
        innerPositionKnown = inner.zseek64_file(inner.opaque, stream, at, ZLIB_FILEFUNC_SEEK_SET) == 0;
        innerPosition = at;
        return innerPositionKnown;
    }

    // Advances by the bytes delivered, not those asked for, so innerPosition stays right after a
    // short read.
    uLong ReadInner(void* into, uLong size) {
        const uLong n = inner.zread_file(inner.opaque, stream, into, size);
        innerPosition += n;
        return n;
    }
};

CachedStream* Cast(voidpf stream) {
    return static_cast<CachedStream*>(stream);
}

voidpf ZCALLBACK Open(voidpf, const void* filename, int mode) {
    auto* cached = new (std::nothrow) CachedStream;
    if (cached == nullptr)
        return nullptr;
    cached->stream = platform::OpenZipFile(cached->inner, static_cast<const char*>(filename), mode);
    // The wrapper is freed here because a failed open leaves the caller no stream to close.
    if (cached->stream == nullptr) {
        delete cached;
        return nullptr;
    }
    return cached;
}

// Gathers the bytes piece by piece and returns fewer than asked when a seek fails or no more data
// comes. Example: with one window holding 0 to 65535, a read of 100 at 65500 copies 36 bytes from
// it, then fills the other window from 65536 and copies the remaining 64.
uLong ZCALLBACK Read(voidpf, voidpf stream, void* buf, uLong size) {
    CachedStream& s = *Cast(stream);
    auto* out = static_cast<unsigned char*>(buf);
    uLong done = 0;
    while (done < size) {
        Window* window = nullptr;
        for (Window& w : s.windows) {
            if (w.Holds(s.position))
                window = &w;
        }
        if (window == nullptr) {
            // A piece as large as a window gains nothing from one.
            if (size - done >= kWindowBytes) {
                if (!s.SeekInner(s.position))
                    break;
                const uLong n = s.ReadInner(out + done, size - done);
                done += n;
                s.position += n;
                break;
            }
            window = s.windows[0].lastUse <= s.windows[1].lastUse ? &s.windows[0] : &s.windows[1];
            window->bytes.resize(kWindowBytes);
            if (!s.SeekInner(s.position)) {
                // The resize left bytes that were not read from the archive; emptying the window
                // keeps a later Holds from matching them.
                window->bytes.clear();
                break;
            }
            const uLong n = s.ReadInner(window->bytes.data(), static_cast<uLong>(kWindowBytes));
            window->start = s.position;
            // Cut to what arrived, so that near the end of the file Holds refuses positions beyond
            // the data.
            window->bytes.resize(n);
            if (n == 0)
                break;
        }
        window->lastUse = ++s.uses;
        const ZPOS64_T offset = s.position - window->start;
        const uLong n = static_cast<uLong>(std::min<ZPOS64_T>(window->bytes.size() - offset, size - done));
        std::memcpy(out + done, window->bytes.data() + offset, n);
        done += n;
        s.position += n;
    }
    return done;
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) {
    return 0; // the archive is only read
}

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) {
    return Cast(stream)->position;
}

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    CachedStream& s = *Cast(stream);
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        // The offset is not checked here; a place past the end shows only in Read.
        s.position = offset;
        return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
        s.position += offset;
        return 0;
    case ZLIB_FILEFUNC_SEEK_END:
        // Only the inner stream knows where the end is.
        if (s.inner.zseek64_file(s.inner.opaque, s.stream, offset, ZLIB_FILEFUNC_SEEK_END) != 0) {
            // A failed seek may have moved the inner stream, so the next SeekInner must not rely
            // on innerPosition.
            s.innerPositionKnown = false;
            return -1;
        }
        s.innerPosition = s.inner.ztell64_file(s.inner.opaque, s.stream);
        s.innerPositionKnown = true;
        s.position = s.innerPosition;
        return 0;
    default:
        return -1;
    }
}

// The wrapper is freed even when closing the inner stream fails; the caller still gets that
// result.
int ZCALLBACK Close(voidpf, voidpf stream) {
    CachedStream* s = Cast(stream);
    const int result = s->inner.zclose_file(s->inner.opaque, s->stream);
    delete s;
    return result;
}

int ZCALLBACK TestError(voidpf, voidpf stream) {
    CachedStream& s = *Cast(stream);
    return s.inner.zerror_file(s.inner.opaque, s.stream);
}

} // namespace

zlib_filefunc64_def CachedZipFileFunctions() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = Open;
    functions.zread_file = Read;
    functions.zwrite_file = Write;
    functions.ztell64_file = Tell;
    functions.zseek64_file = Seek;
    functions.zclose_file = Close;
    functions.zerror_file = TestError;
    functions.opaque = nullptr;
    return functions;
}
