/*
 * Checks TPDFStringList: splitting text into items, joining items back, the object pointer kept
 * beside each item, capacity growth, and sorting with and without case. Texts copies the items out
 * through Count and Strings, so each test compares plain vectors.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/string_list.h"

namespace tallowin {
namespace {

std::vector<std::string> Texts(const TPDFStringList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
}

TEST(StringList, SetTextSplitsAtLineBreaksAndNul) {
    struct TCase {
        std::string text;
        std::vector<std::string> items;
    };
    // CR, LF, CRLF and NUL each end an item and empty lines between breaks are dropped, yet empty
    // text gives one empty item while a lone "\r\n" gives none.
    const TCase cases[] = {
        {"a\r\n\r\nb", {"a", "b"}},
        {"", {""}},
        {"\r\n", {}},
        {"\na\rb\n", {"a", "b"}},
        {std::string("x\0y", 3), {"x", "y"}},
        {"one", {"one"}},
    };
    for (const TCase& c : cases) {
        TPDFStringList list;
        // The "old" item must be gone afterwards, so SetText replaces the list rather than
        // appending.
        list.Add("old");
        list.SetText(c.text);
        EXPECT_EQ(Texts(list), c.items) << c.text;
    }
}

TEST(StringList, TextEndsEveryItemWithCrLf) {
    TPDFStringList list;
    EXPECT_EQ(list.Text(), "");
    list.Add("a");
    list.Add("");
    list.Add("b");
    // Every item, the last and empty ones included, is followed by CRLF, and an empty list gives
    // empty text.
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
}

TEST(StringList, ObjectsAreKeptNotOwnedAndCheckedForRange) {
    TPDFStringList list;
    auto* marker = reinterpret_cast<TPDFObject*>(&list);  // any address: never dereferenced
    EXPECT_EQ(list.Add("plain"), 0);
    EXPECT_EQ(list.AddObject("with", marker), 1);
    EXPECT_EQ(list.Objects(0), nullptr);
    EXPECT_EQ(list.Objects(1), marker);
    // An index outside the list gives nullptr here and an empty string from Strings, and SetObject
    // past the end changes nothing.
    EXPECT_EQ(list.Objects(2), nullptr);
    EXPECT_EQ(list.Objects(-1), nullptr);
    list.SetObject(0, marker);
    list.SetObject(5, marker);  // ignored
    EXPECT_EQ(list.Objects(0), marker);
    EXPECT_EQ(list.Strings(7), "");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, CapacityGrowsInSmallStepsThenByAQuarter) {
    TPDFStringList list;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 120; ++i) {
        list.Add("x");
        if (capacities.empty() || capacities.back() != list.Capacity()) {
            capacities.push_back(list.Capacity());
        }
    }
    // Capacity grows by 4 up to 12, then by 16 up to 76, then by a quarter with integer division:
    // 76 + 19 = 95, 95 + 23 = 118, 118 + 29 = 147.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
}

TEST(StringList, SortIgnoresAsciiCaseUnlessCaseSensitive) {
    TPDFStringList plain;
    TPDFCaseSensitiveStringList exact;
    EXPECT_FALSE(plain.CaseSensitive());
    EXPECT_TRUE(exact.CaseSensitive());
    for (const char* text : {"beta", "Alpha", "alpha2", "Beta2", "\xC3\xA9"}) {
        plain.Add(text);
        exact.Add(text);
    }
    plain.Sort();
    exact.Sort();
    // The plain list folds only ASCII case, so "Alpha" < "alpha2" < "beta" < "Beta2". The
    // case-sensitive list sorts uppercase first, and the two-byte "\xC3\xA9" ends last in both.
    EXPECT_EQ(Texts(plain),
              (std::vector<std::string>{"Alpha", "alpha2", "beta", "Beta2", "\xC3\xA9"}));
    EXPECT_EQ(Texts(exact),
              (std::vector<std::string>{"Alpha", "Beta2", "alpha2", "beta", "\xC3\xA9"}));
}

}  // namespace
}  // namespace tallowin
