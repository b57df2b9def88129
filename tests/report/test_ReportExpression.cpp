/*
 * Feeds the expression parser texts on both sides of its 200-level limit. One builder nests
 * parentheses and the other joins terms with plus signs, so depth is reached by brackets and also
 * by a tree that grows with the operators. The last test goes in through the memo parser, which
 * meets the expression between square brackets.
 */
#include "report/ReportExpression.h"

#include "tests/MalformedInput.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Nested(int levels)
{
    return std::string(static_cast<std::size_t>(levels), '(') + "1" + std::string(static_cast<std::size_t>(levels), ')');
}

std::string Chain(int terms)
{
    std::string text = "1";
    for (int i = 1; i < terms; ++i)
        text += "+1";
    return text;
}

// The parse, and every later walk of the tree, follow the nesting on the
// stack: deep expressions must end in our error, never overflow it.
TEST(ReportExpression, NestingDeeperThanTheLimitIsRefused)
{
    // Nested(200) and Chain(201) are the first sizes past the limit; the far longer ones need the
    // check to act during the descent, not after it.
    for (const std::string& text : {testfx::MalformedInput("report", "memo_expression_5000_parens.txt"),
                                    testfx::MalformedInput("report", "memo_expression_deep_parens_2.txt"), Nested(200), Nested(100'000),
                                    std::string(100'000, '-') + "1", Chain(201), Chain(100'000),
                                    std::string(300, '(') + "Trim(1" + std::string(300, ')')}) {
        SCOPED_TRACE(text.substr(0, 20));
        int slots = 0;
        try {
            rpt::ParseExpression(text, slots);
            ADD_FAILURE() << "se aceptó";
        } catch (const plat::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("anida más de 200 niveles"), std::string::npos) << e.what();
        }
    }
}

TEST(ReportExpression, NestingWithinTheLimitParses)
{
    // One step below the refused sizes: 199 parentheses, or 200 terms joined by 199 plus signs.
    for (const std::string& text : {Nested(199), Chain(200)}) {
        int slots = 0;
        EXPECT_NO_THROW(rpt::ParseExpression(text, slots)) << text.substr(0, 20);
    }
}

TEST(ReportExpression, MemoWithADeepExpressionIsRefused)
{
    int slots = 0;
    EXPECT_THROW(rpt::MemoText::Parse("Total: [" + Nested(5'000) + "]", slots), plat::Exception);
}

}  // namespace
