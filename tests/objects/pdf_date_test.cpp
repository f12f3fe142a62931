/*
 * Checks the PDF date text made from a time in the process's zone. Each case sets TZ through the
 * fixture and expects the local wall-clock time, then the zone: Z for a zero offset, or sign,
 * hours and minutes with apostrophes. The fixture saves TZ before each test and restores or unsets
 * it afterwards, so later tests see the original zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "engine/objects/text_string.h"

namespace tallowin {
namespace {

// Switches the process's zone for one test and restores it afterwards.
class PdfDateTest : public testing::Test {
  protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        hadZone = zone != nullptr;
        if (hadZone) savedZone = zone;
    }
    // tzset must follow each change of the variable, or the C library keeps using the zone it read
    // before.
    void TearDown() override {
        if (hadZone) {
            setenv("TZ", savedZone.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

  private:
    bool hadZone = false;
    std::string savedZone;
};

constexpr std::time_t kSummer2021 = 1625140800;  // 2021-07-01 12:00:00 UTC
constexpr std::time_t kWinter2021 = 1610712000;  // 2021-01-15 12:00:00 UTC

TEST_F(PdfDateTest, FormatsTheLocalTimeAndZone) {
    struct TCase {
        const char* zone;
        std::time_t when;
        const char* date;
    };
    // POSIX TZ strings count offsets west as positive, so "<-0430>4:30" is four and a half hours
    // behind UTC. Noon UTC therefore reads as 07:30 with -04'30'.
    const TCase cases[] = {
        {"UTC0", kSummer2021, "D:20210701120000Z"},
        {"<-0430>4:30", kSummer2021, "D:20210701073000-04'30'"},
        {"<+0530>-5:30", kWinter2021, "D:20210115173000+05'30'"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kSummer2021, "D:20210701140000+02'00'"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kWinter2021, "D:20210115130000+01'00'"},
        {"Europe/Berlin", kSummer2021, "D:20210701140000+02'00'"},
        {"America/New_York", kWinter2021, "D:20210115070000-05'00'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.zone);
        UseZone(c.zone);
        EXPECT_EQ(FormatPdfDate(c.when), c.date);
    }
}

// The argument is minutes east of UTC, so -270 is 4 hours 30 minutes behind. -30 keeps its minus
// sign even though the hour part is 00.
TEST_F(PdfDateTest, ZoneText) {
    EXPECT_EQ(PdfDateZoneText(0), "Z");
    EXPECT_EQ(PdfDateZoneText(-270), "-04'30'");
    EXPECT_EQ(PdfDateZoneText(345), "+05'45'");
    EXPECT_EQ(PdfDateZoneText(-30), "-00'30'");
    EXPECT_EQ(PdfDateZoneText(840), "+14'00'");
}

// The current time cannot be fixed in a test, so only the shape is checked: fourteen digits, then
// the zone suffix.
TEST_F(PdfDateTest, CurrentDateHasTheDateForm) {
    UseZone("<-0430>4:30");
    EXPECT_TRUE(std::regex_match(CurrentPdfDate(), std::regex(R"(D:\d{14}-04'30')")));
    UseZone("UTC0");
    EXPECT_TRUE(std::regex_match(CurrentPdfDate(), std::regex(R"(D:\d{14}Z)")));
}

}  // namespace
}  // namespace tallowin
