// The small pieces of vostrel-sim's machinery whose faults would hide in whole runs: JSON text
// escaping, percentiles, and the bucketing of a long game for its picture.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Input.h"
#include "MonteCarlo.h"
#include "Output.h"
#include "Session.h"
#include "TwoPassInput.h"

using namespace vostrel::sim;

namespace {
std::string Json(std::string_view s) {
    std::string out;
    AppendJsonString(out, s);
    return out;
}
std::string Csv(std::string_view s) {
    std::string out;
    AppendCsvField(out, s);
    return out;
}
} // namespace

TEST(JsonString, EscapesAndKeepsValidUtf8Only) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain 7", "\"plain 7\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\t\n\r\b\f", "\"\\t\\n\\r\\b\\f\""},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        {"\xc3\xa9", "\"\xc3\xa9\""},                             // é stays
        {"\xe2\x82\xac", "\"\xe2\x82\xac\""},                     // € stays
        {"\xf0\x9f\x8e\xb2", "\"\xf0\x9f\x8e\xb2\""},             // four bytes stay
        {"\xff", "\"\\u00ff\""},                                  // never UTF-8
        {"\xc3", "\"\\u00c3\""},                                  // cut sequence
        {"\xc3(", "\"\\u00c3(\""},                                // bad continuation
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},                       // overlong
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},            // surrogate
        {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""}, // above U+10FFFF
        {"\xe9t\xe9", "\"\\u00e9t\\u00e9\""},                     // Latin-1 text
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

TEST(Percentiles, NearestRank) {
    const std::vector<std::int64_t> v = {-5, 1, 2, 3, 4, 5, 6, 7, 8, 100};
    EXPECT_EQ(NearestRank(v, 5), -5);   // rank ceil(0.5) = 1
    EXPECT_EQ(NearestRank(v, 10), -5);  // rank 1
    EXPECT_EQ(NearestRank(v, 11), 1);   // rank 2
    EXPECT_EQ(NearestRank(v, 50), 4);   // rank 5
    EXPECT_EQ(NearestRank(v, 95), 100); // rank 10
    EXPECT_EQ(NearestRank({42}, 5), 42);
    EXPECT_EQ(NearestRank({42}, 95), 42);
}

TEST(MonteCarlo, MedianAndMeanOfAnEvenCount) {
    MonteCarloConfig cfg;
    cfg.games = 4;
    cfg.spinsPerGame = 300;
    cfg.seed = 11;
    const MonteCarloResult r = RunMonteCarlo(cfg);
    const auto& f = r.finalMartingale;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_DOUBLE_EQ(r.martingale.median, (static_cast<double>(f[1]) + f[2]) / 2);
    EXPECT_DOUBLE_EQ(r.martingale.mean, (static_cast<double>(f[0]) + f[1] + f[2] + f[3]) / 4);
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
}

TEST(GameSeeds, DifferPerGameAndFollowFromSeedAndIndexOnly) {
    EXPECT_EQ(GameSeed(5, 3), GameSeed(5, 3));
    EXPECT_NE(GameSeed(5, 3), GameSeed(5, 4));
    EXPECT_NE(GameSeed(5, 3), GameSeed(6, 3));
    // S + i alone would make game 1 of seed 5 the same as game 0 of seed 6.
    EXPECT_NE(GameSeed(5, 1), GameSeed(6, 0));
}

TEST(SeriesRecorder, KeepsExtremesWhenBucketsMerge) {
    SeriesRecorder s(4);
    for (int i = 0; i < 100; ++i) {
        const std::int64_t v = i == 37 ? -1000 : i == 71 ? 900 : i;
        s.Add(v, -v, i == 55);
    }
    const auto b = s.Buckets();
    ASSERT_LE(b.size(), 9u);
    ASSERT_GE(b.size(), 4u);
    std::int64_t lo = 0, hi = 0;
    int breakdowns = 0;
    std::uint64_t expectedFirst = 0;
    for (const auto& k : b) {
        EXPECT_EQ(k.first, expectedFirst);
        expectedFirst = k.first + (b[1].first - b[0].first);
        lo = std::min(lo, k.minD);
        hi = std::max(hi, k.maxD);
        EXPECT_EQ(k.minR, -k.maxD);
        breakdowns += k.breakdown ? 1 : 0;
    }
    EXPECT_EQ(lo, -1000);
    EXPECT_EQ(hi, 900);
    EXPECT_EQ(breakdowns, 1);
    EXPECT_EQ(b.back().lastD, 99);
    EXPECT_EQ(s.Count(), 100u);
}

TEST(OptionValues, RangeAndFormMessages) {
    EXPECT_EQ(ParseUnsigned("36", 0, 36, "x"), 36u);
    EXPECT_EQ(ParseUnsigned("007", 0, 36, "x"), 7u);
    auto message = [](std::string_view t) {
        try {
            ParseUnsigned(t, 1, 100, "--start-bet");
        } catch (const UsageError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message("0"), "--start-bet: 0 is out of range (allowed: 1 to 100)");
    EXPECT_EQ(message("99999999999999999999999"),
              "--start-bet: 99999999999999999999999 is out of range (allowed: 1 to 100)");
    EXPECT_EQ(message("-3"), "--start-bet: '-3' is not a whole number (allowed: 1 to 100)");
    EXPECT_EQ(message(""), "--start-bet: '' is not a whole number (allowed: 1 to 100)");
    EXPECT_EQ(message("1e3"), "--start-bet: '1e3' is not a whole number (allowed: 1 to 100)");
}

namespace {
// What an OutBuffer wrote, read back from a temporary file.
class Capture {
  public:
    Capture() : file_(std::tmpfile()), out_(fileno(file_)) {}
    ~Capture() { std::fclose(file_); }
    OutBuffer& Out() { return out_; }
    std::string Text() {
        out_.Flush();
        std::string all;
        std::rewind(file_);
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) {
            all.append(buf, n);
        }
        return all;
    }

  private:
    std::FILE* file_;
    OutBuffer out_;
};
} // namespace

// A writer kept over a run rewrites only what changed since its last line; every line must still
// be the one a writer without memory writes. The run passes the board's and the buffers' wraps,
// counts that gain a digit, steps back and forward, a reset, a changed maximum, count texts that
// make spins fail, and integers written back as texts.
TEST(TraceWriter, KeptLinesEqualLinesWrittenAfresh) {
    Session session(vostrel::Settings{}, 11);
    TraceWriter keptJson, keptCsv;
    Capture kept, fresh, keptRows, freshRows;
    std::uint64_t errors = 0;
    auto play = [&](EventKind kind, std::int32_t value, const std::string& text) {
        Event e;
        e.kind = kind;
        e.value = value;
        e.text = text;
        const std::optional<std::string> error = session.Play(e);
        errors += error ? 1 : 0;
        EventRecord rec;
        rec.text = e.text;
        rec.number = kind == EventKind::SpinNumber ? value
                     : kind == EventKind::SpinDrawn
                         ? static_cast<int>(session.GetEngine().State().CurrentNumber)
                         : -1;
        if (error) {
            rec.error = *error;
        }
        keptJson.Json(kept.Out(), session.GetEngine(), rec);
        AppendTraceJson(fresh.Out(), session.GetEngine(), rec);
        keptCsv.CsvRow(keptRows.Out(), session.GetEngine(), rec);
        AppendCsvRow(freshRows.Out(), session.GetEngine(), rec);
    };
    for (int i = 0; i < 3000; ++i) {
        play(EventKind::SpinDrawn, 0, "spin");
        if (i % 97 == 5) {
            for (int k = 0; k < 3; ++k) {
                play(EventKind::Back, 0, "back");
            }
            play(EventKind::Forward, 0, "forward");
        }
        if (i == 700) {
            play(EventKind::SetMaxBet, 40, "set max-bet 40");
        }
        if (i == 1500) {
            play(EventKind::Reset, 0, "reset");
        }
    }
    for (int i = 0; i < 120; ++i) {
        play(EventKind::SpinNumber, 5, "spin 5"); // 9 -> 10 -> 99 -> 100
    }
    vostrel::Engine& engine = session.GetEngine();
    engine.SetCountRowText(vostrel::CountGrid::Chances, "x\r\n\r\n 3\r\n");
    play(EventKind::SpinNumber, 12, "spin 12");
    play(EventKind::SpinDrawn, 0, "spin");
    engine.SetCountRowText(vostrel::CountGrid::Chances, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    for (int i = 0; i < 30; ++i) {
        play(EventKind::SpinDrawn, 0, "spin");
    }
    const std::string keptText = kept.Text();
    EXPECT_GT(errors, 0u);
    EXPECT_GT(keptText.size(), 3000u * 1000u);
    EXPECT_EQ(keptText, fresh.Text());
    EXPECT_EQ(keptRows.Text(), freshRows.Text());
}

// A file is played only as it was checked: a change between the two passes stops the run
// before anything is played, and the second pass reads no byte beyond the checked ones.
TEST(TwoPassInput, AFileThatChangesBetweenCheckAndPlayIsRefused) {
    char name[] = "/tmp/vostrel-two-pass-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    auto append = [&](const std::string& text) {
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    auto drain = [](ByteReader& r) {
        std::string all;
        for (int c = r.Get(); c >= 0; c = r.Get()) {
            all += static_cast<char>(c);
        }
        return all;
    };
    append("1 2 3\n");
    {
        TwoPassInput input(name, "list");
        ByteReader first = input.First();
        EXPECT_EQ(drain(first), "1 2 3\n");
        ByteReader second = input.Second(first);
        append("4 5 6\n"); // grows while it is played: the new bytes are not read
        EXPECT_EQ(drain(second), "1 2 3\n");
    }
    {
        TwoPassInput input(name, "list");
        ByteReader first = input.First();
        drain(first);
        append("7\n");
        try {
            input.Second(first);
            ADD_FAILURE() << "a grown file was played";
        } catch (const UsageError& e) {
            EXPECT_STREQ(e.what(), "list changed while it was being checked; nothing was played");
        }
    }
    ::close(fd);
    ::unlink(name);
}
