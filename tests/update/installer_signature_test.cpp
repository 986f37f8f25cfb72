#include "update_fixture.h"

#include "update/installer_signature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

void Put(std::string& out, size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A minimal 32-bit Windows image: headers, one section holding a return and some payload.
std::string MinimalPe() {
    std::string pe(0x400, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    Put(pe, 0x3C, 0x40, 4);
    std::memcpy(pe.data() + 0x40, "PE\0\0", 4);
    const size_t coff = 0x44;
    Put(pe, coff, 0x14C, 2);      // i386
    Put(pe, coff + 2, 1, 2);      // one section
    Put(pe, coff + 16, 224, 2);   // optional header size
    Put(pe, coff + 18, 0x102, 2); // executable, 32-bit
    const size_t opt = coff + 20;
    Put(pe, opt, 0x10B, 2);
    Put(pe, opt + 4, 0x200, 4);     // size of code
    Put(pe, opt + 16, 0x1000, 4);   // entry point
    Put(pe, opt + 20, 0x1000, 4);   // base of code
    Put(pe, opt + 24, 0x1000, 4);   // base of data
    Put(pe, opt + 28, 0x400000, 4); // image base
    Put(pe, opt + 32, 0x1000, 4);   // section alignment
    Put(pe, opt + 36, 0x200, 4);    // file alignment
    Put(pe, opt + 40, 4, 2);        // OS version
    Put(pe, opt + 48, 4, 2);        // subsystem version
    Put(pe, opt + 56, 0x2000, 4);   // size of image
    Put(pe, opt + 60, 0x200, 4);    // size of headers
    Put(pe, opt + 68, 2, 2);        // GUI subsystem
    Put(pe, opt + 72, 0x100000, 4); // stack reserve
    Put(pe, opt + 76, 0x1000, 4);   // stack commit
    Put(pe, opt + 80, 0x100000, 4); // heap reserve
    Put(pe, opt + 84, 0x1000, 4);   // heap commit
    Put(pe, opt + 92, 16, 4);       // data directories
    const size_t section = opt + 224;
    std::memcpy(pe.data() + section, ".text", 5);
    Put(pe, section + 8, 0x200, 4);
    Put(pe, section + 12, 0x1000, 4);
    Put(pe, section + 16, 0x200, 4);
    Put(pe, section + 20, 0x200, 4);
    Put(pe, section + 36, 0x60000020, 4);
    pe[0x200] = static_cast<char>(0xC3);
    std::memcpy(pe.data() + 0x201, "installer payload", 17);
    return pe;
}

class InstallerSignature : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        s_dir->Write("app.exe", MinimalPe());
        const std::string command =
            std::string(FWTOOL_TEST_DIR) + "/make_signed_installers.sh '" + s_dir->path() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string valid = ReadFileBytes(*s_dir / "valid.exe");
        std::string tampered = valid;
        tampered[0x210] ^= 0x01; // inside the section
        s_dir->Write("tampered.exe", tampered);
        std::string header = valid;
        header[0x40 + 4 + 20 + 68] = 3; // the subsystem field of the optional header
        s_dir->Write("tampered_header.exe", header);
        // The RSA signature closes the PKCS#7 blob, which closes the certificate table entry.
        std::string badSignature = valid;
        const auto le32 = [&](size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(valid[at])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(valid[at + 1])) << 8 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(valid[at + 2])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(valid[at + 3])) << 24;
        };
        const size_t securityEntry = 0x40 + 4 + 20 + 96 + 4 * 8;
        const std::uint32_t table = le32(securityEntry);
        // The entry may be padded: the blob's own DER length (30 82 hi lo) tells where it ends.
        const auto byte = [&](size_t at) {
            return static_cast<size_t>(static_cast<unsigned char>(valid[at]));
        };
        ASSERT_EQ(byte(table + 9), 0x82u);
        const size_t derEnd = table + 8 + 4 + (byte(table + 10) << 8 | byte(table + 11));
        badSignature[derEnd - 6] ^= 0x01;
        s_dir->Write("bad_signature.exe", badSignature);
        s_dir->Write("appended.exe", valid + "appended after signing");

        // The certificate table is left out of the image hash: whatever else it holds goes unsigned.
        const std::uint32_t entryLength = le32(table);
        ASSERT_EQ(table + le32(securityEntry + 4), valid.size());
        ASSERT_GT(table + entryLength, derEnd)
            << "the signer left no padding: the padding cases show nothing";
        const auto grown = [&](const std::string& tail, std::uint32_t entryGrowth) {
            std::string file = valid + tail;
            Put(file, securityEntry + 4, le32(securityEntry + 4) + static_cast<std::uint32_t>(tail.size()),
                4);
            Put(file, table, entryLength + entryGrowth, 4);
            return file;
        };
        s_dir->Write("table_grown.exe", grown("unsigned", 0));
        s_dir->Write("entry_grown.exe", grown("unsigned", 8));
        s_dir->Write("entry_grown_zeros.exe", grown(std::string(8, '\0'), 8));
        s_dir->Write("second_entry.exe", grown(std::string("\x10\0\0\0\0\x02\x02\0unsigned", 16), 0));
        std::string dirtyPadding = valid;
        dirtyPadding[derEnd] = 'x';
        s_dir->Write("dirty_padding.exe", dirtyPadding);
        // The same signature with its padding outside the entry's length.
        std::string paddingAfter = valid;
        Put(paddingAfter, table, static_cast<std::uint32_t>(derEnd - table), 4);
        s_dir->Write("valid_padding_after.exe", paddingAfter);
        s_dir->Write("truncated.exe", valid.substr(0, valid.size() - 100));
        s_dir->Write("not_pe.exe", "MZ but nothing else");
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string File(const std::string& name) { return *s_dir / name; }
    static inline TempDir* s_dir = nullptr;
};

TEST_F(InstallerSignature, OnlyATrustedPublisherPasses) {
    struct Case {
        const char* file;
        const char* publisher;
        const char* anchor;
        bool ok;
    };
    const Case cases[] = {
        {"valid.exe", "Test Publisher", "trusted.pem", true},
        {"valid_sha1.exe", "Test Publisher", "trusted.pem", true},
        {"app.exe", "Test Publisher", "trusted.pem", false},             // unsigned
        {"other_publisher.exe", "Test Publisher", "trusted.pem", false}, // another name, same root
        {"other_publisher.exe", "Other Publisher", "trusted.pem", true},
        {"untrusted.exe", "Test Publisher", "trusted.pem", false}, // right name, foreign root
        {"untrusted.exe", "Test Publisher", "stranger.pem", true},
        {"valid_padding_after.exe", "Test Publisher", "trusted.pem", true},
        {"not_for_code.exe", "Test Publisher", "trusted.pem", false},    // certificate for mail only
        {"not_for_signing.exe", "Test Publisher", "trusted.pem", false}, // key for encipherment only
        {"via_code_ca.exe", "Test Publisher", "trusted.pem", true},
        {"via_plain_ca.exe", "Test Publisher", "trusted.pem", true},   // an authority naming no uses
        {"via_server_ca.exe", "Test Publisher", "trusted.pem", false}, // an authority for web servers
        {"table_grown.exe", "Test Publisher", "trusted.pem", false},   // bytes after the entry
        {"second_entry.exe", "Test Publisher", "trusted.pem", false},
        {"entry_grown.exe", "Test Publisher", "trusted.pem", false},       // bytes after the signature
        {"entry_grown_zeros.exe", "Test Publisher", "trusted.pem", false}, // more than padding
        {"dirty_padding.exe", "Test Publisher", "trusted.pem", false},
        {"tampered.exe", "Test Publisher", "trusted.pem", false},
        {"tampered_header.exe", "Test Publisher", "trusted.pem", false},
        {"bad_signature.exe", "Test Publisher", "trusted.pem", false},
        {"appended.exe", "Test Publisher", "trusted.pem", false},
        {"truncated.exe", "Test Publisher", "trusted.pem", false},
        {"not_pe.exe", "Test Publisher", "trusted.pem", false},
        {"missing.exe", "Test Publisher", "trusted.pem", false},
        {"valid.exe", "Test", "trusted.pem", false}, // the organisation is not the name
        {"valid.exe", "", "trusted.pem", false},
        {"valid.exe", "Test Publisher", "", false},
        {"valid.exe", "Test Publisher", "no-such.pem", false},
        {"valid.exe", "Test Publisher", "publisher.pem", false}, // the signer is no anchor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.publisher + " / " + c.anchor);
        const std::string anchor = *c.anchor ? File(c.anchor) : "";
        EXPECT_EQ(VerifyInstallerSignature(File(c.file), c.publisher, anchor), c.ok);
    }
}

// The hand-over at the end of an update whose user said OK.
TEST_F(InstallerSignature, HandOverOpensOnlyAVerifiedInstaller) {
    const std::string config =
        UpdateFixture::DefaultConfig() +
        "[Installer]\npublisher=Test Publisher\ntrustAnchor=configs/publisher_root.pem\n";
    for (const auto& [file, started] :
         std::vector<std::pair<std::string, bool>>{{"valid.exe", true},
                                                   {"app.exe", false},
                                                   {"other_publisher.exe", false},
                                                   {"tampered.exe", false}}) {
        SCOPED_TRACE(file);
        UpdateFixture f(config);
        f.dir.Write("configs/publisher_root.pem", ReadFileBytes(File("trusted.pem")));
        f.ctx.m_strInstallerPath = f.dir.Write("Packages/FIRMWARETOOL_setup.exe", ReadFileBytes(File(file)));
        f.ctx.StartInstaller();
        EXPECT_EQ(f.opened,
                  started ? std::vector<std::string>{f.ctx.m_strInstallerPath} : std::vector<std::string>{});
        EXPECT_EQ(f.endCalls, started ? 1 : 0);
    }
    // An opener that cannot start leaves the tool running.
    UpdateFixture f(config);
    f.dir.Write("configs/publisher_root.pem", ReadFileBytes(File("trusted.pem")));
    f.ctx.m_strInstallerPath =
        f.dir.Write("Packages/FIRMWARETOOL_setup.exe", ReadFileBytes(File("valid.exe")));
    f.ctx.m_systemCalls.openFile = [](const std::string&) { return false; };
    f.ctx.StartInstaller();
    EXPECT_EQ(f.endCalls, 0);
}

TEST_F(InstallerSignature, StartedInstallerEndsTheToolWithCodeZero) {
    UpdateFixture f(UpdateFixture::DefaultConfig() +
                    "[Installer]\npublisher=Test Publisher\ntrustAnchor=/configs/root.pem\n");
    f.dir.Write("configs/root.pem", ReadFileBytes(File("trusted.pem")));
    f.ctx.m_strInstallerPath =
        f.dir.Write("Packages/FIRMWARETOOL_setup.exe", ReadFileBytes(File("valid.exe")));
    f.ctx.m_systemCalls.endProcess = DefaultUpdateSystemCalls().endProcess;
    EXPECT_EXIT(
        {
            f.ctx.StartInstaller();
            std::exit(7); // reached only when the tool did not end
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
