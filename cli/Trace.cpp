#include "Trace.h"

#include <charconv>
#include <cstring>
#include <memory>

namespace vostrel::sim {

namespace {

// The three labels of a repetition row, in pair order Low/High, Even/Odd, Red/Black.
struct Triple {
    const char* key;
    Label l[3];
};
constexpr Triple kRepetitions[] = {
    {"repetitions", {Label::am, Label::pp, Label::pf}},
    {"repetitions_without_zero", {Label::am2, Label::pp2, Label::pf2}},
    {"max_repetitions", {Label::maxam, Label::maxpp, Label::maxpf}},
    {"max_repetitions_without_zero", {Label::maxam2, Label::maxpp2, Label::maxpf2}},
};
constexpr const char* kPairKeys[3] = {"low_high", "even_odd", "red_black"};

struct Quad {
    const char* key;
    Label l[4];
};
constexpr Quad kProgressions[] = {
    {"martingale", {Label::ap_d, Label::csp_d, Label::mp_d, Label::buk_d}},
    {"modified_martingale", {Label::ap_r, Label::csp_r, Label::mp_r, Label::buk_r}},
};
constexpr const char* kFigureKeys[4] = {"actual_win", "top_win", "bottom", "breakdowns"};
constexpr const char* kChanceKeys[6] = {"red", "black", "even", "odd", "low", "high"};

// Writes straight into the output buffer: a trace line is mostly fixed text and small
// integers, and a million of them a second leave no room for a string operation per piece.
class Writer {
  public:
    explicit Writer(OutBuffer& o) : o_(o) { Grow(kChunk); }
    ~Writer() { o_.Commit(p_); }

    void Need(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) {
            o_.Commit(p_);
            Grow(n + kChunk);
        }
    }
    template <std::size_t N> void Lit(const char (&t)[N]) {
        Need(N);
        std::memcpy(p_, t, N - 1);
        p_ += N - 1;
    }
    void Str(std::string_view s) {
        Need(s.size());
        std::memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }
    void Char(char c) {
        Need(1);
        *p_++ = c;
    }
    void Int(std::int64_t v) {
        Need(24);
        p_ = std::to_chars(p_, p_ + 24, v).ptr;
    }
    void QuotedInt(std::int64_t v) {
        Need(26);
        *p_++ = '"';
        p_ = std::to_chars(p_, p_ + 24, v).ptr;
        *p_++ = '"';
    }
    void Json(std::string_view s) {
        scratch_.clear();
        AppendJsonString(scratch_, s);
        Str(scratch_);
    }
    void Csv(std::string_view s) {
        scratch_.clear();
        AppendCsvField(scratch_, s);
        Str(scratch_);
    }
    char* At() { return p_; }
    void Set(char* p) { p_ = p; }

  private:
    static constexpr std::size_t kChunk = 4096;
    void Grow(std::size_t n) {
        p_ = o_.Room(n);
        end_ = p_ + n;
    }
    OutBuffer& o_;
    char* p_ = nullptr;
    char* end_ = nullptr;
    std::string scratch_;
};

// The board's cell texts as codes: 0..36 a number, kEmpty "", kSpace " ". Reading a cell costs
// a call; after a spin the board is the previous one moved down a row with a new top row, so
// only that row is read when the move explains the board exactly.
constexpr std::uint8_t kEmpty = 0xFF, kSpace = 0xFE;

struct BoardCache {
    Board last;
    std::uint8_t codes[Board::kRows][Board::kCols];
    bool valid = false;

    static std::uint8_t Read(const Board& b, int r, int c) {
        const int n = b.CellNumber(r, c);
        if (n >= 0) {
            return static_cast<std::uint8_t>(n);
        }
        return b.CellIsEmpty(r, c) ? kEmpty : kSpace;
    }

    void Update(const Board& now, int spunNumber) {
        if (valid && now == last) {
            return;
        }
        bool shifted = false;
        if (valid && spunNumber >= 0) {
            Board predicted = last;
            predicted.ShiftBoard();
            predicted.WriteBoardNumber(static_cast<std::uint32_t>(spunNumber));
            shifted = predicted == now;
        }
        if (shifted) {
            std::memmove(codes[1], codes[0], sizeof codes - sizeof codes[0]);
            for (int c = 0; c < Board::kCols; ++c) {
                codes[0][c] = Read(now, 0, c);
            }
        } else {
            for (int r = 0; r < Board::kRows; ++r) {
                for (int c = 0; c < Board::kCols; ++c) {
                    codes[r][c] = Read(now, r, c);
                }
            }
        }
        last = now;
        valid = true;
    }
};

// Cell text of a code, with its JSON quotes: at most 5 bytes.
inline char* PutCellJson(char* p, std::uint8_t code) {
    if (code < 10) {
        std::memcpy(p, "\"  0\"", 5);
        p[3] = static_cast<char>('0' + code);
        return p + 5;
    }
    if (code < 37) {
        p[0] = '"';
        p[1] = static_cast<char>('0' + code / 10);
        p[2] = static_cast<char>('0' + code % 10);
        p[3] = '"';
        return p + 4;
    }
    if (code == kSpace) {
        std::memcpy(p, "\" \"", 3);
        return p + 3;
    }
    std::memcpy(p, "\"\"", 2);
    return p + 2;
}

// The CSV field of a code: one-digit numbers and the single space are quoted for their blanks.
inline char* PutCellCsv(char* p, std::uint8_t code) {
    if (code < 10) {
        return PutCellJson(p, code);
    }
    if (code < 37) {
        p[0] = static_cast<char>('0' + code / 10);
        p[1] = static_cast<char>('0' + code % 10);
        return p + 2;
    }
    if (code == kSpace) {
        std::memcpy(p, "\" \"", 3);
        return p + 3;
    }
    return p;
}

} // namespace

namespace {

template <std::size_t N> inline char* Put(char* p, const char (&t)[N]) {
    std::memcpy(p, t, N - 1);
    return p + N - 1;
}
inline char* Put(char* p, std::string_view t) {
    std::memcpy(p, t.data(), t.size());
    return p + t.size();
}
// Decimal digits two at a time: a line holds some 65 integers, most of them small.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";
inline char* PutUnsigned(char* p, std::uint64_t v) {
    int digits = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5 : 6;
    for (std::uint64_t t = v / 1000000; t != 0; t /= 10) {
        ++digits;
    }
    char* const end = p + digits;
    char* b = end;
    while (v >= 100) {
        const std::size_t i = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        b -= 2;
        b[0] = kDigitPairs[i];
        b[1] = kDigitPairs[i + 1];
    }
    if (v >= 10) {
        b[-2] = kDigitPairs[v * 2];
        b[-1] = kDigitPairs[v * 2 + 1];
    } else {
        b[-1] = static_cast<char>('0' + v);
    }
    return end;
}
inline char* PutInt(char* p, std::int64_t v) {
    if (v < 0) {
        *p++ = '-';
        return PutUnsigned(p, 0ull - static_cast<std::uint64_t>(v));
    }
    return PutUnsigned(p, static_cast<std::uint64_t>(v));
}
inline char* PutQuotedInt(char* p, std::int64_t v) {
    *p++ = '"';
    p = PutInt(p, v);
    *p++ = '"';
    return p;
}

// Bytes of the fixed part of a JSON line at most: keys, 22 labels, 63 cells, 43 integer counts.
constexpr std::size_t kJsonLineBound = 4096;

} // namespace

// A count's quoted text, kept while its value stays: a spin changes three or four of the 43.
struct CountText {
    std::int32_t value = -1;
    std::uint8_t size = 0;
    char text[14] = {};
};

struct TraceWriter::Impl {
    BoardCache board;
    CountText counts[CountRows::kCells];
    std::string event, error, seed;
    std::string countText[CountRows::kCells];
};

TraceWriter::TraceWriter() : impl_(std::make_unique<Impl>()) {}
TraceWriter::~TraceWriter() = default;

void TraceWriter::Json(OutBuffer& out, const Engine& e, const EventRecord& ev,
                       std::optional<std::uint64_t> extraSeed) {
    Impl& m = *impl_;
    m.board.Update(e.GetBoard(), ev.number);
    // Texts that may need escaping are prepared first, so the line's size is known.
    std::size_t bound = kJsonLineBound;
    m.event.clear();
    if (ev.text) {
        AppendJsonString(m.event, *ev.text);
    } else {
        m.event = "null";
    }
    bound += m.event.size();
    m.error.clear();
    if (ev.error) {
        m.error = ", \"error\": ";
        AppendJsonString(m.error, *ev.error);
    }
    bound += m.error.size();
    m.seed.clear();
    if (extraSeed) {
        m.seed = ", \"seed\": ";
        AppendUInt(m.seed, *extraSeed);
    }
    bound += m.seed.size();
    const CountRows& counts = e.Counts();
    for (int cell = 0; cell < CountRows::kCells; ++cell) {
        if (!counts.HoldsInteger(cell)) {
            m.countText[cell].clear();
            AppendJsonString(m.countText[cell], counts.Text(cell));
            bound += m.countText[cell].size();
        }
    }

    char* const start = out.Room(bound);
    char* p = start;
    p = Put(p, "{\"event\": ");
    p = Put(p, m.event);
    p = Put(p, ", \"number\": ");
    p = ev.number >= 0 ? PutInt(p, ev.number) : Put(p, "null");
    p = Put(p, ", \"rounds\": ");
    p = PutQuotedInt(p, e.LabelValue(Label::porsz));
    p = Put(p, ", \"status\": \"");
    p = Put(p, std::string_view(StatusText(e.StatusKind())));
    static constexpr std::string_view kRepKeys[4] = {
        "\", \"repetitions\": {\"low_high\": ", "\", \"repetitions_without_zero\": {\"low_high\": ",
        "\", \"max_repetitions\": {\"low_high\": ",
        "\", \"max_repetitions_without_zero\": {\"low_high\": "};
    for (int t = 0; t < 4; ++t) {
        p = Put(p, t == 0 ? kRepKeys[0] : kRepKeys[t].substr(1));
        p = PutQuotedInt(p, e.LabelValue(kRepetitions[t].l[0]));
        p = Put(p, ", \"even_odd\": ");
        p = PutQuotedInt(p, e.LabelValue(kRepetitions[t].l[1]));
        p = Put(p, ", \"red_black\": ");
        p = PutQuotedInt(p, e.LabelValue(kRepetitions[t].l[2]));
        *p++ = '}';
    }
    static constexpr std::string_view kProgKeys[2] = {
        ", \"martingale\": {\"actual_win\": ", ", \"modified_martingale\": {\"actual_win\": "};
    for (int q = 0; q < 2; ++q) {
        p = Put(p, kProgKeys[q]);
        p = PutQuotedInt(p, e.LabelValue(kProgressions[q].l[0]));
        p = Put(p, ", \"top_win\": ");
        p = PutQuotedInt(p, e.LabelValue(kProgressions[q].l[1]));
        p = Put(p, ", \"bottom\": ");
        p = PutQuotedInt(p, e.LabelValue(kProgressions[q].l[2]));
        p = Put(p, ", \"breakdowns\": ");
        p = PutQuotedInt(p, e.LabelValue(kProgressions[q].l[3]));
        *p++ = '}';
    }
    p = Put(p, ", \"board\": [");
    for (int r = 0; r < Board::kRows; ++r) {
        p = r == 0 ? Put(p, "[") : Put(p, ", [");
        p = PutCellJson(p, m.board.codes[r][0]);
        p = Put(p, ", ");
        p = PutCellJson(p, m.board.codes[r][1]);
        p = Put(p, ", ");
        p = PutCellJson(p, m.board.codes[r][2]);
        *p++ = ']';
    }
    p = Put(p, "], \"counts\": {\"chances\": [");
    for (int cell = 0; cell < CountRows::kCells; ++cell) {
        if (cell == 6) {
            p = Put(p, "], \"numbers\": [");
        } else if (cell != 0) {
            p = Put(p, ", ");
        }
        if (counts.HoldsInteger(cell)) {
            CountText& c = m.counts[cell];
            const std::int32_t v = counts.Value(cell);
            if (v != c.value || c.size == 0) {
                c.value = v;
                c.size = static_cast<std::uint8_t>(PutQuotedInt(c.text, v) - c.text);
            }
            std::memcpy(p, c.text, sizeof c.text);
            p += c.size;
        } else {
            p = Put(p, m.countText[cell]);
        }
    }
    p = Put(p, "]}, \"highlighted\": ");
    p = e.Highlighted() >= 0 ? PutInt(p, e.Highlighted()) : Put(p, "null");
    p = Put(p, m.error);
    p = Put(p, m.seed);
    p = Put(p, "}\n");
    out.Commit(p);
}

void AppendTraceJson(OutBuffer& out, const Engine& e, const EventRecord& ev,
                     std::optional<std::uint64_t> extraSeed) {
    TraceWriter().Json(out, e, ev, extraSeed);
}

void AppendCsvHeader(OutBuffer& out) {
    std::string h = "event,number,rounds,status";
    for (const Triple& t : kRepetitions) {
        for (const char* p : kPairKeys) {
            h += std::string(",") + t.key + '_' + p;
        }
    }
    for (const Quad& q : kProgressions) {
        for (const char* f : kFigureKeys) {
            h += std::string(",") + q.key + '_' + f;
        }
    }
    for (int r = 0; r < Board::kRows; ++r) {
        for (int c = 0; c < Board::kCols; ++c) {
            h += ",board_r" + std::to_string(r) + "_c" + std::to_string(c);
        }
    }
    for (const char* k : kChanceKeys) {
        h += std::string(",counts_") + k;
    }
    for (int n = 0; n < 37; ++n) {
        h += ",counts_number_" + std::to_string(n);
    }
    h += ",highlighted,error\r\n";
    out.Append(h);
}

void TraceWriter::CsvRow(OutBuffer& out, const Engine& e, const EventRecord& ev) {
    impl_->board.Update(e.GetBoard(), ev.number);
    Writer w(out);
    if (ev.text) {
        w.Csv(*ev.text);
    }
    w.Char(',');
    if (ev.number >= 0) {
        w.Int(ev.number);
    }
    w.Char(',');
    w.Int(e.LabelValue(Label::porsz));
    w.Char(',');
    w.Str(StatusText(e.StatusKind()));
    for (const Triple& t : kRepetitions) {
        for (Label l : t.l) {
            w.Char(',');
            w.Int(e.LabelValue(l));
        }
    }
    for (const Quad& q : kProgressions) {
        for (Label l : q.l) {
            w.Char(',');
            w.Int(e.LabelValue(l));
        }
    }
    for (int r = 0; r < Board::kRows; ++r) {
        for (int c = 0; c < Board::kCols; ++c) {
            w.Need(6);
            char* p = w.At();
            *p++ = ',';
            w.Set(PutCellCsv(p, impl_->board.codes[r][c]));
        }
    }
    const CountRows& counts = e.Counts();
    for (int cell = 0; cell < CountRows::kCells; ++cell) {
        w.Char(',');
        if (counts.HoldsInteger(cell)) {
            w.Int(counts.Value(cell));
        } else {
            w.Csv(counts.Text(cell));
        }
    }
    w.Char(',');
    if (e.Highlighted() >= 0) {
        w.Int(e.Highlighted());
    }
    w.Char(',');
    if (ev.error) {
        w.Csv(*ev.error);
    }
    w.Lit("\r\n");
}

void AppendCsvRow(OutBuffer& out, const Engine& e, const EventRecord& ev) {
    TraceWriter().CsvRow(out, e, ev);
}

} // namespace vostrel::sim
