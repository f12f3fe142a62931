// Object streams: the offset table, lookups by index or by number, hostile tables, decoding
// only as far as the objects taken reach, and the cache's byte budget.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

TPDFStream* ObjStm(TPDFStructure& pool, const std::string& data, int32_t first, int32_t count) {
    TPDFDictionary* dictionary = pool.NewDictionary();
    dictionary->SetValue("Type", pool.NewName("ObjStm"));
    dictionary->SetValue("N", pool.NewNumber(count));
    dictionary->SetValue("First", pool.NewNumber(first));
    dictionary->SetValue("Filter", pool.NewName("FlateDecode"));
    return pool.NewStream(dictionary, DeflateBytes(data));
}

// Over decoded data and over a Flate stream decoded on demand, the same answers.
TEST_P(ObjectStreamLookup, DataAndStreamAgree) {
    const auto& c = GetParam();
    TPDFObjectStream stream(c.data, c.first, c.count);
    std::string bytes = "untouched";
    EXPECT_EQ(stream.ObjectBytes(c.number, c.index, bytes), c.found);
    EXPECT_EQ(bytes, c.found ? c.bytes : "untouched");
    const std::string header = std::to_string(c.number) + " 3 obj";
    EXPECT_EQ(stream.ObjectText(c.number, 3, c.index),
              c.found ? header + "\r" + c.bytes : header + "\rnull\rendobj");

    TPDFStructure pool;
    TPDFObjectStreamCache cache;
    std::string fromStream;
    EXPECT_EQ(
        cache.ObjectBytes(4, ObjStm(pool, c.data, c.first, c.count), c.number, c.index, fromStream),
        c.found);
    EXPECT_EQ(fromStream, c.found ? c.bytes : "");
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, ObjectStreamLookup,
    ::testing::Values(
        LookupCase{"first", kData, kFirst, 3, 10, 0, true, kObject10},
        LookupCase{"middle", kData, kFirst, 3, 11, 1, true, kObject11},
        LookupCase{"lastRunsToEnd", kData, kFirst, 3, 12, 2, true, kObject12},
        // An entry whose index names another object, or no slot: the table is searched.
        LookupCase{"wrongIndex", kData, kFirst, 3, 12, 1, true, kObject12},
        LookupCase{"indexOutOfRange", kData, kFirst, 3, 12, 3, true, kObject12},
        LookupCase{"negativeIndex", kData, kFirst, 3, 10, -1, true, kObject10},
        LookupCase{"numberNotListed", kData, kFirst, 3, 13, 1, false, ""},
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

TEST(ObjectStream, FromStreamParsesObjects) {
    TPDFStructure pool;
    const auto cache = TPDFObjectStream::FromStream(ObjStm(pool, kData, kFirst, 3));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->First(), kFirst);
    EXPECT_EQ(cache->Count(), 3);
    const auto* array = PDFCast<TPDFArray>(cache->ParseObject(pool, 11, 1));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Count(), 5);
    const auto* dict = PDFCast<TPDFDictionary>(cache->ParseObject(pool, 10, 0));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->GetInteger("A", 0), 1);
    EXPECT_EQ(cache->ParseObject(pool, 99, 0), nullptr);
}

// A small stream that inflates to a huge padding (after its last object, or between two
// objects) decodes only as far as the object taken reaches.
TEST(ObjectStream, DecodesOnlyWhatTheObjectsNeed) {
    constexpr size_t kPadding = size_t{4} << 20;
    const std::string table = "10 0 11 " + std::to_string(20 + kPadding) + " ";
    const std::string data =
        table + kObject10 + std::string(kPadding, ' ') + "(far)" + std::string(4 * kPadding, '\n');
    const auto first = static_cast<int32_t>(table.size());
    TPDFStructure pool;
    TPDFStream* stream = ObjStm(pool, data, first, 2);
    ASSERT_LT(stream->RawData().size(), kPadding / 100);

    TPDFObjectStreamCache cache;
    std::string bytes;
    ASSERT_TRUE(cache.ObjectBytes(7, stream, 10, 0, bytes));
    EXPECT_TRUE(bytes == kObject10) << bytes.size() << " bytes";
    EXPECT_LT(cache.HeldBytes(), size_t{1} << 20);

    // The far object needs the bytes up to it, not the padding after it.
    ASSERT_TRUE(cache.ObjectBytes(7, stream, 11, 1, bytes));
    EXPECT_TRUE(bytes == "(far)") << bytes.size() << " bytes";
    EXPECT_GT(cache.HeldBytes(), kPadding);
    EXPECT_LT(cache.HeldBytes(), 3 * kPadding);
}

// The last object runs to the end of the data: it ends where its value does, however its
// strings, comments and nested containers hold brackets.
TEST(ObjectStream, LastObjectEndsWhereItsValueEnds) {
    const std::string objects[] = {
        "<< /S (a]>>\\)) /H <3e3e5d> /C [1 [2] << /D 3 >>] >>",
        "<< /A 1 % ]>> ]\n/B 2 >>",
        "[ (x\\(y) <41> [ ] ]",
    };
    const std::string padding = " ] >> (" + std::string(size_t{5} << 20, ' ') + ")";
    for (const std::string& object : objects) {
        TPDFStructure pool;
        TPDFStream* stream = ObjStm(pool, "10 0 " + object + padding, 5, 1);
        TPDFObjectStreamCache cache;
        std::string bytes;
        ASSERT_TRUE(cache.ObjectBytes(7, stream, 10, 0, bytes)) << object;
        EXPECT_EQ(bytes, object);
    }
}

// Past the budget the least recently used stream's bytes go; it decodes again on demand.
TEST(ObjectStream, CacheKeepsItsBudget) {
    constexpr size_t kPadding = size_t{4} << 20;
    TPDFStructure pool;
    TPDFStream* streams[3];
    for (int i = 0; i < 3; ++i) {
        const std::string near = "(near" + std::to_string(i) + ")";
        const std::string table = "1 0 2 " + std::to_string(near.size() + kPadding) + " ";
        const std::string data =
            table + near + std::string(kPadding, ' ') + "(far" + std::to_string(i) + ")";
        streams[i] = ObjStm(pool, data, static_cast<int32_t>(table.size()), 2);
    }
    constexpr size_t kBudget = 3 * kPadding;
    TPDFObjectStreamCache cache(kBudget);
    std::string bytes;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(cache.ObjectBytes(20 + i, streams[i], 2, 1, bytes));
            EXPECT_TRUE(bytes == "(far" + std::to_string(i) + ")") << bytes.size() << " bytes";
            ASSERT_TRUE(cache.ObjectBytes(20 + i, streams[i], 1, 0, bytes));
            EXPECT_TRUE(bytes.compare(0, 6, "(near" + std::to_string(i)) == 0);
            EXPECT_LE(cache.HeldBytes(), kBudget);
        }
    }
}

// A released stream holds nothing: the cache's count of held bytes must come back to zero,
// or a budget smaller than one stream never stops releasing.
TEST(ObjectStream, ReleasedStreamsHoldNothingAndTheCountStaysExact) {
    TPDFStructure pool;
    const std::string table = "1 0 2 5 ";
    std::vector<TPDFStream*> streams;
    for (int i = 0; i < 4; ++i) {
        streams.push_back(ObjStm(pool, table + "(aaa)(bbb)", static_cast<int32_t>(table.size()), 2));
    }
    TPDFObjectStreamCache cache(1);
    std::string bytes;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(cache.ObjectBytes(20 + i, streams[static_cast<size_t>(i)], 2, 1, bytes));
            EXPECT_EQ(bytes, "(bbb)");
        }
    }
    for (int i = 0; i < 4; ++i) cache.Release(20 + i);
    EXPECT_EQ(cache.HeldBytes(), 0u);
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
