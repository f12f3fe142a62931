// Every file of the shared corpus through QuickOpenFile, compared with what an independent
// reader wrote into the manifest.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/api/pdf_library.h"
#include "engine/objects/utf_codec.h"
#include "support/quick_open_manifest.h"

namespace tallowin {
namespace {

using namespace tallowin::testing;

// Decodes UTF-8 into UTF-16 for paths, passwords and expected strings; the lead byte sets the
// continuation count, so 0xC3 0xA9 gives more 1, cp 0x03, then (0x03 << 6) | 0x29 = 0xE9. A
// sequence cut short keeps the bits read so far.
std::u16string FromUtf8(const std::string& bytes) {
    std::u16string out;
    for (size_t i = 0; i < bytes.size();) {
        uint32_t cp = static_cast<unsigned char>(bytes[i++]);
        int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        cp &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        while (more-- > 0 && i < bytes.size()) cp = (cp << 6) | (bytes[i++] & 0x3F);
        AppendUtf16(out, cp);
    }
    return out;
}

TEST(QuickOpenCorpus, AnswersMatchThePeerReader) {
    const std::vector<TCorpusFile> corpus = LoadCorpus();
    // An empty result means no manifest or no parsable line; the stderr line keeps the skip
    // visible in plain test output.
    if (corpus.empty()) {
        std::fprintf(stderr, "*** corpus not found at %s: corpus test SKIPPED ***\n",
                     CorpusDir().c_str());
        GTEST_SKIP() << "corpus not found at " << CorpusDir();
    }
    int opened = 0, refused = 0, exceptions = 0;
    for (const TCorpusFile& f : corpus) {
        SCOPED_TRACE(f.file);
        // A fresh library per file, so neither handles nor error codes carry over from the
        // previous file.
        TPDFLibrary library;
        const int32_t handle = library.QuickOpenFile(FromUtf8(f.path), FromUtf8(f.openPassword));
        const int32_t error = library.ErrorCode();
        // When the peer failed, the quick open must also refuse with one of these three codes,
        // unless the file is a listed exception.
        if (!f.peerOpened) {
            if (IsException(f, TCorpusException::OpensDespitePeerError)) {
                ++exceptions;
                continue;
            }
            EXPECT_EQ(handle, 0);
            EXPECT_TRUE(error == 401 || error == 404 || error == 409) << error;
            ++refused;
            continue;
        }
        if (IsException(f, TCorpusException::Open)) {
            ++exceptions;
            continue;
        }
        // ASSERT ends the whole test at the first file that does not open.
        ASSERT_NE(handle, 0) << "error " << error;
        ++opened;
        auto key = [&](int32_t k) { return library.QuickGetInformation(handle, k); };
        EXPECT_EQ(key(1),
                  FromUtf8(std::to_string(static_cast<int64_t>(f.entry.Member("size")->number))));
        // Information keys are compared only when the peer's check passed; a missing "info" object
        // or field expects an empty string.
        if (f.peerCheckOk) {
            const TJson* info = f.entry.Member("info");
            for (const auto& [name, k] : InfoKeys()) {
                const std::string expected = info != nullptr ? info->String(name) : "";
                EXPECT_EQ(key(k), FromUtf8(expected)) << name;
            }
        }
        EXPECT_EQ(key(8), FromUtf8(f.entry.String("header")));
        if (!IsException(f, TCorpusException::PageCount)) {
            const TJson* count = f.entry.Member("root_count");
            // A missing or non-number root_count expects "0".
            const int64_t expected =
                count != nullptr && count->kind == TJson::Kind::Number ? int64_t(count->number) : 0;
            EXPECT_EQ(key(9), FromUtf8(std::to_string(expected)));
        } else {
            ++exceptions;
        }
        EXPECT_EQ(key(20), f.encrypted ? u"1" : u"0");
        if (f.encrypted) {
            EXPECT_EQ(key(30), FromUtf8(ExpectedMethodCode(f)));
            // Opening with the owner password in a second library must report "Owner" for key 13.
            if (f.hasOwnerPassword) {
                TPDFLibrary owner;
                const int32_t ownerHandle =
                    owner.QuickOpenFile(FromUtf8(f.path), FromUtf8(f.ownerPassword));
                ASSERT_NE(ownerHandle, 0);
                EXPECT_EQ(owner.QuickGetInformation(ownerHandle, 13), u"Owner");
            }
        } else {
            EXPECT_EQ(key(13), u"None");
        }
    }
    // A PageCount exception is counted both as opened and as a documented exception.
    std::fprintf(stderr, "corpus: %d opened, %d refused like the peer, %d documented exceptions\n",
                 opened, refused, exceptions);
}

}  // namespace
}  // namespace tallowin
