// The facts of a file that both readers open show the quick open's keys (dates as stored, the
// quick reader's page count and file size), however the file is read: once, by the full
// load answering for the quick reader, or by both readers. Each case is a file where a
// reading of the loaded document that differed from the quick reader's would show.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/api/library_codes.h"
#include "facts/display_texts.h"
#include "facts/file_facts.h"
#include "facts/quick_keys.h"
#include "facts/utf_text.h"
#include "support/pdf_builder.h"
#include "support/scratch_folder.h"

namespace tallowin::facts {
namespace {

using tallowin::testing::FileWith;
using tallowin::testing::PdfBuilder;
using tallowin::testing::ScratchFile;

constexpr const char* kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
constexpr const char* kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

std::string WithInfo(const std::string& info, const std::string& pages = kPages,
                     const std::vector<std::pair<int, std::string>>& more = {}) {
    std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, pages}, {3, kPage}, {4, info}};
    objects.insert(objects.end(), more.begin(), more.end());
    return FileWith(objects, " /Info 4 0 R");
}

// An update whose trailer names no /Info: the quick reader takes the older trailer's.
std::string UpdateWithoutInfo() {
    PdfBuilder builder;
    builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.AddObject(2, kPages);
    builder.AddObject(3, kPage);
    builder.AddObject(4, "<< /Title (Older trailer) /CreationDate (D:2019) >>");
    PdfBuilder::TableOptions first;
    first.trailerEntries = "/Root 1 0 R /Info 4 0 R";
    const int64_t firstTable = builder.WriteXRefTable(first);
    builder.WriteStartXRef(firstTable);
    builder.AddObject(5, "<< /Updated true >>");
    PdfBuilder::TableOptions second;
    second.freeHead = false;
    second.trailerEntries = "/Root 1 0 R";
    second.prev = firstTable;
    builder.WriteStartXRef(builder.WriteXRefTable(second));
    return builder.Bytes();
}

struct Case {
    const char* name;
    std::string bytes;
};

std::vector<Case> Cases() {
    return {
        {"plain", WithInfo("<< /Title (Plain) /Author (A) /Producer (P) >>")},
        {"dates as stored",
         WithInfo("<< /CreationDate (D:2020) /ModDate (D:20201301120000+05'30') >>")},
        {"marked text", WithInfo("<< /Title <FEFFE703F800004100420043004400450046> >>")},
        {"strings by reference",
         WithInfo("<< /Author 5 0 R /Subject 5 0 R >>", kPages, {{5, "(By reference)"}})},
        {"text in a stream", WithInfo("<< /Title 5 0 R >>", kPages,
                                      {{5, "<< /Length 9 >>\nstream\nIn stream\nendstream"}})},
        {"no text", WithInfo("<< /Title 42 /Author /Name >>")},
        {"count beyond the table",
         WithInfo("<< /Title (Nine) >>", "<< /Type /Pages /Kids [3 0 R] /Count 9 >>")},
        // The loaded document gives the page a content stream of its own: object 5, which
        // the file's table does not list.
        {"count one past the table",
         WithInfo("<< >>", "<< /Type /Pages /Kids [3 0 R] /Count 6 >>")},
        {"title naming an object the table does not list",
         WithInfo("<< /Title 5 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")},
        {"count by reference",
         WithInfo("<< >>", "<< /Type /Pages /Kids [3 0 R] /Count 5 0 R >>", {{5, "1"}})},
        {"count not whole", WithInfo("<< >>", "<< /Type /Pages /Kids [3 0 R] /Count 1.5 >>")},
        {"page tree without type", WithInfo("<< >>", "<< /Kids [3 0 R] /Count 1 >>")},
        {"no information dictionary",
         FileWith({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, kPages}, {3, kPage}})},
        {"information in an update's older trailer", UpdateWithoutInfo()},
    };
}

// What the facts show of a quick open's keys, converted as the facts path converts them.
struct Shown {
    std::vector<std::u16string> texts;
    std::optional<int64_t> fileSize, pages;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
    for (const std::u16string& text : shown.texts) *out << '"' << ToUtf8(text) << "\" ";
    *out << "size " << shown.fileSize.value_or(-1) << " pages " << shown.pages.value_or(-1);
}

Shown FromKeys(const std::vector<std::u16string>& keys) {
    Shown shown;
    for (int32_t key : {QuickKey::kTitle, QuickKey::kSubject, QuickKey::kAuthor,
                        QuickKey::kKeywords, QuickKey::kCreator, QuickKey::kProducer,
                        QuickKey::kVersion, QuickKey::kCreationDate, QuickKey::kModDate,
                        QuickKey::kEncrypted, QuickKey::kEncryptionMethod, QuickKey::kKeyLength})
        shown.texts.push_back(keys[key]);
    shown.fileSize = ParseInteger(ToUtf8(keys[QuickKey::kFileSize]));
    shown.pages = ParseInteger(ToUtf8(keys[QuickKey::kPageCount]));
    return shown;
}

Shown FromFacts(const TFileFacts& facts) {
    Shown shown;
    shown.texts = {facts.title,
                   facts.subject,
                   facts.author,
                   facts.keywords,
                   facts.creator,
                   facts.producer,
                   facts.version,
                   facts.created,
                   facts.modified,
                   ToUtf16(std::to_string(facts.encryptionState)),
                   ToUtf16(std::to_string(facts.encryptionCode)),
                   ToUtf16(std::to_string(facts.keyLength))};
    shown.fileSize = facts.fileSize;
    shown.pages = facts.pages;
    return shown;
}

TEST(FileFacts, ShowTheQuickOpensKeys) {
    for (const Case& item : Cases()) {
        SCOPED_TRACE(item.name);
        const ScratchFile file(item.bytes);
        const TQuickKeys keys = ReadQuickKeys(file.WidePath(), u"");
        ASSERT_EQ(keys.failure, TFactsFailure::None);
        ASSERT_FALSE(keys.incomplete);
        const TFactsResult result = GatherFileFacts(file.WidePath(), u"");
        ASSERT_EQ(result.failure, TFactsFailure::None);
        EXPECT_FALSE(result.facts.fullLoadFailed);
        EXPECT_EQ(FromFacts(result.facts), FromKeys(keys.keys));
    }
}

// The values that tell the readers apart, as the file states them.
TEST(FileFacts, KeepWhatTheQuickReaderReads) {
    const auto facts = [](const std::string& name) {
        for (const Case& item : Cases()) {
            if (item.name != name) continue;
            const ScratchFile file(item.bytes);
            return GatherFileFacts(file.WidePath(), u"").facts;
        }
        ADD_FAILURE() << "no case " << name;
        return TFileFacts();
    };
    EXPECT_EQ(facts("dates as stored").created, u"D:2020");
    EXPECT_EQ(facts("marked text").title, u"ABC");
    EXPECT_EQ(facts("text in a stream").title, u"In stream");
    // One leaf under a /Count no table of five objects could hold.
    EXPECT_EQ(facts("count beyond the table").pages, 1);
    EXPECT_EQ(facts("information in an update's older trailer").title, u"Older trailer");
    EXPECT_EQ(facts("information in an update's older trailer").created, u"D:2019");
}

}  // namespace
}  // namespace tallowin::facts
