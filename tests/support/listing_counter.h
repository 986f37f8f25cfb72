#pragma once

#include <string>

// Counts, while it lives, how often each folder is listed in this process, whoever lists it: a test tells by
// it how a job's listings grow with the entries it writes, without timing anything. Linux only: it takes the
// place of the C library's opendir and fdopendir in the test program. One at a time.
class ListingCounter {
public:
    ListingCounter();
    ~ListingCounter();
    ListingCounter(const ListingCounter&) = delete;
    ListingCounter& operator=(const ListingCounter&) = delete;

    // Listings of the folder at `path`, known by its identity: listings under any of its names count, and
    // the folder must still be there when asked.
    int Of(const std::string& path) const;
    // Listings of any folder.
    int Total() const;
};
