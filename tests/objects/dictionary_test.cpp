/*
 * Tests dictionaries, streams, arrays and strings made inside a TPDFStructure pool, which both
 * creates objects (New*, ParseText) and reports which are still live (Contains, LiveCount). The
 * cases cover entry order on replacement, change flags that look into nested values, and what each
 * removal frees. DeleteKey and Clear free keys and values that nothing else holds; RemoveKey frees
 * none. Assign shares values within one pool but rebuilds them across pools. Streams keep /Length
 * in step with their raw data.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"

namespace tallowin {
namespace {

// Replacing A keeps it at index 0 rather than moving it to the end. Out-of-range indexes give an
// entry with null key and value instead of failing.
TEST(Dictionary, SetValueKeepsOneEntryPerKeyAtItsFirstPosition) {
    TPDFStructure pool;
    TPDFDictionary* d = pool.NewDictionary();
    d->SetValue("A", pool.NewNumber(1));
    d->SetValue("B", pool.NewNumber(2));
    d->SetValue("A", pool.NewNumber(3));
    ASSERT_EQ(d->Count(), 2);
    EXPECT_EQ(d->Entry(0).key->Value(), "A");
    EXPECT_EQ(d->GetInteger("A", 0), 3);
    EXPECT_EQ(d->Entry(5).key, nullptr);
    EXPECT_EQ(d->Entry(-1).value, nullptr);

    d->SetValue("Type", pool.NewName("X"));
    d->SetValue("type", pool.NewName("Y"));  // keys compare as exact bytes
    EXPECT_EQ(d->Count(), 4);
    EXPECT_EQ(d->TypeName(), "X");

    d->SetChanged(false);
    // Although the self entry is refused, the test expects the change flag to be set again.
    d->SetValue("Self", d);  // a dictionary never holds itself
    EXPECT_EQ(d->IndexOf("Self"), -1);
    EXPECT_TRUE(d->IsChanged());
}

// AddPair returns -1 for a new key and otherwise the index of the entry it replaced; the count
// stays at two.
TEST(Dictionary, AddPairReportsPreviousPosition) {
    TPDFStructure pool;
    TPDFDictionary* d = pool.NewDictionary();
    EXPECT_EQ(d->AddPair(pool.NewName("A"), pool.NewNumber(1)), -1);
    EXPECT_EQ(d->AddPair(pool.NewName("B"), pool.NewNumber(1)), -1);
    EXPECT_EQ(d->AddPair(pool.NewName("B"), pool.NewNumber(2)), 1);
    EXPECT_EQ(d->Count(), 2);
}

// A reference or a string under /Type yields an empty type name; only a direct name counts.
TEST(Dictionary, TypeNameNeedsADirectName) {
    TPDFStructure pool;
    EXPECT_EQ(PDFCast<TPDFDictionary>(pool.ParseText("<< /Type 3 0 R >>"))->TypeName(), "");
    EXPECT_EQ(PDFCast<TPDFDictionary>(pool.ParseText("<< /Type (Page) >>"))->TypeName(), "");
    EXPECT_EQ(PDFCast<TPDFDictionary>(pool.ParseText("<< /Type /Pages >>"))->TypeName(), "Pages");
}

// Objects straight from ParseText start unchanged.
TEST(Dictionary, ChangeTracking) {
    TPDFStructure pool;
    auto* d = PDFCast<TPDFDictionary>(pool.ParseText("<< /A << /B 1 >> /C [ 2 ] >>"));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->IsChanged());
    PDFCast<TPDFNumeric>(PDFCast<TPDFArray>(d->GetValue("C", false))->Item(0))->SetValue(5);
    EXPECT_TRUE(d->IsChanged());  // a changed value deep inside counts

    auto* e = PDFCast<TPDFDictionary>(pool.ParseText("<< /K 1 >>"));
    e->Entry(0).key->SetValue("L");  // keys are not asked
    EXPECT_FALSE(e->IsChanged());
    EXPECT_EQ(e->IndexOf("L"), 0);  // but their bytes are the key text
}

// A key name whose text is shared survives deletion, while a one-off key name is freed. A number
// value is left in the pool, a dictionary held nowhere else is freed, and deleting a missing key
// does not mark the dictionary changed.
TEST(Dictionary, DeleteKeyKeepsSharedKeyNamesAndFreesOthers) {
    TPDFStructure pool;
    auto* d = PDFCast<TPDFDictionary>(pool.ParseText("<< /Type /Page /Foo 1 /Sub << /X 2 >> >>"));
    ASSERT_NE(d, nullptr);
    TPDFName* typeKey = d->Entry(0).key;
    TPDFName* fooKey = d->Entry(1).key;
    TPDFObject* fooValue = d->Entry(1).value;
    TPDFObject* sub = d->Entry(2).value;

    d->DeleteKey("Type");
    EXPECT_TRUE(pool.Contains(typeKey));  // "Type" is a shared key text
    d->DeleteKey("Foo");
    EXPECT_FALSE(pool.Contains(fooKey));
    EXPECT_TRUE(pool.Contains(fooValue));  // only dictionaries and arrays are released
    d->DeleteKey("Sub");
    EXPECT_FALSE(pool.Contains(sub));  // nothing else held it
    EXPECT_EQ(d->Count(), 0);
    EXPECT_TRUE(d->IsChanged());
    d->SetChanged(false);
    d->DeleteKey("Absent");
    EXPECT_FALSE(d->IsChanged());
}

// A value held by another dictionary outlives deletion from the first.
TEST(Dictionary, DeleteKeyKeepsAValueHeldElsewhere) {
    TPDFStructure pool;
    TPDFDictionary* shared = pool.NewDictionary();
    TPDFDictionary* a = pool.NewDictionary();
    TPDFDictionary* b = pool.NewDictionary();
    a->SetValue("S", shared);
    b->SetValue("S", shared);
    a->DeleteKey("S");
    EXPECT_TRUE(pool.Contains(shared));
    EXPECT_EQ(b->GetValue("S", false), shared);
}

// Later entries shift down once the entry is unlinked.
TEST(Dictionary, RemoveKeyFreesNothing) {
    TPDFStructure pool;
    auto* d = PDFCast<TPDFDictionary>(pool.ParseText("<< /Foo [ 1 ] /Bar 2 >>"));
    TPDFObject* array = d->GetValue("Foo", false);
    TPDFName* key = d->Entry(0).key;
    d->RemoveKey("Foo");
    EXPECT_TRUE(pool.Contains(array));
    EXPECT_TRUE(pool.Contains(key));
    EXPECT_EQ(d->Count(), 1);
    EXPECT_EQ(d->IndexOf("Bar"), 0);
}

// Unlike DeleteKey, Clear frees a number value too; a value still in another container survives.
TEST(Dictionary, ClearOffersKeysAndValues) {
    TPDFStructure pool;
    auto* d = PDFCast<TPDFDictionary>(pool.ParseText("<< /Foo 1 /Bar 1 >>"));
    TPDFObject* keptValue = d->GetValue("Bar", false);
    TPDFArray* other = pool.NewArray(std::vector<TPDFObject*>{keptValue});
    TPDFName* fooKey = d->Entry(0).key;
    TPDFObject* fooValue = d->GetValue("Foo", false);
    d->Clear();
    EXPECT_EQ(d->Count(), 0);
    EXPECT_FALSE(pool.Contains(fooKey));
    EXPECT_FALSE(pool.Contains(fooValue));
    EXPECT_TRUE(pool.Contains(keptValue));  // still held by the array
    EXPECT_EQ(other->Item(0), keptValue);
}

TEST(Dictionary, ClearWithAValueInTwoEntries) {
    TPDFStructure pool;
    TPDFDictionary* d = pool.NewDictionary();
    TPDFNumeric* n = pool.NewNumber(1);
    d->AddPair(pool.NewName("A"), n);
    d->AddPair(pool.NewName("B"), n);
    d->Clear();
    EXPECT_FALSE(pool.Contains(n));
    // A value in two entries is freed once; the key names A and B go as well, leaving the
    // dictionary alone.
    EXPECT_EQ(pool.LiveCount(), 1);  // only the dictionary
}

// Assign drops the target's old entry, so two entries remain, not three, and it shares the
// source's value objects rather than copying them.
TEST(Dictionary, AssignWithinAPoolSharesValues) {
    TPDFStructure pool;
    auto* source = PDFCast<TPDFDictionary>(pool.ParseText("<< /A 1 /B [ 2 ] >>"));
    TPDFDictionary* target = pool.NewDictionary();
    target->SetValue("Old", pool.NewNumber(0));
    target->Assign(source);
    ASSERT_EQ(target->Count(), 2);
    EXPECT_EQ(target->GetValue("B", false), source->GetValue("B", false));
    EXPECT_TRUE(target->IsChanged());
    TPDFObject* b = source->GetValue("B", false);
    source->RemoveKey("B");
    pool.ReleaseObject(b);  // target still holds it
    EXPECT_TRUE(pool.Contains(b));
}

// Across pools, each key and value is rebuilt in the target's pool from text. Reference numbers
// are kept, and the escaped "str\)" decodes to "str)". After the source pool is cleared, the copy
// still reads correctly.
TEST(Dictionary, AssignAcrossPoolsCopiesThroughText) {
    TPDFStructure a, b;
    auto* source = PDFCast<TPDFDictionary>(
        a.ParseText("<< /R 7 0 R /S (str\\)) /N -1.5 /Sub << /K [ /X true ] >> >>"));
    TPDFDictionary* target = b.NewDictionary();
    target->Assign(source);
    ASSERT_EQ(target->Count(), 4);
    for (int32_t i = 0; i < target->Count(); ++i) {
        EXPECT_EQ(target->Entry(i).key->Owner, &b);
        EXPECT_EQ(target->Entry(i).value->Owner, &b);
    }
    auto* ref = PDFCast<TPDFIndRef>(target->GetValue("R", false));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->RefObjectNumber, 7);
    EXPECT_EQ(target->ToText(), source->ToText());
    a.Clear();  // the copy does not depend on the source pool
    EXPECT_EQ(PDFCast<TPDFString>(target->GetValue("S", false))->Value(), "str)");
}

// NewStream leaves a wrong /Length of 99 alone; SetRawData then rewrites that same number object
// to the data length.
TEST(Stream, SetRawDataMaintainsLength) {
    TPDFStructure pool;
    // A number /Length is updated in place.
    auto* dict = PDFCast<TPDFDictionary>(pool.ParseText("<< /Length 99 >>"));
    TPDFObject* length = dict->GetValue("Length", false);
    TPDFStream* s = pool.NewStream(dict, "raw");
    EXPECT_EQ(dict->GetInteger("Length", 0), 99);  // taken as is
    s->SetRawData("12345");
    EXPECT_EQ(dict->GetValue("Length", false), length);
    EXPECT_EQ(dict->GetInteger("Length", 0), 5);
    EXPECT_TRUE(s->IsChanged());

    // A reference /Length becomes a direct number.
    auto* refDict = PDFCast<TPDFDictionary>(pool.ParseText("<< /Length 8 0 R >>"));
    TPDFStream* r = pool.NewStream(refDict, "");
    r->SetRawData("abc");
    // A referenced length is not followed; it is swapped for a direct number.
    EXPECT_EQ(refDict->GetValue("Length", false)->Kind(), TPDFKind::Numeric);
    EXPECT_EQ(refDict->GetInteger("Length", 0), 3);

    // No /Length at all: one is added.
    TPDFStream* n = pool.NewStream(pool.NewDictionary(), "");
    n->SetRawData("");
    EXPECT_EQ(n->Dictionary()->GetInteger("Length", -1), 0);
}

// SetStreamData drops /Filter, so the raw data is the plain text, but leaves /DecodeParms in
// place.
TEST(Stream, SetStreamDataStoresPlainDataWithoutFilter) {
    TPDFStructure pool;
    auto* dict = PDFCast<TPDFDictionary>(
        pool.ParseText("<< /Filter [ /ASCIIHexDecode /LZWDecode ] /DecodeParms << >> >>"));
    TPDFStream* s = pool.NewStream(dict, "");
    s->SetStreamData("plain");
    EXPECT_EQ(dict->GetValue("Filter", false), nullptr);
    EXPECT_NE(dict->GetValue("DecodeParms", false), nullptr);  // left alone
    EXPECT_EQ(s->RawData(), "plain");
    EXPECT_EQ(dict->GetInteger("Length", 0), 5);
    EXPECT_TRUE(s->IsChanged());

    // A stream built from data alone gets a dictionary with /Length already set.
    TPDFStream* empty = pool.NewStream("");
    EXPECT_EQ(empty->RawData(), "");
    EXPECT_EQ(empty->Dictionary()->GetInteger("Length", -1), 0);
}

// Release on a stream still held by the array frees neither it nor its dictionary.
TEST(Stream, ReleasingAStreamNeverLeavesItWithoutItsDictionary) {
    TPDFStructure pool;
    TPDFStream* s = pool.NewStream("x");
    TPDFArray* holder = pool.NewArray(std::vector<TPDFObject*>{s});
    s->Release();  // held by the array: stays, and so does its dictionary
    EXPECT_TRUE(pool.Contains(s));
    EXPECT_TRUE(pool.Contains(s->Dictionary()));
    EXPECT_EQ(s->Dictionary()->GetInteger("Length", 0), 1);
    (void)holder;

    TPDFDictionary* replaced = s->Dictionary();
    s->SetDictionary(pool.NewDictionary());
    // SetDictionary frees the replaced dictionary once nothing holds it.
    EXPECT_FALSE(pool.Contains(replaced));  // nothing held the old one any more
}

// Item outside 0 to Count-1 gives null, and Replace there does nothing and leaves the flag clear.
// An in-range Replace frees the old value. ReserveSlots does not change Count.
TEST(Array, AddItemReplaceAndChanged) {
    TPDFStructure pool;
    auto* a = PDFCast<TPDFArray>(pool.ParseText("[ 1 2 ]"));
    EXPECT_FALSE(a->IsChanged());
    EXPECT_EQ(a->Item(2), nullptr);
    EXPECT_EQ(a->Item(-1), nullptr);
    a->Replace(5, pool.NewNumber(1));  // ignored
    EXPECT_FALSE(a->IsChanged());
    TPDFObject* old = a->Item(0);
    a->Replace(0, pool.NewNull());
    EXPECT_FALSE(pool.Contains(old));
    EXPECT_TRUE(a->IsChanged());
    a->ReserveSlots(100);
    EXPECT_EQ(a->Count(), 2);
    a->Add(pool.NewBoolean(true));
    EXPECT_EQ(a->ToText(), "[ null 2 true ]");
}

// Bytes without a marker are read one per character, so byte E9 becomes U+00E9. A leading FE FF
// marks UTF-16 big-endian.
TEST(String, AsUnicodeReadsTheTextString) {
    TPDFStructure pool;
    EXPECT_EQ(pool.NewString("caf\xE9", false)->AsUnicode(), u"caf\u00E9");
    EXPECT_EQ(pool.NewString(std::string("\xFE\xFF\x00H\x00i", 6), false)->AsUnicode(), u"Hi");
}

}  // namespace
}  // namespace tallowin
