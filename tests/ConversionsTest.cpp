/*
 * Checks the text and number helpers of forms against tables of inputs and expected results.
 * RoundHalfEven sends ties to the even neighbour, and TryTextToLong reads a whole text as a 32-bit
 * integer. LeadingNumber reads only the number a text begins with. Trim, Format00, Quoted and
 * FoldLongRuns shape text for display, and folding is checked to lose nothing.
 */
#include "Forms.h"

#include <gtest/gtest.h>

using namespace forms;

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    // Only exact halves differ from plain rounding: 2.5 gives 2 and -1.5 gives -2, while 1.5001
    // still gives 2.
    struct Case { double in, out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {1.4999, 1}, {1.5001, 2}, {7, 7}, {-2.6, -3},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(TryTextToLong, AcceptsNumbersWithBlanksAndRoundsFractions) {
    // Fractions round half to even, so 2.5 gives 2. 2147483648 is one past the range and fails,
    // while -2147483648 fits. An exponent is read, so 1e3 gives 1000. A comma or trailing letters
    // reject the whole text.
    struct Case { const wchar_t* text; bool ok; int32_t value; } cases[] = {
        {L"1", true, 1},           {L" 1 ", true, 1},       {L"-300", true, -300},
        {L"1.5", true, 2},         {L"0.5", true, 0},       {L"2.5", true, 2},
        {L"2147483647", true, 2147483647}, {L"2147483648", false, 0}, {L"-2147483648", true, INT32_MIN},
        {L"", false, 0},           {L" ", false, 0},        {L"abc", false, 0},
        {L"1500abc", false, 0},    {L"1,5", false, 0},      {L"1e3", true, 1000},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(TryTextToLong(c.text, value), c.ok) << testing::PrintToString(std::wstring(c.text));
        // On failure the value is not checked.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
    // Unlike TryTextToLong, trailing text is ignored: "12 34" gives 12, and a text with no number
    // gives 0.
    struct Case { const wchar_t* text; double value; } cases[] = {
        {L"1500abc", 1500}, {L"abc", 0}, {L"  42", 42}, {L"-7.5x", -7.5}, {L"", 0}, {L"12 34", 12}, {L".5", 0.5},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value);
}

TEST(TextHelpers, TrimRemovesSpacesOnlyAndFormat00PadsWithoutCutting) {
    EXPECT_EQ(Trim(L"  a b  "), L"a b");
    // Trim treats only spaces as blanks, so the tab stays.
    EXPECT_EQ(Trim(L"\ta "), L"\ta");
    EXPECT_EQ(Trim(L"   "), L"");
    EXPECT_EQ(Format00(5), L"05");
    EXPECT_EQ(Format00(10), L"10");
    EXPECT_EQ(Format00(123), L"123");
}

// A long name is quoted by its start and its length; a run without blanks
// longer than a message box shows breaks, after a path's separator where
// there is one, and nothing of the text is lost.
TEST(TextHelpers, MessagesQuoteLongNamesShortAndFoldLongRuns) {
    EXPECT_EQ(forms::Quoted(L"Customer"), L"'Customer'");
    EXPECT_EQ(forms::Quoted(std::wstring(40, L'a')), L"'" + std::wstring(40, L'a') + L"'");
    // Up to 40 characters are quoted whole. At 41, the first 24 are kept, followed by an ellipsis
    // and the length.
    EXPECT_EQ(forms::Quoted(std::wstring(41, L'a')), L"'" + std::wstring(24, L'a') + L"\u2026' (41 characters)");

    // The quote counts toward the first line, so it and 79 x's fill 80 characters. The next line
    // takes 80 and the last takes the remaining 41.
    const std::wstring run(200, L'x');
    const std::wstring path = L"C:\\Users\\somebody\\AppData\\Local\\Programs\\VHQuilloras\\"
                              L"a-folder-with-a-rather-long-name\\another-one-just-as-long\\Readme.doc";
    // In the path case, the run from C: up to the separator where the break falls is 53
    // characters. Adding the next folder and its separator would make 86, so the break comes after
    // that separator, and the remaining 69 characters fit on one line.
    struct Case {
        std::wstring text, folded;
    } cases[] = {
        {L"short words stay as they are", L"short words stay as they are"},
        {L"'" + run + L"' is long", L"'" + run.substr(0, 79) + L"\r\n" + run.substr(79, 80) + L"\r\n" + run.substr(159) +
                                        L"' is long"},
        {L"Open " + path + L".",
         L"Open C:\\Users\\somebody\\AppData\\Local\\Programs\\VHQuilloras\\\r\n"
         L"a-folder-with-a-rather-long-name\\another-one-just-as-long\\Readme.doc."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forms::FoldLongRuns(c.text), c.folded);
        std::wstring back = forms::FoldLongRuns(c.text);
        // Removing every inserted line break must give back the input, so folding only adds breaks
        // and drops nothing.
        for (size_t at; (at = back.find(L"\r\n")) != std::wstring::npos;) back.erase(at, 2);
        EXPECT_EQ(back, c.text);
    }
}
