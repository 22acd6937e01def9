// SPDX-License-Identifier: MIT
#include "Input.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unistd.h>

#include "Limits.h"
#include "Output.h"

namespace vostrel::sim {

// Turns byte streams into lines, roulette numbers and script events, and reports bad input by
// throwing UsageError. Scripts go line by line: a line is read first, then split into words and
// parsed into an Event, whose setting kinds can then be applied to Settings. Number lists skip the
// line step and are pulled straight from the ByteReader one number at a time, with the parser
// keeping line and column between calls. Parsing only fills in the Event; loading, saving and
// spinning are left to whoever receives it.
bool ReadLine(ByteReader& in, std::string& line, std::size_t maxLength, std::uint64_t lineNumber,
              const std::string& where) {
    line.clear();
    // Tells the end of the input from an empty line: "\n" gives one empty line and true, and only
    // the next call returns false.
    if (in.Peek() < 0) {
        return false;
    }
    // Whole runs of bytes up to the line end, not byte by byte.
    for (std::string_view at = in.Available(); !at.empty(); at = in.Available()) {
        const char* lf = static_cast<const char*>(std::memchr(at.data(), '\n', at.size()));
        const std::size_t upToLf =
            lf != nullptr ? static_cast<std::size_t>(lf - at.data()) : at.size();
        // The CR search stops at the LF, so the nearer line end wins: for "ab\r\n" the LF is at 3,
        // the CR at 2, and n becomes 2.
        const char* cr = static_cast<const char*>(std::memchr(at.data(), '\r', upToLf));
        const std::size_t n = cr != nullptr ? static_cast<std::size_t>(cr - at.data()) : upToLf;
        if (line.size() + n > maxLength) {
            throw UsageError(where + ": line " + std::to_string(lineNumber) +
                             ": line too long (at most " + std::to_string(maxLength) + " bytes)");
        }
        line.append(at.data(), n);
        in.Skip(n);
        // Bytes left in this run mean a line end was found; otherwise the line goes on in the next
        // run.
        if (n < at.size()) {
            break;
        }
    }
    const int c = in.Get(); // the line end, or -1 at the end
    // A lone CR ends a line too. Peeking through the reader also handles a CR LF pair that is
    // split between two runs.
    if (c == '\r' && in.Peek() == '\n') {
        in.Get();
    }
    // A byte order mark may open the first line, as editors write one.
    if (lineNumber == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
        line.erase(0, 3);
    }
    return true;
}

// The position is passed in rather than taken from line_ and col_, because the fault may lie
// behind the reading point, as with a comma that ends the list.
void NumberParser::Fail(std::uint64_t line, std::uint64_t col, const std::string& what) const {
    throw UsageError(where_ + ": line " + std::to_string(line) + ", column " + std::to_string(col) +
                     ": " + what);
}

namespace {
bool IsSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

// Works in two steps: skip separators while counting commas, then collect one token. The byte
// after the token is only peeked at, so a comma behind a number is judged by the next call; a list
// must therefore be read until false to be fully checked.
bool NumberParser::Next(std::uint32_t& n) {
    // A byte order mark may open the list, as editors write one.
    if (!started_) {
        started_ = true;
        if (in_.Peek() == 0xEF) {
            in_.Get();
            // The comma operator consumes the second byte only once it has matched, then looks at
            // the third.
            if (in_.Peek() != 0xBB || (in_.Get(), in_.Peek() != 0xBF)) {
                Fail(1, 1, "'\\xef...' is not a roulette number (whole numbers 0 to 36)");
            }
            // col_ is not advanced for the mark, so a number right after it is reported at column
            // 1.
            in_.Get();
        }
    }
    // Blanks and line ends (LF, CR LF or CR) between numbers, with exactly one comma between
    // two numbers: none before the first, none after the last.
    bool comma = false;
    // Remembers where the pending comma stood, since blanks and line ends may follow it before the
    // end of the list is reached.
    std::uint64_t commaLine = 0, commaCol = 0;
    for (;;) {
        const int c = in_.Peek();
        if (c < 0) {
            if (comma) {
                Fail(commaLine, commaCol, "the list ends with a comma; a number must follow it");
            }
            // Lines count from 1, so a numberLine_ of 0 means that no number has been returned
            // yet.
            if (numberLine_ == 0) {
                throw UsageError(where_ + ": the list holds no number (numbers 0 to 36, separated "
                                          "by commas, blanks or line ends)");
            }
            return false;
        }
        if (c == '\n' || c == '\r') {
            in_.Get();
            // CR LF is taken as one line end, so line_ goes up once.
            if (c == '\r' && in_.Peek() == '\n') {
                in_.Get();
            }
            ++line_;
            col_ = 0;
        } else if (IsSeparator(c)) {
            in_.Get();
            ++col_;
        } else if (c == ',') {
            in_.Get();
            ++col_;
            if (comma) {
                Fail(line_, col_, "two commas without a number between them");
            }
            if (numberLine_ == 0) {
                Fail(line_, col_, "the list starts with a comma; a number must come first");
            }
            comma = true;
            commaLine = line_;
            commaCol = col_;
        } else {
            break;
        }
    }
    // col_ is the column of the last byte read, so the token starts one further: in "1, 40" the
    // blank is column 3 and the 40 is reported at column 4.
    const std::uint64_t startLine = line_, startCol = col_ + 1;
    std::string token;
    for (;;) {
        const int c = in_.Peek();
        if (c < 0 || c == ',' || IsSeparator(c)) {
            break;
        }
        in_.Get();
        ++col_;
        // Only 64 bytes are kept for the message, but the whole token is consumed, so a huge one
        // costs no memory.
        if (token.size() < 64) {
            token += static_cast<char>(c);
        }
    }
    std::uint32_t v = 0;
    // Eight digits give at most 99999999, which fits v without overflow. Leading zeros pass within
    // that length: "007" is 7.
    bool ok = !token.empty() && token.size() <= 8;
    for (char c : token) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (!ok || v > 36) {
        Fail(startLine, startCol,
             "'" + Printable(token) + "' is not a roulette number (whole numbers 0 to 36)");
    }
    n = v;
    numberLine_ = startLine;
    return true;
}

namespace {

// The script's event that sets a numeric setting.
EventKind SettingEvent(const NumericSetting& s) {
    // The order must match kNumericSettings, as the position there picks the event.
    const EventKind events[] = {EventKind::SetStartBet, EventKind::SetMaxBet,
                                EventKind::SetRepeats};
    // The subtraction needs s to refer to the element inside kNumericSettings itself; a copy would
    // give a meaningless index.
    return events[&s - kNumericSettings];
}

// The words are views into line and are valid only as long as its bytes are. A # inside a word is
// kept: "spin 5 # x" gives two words, "a#b" gives one.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > start) {
            // A word that starts with # starts a comment that runs to the end of the line.
            if (line[start] == '#') {
                break;
            }
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

const char kEventList[] = "spin [N], back, forward, reset, set SETTING VALUE, load PATH, save PATH";
// "start-bet, max-bet, ...": every setting a script sets.
std::string SettingList() {
    std::string list;
    for (const NumericSetting& s : kNumericSettings) {
        list += list.empty() ? "" : ", ";
        list += s.name;
    }
    for (const PairSetting& p : kPairSettings) {
        list += std::string(", ") + p.name;
    }
    return list;
}

// expected counts the event word too: "spin 5 6" with expected 2 names the 6.
void NoMoreWords(const std::vector<std::string_view>& w, std::size_t expected,
                 const std::string& form) {
    if (w.size() > expected) {
        throw UsageError("unexpected '" + Printable(w[expected]) +
                         "' after the event (the form is '" + form + "')");
    }
}

} // namespace

bool ParseScriptLine(std::string_view line, Event& ev) {
    const std::vector<std::string_view> w = Words(line);
    if (w.empty() || w[0][0] == '#') {
        return false;
    }
    // Clears what an earlier line left in ev, such as a path or on. A blank or comment line
    // returns before this and leaves ev as it was.
    ev = Event{};
    const std::string_view head = w[0];
    auto joined = [&] {
        std::string t;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (i != 0) {
                t += ' ';
            }
            t += w[i];
        }
        return t;
    };
    if (head == "spin") {
        if (w.size() == 1) {
            ev.kind = EventKind::SpinDrawn;
        } else {
            NoMoreWords(w, 2, "spin N");
            ev.kind = EventKind::SpinNumber;
            ev.value = static_cast<std::int32_t>(ParseUnsigned(w[1], 0, 36, "spin: the number"));
        }
    } else if (head == "back" || head == "forward" || head == "reset") {
        NoMoreWords(w, 1, std::string(head));
        ev.kind = head == "back"      ? EventKind::Back
                  : head == "forward" ? EventKind::Forward
                                      : EventKind::Reset;
    } else if (head == "set") {
        if (w.size() < 2) {
            throw UsageError(std::string("set: a setting is missing (settings: ") + SettingList() +
                             ")");
        }
        const std::string_view name = w[1];
        bool found = false;
        for (const NumericSetting& s : kNumericSettings) {
            if (name == s.name) {
                const std::string what = std::string("set ") + s.name;
                const auto lo = static_cast<std::uint64_t>(s.range.min);
                const auto hi = static_cast<std::uint64_t>(s.range.max);
                if (w.size() < 3) {
                    throw UsageError(what + ": the value is missing (allowed: " +
                                     std::to_string(lo) + " to " + std::to_string(hi) + ")");
                }
                NoMoreWords(w, 3, what + " N");
                ev.kind = SettingEvent(s);
                ev.value = static_cast<std::int32_t>(ParseUnsigned(w[2], lo, hi, what));
                found = true;
            }
        }
        // The index p becomes the event's value, and ApplySetting uses it on the same table, so
        // the order of kPairSettings must agree with the values listed at EventKind::SetPair.
        for (int p = 0; p < 3 && !found; ++p) {
            if (name == kPairSettings[p].name) {
                const std::string what = std::string("set ") + kPairSettings[p].name;
                if (w.size() < 3 || (w[2] != "on" && w[2] != "off")) {
                    throw UsageError(what + ": " +
                                     (w.size() < 3 ? std::string("the value is missing")
                                                   : "'" + Printable(w[2]) + "' is not a value") +
                                     " (allowed: on, off)");
                }
                NoMoreWords(w, 3, what + " on|off");
                ev.kind = EventKind::SetPair;
                ev.value = p;
                ev.on = w[2] == "on";
                found = true;
            }
        }
        if (!found) {
            throw UsageError("set: unknown setting '" + Printable(name) +
                             "' (settings: " + SettingList() + ")");
        }
    } else if (head == "load" || head == "save") {
        // The path is the rest of the line after the word; blanks around it are not part of it.
        const std::size_t at = line.find(head) + head.size();
        // Cut from the line, not from the words, so blanks and # inside a path survive: "load a b
        // # c" names the file "a b # c". A comment cannot follow a path.
        std::size_t b = at, e = line.size();
        while (b < e && (line[b] == ' ' || line[b] == '\t')) {
            ++b;
        }
        while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) {
            --e;
        }
        if (b == e) {
            throw UsageError(std::string(head) + ": the file name is missing (the form is '" +
                             std::string(head) + " PATH')");
        }
        ev.kind = head == "load" ? EventKind::Load : EventKind::Save;
        ev.path = std::string(line.substr(b, e - b));
        // No file name can hold a NUL: the system would take the name up to it, another file.
        if (ev.path.find('\0') != std::string::npos) {
            throw UsageError(std::string(head) + ": '" + Printable(ev.path) +
                             "' holds a NUL byte, which no file name can hold");
        }
        // Built from the path, as joined() would shrink runs of blanks in it and drop a part
        // starting with #.
        ev.text = std::string(head) + ' ' + ev.path;
        return true;
    } else {
        throw UsageError("unknown event '" + Printable(head) + "' (events: " + kEventList + ")");
    }
    ev.text = joined();
    return true;
}

// Expects events from ParseScriptLine, which has already held numbers to the setting's range
// before they are narrowed here.
bool ApplySetting(const Event& e, Settings& s) {
    switch (e.kind) {
    case EventKind::SetStartBet:
        s.StartBet = static_cast<std::int16_t>(e.value);
        return true;
    case EventKind::SetRepeats:
        s.Repeats = static_cast<std::int16_t>(e.value);
        return true;
    case EventKind::SetPair:
        // The table holds a pointer to a Settings member, so e.value must be a valid index from 0
        // to 2.
        s.*kPairSettings[e.value].field = e.on;
        return true;
    default:
        return false;
    }
}

} // namespace vostrel::sim
