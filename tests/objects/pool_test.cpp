/*
 * Checks the pool that creates, tracks and frees PDF values. Factories and parsing register
 * values, Clear and ReleaseObject remove them, and Contains and LiveCount report what is live.
 * Containers keep hold counts, so a release frees a value only when nothing holds it. FindName
 * returns the oldest live name with given bytes and follows renames. KeyName reuses names for
 * shared key texts. References resolve only through the OnResolve hook.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"

namespace tallowin {
namespace {

// Unlike the number and the name, the empty dictionary starts unchanged. The three factory calls
// make LiveCount 3.
TEST(Pool, FactoriesRegisterAndClearFreesAll) {
    TPDFStructure pool;
    EXPECT_EQ(pool.LiveCount(), 0);
    TPDFNumeric* n = pool.NewNumber(2);
    TPDFName* name = pool.NewName("X");
    EXPECT_TRUE(n->IsChanged());  // built through setters
    EXPECT_TRUE(name->IsChanged());
    EXPECT_FALSE(pool.NewDictionary()->IsChanged());
    EXPECT_TRUE(pool.Contains(n));
    EXPECT_EQ(pool.LiveCount(), 3);
    pool.Clear();
    EXPECT_EQ(pool.LiveCount(), 0);
    EXPECT_FALSE(pool.Contains(n));
    EXPECT_EQ(pool.FindName("X"), nullptr);
}

// The oldest live name carrying the bytes wins. Once b is renamed, c is older than d, so d is
// found only after c is released.
TEST(Pool, FindNameReturnsOldestLiveNameAndFollowsRenames) {
    TPDFStructure pool;
    TPDFName* a = pool.NewName("A");
    TPDFName* b = pool.NewName("A");
    TPDFName* c = pool.NewName("C");
    EXPECT_EQ(pool.FindName("A"), a);
    pool.ReleaseObject(a);
    EXPECT_FALSE(pool.Contains(a));
    EXPECT_EQ(pool.FindName("A"), b);
    c->SetValue("A");  // c is older than nothing but now carries A too; b is still older
    EXPECT_EQ(pool.FindName("A"), b);
    EXPECT_EQ(pool.FindName("C"), nullptr);
    b->SetValue("B");
    EXPECT_EQ(pool.FindName("A"), c);
    EXPECT_EQ(pool.FindName("B"), b);
    TPDFName* d = pool.NewName("A");
    EXPECT_EQ(pool.FindName("A"), c);
    pool.ReleaseObject(c);
    EXPECT_EQ(pool.FindName("A"), d);
    EXPECT_EQ(pool.FindName("a"), nullptr);  // exact bytes
}

// Each round makes a K name, renames it to T and frees it. After 1000 rounds no stale lookup entry
// may remain for either text, and only keep is live.
TEST(Pool, FindNameAfterManyRenamesStaysRight) {
    TPDFStructure pool;
    TPDFName* keep = pool.NewName("K");
    for (int i = 0; i < 1000; ++i) {
        TPDFName* t = pool.NewName("K");
        t->SetValue("T");
        pool.ReleaseObject(t);
    }
    EXPECT_EQ(pool.FindName("K"), keep);
    EXPECT_EQ(pool.FindName("T"), nullptr);
    EXPECT_EQ(pool.LiveCount(), 1);
}

// IsSharedKeyText matches the whole text exactly, with case. Only such texts make KeyName reuse an
// existing name.
TEST(Pool, KeyNamesOfSharedTextsAreReused) {
    TPDFStructure pool;
    TPDFName* type = pool.NewName("Type");
    EXPECT_FALSE(type->Shared);
    TPDFName* key = pool.KeyName("Type");
    EXPECT_EQ(key, type);  // any name of the pool with those bytes
    EXPECT_TRUE(key->Shared);
    TPDFName* foo1 = pool.KeyName("Foo");
    TPDFName* foo2 = pool.KeyName("Foo");
    EXPECT_NE(foo1, foo2);  // not a shared text: a new name each time
    EXPECT_TRUE(foo1->Shared);
    EXPECT_TRUE(TPDFStructure::IsSharedKeyText("MediaBox"));
    EXPECT_FALSE(TPDFStructure::IsSharedKeyText("Media"));
    EXPECT_FALSE(TPDFStructure::IsSharedKeyText("type"));
}

// Freeing a container drops its holds on its children, which then stay live until they are
// released themselves.
TEST(Pool, ReleaseRules) {
    TPDFStructure pool;
    TPDFDictionary* outer = pool.NewDictionary();
    TPDFDictionary* inner = pool.NewDictionary();
    TPDFNumeric* n = pool.NewNumber(1);
    inner->SetValue("N", n);
    outer->SetValue("Inner", inner);

    inner->Release();  // held by outer: nothing is freed
    EXPECT_TRUE(pool.Contains(inner));
    EXPECT_TRUE(pool.Contains(n));

    pool.ReleaseObject(n);  // held by inner
    EXPECT_TRUE(pool.Contains(n));

    outer->Release();  // nothing holds outer: it goes, its children stay unheld
    EXPECT_FALSE(pool.Contains(outer));
    EXPECT_TRUE(pool.Contains(inner));
    inner->Release();  // now free to go
    EXPECT_FALSE(pool.Contains(inner));
    EXPECT_TRUE(pool.Contains(n));
    pool.ReleaseObject(n);
    EXPECT_FALSE(pool.Contains(n));

    TPDFName* shared = pool.KeyName("Bar");
    pool.ReleaseObject(shared);  // shared names are never freed this way
    EXPECT_TRUE(pool.Contains(shared));

    TPDFStructure other;
    TPDFNumeric* foreign = other.NewNumber(1);
    pool.ReleaseObject(foreign);  // not ours: ignored
    EXPECT_TRUE(other.Contains(foreign));
}

// Holds are counted per slot, so n stays until both slots let go. Replace frees a value that no
// slot holds any more. Removing dictionary keys only drops the hold, so m stays live until
// ReleaseObject.
TEST(Pool, ValueHeldTwiceBySameContainerCountsTwice) {
    TPDFStructure pool;
    TPDFNumeric* n = pool.NewNumber(7);
    TPDFArray* a = pool.NewArray();
    a->Add(n);
    a->Add(n);
    a->Replace(0, pool.NewNumber(8));  // still held by item 1
    EXPECT_TRUE(pool.Contains(n));
    a->Replace(1, pool.NewNumber(9));  // no longer held: freed on replacement
    EXPECT_FALSE(pool.Contains(n));

    TPDFNumeric* m = pool.NewNumber(3);
    TPDFDictionary* d = pool.NewDictionary();
    d->SetValue("A", m);
    d->SetValue("B", m);
    d->DeleteKey("A");
    pool.ReleaseObject(m);
    EXPECT_TRUE(pool.Contains(m));
    d->RemoveKey("B");
    pool.ReleaseObject(m);
    EXPECT_FALSE(pool.Contains(m));
}

// The first release of n does nothing while a holds it. Freeing a drops that hold, so the second
// release frees n.
TEST(Pool, FreedContainerNoLongerHoldsItsChildren) {
    TPDFStructure pool;
    TPDFNumeric* n = pool.NewNumber(1);
    TPDFArray* a = pool.NewArray(std::vector<TPDFObject*>{n});
    pool.ReleaseObject(n);
    EXPECT_TRUE(pool.Contains(n));
    pool.ReleaseObject(a);
    EXPECT_FALSE(pool.Contains(a));
    pool.ReleaseObject(n);
    EXPECT_FALSE(pool.Contains(n));
}

// a and b hold each other, so neither count reaches zero. ToText and ShiftObjectNumbers must still
// return on the cycle.
TEST(Pool, ReleaseOfCyclicContainersTerminates) {
    TPDFStructure pool;
    TPDFDictionary* a = pool.NewDictionary();
    TPDFDictionary* b = pool.NewDictionary();
    a->SetValue("B", b);
    b->SetValue("A", a);
    a->Release();
    EXPECT_TRUE(pool.Contains(a));  // held by b
    EXPECT_TRUE(a->IsChanged());
    (void)a->ToText();  // bounded by the depth guard
    a->ShiftObjectNumbers(1);
}

TEST(Pool, ParseRegistersEveryValue) {
    TPDFStructure pool;
    pool.ParseText("<< /A [ 1 2 ] /B (x) >>");
    // dictionary, 2 keys, array, 2 numbers, string
    EXPECT_EQ(pool.LiveCount(), 7);
    // A failed parse leaves what it made registered (dictionary, /A, 1, 2) and adds its null.
    pool.ParseText("<< /A 1 2 /B >>");
    EXPECT_EQ(pool.LiveCount(), 7 + 5);
}

// Only the two Length lookups with a hook reach it, so calls ends at 2. N's 2.5 reads as 2, while
// a string or a missing key gives the default.
TEST(Pool, ReferencesResolveThroughTheHook) {
    TPDFStructure pool;
    TPDFNumeric* target = pool.NewNumber(42);
    auto* d = PDFCast<TPDFDictionary>(pool.ParseText("<< /Length 5 0 R /N 2.5 /S (x) >>"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetValue("Length", true), nullptr);  // no hook
    EXPECT_EQ(d->GetInteger("Length", -1), -1);
    int calls = 0;
    pool.OnResolve = [&](TPDFIndRef* ref, int32_t number, int32_t generation) -> TPDFObject* {
        ++calls;
        EXPECT_EQ(ref, d->GetValue("Length", false));
        return number == 5 && generation == 0 ? target : nullptr;
    };
    EXPECT_EQ(d->GetValue("Length", true), target);
    EXPECT_EQ(d->GetInteger("Length", -1), 42);
    EXPECT_EQ(d->GetInteger("N", -1), 2);
    EXPECT_EQ(d->GetInteger("S", -1), -1);
    EXPECT_EQ(d->GetInteger("Missing", -7), -7);
    EXPECT_EQ(calls, 2);
    // What the hook throws is the owner's to handle: resolving does not hide it.
    pool.OnResolve = [](TPDFIndRef*, int32_t, int32_t) -> TPDFObject* { throw 1; };
    EXPECT_THROW(d->GetValue("Length", true), int);
}

// Ties go to the even neighbour. Values past 32 bits keep their low 32 bits, so 2^32+1 gives 1 and
// 2^31 gives INT32_MIN. 1e300, NaN and infinity give 0.
TEST(Numeric, AsIntegerRoundsHalfToEvenAndNeverFails) {
    TPDFStructure pool;
    const std::pair<double, int32_t> cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {1.4, 1},
        {-1.6, -2},
        {4294967297.0, 1},  // low 32 bits
        {1e300, 0},
        {-1e300, 0},
        {2147483648.0, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(pool.NewNumber(value)->AsInteger(), expected);
    }
}

// Shifting adds 10 to each reference number, including those inside the array and the nested
// dictionary. The plain number /D 4 stays.
TEST(Numeric, ShiftObjectNumbersReachesNestedReferences) {
    TPDFStructure pool;
    TPDFObject* v = pool.ParseText("<< /A [ 1 0 R << /B 2 0 R >> ] /C 3 0 R /D 4 >>");
    v->ShiftObjectNumbers(10);
    EXPECT_EQ(v->ToText(), "<<\n/A [ 11 0 R <<\n/B 12 0 R\n>>\n]\n/C 13 0 R\n/D 4\n>>\n");
}

}  // namespace
}  // namespace tallowin
