// SPDX-License-Identifier: MIT
// The worked examples of docs/rules.md, read from the rule book itself and played through the
// engine (with the session limits and the flat bet followed beside it): every cell of every
// example must be what the game shows, so the book cannot drift from the game.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Engine.h"
#include "MonteCarloGame.h"
#include "Play.h"

namespace vostrel {
namespace {

// Reads settings and tables out of a text, plays their rows and compares the cells with values
// taken from the game. ReadExamples goes through the text line by line and fills the Examples,
// with ParseSettings and Cells taking single lines apart. A test then starts one WatchedGame per
// example, hands its rows to PlayRow and looks up each checked column in Readings by its heading,
// so a heading used in a table must be a key of that map. Unknown settings and malformed numbers
// to spin throw, so a slip in the text fails the test.
struct Example {
    std::string section;
    int line = 0; // of its "Settings:" line
    Settings settings;
    SessionLimits limits;
    std::vector<std::string> columns;
    // Each row needs as many cells as there are columns, because a cell finds its heading by
    // position.
    std::vector<std::vector<std::string>> rows;
};

std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Parts come back trimmed. A separator at the very end adds no empty part, so "a;b;" gives two,
// but one at the start or doubled in the middle does.
std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::istringstream in(s);
    std::string part;
    while (std::getline(in, part, by)) {
        parts.push_back(Trim(part));
    }
    return parts;
}

// The cells of a table row "| a | b |".
std::vector<std::string> Cells(const std::string& line) {
    // The bar that opens the line leaves an empty part in front: "| a | b |" splits into "", "a"
    // and "b". Only that one is dropped, so blank cells further in keep their place.
    std::vector<std::string> cells = Split(line, '|');
    if (!cells.empty() && cells.front().empty()) {
        cells.erase(cells.begin());
    }
    return cells;
}

// "-10" and the typographic minus of prose alike.
std::string Plain(const std::string& s) {
    const std::string minus = "\u2212";
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        // The minus sign takes several bytes in UTF-8, so it is matched and skipped as a unit
        // while other bytes are copied one by one.
        if (s.compare(i, minus.size(), minus) == 0) {
            out += '-';
            i += minus.size();
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::int16_t Number(const std::string& s) {
    return static_cast<std::int16_t>(std::stoi(s));
}

// "Settings: repeats 1; starting bet 15; maximum 310; pairs Low/High, Red/Black; bankroll 100;
// target 10." Settings not named keep their defaults; limits not named are none.
Settings ParseSettings(const std::string& text, SessionLimits& limits) {
    Settings s;
    std::string body = Trim(text.substr(text.find(':') + 1));
    // Otherwise the last item would keep the full stop, and "Red/Black." would be refused as an
    // unknown pair.
    if (!body.empty() && body.back() == '.') {
        body.pop_back();
    }
    for (const std::string& item : Split(body, ';')) {
        // Searching from position 0 with rfind can match only at the start, which makes it a
        // prefix test. The substr offset is the length of the prefix and must change with it.
        if (item.rfind("repeats ", 0) == 0) {
            s.Repeats = Number(item.substr(8));
        } else if (item.rfind("starting bet ", 0) == 0) {
            s.StartBet = Number(item.substr(13));
        } else if (item.rfind("maximum ", 0) == 0) {
            s.MaxBet = Number(item.substr(8));
        } else if (item.rfind("bankroll ", 0) == 0) {
            limits.bankroll = Number(item.substr(9));
        } else if (item.rfind("target ", 0) == 0) {
            limits.target = Number(item.substr(7));
        } else if (item.rfind("pairs ", 0) == 0) {
            // A list of pairs replaces the defaults entirely, so all three go off before the named
            // ones go on; "none" leaves them off.
            s.LowHigh = s.EvenOdd = s.RedBlack = false;
            for (const std::string& pair : Split(item.substr(6), ',')) {
                if (pair == "Low/High") {
                    s.LowHigh = true;
                } else if (pair == "Even/Odd") {
                    s.EvenOdd = true;
                } else if (pair == "Red/Black") {
                    s.RedBlack = true;
                } else if (pair != "none") {
                    throw std::invalid_argument("unknown pair '" + pair + "'");
                }
            }
        } else {
            throw std::invalid_argument("unknown setting '" + item + "'");
        }
    }
    return s;
}

std::vector<Example> ReadExamples() {
    std::ifstream in(VOSTREL_RULES);
    if (!in) {
        throw std::runtime_error("cannot read " VOSTREL_RULES);
    }
    std::vector<Example> examples;
    std::string section, line;
    int number = 0;
    // 0: outside an example, 1: settings read, 2: header read, 3: in the rows.
    int stage = 0;
    while (std::getline(in, line)) {
        ++number;
        const bool tableLine = line.rfind('|', 0) == 0;
        // A heading ends the example above it. The space matters: a "### " line does not match and
        // begins no new section.
        if (line.rfind("## ", 0) == 0) {
            section = line.substr(3);
            stage = 0;
        } else if (line.rfind("Settings:", 0) == 0) {
            SessionLimits limits;
            const Settings settings = ParseSettings(line, limits);
            // Listed as soon as its settings are read, so an example whose table is missing stays
            // here without rows and fails the playing test.
            examples.push_back({section, number, settings, limits, {}, {}});
            stage = 1;
        } else if (stage == 1 && tableLine) {
            examples.back().columns = Cells(line);
            stage = 2;
        } else if (stage == 2 && tableLine) {
            stage = 3; // the |---| line
        } else if (stage == 3 && tableLine) {
            examples.back().rows.push_back(Cells(line));
        } else if (stage >= 2 || (stage == 1 && !Trim(line).empty())) {
            // Blank lines may stand between the settings and the table, but other text there ends
            // the example, and so does a settings line wrapped onto a second one. Once the header
            // is read, the first line without a leading bar ends it, even a blank one.
            stage = 0;
        }
    }
    return examples;
}

// What the game shows under a column's name.
using Reading = std::function<std::string(const WatchedGame&)>;

Reading Of(Label l) {
    return [l](const WatchedGame& w) { return w.Game().LabelText(l); };
}
Reading OfEngine(std::function<std::string(const Engine&)> f) {
    return [f](const WatchedGame& w) { return f(w.Game()); };
}
Reading OfOutcome(std::int64_t (*f)(const GameOutcome&)) {
    return [f](const WatchedGame& w) { return std::to_string(f(w.Outcome())); };
}

// Built once, on the first call. The keys are the column headings as the tables spell them;
// "Number" is not among them because that column is input.
const std::map<std::string, Reading>& Readings() {
    static const std::map<std::string, Reading> readings = {
        {"Spin", Of(Label::rounds)},
        {"Low/High", Of(Label::lowHighRepeats)},
        {"Even/Odd", Of(Label::evenOddRepeats)},
        {"Red/Black", Of(Label::redBlackRepeats)},
        {"Low/High without 0", Of(Label::lowHighRepeatsNoZero)},
        {"Even/Odd without 0", Of(Label::evenOddRepeatsNoZero)},
        {"Red/Black without 0", Of(Label::redBlackRepeatsNoZero)},
        {"Largest Low/High", Of(Label::maxLowHighRepeats)},
        {"Largest Even/Odd", Of(Label::maxEvenOddRepeats)},
        {"Largest Red/Black", Of(Label::maxRedBlackRepeats)},
        {"Largest Low/High without 0", Of(Label::maxLowHighRepeatsNoZero)},
        {"Largest Even/Odd without 0", Of(Label::maxEvenOddRepeatsNoZero)},
        {"Largest Red/Black without 0", Of(Label::maxRedBlackRepeatsNoZero)},
        {"Status", Of(Label::status)},
        {"Martingale", Of(Label::martingaleActualWin)},
        {"Martingale top", Of(Label::martingaleTopWin)},
        {"Martingale bottom", Of(Label::martingaleBottom)},
        {"Modified", Of(Label::modifiedActualWin)},
        {"Modified top", Of(Label::modifiedTopWin)},
        {"Modified bottom", Of(Label::modifiedBottom)},
        // Both progressions always show the same breakdowns; a cell that showed only one of the
        // two displays would hide a difference.
        {"Breakdowns", OfEngine([](const Engine& e) {
             const std::string d = e.LabelText(Label::martingaleBreakdowns),
                               r = e.LabelText(Label::modifiedBreakdowns);
             // Displays of 1 and 2 give "1 and 2", which a cell holding a single count cannot
             // equal.
             return d == r ? d : d + " and " + r;
         })},
        {"Stake", OfEngine([](const Engine& e) { return std::to_string(e.State().Bet.Stake); })},
        {"Hedge", OfEngine([](const Engine& e) {
             return std::to_string(e.State().ModifiedMartingale.Hedge);
         })},
        {"Martingale bankroll",
         OfEngine([](const Engine& e) { return std::to_string(e.State().Martingale.Bankroll); })},
        {"Modified bankroll", OfEngine([](const Engine& e) {
             return std::to_string(e.State().ModifiedMartingale.Bankroll);
         })},
        {"Martingale limited",
         OfOutcome([](const GameOutcome& o) { return o.martingale.limitedWin; })},
        {"Modified limited", OfOutcome([](const GameOutcome& o) { return o.modified.limitedWin; })},
        {"Flat", OfOutcome([](const GameOutcome& o) { return o.flat.finalWin; })},
        {"Flat limited", OfOutcome([](const GameOutcome& o) { return o.flat.limitedWin; })},
    };
    return readings;
}

// A row's "Number": a number to spin, or a change of a setting between spins.
void PlayRow(WatchedGame& w, const std::string& what) {
    Engine& e = w.Game();
    const std::string maximum = "maximum set to ", start = "starting bet set to ";
    if (what.rfind(maximum, 0) == 0) {
        e.SetMaxBet(Number(what.substr(maximum.size())));
    } else if (what.rfind(start, 0) == 0) {
        e.Settings().StartBet = Number(what.substr(start.size()));
    } else {
        std::size_t used = 0;
        const unsigned long n = std::stoul(what, &used);
        // stoul stops at the first character it cannot use, so "7x" would pass as 7 without this
        // check. It does accept a minus sign, turning "-1" into a huge value that the range check
        // below refuses.
        if (used != what.size()) {
            throw std::invalid_argument("not a number or a change of a setting: '" + what + "'");
        }
        if (n >= kNumberCount) {
            throw std::invalid_argument("not a roulette number: '" + what + "'");
        }
        // The spin goes to the watched game and not straight to its engine, so that the limits and
        // the flat bet follow it.
        w.Spin(static_cast<std::uint32_t>(n));
    }
}

TEST(RuleBook, EverySectionHasAWorkedExample) {
    const std::vector<Example> examples = ReadExamples();
    // The headings are read again here because a section without an example leaves nothing in the
    // list.
    std::ifstream in(VOSTREL_RULES);
    std::string line;
    int sections = 0;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            ++sections;
            const std::string section = line.substr(3);
            int count = 0;
            for (const Example& x : examples) {
                count += x.section == section ? 1 : 0;
            }
            EXPECT_GT(count, 0) << "section \"" << section << "\" has no worked example";
        }
    }
    // With no headings found, the loop above would check nothing and pass.
    EXPECT_GE(sections, 9);
}

TEST(RuleBook, WorkedExamplesPlayAsWritten) {
    const std::vector<Example> examples = ReadExamples();
    ASSERT_FALSE(examples.empty());
    for (const Example& x : examples) {
        SCOPED_TRACE("docs/rules.md:" + std::to_string(x.line) + " (" + x.section + ")");
        ASSERT_FALSE(x.rows.empty()) << "an example without a table of spins";
        ASSERT_GE(x.columns.size(), 3u);
        ASSERT_EQ(x.columns[0], "Spin");
        ASSERT_EQ(x.columns[1], "Number");
        for (std::size_t c = 2; c < x.columns.size(); ++c) {
            // Checked before play begins, so that an unknown heading is named here and does not
            // make at() throw further down.
            ASSERT_EQ(Readings().count(x.columns[c]), 1u)
                << "no reading for the column \"" << x.columns[c] << "\"";
        }
        // A game as the window starts it: a Reset after the program start.
        WatchedGame e(x.settings, 1, x.limits);
        e.Game().Reset(Engine::Reseed::Keep);
        for (const std::vector<std::string>& row : x.rows) {
            ASSERT_EQ(row.size(), x.columns.size()) << "a row with another number of cells";
            SCOPED_TRACE("row " + row[0] + " " + row[1]);
            PlayRow(e, row[1]);
            // A dash in the first cell marks a change made between spins. Its Spin cell is then
            // not compared, and checking starts at the third column.
            const bool spun = row[0] != "\u2013";
            for (std::size_t c = spun ? 0 : 2; c < row.size(); ++c) {
                if (c == 1) {
                    continue;
                }
                // Only the book's text goes through Plain, as the game writes its negative numbers
                // with a hyphen.
                EXPECT_EQ(Readings().at(x.columns[c])(e), Plain(row[c]))
                    << "column \"" << x.columns[c] << "\"";
            }
        }
    }
}

} // namespace
} // namespace vostrel
