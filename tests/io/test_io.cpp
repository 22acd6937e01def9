// SPDX-License-Identifier: MIT
// The text forms every output writes: JSON texts of any bytes and CSV fields.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Output.h"

using namespace vostrel::sim;

namespace {
std::string Json(std::string_view s) {
    std::string out;
    AppendJsonText(out, s);
    return out;
}
std::string Csv(std::string_view s) {
    std::string out;
    AppendCsvField(out, s);
    return out;
}
} // namespace

TEST(JsonText, EscapesValidUtf8AndWritesOtherBytesAsHex) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain 7", "\"plain 7\""},
        {"", "\"\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\t\n\r\b\f", "\"\\t\\n\\r\\b\\f\""},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        {"\xc3\xbf", "\"\xc3\xbf\""},                 // the character U+00FF stays
        {"\xe2\x82\xac", "\"\xe2\x82\xac\""},         // € stays
        {"\xf0\x9f\x8e\xb2", "\"\xf0\x9f\x8e\xb2\""}, // four bytes stay
        {"\xff", "{\"hex\": \"ff\"}"},                // the byte 0xFF, never UTF-8
        {"/t/\xff.rdat", "{\"hex\": \"2f742fff2e72646174\"}"},
        {"\xc3", "{\"hex\": \"c3\"}"},                     // cut sequence
        {"\xc3(", "{\"hex\": \"c328\"}"},                  // bad continuation
        {"\xc0\xaf", "{\"hex\": \"c0af\"}"},               // overlong
        {"\xed\xa0\x80", "{\"hex\": \"eda080\"}"},         // surrogate
        {"\xf4\x90\x80\x80", "{\"hex\": \"f4908080\"}"},   // above U+10FFFF
        {"\xe9t\xe9 \"\n", "{\"hex\": \"e974e920220a\"}"}, // Latin-1 text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Json(c.in), c.out) << Printable(c.in);
    }
}

TEST(CsvField, QuotesOnlyWhatSpreadsheetsWouldMisread) {
    EXPECT_EQ(Csv("17"), "17");
    EXPECT_EQ(Csv(""), "");
    EXPECT_EQ(Csv("  7"), "\"  7\"");
    EXPECT_EQ(Csv(" "), "\" \"");
    EXPECT_EQ(Csv("a,b"), "\"a,b\"");
    EXPECT_EQ(Csv("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(Csv("two\nlines"), "\"two\nlines\"");
}
