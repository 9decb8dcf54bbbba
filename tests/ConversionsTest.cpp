#include "Forms.h"

#include <gtest/gtest.h>

using namespace forms;

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    struct Case { double in, out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {1.4999, 1}, {1.5001, 2}, {7, 7}, {-2.6, -3},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(TryTextToLong, AcceptsNumbersWithBlanksAndRoundsFractions) {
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
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
    struct Case { const wchar_t* text; double value; } cases[] = {
        {L"1500abc", 1500}, {L"abc", 0}, {L"  42", 42}, {L"-7.5x", -7.5}, {L"", 0}, {L"12 34", 12}, {L".5", 0.5},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value);
}

TEST(TextHelpers, TrimRemovesSpacesOnlyAndFormat00PadsWithoutCutting) {
    EXPECT_EQ(Trim(L"  a b  "), L"a b");
    EXPECT_EQ(Trim(L"\ta "), L"\ta");
    EXPECT_EQ(Trim(L"   "), L"");
    EXPECT_EQ(Format00(5), L"05");
    EXPECT_EQ(Format00(10), L"10");
    EXPECT_EQ(Format00(123), L"123");
}
