#include "support/i18n.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using korvalun::i18n::fill;
using korvalun::i18n::number;

TEST(Fill, PutsValuesInTurnOrByTheirPlace) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Cannot find %s", "Cannot find a.example"},
        {"%s is not answering", "a.example is not answering"},
        {"Saved “%s” in %s", "Saved “a.example” in b.example"},
        // A translation may turn the order round.
        {"%2$s: “%1$s” gespeichert", "b.example: “a.example” gespeichert"},
        {"%1$s and %1$s", "a.example and a.example"},
        {"100 %%", "100 %"},
        // What is no placeholder stays, and a missing value leaves nothing behind.
        {"50% off %d %", "50% off %d %"},
        {"%s %s %s", "a.example b.example "},
        {"%3$s|%0$s|%9x", "|%0$s|%9x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill(c.text, {"a.example", "b.example"}), c.expected) << c.text;
    }
}

TEST(Fill, PutsNoValueTextBackThroughThePlaceholders) {
    // A host or file name with a placeholder of its own in it is shown as it is.
    EXPECT_EQ(fill("Saved “%s” in %s", {"%s%2$s.txt", "/tmp"}), "Saved “%s%2$s.txt” in /tmp");
}

// Each case sets the process's locale and puts it back, so that other tests see the C locale.
class LocaleNumber : public ::testing::Test {
  protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    static void use(const char* locale) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr)
            << locale << " is not installed (scripts/install-deps brings it)";
    }
};

TEST_F(LocaleNumber, GroupsThousandsAsTheLocaleWritesThem) {
    struct Case {
        const char* locale;
        std::uint64_t value;
        const char* expected;
    };
    const Case cases[] = {
        {"C", 0, "0"},
        {"C", 999, "999"},
        {"C", 1000, "1,000"},
        {"C", 18446744073709551615ULL, "18,446,744,073,709,551,615"},
        {"en_US.UTF-8", 1234567, "1,234,567"},
        {"de_DE.UTF-8", 1000, "1.000"},
        {"de_DE.UTF-8", 12345678, "12.345.678"},
        // Finnish puts a narrow no-break space between the groups.
        {"fi_FI.UTF-8", 1000, "1\u202f000"},
        {"fi_FI.UTF-8", 100, "100"},
    };
    for (const Case& c : cases) {
        use(c.locale);
        EXPECT_EQ(number(c.value), c.expected) << c.locale << " " << c.value;
    }
}
