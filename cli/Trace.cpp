// SPDX-License-Identifier: MIT
#include "Trace.h"

#include <charconv>
#include <cstring>
#include <span>
#include <string>

namespace vostrel::sim {

namespace {

// Turns the engine's present state and one event into a line of JSON or a row of CSV. Both forms
// take the repetition rows and progression figures from one table of groups, then walk the board
// and the count cells by index. The CSV header runs through the same table and ranges in the same
// order as the rows, so a change to one needs the same change in the other. A record is written
// through a short-lived Writer, which fills the output buffer's room directly and commits it when
// it goes out of scope.
constexpr std::string_view kPairKeys[3] = {"low_high", "even_odd", "red_black"};
constexpr std::string_view kFigureKeys[4] = {"actual_win", "top_win", "bottom", "breakdowns"};

// The labels of one object of a record, with their keys: a repetition row in pair order
// Low/High, Even/Odd, Red/Black, or the four figures of a progression.
struct Group {
    // The object's key in JSON and the start of its column names in CSV: "martingale" and
    // "top_win" give martingale_top_win.
    std::string_view key;
    // Its length also tells how many entries of l are in use.
    std::span<const std::string_view> names;
    // The pair groups fill three of the four slots, so reads must stop at names.size(); the last
    // slot there holds no label of the group.
    Label l[4];
    std::span<const Label> Labels() const { return {l, names.size()}; }
};
// Within a group the labels must stand in the order of the names, since they are matched by index.
// The order of the groups is the order of the CSV columns.
constexpr Group kGroups[] = {
    {"repetitions",
     kPairKeys,
     {Label::lowHighRepeats, Label::evenOddRepeats, Label::redBlackRepeats}},
    {"repetitions_without_zero",
     kPairKeys,
     {Label::lowHighRepeatsNoZero, Label::evenOddRepeatsNoZero, Label::redBlackRepeatsNoZero}},
    {"max_repetitions",
     kPairKeys,
     {Label::maxLowHighRepeats, Label::maxEvenOddRepeats, Label::maxRedBlackRepeats}},
    {"max_repetitions_without_zero",
     kPairKeys,
     {Label::maxLowHighRepeatsNoZero, Label::maxEvenOddRepeatsNoZero,
      Label::maxRedBlackRepeatsNoZero}},
    {"martingale",
     kFigureKeys,
     {Label::martingaleActualWin, Label::martingaleTopWin, Label::martingaleBottom,
      Label::martingaleBreakdowns}},
    {"modified_martingale",
     kFigureKeys,
     {Label::modifiedActualWin, Label::modifiedTopWin, Label::modifiedBottom,
      Label::modifiedBreakdowns}},
};
// Names for count cells 0 to 5, in cell order: the rows write those cells by index, without
// looking at these keys.
constexpr std::string_view kChanceKeys[6] = {"red", "black", "even", "odd", "low", "high"};

// One record's pieces, written straight into the output buffer's room; what was written
// counts as output when the writer ends.
class Writer {
  public:
    // Takes a first chunk at once, so that p_ and end_ are valid before anything is written.
    explicit Writer(OutBuffer& out) : out_(out) { Grow(0); }
    ~Writer() { out_.Commit(p_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Text(std::string_view s) {
        if (s.empty()) {
            return; // an empty view may have no data to copy from
        }
        // Must come before the copy, because it may move p_ to new room.
        Need(s.size());
        std::memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }
    // Any integer up to 64 bits: at most 20 characters ("-9223372036854775808").
    template <typename T> void Int(T v) {
        Need(20);
        // The error code needs no check, as the 20 characters just reserved hold any such value;
        // ptr is one past the last digit.
        p_ = std::to_chars(p_, p_ + 20, v).ptr;
    }
    // Callers put no quotes around this, unlike keys and fixed texts, which go through Text with
    // their quotes written out.
    void Json(std::string_view s) {
        std::string t;
        AppendJsonText(t, s);
        Text(t);
    }
    void Csv(std::string_view s) {
        std::string t;
        AppendCsvField(t, s);
        Text(t);
    }

  private:
    static constexpr std::size_t kChunk = 4096; // a whole record, mostly
    void Need(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) {
            // What is already written has to be committed before p_ is replaced, or it would be
            // lost from the output. A long record may thus go out in several pieces.
            out_.Commit(p_);
            Grow(n);
        }
    }
    void Grow(std::size_t n) {
        // Room for the request and a full chunk beyond it: a text of 5000 bytes gets 9096, so the
        // small pieces after it fit without growing again.
        p_ = out_.Room(n + kChunk);
        end_ = p_ + n + kChunk;
    }
    OutBuffer& out_;
    char* p_ = nullptr;
    char* end_ = nullptr;
};

// A board cell's text ("  7", "17", " " or "") in buf; only digits and blanks, so it never
// needs a JSON escape.
std::string_view CellText(const Board& b, int r, int c, char (&buf)[3]) {
    // For a number the returned view points into buf, so it is good only as long as the caller's
    // buf is.
    const int n = b.CellNumber(r, c);
    if (n < 0) {
        return b.CellIsEmpty(r, c) ? "" : " ";
    }
    // One digit is padded to three characters, two digits are not padded: 7 gives "  7" and 17
    // gives "17". Numbers must stay below 100.
    if (n < 10) {
        buf[0] = buf[1] = ' ';
        buf[2] = static_cast<char>('0' + n);
        return {buf, 3};
    }
    buf[0] = static_cast<char>('0' + n / 10);
    buf[1] = static_cast<char>('0' + n % 10);
    return {buf, 2};
}

} // namespace

void AppendTraceJson(OutBuffer& out, const Engine& e, const EventRecord& ev,
                     std::optional<std::uint64_t> extraSeed, std::string_view extraKeys) {
    Writer w(out);
    w.Text("{\"event\": ");
    if (ev.text) {
        w.Json(*ev.text);
    } else {
        w.Text("null");
    }
    w.Text(", \"number\": ");
    // Zero is a number that can be played, so only negative values mean none.
    if (ev.number >= 0) {
        w.Int(ev.number);
    } else {
        w.Text("null");
    }
    w.Text(", \"rounds\": ");
    w.Int(e.LabelValue(Label::rounds));
    w.Text(", \"status\": \"");
    // Written without escaping, so a status text must hold no quote, backslash or control
    // character.
    w.Text(StatusText(e.StatusKind()));
    w.Text("\"");
    for (const Group& g : kGroups) {
        w.Text(", \"");
        w.Text(g.key);
        w.Text("\": {");
        for (std::size_t k = 0; k < g.names.size(); ++k) {
            w.Text(k == 0 ? "\"" : ", \"");
            w.Text(g.names[k]);
            w.Text("\": ");
            w.Int(e.LabelValue(g.l[k]));
        }
        w.Text("}");
    }
    // The board's numbers, null where a cell shows none.
    w.Text(", \"board\": [");
    const Board& board = e.Board();
    for (int r = 0; r < Board::kRows; ++r) {
        w.Text(r == 0 ? "[" : ", [");
        for (int c = 0; c < Board::kCols; ++c) {
            if (c != 0) {
                w.Text(", ");
            }
            if (const int n = board.CellNumber(r, c); n >= 0) {
                w.Int(n);
            } else {
                w.Text("null");
            }
        }
        w.Text("]");
    }
    w.Text("], \"counts\": {\"chances\": [");
    const CountRows& counts = e.Counts();
    for (int cell = 0; cell < CountRows::kCells; ++cell) {
        // Cell 6 closes the chances and opens the numbers, which takes the place of its comma;
        // cell 7 gets a comma again.
        if (cell == 6) {
            w.Text("], \"numbers\": [");
        } else if (cell != 0) {
            w.Text(", ");
        }
        // A count, or the text a loaded file put there: null when it shows nothing.
        if (counts.HoldsInteger(cell)) {
            w.Int(counts.Value(cell));
        } else if (const std::string text = counts.Text(cell);
                   text.find_first_not_of(" \t") == std::string::npos) {
            // An empty text ends here too, since the search finds nothing in it.
            w.Text("null");
        } else {
            w.Json(text);
        }
    }
    w.Text("]}, \"highlighted\": ");
    if (e.Highlighted() >= 0) {
        w.Int(e.Highlighted());
    } else {
        w.Text("null");
    }
    // The key is left out when there is no error, whereas event and number are then written as
    // null.
    if (ev.error) {
        w.Text(", \"error\": ");
        w.Json(*ev.error);
    }
    // Copied as it stands, so it must bring its own leading comma and be valid JSON.
    w.Text(extraKeys);
    if (extraSeed) {
        w.Text(", \"seed\": ");
        w.Int(*extraSeed);
    }
    w.Text("}\n");
}

void AppendCsvHeader(OutBuffer& out) {
    std::string h = "event,number,rounds,status";
    // Each column brings its comma in front, which works because the fixed columns already open
    // the line.
    const auto column = [&h](std::string_view group, std::string_view name) {
        h += ',';
        h += group;
        h += name;
    };
    for (const Group& g : kGroups) {
        for (std::string_view name : g.names) {
            // The helper joins two parts only, so the name is added after it: ",repetitions_" and
            // then "low_high".
            column(g.key, "_");
            h += name;
        }
    }
    for (int r = 0; r < Board::kRows; ++r) {
        for (int c = 0; c < Board::kCols; ++c) {
            column("board_r" + std::to_string(r), "_c" + std::to_string(c));
        }
    }
    for (std::string_view k : kChanceKeys) {
        column("counts_", k);
    }
    // With the six chances these make 43 columns, which must equal CountRows::kCells, the number
    // of count fields in a row.
    for (int n = 0; n < 37; ++n) {
        column("counts_number_", std::to_string(n));
    }
    h += ",highlighted,error\r\n";
    out.Append(h);
}

// A missing value leaves its field empty but its comma is still written, so the later fields stay
// under their headings.
void AppendCsvRow(OutBuffer& out, const Engine& e, const EventRecord& ev) {
    Writer w(out);
    if (ev.text) {
        w.Csv(*ev.text);
    }
    w.Text(",");
    if (ev.number >= 0) {
        w.Int(ev.number);
    }
    w.Text(",");
    w.Int(e.LabelValue(Label::rounds));
    w.Text(",");
    w.Text(StatusText(e.StatusKind()));
    for (const Group& g : kGroups) {
        for (Label l : g.Labels()) {
            w.Text(",");
            w.Int(e.LabelValue(l));
        }
    }
    const Board& board = e.Board();
    for (int r = 0; r < Board::kRows; ++r) {
        for (int c = 0; c < Board::kCols; ++c) {
            char buf[3];
            w.Text(",");
            // Quoted when it starts with a blank, as every CSV field is.
            const std::string_view cell = CellText(board, r, c, buf);
            // The check for empty comes first because front() needs a character. "  7" and " " get
            // quotes, "17" does not.
            if (!cell.empty() && cell.front() == ' ') {
                w.Text("\"");
                w.Text(cell);
                w.Text("\"");
            } else {
                w.Text(cell);
            }
        }
    }
    const CountRows& counts = e.Counts();
    for (int cell = 0; cell < CountRows::kCells; ++cell) {
        w.Text(",");
        if (counts.HoldsInteger(cell)) {
            w.Int(counts.Value(cell));
        } else {
            // Text is kept as it is here, even when blank, where the JSON form writes null.
            w.Csv(counts.Text(cell));
        }
    }
    w.Text(",");
    if (e.Highlighted() >= 0) {
        w.Int(e.Highlighted());
    }
    w.Text(",");
    if (ev.error) {
        w.Csv(*ev.error);
    }
    w.Text("\r\n");
}

} // namespace vostrel::sim
