// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>

#include "Convert.h"
#include "Errors.h"

using namespace vostrel;

// Checks the conversions between numbers and text and the wording of the errors shown to the user.
// Most tests walk a table of inputs and expected results, with the input added to the failure
// message. The tables lean towards the ends of the integer ranges and towards text that is almost
// valid.
TEST(Convert, StrToIntAcceptsSignedDecimals) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"0", 0},
                 {"12", 12},
                 {"-5", -5},
                 {"+3", 3},
                 {" 7", 7},
                 {"7 ", 7},
                 {"007", 7},
                 {"2147483647", INT32_MAX},
                 {"-2147483648", INT32_MIN}};
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    }
}

TEST(Convert, StrToIntRejectsWithTheRuntimeMessage) {
    // The two ten-digit values lie one step outside the 32-bit range. Blanks around a number are
    // accepted, but one inside it, as in "1 2", is not.
    for (const char* text : {"", " ", "abc", "1,000", "12a", "2147483648", "-2147483649",
                             "99999999999999999999", "-", "+", "1 2", "0x10"}) {
        // The message has to quote the input unchanged, which a check of the exception type alone
        // would miss.
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + text + "' is not a valid integer value");
        }
    }
}

TEST(Convert, IntToStrIsPlainDecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-610), "-610");
    EXPECT_EQ(IntToStr(32760), "32760");
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
}

// The sign does not count as a digit, so -999 gets no comma. INT64_MIN has no positive counterpart
// in 64 bits, so negating it first would overflow.
TEST(Convert, IntToStrGroupedPutsCommasBetweenThrees) {
    const struct {
        std::int64_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {-999, "-999"},
                 {-100000, "-100,000"},
                 {1234567, "1,234,567"},
                 {INT64_MAX, "9,223,372,036,854,775,807"},
                 {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (const auto& c : cases) {
        EXPECT_EQ(IntToStrGrouped(c.value), c.text) << c.value;
    }
}

TEST(Convert, ErrorBoxTextEndsInOneFullStop) {
    const struct {
        const char* message;
        const char* text;
    } cases[] = {{"'x' is not a valid integer value", "'x' is not a valid integer value."},
                 {"Already ends.", "Already ends."},
                 {"Ellipsis...", "Ellipsis..."},
                 {"Ends in a blank ", "Ends in a blank ."},
                 {".", "."},
                 {"", "."}};
    // A stop is added unless the last character is one already. A trailing blank is not trimmed,
    // and an empty message becomes a lone stop.
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorBoxText(c.message), c.text) << c.message;
    }
}

TEST(Convert, FileErrorMessagesByCode) {
    EXPECT_STREQ(FileError(2).what(), "File not found");
    EXPECT_STREQ(FileError(3).what(), "Invalid filename");
    EXPECT_STREQ(FileError(4).what(), "Too many open files");
    EXPECT_STREQ(FileError(5).what(), "File access denied");
    EXPECT_STREQ(FileError(100).what(), "Read beyond end of file");
    EXPECT_STREQ(FileError(101).what(), "Disk full");
    // A code without a text of its own falls back to its number.
    EXPECT_STREQ(FileError(32).what(), "I/O error 32");
}
