// Object streams: the offset table, lookups by index, and hostile tables.
#include <gtest/gtest.h>

#include <string>

#include "engine/filters/flate.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/structure/object_stream.h"

namespace tallowin {
namespace {

// Objects 10, 11 and 12 at offsets 0, 20 and 41 after a 17-byte table.
const std::string kTable = "10 0 11 20 12 41 ";
const std::string kObject10 = "<< /A 1 /Bb (xyz) >>";   // 20 bytes
const std::string kObject11 = "[ 1 2 3 (eleven) /N ]";  // 21 bytes
const std::string kObject12 = "(twelve)\n";
const std::string kData = kTable + kObject10 + kObject11 + kObject12;
constexpr int32_t kFirst = 17;

struct LookupCase {
    const char* name;
    std::string data;
    int32_t first;
    int32_t count;
    int32_t number;
    int32_t index;
    bool found;
    std::string bytes;
};

class ObjectStreamLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ObjectStreamLookup, CacheAndOneShotAgree) {
    const auto& c = GetParam();
    const TPDFObjectStream stream(c.data, c.first, c.count);
    std::string bytes = "untouched";
    EXPECT_EQ(stream.ObjectBytes(c.number, c.index, bytes), c.found);
    EXPECT_EQ(bytes, c.found ? c.bytes : "untouched");
    EXPECT_EQ(ObjectStreamBytes(c.data, c.first, c.count, c.number, c.index),
              c.found ? c.bytes : "");
    const std::string header = std::to_string(c.number) + " 3 obj";
    EXPECT_EQ(stream.ObjectText(c.number, 3, c.index),
              c.found ? header + "\r" + c.bytes : header + "\rnull\rendobj");
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, ObjectStreamLookup,
    ::testing::Values(
        LookupCase{"first", kData, kFirst, 3, 10, 0, true, kObject10},
        LookupCase{"middle", kData, kFirst, 3, 11, 1, true, kObject11},
        LookupCase{"lastRunsToEnd", kData, kFirst, 3, 12, 2, true, kObject12},
        LookupCase{"wrongNumber", kData, kFirst, 3, 12, 1, false, ""},
        LookupCase{"indexOutOfRange", kData, kFirst, 3, 12, 3, false, ""},
        LookupCase{"negativeIndex", kData, kFirst, 3, 10, -1, false, ""},
        LookupCase{"firstZero", kData, 0, 3, 10, 0, false, ""},
        LookupCase{"countZero", kData, kFirst, 0, 10, 0, false, ""},
        LookupCase{"tableTooShort", kData, kFirst, 4, 10, 0, false, ""},
        LookupCase{"hugeCount", kData, kFirst, 2147483647, 10, 0, false, ""},
        LookupCase{"firstBeyondData", "10 0", 1000000, 1, 10, 0, true, ""},
        LookupCase{"offsetNotANumber", "10 /x 20", 9, 1, 10, 0, false, ""},
        LookupCase{"hostileOffsets", "10 99999999999999999999 11 -99999999999999999999 (a)(b)", 49,
                   2, 10, 0, true, ""},
        LookupCase{"negativeOffset", "10 -5 11 2 (abc)", 11, 2, 10, 0, true, "11 2 (a"},
        LookupCase{"endBeforeStart", "10 5 11 2 (abcdefg)", 10, 2, 10, 0, true, ""},
        LookupCase{"endNotANumber", "10 0 11 /x (abc)", 11, 2, 10, 0, true, "(abc)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectStream, FromStreamDecodesOnceAndParsesObjects) {
    TPDFStructure pool;
    TPDFDictionary* dictionary = pool.NewDictionary();
    dictionary->SetValue("Type", pool.NewName("ObjStm"));
    dictionary->SetValue("N", pool.NewNumber(3));
    dictionary->SetValue("First", pool.NewNumber(kFirst));
    dictionary->SetValue("Filter", pool.NewName("FlateDecode"));
    TPDFStream* stream = pool.NewStream(dictionary, DeflateBytes(kData));

    const auto cache = TPDFObjectStream::FromStream(stream);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->DecodedData(), kData);
    EXPECT_EQ(cache->First(), kFirst);
    EXPECT_EQ(cache->Count(), 3);
    EXPECT_TRUE(cache->HasOffsetTable());

    const auto* array = PDFCast<TPDFArray>(cache->ParseObject(pool, 11, 1));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Count(), 5);
    const auto* dict = PDFCast<TPDFDictionary>(cache->ParseObject(pool, 10, 0));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->GetInteger("A", 0), 1);
    EXPECT_EQ(cache->ParseObject(pool, 99, 0), nullptr);

    // The quick reader's form: the stream's data replaced by its decoded bytes.
    stream->SetRawData(kData);
    EXPECT_EQ(ObjectStreamBytes(stream, 11, 1), kObject11);
    EXPECT_EQ(ObjectStreamBytes(stream, 12, 1), "");
    EXPECT_EQ(ObjectStreamBytes(pool.NewStream(pool.NewDictionary(), kData), 11, 1), "");
}

TEST(ObjectStream, OnlyObjStmStreamsAreAccepted) {
    TPDFStructure pool;
    EXPECT_EQ(TPDFObjectStream::FromStream(nullptr), nullptr);
    TPDFStream* plain = pool.NewStream(pool.NewDictionary(), kData);
    EXPECT_FALSE(IsObjectStream(plain));
    EXPECT_EQ(TPDFObjectStream::FromStream(plain), nullptr);
    EXPECT_FALSE(IsObjectStream(pool.NewDictionary()));

    TPDFDictionary* dictionary = pool.NewDictionary();
    dictionary->SetValue("Type", pool.NewName("ObjStm"));
    dictionary->SetValue("N", pool.NewString("3", false));  // not a number: reads as 0
    dictionary->SetValue("First", pool.NewNumber(kFirst));
    const auto cache = TPDFObjectStream::FromStream(pool.NewStream(dictionary, kData));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->Count(), 0);
    EXPECT_EQ(cache->ObjectText(10, 0, 0), NullObjectText(10, 0));
}

TEST(ObjectStream, NullTextParsesAsNull) {
    EXPECT_EQ(NullObjectText(7, 1), "7 1 obj\rnull\rendobj");
}

}  // namespace
}  // namespace tallowin
