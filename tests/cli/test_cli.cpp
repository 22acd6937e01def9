// SPDX-License-Identifier: MIT
// vostrel-sim run as a process: exit status, messages, whole trace lines of a short script,
// the same seed giving the same result on any number of threads, pictures and bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <regex>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CliProcess.h"

namespace {

using namespace clitest;

using Cli = CliFolder;

// --- An expected trace line, written out independently of the tool's own writer. ---
struct Expect {
    // Line puts this between quotes as it stands, without escaping, so a test has to give text
    // that is already valid inside a JSON string. The paths used by the script test qualify as
    // long as the folder's name holds no quote or backslash.
    std::string event;
    // A negative value stands for null in Line, which is what events such as set, back and load
    // carry. Zero cannot be the mark, because 0 is a number of the wheel and has to come out as 0.
    int number = -1;
    // The defaults describe a game in which nothing has been played, so the first expected line of
    // a script needs just its event. Rounds is text because Line passes it through V, which turns
    // "0" into the bare JSON number 0; the status goes through Q and stays a string.
    std::string rounds = "0", status = "Out of Play";
    // Each of these groups holds three texts in the order low_high, even_odd, red_black. Obj
    // matches them to the keys by index alone, so swapping two entries swaps two figures without
    // any complaint from the helper.
    std::vector<std::string> reps{"0", "0", "0"}, reps2{"0", "0", "0"}, max{"0", "0", "0"},
        max2{"0", "0", "0"};
    // Four texts in the order actual_win, top_win, bottom, breakdowns, again matched by index in
    // Obj. A list of {"-10", "0", "-10", "0"} therefore reads: 10 chips down now, never ahead,
    // lowest point -10, no breakdown.
    std::vector<std::string> mart{"0", "0", "0", "0"}, mod{"0", "0", "0", "0"};
    // A row given here must have three cells, since Line reads columns 0 to 2 without a check. The
    // columns are black, zero and red, as the expected rows for 20, 0 and 7 in the tests below
    // show.
    std::vector<std::vector<std::string>> board; // rows from the top; the rest as `rest`
    // An empty text and a text of blanks both become null in V. The JSON line is therefore the
    // same for either, whatever the display itself holds.
    std::string rest = "";                       // text of every other board cell
    // The order is red, black, even, odd, low, high. One spin of 7, which is red, odd and low,
    // gives {"1", "0", "0", "1", "1", "0"}.
    std::vector<std::string> chances{"0", "0", "0", "0", "0", "0"};
    // Line looks each number from 0 to 36 up in this list and takes numbersRest when it finds
    // none. The order of the pairs does not matter; if a number stood here twice, the later pair
    // would win.
    std::vector<std::pair<int, std::string>> numbers; // numbers whose count is not "0"
    std::string numbersRest = "0";
    // Negative means that no number is highlighted and gives null, as after a reset. It is kept
    // apart from number because set and load carry no number of their own while the last spin
    // stays highlighted.
    int highlighted = -1;
    std::string error; // JSON-escaped already; empty for none
};

// Nothing is escaped here, so this fits keys and texts without quotes, backslashes or control
// characters. The tests on awkward texts write their expected JSON by hand instead of going
// through Q.
std::string Q(const std::string& s) {
    return "\"" + s + "\"";
}

// A display's text in a JSON trace: blanks before a board's number dropped, a number as a JSON
// number, nothing shown as null.
std::string V(const std::string& text) {
    // Three cases follow from this search. For "  7" it gives 2 and the text becomes 7; for "" and
    // "   " it finds nothing and the result is null; for "1,5" it gives 0, the pattern for whole
    // numbers fails and the text is quoted.
    const std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) {
        return "null";
    }
    const std::string t = text.substr(at);
    // Blanks are dropped for a number alone: the pattern is tried on the trimmed text, but a text
    // that is no number is quoted from the untrimmed one. The match has to cover the whole of t,
    // so "7a" stays a string.
    return std::regex_match(t, std::regex("-?[0-9]+")) ? t : Q(text);
}

// Builds one flat object with the separators the trace uses: keys {"a", "b"} with values {"1", ""}
// give {"a": 1, "b": null}. Values must be at least as long as keys, because the loop runs over
// the keys and indexes the values unchecked.
std::string Obj(const std::vector<std::string>& keys, const std::vector<std::string>& values) {
    std::string o = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        o += (i ? ", " : "") + Q(keys[i]) + ": " + V(values[i]);
    }
    return o + "}";
}

// The tests compare the result with a whole trace line, so the order of the members, each blank
// and each separator are part of the expectation. Adding or moving a member in the tool's trace
// means changing this function as well, and that is the intended alarm.
std::string Line(const Expect& e) {
    const std::vector<std::string> pairs = {"low_high", "even_odd", "red_black"};
    const std::vector<std::string> figs = {"actual_win", "top_win", "bottom", "breakdowns"};
    // Number is written as null or as bare digits from the int, rounds goes through V, and the
    // status is quoted outright. The status could not go through V, which would turn an empty one
    // into null.
    std::string s = "{\"event\": " + Q(e.event) +
                    ", \"number\": " + (e.number < 0 ? "null" : std::to_string(e.number)) +
                    ", \"rounds\": " + V(e.rounds) + ", \"status\": " + Q(e.status);
    s += ", \"repetitions\": " + Obj(pairs, e.reps);
    s += ", \"repetitions_without_zero\": " + Obj(pairs, e.reps2);
    s += ", \"max_repetitions\": " + Obj(pairs, e.max);
    s += ", \"max_repetitions_without_zero\": " + Obj(pairs, e.max2);
    s += ", \"martingale\": " + Obj(figs, e.mart);
    s += ", \"modified_martingale\": " + Obj(figs, e.mod);
    s += ", \"board\": [";
    // The board has 21 rows of three columns whatever was played, which makes the 63 board columns
    // that the CSV test counts too. Row 0 is the newest spin.
    for (int r = 0; r < 21; ++r) {
        s += r ? ", [" : "[";
        for (int c = 0; c < 3; ++c) {
            // With two rows given, r = 0 and r = 1 read the board and r = 2 to 20 take rest for
            // all three cells. The cast avoids comparing a signed row with an unsigned size.
            const std::string cell = r < static_cast<int>(e.board.size()) ? e.board[r][c] : e.rest;
            s += (c ? ", " : "") + V(cell);
        }
        s += "]";
    }
    s += "], \"counts\": {\"chances\": [";
    for (int i = 0; i < 6; ++i) {
        s += (i ? ", " : "") + V(e.chances[i]);
    }
    s += "], \"numbers\": [";
    // All 37 numbers are written, position n standing for number n. With numbers = {{7, "1"}} the
    // array is seven zeros, a 1, then 29 zeros.
    for (int n = 0; n < 37; ++n) {
        std::string v = e.numbersRest;
        for (const auto& [k, t] : e.numbers) {
            if (k == n) {
                v = t;
            }
        }
        s += (n ? ", " : "") + V(v);
    }
    s += "]}, \"highlighted\": " + (e.highlighted < 0 ? "null" : std::to_string(e.highlighted));
    // The error is the last member and is left out altogether when there is none; it is not
    // written as null. Tests can therefore tell a failed event by searching a line for the key
    // alone.
    if (!e.error.empty()) {
        s += ", \"error\": " + Q(e.error);
    }
    return s + "}";
}

// --- Usage ---------------------------------------------------------------------------------

TEST_F(Cli, HelpAndVersionSucceed) {
    const Result help = Run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: vostrel-sim"), std::string::npos);
    EXPECT_NE(help.out.find("--games M --spins N"), std::string::npos);
    EXPECT_EQ(help.err, "");
    // Every line fits a terminal of 80 columns (the text is ASCII: a byte is a column).
    for (const std::string& line : Lines(help.out)) {
        // The limit is 79 and not 80, so a line of the help leaves the last column of such a
        // terminal free.
        EXPECT_LE(line.size(), 79u) << line;
        // Accepts the bytes 0x20 to 0x7E, so a tab or a stray carriage return fails too. A byte of
        // 0x80 or more fails whether char is signed or not: as a negative value it misses the
        // lower bound, as a positive one the upper.
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
            return c >= 0x20 && c < 0x7F;
        })) << line;
    }
    const Result version = Run({"--version"});
    EXPECT_EQ(version.code, 0);
    // regex_match has to consume the whole output, so any text before the name or after the
    // newline fails. The pattern leaves the digits open, which keeps the test valid when the
    // version number changes.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("vostrel-sim [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
}

// Each case must end with status 2, an empty standard output and exactly one line on standard
// error. The values out of range sit just past a limit where possible: 101 against a highest start
// bet of 100, 1 against a lowest maximum of 2. Changing a limit or a wording in the tool means
// changing the matching message here.
TEST_F(Cli, BadUsageGivesOneMessageAndStatus2) {
    struct Case {
        std::vector<std::string> args;
        // The message stands without the leading "vostrel-sim: " and the closing newline, which
        // the loop adds. The comparison is for equality, so a second message or a usage text
        // printed after it would fail the case.
        std::string message;
    } cases[] = {
        {{}, "no mode given: use --numbers, --spins, --script or --games (see --help)"},
        {{"--spins", "10", "--frobnicate"}, "unknown option '--frobnicate' (see --help)"},
        {{"--spins", "10", "extra"}, "unexpected argument 'extra' (see --help)"},
        {{"--spins"}, "--spins: a value is missing (see --help)"},
        {{"--spins", "0"}, "--spins: 0 is out of range (allowed: 1 to 2147483647)"},
        {{"--spins", "ten"}, "--spins: 'ten' is not a whole number (allowed: 1 to 2147483647)"},
        {{"--spins", "5", "--spins", "6"}, "--spins is given twice"},
        {{"--spins", "5", "--start-bet", "101"},
         "--start-bet: 101 is out of range (allowed: 1 to 100)"},
        {{"--spins", "5", "--max-bet=1"}, "--max-bet: 1 is out of range (allowed: 2 to 32760)"},
        {{"--spins", "5", "--repeats", "21"}, "--repeats: 21 is out of range (allowed: 1 to 20)"},
        {{"--spins", "5", "--bankroll", "0"},
         "--bankroll: 0 is out of range (allowed: 1 to 1000000000000)"},
        {{"--games", "5", "--spins", "5", "--target", "1000000000001"},
         "--target: 1000000000001 is out of range (allowed: 1 to 1000000000000)"},
        {{"--spins", "5", "--pairs", "low-high,odd"},
         "--pairs: 'odd' is not a pair (allowed: a comma list of low-high, even-odd, red-black, "
         "or none)"},
        {{"--spins", "5", "--trace", "xml"},
         "--trace: 'xml' is not a trace format (allowed: jsonl, csv)"},
        {{"--spins", "5", "--trace", "jsonl", "--json"},
         "--json and --trace exclude each other: --trace already writes the state after every "
         "event"},
        {{"--spins", "5", "--numbers", "1"}, "give only one of --numbers, --spins and --script"},
        {{"--games", "5"}, "--games needs --spins N, the number of spins of each game"},
        {{"--games", "5", "--spins", "5", "--trace", "csv"},
         "--trace is for a single game; it cannot be combined with --games"},
        {{"--spins", "5", "--threads", "2"}, "--threads is for Monte Carlo runs (--games)"},
        {{"--games", "5", "--spins", "5", "--threads", "0"},
         "--threads: 0 is out of range (allowed: 1 to 1024)"},
        {{"--spins", "5", "--plot", "picture.jpg"},
         "--plot: 'picture.jpg' does not name a picture file (FILE.png, FILE.svg or FILE.pdf, or - "
         "for standard output)"},
        {{"--spins", "5", "--plot", "-", "--json"},
         "--plot - writes the picture to standard output; --json cannot go there as well"},
        {{"--spins", "5", "--plot", "-", "--trace", "csv"},
         "--plot - writes the picture to standard output; --trace cannot go there as well"},
        {{"--merge", "a.json", "--plot", "-", "--json"},
         "--plot - writes the picture to standard output; --json cannot go there as well"},
        {{"--spins", "5", "--plot", ".svg"},
         "--plot: '.svg' does not name a picture file (FILE.png, FILE.svg or FILE.pdf, or - for "
         "standard output)"},
        {{"--spins", "5", "--plot", "dir/.PDF"},
         "--plot: 'dir/.PDF' does not name a picture file (FILE.png, FILE.svg or FILE.pdf, or - "
         "for standard output)"},
        {{"--spins", "5", "--plot", "x.png.txt"},
         "--plot: 'x.png.txt' does not name a picture file (FILE.png, FILE.svg or FILE.pdf, or - "
         "for standard output)"},
        {{"--spins", "5", "--no-progress"},
         "--no-progress is for Monte Carlo runs (--games): a single game shows no progress bar"},
        {{"--numbers", "@"},
         "--numbers: '@' must be followed by a file name, or by - for standard input"},
        {{"--spins", "5", "--spins-per-hour", "40"},
         "--spins-per-hour is for Monte Carlo runs (--games)"},
        {{"--games", "5", "--spins", "5", "--spins-per-hour", "0"},
         "--spins-per-hour: 0 is out of range (allowed: 1 to 1000000)"},
        {{"--games", "5", "--spins", "5", "--spins-per-hour", "1000001"},
         "--spins-per-hour: 1000001 is out of range (allowed: 1 to 1000000)"},
        {{"--games", "5", "--spins", "5", "--spins-per-hour", "40", "--sweep", "repeats=1..2"},
         "--spins-per-hour scales the loss of a run's summary; a sweep's table shows no loss per "
         "hour"},
        {{"--games", "5", "--spins", "5", "--seed", "1", "--spins-per-hour", "40", "--partial",
          "p.json"},
         "--spins-per-hour scales the loss of a run's summary; --partial writes counts only: give "
         "it to --merge"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        // The arguments are joined just to name the case when an expectation fails; with a table
        // this long the line of the EXPECT would not tell which entry broke.
        std::string joined;
        for (const auto& a : c.args) {
            joined += a + " ";
        }
        EXPECT_EQ(r.code, 2) << joined;
        EXPECT_EQ(r.out, "") << joined;
        EXPECT_EQ(r.err, "vostrel-sim: " + c.message + "\n") << joined;
    }
}

// --- Number lists --------------------------------------------------------------------------

TEST_F(Cli, BadNumbersNameTheirPlaceAndNothingIsPlayed) {
    // The fault is in the third line after the comma: in "5,x7" the x stands in column 3. Lines
    // and columns are both counted from 1, and the first two lines are good so that the count has
    // something to get past.
    WriteFile(Path("list.txt"), "1, 2\n3 4\n5,x7\n");
    // The message carries the name of its source, which differs from case to case: "--numbers" for
    // a list on the command line, the path for a file and "standard input" for "@-".
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    } cases[] = {
        {{"--numbers", "1,37"},
         "",
         "--numbers: line 1, column 3: '37' is not a roulette number (whole numbers 0 to 36)"},
        {{"--numbers", "1,,2"},
         "",
         "--numbers: line 1, column 3: two commas without a number "
         "between them"},
        {{"--numbers", "1,2,"},
         "",
         "--numbers: line 1, column 4: the list ends with a comma; a number must follow it"},
        {{"--numbers", "-1"},
         "",
         "--numbers: line 1, column 1: '-1' is not a roulette number (whole numbers 0 to 36)"},
        {{"--numbers", "@" + Path("list.txt")},
         "",
         Path("list.txt") +
             ": line 3, column 3: 'x7' is not a roulette number (whole numbers 0 to 36)"},
        {{"--numbers", "@-"},
         "0 1 2\r\n36\r\n 99\r\n",
         "standard input: line 3, column 2: '99' is not a roulette number (whole numbers 0 to "
         "36)"},
        {{"--numbers", "@" + Path("missing.txt")},
         "",
         "cannot open '" + Path("missing.txt") + "': No such file or directory"},
        {{"--numbers", "@" + dir_.string()},
         "",
         "cannot read '" + dir_.string() + "': it is a directory"},
    };
    for (const Case& c : cases) {
        // Both formats are tried because CSV begins with a header row. If that row were written
        // before the list had been checked, the output would not be empty, and a JSON trace alone
        // would not show it.
        for (const char* trace : {"jsonl", "csv"}) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--trace", trace});
            const Result r = Run(args, c.input);
            EXPECT_EQ(r.code, 2) << c.message;
            EXPECT_EQ(r.out, "") << c.message; // checked whole before the first spin
            EXPECT_EQ(r.err, "vostrel-sim: " + c.message + "\n");
        }
    }
}

TEST_F(Cli, ListFileAndStandardInputPlayTheSame) {
    // The list mixes the separators that must work: a comma with a blank, a blank, a newline, a
    // comma followed by an empty line, and a tab. It also ends without a newline, so the last
    // number has to be taken at the end of the input. It holds six numbers: 7, 0, 5, 19, 36, 1.
    const std::string list = "7, 0 5\n19,\n\n 36\t1";
    WriteFile(Path("list.txt"), list);
    const Result inline_ = Run({"--numbers", list, "--trace", "jsonl"});
    const Result file = Run({"--numbers", "@" + Path("list.txt"), "--trace", "jsonl"});
    const Result in = Run({"--numbers", "@-", "--trace", "jsonl"}, list);
    EXPECT_EQ(inline_.code, 0);
    // Six spins give six lines, so a JSON trace has no header line and line i belongs to number i
    // of the list. The loop below relies on that when it pairs events with lines.
    EXPECT_EQ(Lines(inline_.out).size(), 6u);
    EXPECT_EQ(file.out, inline_.out);
    EXPECT_EQ(in.out, inline_.out);
    EXPECT_EQ(in.err, "");
    const std::vector<std::string> events = {"spin 7",  "spin 0",  "spin 5",
                                             "spin 19", "spin 36", "spin 1"};
    const auto lines = Lines(in.out);
    for (std::size_t i = 0; i < events.size(); ++i) {
        // rfind with position 0 is a test for a prefix: it can match at the start or not at all.
        // The number is cut out of the event by dropping the five characters of "spin ", so "spin
        // 19" has to be followed by a bare 19.
        EXPECT_EQ(lines[i].rfind("{\"event\": \"" + events[i] +
                                     "\", \"number\": " + events[i].substr(5) + ", ",
                                 0),
                  0u)
            << lines[i];
    }
}

TEST_F(Cli, LongListFromStandardInputStreams) {
    std::string list;
    // Every tenth number is followed by a newline and the others by a comma. The last index,
    // 299999, ends in 9, so the list closes with a newline and the extra "0" after the loop starts
    // a line of its own. A comma there would have been followed by the same 0, but the layout
    // keeps lines uniform.
    for (int i = 0; i < 300000; ++i) {
        list += std::to_string(i % 37) + (i % 10 == 9 ? "\n" : ",");
    }
    list += "0\n";
    const Result r = Run({"--numbers", "@-", "--json"}, list);
    ASSERT_EQ(r.code, 0) << r.err;
    // The 300000 numbers of the loop and the final 0 make 300001 rounds. A number lost or split
    // where one read of the input ends and the next begins would change this count or make the
    // list invalid.
    EXPECT_NE(r.out.find("\"rounds\": 300001,"), std::string::npos);
    // Every number came 8108 times (300000 / 37 = 8108 rest 4: 0..3 once more, 0 once more).
    EXPECT_NE(r.out.find("\"numbers\": [8110, 8109, 8109, 8109, 8108"), std::string::npos)
        << r.out.substr(0, 300);
}

// --- Scripts -------------------------------------------------------------------------------

TEST_F(Cli, ShortScriptTraceLinesCheckedWhole) {
    // Of these lines the comment and the empty one are no events and leave no trace line; seven
    // events remain, hence the seven lines asserted below. The blanks around "spin   20" check
    // that the trace names the event in its tidy form "spin 20".
    const std::string script = "# a session\n"
                               "set repeats 1\n"
                               "\n"
                               "spin 7\n"
                               "  spin   20  \n"
                               "set max-bet 310\n"
                               "spin 5\n"
                               "back\n"
                               "load " +
                               Path("nowhere/stats.rdat") + "\n";
    WriteFile(Path("s.txt"), script);
    const Result r = Run({"--script", Path("s.txt"), "--trace", "jsonl"});
    // Status 1 means that the script was sound but an event failed while it ran; a script with a
    // bad line ends with status 2 before anything is played.
    EXPECT_EQ(r.code, 1); // the load failed
    // The failed load is told in its trace line and not repeated here. No seed is announced
    // either, since each spin of this script names its number and nothing is drawn.
    EXPECT_EQ(r.err, "");
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 7u) << r.out;

    // One object is carried from event to event, and each step sets just what that event changes.
    // Fields not mentioned keep their value from the step before, so the blocks depend on their
    // order: moving one or leaving one out changes what the later ones expect.
    Expect e;
    e.event = "set repeats 1";
    EXPECT_EQ(lines[0], Line(e));

    // Spin 1: no repetition changes; with 1 repeat a bet on High opens against the 7.
    e.event = "spin 7";
    e.number = 7;
    e.rounds = "1";
    e.status = "High number Bet";
    // A first spin makes each run one long. These four groups are not touched again below, because
    // 7, 20 and 5 alternate between low, odd, red and high, even, black, so each run is broken at
    // once and the longest stays 1.
    e.reps = e.reps2 = e.max = e.max2 = {"1", "1", "1"};
    // The stake of 10 counts as spent the moment the bet opens, before it is decided. So the
    // actual win is already -10 after a single spin, and the bottom follows it.
    e.mart = {"-10", "0", "-10", "0"};
    e.mod = {"-15", "0", "-15", "0"}; // stake 10 and hedge 5
    // The newest spin goes to the top row, and 7 is red, so it stands in the third column. The
    // display pads it to three characters, which V removes again: the JSON shows the bare 7.
    e.board = {{"", "", "  7"}};
    e.chances = {"1", "0", "0", "1", "1", "0"};
    e.numbers = {{7, "1"}};
    e.highlighted = 7;
    EXPECT_EQ(lines[1], Line(e));

    // 20 wins the High bet (+10 / +5) and a Low bet opens against it.
    e.event = "spin 20";
    e.number = 20;
    e.rounds = "2";
    e.status = "Low number Bet";
    // The stakes explain the figures. The Martingale was at -10, gets 20 back for +10 and at once
    // puts 10 on Low: 0. The modified one was at -15, gets 20 back for +5 and puts out another 15:
    // -10. Top win stays 0 because the new stake leaves in the same spin as the win.
    e.mart = {"0", "0", "-10", "0"};
    e.mod = {"-10", "0", "-15", "0"};
    // Spins move down one row as newer ones arrive, so 20 is now on top and 7 in the second row.
    // 20 is black and stands in the first column.
    e.board = {{"20", "", ""}, {"", "", "  7"}};
    // 20 is black, even and high, which are just the three chances that 7 left at 0, so all six
    // now stand at 1.
    e.chances = {"1", "1", "1", "1", "1", "1"};
    e.numbers = {{7, "1"}, {20, "1"}};
    e.highlighted = 20;
    EXPECT_EQ(lines[2], Line(e));

    // A new maximum resets both progressions; the open bet stays.
    e.event = "set max-bet 310";
    // The event has no number of its own, but highlighted keeps the 20 from the last spin, and
    // status still names the Low bet. Only the money figures go back to 0.
    e.number = -1;
    e.mart = e.mod = {"0", "0", "0", "0"};
    EXPECT_EQ(lines[3], Line(e));

    // The bet with no stake wins nothing; a High bet opens on the new bankroll base 610.
    const Expect before = e;
    e.event = "spin 5";
    e.number = 5;
    e.rounds = "3";
    e.status = "High number Bet";
    // 5 is low, so the open Low bet would have brought chips had it still carried a stake; after
    // the reset it brings nothing. The figures are therefore those of a fresh High bet: 10 for the
    // Martingale, 10 and 5 for the modified one.
    e.mart = {"-10", "0", "-10", "0"};
    e.mod = {"-15", "0", "-15", "0"};
    e.board = {{"", "", "  5"}, {"20", "", ""}, {"", "", "  7"}};
    e.chances = {"2", "1", "1", "2", "2", "1"};
    e.numbers = {{5, "1"}, {7, "1"}, {20, "1"}};
    e.highlighted = 5;
    EXPECT_EQ(lines[4], Line(e));

    // Back restores the state before spin 5; restored empty board cells read " ".
    e = before;
    e.event = "back";
    // The cells are written as the display holds them after back, but V maps " " and "" alike to
    // null. The expected JSON line is thus the one for a board with empty cells, and the trace
    // does not tell the two apart.
    e.board = {{"20", " ", " "}, {" ", " ", "  7"}};
    e.rest = " ";
    EXPECT_EQ(lines[5], Line(e));

    // A failed load leaves the state alone and says why.
    e.event = "load " + Path("nowhere/stats.rdat");
    // The text is what the trace shows after the state. Everything else in e still comes from the
    // back event, which is how the test shows that a failed load changed nothing.
    e.error = "File not found.";
    EXPECT_EQ(lines[6], Line(e));
}

TEST_F(Cli, ErrorsInsideTheSpinStepAreReportedAndTheRunGoesOn) {
    // A statistics file whose chance row holds only "x" for Red: the other chance cells are
    // empty and the next add to one of them fails.
    std::string file;
    // Writes one block of the file: the size in a byte followed by three zero bytes, the size
    // again in one byte, then the text. "x\r\n" becomes 3, 0, 0, 0, 3 and its three characters.
    // The size has to fit one char; the largest block here is 19 rows of three characters, 57.
    auto block = [&](const std::string& text) {
        const auto n = static_cast<char>(text.size());
        // The braces choose the constructor that takes a list of characters, so the zero bytes
        // become part of the string. Built from a C string, the text would end at the first zero.
        file += std::string{n, 0, 0, 0, n} + text;
    };
    block("x\r\n");
    // The counts of the numbers are stored in two blocks, 19 rows for 0 to 18 and 18 rows for 19
    // to 36, together the 37 numbers. Here each count is a plain 0, so the numbers work and the
    // chances alone cause the failure.
    std::string low, high;
    for (int i = 0; i < 19; ++i) {
        low += "0\r\n";
    }
    for (int i = 0; i < 18; ++i) {
        high += "0\r\n";
    }
    block(low);
    block(high);
    WriteFile(Path("bad.rdat"), file);
    const std::string script =
        "load " + Path("bad.rdat") + "\nspin 7\nspin 8\nsave " + Path("out.rdat") + "\n";
    const Result r = Run({"--script", "-", "--trace", "jsonl"}, script);
    // The run reaches its last event, yet failed spins on the way make the status 1. Carrying on
    // and reporting success are two separate things here.
    EXPECT_EQ(r.code, 1);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u);
    // The load itself succeeds: texts are taken as they are, without checking that they are
    // numbers. The trouble shows when a spin tries to add to one of them.
    EXPECT_EQ(lines[0].find("\"error\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"chances\": [\"x\", null, null, null, null, null]"),
              std::string::npos);
    // Spin 7 counted the number, then failed at "Low": the rest of the step did not happen.
    EXPECT_NE(lines[1].find("\"number\": 7, \"rounds\": 0,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"highlighted\": 7, \"error\": \"'' is not a valid integer value.\"}"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("\"error\": \"'' is not a valid integer value.\"}"), std::string::npos);
    // Saving works in spite of the cells that hold no numbers, since the texts are written back as
    // texts. The file's existence is checked below because a trace line without an error does not
    // show that anything was written.
    EXPECT_EQ(lines[3].find("\"error\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Path("out.rdat")));
}

TEST_F(Cli, LoadedTextsGiveValidJsonAndQuotedCsv) {
    std::string file;
    auto block = [&](const std::string& text) {
        const auto n = static_cast<char>(text.size());
        file += std::string{n, 0, 0, 0, n} + text;
    };
    // Four cells, chosen for the writers: one with a quote, a backslash, a tab and a control
    // character, one with the single byte 0xFF, which is not valid UTF-8, one with a proper
    // two-byte character, and one with a comma. The second ends with a bare newline and the others
    // with CR LF, so both line ends have to be taken.
    block(std::string("a\"b\\c\t\x01\r\n\xff\n\xc3\xa9\r\n1,5\r\n"));
    // An empty block leaves the counts of 0 to 18 without text, so the numbers array in the JSON
    // starts with null. The one row of the next block belongs to 19, which is why a 7 with null
    // after it is looked for further down.
    block("");
    block("7\r\n");
    WriteFile(Path("odd.rdat"), file);
    const std::string script = "load " + Path("odd.rdat") + "\n";
    const Result json = Run({"--script", "-", "--json"}, script);
    EXPECT_EQ(json.code, 0) << json.err;
    // A text that is valid UTF-8 stays a string with the JSON escapes; one that is not becomes an
    // object with its bytes in hex, so that the output remains valid JSON and no byte is lost.
    // "1,5" is no whole number and is quoted.
    EXPECT_NE(
        json.out.find("\"chances\": [\"a\\\"b\\\\c\\t\\u0001\", {\"hex\": \"ff\"}, \"\xc3\xa9\", "
                      "\"1,5\", null, null], \"numbers\": [null, "),
        std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find(", 7, null, "), std::string::npos);
    const Result csv = Run({"--script", "-", "--trace", "csv"}, script);
    const auto lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 2u);
    // CSV has other rules: a field with a quote or a comma is put in quotes and its inner quotes
    // doubled, while the backslash, the control character and the byte 0xFF pass unchanged. Cells
    // without text are empty fields, seen here as commas in a row.
    EXPECT_NE(lines[1].find(",\"a\"\"b\\c\t\x01\",\xff,\xc3\xa9,\"1,5\",,,"), std::string::npos)
        << lines[1];
}

// A path with the byte 0xFF and a path with the character U+00FF name two files; their trace
// lines must keep them apart and give back each one's exact bytes.
TEST_F(Cli, TracedPathsThatAreNotUtf8KeepTheirBytes) {
    // The first name holds the byte 0xFF alone; the second holds the two bytes C3 BF, the UTF-8
    // form of U+00FF. A writer that replaced the invalid byte by that character would give both
    // files the same name in the trace.
    const std::string byteName = Path("\xff.rdat"), charName = Path("\xc3\xbf.rdat");
    const std::string script = "spin 7\nsave " + byteName + "\nsave " + charName + "\nload " +
                               byteName + "\nload " + charName + "\n";
    const Result r = Run({"--script", "-", "--trace", "jsonl"}, script);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(byteName));
    EXPECT_TRUE(fs::exists(charName));
    // Gives two lower-case digits for each byte, so 0xFF becomes "ff". The cast to unsigned char
    // comes first because a char may be signed: shifted as a negative value it would index in
    // front of the digit table.
    const auto hex = [](const std::string& bytes) {
        std::string h;
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            h += "0123456789abcdef"[c >> 4];
            h += "0123456789abcdef"[c & 15];
        }
        return h;
    };
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 5u);
    const std::string events[] = {
        "{\"event\": {\"hex\": \"" + hex("save " + byteName) + "\"}, \"number\": null, ",
        "{\"event\": \"save " + charName + "\", \"number\": null, ",
        "{\"event\": {\"hex\": \"" + hex("load " + byteName) + "\"}, \"number\": null, ",
        "{\"event\": \"load " + charName + "\", \"number\": null, ",
    };
    // The first trace line belongs to "spin 7", so event i of the list is compared with line i +
    // 1.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i + 1].rfind(events[i], 0), 0u) << lines[i + 1];
        EXPECT_EQ(lines[i + 1].find("\"error\""), std::string::npos) << lines[i + 1];
    }
}

TEST_F(Cli, BadScriptLinesNameTheLineAndNothingIsPlayed) {
    struct Case {
        // A bad line and the message it must give, without the source and line number. The loop
        // puts each line into the same surroundings, so that those are the same for all the cases.
        std::string line, message;
    } cases[] = {
        {"spn 3",
         "unknown event 'spn' (events: spin [N], back, forward, reset, set SETTING VALUE, load "
         "PATH, save PATH)"},
        {"spin 37", "spin: the number: 37 is out of range (allowed: 0 to 36)"},
        {"spin seven", "spin: the number: 'seven' is not a whole number (allowed: 0 to 36)"},
        {"spin 7 8", "unexpected '8' after the event (the form is 'spin N')"},
        {"back 2", "unexpected '2' after the event (the form is 'back')"},
        {"set", "set: a setting is missing (settings: start-bet, max-bet, repeats, low-high, "
                "even-odd, red-black)"},
        {"set speed 3", "set: unknown setting 'speed' (settings: start-bet, max-bet, repeats, "
                        "low-high, even-odd, red-black)"},
        {"set max-bet", "set max-bet: the value is missing (allowed: 2 to 32760)"},
        {"set max-bet 32761", "set max-bet: 32761 is out of range (allowed: 2 to 32760)"},
        {"set start-bet 0", "set start-bet: 0 is out of range (allowed: 1 to 100)"},
        {"set repeats 21", "set repeats: 21 is out of range (allowed: 1 to 20)"},
        {"set low-high yes", "set low-high: 'yes' is not a value (allowed: on, off)"},
        {"set red-black", "set red-black: the value is missing (allowed: on, off)"},
        {"load   ", "load: the file name is missing (the form is 'load PATH')"},
    };
    for (const Case& c : cases) {
        // The bad line is the fifth: the empty line and the comment in front of it count as lines
        // though they are no events. Sound events stand before and after it, and "spin" without a
        // number would draw one, so an empty output and a single message show that the script was
        // read to the end before play began.
        const std::string script = "spin 1\n\n# fine so far\nspin\n" + c.line + "\nspin 2\n";
        const Result r = Run({"--script", "-", "--trace", "jsonl"}, script);
        EXPECT_EQ(r.code, 2) << c.line;
        EXPECT_EQ(r.out, "") << c.line;
        EXPECT_EQ(r.err, "vostrel-sim: standard input: line 5: " + c.message + "\n");
    }
    // The same check on a file with CR LF line ends. The message quotes 'please' without a
    // carriage return, so the line end has been stripped before the words are split.
    WriteFile(Path("s.txt"), "spin 1\r\nset low-high on\r\nforward\r\nreset please\r\n");
    const Result r = Run({"--script", Path("s.txt")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vostrel-sim: " + Path("s.txt") +
                         ": line 4: unexpected 'please' after the event (the form is 'reset')\n");
    const Result missing = Run({"--script", Path("none.txt")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err,
              "vostrel-sim: cannot open '" + Path("none.txt") + "': No such file or directory\n");
}

TEST_F(Cli, SettingsOfAScriptAct) {
    // Unticking every pair: no bet ever opens. A maximum set to its current value resets
    // nothing; a different one does.
    const std::string script = "set low-high off\nset even-odd off\nset red-black off\n"
                               "spin 1\nspin 1\nspin 1\nspin 1\n"
                               "set low-high on\nset repeats 2\nspin 1\n"
                               "set max-bet 320\nspin 1\nset max-bet 330\n";
    // The trace lines used below are: 0 to 2 the pairs switched off, 3 to 6 four spins, 7 and 8
    // the new settings, 9 a spin, 10 the maximum at its current 320, 11 a spin, 12 the maximum of
    // 330. Adding an event to the script shifts all the indices.
    const Result r = Run({"--script", "-", "--trace", "jsonl"}, script);
    ASSERT_EQ(r.code, 0);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 13u);
    // Four spins of 1 make runs longer than the default 3 repeats on each pair, so a bet would
    // have opened if switching the pairs off had no effect.
    for (int i = 3; i <= 6; ++i) {
        EXPECT_NE(lines[i].find("\"status\": \"Out of Play\""), std::string::npos);
    }
    // The runs were counted while the pairs were off: with Low-High on again and 2 repeats, the
    // very next 1 opens a bet on High and puts out the stake of 10.
    EXPECT_NE(lines[9].find("\"status\": \"High number Bet\""), std::string::npos);
    EXPECT_NE(lines[9].find("\"martingale\": {\"actual_win\": -10,"), std::string::npos);
    // 1 again: the High bet loses, the stake doubles.
    EXPECT_NE(lines[11].find("\"martingale\": {\"actual_win\": -30, \"top_win\": 0, "
                             "\"bottom\": -30,"),
              std::string::npos)
        << lines[11];
    // The two lines differ in their event and number, which come before "rounds", so the
    // comparison starts there. From that point on they have to be equal: setting the maximum to
    // the value it already has is no change.
    EXPECT_EQ(lines[10].substr(lines[10].find("\"rounds\"")),
              lines[9].substr(lines[9].find("\"rounds\"")));
    EXPECT_NE(lines[12].find("\"martingale\": {\"actual_win\": 0, \"top_win\": 0, "
                             "\"bottom\": 0,"),
              std::string::npos);
}

TEST_F(Cli, SaveThenLoadAndResetThroughAScript) {
    const std::string saved = Path("s.rdat");
    const std::string script =
        "spin 7\nspin 7\nsave " + saved + "\nreset\nload " + saved + "\nspin 7\n";
    const Result r = Run({"--script", "-", "--trace", "jsonl"}, script);
    ASSERT_EQ(r.code, 0) << r.out;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[3].find("\"rounds\": 0,"), std::string::npos);
    EXPECT_NE(lines[3].find("\"chances\": [0, 0, 0, 0, 0, 0]"), std::string::npos);
    EXPECT_NE(lines[3].find("\"highlighted\": null}"), std::string::npos);
    EXPECT_NE(lines[4].find("\"chances\": [2, 0, 0, 2, 2, 0]"), std::string::npos);
    // A count of 3 shows that the loaded texts serve as numbers again: the spin after the load
    // adds to the restored 2 and does not start from 0.
    EXPECT_NE(lines[5].find("\"chances\": [3, 0, 0, 3, 3, 0]"), std::string::npos);
    // The size follows from the format: three blocks with 5 bytes of sizes each make 15, and 6 +
    // 19 + 18 counts of one digit with CR LF make 43 times 3, or 129. Together 144. A count of two
    // digits would make the file longer.
    EXPECT_EQ(ReadFile(saved).size(), 144u);
}

// --- Seeds ---------------------------------------------------------------------------------

TEST_F(Cli, SameSeedSameGameAndTheClockSeedIsReported) {
    const Result a = Run({"--spins", "500", "--seed", "99", "--trace", "csv"});
    const Result b = Run({"--spins", "500", "--seed", "99", "--trace", "csv"});
    const Result c = Run({"--spins", "500", "--seed", "100", "--trace", "csv"});
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
    // A seed given by the caller is not announced again on standard error; that line is for a seed
    // the caller could not know.
    EXPECT_EQ(a.err, "");
    // 500 spins and the header row of the CSV.
    EXPECT_EQ(Lines(a.out).size(), 501u);

    const Result clock = Run({"--spins", "300", "--json"});
    std::smatch m;
    // The closing brace in the pattern says that the seed is the last member of this JSON. The
    // match holds positions inside clock.out and not copies, so that string has to outlive each
    // use of m.
    ASSERT_TRUE(std::regex_search(clock.out, m, std::regex("\"seed\": ([0-9]+)\\}")));
    const Result again = Run({"--spins", "300", "--json", "--seed", m[1].str()});
    EXPECT_EQ(again.out, clock.out);

    // A script's reset keeps drawing from the seed, so the seed repeats the whole run.
    const Result traced = Run({"--script", "-", "--trace", "jsonl"}, "spin\nreset\nspin\n");
    ASSERT_TRUE(std::regex_search(traced.err, m,
                                  std::regex("^vostrel-sim: seed ([0-9]+) \\(repeat the run with "
                                             "--seed [0-9]+\\)\n$")))
        << traced.err;
    // The script draws a number before and after its reset. If the reset started the generator
    // again, or took a new seed from the clock, the replay and the announced seed would not belong
    // together.
    const Result replay =
        Run({"--script", "-", "--trace", "jsonl", "--seed", m[1].str()}, "spin\nreset\nspin\n");
    EXPECT_EQ(replay.out, traced.out);
    EXPECT_EQ(replay.err, "");

    const Result summary = Run({"--spins", "20", "--seed", "5"});
    EXPECT_NE(summary.out.find("Rounds: 20"), std::string::npos);
    EXPECT_NE(summary.out.find("Seed: 5"), std::string::npos);
}

// --- Monte Carlo ---------------------------------------------------------------------------

TEST_F(Cli, MonteCarloIsTheSameOnAnyNumberOfThreads) {
    std::string first;
    // 41 games divide evenly among none of 2, 5 and 16 threads, so the threads get unequal amounts
    // of work. A result that depended on who played which game, or on the order in which threads
    // finish, would show up here.
    for (const char* threads : {"1", "2", "5", "16"}) {
        const Result r = Run(
            {"--games", "41", "--spins", "700", "--seed", "1234", "--threads", threads, "--json"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, ""); // no progress bar on a pipe
        EXPECT_NE(r.out.find(std::string("\"threads\": ") + threads + ","), std::string::npos);
        // The thread count is the one member that may differ, so it is taken out before the
        // comparison. The expectation above has already checked its value.
        const std::string rest = std::regex_replace(r.out, std::regex("\"threads\": [0-9]+"), "");
        // The first pass, with one thread, supplies the reference; the others are compared with it
        // byte for byte.
        if (first.empty()) {
            first = rest;
        } else {
            EXPECT_EQ(rest, first) << threads;
        }
    }
    // Guards the comparison itself: if the figures did not depend on the seed, equal results on
    // different threads would prove little.
    const Result other = Run({"--games", "41", "--spins", "700", "--seed", "1235", "--json"});
    EXPECT_NE(std::regex_replace(other.out, std::regex("\"threads\": [0-9]+"), ""), first);
}

// Runs vostrel-sim on the one CPU cpu, as taskset would start it; its output goes to outFile.
int RunOnOneCpu(int cpu, const std::vector<std::string>& args, const std::string& outFile) {
    // The argument strings and the pointers to them are built before the fork, so the child needs
    // no memory of its own. The pointers lead into the strings of all, which must not change once
    // they have been taken.
    std::vector<std::string> all = {VOSTREL_SIM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) {
        argv.push_back(a.data());
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // From here the child sets up its CPU and output and then becomes vostrel-sim, while the
    // parent goes on to wait for it. Setting the affinity in the child leaves the test process
    // with all its CPUs.
    const pid_t pid = ::fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The affinity set here is kept across execv, so the program starts with one CPU at its
        // disposal. If a step fails, the child leaves through _exit with 127, which runs no exit
        // handlers and flushes no buffers copied from the test process; the callers expect 0 and
        // so notice.
        if (::sched_setaffinity(0, sizeof set, &set) != 0 || out < 0 || ::dup2(out, 1) < 0) {
            ::_exit(127);
        }
        ::execv(VOSTREL_SIM, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // waitpid gives a packed status word; StatusCode turns it into the number that the tests
    // compare.
    return StatusCode(status);
}

TEST_F(Cli, TheDefaultThreadCountIsTheCpusTheProcessMayUse) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    int cpu = 0;
    // Takes the first CPU this process may use itself. CPU 0 need not be among them in a container
    // or a limited job, and binding the child to a CPU outside the set could fail. The loop ends
    // because a running process has at least one CPU in its set.
    while (!CPU_ISSET(cpu, &mine)) {
        ++cpu;
    }
    const std::vector<std::string> run = {"--games", "100", "--spins", "10", "--seed", "1"};
    // Three argument lists grow from the same run: json adds --json, part adds --partial, and run
    // itself gives the summary text. The seed is fixed so that their outputs can be compared.
    std::vector<std::string> json = run;
    json.push_back("--json");
    ASSERT_EQ(RunOnOneCpu(cpu, json, Path("one.json")), 0);
    EXPECT_NE(ReadFile(Path("one.json")).find(", \"threads\": 1, "), std::string::npos)
        << ReadFile(Path("one.json"));
    ASSERT_EQ(RunOnOneCpu(cpu, run, Path("one.txt")), 0);
    // The summary's heading has to agree with the JSON, down to the singular "1 thread".
    EXPECT_NE(ReadFile(Path("one.txt")).find(", seed 1, 1 thread\n"), std::string::npos)
        << ReadFile(Path("one.txt"));
    // --threads still says how many, and a merge reports the CPUs of the merging process.
    json.insert(json.end(), {"--threads", "3"});
    ASSERT_EQ(RunOnOneCpu(cpu, json, Path("three.json")), 0);
    EXPECT_NE(ReadFile(Path("three.json")).find(", \"threads\": 3, "), std::string::npos);
    // The partial result is written by a process with all its CPUs and merged by one with a single
    // CPU. If the merge took the thread count from the playing process, the comparison with
    // one.json would fail wherever there is more than one.
    std::vector<std::string> part = run;
    part.insert(part.end(), {"--partial", Path("all.part")});
    ASSERT_EQ(Run(part).code, 0);
    ASSERT_EQ(RunOnOneCpu(cpu, {"--merge", Path("all.part"), "--json"}, Path("merged.json")), 0);
    EXPECT_EQ(ReadFile(Path("merged.json")), ReadFile(Path("one.json")));
    // The command as typed, where CPU 0 is this process's to give.
    if (CPU_ISSET(0, &mine) && ::access("/usr/bin/taskset", X_OK) == 0) {
        // CPU 0 is in the set here, so the search above, which starts at 0, has chosen it too. The
        // command typed in a shell must therefore give the same bytes as the run bound by
        // RunOnOneCpu.
        const Result r = Shell("taskset -c 0 vostrel-sim --games 100 --spins 10 --seed 1 --json");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, ReadFile(Path("one.json")));
    }
}

TEST_F(Cli, MonteCarloJsonHasExactlyTheKeys) {
    // The limits add members in several places: the bankroll and target of the run, a ruin curve,
    // a limits object and the share ruined in the headline. Both forms are checked whole, so a
    // member that appears without its option fails as well.
    for (const bool limits : {false, true}) {
        std::vector<std::string> args = {"--games", "20", "--spins", "1000",
                                         "--seed",  "3",  "--json"};
        if (limits) {
            args.insert(args.end(), {"--bankroll", "400", "--target", "100"});
        }
        // The output is reduced step by step to its shape: figures become N, trust flags B, curves
        // [...]. What remains is the keys, their order and the punctuation. The first step touches
        // values right after a colon alone, so the numbers inside the curves are left for the last
        // step.
        const Result r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        // Numbers (and null where a figure can be missing) as N, a survival curve as [...].
        std::string shape = std::regex_replace(
            r.out, std::regex(": (-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?|null)"), ": N");
        // Every trust flag as B, a survival curve of [n, share, low, high] as [...].
        shape = std::regex_replace(shape, std::regex("\"([a-z0-9_]*trusted)\": (true|false)"),
                                   "\"$1\": B");
        // Each point of a curve has four entries: a whole number of spins and three figures. A
        // curve without points also matches and becomes [...], so the shape does not depend on how
        // many points a run yields.
        shape = std::regex_replace(
            shape, std::regex("\\[(\\[[0-9]+(, [-+.0-9eE]+){3}\\](, )?)*\\]"), "[...]");
        // These pieces are used several times: survival for the first breakdown and again for the
        // ruin, share and figure throughout the headline. Changing one of them changes the
        // expectation in all of those places.
        const std::string survival = "{\"spins_by_which\": {\"p10\": N, \"p50\": N, \"p90\": N}, "
                                     "\"share_without_after\": [...]}";
        const std::string share =
            "{\"count\": N, \"share\": N, \"ci95_low\": N, \"ci95_high\": N, \"ci95_trusted\": B}";
        const std::string figure = "{\"value\": N, \"standard_error\": N, \"ci95_low\": N, "
                                   "\"ci95_high\": N, \"ci95_trusted\": B}";
        const std::string headline =
            "\"headline\": {\"result\": \"" + std::string(limits ? "under_limits" : "settled") +
            "\", \"ahead\": " + share + ", \"even\": " + share + ", \"behind\": " + share +
            ", \"mean_loss\": " + figure + ", \"loss_per_100_spins\": " + figure +
            (limits ? ", \"ruined\": " + share : std::string()) +
            ", \"bankroll_held_in_95_percent\": N, \"staked_mean\": N, \"edge_paid\": N, "
            "\"house_edge\": N}";
        // The same object is expected for the Martingale, the modified one and the flat bet. A
        // figure added to one of the three and not to the others therefore fails.
        const std::string prog =
            "{\"mean\": N, \"median\": N, \"p5\": N, \"p95\": N, "
            "\"games_with_breakdown\": N, \"breakdowns\": N, "
            "\"breakdowns_per_1000_spins\": N, \"bets_opened\": N, "
            "\"mean_standard_error\": N, \"mean_ci95_low\": N, \"mean_ci95_high\": N, "
            "\"mean_ci95_trusted\": B, "
            "\"breakdowns_per_1000_spins_standard_error\": N, "
            "\"breakdowns_per_1000_spins_ci95_low\": N, \"breakdowns_per_1000_spins_ci95_high\": "
            "N, \"breakdowns_per_1000_spins_ci95_trusted\": B, \"games_with_bet\": N, "
            "\"top_win\": {\"mean\": N, \"median\": N, \"p95\": N}, "
            "\"bottom\": {\"mean\": N, \"median\": N, \"p1\": N, \"p5\": N, \"p95\": N, "
            "\"p99\": N}, "
            "\"bankroll_needed\": {\"p50\": N, \"p90\": N, \"p95\": N, \"p99\": N}, "
            "\"first_breakdown_spin\": {\"median\": N, \"p95\": N, "
            "\"share_of_games_without\": N, \"share_of_games_without_ci95_low\": N, "
            "\"share_of_games_without_ci95_high\": N}, "
            "\"staked\": {\"mean\": N, \"median\": N, \"p5\": N, \"p95\": N}, "
            "\"settled\": {\"mean\": N, \"mean_standard_error\": N, \"mean_ci95_low\": N, "
            "\"mean_ci95_high\": N, \"mean_ci95_trusted\": B, \"loss_per_spin\": N, "
            "\"loss_per_100_spins\": N}, "
            "\"edge_paid\": {\"value\": N, \"ci95_low\": N, \"ci95_high\": N, "
            "\"ci95_trusted\": B, \"house_edge\": N, \"games_settled\": N}, "
            "\"survival\": {\"first_breakdown\": " +
            survival + (limits ? ", \"ruin\": " + survival : std::string()) + "}" +
            (limits ? ", \"limits\": {\"share_ruined\": N, \"share_ruined_ci95_low\": N, "
                      "\"share_ruined_ci95_high\": N, \"share_left_winning\": N, "
                      "\"share_left_winning_ci95_low\": N, \"share_left_winning_ci95_high\": N, "
                      "\"share_still_playing\": N, \"share_still_playing_ci95_low\": N, "
                      "\"share_still_playing_ci95_high\": N, \"mean\": N, "
                      "\"mean_standard_error\": N, \"mean_ci95_low\": N, \"mean_ci95_high\": N, "
                      "\"mean_ci95_trusted\": B, \"median\": N, \"p5\": N, \"p95\": N}"
                    : "") +
            ", \"lowest_bottom_game\": {\"game\": N, \"bottom\": N}, "
            "\"highest_final_game\": {\"game\": N, \"final_win\": N}, " +
            headline + "}";
        // Three comparisons share one form. The comma goes in front of each but the first, which
        // the empty string marks.
        std::string paired;
        for (const char* name :
             {"modified_minus_martingale", "martingale_minus_flat", "modified_minus_flat"}) {
            paired += std::string(paired.empty() ? "" : ", ") + "\"" + name +
                      "\": {\"mean\": N, \"mean_standard_error\": N, \"mean_ci95_low\": N, "
                      "\"mean_ci95_high\": N, \"mean_ci95_trusted\": B, "
                      "\"share_first_better\": N, \"share_first_better_ci95_low\": N, "
                      "\"share_first_better_ci95_high\": N, \"share_second_better\": N, "
                      "\"share_second_better_ci95_low\": N, \"share_second_better_ci95_high\": N}";
        }
        // The comparison is for equality of the whole text with its closing newline, so an added,
        // missing or moved key fails. Adding a key to the tool's JSON means adding it here at the
        // same place.
        EXPECT_EQ(shape, "{\"games\": N, \"spins_per_game\": N, \"seed\": N, \"threads\": N, "
                         "\"settings\": {\"start_bet\": N, \"max_bet\": N, \"repeats\": N, "
                         "\"pairs\": \"low-high,even-odd,red-black\"}, " +
                             std::string(limits ? "\"bankroll\": N, \"target\": N, " : "") +
                             "\"martingale\": " + prog + ", \"modified_martingale\": " + prog +
                             ", \"max_repetitions\": {\"low_high\": N, \"even_odd\": N, "
                             "\"red_black\": N}, \"flat\": " +
                             prog + ", \"paired\": {" + paired + "}}\n");
        // The shape has lost the values, so the description of the run is checked once against the
        // original output.
        EXPECT_NE(r.out.find("\"games\": 20, \"spins_per_game\": 1000, \"seed\": 3,"),
                  std::string::npos);
    }
}

// Every key and value of a Monte Carlo JSON recorded from an earlier build, as "path=value"
// lines in the order written; keys added later do not disturb the comparison.
std::vector<std::string> Flatten(const std::string& json) {
    // path holds the keys of the objects now open and key the latest key read. With {"a": {"b":
    // 1}} the inner brace puts a on the path, and the 1 comes out as "a.b=1".
    std::vector<std::string> out, path;
    std::string key;
    // The loop has no step of its own: each branch moves i forward by what it has consumed. A new
    // branch that forgot to do so would never end.
    for (std::size_t i = 0; i < json.size();) {
        const char c = json[i];
        if (c == '"') {
            // The string ends at the next quote, so this reads JSON whose strings contain no
            // escaped quotes, as the Monte Carlo results compared here do.
            const std::size_t end = json.find('"', i + 1);
            const std::string text = json.substr(i + 1, end - i - 1);
            i = end + 1;
            // Whether a string is a key or a value shows only after it: a colon means key. Blanks
            // are skipped first so that the layout between the two does not matter.
            while (i < json.size() && json[i] == ' ') {
                ++i;
            }
            if (i < json.size() && json[i] == ':') {
                key = text;
                ++i;
            } else {
                out.push_back(key + "=\"" + text + "\"");
            }
        } else if (c == '{') {
            // The outermost object has no key and meets an empty path, so nothing is pushed for
            // it. When its closing brace comes, the path is empty again and the check there keeps
            // pop_back from being called on an empty vector.
            if (!key.empty() || !path.empty()) {
                path.push_back(key);
            }
            // The key has moved to the path. Left in place, it would look like the key of the
            // first value inside the object.
            key.clear();
            ++i;
        } else if (c == '}') {
            if (!path.empty()) {
                path.pop_back();
            }
            ++i;
        } else if (c == ',' || c == ' ' || c == '\n') {
            ++i;
        } else {
            // Everything else runs to the next comma or closing brace: numbers, null, true and
            // false. Brackets of an array get no treatment of their own and stay in the text, so
            // the array [1, 2] under k gives "k=[1" and then "k=2]".
            std::size_t end = json.find_first_of(",}", i);
            std::string prefix;
            for (const std::string& p : path) {
                prefix += p + ".";
            }
            out.push_back(prefix + key + "=" + json.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

TEST_F(Cli, MonteCarloResultsMatchTheRecordedRuns) {
    int runs = 0;
    for (const auto& e : fs::directory_iterator(VOSTREL_GOLDEN_DIR)) {
        // The folder holds pairs of files with the same stem: .args with the command line and .out
        // with the recorded output. The directory is walked by the .args files, and the partner is
        // found by changing the extension.
        if (e.path().extension() != ".args") {
            continue;
        }
        // The command line is split at white space alone, without any quoting, so a recorded
        // argument cannot contain a blank.
        std::istringstream words(ReadFile(e.path()));
        std::vector<std::string> args;
        for (std::string w; words >> w;) {
            args.push_back(w);
        }
        const Result r = Run(args);
        ASSERT_EQ(r.code, 0) << e.path() << r.err;
        const std::vector<std::string> now = Flatten(r.out);
        std::size_t at = 0;
        for (const std::string& want :
             Flatten(ReadFile(fs::path(e.path()).replace_extension(".out")))) {
            // Walks forward in the new output to the next entry with the recorded key. Entries
            // passed on the way are keys the recording does not have and are ignored. Since at
            // does not go back, a recorded key that has moved in front of an earlier one is
            // reported as missing or out of order.
            while (at < now.size() &&
                   now[at].substr(0, now[at].find('=')) != want.substr(0, want.find('='))) {
                ++at;
            }
            ASSERT_LT(at, now.size()) << e.path() << ": " << want << " missing or out of order";
            EXPECT_EQ(now[at], want) << e.path();
        }
        ++runs;
    }
    // A lower bound on the recorded runs, so that an empty or wrongly named folder does not pass
    // as a success.
    EXPECT_GE(runs, 6);
}

// The kernel paths this processor offers, as vostrel-sim names them.
std::vector<std::string> OfferedKernelPaths(const Result& versionJson) {
    std::vector<std::string> paths;
    const std::size_t at = versionJson.out.find("\"kernel_paths\": [");
    if (at == std::string::npos) {
        return paths;
    }
    // 17 is the length of the text searched for above, from its first quote to the opening
    // bracket, so the list starts at the first name. The rest of the output goes into a named
    // string because the regex iterators point into it while the loop runs.
    const std::string list = versionJson.out.substr(at + 17);
    // A name is a quoted run of lower-case letters, digits and dots, which covers "sse4.2". The
    // search goes on to the end of the output and not just to the closing bracket, so it relies on
    // no such quoted word following the list.
    const std::regex name("\"([a-z0-9.]+)\"");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name);
         it != std::sregex_iterator(); ++it) {
        paths.push_back((*it)[1].str());
    }
    return paths;
}

TEST_F(Cli, EveryKernelPathGivesTheSameResults) {
    const Result version = Run({"--version", "--json"});
    ASSERT_EQ(version.code, 0) << version.err;
    const std::vector<std::string> paths = OfferedKernelPaths(version);
    ASSERT_FALSE(paths.empty()) << version.out;
    // The order of the list carries meaning: the plain path comes first and is present on any
    // processor, and the last one is what runs use when no choice is made. The next expectation
    // checks that against the "kernel" member.
    EXPECT_EQ(paths.front(), "plain") << version.out;
    EXPECT_NE(version.out.find("\"kernel\": \"" + paths.back() + "\""), std::string::npos)
        << "without a choice runs play the fastest path: " << version.out;

    // The recorded runs, a count of games that leaves lanes over, and a sweep (its settings
    // side by side in the lanes).
    std::vector<std::vector<std::string>> runs = {
        {"--games", "37", "--spins", "2000", "--seed", "5", "--json"},
        {"--games", "21", "--spins", "500", "--seed", "3", "--sweep", "repeats=1..3", "--sweep",
         "max-bet=160,320", "--json"},
    };
    // The command lines of the recorded runs are added to the two above, with the same splitting
    // at white space as in the test of the recordings. Their recorded outputs are not needed here,
    // since the paths are compared with each other.
    for (const auto& e : fs::directory_iterator(VOSTREL_GOLDEN_DIR)) {
        if (e.path().extension() == ".args") {
            std::istringstream words(ReadFile(e.path()));
            runs.emplace_back();
            for (std::string w; words >> w;) {
                runs.back().push_back(w);
            }
        }
    }
    for (const std::vector<std::string>& args : runs) {
        // Run without the environment variable, so on the path chosen by default. Each path
        // offered is then compared with this output byte for byte, the default path among them.
        const Result fastest = Run(args);
        ASSERT_EQ(fastest.code, 0) << fastest.err;
        for (const std::string& path : paths) {
            Launch l;
            l.args = args;
            // The choice is made through the environment and not by an option, so the arguments
            // stay the same for all the paths.
            l.env = {"VOSTREL_KERNEL=" + path};
            const Result r = Run(l);
            EXPECT_EQ(r.code, 0) << path << ": " << r.err;
            EXPECT_EQ(r.out, fastest.out) << path << ", " << args[1] << " games";
        }
    }
    // Makes sure that the variable has an effect. If it were ignored, the comparisons above would
    // all have run the same path and passed without showing anything.
    for (const std::string& path : paths) {
        Launch l;
        l.args = {"--version", "--json"};
        l.env = {"VOSTREL_KERNEL=" + path};
        const Result r = Run(l);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("\"kernel\": \"" + path + "\""), std::string::npos) << r.out;
    }
}

TEST_F(Cli, KernelPathsThatCannotBePlayedAreRefused) {
    // All the names the tool knows, in the order its message lists them. A new path has to be
    // added here and in the two messages below.
    const std::vector<std::string> all = {"plain", "sse4.2", "avx2", "avx512"};
    const std::vector<std::string> offered = OfferedKernelPaths(Run({"--version", "--json"}));
    std::string offeredList;
    for (const std::string& p : offered) {
        offeredList += (offeredList.empty() ? "" : ", ") + p;
    }
    // Two names that no processor can make valid: an unknown one and a known one in capitals,
    // which shows that case matters. These cases run on any machine.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"avx1024", "'avx1024' is not a kernel path (allowed: plain, sse4.2, avx2, avx512)"},
        {"AVX2", "'AVX2' is not a kernel path (allowed: plain, sse4.2, avx2, avx512)"},
    };
    for (const std::string& p : all) {
        // The further cases depend on the processor: a known path it lacks must be refused with a
        // message of its own that lists what it offers. On a processor with all four paths none is
        // added.
        if (std::find(offered.begin(), offered.end(), p) == offered.end()) {
            cases.push_back(
                {p, "this processor has no " + p + " (it offers: " + offeredList + ")"});
        }
    }
    for (const auto& [name, message] : cases) {
        Launch l;
        l.args = {"--games", "10", "--spins", "10", "--seed", "1"};
        l.env = {"VOSTREL_KERNEL=" + name};
        const Result r = Run(l);
        EXPECT_EQ(r.code, 2) << name;
        EXPECT_EQ(r.err, "vostrel-sim: VOSTREL_KERNEL: " + message + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Cli, MonteCarloFiguresAgreeWithSingleGames) {
    // One game of a Monte Carlo run is the game that --spins plays with that game's seed; with
    // one game every percentile is that game's final win.
    const Result mc = Run({"--games", "1", "--spins", "2000", "--seed", "8", "--json"});
    // The groups are, in order: mean, median, p5, p95, the number of games with a breakdown, and
    // the breakdowns. The opening quote in front of martingale keeps the pattern from matching
    // inside "modified_martingale".
    std::smatch m;
    ASSERT_TRUE(std::regex_search(mc.out, m,
                                  std::regex("\"martingale\": \\{\"mean\": (-?[0-9]+), \"median\": "
                                             "(-?[0-9]+), \"p5\": (-?[0-9]+), \"p95\": (-?[0-9]+), "
                                             "\"games_with_breakdown\": ([01]), \"breakdowns\": "
                                             "([0-9]+)")))
        << mc.out;
    // Three equalities in a chain make the four figures equal. They hold for one game, where the
    // mean and each percentile are the same single result.
    EXPECT_EQ(m[1], m[2]);
    EXPECT_EQ(m[2], m[3]);
    EXPECT_EQ(m[3], m[4]);
    // Both sides are conditions: with one game, the number of games with a breakdown is 1 exactly
    // when the number of breakdowns is not 0.
    EXPECT_EQ(m[5] == "1", m[6] != "0");
    const Result summary = Run({"--games", "1", "--spins", "2000", "--seed", "8"});
    EXPECT_NE(summary.out.find("Monte Carlo: 1 games of 2000 spins, seed 8"), std::string::npos);
    EXPECT_NE(summary.out.find("Breakdowns per 1,000 spins"), std::string::npos);
}

// --- Pictures ------------------------------------------------------------------------------

#if VOSTREL_SIM_PLOTS
TEST_F(Cli, PlotsAreWrittenWholeOrNotAtAll) {
    // The eight bytes with which a PNG file starts. None of them is zero, so the string built from
    // the literal holds all eight.
    const std::string png = "\x89PNG\r\n\x1a\n";
    const Result game = Run({"--spins", "3000", "--seed", "2", "--plot", Path("game.png")});
    EXPECT_EQ(game.code, 0) << game.err;
    EXPECT_EQ(ReadFile(Path("game.png")).substr(0, 8), png);
    const Result mc =
        Run({"--games", "200", "--spins", "500", "--seed", "2", "--plot", Path("mc.png")});
    EXPECT_EQ(mc.code, 0) << mc.err;
    EXPECT_EQ(ReadFile(Path("mc.png")).substr(0, 8), png);
    // The signature alone would also stand at the start of a file cut short; the size shows that a
    // picture follows it.
    EXPECT_GT(ReadFile(Path("mc.png")).size(), 5000u);

    // Bad input: status 2, no picture and no temporary file left behind.
    const Result bad = Run({"--script", "-", "--plot", Path("bad.png")}, "spin 40\n");
    EXPECT_EQ(bad.code, 2);
    // The listing must name exactly the two pictures made before. It would also show a temporary
    // file that the refused run had left under another name.
    EXPECT_EQ(Files(), (std::vector<std::string>{"game.png", "mc.png"}));
    const Result nowhere = Run({"--spins", "5", "--plot", Path("no/dir/x.png")});
    EXPECT_EQ(nowhere.code, 2);
    EXPECT_EQ(nowhere.err, "vostrel-sim: --plot: cannot write '" + Path("no/dir/x.png") +
                               "': No such file or directory\n");
}

TEST_F(Cli, PlotsComeInTheFormatTheirNameAsksFor) {
    const std::vector<std::string> game = {"--spins", "300", "--seed", "2", "--plot"};
    // Each name with the bytes its file must begin with. The mixed spellings .PNG, .Svg and .PDF
    // check that the extension decides the format whatever its case.
    const struct {
        std::string file, magic;
    } formats[] = {{"a.png", "\x89PNG\r\n\x1a\n"},
                   {"b.PNG", "\x89PNG\r\n\x1a\n"},
                   {"c.Svg", "<?xml"},
                   {"d.svg", "<?xml"},
                   {"e.pdf", "%PDF-"},
                   {"f.PDF", "%PDF-"}};
    for (const auto& f : formats) {
        std::vector<std::string> args = game;
        args.push_back(Path(f.file));
        const Result r = Run(args);
        EXPECT_EQ(r.code, 0) << f.file << r.err;
        EXPECT_EQ(ReadFile(Path(f.file)).substr(0, f.magic.size()), f.magic) << f.file;
    }
    // The same arguments, the same PNG.
    EXPECT_EQ(Run({"--spins", "300", "--seed", "2", "--plot", Path("again.png")}).code, 0);
    // Equal bytes also mean that the file carries nothing that changes from run to run, such as a
    // time of writing.
    EXPECT_EQ(ReadFile(Path("again.png")), ReadFile(Path("a.png")));

    // Titles say what was run; a script's changes are marked where they happen.
    const Result script = Run({"--script", "-", "--seed", "5", "--plot", Path("script.svg")},
                              "spin 7\nset repeats 1\nspin\nspin 12\nset max-bet 640\nspin\n");
    EXPECT_EQ(script.code, 0) << script.err;
    const std::string svg = ReadFile(Path("script.svg"));
    // The texts are searched in the file as they stand, which works because the SVG keeps its
    // labels as text. The settings in the title are those at the start: repeats 3 and maximum 320,
    // although the script changes both.
    for (const std::string& text :
         {std::string("Actual win of one game over 6 events"),
          std::string("seed 5, start bet 10, maximum 320, repeats 3, pairs "
                      "low-high,even-odd,red-black at the start; changes by the script marked "),
          std::string("set repeats 1"), std::string("set max-bet 640"),
          std::string("changed by the script")}) {
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
    // No legend entry for what is not drawn: these numbers bring no breakdown.
    EXPECT_EQ(svg.find("breakdown"), std::string::npos);
    const Result numbers = Run({"--numbers", "1 2 3", "--plot", Path("numbers.svg")});
    EXPECT_EQ(numbers.code, 0) << numbers.err;
    // All the numbers were given, so nothing was drawn and there is no seed to name in the title.
    EXPECT_EQ(ReadFile(Path("numbers.svg")).find("seed"), std::string::npos);
    const Result mc = Run({"--games", "50", "--spins", "200", "--seed", "3", "--pairs", "even-odd",
                           "--plot", Path("mc.svg")});
    EXPECT_EQ(mc.code, 0) << mc.err;
    const std::string mcSvg = ReadFile(Path("mc.svg"));
    for (const std::string& text :
         {std::string("Final results of 50 games of 200 spins"),
          std::string("seed 3, start bet 10, maximum 320, repeats 3, pairs even-odd"),
          std::string("Games still without a breakdown (%)"), std::string("mean "),
          std::string("median ")}) {
        EXPECT_NE(mcSvg.find(text), std::string::npos) << text;
    }
}
#else
TEST_F(Cli, WithoutQtPlotsAreRefusedBeforeAnythingIsPlayed) {
    // One single game and one Monte Carlo run, since both take --plot. The empty output shows that
    // the refusal comes before any result, and the folder is checked for files after the loop.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--spins", "5", "--seed", "1", "--plot", Path("game.png")},
          std::vector<std::string>{"--games", "2", "--spins", "5", "--plot", Path("mc.png")}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vostrel-sim: --plot: this vostrel-sim was built without Qt and draws no "
                         "pictures\n");
    }
    EXPECT_TRUE(Files().empty());
    // Everything else works as ever.
    EXPECT_EQ(Run({"--spins", "5", "--seed", "1"}).code, 0);
}
#endif

// --- Output --------------------------------------------------------------------------------

TEST_F(Cli, CsvRowsHaveTheHeadersColumns) {
    const Result r = Run({"--numbers", "7,0,32,15,19", "--trace", "csv"});
    ASSERT_EQ(r.code, 0);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 6u);
    // A small CSV reader, written apart from the tool's writer so that a mistake in quoting cannot
    // cancel out. It takes the line by value because it removes the carriage return from its own
    // copy.
    auto fields = [](std::string line) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Starts with one empty field, since a line with n commas outside quotes has n + 1 fields.
        // Thus "a,," gives three fields, the last two of them empty.
        std::vector<std::string> out(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                // Inside quotes a doubled quote stands for one quote and a single one ends the
                // quoted part. The order of the two tests matters: tried the other way round,
                // "a""b" would leave quoted mode at the first inner quote.
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    out.back() += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    out.back() += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                out.emplace_back();
            } else {
                out.back() += c;
            }
        }
        return out;
    };
    const auto header = fields(lines[0]);
    // The sum follows the groups of the header: event, number, rounds and status; four groups of
    // three repetitions; two progressions of four figures; 63 board cells; 6 chances; 37 numbers;
    // then highlighted and error. That makes 132 columns.
    ASSERT_EQ(header.size(), 4u + 12 + 8 + 63 + 6 + 37 + 2);
    EXPECT_EQ(header[0], "event");
    // The first three groups fill the columns 0 to 23, so the board begins at 24. The cell in row
    // r and column c is column 24 + 3r + c.
    EXPECT_EQ(header[24], "board_r0_c0");
    EXPECT_EQ(header.back(), "error");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(fields(lines[i]).size(), header.size()) << i;
    }
    const auto last = fields(lines[5]);
    EXPECT_EQ(last[0], "spin 19");
    EXPECT_EQ(last[1], "19");
    EXPECT_EQ(last[2], "5");
    EXPECT_EQ(last[26], "19");              // red column of the top row
    // 0 was the second of five spins, so three later ones have pushed it down to row 3: 24 + 9 + 1
    // = 34. The CSV keeps the blanks that pad the display, whereas the JSON trace drops them.
    EXPECT_EQ(last[24 + 3 * 3 + 1], "  0"); // zero column, four spins down
    EXPECT_EQ(last[header.size() - 2], "19");
    EXPECT_EQ(last.back(), "");
}

TEST_F(Cli, SummaryOfAGame) {
    const Result r = Run({"--numbers", "7 8 9", "--repeats", "1", "--pairs", "red-black"});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Rounds: 3   Status: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Martingale"), std::string::npos);
    // 7 and 9 are red and odd, 8 is black and even, and all three are low: red 2, black 1, even 1,
    // odd 2, low 3, high 0.
    EXPECT_NE(r.out.find("Counts:  Red 2  Black 1  Even 1  Odd 2  Low 3  High 0"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Seed"), std::string::npos); // nothing was drawn
}

TEST_F(Cli, SessionLimitsOfASingleGame) {
    // Start 10, repeats 3: 7 7 7 opens a bet on High. The Martingale places 10, 20, 40, the
    // modified one 15, 25, 45 (its hedges of 5 paid back double on the losing 1s).
    struct Case {
        std::vector<std::string> args;
        // Each text stands without its newlines. The loop joins the two with one newline between
        // and one at either end, so they must be whole lines of the summary and follow each other
        // directly.
        std::string martingale, modified; // the summary's lines
    } cases[] = {
        // 40 chips: after two losses 40 - 30 = 10 cannot cover 40, and 40 - 20 cannot cover 45.
        {{"--numbers", "7 7 7 1 1 1 1", "--bankroll", "40"},
         "Martingale: stopped on spin 5, ruined; result under the limits -30",
         "Modified Martingale: stopped on spin 5, ruined; result under the limits -20"},
        // A win on 20 settles the Martingale at +10 and the modified one at +5.
        {{"--numbers", "7 7 7 20 7", "--target", "10"},
         "Martingale: stopped on spin 4, left winning; result under the limits 10",
         "Modified Martingale: still playing; result under the limits 5"},
        // A reset starts the limits again: the second game is left alone by them.
        {{"--script", "-", "--bankroll", "40"},
         "Martingale: still playing; result under the limits -10",
         "Modified Martingale: still playing; result under the limits -15"},
    };
    for (const Case& c : cases) {
        // The script is handed to each case on standard input, though just the one with "--script
        // -" reads it. Its first game has lost twice by its fifth spin, which is where 40 chips
        // ran out in the first case; the reset follows, and the second game merely opens its bets,
        // for -10 and -15.
        const Result r =
            Run(c.args, "spin 7\nspin 7\nspin 7\nspin 1\nspin 1\nreset\nspin 7\nspin 7\nspin 7\n");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("\n" + c.martingale + "\n" + c.modified + "\n"), std::string::npos)
            << r.out;
    }
    // The displays play on as without limits; the JSON says where the limits stopped each.
    const Result json = Run({"--numbers", "7 7 7 1 1 1 1", "--bankroll", "40", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    // The display plays on past the ruin. The bet opens with the third 7 and loses four times, so
    // 10, 20, 40, 80 and 160 have been put out: 310 chips. The limits object beside it still says
    // spin 5 and -30.
    EXPECT_NE(json.out.find("\"martingale\": {\"actual_win\": -310"), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"limits\": {\"bankroll\": 40, \"target\": null, \"martingale\": "
                            "{\"stopped\": \"ruined\", \"spin\": 5, \"result\": -30}, "
                            "\"modified_martingale\": {\"stopped\": \"ruined\", \"spin\": 5, "
                            "\"result\": -20}}"),
              std::string::npos)
        << json.out;
    // Without --bankroll or --target the member is left out altogether, so a reader can tell from
    // its presence whether limits applied.
    const Result free = Run({"--numbers", "7 7 7 1 1 1 1", "--json"});
    EXPECT_EQ(free.out.find("\"limits\""), std::string::npos);
    // A trace keeps its records; the limits' outcome goes to stderr.
    const Result trace = Run({"--numbers", "7 7 7 1 1 1 1", "--bankroll", "40", "--trace", "csv"});
    ASSERT_EQ(trace.code, 0) << trace.err;
    // The two lines have the wording of the summary, each with the program's name in front.
    // Standard output stays a pure CSV that other tools can read.
    EXPECT_EQ(trace.err,
              "vostrel-sim: Martingale: stopped on spin 5, ruined; result under the limits -30\n"
              "vostrel-sim: Modified Martingale: stopped on spin 5, ruined; result under the "
              "limits -20\n");
}

// Standard output on a full disk: every kind of output says so and ends with status 1, a long
// trace as soon as a write failed.
TEST_F(Cli, WriteFailureIsNotSuccess) {
    // /dev/full is a device on which each write fails as on a full disk. Systems without it skip
    // the test instead of failing.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // The cases cover the kinds of output: help, version, summary, JSON, trace, Monte Carlo and
    // partial result. The trace of 2000000000 spins would take far too long if the run did not
    // stop once a write had failed.
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--version"},
        {"--numbers", "1 2 3"},
        {"--spins", "5", "--json"},
        {"--spins", "2000000000", "--trace", "jsonl"},
        {"--games", "10", "--spins", "10", "--seed", "1"},
        {"--games", "10", "--spins", "10", "--seed", "1", "--partial", "-"},
    };
    for (const std::vector<std::string>& args : cases) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions are carried out in the new process before the program starts: its
        // descriptor 1 becomes /dev/full and its descriptor 2 a file in the test's folder. The
        // file is emptied for each case, so the message read below belongs to this case.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, Path("err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all = {VOSTREL_SIM};
        all.insert(all.end(), args.begin(), args.end());
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, VOSTREL_SIM, &actions, nullptr, Pointers(all).data(), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(StatusCode(status), 1) << args[0];
        EXPECT_EQ(ReadFile(Path("err")),
                  "vostrel-sim: cannot write the output: No space left on device\n")
            << args[0];
    }
}

// "-" as the file of --partial and --plot is standard output; no file named "-" appears.
TEST_F(Cli, DashAsAnOutputFileIsStandardOutput) {
    const std::vector<std::string> run = {"--games", "20", "--spins", "300", "--seed", "2"};
    std::vector<std::string> part = run;
    part.insert(part.end(), {"--partial", Path("p.json")});
    ASSERT_EQ(Run(part).code, 0);
    // The file name is the last argument, so replacing it gives the same run with "-" in its
    // place. The next comparisons rely on --partial and its value staying at the end.
    part.back() = "-";
    const Result dash = Run(part);
    EXPECT_EQ(dash.code, 0) << dash.err;
    EXPECT_EQ(dash.out, ReadFile(Path("p.json")));
    // What went to standard output merges like the file.
    const Result merged = Run({"--merge", "-", "--json"}, dash.out);
    std::vector<std::string> json = run;
    json.push_back("--json");
    EXPECT_EQ(merged.out, Run(json).out);
    EXPECT_EQ(Files(), std::vector<std::string>{"p.json"});
    // What follows draws pictures, and a build without them refuses --plot. The macro is an
    // ordinary value here, so the code below is compiled in either case.
    if (!VOSTREL_SIM_PLOTS) {
        return;
    }
    // The three sources of a picture: a single game, a Monte Carlo run and a merge. Each is drawn
    // to a file and then to standard output, so the bytes can be compared.
    const std::vector<std::vector<std::string>> plots = {
        {"--spins", "300", "--seed", "2"}, run, {"--merge", Path("p.json")}};
    for (std::vector<std::string> args : plots) {
        args.insert(args.end(), {"--plot", Path("x.png")});
        ASSERT_EQ(Run(args).code, 0);
        args.back() = "-";
        const Result r = Run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The picture alone, the same bytes as the file: no summary before or after it.
        EXPECT_EQ(r.out, ReadFile(Path("x.png"))) << args[0];
        EXPECT_EQ(r.out.substr(0, 4), "\x89PNG");
    }
    // A seed from the clock, which the summary would show, goes to stderr then.
    const Result drawn = Run({"--spins", "30", "--plot", "-"});
    EXPECT_TRUE(
        std::regex_match(drawn.err, std::regex("vostrel-sim: seed [0-9]+ \\(repeat the run with "
                                               "--seed [0-9]+\\)\n")))
        << drawn.err;
    // No file named "-" has appeared, and x.png, written again for each of the three sources, is
    // the one addition.
    EXPECT_EQ(Files(), (std::vector<std::string>{"p.json", "x.png"}));
}

} // namespace

// --- Monte Carlo risk figures, sweeps and shards -------------------------------------------

namespace {

// The figures of a Monte Carlo JSON as "path" -> "value".
std::map<std::string, std::string> Figures(const std::string& json) {
    std::map<std::string, std::string> out;
    for (const std::string& kv : Flatten(json)) {
        // Splits at the first equals sign. A key that occurs more than once keeps its last value,
        // so this suits the JSON of one run and not a sweep, where each combination repeats the
        // same keys.
        out[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
    }
    return out;
}

// The seed of game i of a run seeded with s: the i-th output of a splitmix64 sequence.
std::uint64_t GameSeed(std::uint64_t s, std::uint64_t i) {
    // Games are counted from 0, hence i + 1: game 0 takes the first output of the sequence. The
    // sums and products are meant to wrap at 64 bits, which is well defined for unsigned integers.
    std::uint64_t z = s + (i + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The part of a result after its run description: the figures of both progressions and the
// largest repetitions.
std::string FiguresPart(const std::string& json) {
    // The quote in front of martingale keeps the search from stopping at "modified_martingale". A
    // sweep repeats the key for each combination, so the caller cuts the text at the right one
    // before calling.
    const std::size_t at = json.find("\"martingale\": ");
    // The cut ends at the first "}}" after the largest repetitions. Their own object closes with a
    // single brace, so in the JSON of a run, where the flat bet follows, the part reaches on into
    // the flat bet's figures. If a marker is missing, the result is empty, and two such results
    // would compare equal.
    const std::size_t end = json.find("}}", json.find("\"max_repetitions\": ", at));
    return at == std::string::npos || end == std::string::npos ? "" : json.substr(at, end + 2 - at);
}

} // namespace

TEST_F(Cli, RiskFiguresOfOneGameAreThatGamesDisplays) {
    // One game: every figure is that game's own display, which --spins with the game's seed
    // plays too; the first breakdown is the first trace line showing one.
    for (const auto& [seed, spins] :
         std::vector<std::pair<int, int>>{{8, 2000}, {13, 900}, {3, 25}}) {
        const Result mc = Run({"--games", "1", "--spins", std::to_string(spins), "--seed",
                               std::to_string(seed), "--json"});
        ASSERT_EQ(mc.code, 0) << mc.err;
        const auto f = Figures(mc.out);
        // A Monte Carlo run derives a seed for each of its games from the run's seed. To play its
        // game 0 alone, --spins has to be given that derived seed and not the run's own.
        const Result trace = Run({"--spins", std::to_string(spins), "--seed",
                                  std::to_string(GameSeed(static_cast<std::uint64_t>(seed), 0)),
                                  "--trace", "jsonl"});
        ASSERT_EQ(trace.code, 0) << trace.err;
        const std::vector<std::string> lines = Lines(trace.out);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(spins));
        for (const std::string prog : {"martingale", "modified_martingale"}) {
            // The groups are actual_win, top_win, bottom and breakdowns. The figures of the
            // finished game are taken from the last trace line, and the same pattern then looks
            // for the first line with a breakdown.
            const std::regex display("\"" + prog +
                                     "\": \\{\"actual_win\": (-?[0-9]+), \"top_win\": "
                                     "([0-9]+), \"bottom\": (-?[0-9]+), \"breakdowns\": "
                                     "([0-9]+)\\}");
            std::smatch last;
            ASSERT_TRUE(std::regex_search(lines.back(), last, display));
            std::string first = "null";
            // The JSON trace has no header, so line i is spin i + 1. The loop stops at the first
            // line whose count is not 0; if there is none, first keeps the text null, which is
            // what the JSON shows for a missing figure.
            for (std::size_t i = 0; i < lines.size() && first == "null"; ++i) {
                std::smatch m;
                ASSERT_TRUE(std::regex_search(lines[i], m, display));
                if (m[4] != "0") {
                    first = std::to_string(i + 1);
                }
            }
            const std::string p = prog + ".";
            EXPECT_EQ(f.at(p + "mean"), last[1].str()) << seed;
            for (const char* k : {"mean", "median", "p95"}) {
                EXPECT_EQ(f.at(p + "top_win." + k), last[2].str()) << seed << k;
            }
            for (const char* k : {"mean", "median", "p5", "p95", "p99"}) {
                EXPECT_EQ(f.at(p + "bottom." + k), last[3].str()) << seed << k;
            }
            // The bankroll needed is the depth of the bottom without its sign: "-150" gives "150",
            // and a game that was never behind needs 0. Dropping the first character suffices
            // because the bottom is never above 0.
            const std::string depth = last[3] == "0" ? "0" : last[3].str().substr(1);
            for (const char* k : {"p50", "p90", "p95", "p99"}) {
                EXPECT_EQ(f.at(p + "bankroll_needed." + k), depth) << seed << k;
            }
            EXPECT_EQ(f.at(p + "first_breakdown_spin.median"), first) << seed;
            EXPECT_EQ(f.at(p + "first_breakdown_spin.p95"), first) << seed;
            EXPECT_EQ(f.at(p + "first_breakdown_spin.share_of_games_without"),
                      first == "null" ? "1" : "0");
            // A single game has no spread to estimate an error from.
            EXPECT_EQ(f.at(p + "mean_standard_error"), "null");
            // ... and no interval either, in JSON as in the text's "n/a".
            EXPECT_EQ(f.at(p + "mean_ci95_low"), "null");
            EXPECT_EQ(f.at(p + "mean_ci95_high"), "null");
            EXPECT_EQ(f.at(p + "breakdowns_per_1000_spins_ci95_low"), "null");
            EXPECT_EQ(f.at(p + "mean_ci95_trusted"), "false");
            EXPECT_EQ(f.at(p + "bottom.p1"), last[3].str()) << seed;
            // Fixes which of the chosen games have a breakdown. Should the play for a seed change,
            // this fails openly, where otherwise the test could lose one of its two cases
            // unnoticed.
            if (seed == 3) {
                EXPECT_EQ(first, "null"); // the short game has no breakdown
            } else {
                EXPECT_NE(first, "null");
            }
        }
    }
    const Result text = Run({"--games", "3", "--spins", "900", "--seed", "13"});
    for (const char* row : {"Bottom (chips)", "  in 95% of games", "Spin of the first breakdown",
                            "  95% confidence interval", "Top win (chips)"}) {
        EXPECT_NE(text.out.find(std::string("\n") + row), std::string::npos) << row;
    }
    // With one game, both intervals read "n/a" (and null in JSON, above).
    const Result single = Run({"--games", "1", "--spins", "900", "--seed", "13"});
    // Both outputs are compared by their number of newlines, so a row that vanished for want of an
    // interval would show, even though its wording is not checked here.
    EXPECT_EQ(std::count(single.out.begin(), single.out.end(), '\n'),
              std::count(text.out.begin(), text.out.end(), '\n') - 2)
        << single.out; // the same rows, without the two warnings of the three games
    // Counted line by line: a pattern across the whole summary recurses too deep for std::regex
    // under the sanitizers' larger frames.
    const std::regex none(" {2}95% confidence interval +n/a +n/a +n/a");
    // Counts the lines that consist of the interval's label and three n/a, one for each system.
    // Two such rows are expected at least.
    int noInterval = 0;
    for (const std::string& line : Lines(single.out)) {
        noInterval += std::regex_match(line, none) ? 1 : 0;
    }
    EXPECT_GE(noInterval, 2) << single.out;
    // One number format: every figure that is not a count has two decimals.
    EXPECT_TRUE(std::regex_search(text.out, std::regex("\n  median +-?[0-9]+\\.[0-9]{2} ")));
    // The counterpart of the line above: no percentile may be printed as a bare whole number. The
    // pattern needs a blank after the digits, so "12.00" does not match it.
    EXPECT_FALSE(std::regex_search(text.out, std::regex("percentile +-?[0-9]+ ")));
}

TEST_F(Cli, LimitsOfOneGameAreThoseOfThatGamePlayedAlone) {
    // The kernel's limits for one game of a run, and the single game's, which follow the
    // engine event by event, stop at the same spin with the same result.
    int stopped = 0;
    // Each entry is seed, bankroll and target, with 0 for a limit that is not given. 0 is free for
    // that use because the options themselves start at 1.
    for (const auto& [seed, bankroll, target] : std::vector<std::tuple<int, int, int>>{
             {8, 400, 150}, {13, 2000, 0}, {3, 0, 60}, {21, 700, 900}, {5, 90, 40}}) {
        std::vector<std::string> limits;
        if (bankroll != 0) {
            limits.insert(limits.end(), {"--bankroll", std::to_string(bankroll)});
        }
        if (target != 0) {
            limits.insert(limits.end(), {"--target", std::to_string(target)});
        }
        std::vector<std::string> run = {
            "--games", "1", "--spins", "3000", "--seed", std::to_string(seed), "--json"};
        run.insert(run.end(), limits.begin(), limits.end());
        const Result mc = Run(run);
        ASSERT_EQ(mc.code, 0) << mc.err;
        const auto f = Figures(mc.out);
        // As in the test before, the single game gets the seed derived for game 0 of the run. The
        // limits are appended to both command lines in the same way.
        std::vector<std::string> alone = {
            "--spins", "3000", "--json", "--seed",
            std::to_string(GameSeed(static_cast<std::uint64_t>(seed), 0))};
        alone.insert(alone.end(), limits.begin(), limits.end());
        const Result single = Run(alone);
        ASSERT_EQ(single.code, 0) << single.err;
        for (const std::string prog : {"martingale", "modified_martingale"}) {
            std::smatch m;
            // The groups are the reason for stopping, the spin and the result. The first keeps its
            // quotes when it is a text, so the comparisons below are with "\"ruined\"" and with
            // the bare null.
            ASSERT_TRUE(std::regex_search(
                single.out, m,
                std::regex("\"" + prog +
                           "\": \\{\"stopped\": (null|\"ruined\"|\"left winning\"), \"spin\": "
                           "(null|[0-9]+), \"result\": (-?[0-9]+)\\}")))
                << single.out;
            const std::string p = prog + ".";
            EXPECT_EQ(f.at(p + "limits.mean"), m[3].str()) << seed << " " << prog;
            // A share over one game is either 1 or 0, so it says directly whether this game ended
            // that way.
            EXPECT_EQ(f.at(p + "limits.share_ruined"), m[1] == "\"ruined\"" ? "1" : "0");
            EXPECT_EQ(f.at(p + "limits.share_left_winning"),
                      m[1] == "\"left winning\"" ? "1" : "0");
            // The curve of ruin is asked for when a bankroll is set, as without one no game can be
            // ruined. With one game, the spin by which a tenth were ruined is the spin on which
            // this one was.
            if (bankroll != 0) {
                EXPECT_EQ(f.at(p + "survival.ruin.spins_by_which.p10"),
                          m[1] == "\"ruined\"" ? m[2].str() : "null")
                    << seed << " " << prog;
            }
            stopped += m[1] != "null" ? 1 : 0;
        }
    }
    // Five games with two progressions each make ten chances to stop. Asking for six keeps the
    // test from passing on games that the limits hardly touch.
    EXPECT_GE(stopped, 6);
}

TEST_F(Cli, SweepPlaysEveryCombinationOnTheSameGames) {
    const std::vector<std::string> run = {"--games", "30", "--spins",   "400",
                                          "--seed",  "5",  "--threads", "3"};
    // Returns the common run with more arguments behind it, taking a copy each time, so no call
    // leaves anything behind for the next.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = run;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Without limits and with both (which stop some progressions of some combinations).
    for (const std::vector<std::string>& limits :
         {std::vector<std::string>{},
          std::vector<std::string>{"--bankroll", "300", "--target", "60"}}) {
        auto withLimits = [&](std::vector<std::string> more) {
            more.insert(more.end(), limits.begin(), limits.end());
            return with(more);
        };
        const Result sweep =
            Run(withLimits({"--sweep", "repeats=1..3", "--sweep", "max-bet=160,640", "--json"}));
        ASSERT_EQ(sweep.code, 0) << sweep.err;
        if (limits.empty()) {
            // The opening is compared as a whole without limits; with them the description has
            // further members in front of "sweep". It shows that the axes are named in the order
            // they were given and with the names used in JSON.
            EXPECT_EQ(sweep.out.substr(0, sweep.out.find("\"results\"")),
                      "{\"games\": 30, \"spins_per_game\": 400, \"seed\": 5, \"threads\": 3, "
                      "\"sweep\": [\"repeats\", \"max_bet\"], ");
        }
        // Each combination is the run of those settings on its own: the same games.
        std::set<std::string> distinct;
        // The position moves forward and is not set back inside the loops. The combinations
        // therefore have to come in the order of the loops: the first setting swept changes
        // slowest, the last fastest.
        std::size_t at = 0;
        for (const char* repeats : {"1", "2", "3"}) {
            for (const char* maxBet : {"160", "640"}) {
                const std::string key = std::string("{\"start_bet\": 10, \"max_bet\": ") + maxBet +
                                        ", \"repeats\": " + repeats +
                                        ", \"pairs\": \"low-high,even-odd,red-black\", ";
                at = sweep.out.find(key, at);
                ASSERT_NE(at, std::string::npos) << key;
                const Result single =
                    Run(withLimits({"--repeats", repeats, "--max-bet", maxBet, "--json"}));
                // A sweep leaves out the survival curves; every other figure is the same.
                const std::string figures = FiguresPart(std::regex_replace(
                    single.out,
                    std::regex(", \"share_without_after\": \\[(\\[[^\\]]*\\](, )?)*\\]"), ""));
                EXPECT_NE(single.out.find("\"share_without_after\": [["), std::string::npos);
                EXPECT_EQ(sweep.out.find("\"share_without_after\""), std::string::npos);
                EXPECT_EQ(FiguresPart(sweep.out.substr(at)), figures) << key;
                distinct.insert(figures);
            }
        }
        // Three repeats with two maxima make six combinations, and each must have figures of its
        // own. If the settings were ignored, all six would be equal, and the comparisons above
        // could still pass.
        EXPECT_EQ(distinct.size(), 6u);
    }

    // Combinations that cannot differ give the same figures: repeats without pairs to play,
    // and maxima that no losing run of 15 spins reaches.
    for (const std::vector<std::string>& a :
         {with({"--pairs", "none", "--sweep", "repeats=1..3", "--json"}),
          std::vector<std::string>{"--games", "30", "--spins", "15", "--seed", "5", "--start-bet",
                                   "1", "--sweep", "max-bet=20000,32760", "--json"}}) {
        const Result r = Run(a);
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<std::string> parts;
        // Collects the figures of each combination by walking from one "martingale" key to the
        // next. Searching from p + 1 keeps the loop from finding the same place again.
        for (std::size_t p = r.out.find("\"martingale\""); p != std::string::npos;
             p = r.out.find("\"martingale\"", p + 1)) {
            parts.push_back(FiguresPart(r.out.substr(p)));
        }
        ASSERT_GE(parts.size(), 2u);
        for (const std::string& p : parts) {
            EXPECT_EQ(p, parts[0]);
        }
    }
    const Result pairs = Run(with({"--sweep", "pairs=none;low-high;even-odd,red-black", "--json"}));
    EXPECT_NE(pairs.out.find("\"pairs\": \"none\""), std::string::npos);
    EXPECT_NE(pairs.out.find("\"pairs\": \"even-odd,red-black\""), std::string::npos);

    const Result table = Run(with({"--sweep", "repeats=1..3", "--sweep", "max-bet=160,640"}));
    ASSERT_EQ(table.code, 0);
    // The row of one combination in the text table: repeats 3 and maximum 640 at the start of a
    // line. The blanks belong to the column widths, so a change of layout shows here.
    EXPECT_NE(table.out.find("\n3        640  "), std::string::npos) << table.out;
    if (VOSTREL_SIM_PLOTS) {
        const Result map = Run(with({"--sweep", "repeats=1..3", "--sweep", "max-bet=160,640",
                                     "--sweep-figure", "breakdowns", "--plot", Path("sweep.png")}));
        EXPECT_EQ(map.code, 0) << map.err;
        EXPECT_EQ(ReadFile(Path("sweep.png")).substr(0, 4), "\x89PNG");
    }
}

// Limits swept beside a setting: each combination is the run with those limits, on the same
// games; the swept limit is named in each combination, a fixed one once.
TEST_F(Cli, LimitSweepsEqualTheirSingleRuns) {
    const std::vector<std::string> run = {"--games", "60", "--spins",   "500",
                                          "--seed",  "21", "--threads", "2"};
    // Each limit is swept once while the other stays fixed at 250. The name of the axis without
    // dashes serves for --sweep and as the key in the JSON; with two dashes in front it becomes
    // the option of the single run.
    for (const auto& [axis, fixed] : std::vector<std::pair<std::string, std::string>>{
             {"bankroll", "--target"}, {"target", "--bankroll"}}) {
        std::vector<std::string> args = run;
        // The list mixes a value with a range: "150,400..401" stands for 150, 400 and 401. With
        // two values for repeats that makes six combinations, in the order of the two loops below.
        args.insert(args.end(), {"--sweep", axis + "=150,400..401", "--sweep", "repeats=2,4", fixed,
                                 "250", "--json"});
        const Result sweep = Run(args);
        ASSERT_EQ(sweep.code, 0) << sweep.err;
        // substr(2) drops the two dashes, so "--target" becomes the key "target". The fixed limit
        // stands once in the description, in front of the swept names.
        EXPECT_NE(sweep.out.find("\"" + fixed.substr(2) + "\": 250, \"sweep\": [\"" + axis +
                                 "\", \"repeats\"]"),
                  std::string::npos)
            << sweep.out.substr(0, 200);
        std::set<std::string> distinct;
        std::size_t at = 0;
        for (const char* limit : {"150", "400", "401"}) {
            for (const char* repeats : {"2", "4"}) {
                const std::string key = std::string("\"repeats\": ") + repeats +
                                        ", \"pairs\": \"low-high,even-odd,red-black\", \"" + axis +
                                        "\": " + limit + ", ";
                at = sweep.out.find(key, at);
                ASSERT_NE(at, std::string::npos) << key;
                std::vector<std::string> one = run;
                one.insert(one.end(),
                           {"--" + axis, limit, "--repeats", repeats, fixed, "250", "--json"});
                const Result single = Run(one);
                ASSERT_EQ(single.code, 0) << single.err;
                const std::string figures = FiguresPart(std::regex_replace(
                    single.out,
                    std::regex(", \"share_without_after\": \\[(\\[[^\\]]*\\](, )?)*\\]"), ""));
                EXPECT_EQ(FiguresPart(sweep.out.substr(at)), figures) << key;
                distinct.insert(figures);
            }
        }
        // The limits change what the games leave, not the games: 150 differs from 400.
        EXPECT_GE(distinct.size(), 4u) << axis;
    }
    EXPECT_EQ(Run({"--games", "5", "--spins", "5", "--bankroll", "9", "--sweep", "bankroll=5"}).err,
              "vostrel-sim: --bankroll and --sweep bankroll exclude each other: give the value in "
              "the sweep\n");
    EXPECT_EQ(Run({"--games", "5", "--spins", "5", "--sweep", "target=0"}).err,
              "vostrel-sim: --sweep target: 0 is out of range (allowed: 1 to 1000000000000)\n");
}

TEST_F(Cli, TheLossPerHourScalesTheLossPer100Spins) {
    // The loss per hour is the loss per 100 spins at that pace, in the text and in JSON, for a
    // run and for the merge of its shards; without --spins-per-hour neither shows it.
    const std::vector<std::string> run = {"--games", "400", "--spins",   "300",
                                          "--seed",  "4",   "--threads", "3"};
    // Puts the common run in front of the extra arguments. The parameter is a copy, so the
    // caller's list is not changed.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), run.begin(), run.end());
        return more;
    };
    const Result plain = Run(with({}));
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out.find("per hour"), std::string::npos);
    const Result text = Run(with({"--spins-per-hour", "45"}));
    ASSERT_EQ(text.code, 0) << text.err;
    // Group 3 is the loss per 100 spins and group 4 the loss per hour. At 45 spins an hour the
    // second must be 0.45 of the first: a loss of 2.00 per 100 spins makes 0.90 per hour.
    const std::regex line("\\n(Martingale|Modified Martingale|Flat bet): .*; a game (loses|wins) "
                          "[0-9.]+ chips on average[^,]*, ([0-9.]+) per 100 spins, ([0-9.]+) per "
                          "hour at 45 spins an hour;");
    int lines = 0;
    for (auto it = std::sregex_iterator(text.out.begin(), text.out.end(), line);
         it != std::sregex_iterator(); ++it) {
        // The text shows rounded figures, so the tolerance is far wider than the 1e-9 used for the
        // JSON figures further down.
        EXPECT_NEAR(std::stod((*it)[4].str()), std::stod((*it)[3].str()) * 0.45, 0.006)
            << (*it)[0].str();
        ++lines;
    }
    // One line for each of the three systems. Without this count, a pattern that matched nothing
    // would pass, because the loop would not run at all.
    EXPECT_EQ(lines, 3) << text.out;
    const Result json = Run(with({"--spins-per-hour", "45", "--json"}));
    ASSERT_EQ(json.code, 0) << json.err;
    // The pace and the loss per hour have to follow directly after the loss per 100 spins. [^}]*
    // passes over the error and interval of that figure without leaving its object.
    const std::regex figures("\"loss_per_100_spins\": \\{\"value\": (-?[0-9.e+-]+), [^}]*\\}, "
                             "\"spins_per_hour\": 45, \"loss_per_hour\": \\{\"value\": "
                             "(-?[0-9.e+-]+), ");
    int objects = 0;
    for (auto it = std::sregex_iterator(json.out.begin(), json.out.end(), figures);
         it != std::sregex_iterator(); ++it) {
        EXPECT_NEAR(std::stod((*it)[2].str()), std::stod((*it)[1].str()) * 0.45, 1e-9);
        ++objects;
    }
    EXPECT_EQ(objects, 3);
    EXPECT_EQ(Run(with({"--json"})).out.find("loss_per_hour"), std::string::npos);
    for (const char* k : {"0", "1"}) {
        // The shards are written without the pace, since a partial result holds counts. The pace
        // is given to the merge, which has to arrive at the same text as the run.
        const Result shard = Run(with(
            {"--shard", std::string(k) + "/2", "--partial", Path(std::string("h") + k + ".json")}));
        ASSERT_EQ(shard.code, 0) << shard.err;
    }
    const Result merged = Run(
        {"--merge", Path("h0.json"), Path("h1.json"), "--threads", "3", "--spins-per-hour", "45"});
    ASSERT_EQ(merged.code, 0) << merged.err;
    // Compared from the first empty line on, so the heading may differ while the whole body must
    // be equal. The merge is given --threads 3, as the run was.
    EXPECT_EQ(merged.out.substr(merged.out.find("\n\n")), text.out.substr(text.out.find("\n\n")));
}

TEST_F(Cli, SweepTablesCannotMislead) {
    // Repeats 1 to 20: from bets on most spins to a bet in a few games. Every system loses on
    // average, so no mean may read as a gain without a mark: * (not to be trusted), ? (the
    // interval holds 0) or ! (a gain all the same). Each combination has a row per system with
    // its share ahead, mean and interval, stake and edge paid (n/a from too few games), and
    // with --bankroll the share ruined; no figure reads -0.00.
    for (const char* seed : {"1", "2", "7"}) {
        for (const bool bankroll : {false, true}) {
            std::vector<std::string> args = {"--games",   "10000", "--spins", "300",
                                             "--seed",    seed,    "--sweep", "repeats=1..20",
                                             "--threads", "4"};
            if (bankroll) {
                args.insert(args.end(), {"--bankroll", "2000"});
            }
            const Result r = Run(args);
            ASSERT_EQ(r.code, 0) << r.err;
            const std::vector<std::string> lines = Lines(r.out);
            // Three lines of heading and 20 values of repeats with three systems each: 63 lines at
            // least. More may follow, which is why this is no equality.
            ASSERT_GE(lines.size(), 63u);
            EXPECT_EQ(lines[2].rfind("repeats  system  ", 0), 0u) << lines[2];
            EXPECT_NE(lines[2].find("  ahead %  "), std::string::npos) << lines[2];
            EXPECT_NE(lines[2].find("  staked  edge %  "), std::string::npos) << lines[2];
            // The column for ruin appears exactly when a bankroll is set; the comparison of two
            // truth values checks both directions at once.
            EXPECT_EQ(lines[2].find("ruined %") != std::string::npos, bankroll) << lines[2];
            EXPECT_EQ(r.out.find("-0.00"), std::string::npos) << r.out;
            // The groups are: repeats, system, share ahead, mean, its mark, the two ends of the
            // interval, the stake, and the edge paid with its own mark or n/a. What follows, such
            // as the share ruined, is left to the closing part of the pattern.
            const std::regex row("^(\\d*) +(Martingale|Modified Martingale|Flat bet) +([0-9.]+) +"
                                 "(-?[0-9.]+)([*?!]?) +(-?[0-9.]+) to (-?[0-9.]+) +([0-9.]+) +"
                                 "(-?[0-9.]+[*!]?|n/a) .*");
            int rows = 0, marked = 0, unknownEdge = 0;
            for (std::size_t i = 3; i < 63; ++i) {
                std::smatch m;
                ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
                EXPECT_EQ(m[1].str(), i % 3 == 0 ? std::to_string(i / 3) : "") << lines[i];
                const double mean = std::stod(m[4].str());
                // A mean of 0 or less may stand without a mark; a mean above 0 may not. The
                // comparisons below also require that each mean lies inside its own interval.
                EXPECT_TRUE(mean <= 0 || !m[5].str().empty())
                    << "a gain without a mark: " << lines[i];
                EXPECT_LE(std::stod(m[6].str()), mean) << lines[i];
                EXPECT_GE(std::stod(m[7].str()), mean) << lines[i];
                marked += !m[5].str().empty();
                unknownEdge += m[9].str() == "n/a";
                ++rows;
            }
            EXPECT_EQ(rows, 60);
            // Marks and missing edges do have to occur. Otherwise the checks in the loop could
            // hold simply because the chosen seeds gave nothing to mark.
            EXPECT_GT(marked, 10) << r.out;
            EXPECT_GT(unknownEdge, 0) << r.out; // repeats 20: a bet in a few games at most
        }
    }
}

TEST_F(Cli, ShardsMergedEqualOneRunByteForByte) {
    const std::vector<std::string> run = {"--games", "301", "--spins", "500", "--seed", "11"};
    // Writes one share of the run to a file. The expectation that nothing goes to standard output
    // holds for each shard, since a partial result named by a file is all that such a run yields.
    auto shard = [&](const std::string& k, const std::string& file) {
        std::vector<std::string> a = run;
        for (const std::string& s :
             {std::string("--shard"), k, std::string("--partial"), Path(file)}) {
            a.push_back(s);
        }
        const Result r = Run(a);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "");
    };
    shard("0/3", "a.json");
    shard("1/3", "b.json");
    shard("2/3", "c.json");
    // The second set mixes different divisions: the first half of two and the last two quarters of
    // four. They fit together because two quarters end at the same game as one half, although 301
    // games divide evenly by neither 2 nor 4.
    shard("0/2", "half.json");
    shard("2/4", "q2.json");
    shard("3/4", "q3.json");
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.json", "b.json", "c.json", "half.json",
                                                 "q2.json", "q3.json"}));
    std::vector<std::string> one = run;
    one.insert(one.end(), {"--threads", "4"});
    for (const bool json : {true, false}) {
        std::vector<std::string> whole = one;
        if (json) {
            whole.push_back("--json");
        }
        const Result expect = Run(whole);
        ASSERT_EQ(expect.code, 0);
        // The files are given out of order on purpose; the merge has to sort the shares itself.
        // The thread count is given too, because the result names it and would otherwise depend on
        // the machine.
        for (const auto& files : std::vector<std::vector<std::string>>{
                 {"c.json", "a.json", "b.json"}, {"half.json", "q3.json", "q2.json"}}) {
            std::vector<std::string> merge = {"--merge"};
            for (const std::string& f : files) {
                merge.push_back(Path(f));
            }
            merge.insert(merge.end(), {"--threads", "4"});
            if (json) {
                merge.push_back("--json");
            }
            const Result r = Run(merge);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.out, expect.out) << files[0];
        }
    }
    if (VOSTREL_SIM_PLOTS) {
        const Result plot = Run({"--merge", Path("a.json"), Path("b.json"), Path("c.json"),
                                 "--plot", Path("merged.png")});
        EXPECT_EQ(plot.code, 0) << plot.err;
        EXPECT_EQ(ReadFile(Path("merged.png")).substr(0, 4), "\x89PNG");
    }
}

TEST_F(Cli, ShardsWithSessionLimitsMergeLikeOneRun) {
    // The limits are part of the run: every figure under them merges exactly, and shards of
    // other limits are refused.
    const std::vector<std::string> run = {"--games", "97",         "--spins", "800",      "--seed",
                                          "12",      "--bankroll", "600",     "--target", "90"};
    for (const auto& [k, file] :
         std::vector<std::pair<std::string, std::string>>{{"0/2", "a.json"}, {"1/2", "b.json"}}) {
        std::vector<std::string> a = run;
        a.insert(a.end(), {"--shard", k, "--partial", Path(file)});
        ASSERT_EQ(Run(a).code, 0);
    }
    std::vector<std::string> other = run;
    // Index 7 is the value of --bankroll in the list above. One chip more makes it another run,
    // which is the smallest difference the merge has to notice.
    other[7] = "601";
    other.insert(other.end(), {"--shard", "1/2", "--partial", Path("other.json")});
    ASSERT_EQ(Run(other).code, 0);
    std::vector<std::string> one = run;
    one.insert(one.end(), {"--json", "--threads", "3"});
    const Result expect = Run(one);
    ASSERT_EQ(expect.code, 0) << expect.err;
    EXPECT_NE(expect.out.find("\"share_ruined\""), std::string::npos);
    const Result r = Run({"--merge", Path("b.json"), Path("a.json"), "--json", "--threads", "3"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expect.out);
    const Result mixed = Run({"--merge", Path("a.json"), Path("other.json")});
    EXPECT_EQ(mixed.code, 2);
    // A piece from the middle of the message: the run of the second file is described with its
    // limits before it is set against the first. The limits have to be named, as nothing else
    // differs.
    EXPECT_NE(mixed.err.find("bankroll 601, target 90) than"), std::string::npos) << mixed.err;
}

// A run of 10^12 games is one run: its last share is played and written with the games'
// indices as they are, without wrapping in the share's bounds.
TEST_F(Cli, RunsOfATrillionGamesShareAndRefuseMore) {
    const Result big = Run({"--games", "1000000000001", "--spins", "1"});
    EXPECT_EQ(big.code, 2);
    EXPECT_EQ(big.err, "vostrel-sim: --games: 1000000000001 is out of range (allowed: 1 to "
                       "1000000000000)\n");
    const std::string file = Path("last.json");
    // Share 999999 of 1000000, counted from 0, is the last one. A trillion games in a million
    // shares make a million games each, so it runs from 999999000000 up to 1000000000000, and the
    // end is not itself a game of the share.
    const Result last = Run({"--games", "1000000000000", "--spins", "20", "--seed", "3", "--shard",
                             "999999/1000000", "--partial", file});
    ASSERT_EQ(last.code, 0) << last.err;
    const std::string part = ReadFile(file);
    EXPECT_NE(part.find("\"games\": 1000000000000,"), std::string::npos);
    EXPECT_NE(part.find("\"first_game\": 999999000000, \"end_game\": 1000000000000"),
              std::string::npos);
    // Its last game plays alone as well.
    const Result alone = Run({"--game", "999999999999", "--games", "1000000000000", "--spins", "20",
                              "--seed", "3", "--json"});
    EXPECT_EQ(alone.code, 0) << alone.err;
}

TEST_F(Cli, AMergedResultNamesTheSettingsOfItsRun) {
    for (const char* repeats : {"3", "5"}) {
        const std::string file = Path(std::string("r") + repeats + ".json");
        // 0/1 is the whole run as one share. The merge below gets neither --repeats nor --pairs,
        // so the settings it names can only come from the file; two values for repeats show that
        // they are not the defaults.
        ASSERT_EQ(Run({"--games", "40", "--spins", "300", "--seed", "9", "--repeats", repeats,
                       "--pairs", "red-black", "--shard", "0/1", "--partial", file})
                      .code,
                  0);
        const Result r = Run({"--merge", file, "--json"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("\"settings\": {\"start_bet\": 10, \"max_bet\": 320, "
                                         "\"repeats\": ") +
                             repeats + ", \"pairs\": \"red-black\"}"),
                  std::string::npos)
            << r.out.substr(0, 300);
    }
}

// A seed from 2^53 on is kept exactly by vostrel-sim; a JSON tool that reads numbers as doubles
// rounds it, and the merge says so instead of only calling the file damaged.
TEST_F(Cli, ASeedAbove2To53SurvivesOrIsNamed) {
    const std::string seed = "9007199254740993"; // 2^53 + 1: the nearest double is 2^53
    for (const char* k : {"0/2", "1/2"}) {
        ASSERT_EQ(Run({"--games", "30", "--spins", "200", "--seed", seed, "--shard", k, "--partial",
                       Path(std::string("s") + k[0] + ".json")})
                      .code,
                  0);
    }
    const Result whole = Run({"--games", "30", "--spins", "200", "--seed", seed, "--json"});
    const Result merged = Run({"--merge", Path("s0.json"), Path("s1.json"), "--json"});
    ASSERT_EQ(merged.code, 0) << merged.err;
    EXPECT_EQ(FiguresPart(merged.out), FiguresPart(whole.out));
    EXPECT_NE(merged.out.find("\"seed\": " + seed + ","), std::string::npos);
    // As jq 1.6 writes the file back: the seed rounded to the double it reads.
    std::string rounded = ReadFile(Path("s1.json"));
    // Replaces the first occurrence of the seed by its neighbour 2^53, of the same length, and
    // leaves the checksum as it was. The contents no longer fit the checksum, and the message must
    // also point to the seed as the likely cause.
    rounded.replace(rounded.find(seed), seed.size(), "9007199254740992");
    WriteFile(Path("s1.json"), rounded);
    const Result r = Run({"--merge", Path("s0.json"), Path("s1.json")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("its seed 9007199254740992 is 2^53 or more, which a JSON tool that reads "
                         "numbers as doubles (jq 1.6 is one) changes"),
              std::string::npos)
        << r.err;
}

TEST_F(Cli, BadPartialsAreRefused) {
    const std::vector<std::string> run = {"--games", "300", "--spins", "200", "--seed", "4"};
    for (const auto& [k, file] : std::vector<std::pair<std::string, std::string>>{
             {"0/3", "a.json"}, {"1/3", "b.json"}, {"2/3", "c.json"}, {"0/2", "h.json"}}) {
        std::vector<std::string> a = run;
        a.insert(a.end(), {"--shard", k, "--partial", Path(file)});
        ASSERT_EQ(Run(a).code, 0);
    }
    std::vector<std::string> other = run;
    // Index 5 is the value of --seed. The file covers the right share with the right settings, so
    // the seed is the one thing that can have it refused.
    other[5] = "5";
    other.insert(other.end(), {"--shard", "1/3", "--partial", Path("other.json")});
    ASSERT_EQ(Run(other).code, 0);
    const std::string good = ReadFile(Path("b.json"));
    WriteFile(Path("cut.json"), good.substr(0, good.size() / 2));
    std::string edited = good;
    // A figure is stored as pairs of value and count, so ", 1]" closes a pair that one game gave.
    // Two characters on stands the digit. The file remains valid JSON, and the checksum is what
    // gives the change away.
    const std::size_t count = edited.find(", 1]");
    ASSERT_NE(count, std::string::npos);
    edited[count + 2] = '2';
    WriteFile(Path("edited.json"), edited);
    // A later version, and the first one, whose files lack the money figures.
    for (const char* v : {"3", "1"}) {
        std::string version = good;
        // The 12 characters are the length of the text searched for, with its digit. The checksum
        // is not corrected, yet the message expected below is about the version, so the version is
        // judged first.
        version.replace(version.find("\"version\": 2"), 12, std::string("\"version\": ") + v);
        WriteFile(Path(std::string("v") + v + ".json"), version);
    }
    WriteFile(Path("text.json"), "games 300\n");

    const std::string a = Path("a.json"), b = Path("b.json"), c = Path("c.json");
    struct Case {
        std::vector<std::string> files;
        std::string message;
    } cases[] = {
        {{a, b, c, Path("h.json")},
         "'" + Path("h.json") + "' (games 0 to 149) overlaps '" + a +
             "'; each game must be counted once"},
        {{a, a, b, c},
         "'" + a + "' (games 0 to 99) overlaps '" + a + "'; each game must be counted once"},
        {{a, c}, "games 100 to 199 are missing: no partial result covers them"},
        {{b, a}, "games 200 to 299 are missing: no partial result covers them"},
        {{a, Path("other.json"), c},
         "'" + Path("other.json") +
             "' belongs to another run (300 games of 200 spins, seed 5, start bet 10, maximum "
             "320, repeats 3, pairs low-high,even-odd,red-black) than '" +
             a +
             "' (300 games of 200 spins, seed 4, start bet 10, maximum 320, repeats 3, pairs "
             "low-high,even-odd,red-black)"},
        {{a, Path("cut.json"), c}, "'" + Path("cut.json") + "' is damaged or not a partial result"},
        {{a, Path("edited.json"), c},
         "'" + Path("edited.json") +
             "' is damaged or not a partial result (the checksum does not match the contents)"},
        {{a, Path("v3.json"), c},
         "'" + Path("v3.json") +
             "' is a partial result of version 3; this vostrel-sim "
             "reads version 2"},
        {{a, Path("v1.json"), c},
         "'" + Path("v1.json") +
             "' is a partial result of version 1; this vostrel-sim "
             "reads version 2"},
        {{Path("text.json")}, "'" + Path("text.json") + "' is damaged or not a partial result"},
        {{Path("none.json")}, "cannot open '" + Path("none.json") + "': No such file or directory"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = {"--merge"};
        args.insert(args.end(), k.files.begin(), k.files.end());
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2) << k.message;
        EXPECT_EQ(r.out, "") << k.message;
        // The message is compared as a prefix, because a refusal may add a reason behind it. The
        // count of newlines below makes sure that it is still a single line.
        EXPECT_EQ(r.err.rfind("vostrel-sim: --merge: " + k.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // A partial that cannot be written is found before any game is played.
    std::vector<std::string> nowhere = run;
    nowhere.insert(nowhere.end(), {"--shard", "0/3", "--partial", Path("no/dir/p.json")});
    const Result r = Run(nowhere);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "vostrel-sim: --partial: cannot write '" + Path("no/dir/p.json") +
                         "': No such file or directory\n");
}

// A partial file's body (all before its checksum) closed with its checksum, as the writer does.
std::string Checksummed(std::string body) {
    // The 64-bit FNV-1a hash: start from the offset basis, then for each byte first the exclusive
    // or and then the product. The product wraps at 64 bits, which the algorithm relies on.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : body) {
        // The cast keeps a byte of 0x80 or more from being extended with its sign, which would
        // flip the upper bits of the hash as well.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    // 16 hexadecimal digits and the closing zero. The format pads with zeros in front, so a small
    // hash has the full width too.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    // The hash covers the body alone; the comma and the newline in front of the checksum are added
    // afterwards. Callers therefore cut the body just before that comma.
    return body + ",\n \"checksum\": \"fnv1a64:" + hex + "\"}\n";
}

// Partial files with a right checksum but figures that no run can give are refused, each with
// its reason; the same content laid out anew merges.
TEST_F(Cli, HostilePartialsAreRefusedByMeaning) {
    const std::vector<std::string> run = {"--games", "10", "--spins", "10", "--seed", "1"};
    std::vector<std::string> files;
    // Ten games in five shares make two games per file. That explains the counts of 2 in the
    // edited figures below: [[10, 2]] says that both games of the share ended at 10.
    for (int k = 0; k < 5; ++k) {
        files.push_back(Path("p" + std::to_string(k) + ".json"));
        std::vector<std::string> a = run;
        a.insert(a.end(), {"--shard", std::to_string(k) + "/5", "--partial", files.back()});
        ASSERT_EQ(Run(a).code, 0);
    }
    const std::string good = ReadFile(files[0]);
    const std::string body = good.substr(0, good.find(",\n \"checksum\""));
    // The body with the first `from` replaced by `to`.
    const auto edit = [&](const std::string& from, const std::string& to) {
        // Changes the first occurrence, which for a figure present in each system is the
        // Martingale's. If the text is not found, the expectation fails and names it; the cases
        // are tied to the exact figures of this seed.
        std::string b = body;
        const std::size_t at = b.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? b : b.replace(at, from.size(), to);
    };
    const std::string other = ReadFile(files[1]);
    const std::string otherBody = other.substr(0, other.find(",\n \"checksum\""));
    const std::string bets2 = [&] {
        std::string b = otherBody;
        const std::size_t at = b.find("\"bets_opened\": ");
        // Replaces the member up to the next comma whatever its value was, so this one does not
        // depend on the figure the second share happened to have.
        const std::size_t end = b.find(',', at);
        return Checksummed(b.replace(at, end - at, "\"bets_opened\": 2"));
    }();
    const std::string bad = "is damaged or not a partial result (";
    const std::string t =
        "\"martingale\": {\n  \"final_win\": [[10, 2]],\n  \"top_win\": [[10, 2]]";
    struct Case {
        const char* name;
        // The bytes are the whole file and the reason what follows "(" in the message. In
        // wrap.json the two counts are 2^63 and 2^63 + 2: their sum wraps to 2 in 64 bits, just
        // the number of games expected, so the overflow has to be noticed while adding.
        std::string bytes, reason;
    } cases[] = {
        {"bets.json",
         Checksummed(edit("\"bets_opened\": 4", "\"bets_opened\": 18446744073709551615")),
         "\"bets_opened\" is 18446744073709551615, more than the 20 spins of the games)"},
        {"breakdowns.json",
         Checksummed(edit("\"breakdowns\": [[0, 2]]",
                          "\"breakdowns\": [[0, 1], [4611686018427387904, 1]]")),
         "\"breakdowns\" of \"martingale\" holds 4611686018427387904, which no game of 10 spins "
         "with these settings gives (0 to 10))"},
        {"many-breakdowns.json",
         Checksummed(edit("\"breakdowns\": [[0, 2]]", "\"breakdowns\": [[100000, 2]]")),
         "\"breakdowns\" of \"martingale\" holds 100000, which no game of 10 spins with these "
         "settings gives (0 to 10))"},
        {"bottom.json", Checksummed(edit("[[-150, 1], [-30, 1]]", "[[-150, 1], [5, 1]]")),
         "\"bottom\" of \"martingale\" holds 5, which no game of 10 spins with these settings "
         "gives (-13000 to 0))"},
        {"top.json",
         Checksummed(edit(t, "\"martingale\": {\n  \"final_win\": [[10, 2]],\n  "
                             "\"top_win\": [[-10, 2]]")),
         "\"top_win\" of \"martingale\" holds -10, which no game of 10 spins with these settings "
         "gives (0 to 13000))"},
        {"top-below-final.json",
         Checksummed(edit(t, "\"martingale\": {\n  \"final_win\": [[10, 2]],\n  "
                             "\"top_win\": [[9, 2]]")),
         "\"top_win\" of \"martingale\" and \"final_win\" of \"martingale\" cannot come from "
         "the same games: a game's top win is never below its final result)"},
        {"first.json",
         Checksummed(edit("\"first_breakdown_spin\": [[0, 2]]",
                          "\"first_breakdown_spin\": [[0, 1], [99999, 1]]")),
         "\"first_breakdown_spin\" of \"martingale\" holds 99999, which no game of 10 spins with "
         "these settings gives (0 to 10))"},
        {"range.json", Checksummed(edit("\"end_game\": 2", "\"end_game\": 9")),
         "games 0 up to 9 are not share 0 of 5, the games 0 up to 2)"},
        {"counts.json", Checksummed(edit("\"final_win\": [[10, 2]]", "\"final_win\": [[10, 3]]")),
         "\"final_win\" of \"martingale\" counts 3 games, not the 2 of the share)"},
        {"wrap.json",
         Checksummed(edit("\"final_win\": [[10, 2]]",
                          "\"final_win\": [[10, 9223372036854775808], [11, 9223372036854775810]]")),
         "the counts of \"final_win\" of \"martingale\" add up to more than 64 bits hold at byte "},
        {"reps.json", Checksummed(edit("\"low_high\": 6", "\"low_high\": 11")),
         "\"low_high\" is 11, more than the 10 spins of a game)"},
        {"after.json", good.substr(0, good.size() - 2) + ", \"extra\": 1}\n",
         "a member after the checksum at byte "},
        {"unknown.json", Checksummed(edit("\"bets_opened\"", "\"x\": [0, 0], \"bets_opened\"")),
         "unexpected member \"x\" at byte "},
        {"junk.json", "{\"x\":[" + std::string(100000, '0') + "]}",
         "unexpected member \"x\" at byte 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path(c.name), c.bytes);
        std::vector<std::string> args = {"--merge", Path(c.name)};
        // The other four shares are sound and complete the run, so the edited file is the one
        // possible reason for the refusal.
        args.insert(args.end(), files.begin() + 1, files.end());
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        const std::string want = "vostrel-sim: --merge: '" + Path(c.name) + "' " + bad + c.reason;
        // Compared as a prefix, since some of the reasons end in a byte position that is left open
        // here. For junk.json the position is given: byte 5, in front of the 100000 zeros, so the
        // unknown member is refused without reading its value.
        EXPECT_EQ(r.err.substr(0, want.size()), want) << r.err;
    }
    // Two files whose bets opened would wrap to 1 when added: the large one is refused alone.
    WriteFile(Path("bets2.json"), bets2);
    const Result wrap =
        Run({"--merge", Path("bets.json"), Path("bets2.json"), files[2], files[3], files[4]});
    EXPECT_EQ(wrap.code, 2);

    // The same content laid out anew, with members in another order, merges to the same result.
    std::string laidOut = good;
    // Breaks the line after each comma that a blank follows. The replacement is six characters
    // long, and the search goes on behind it.
    for (std::size_t at = 0; (at = laidOut.find(", ", at)) != std::string::npos; at += 6) {
        laidOut.replace(at, 2, ",\n    ");
    }
    // The 12 characters are the member with its comma; the next step puts it back behind the seed,
    // with other blanks and line ends. The checksum is left as it was, and the merge still has to
    // take the file, so neither layout nor the order of members may enter into the check.
    laidOut.replace(laidOut.find("\"games\": 10,"), 12, "");
    laidOut.replace(laidOut.find("\"seed\": 1"), 9, "\"seed\": 1,\n\t\"games\":10\r\n");
    WriteFile(Path("laid-out.json"), laidOut);
    std::vector<std::string> merge = {"--merge", Path("laid-out.json")};
    merge.insert(merge.end(), files.begin() + 1, files.end());
    const Result r = Run(merge);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Run(run).out);
}

// A sweep splits into shards as a run does: each shard's file holds a partial result of every
// combination, and their merge is the sweep played at once, in text, JSON and picture.
TEST_F(Cli, ShardedSweepsMergeToTheSweepByteForByte) {
    // Two values for repeats and two for the bankroll make four combinations, so each shard's file
    // holds four partial results. The fixed target is part of the run and has to survive the merge
    // as well.
    const std::vector<std::string> run = {
        "--games",     "151",     "--spins",          "300",      "--seed", "8", "--sweep",
        "repeats=2,4", "--sweep", "bankroll=300,900", "--target", "150"};
    for (const char* k : {"0/3", "1/3", "2/3"}) {
        std::vector<std::string> a = run;
        a.insert(a.end(), {"--shard", k, "--partial", Path(std::string("s") + k[0] + ".json")});
        const Result r = Run(a);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // A JSON tool's layout of the same file merges too.
    const std::string s1 = ReadFile(Path("s1.json"));
    // Breaks the line at each comma with a blank behind it; the figures and the checksums stay as
    // they were. The file then takes the place of s1.json in half of the merges below.
    std::string relaid = std::regex_replace(s1, std::regex(", "), ",\n   ");
    WriteFile(Path("relaid.json"), relaid);
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
        std::vector<std::string> whole = run;
        whole.insert(whole.end(), {"--threads", "3"});
        whole.insert(whole.end(), extra.begin(), extra.end());
        const Result expect = Run(whole);
        ASSERT_EQ(expect.code, 0) << expect.err;
        for (const char* middle : {"s1.json", "relaid.json"}) {
            // The shares are given from the last to the first, so the order on the command line is
            // not the order of the games. The thread count matches that of the whole run because
            // the output names it.
            std::vector<std::string> merge = {"--merge",       Path("s2.json"), Path(middle),
                                              Path("s0.json"), "--threads",     "3"};
            merge.insert(merge.end(), extra.begin(), extra.end());
            const Result r = Run(merge);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.out, expect.out) << middle;
        }
    }
    if (VOSTREL_SIM_PLOTS) {
        std::vector<std::string> whole = run;
        whole.insert(whole.end(), {"--sweep-figure", "breakdowns", "--plot", Path("w.svg")});
        ASSERT_EQ(Run(whole).code, 0);
        const Result r = Run({"--merge", Path("s0.json"), Path("s1.json"), Path("s2.json"),
                              "--sweep-figure", "breakdowns", "--plot", Path("m.svg")});
        EXPECT_EQ(r.code, 0) << r.err;
        // The pictures are SVG, which is compared as text here: equal bytes mean the same figures,
        // colours and labels in both.
        EXPECT_EQ(ReadFile(Path("m.svg")), ReadFile(Path("w.svg")));
    }

    // What cannot be one sweep is refused.
    ASSERT_EQ(Run({"--games", "151", "--spins", "300", "--seed", "8", "--shard", "2/3", "--partial",
                   Path("plain.json")})
                  .code,
              0);
    std::vector<std::string> other = run;
    // Index 7 is the first swept list. With 5 in place of 4 the file has as many combinations as
    // the others, so its number of partial results alone would not give it away.
    other[7] = "repeats=2,5";
    other.insert(other.end(), {"--shard", "2/3", "--partial", Path("other.json")});
    ASSERT_EQ(Run(other).code, 0);
    std::string cut = ReadFile(Path("s2.json"));
    // Each partial result in a sweep's file begins with its format member, so cutting at the last
    // of them leaves three of the four combinations. The one cut off lacks the last share, games
    // 100 to 150, and that is how the merge reports it.
    cut = cut.substr(0, cut.rfind("{\"format\""));
    WriteFile(Path("three.json"), cut);
    const std::string s0 = Path("s0.json"), s2 = Path("s2.json");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"--merge", s0, Path("s1.json"), Path("plain.json")},
         "--merge: '" + Path("plain.json") + "' is no sweep's partial result, unlike '" + s0 + "'"},
        {{"--merge", Path("plain.json"), s0},
         "--merge: '" + s0 + "' is a sweep's partial result, unlike '" + Path("plain.json") + "'"},
        {{"--merge", s0, Path("s1.json"), Path("other.json")},
         "--merge: '" + Path("other.json") + "' is another sweep's partial result, unlike '" + s0 +
             "'"},
        {{"--merge", s0, Path("s1.json"), Path("three.json")},
         "--merge: games 100 to 150 are missing: no partial result covers them"},
        {{"--merge", s0, Path("s1.json"), s2, "--sweep-figure", "mean"},
         "--sweep-figure chooses what the picture of a sweep shows; it needs --plot FILE"},
    };
    for (const auto& c : refused) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.err, "vostrel-sim: " + c.message + "\n");
    }
    // A merge of plain shards with a figure for sweeps. This message is for builds with pictures,
    // since the command also asks for one.
    if (VOSTREL_SIM_PLOTS) {
        EXPECT_EQ(
            Run({"--merge", Path("plain.json"), "--sweep-figure", "mean", "--plot", Path("p.png")})
                .err,
            "vostrel-sim: --sweep-figure is for the merge of a sweep's partial results\n");
    }
}

TEST_F(Cli, SweepShardAndMergeUsage) {
    // A small valid run that each case extends, so the added options are the one thing that can be
    // wrong. A few cases come from this run itself: six shares cannot each have a game when there
    // are five.
    const std::vector<std::string> mc = {"--games", "5", "--spins", "5"};
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--sweep", "repeats=0..3"}, "--sweep repeats: 0 is out of range (allowed: 1 to 20)"},
        {{"--sweep", "max-bet=160,1"}, "--sweep max-bet: 1 is out of range (allowed: 2 to 32760)"},
        {{"--sweep", "start-bet=101"},
         "--sweep start-bet: 101 is out of range (allowed: 1 to 100)"},
        {{"--sweep", "pairs=low-high;odd"},
         "--sweep pairs: 'odd' is not a pair (allowed: a comma list of low-high, even-odd, "
         "red-black, or none)"},
        {{"--sweep", "colour=1"},
         "--sweep: 'colour=1' is not NAME=LIST (NAME: start-bet, "
         "max-bet, repeats, pairs, bankroll or target)"},
        {{"--sweep", "repeats=3..1"}, "--sweep repeats: the range '3..1' runs downwards"},
        {{"--sweep", "repeats=1,1"}, "--sweep repeats: 1 is given twice"},
        {{"--sweep", "repeats="}, "--sweep repeats: the list is empty"},
        {{"--sweep", "repeats=1", "--sweep", "repeats=2"}, "--sweep: repeats is swept twice"},
        {{"--repeats", "2", "--sweep", "repeats=1..2"},
         "--repeats and --sweep repeats exclude each other: give the value in the sweep"},
        {{"--sweep-figure", "mean"}, "--sweep-figure needs --sweep NAME=LIST"},
        {{"--sweep", "repeats=1", "--sweep-figure", "mean"},
         "--sweep-figure chooses what the picture of a sweep shows; it needs --plot FILE"},
        {{"--sweep", "repeats=1", "--sweep-figure", "median"},
         "--sweep-figure: 'median' is not a figure (allowed: mean, bankroll-95, breakdowns, edge, "
         "staked, "
         "ahead, ruined)"},
        {{"--sweep", "repeats=1..20", "--sweep", "max-bet=2..300"},
         "--sweep: 5980 combinations are too many (at most 4096)"},
        {{"--sweep", "repeats=1", "--sweep", "max-bet=2", "--sweep", "start-bet=1", "--plot",
          "x.png"},
         "--plot draws a sweep over one or two settings; this one sweeps 3"},
        {{"--seed", "1", "--shard", "2/2", "--partial", "x.json"},
         "--shard K: 2 is out of range (allowed: 0 to 1)"},
        {{"--seed", "1", "--shard", "1"},
         "--shard: '1' is not K/N (share K of N, K counted from 0)"},
        {{"--shard", "0/2", "--partial", "x.json"},
         "--partial needs --seed S, so that every share plays the same run"},
        {{"--seed", "1", "--shard", "0/2"},
         "--shard needs --partial FILE, the file its counts are written to"},
        {{"--seed", "1", "--shard", "0/6", "--partial", "x.json"},
         "--shard: 6 shares of 5 games would leave some empty"},
        {{"--seed", "1", "--partial", "x.json", "--json"},
         "--partial writes counts only; give --json or --plot to --merge"},
    };
    // As in the table of bad usage, each case needs status 2, an empty output and one exact
    // message. For the sweep that is too large, the number in the message is 20 repeats times the
    // 299 maxima from 2 to 300, or 5980.
    for (const Case& c : cases) {
        std::vector<std::string> args = mc;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vostrel-sim: " + c.message + "\n");
    }
    EXPECT_EQ(Run({"--spins", "5", "--sweep", "repeats=1"}).err,
              "vostrel-sim: --sweep is for Monte Carlo runs (--games)\n");
    EXPECT_EQ(Run({"--merge", "a.json", "--games", "5"}).err,
              "vostrel-sim: --merge takes the run from its partial results; --games cannot be "
              "given with it (allowed: --json, --plot, --plot-size, --plot-panels, --threads, "
              "--sweep-figure, --spins-per-hour)\n");
    // Several cases name output files such as x.json and x.png. None may exist afterwards, so the
    // refusals come before any file is opened for writing.
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(Cli, ReadmeShardExamplesMergeToTheRunOnOneMachine) {
    // The README's shard examples, word for word (every example also runs on its own in the
    // README's test): what they merge to must be byte for byte the run on one machine. The
    // cluster examples of examples/ have tests of their own.
    const std::string readme = ReadFile(VOSTREL_README);
    // Checks that the command stands in the README as a line of its own, indented by four blanks,
    // and hands the same text back to be run. An edit in the README therefore fails here until the
    // test follows it.
    auto example = [&](const std::string& line) {
        EXPECT_NE(readme.find("    " + line + "\n"), std::string::npos) << line;
        return line;
    };
    const std::string one = "vostrel-sim --games 2000 --spins 1000 --seed 7";
    ASSERT_EQ(Shell(example(one + " --json > result.json")).code, 0);
    const std::string json = ReadFile(Path("result.json"));
    // The same run without --json, for comparison with the merged summary. Neither command names a
    // thread count, so both report the default of this machine.
    const std::string summary = Shell(one).out;

    // GNU parallel: ten shares.
    const std::string parallel =
        example("seq 0 9 | parallel " + one + " --threads 1 --shard {}/10 --partial part-{}.json");
    // Cuts the command out of the example from the program's name on. The test plays the part of
    // GNU parallel itself and so does not need it installed.
    const std::string task = parallel.substr(parallel.find("vostrel-sim"));
    for (int k = 0; k < 10; ++k) {
        // Puts the number of the share in both places where {} stands, the share and the file
        // name, as parallel would: for 3 they become 3/10 and part-3.json.
        const std::string cmd = std::regex_replace(task, std::regex("\\{\\}"), std::to_string(k));
        ASSERT_EQ(Shell(cmd).code, 0) << cmd;
    }
    const Result merged = Shell(example("vostrel-sim --merge part-*.json"));
    EXPECT_EQ(merged.code, 0) << merged.err;
    EXPECT_EQ(merged.out, summary);
    // The pattern part-*.json is expanded by the shell, as a reader of the README would use it.
    // The JSON must be equal as well as the summary, and it carries more figures than the text.
    EXPECT_EQ(Shell("vostrel-sim --merge part-*.json --json").out, json);
    Shell("rm part-*.json result.json");
}
