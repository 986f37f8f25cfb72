#include "platform/output_file.h"

#include "platform/directory_handle.h"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace platform {

bool OutputFile::Begin(DirectoryHandle folder, const std::string& target) {
    Discard();
    if (!AimAt(std::move(folder), target))
        return false;
    // The name is new, never a file or link planted there. The counter and the time keep names of threads and
    // processes writing at once apart; a clash only costs another try.
    static std::atomic<unsigned> counter{0};
    // Asked once, not for every file.
    static const unsigned long process = ProcessNumber();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto stamp =
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        char name[64];
        std::snprintf(name, sizeof name, ".fwtool-%lu-%u-%llx", process, counter++, stamp);
        switch (CreateTemp(name)) {
        case TempCreated::Created:
            return true;
        case TempCreated::NameTaken:
            break;
        case TempCreated::Failed:
            return false;
        }
    }
    return false;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const std::size_t written = WriteSome(p, size);
        if (written == 0)
            return false;
        p += written;
        size -= written;
    }
    return true;
}

bool OutputFile::Commit(bool readOnly) {
    if (!IsWriting())
        return false;
    if (!Place(readOnly)) {
        Discard();
        return false;
    }
    return true;
}

} // namespace platform
