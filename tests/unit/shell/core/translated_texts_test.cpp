// The core's texts in the user's language, from this build's catalogues: the translation of
// the right plural form, and numbers written as the locale writes them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

#include "shell/core/disk_space.h"
#include "shell/core/download_files.h"
#include "shell/core/load_failure.h"
#include "shell/core/match_count.h"
#include "shell/core/unlock_rules.h"
#include "support/i18n.h"

namespace {

using korvalun::shell::FailureKind;

// The locale and LC_ALL belong to the whole process, so a test here changes them for whatever runs
// after it. Each test calls session() before it reads a text, and the teardown puts the plain C
// locale back.
class TranslatedTexts : public ::testing::Test {
  protected:
    void TearDown() override {
        // Both must go: the variable would be picked up by the next start from the environment,
        // and the locale already set would stay in force without it.
        unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
    }
    // What the program does at start, in a session of that locale.
    static void session(const char* locale) {
        // Set before start, which is to find the locale in the environment as it would in a real
        // session.
        setenv("LC_ALL", locale, 1);
        korvalun::i18n::start(KORVALUN_TEST_LOCALE_DIR);
        // With nullptr setlocale changes nothing and only names the locale in force. If the wanted
        // one is not installed, the name differs and the message says what is missing. The ASSERT
        // leaves this function only; the test that called it goes on.
        ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), locale)
            << locale << " is not installed (scripts/install-deps brings it)";
    }
};

TEST_F(TranslatedTexts, MatchCountsAndTheRetryCountdownFollowTheLanguageAndItsNumbers) {
    // The engine's value for having stopped counting, which must give the words for more than
    // 1,000 and not a number.
    const unsigned stopped_counting = std::numeric_limits<unsigned>::max();
    struct Case {
        const char* locale;
        unsigned matches;
        const char* count;
        unsigned seconds;
        const char* note;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", stopped_counting, "Mehr als 1.000 Treffer", 1,
         "KorvaLUN versucht es in 1 Sekunde von selbst erneut, oder Sie versuchen es gleich "
         "jetzt."},
        {"de_DE.UTF-8", 1000, "1.000 Treffer", 8,
         "KorvaLUN versucht es in 8 Sekunden von selbst erneut, oder Sie versuchen es gleich "
         "jetzt."},
        {"fi_FI.UTF-8", stopped_counting, "Yli 1\u202f000 osumaa", 1,
         "KorvaLUN yrittää itse uudelleen 1 sekunnin kuluttua, tai voit yrittää uudelleen nyt."},
        {"fi_FI.UTF-8", 1, "1 osuma", 60,
         "KorvaLUN yrittää itse uudelleen 60 sekunnin kuluttua, tai voit yrittää uudelleen nyt."},
        {"fi_FI.UTF-8", 2, "2 osumaa", 0, "KorvaLUN yrittää nyt uudelleen."},
        // A language without a catalogue reads the texts as they are written.
        {"en_US.UTF-8", 1000, "1,000 matches", 1,
         "KorvaLUN will try again by itself in 1 second, or you can try again now."},
    };
    for (const Case& c : cases) {
        // The language changes from row to row within one process, so each start must take effect
        // over the one before it.
        session(c.locale);
        EXPECT_EQ(korvalun::shell::match_count_text(c.matches), c.count) << c.locale;
        // A server error: the note has no sentence about the network.
        EXPECT_EQ(korvalun::shell::retry_note({FailureKind::server_error, true, c.seconds}), c.note)
            << c.locale;
    }
}

TEST_F(TranslatedTexts, TheUnlocksCountdownTakesTheFormOfItsNumber) {
    struct Case {
        const char* locale;
        std::int64_t seconds;
        const char* text;
    };
    // German needs both forms, Sekunde for 1 and Sekunden for 4.
    const Case cases[] = {
        {"de_DE.UTF-8", 1,
         "Das ist nicht das Passwort. Sie können es in 1 Sekunde erneut versuchen."},
        {"de_DE.UTF-8", 4,
         "Das ist nicht das Passwort. Sie können es in 4 Sekunden erneut versuchen."},
        {"fi_FI.UTF-8", 4, "Salasana ei ole oikea. Voit yrittää uudelleen 4 sekunnin kuluttua."},
    };
    for (const Case& c : cases) {
        session(c.locale);
        EXPECT_EQ(korvalun::shell::wait_text(c.seconds), c.text) << c.locale;
    }
}

TEST_F(TranslatedTexts, TheFailurePageNamesTheHostInTheTranslatedSentence) {
    session("de_DE.UTF-8");
    // The host is given with its port, and both the heading and the body must carry it unchanged
    // at the place where the German sentence wants it.
    const auto text = korvalun::shell::failure_text(FailureKind::refused, "a.example:8443", true);
    EXPECT_EQ(text.heading, "a.example:8443 antwortet nicht");
    EXPECT_EQ(text.body,
              "Der Server a.example:8443 hat die Verbindung abgelehnt. Vielleicht ist er "
              "ausgefallen oder startet gerade neu. Ihre Daten auf diesem Computer sind "
              "sicher.\n\nKorvaLUN versucht es von selbst erneut, sobald das Netzwerk wieder da "
              "ist, oder Sie versuchen es gleich jetzt.");
}

TEST_F(TranslatedTexts, TheDiskWordsStayEnglishForTheLogAndTheBarShowsTheirTranslation) {
    session("de_DE.UTF-8");
    // Asked for in a German session and still English, so that the log reads the same in every
    // language.
    const std::string words = korvalun::shell::disk_warning(korvalun::shell::DiskState::low);
    // rfind from position 0 can only match at the start, so this tests how the text begins and
    // leaves the rest open.
    EXPECT_EQ(words.rfind("The disk is nearly full: ", 0), 0U) << words;
    // The English text is itself the key into the catalogue. If the words returned by disk_warning
    // and the catalogue's entry ever differ, the lookup gives the English back and the next check
    // fails.
    const std::string shown = _(words.c_str());
    EXPECT_EQ(shown.rfind("Der Datenträger ist fast voll: ", 0), 0U) << shown;
}

TEST_F(TranslatedTexts, ADownloadThatCannotBePlacedSaysWhyInTheLanguage) {
    session("fi_FI.UTF-8");
    // Neither the folder nor the file exists, so placing the download must fail because the
    // finished file is gone.
    const korvalun::shell::StagedDownload gone{
        "/nonexistent-korvalun-test", "/nonexistent-korvalun-test/file", {}};
    const auto placed = korvalun::shell::place_download(gone, "/tmp", "a.txt");
    // The error below may be read only when the placing failed.
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().message, "valmis tiedosto katosi ennen kuin se voitiin tallentaa");
}

}  // namespace
