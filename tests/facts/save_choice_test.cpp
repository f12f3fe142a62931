// Which save a file gets: signed files are appended to, certifications (of any level) and
// strips that would break signatures are refused unless the user chose otherwise.
#include <gtest/gtest.h>

#include "facts/save_choice.h"

namespace tallowin::facts {
namespace {

// One row gives the signature state, the user's request, and the expected outcome: refused, or
// else appended as an incremental update or not.
struct ChoiceCase {
    const char* name;
    TSignedState state;
    TSaveRequest request;
    bool refused;
    bool incremental;
};

// Value-initialised, so every member is zero or false.
constexpr TSignedState kUnsigned{};
// The first member is the signature count that the refusal reports, as in 2 signatures. The second
// member is the level the constants below name from 1 to 3. kUsageRightsOnly has no signatures but
// sets the flag, and it is appended to like a signed file.
constexpr TSignedState kSigned{2, 0, true};
constexpr TSignedState kNoChanges{1, 1, true};
constexpr TSignedState kFormsAllowed{1, 2, true};
constexpr TSignedState kAnnotationsAllowed{1, 3, true};
constexpr TSignedState kUsageRightsOnly{0, 0, true};

class SaveChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The incremental flag is checked only when the save goes ahead. A refusal must carry a reason.
TEST_P(SaveChoice, Decides) {
    const ChoiceCase& c = GetParam();
    const TSaveChoice choice = ChooseSave(c.state, c.request);
    EXPECT_EQ(choice.refused, c.refused);
    if (c.refused) {
        EXPECT_FALSE(choice.refusal.empty());
    } else {
        EXPECT_EQ(choice.incremental, c.incremental);
    }
}

// Request members by position are strip, append, accept broken signatures and force. Unsigned
// files are rewritten unless appending is asked for. Signed files are appended to, and a strip on
// them is refused until the user picks append or break. Every certification level refuses the save
// until it is forced, and a forced save is appended. A certified strip with append but no force
// stays refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveChoice,
    ::testing::Values(
        ChoiceCase{"UnsignedSetRewrites", kUnsigned, {}, false, false},
        ChoiceCase{"UnsignedSetAppendsOnRequest", kUnsigned, {false, true}, false, true},
        ChoiceCase{"UnsignedStripRewrites", kUnsigned, {true}, false, false},
        ChoiceCase{"UnsignedStripAppendsOnRequest", kUnsigned, {true, true}, false, true},
        ChoiceCase{"SignedSetAppends", kSigned, {}, false, true},
        ChoiceCase{"UsageRightsSetAppends", kUsageRightsOnly, {}, false, true},
        ChoiceCase{"SignedSetBreaksOnRequest", kSigned, {false, false, true}, false, false},
        ChoiceCase{"SignedStripRefused", kSigned, {true}, true, false},
        ChoiceCase{"SignedStripAppends", kSigned, {true, true}, false, true},
        ChoiceCase{"SignedStripBreaks", kSigned, {true, false, true}, false, false},
        ChoiceCase{"NoChangesRefused", kNoChanges, {}, true, false},
        ChoiceCase{"NoChangesForced", kNoChanges, {false, false, false, true}, false, true},
        ChoiceCase{"NoChangesStripAppendNeedsForce", kNoChanges, {true, true}, true, false},
        ChoiceCase{"FormsAllowedRefused", kFormsAllowed, {}, true, false},
        ChoiceCase{"FormsAllowedForced", kFormsAllowed, {false, false, false, true}, false, true},
        ChoiceCase{"AnnotationsAllowedRefused", kAnnotationsAllowed, {}, true, false},
        ChoiceCase{"AnnotationsAllowedStripAppendNeedsForce", kAnnotationsAllowed, {true, true},
                   true, false},
        ChoiceCase{"AnnotationsAllowedForced", kAnnotationsAllowed, {false, false, false, true},
                   false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A save on a signed file that appends says the signed revision stays, a save that breaks
// signatures says they are no longer valid, and a plain set needs no note. The refusal counts the
// signatures from the state.
TEST(SaveChoiceNotes, SayWhatStaysAndWhatBreaks) {
    EXPECT_NE(ChooseSave(kSigned, {true, true}).note.find("signed revision"), std::string::npos);
    EXPECT_NE(ChooseSave(kSigned, {true, false, true}).note.find("no longer valid"),
              std::string::npos);
    EXPECT_TRUE(ChooseSave(kSigned, {}).note.empty());
    EXPECT_NE(ChooseSave(kSigned, {true}).refusal.find("2 signatures"), std::string::npos);
}

}  // namespace
}  // namespace tallowin::facts
