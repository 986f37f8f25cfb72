/*
 * Counts folder listings by standing in front of the C library's opendir and fdopendir. Each
 * replacement calls the real function first and, if that succeeded, passes the descriptor to
 * Count, which adds to one shared table while a ListingCounter is alive. The counter object holds
 * no data itself: its constructor clears the table and switches counting on, its destructor
 * switches it off, and Of and Total read the table under the same lock.
 */
#include "support/listing_counter.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

using FolderId = std::pair<dev_t, ino_t>;

struct Counts {
    std::mutex lock;
    bool active = false;
    std::map<FolderId, int> byFolder;
    int total = 0;
};

// Built on first use, so an opendir call made while other static objects are still being set up
// finds it ready.
Counts& Shared() {
    static Counts counts;
    return counts;
}

void Count(int fd) {
    // The identity comes from the open descriptor, not from a path, so the spelling used to open
    // the folder does not matter.
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0)
        return;
    Counts& counts = Shared();
    const std::lock_guard<std::mutex> hold(counts.lock);
    if (!counts.active)
        return;
    ++counts.byFolder[{st.st_dev, st.st_ino}];
    ++counts.total;
}

// Called from C code as well: no exception may leave it.
template <typename Function> Function Real(const char* name) {
    // RTLD_NEXT searches the libraries after this program. A plain lookup could find the
    // replacement itself, which would then call itself without end.
    void* found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        std::fprintf(stderr, "ListingCounter: no %s after the test program's own\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

} // namespace

// The program's own definitions come before the C library's, for its own code and for the libraries it loads.
extern "C" DIR* opendir(const char* name) {
    static const auto real = Real<DIR* (*)(const char*)>("opendir");
    DIR* dir = real(name);
    if (dir != nullptr)
        Count(dirfd(dir));
    return dir;
}

extern "C" DIR* fdopendir(int fd) {
    static const auto real = Real<DIR* (*)(int)>("fdopendir");
    DIR* dir = real(fd);
    if (dir != nullptr)
        Count(fd);
    return dir;
}

ListingCounter::ListingCounter() {
    Counts& counts = Shared();
    const std::lock_guard<std::mutex> hold(counts.lock);
    // Throwing here leaves the first counter's table untouched, and since this object was never
    // completed, its destructor does not run and cannot switch the first one off.
    if (counts.active)
        throw std::logic_error("one ListingCounter at a time");
    counts.active = true;
    counts.byFolder.clear();
    counts.total = 0;
}

ListingCounter::~ListingCounter() {
    Counts& counts = Shared();
    const std::lock_guard<std::mutex> hold(counts.lock);
    counts.active = false;
}

int ListingCounter::Of(const std::string& path) const {
    // stat follows symbolic links, so a link to a folder reports the count of its target.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error("no folder " + path + " to tell its listings");
    Counts& counts = Shared();
    const std::lock_guard<std::mutex> hold(counts.lock);
    const auto found = counts.byFolder.find({st.st_dev, st.st_ino});
    return found == counts.byFolder.end() ? 0 : found->second;
}

int ListingCounter::Total() const {
    Counts& counts = Shared();
    const std::lock_guard<std::mutex> hold(counts.lock);
    return counts.total;
}
