// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>

#include "Errors.h"
#include "QtConvert.h"

// Checks the conversions between QString, integers and UTF-8 std::string. Text goes through a
// throwing and an optional-returning parser, which have to agree on what they accept; integers are
// written plain and with thousands separators; and strings go to UTF-8 and back.
TEST(QtConvert, AcceptsOptionallySignedDecimalsWithBlanks) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"12", 12},
                 {"-5", -5},
                 {" 7 ", 7},
                 {"+3", 3},
                 {"2147483647", INT32_MAX},
                 {"-2147483648", INT32_MIN}};
    for (const auto& c : cases) {
        EXPECT_EQ(QStrToInt(QString::fromLatin1(c.text)), c.value) << c.text;
        // An empty optional does not equal a value, so a refusal fails here too.
        EXPECT_EQ(TryQStrToInt(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(QtConvert, RejectsWithTheExactMessage) {
    // Non-ASCII text comes back in the message unchanged.
    for (const QString& text :
         {QString(), QStringLiteral("abc"), QStringLiteral("1,000"), QStringLiteral("2147483648"),
          QStringLiteral("-2147483649"), QStringLiteral("12 3"),
          QString::fromUtf8("\xd9\xa1\xd9\xa2"), QString::fromUtf8("5\xc2\xa0")}) {
        // Both parsers have to refuse the same text. 2147483648 and -2147483649 lie just one
        // outside the 32-bit range.
        EXPECT_FALSE(TryQStrToInt(text).has_value()) << text.toStdString();
        try {
            QStrToInt(text);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << "accepted '" << text.toStdString() << "'";
        } catch (const vostrel::ConversionError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
        }
    }
}

TEST(QtConvert, IntToTextPlainAndWithThousands) {
    // The sign does not count as a digit: -999 stays ungrouped and -1000 gets its comma. INT64_MIN
    // has no positive counterpart in 64 bits, so it catches code that simply negates first.
    const struct {
        std::int64_t value;
        const char* plain;
        const char* grouped;
    } cases[] = {{0, "0", "0"},
                 {999, "999", "999"},
                 {1000, "1000", "1,000"},
                 {32760, "32760", "32,760"},
                 {-1000, "-1000", "-1,000"},
                 {-999, "-999", "-999"},
                 {1234567, "1234567", "1,234,567"},
                 {INT64_MIN, "-9223372036854775808", "-9,223,372,036,854,775,808"}};
    for (const auto& c : cases) {
        EXPECT_EQ(IntToQStr(c.value), QString::fromLatin1(c.plain));
        EXPECT_EQ(IntToQStrThousands(c.value), QString::fromLatin1(c.grouped));
    }
}

TEST(QtConvert, Utf8RoundTrip) {
    // The literal is split because 'c' is a hex digit and would be read as part of the escape
    // before it.
    const QString text = QString::fromUtf8("Gl\xc3\xbc"
                                           "ck");
    EXPECT_EQ(ToStd(text), std::string("Gl\xc3\xbc"
                                       "ck"));
    EXPECT_EQ(FromStd(ToStd(text)), text);
}
