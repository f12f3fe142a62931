/*
 * Checks how THandleTable hands out handles. Handles count up from 0x58000000 in the order objects
 * are first seen, and asking again for the same object returns its handle. A lookup succeeds only
 * with the kind the handle was given, and an emptied slot keeps its number, so later requests get
 * fresh handles.
 */
#include "engine/api/handle_table.h"

#include <gtest/gtest.h>

namespace tallowin {
namespace {

TEST(HandleTable, HandlesNameSlotsAndNeverComeBack) {
    THandleTable table;
    int a = 0, b = 0, c = 0;
    // A null object gets 0 and takes no slot: four handles are issued below, and SlotCount ends at
    // 4.
    EXPECT_EQ(table.HandleOf(nullptr, THandleKind::Document), 0);
    const int32_t ha = table.HandleOf(&a, THandleKind::QuickInformation);
    const int32_t hb = table.HandleOf(&b, THandleKind::Document);
    EXPECT_EQ(ha, 0x58000000);
    EXPECT_EQ(hb, 0x58000001);
    EXPECT_EQ(table.HandleOf(&a, THandleKind::QuickInformation), ha) << "same object, same handle";

    EXPECT_EQ(table.ObjectOfHandle(ha, THandleKind::QuickInformation), &a);
    EXPECT_EQ(table.ObjectOfHandle(ha, THandleKind::Document), nullptr) << "typed lookup";
    EXPECT_EQ(table.TypedObject<int>(hb, THandleKind::Document), &b);
    // Zero, a number just past the last slot, a number outside the handle range and a negative
    // number all find nothing for either kind.
    for (int32_t wrong : {0, 1, 0x58000002, 0x48000000, -1}) {
        EXPECT_EQ(table.ObjectOfHandle(wrong, THandleKind::QuickInformation), nullptr) << wrong;
        EXPECT_EQ(table.ObjectOfHandle(wrong, THandleKind::Document), nullptr) << wrong;
    }

    table.EmptySlot(ha);
    EXPECT_EQ(table.ObjectOfHandle(ha, THandleKind::QuickInformation), nullptr);
    // An emptied slot is not reused, even for an object at the same address.
    EXPECT_EQ(table.HandleOf(&a, THandleKind::QuickInformation), 0x58000002);
    EXPECT_EQ(table.HandleOf(&c, THandleKind::Font), 0x58000003);
    EXPECT_EQ(table.SlotCount(), 4);
}

}  // namespace
}  // namespace tallowin
