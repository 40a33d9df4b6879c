// Integer texts as other programs write them into the registry.
#include "base/IntConv.h"

#include <gtest/gtest.h>

namespace {

struct IntCase {
    const wchar_t* Text;
    bool Valid;
    int32_t Value;
};

// The two limits of int32_t are accepted and their next neighbours rejected. Leading blanks, a
// sign and leading zeros are fine, but a trailing blank or other rest rejects the whole text.
const IntCase IntCases[] = {
    {L"0", true, 0},
    {L"7", true, 7},
    {L"-12", true, -12},
    {L"+5", true, 5},
    {L"  42", true, 42},
    {L"007", true, 7},
    {L"2147483647", true, 2147483647},
    {L"-2147483648", true, INT32_MIN},
    {L"2147483648", false, 0},
    {L"-2147483649", false, 0},
    {L"99999999999999999999", false, 0},
    {L"", false, 0},
    {L" ", false, 0},
    {L"-", false, 0},
    {L"abc", false, 0},
    {L"12abc", false, 0},
    {L"42 ", false, 0},
    {L"1.5", false, 0},
    {L"0x10", false, 0},
    {L"$10", false, 0},
};

TEST(IntConv, ReadsDecimalIntegersAndRejectsEverythingElse)
{
    for (const IntCase& C : IntCases) {
        // No row has -777 as its value, nor 31 below, so a rejected text is told apart from one
        // that was read as a number.
        int32_t V = -777;
        EXPECT_EQ(TryStrToInt(C.Text, V), C.Valid) << "text '" << testing::PrintToString(std::wstring(C.Text)) << "'";
        EXPECT_EQ(V, C.Valid ? C.Value : -777) << "a rejected text must leave the value alone";
        EXPECT_EQ(StrToIntDef(C.Text, 31), C.Valid ? C.Value : 31);
    }
}

} // namespace
