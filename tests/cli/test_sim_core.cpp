// SPDX-License-Identifier: MIT
// The small pieces of vostrel-sim's command line whose faults would hide in whole runs: option
// values, traces and input read twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sched.h>
#include <string>
#include <vector>

#include "Engine.h"
#include "Input.h"
#include "MonteCarloJson.h"
#include "Options.h"
#include "Output.h"
#include "Session.h"
#include "TwoPassInput.h"

using namespace vostrel::sim;

namespace {
// Checks parsing, tracing, two-pass reading and the Monte Carlo output against written-out results
// or against a second route to the same answer. Settings go through options and script lines at
// both ends of their ranges and one step beyond. The trace test plays one session, lets the real
// writers and the rebuilding functions here describe the same engine state after each event, and
// compares the whole texts at the end. Input files are changed between or during their two passes,
// and Monte Carlo arguments are parsed back into the configuration they came from.
std::string Json(std::string_view s) {
    std::string out;
    AppendJsonText(out, s);
    return out;
}
// Returns a single field without its comma; CsvFromTexts sets the separators.
std::string Csv(std::string_view s) {
    std::string out;
    AppendCsvField(out, s);
    return out;
}
} // namespace

TEST(OptionValues, RangeAndFormMessages) {
    // Both ends of the range are allowed, so 36 passes with a maximum of 36. Leading zeros are
    // accepted and do not change the value.
    EXPECT_EQ(ParseUnsigned("36", 0, 36, "x"), 36u);
    EXPECT_EQ(ParseUnsigned("007", 0, 36, "x"), 7u);
    // Returns a text in either case, so a value wrongly accepted shows up as "no error" in the
    // comparison.
    auto message = [](std::string_view t) {
        try {
            ParseUnsigned(t, 1, 100, "--start-bet");
        } catch (const UsageError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message("0"), "--start-bet: 0 is out of range (allowed: 1 to 100)");
    // This number has more digits than 64 bits can hold. It must be reported as out of range with
    // its digits as typed, not wrapped round to some value that might be allowed.
    EXPECT_EQ(message("99999999999999999999999"),
              "--start-bet: 99999999999999999999999 is out of range (allowed: 1 to 100)");
    // A sign makes the text no whole number at all, so this is the message about form, not the one
    // about range.
    EXPECT_EQ(message("-3"), "--start-bet: '-3' is not a whole number (allowed: 1 to 100)");
    EXPECT_EQ(message(""), "--start-bet: '' is not a whole number (allowed: 1 to 100)");
    EXPECT_EQ(message("1e3"), "--start-bet: '1e3' is not a whole number (allowed: 1 to 100)");
}

// Options and script lines take every setting over the same range: both ends, nothing beyond.
TEST(OptionValues, SettingsTakeTheGamesRanges) {
    const struct {
        const char* option;
        const char* script;
        vostrel::SettingRange range;
        // A pointer to the member lets one loop read the right field of whatever Settings the
        // option, the script line or the defaults give.
        std::int16_t vostrel::Settings::*field;
    } cases[] = {
        {"--start-bet", "start-bet", vostrel::kStartBetRange, &vostrel::Settings::StartBet},
        {"--max-bet", "max-bet", vostrel::kMaxBetRange, &vostrel::Settings::MaxBet},
        {"--repeats", "repeats", vostrel::kRepeatsRange, &vostrel::Settings::Repeats},
    };
    // argv points into text, which lives until the call returns; the settings are copied out
    // before that. --spins 1 gives the command line a run for the setting to belong to.
    auto fromOption = [](const char* option, int value) {
        const std::string text = std::to_string(value);
        const char* argv[] = {"vostrel-sim", "--spins", "1", option, text.c_str()};
        return ParseOptions(5, argv).settings;
    };
    auto fromScript = [](const char* name, int value) {
        Event e;
        EXPECT_TRUE(ParseScriptLine("set " + std::string(name) + " " + std::to_string(value), e));
        vostrel::Settings s;
        // The maximum bet comes as an event kind of its own, so its value is stored here by hand,
        // while ApplySetting is expected to take the other two. Values out of range have thrown in
        // ParseScriptLine by then, so the narrowing cast loses nothing.
        if (e.kind == EventKind::SetMaxBet) {
            s.MaxBet = static_cast<std::int16_t>(e.value);
        } else {
            EXPECT_TRUE(ApplySetting(e, s));
        }
        return s;
    };
    const std::string help = HelpText();
    const vostrel::Settings defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // The help names the same range and the start value.
        EXPECT_NE(help.find(std::to_string(c.range.min) + ".." + std::to_string(c.range.max) +
                            " (default " + std::to_string(defaults.*c.field) + ")"),
                  std::string::npos);
        for (const int value : {int{c.range.min}, int{c.range.max}}) {
            EXPECT_EQ(fromOption(c.option, value).*c.field, value);
            EXPECT_EQ(fromScript(c.script, value).*c.field, value);
        }
        // The sums are made in int, so one below the minimum and one above the maximum are really
        // outside and cannot wrap round to an allowed value.
        for (const int value : {c.range.min - 1, c.range.max + 1}) {
            EXPECT_THROW(fromOption(c.option, value), UsageError);
            EXPECT_THROW(fromScript(c.script, value), UsageError);
        }
    }
}

namespace {
// What an OutBuffer wrote, read back from a temporary file.
class Capture {
  public:
    Capture() : file_(std::tmpfile()), out_(fileno(file_)) {}
    ~Capture() { std::fclose(file_); }
    OutBuffer& Out() { return out_; }
    std::string Text() {
        // Bytes still held in the buffer are not in the file yet, so they must be flushed before
        // it is read.
        out_.Flush();
        std::string all;
        // The buffer writes through the descriptor under file_, which leaves the shared position
        // at the end; reading has to start over from the front.
        std::rewind(file_);
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) {
            all.append(buf, n);
        }
        return all;
    }

  private:
    // Must stay declared before out_: members are initialised in the order of declaration, and
    // out_ takes its descriptor from this file.
    std::FILE* file_;
    OutBuffer out_;
};
} // namespace

namespace {
using vostrel::Label;

// A displayed text as the JSON trace gives it: a number as this system writes one (no sign but
// a minus, no leading zero) is a JSON number, a text that shows nothing null, any other a text.
std::string JsonValue(const std::string& text) {
    if (text.find_first_not_of(" \t") == std::string::npos) {
        return "null";
    }
    // Static, so the pattern is compiled once and not for each of the many values in each record.
    static const std::regex integer("-?(0|[1-9][0-9]*)");
    // "-830" and "0" stay numbers, while "07" and "+3" miss the pattern and are quoted. "-0" fits
    // the pattern but is not how a number is written here, so it is ruled out separately.
    return std::regex_match(text, integer) && text != "-0" ? text : Json(text);
}

// A trace record built from nothing but the engine's display texts, the way a reader of the
// windows would write it down.
std::string JsonFromTexts(const vostrel::Engine& e, const EventRecord& rec) {
    // Keys and labels are paired by position, so both lists must be in the same order, and keys
    // must have at least as many entries as labels, since the access by index is not checked.
    const auto group = [&](const char* key, std::initializer_list<const char*> keys,
                           std::initializer_list<Label> labels) {
        std::string s = std::string(", \"") + key + "\": {";
        for (std::size_t i = 0; i < labels.size(); ++i) {
            s += i == 0 ? "\"" : ", \"";
            s += keys.begin()[i];
            s += "\": " + JsonValue(e.LabelText(labels.begin()[i]));
        }
        return s + "}";
    };
    // Named variables keep the arrays behind these lists alive for all the calls of group below.
    const auto pairs = {"low_high", "even_odd", "red_black"};
    const auto figures = {"actual_win", "top_win", "bottom", "breakdowns"};
    std::string s = "{\"event\": " + (rec.text ? Json(*rec.text) : "null");
    // Zero is a number of the wheel, so only a negative value means that the event had none.
    s += ", \"number\": " + (rec.number >= 0 ? std::to_string(rec.number) : "null");
    s += ", \"rounds\": " + JsonValue(e.LabelText(Label::rounds));
    s += ", \"status\": " + Json(e.LabelText(Label::status));
    s += group("repetitions", pairs,
               {Label::lowHighRepeats, Label::evenOddRepeats, Label::redBlackRepeats});
    s += group(
        "repetitions_without_zero", pairs,
        {Label::lowHighRepeatsNoZero, Label::evenOddRepeatsNoZero, Label::redBlackRepeatsNoZero});
    s += group("max_repetitions", pairs,
               {Label::maxLowHighRepeats, Label::maxEvenOddRepeats, Label::maxRedBlackRepeats});
    s += group("max_repetitions_without_zero", pairs,
               {Label::maxLowHighRepeatsNoZero, Label::maxEvenOddRepeatsNoZero,
                Label::maxRedBlackRepeatsNoZero});
    s += group("martingale", figures,
               {Label::martingaleActualWin, Label::martingaleTopWin, Label::martingaleBottom,
                Label::martingaleBreakdowns});
    s += group("modified_martingale", figures,
               {Label::modifiedActualWin, Label::modifiedTopWin, Label::modifiedBottom,
                Label::modifiedBreakdowns});
    s += ", \"board\": [";
    for (int r = 0; r < vostrel::Board::kRows; ++r) {
        s += r == 0 ? "[" : ", [";
        for (int c = 0; c < vostrel::Board::kCols; ++c) {
            // A board cell's number is right-aligned with blanks.
            const std::string cell = e.Board().CellText(r, c);
            const std::size_t digits = cell.find_first_not_of(' ');
            // The padding goes, so "  7" becomes the number 7. A blank cell has no digit to start
            // from and substr would throw on npos, so it is passed on whole and becomes null.
            s += (c == 0 ? "" : ", ") +
                 JsonValue(digits == std::string::npos ? cell : cell.substr(digits));
        }
        s += "]";
    }
    s += "], \"counts\": {\"chances\": [";
    for (int cell = 0; cell < vostrel::CountRows::kCells; ++cell) {
        // Cells 0 to 5 are the chances and those from 6 on the numbers. Cell 6 therefore closes
        // the first array and opens the second in place of a comma, and cell 0 has nothing before
        // it.
        s += cell == 6 ? "], \"numbers\": [" : cell == 0 ? "" : ", ";
        s += JsonValue(e.Counts().Text(cell));
    }
    s += "]}, \"highlighted\": ";
    s += e.Highlighted() >= 0 ? std::to_string(e.Highlighted()) : "null";
    // The error key is left out when there is none, unlike the event's text, which is then written
    // as null.
    if (rec.error) {
        s += ", \"error\": " + Json(*rec.error);
    }
    return s + "}\n";
}

// Builds the row in its fixed column order. A missing text, number or error leaves an empty field
// but keeps its comma, so the columns line up in every row. Board cells keep their padding here,
// which the JSON form strips.
std::string CsvFromTexts(const vostrel::Engine& e, const EventRecord& rec) {
    std::string s = rec.text ? Csv(*rec.text) : "";
    s += ',';
    s += (rec.number >= 0 ? std::to_string(rec.number) : "");
    for (Label l : {Label::rounds,
                    Label::status,
                    Label::lowHighRepeats,
                    Label::evenOddRepeats,
                    Label::redBlackRepeats,
                    Label::lowHighRepeatsNoZero,
                    Label::evenOddRepeatsNoZero,
                    Label::redBlackRepeatsNoZero,
                    Label::maxLowHighRepeats,
                    Label::maxEvenOddRepeats,
                    Label::maxRedBlackRepeats,
                    Label::maxLowHighRepeatsNoZero,
                    Label::maxEvenOddRepeatsNoZero,
                    Label::maxRedBlackRepeatsNoZero,
                    Label::martingaleActualWin,
                    Label::martingaleTopWin,
                    Label::martingaleBottom,
                    Label::martingaleBreakdowns,
                    Label::modifiedActualWin,
                    Label::modifiedTopWin,
                    Label::modifiedBottom,
                    Label::modifiedBreakdowns}) {
        s += ',';
        s += Csv(e.LabelText(l));
    }
    for (int r = 0; r < vostrel::Board::kRows; ++r) {
        for (int c = 0; c < vostrel::Board::kCols; ++c) {
            s += ',';
            s += Csv(e.Board().CellText(r, c));
        }
    }
    for (int cell = 0; cell < vostrel::CountRows::kCells; ++cell) {
        s += ',';
        s += Csv(e.Counts().Text(cell));
    }
    s += ',';
    s += (e.Highlighted() >= 0 ? std::to_string(e.Highlighted()) : "");
    s += ',';
    s += (rec.error ? Csv(*rec.error) : "");
    return s + "\r\n";
}
} // namespace

// Every trace line holds the texts the windows show, over a run that passes the board's wrap,
// counts that gain a digit, steps back and forward, a reset, a changed maximum, count texts
// that make spins fail, and integers written back as texts.
TEST(Trace, LinesHoldTheDisplayedTexts) {
    Session session(vostrel::Settings{}, 11);
    Capture json, rows;
    std::string expectedJson, expectedRows;
    std::uint64_t errors = 0;
    // Plays one event and records it four ways, by the two writers and the two rebuilding
    // functions. All four run after Play and before the next event, so they see the same engine
    // state, also when the event failed.
    auto play = [&](EventKind kind, std::int32_t value, const std::string& text) {
        Event e;
        e.kind = kind;
        e.value = value;
        e.text = text;
        const std::optional<std::string> error = session.Play(e);
        errors += error ? 1 : 0;
        EventRecord rec;
        rec.text = e.text;
        // A given number is the event's own value, a drawn one is known only from the engine after
        // the spin, and other events have none, marked by -1.
        rec.number = kind == EventKind::SpinNumber ? value
                     : kind == EventKind::SpinDrawn
                         ? static_cast<int>(session.GetEngine().State().CurrentNumber)
                         : -1;
        if (error) {
            rec.error = *error;
        }
        AppendTraceJson(json.Out(), session.GetEngine(), rec);
        expectedJson += JsonFromTexts(session.GetEngine(), rec);
        AppendCsvRow(rows.Out(), session.GetEngine(), rec);
        expectedRows += CsvFromTexts(session.GetEngine(), rec);
    };
    for (int i = 0; i < 3000; ++i) {
        play(EventKind::SpinDrawn, 0, "spin");
        // At i = 5, 102, 199 and so on, three steps back and one forward leave the game two steps
        // behind, so the next spin plays on from an earlier state.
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
    // The first line is no number and the second is empty, so the spins that follow have counts
    // they cannot add to.
    engine.SetCountRowText(vostrel::CountGrid::Chances, "x\r\n\r\n 3\r\n");
    play(EventKind::SpinNumber, 12, "spin 12");
    play(EventKind::SpinDrawn, 0, "spin");
    // Six plain numbers make the row readable again, and the spins after it show that records go
    // on correctly once errors have occurred.
    engine.SetCountRowText(vostrel::CountGrid::Chances, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    for (int i = 0; i < 30; ++i) {
        play(EventKind::SpinDrawn, 0, "spin");
    }
    const std::string jsonText = json.Text();
    // Without a failed spin the error fields would never have been compared.
    EXPECT_GT(errors, 0u);
    // Two texts that were both empty or cut short would be equal as well. More than 3000 records
    // at about 1000 bytes each rule that out.
    EXPECT_GT(jsonText.size(), 3000u * 1000u);
    EXPECT_EQ(jsonText, expectedJson);
    EXPECT_EQ(rows.Text(), expectedRows);
}

// A file is played only as it was checked: a change between the two passes stops the run
// before anything is played, and the second pass reads no byte beyond the checked ones.
TEST(TwoPassInput, AFileThatChangesBetweenCheckAndPlayIsRefused) {
    // mkstemp writes the name it chose over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/vostrel-two-pass-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    // The descriptor stays open with its position at the end, so each call adds to what is there.
    // The ASSERT leaves only this lambda, not the test.
    auto append = [&](const std::string& text) {
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    // Get gives a negative value at the end of the input, so c has to be tested as an int before
    // it becomes a char.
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
        // Here the file grows after Second has returned its reader, which is the allowed case: 6
        // bytes were checked and 6 are played, though the file by then holds 12.
        ByteReader second = input.Second(first);
        append("4 5 6\n"); // grows while it is played: the new bytes are not read
        EXPECT_EQ(drain(second), "1 2 3\n");
    }
    {
        TwoPassInput input(name, "list");
        ByteReader first = input.First();
        drain(first);
        // Now the file grows after the check and before Second is called, so Second itself must
        // throw and no reader for playing is ever handed out.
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

// A pipe is kept in a temporary file while it is checked, up to a bound: an input of exactly
// the bound plays, one byte more is refused while it is checked, before anything is played.
TEST(TwoPassInput, APipeIsKeptOnlyUpToItsBound) {
    const std::string list = "1 2 3 4 5 6 7\n"; // 14 bytes
    // The list has 7 digits, 6 blanks and a newline, 14 bytes, so the bounds tried are 14, which
    // it just fits, and 13, which it passes by one.
    for (const std::uint64_t bound : {list.size(), list.size() - 1}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // So few bytes fit into the pipe's own buffer, so the write does not wait for a reader.
        // The write end is closed next, or the reading would never meet the end of the input.
        ASSERT_EQ(::write(fds[1], list.data(), list.size()), static_cast<ssize_t>(list.size()));
        ::close(fds[1]);
        // Declared outside the try so that after a refusal they still show whether anything had
        // been read for playing.
        std::string read, error;
        try {
            // The path under /proc/self/fd opens the read end by name, as a shell's /dev/stdin
            // would.
            TwoPassInput input("/proc/self/fd/" + std::to_string(fds[0]), "list", bound);
            ByteReader first = input.First();
            // The first pass has to run to its end, because it is what counts the bytes against
            // the bound and keeps them for the second.
            while (first.Get() >= 0) {
            }
            ByteReader second = input.Second(first);
            for (int c = second.Get(); c >= 0; c = second.Get()) {
                read += static_cast<char>(c);
            }
        } catch (const UsageError& e) {
            error = e.what();
        }
        ::close(fds[0]);
        if (bound == list.size()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(read, list);
        } else {
            EXPECT_EQ(error, "list is longer than 13 bytes, more than is kept to be checked before "
                             "it is played; give a longer input as a regular file, which is read "
                             "twice instead");
            EXPECT_EQ(read, "");
        }
    }
}

// --- The CPU quota of a cgroup, read from a tree made like /sys/fs/cgroup ------------------

TEST(MonteCarloJson, OneGameHasNullIntervals) {
    MonteCarloConfig one;
    // The spread between games cannot be estimated from a single one, so the intervals have to be
    // null, not zero or a NaN, which JSON cannot hold.
    one.games = 1;
    one.spinsPerGame = 2000;
    one.seed = 8;
    const MonteCarloResult r1 = RunMonteCarlo(one);
    std::string json;
    AppendMonteCarloJson(json, one, r1);
    for (const char* key : {"mean_ci95_low", "mean_ci95_high", "breakdowns_per_1000_spins_ci95_low",
                            "breakdowns_per_1000_spins_ci95_high"}) {
        EXPECT_NE(json.find(std::string("\"") + key + "\": null"), std::string::npos) << key;
    }
}

TEST(MonteCarloArguments, ParseBackToTheSameRun) {
    // What the Study window copies plays the same run: every setting, limit and seed comes back,
    // and --yes is there exactly when the run needs it.
    struct Case {
        std::uint64_t games, spins, seed;
        std::int16_t start, max, repeats;
        bool lowHigh, evenOdd, redBlack;
        std::int64_t bankroll, target;
        bool yes;
    };
    // The rows reach the ends of things: the largest 64-bit seed, a seed of 0, all chances off,
    // each limit without the other. The last two meet the bound for --yes: 1000 games of
    // 1,000,000,000 spins are 10^12 and run without it, while one more spin a game makes
    // 1,000,000,001,000 and needs it.
    const Case cases[] = {
        {1, 1, 0, 1, 2, 1, false, false, false, 0, 0, false},
        {10000, 300, 18446744073709551615u, 10, 320, 3, true, true, true, 2000, 0, false},
        {7, 1000, 42, 100, 32760, 20, false, true, false, 0, 150, false},
        {100000000, 2147483647, 5, 5, 640, 4, true, false, true, 1000000000000, 1, true},
        {1000, 1000000000, 5, 5, 640, 4, true, false, true, 0, 0, false},
        {1000, 1000000001, 5, 5, 640, 4, true, false, true, 0, 0, true},
    };
    for (const Case& c : cases) {
        MonteCarloConfig cfg;
        cfg.games = c.games;
        cfg.spinsPerGame = c.spins;
        cfg.seed = c.seed;
        cfg.settings.StartBet = c.start;
        cfg.settings.MaxBet = c.max;
        cfg.settings.Repeats = c.repeats;
        cfg.settings.LowHigh = c.lowHigh;
        cfg.settings.EvenOdd = c.evenOdd;
        cfg.settings.RedBlack = c.redBlack;
        cfg.limits = {c.bankroll, c.target};
        // The arguments come without the program's name, which argv adds below. args must outlive
        // argv, which points into its strings.
        std::vector<std::string> args = MonteCarloArguments(cfg);
        const std::string line = CommandLineText(args);
        std::vector<const char*> argv = {"vostrel-sim"};
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
        }
        const Options o = ParseOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(o.mode, Mode::MonteCarlo) << line;
        EXPECT_EQ(o.games, c.games) << line;
        EXPECT_EQ(o.spins, c.spins) << line;
        // Equal seeds alone would not prove that the option was there, so the flag is checked as
        // well.
        EXPECT_TRUE(o.seedGiven) << line;
        EXPECT_EQ(o.seed, c.seed) << line;
        EXPECT_EQ(o.settings, cfg.settings) << line;
        EXPECT_EQ(o.limits, cfg.limits) << line;
        EXPECT_EQ(o.yes, c.yes) << line;
        EXPECT_EQ(line.rfind("vostrel-sim --games ", 0), 0u) << line;
    }
}
