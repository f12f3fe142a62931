// A save into the very file its document reads from (an update appended, a copy in place over
// hard links) reads the file again; a failure of that reading, or another file found there,
// fails the save instead of being dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/objects/text_string.h"
#include "engine/writer/save_stage.h"
#include "save_child.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::OnePageFile;
using testing::ReadFileBytes;
using testing::Wide;
using testing::WriteFileBytes;

// What the probe puts at the saved path once the save's bytes are in place.
fs::path savedPath;
std::string replacement;

void ReplaceOnceWritten(TSaveStage stage) {
    if (stage != TSaveStage::Written) return;
    const fs::path other = savedPath.string() + ".other";
    WriteFileBytes(other, replacement);
    fs::rename(other, savedPath);
}

TEST(ReadBack, AFileReplacedBeforeItIsReadAgainFailsTheSave) {
    struct TCase {
        const char* name;
        bool appended;
        std::string replacement;
        int32_t failure;
    };
    const TCase cases[] = {
        {"appended, another PDF", true, OnePageFile("", "/Title (Other)"),
         SaveFailureReason::kChangedWhileSaving},
        {"appended, no PDF", true, "not a PDF", SaveFailureReason::kNotReadBack},
        {"copied in place, another PDF", false, OnePageFile("", "/Title (Other)"),
         SaveFailureReason::kChangedWhileSaving},
        {"copied in place, no PDF", false, "not a PDF", SaveFailureReason::kNotReadBack},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchFolder scratch;
        const fs::path file = scratch.Write("f.pdf", OnePageFile("", "/Title (Old)"));
        // A second link makes a full save copy into the file itself.
        fs::create_hard_link(file, scratch / "link.pdf");
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(file), u""), 1);
        library.SetInformation(InformationKey::kTitle, u"New");
        savedPath = file;
        replacement = c.replacement;
        SetSaveStageProbe(ReplaceOnceWritten);
        const int32_t saved = c.appended ? library.SaveIncrementalToFile(Wide(file))
                                         : library.SaveToFile(Wide(file));
        SetSaveStageProbe(nullptr);
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(library.SaveFailure(), c.failure)
            << UnicodeToUtf8(library.SaveFailureText());
    }
}

TEST(ReadBack, ASaveReadsItsOwnFileAgain) {
    for (const bool appended : {true, false}) {
        SCOPED_TRACE(appended ? "appended" : "copied in place");
        testing::ScratchFolder scratch;
        const fs::path file = scratch.Write("f.pdf", OnePageFile("", "/Title (Old)"));
        fs::create_hard_link(file, scratch / "link.pdf");
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(file), u""), 1);
        library.SetInformation(InformationKey::kTitle, u"New");
        ASSERT_EQ(appended ? library.SaveIncrementalToFile(Wide(file))
                           : library.SaveToFile(Wide(file)),
                  1)
            << UnicodeToUtf8(library.SaveFailureText());
        // The document reads the saved file: a second save goes on from it.
        library.SetInformation(InformationKey::kAuthor, u"Second");
        ASSERT_EQ(appended ? library.SaveIncrementalToFile(Wide(file))
                           : library.SaveToFile(Wide(file)),
                  1)
            << UnicodeToUtf8(library.SaveFailureText());
        TPDFLibrary reader;
        ASSERT_EQ(reader.LoadFromFile(Wide(file), u""), 1);
        EXPECT_EQ(reader.GetInformation(InformationKey::kTitle), u"New");
        EXPECT_EQ(reader.GetInformation(InformationKey::kAuthor), u"Second");
    }
}

}  // namespace
}  // namespace tallowin
