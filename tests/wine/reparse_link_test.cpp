// Which reparse points the Windows folder code takes for links: only name surrogates (symbolic links,
// junctions, WSL's links). Cloud placeholders, as OneDrive makes Desktop and Documents, deduplicated and
// compressed files are ordinary entries, else extraction and the removal of a folder would fail there.
#include "platform/reparse_link_win32.h"

#include <gtest/gtest.h>

namespace {

TEST(ReparseLink, OnlyNameSurrogatesAreLinks) {
    // WSL's symbolic link and a container's link layer have no name in this header set.
    constexpr DWORD kLxSymlink = 0xA000001D;
    constexpr DWORD kWciLink = 0xA0000027;
    struct Case {
        const char* what;
        DWORD tag;
        bool link;
    };
    const Case cases[] = {
        {"symbolic link", IO_REPARSE_TAG_SYMLINK, true},
        {"junction", IO_REPARSE_TAG_MOUNT_POINT, true},
        {"WSL symbolic link", kLxSymlink, true},
        {"container link", kWciLink, true},
        {"global reparse link", IO_REPARSE_TAG_GLOBAL_REPARSE, true},
        {"cloud placeholder", IO_REPARSE_TAG_CLOUD, false},
        {"cloud placeholder with flags", IO_REPARSE_TAG_CLOUD_1, false},
        {"cloud placeholder, last flags", IO_REPARSE_TAG_CLOUD_F, false},
        {"OneDrive", IO_REPARSE_TAG_ONEDRIVE, false},
        {"deduplicated file", IO_REPARSE_TAG_DEDUP, false},
        {"compressed system file", IO_REPARSE_TAG_WOF, false},
        {"app execution alias", IO_REPARSE_TAG_APPEXECLINK, false},
        {"projected file system", IO_REPARSE_TAG_PROJFS, false},
        {"hierarchical storage", IO_REPARSE_TAG_HSM, false},
        {"storage sync", IO_REPARSE_TAG_STORAGE_SYNC, false},
        {"NFS", IO_REPARSE_TAG_NFS, false},
        {"AF_UNIX socket", IO_REPARSE_TAG_AF_UNIX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::IsLink(FILE_ATTRIBUTE_REPARSE_POINT, c.tag), c.link);
        EXPECT_EQ(platform::IsLink(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, c.tag), c.link);
        // Without the attribute the tag field means nothing (FindFirstFileW leaves it as it was).
        EXPECT_FALSE(platform::IsLink(FILE_ATTRIBUTE_DIRECTORY, c.tag));
    }
}

} // namespace
