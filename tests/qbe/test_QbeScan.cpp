// The lexemes the query-by-example and EXPR share.

#include "qbe/QbeScan.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// Each scanner takes the text and an index by reference, and leaves the index on the first
// character it did not consume.
TEST(QbeScan, EachLexemeEndsWhereItsLanguageResumes)
{
    const struct {
        std::string_view text;
        // ScanText and ScanName share this signature, so one table drives both; ScanDigits is
        // checked apart, by its end index alone.
        std::string (*scan)(std::string_view, std::size_t&);
        const char* content;
        // In 'O''Brien' the closing quote is at index 9, so reading resumes at 10. In A.1 the
        // point is left unread because no name follows it.
        std::size_t end;
    } cases[] = {
        {"'O''Brien' X", qbe::ScanText, "O'Brien", 10},
        {"''", qbe::ScanText, "", 2},
        {"E.NOM_EMPL=1", qbe::ScanName, "E.NOM_EMPL", 10},
        {"A.1", qbe::ScanName, "A", 1},
        {"COD$#9 ", qbe::ScanName, "COD$#9", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        std::size_t i = 0;
        EXPECT_EQ(c.scan(c.text, i), c.content);
        EXPECT_EQ(i, c.end);
    }
    for (const auto& [text, end] : {std::pair<std::string_view, std::size_t>{"12.50)", 5}, {"12.", 2}, {"1.A", 1}}) {
        std::size_t i = 0;
        qbe::ScanDigits(text, i);
        EXPECT_EQ(i, end) << text;
    }
}

TEST(QbeScan, AnUnclosedTextOrANullCharacterIsRefusedInSpanish)
{
    // In 'a'' the last two quotes stand for one quote inside the text, so it is still open.
    for (const std::string_view text : {std::string_view("'abc"), std::string_view("'a''"), std::string_view("'a\0b'", 5)}) {
        std::size_t i = 0;
        try {
            qbe::ScanText(text, i);
            ADD_FAILURE() << "aceptó " << text;
        } catch (const plat::EConvertError& e) {
            // The row itself selects the message: the null character if it has one, otherwise the
            // missing quote.
            EXPECT_TRUE(std::string(e.what()).starts_with(text.find('\0') == std::string_view::npos
                                                              ? "falta cerrar la comilla"
                                                              : "un texto no puede contener"))
                << e.what();
        }
    }
}

}  // namespace
