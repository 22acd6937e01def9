#include "Trace.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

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
    // The top row a shift with each number writes.
    std::uint8_t topOf[37][Board::kCols] = {};
    bool topKnown[37] = {};

    static std::uint8_t Read(const Board& b, int r, int c) {
        const int n = b.CellNumber(r, c);
        if (n >= 0) {
            return static_cast<std::uint8_t>(n);
        }
        return b.CellIsEmpty(r, c) ? kEmpty : kSpace;
    }

    enum class Change { None, Shift, Other };

    // Equal bytes are the same board; unequal bytes may still be (a ring turned differently).
    static bool Same(const Board& a, const Board& b) {
        static_assert(sizeof(Board) % 8 == 0);
        std::uint64_t x[sizeof(Board) / 8], y[sizeof(Board) / 8];
        std::memcpy(x, &a, sizeof x);
        std::memcpy(y, &b, sizeof y);
        std::uint64_t diff = 0;
        for (std::size_t i = 0; i < sizeof(Board) / 8; ++i) {
            diff |= x[i] ^ y[i];
        }
        return diff == 0 || a == b;
    }

    Change Update(const Board& now, int spunNumber) {
        if (valid && spunNumber < 0 && Same(now, last)) {
            return Change::None;
        }
        bool shifted = false;
        if (valid && spunNumber >= 0 && spunNumber < 37) {
            Board predicted = last;
            predicted.ShiftBoard();
            predicted.WriteBoardNumber(static_cast<std::uint32_t>(spunNumber));
            shifted = Same(predicted, now);
            if (!shifted && Same(now, last)) {
                return Change::None; // a spin that failed before the board
            }
        }
        if (shifted) {
            // The new top row follows from the number alone: read it once per number.
            std::memmove(codes[1], codes[0], sizeof codes - sizeof codes[0]);
            const auto n = static_cast<std::size_t>(spunNumber);
            if (!topKnown[n]) {
                for (int c = 0; c < Board::kCols; ++c) {
                    topOf[n][c] = Read(now, 0, c);
                }
                topKnown[n] = true;
            }
            std::memcpy(codes[0], topOf[n], sizeof codes[0]);
        } else {
            for (int r = 0; r < Board::kRows; ++r) {
                for (int c = 0; c < Board::kCols; ++c) {
                    codes[r][c] = Read(now, r, c);
                }
            }
        }
        last = now;
        valid = true;
        return shifted ? Change::Shift : Change::Other;
    }
};
static_assert(std::is_trivially_copyable_v<Board>);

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

} // namespace

// A run of fields between fixed texts (text[0] field 0 text[1] ... field n-1 text[n]), kept as
// one piece of output. A spin changes few fields and mostly keeps their length, so a changed
// field is written over its old bytes; only a change of length builds the piece again.
class Section {
  public:
    void Init(const std::string_view* texts, int fields) {
        texts_.assign(texts, texts + fields + 1);
        fields_.assign(static_cast<std::size_t>(fields), Field{});
        dirty_ = true;
    }
    // The field as a quoted integer.
    void SetQuotedInt(int i, std::int64_t v) {
        Field& f = fields_[static_cast<std::size_t>(i)];
        if (f.kind == Kind::Int && f.key == v) {
            return;
        }
        SetQuotedIntSlow(f, v);
    }
    // The field as given bytes, compared with the old ones.
    void SetText(int i, std::string_view text) {
        Field& f = fields_[static_cast<std::size_t>(i)];
        if (f.kind == Kind::Text && f.text == text) {
            return;
        }
        if (!dirty_ && f.len == text.size()) {
            std::memcpy(buf_.data() + f.at, text.data(), text.size());
        } else {
            dirty_ = true;
        }
        f.kind = Kind::Text;
        f.text.assign(text.data(), text.size());
        f.len = text.size();
    }
    std::string_view View() {
        if (dirty_) {
            Build();
        }
        return {buf_.data(), size_};
    }

  private:
    enum class Kind : std::uint8_t { None, Int, Text };
    struct Field {
        Kind kind = Kind::None;
        std::int64_t key = 0;
        std::size_t at = 0; // offset in buf_ while !dirty_
        std::size_t len = 0;
        char num[26] = {}; // the text of an Int
        std::string text;  // the text of a Text
        const char* Data() const { return kind == Kind::Text ? text.data() : num; }
    };
    void SetQuotedIntSlow(Field& f, std::int64_t v) {
        // Counts and rounds go up by one: add one to the digits while no new digit is needed.
        if (f.kind == Kind::Int && !dirty_ && f.key >= 0 && v == f.key + 1) {
            std::size_t d = f.len - 2; // the last digit, after the opening quote
            while (d >= 1 && f.num[d] == '9') {
                --d;
            }
            if (d >= 1) {
                ++f.num[d];
                for (std::size_t k = d + 1; k + 1 < f.len; ++k) {
                    f.num[k] = '0';
                }
                std::memcpy(buf_.data() + f.at, f.num, f.len);
                f.key = v;
                return;
            }
        }
        char t[26];
        const std::size_t n = static_cast<std::size_t>(PutQuotedInt(t, v) - t);
        if (!dirty_ && f.len == n) {
            std::memcpy(buf_.data() + f.at, t, n);
        } else {
            dirty_ = true;
        }
        std::memcpy(f.num, t, sizeof t);
        f.len = n;
        f.kind = Kind::Int;
        f.key = v;
        if (!f.text.empty()) {
            f.text.clear();
        }
    }
    void Build() {
        std::size_t n = texts_.back().size();
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            n += texts_[i].size() + fields_[i].len;
        }
        if (buf_.size() < n) {
            buf_.resize(n);
        }
        char* p = buf_.data();
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            Field& f = fields_[i];
            std::memcpy(p, texts_[i].data(), texts_[i].size());
            p += texts_[i].size();
            f.at = static_cast<std::size_t>(p - buf_.data());
            std::memcpy(p, f.Data(), f.len);
            p += f.len;
        }
        std::memcpy(p, texts_.back().data(), texts_.back().size());
        size_ = n;
        dirty_ = false;
    }
    std::vector<std::string_view> texts_;
    std::vector<Field> fields_;
    std::vector<char> buf_;
    std::size_t size_ = 0;
    bool dirty_ = true;
};

// The board's JSON rows, each ", [a, b, c]", newest first, held back to back at the end of a
// buffer: a shift drops the last row and writes the new one in front of the first.
class BoardText {
  public:
    static constexpr std::size_t kRowMax = 23; // ", [" + 3 cells of 5 + 2 ", " + "]"

    void Rebuild(const std::uint8_t (&codes)[Board::kRows][Board::kCols]) {
        begin_ = end_ = sizeof buf_;
        top_ = 0;
        for (int r = Board::kRows - 1; r >= 0; --r) {
            char row[kRowMax];
            PushFront(row, static_cast<std::size_t>(Format(row, codes[r]) - row));
        }
    }
    // A shift by a spin of n, whose top row is row0.
    void Shift(const std::uint8_t (&row0)[Board::kCols], std::size_t n) {
        const int last = top_ == 0 ? Board::kRows - 1 : top_ - 1;
        end_ -= len_[last];
        if (snippetLen_[n] == 0) {
            snippetLen_[n] = static_cast<std::uint8_t>(Format(snippet_[n], row0) - snippet_[n]);
        }
        PushFront(snippet_[n], snippetLen_[n]); // takes the dropped row's slot as the new top
    }
    // The rows as the board's array holds them, without the first row's ", ".
    std::string_view View() const { return {buf_ + begin_ + 2, end_ - begin_ - 2}; }

  private:
    static char* Format(char* p, const std::uint8_t (&row)[Board::kCols]) {
        p = Put(p, ", [");
        p = PutCellJson(p, row[0]);
        p = Put(p, ", ");
        p = PutCellJson(p, row[1]);
        p = Put(p, ", ");
        p = PutCellJson(p, row[2]);
        *p++ = ']';
        return p;
    }
    void PushFront(const char* row, std::size_t n) {
        if (begin_ < kRowMax) {
            const std::size_t used = end_ - begin_;
            std::memmove(buf_ + sizeof buf_ - used, buf_ + begin_, used);
            begin_ = sizeof buf_ - used;
            end_ = sizeof buf_;
        }
        begin_ -= n;
        std::memcpy(buf_ + begin_, row, n);
        top_ = top_ == 0 ? Board::kRows - 1 : top_ - 1;
        len_[top_] = static_cast<std::uint8_t>(n);
    }
    char snippet_[37][kRowMax] = {};
    std::uint8_t snippetLen_[37] = {};

    char buf_[8192];
    std::size_t begin_ = sizeof buf_, end_ = sizeof buf_;
    // Lengths of the rows, row r at len_[(top_ + r) % kRows].
    std::uint8_t len_[Board::kRows] = {};
    int top_ = 0;
};

constexpr int kCountWords = (CountRows::kCells + 1) / 2;

// A quoted integer kept while its value stays; copied out whole, then cut to its length.
struct CachedInt {
    static constexpr std::size_t kRoom = 32;
    std::int64_t value = 0;
    bool valid = false;
    std::uint8_t size = 0;
    char text[kRoom] = {};

    void Set(std::int64_t v) {
        if (valid && v == value) {
            return;
        }
        value = v;
        valid = true;
        size = static_cast<std::uint8_t>(PutQuotedInt(text, v) - text);
    }
    char* Put(char* p) const {
        std::memcpy(p, text, kRoom);
        return p + size;
    }
};

struct TraceWriter::Impl {
    BoardCache board;
    BoardText boardText;
    bool boardTextValid = false;
    // Apart, so that the martingales' figures, which often change length, rebuild little.
    Section head;                 // rounds to the repetitions
    CachedInt progressions[2][4]; // the martingales' figures change length too often for a Section
    Section counts;               // the cells of both count arrays
    enum class EventText : std::uint8_t { None, Text, Null } eventText = EventText::None;
    char statusKind = 0;
    bool statusValid = false;
    std::string eventRaw, event, error, seed, scratch;
    // The integer each count showed at the last line, while all were integers.
    std::int32_t countSeen[kCountWords * 2] = {}; // the one past the last stays 0
    bool countSeenValid = false;

    Impl() {
        static constexpr std::string_view kHead[] = {
            ", \"rounds\": ",
            ", \"status\": ",
            ", \"repetitions\": {\"low_high\": ",
            ", \"even_odd\": ",
            ", \"red_black\": ",
            "}, \"repetitions_without_zero\": {\"low_high\": ",
            ", \"even_odd\": ",
            ", \"red_black\": ",
            "}, \"max_repetitions\": {\"low_high\": ",
            ", \"even_odd\": ",
            ", \"red_black\": ",
            "}, \"max_repetitions_without_zero\": {\"low_high\": ",
            ", \"even_odd\": ",
            ", \"red_black\": ",
            "}",
        };
        head.Init(kHead, 14);
        std::string_view kCounts[CountRows::kCells + 1];
        for (int i = 0; i <= CountRows::kCells; ++i) {
            kCounts[i] = i == 0                   ? ""
                         : i == 6                 ? "], \"numbers\": ["
                         : i == CountRows::kCells ? ""
                                                  : ", ";
        }
        counts.Init(kCounts, CountRows::kCells);
    }
};

TraceWriter::TraceWriter() : impl_(std::make_unique<Impl>()) {}
TraceWriter::~TraceWriter() = default;

void TraceWriter::Json(OutBuffer& out, const Engine& e, const EventRecord& ev,
                       std::optional<std::uint64_t> extraSeed, std::string_view extraKeys) {
    Impl& m = *impl_;
    switch (m.board.Update(e.GetBoard(), ev.number)) {
    case BoardCache::Change::None:
        if (!m.boardTextValid) {
            m.boardText.Rebuild(m.board.codes);
        }
        break;
    case BoardCache::Change::Shift:
        if (m.boardTextValid) {
            m.boardText.Shift(m.board.codes[0], static_cast<std::size_t>(ev.number));
        } else {
            m.boardText.Rebuild(m.board.codes);
        }
        break;
    case BoardCache::Change::Other:
        m.boardText.Rebuild(m.board.codes);
        break;
    }
    m.boardTextValid = true;

    // Every event of a run of spins has the same text.
    if (ev.text) {
        if (m.eventText != Impl::EventText::Text || m.eventRaw != *ev.text) {
            m.eventRaw.assign(ev.text->data(), ev.text->size());
            m.event.clear();
            AppendJsonString(m.event, *ev.text);
            m.eventText = Impl::EventText::Text;
        }
    } else if (m.eventText != Impl::EventText::Null) {
        m.event = "null";
        m.eventText = Impl::EventText::Null;
    }
    m.error.clear();
    if (ev.error) {
        m.error = ", \"error\": ";
        AppendJsonString(m.error, *ev.error);
    }
    m.seed = extraKeys;
    if (extraSeed) {
        m.seed += ", \"seed\": ";
        AppendUInt(m.seed, *extraSeed);
    }

    Section& h = m.head;
    h.SetQuotedInt(0, e.LabelValue(Label::porsz));
    const char kind = e.StatusKind();
    if (kind != m.statusKind || !m.statusValid) {
        m.scratch = '"';
        m.scratch += StatusText(kind);
        m.scratch += '"';
        h.SetText(1, m.scratch);
        m.statusKind = kind;
        m.statusValid = true;
    }
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 3; ++k) {
            h.SetQuotedInt(2 + 3 * t + k, e.LabelValue(kRepetitions[t].l[k]));
        }
    }
    for (int q = 0; q < 2; ++q) {
        for (int k = 0; k < 4; ++k) {
            m.progressions[q][k].Set(e.LabelValue(kProgressions[q].l[k]));
        }
    }
    // A spin adds to four of the 43 counts: compare plain integers first.
    const CountRows& counts = e.Counts();
    std::int32_t now[kCountWords * 2] = {};
    for (int cell = 0; cell < CountRows::kCells; ++cell) {
        now[cell] = counts.Value(cell);
    }
    bool allIntegers = true;
    for (int cell = 0; cell < CountRows::kCells; ++cell) {
        if (!counts.HoldsInteger(cell)) {
            allIntegers = false;
            break;
        }
    }
    if (allIntegers && m.countSeenValid) {
        // Two counts to a word, so that the unchanged ones pass in pairs.
        for (int w = 0; w < kCountWords; ++w) {
            std::uint64_t a, b;
            std::memcpy(&a, now + 2 * w, sizeof a);
            std::memcpy(&b, m.countSeen + 2 * w, sizeof b);
            if (a != b) {
                for (int cell = 2 * w; cell < 2 * w + 2 && cell < CountRows::kCells; ++cell) {
                    if (now[cell] != m.countSeen[cell]) {
                        m.countSeen[cell] = now[cell];
                        m.counts.SetQuotedInt(cell, now[cell]);
                    }
                }
            }
        }
    } else {
        for (int cell = 0; cell < CountRows::kCells; ++cell) {
            if (counts.HoldsInteger(cell)) {
                m.countSeen[cell] = now[cell];
                m.counts.SetQuotedInt(cell, now[cell]);
            } else {
                m.scratch.clear();
                AppendJsonString(m.scratch, counts.Text(cell));
                m.counts.SetText(cell, m.scratch);
            }
        }
        m.countSeenValid = allIntegers;
    }
    const std::string_view head = h.View();
    const std::string_view board = m.boardText.View();
    const std::string_view countText = m.counts.View();

    // Room for the fixed keys and eight whole CachedInt copies besides the pieces.
    char* p = out.Room(m.event.size() + head.size() + board.size() + countText.size() +
                       m.error.size() + m.seed.size() + 1024);
    p = Put(p, "{\"event\": ");
    p = Put(p, m.event);
    p = Put(p, ", \"number\": ");
    p = ev.number >= 0 ? PutInt(p, ev.number) : Put(p, "null");
    p = Put(p, head);
    for (std::size_t q = 0; q < std::size(kProgressions); ++q) {
        p = Put(p, q == 0 ? ", \"" : "}, \"");
        p = Put(p, kProgressions[q].key);
        p = Put(p, "\": {");
        for (std::size_t k = 0; k < std::size(kFigureKeys); ++k) {
            p = Put(p, k == 0 ? "\"" : ", \"");
            p = Put(p, kFigureKeys[k]);
            p = Put(p, "\": ");
            p = m.progressions[q][k].Put(p);
        }
    }
    *p++ = '}';
    p = Put(p, ", \"board\": [");
    p = Put(p, board);
    p = Put(p, "], \"counts\": {\"chances\": [");
    p = Put(p, countText);
    p = Put(p, "]}, \"highlighted\": ");
    p = e.Highlighted() >= 0 ? PutInt(p, e.Highlighted()) : Put(p, "null");
    if (!m.error.empty()) {
        p = Put(p, m.error);
    }
    if (!m.seed.empty()) {
        p = Put(p, m.seed);
    }
    p = Put(p, "}\n");
    out.Commit(p);
}

void AppendTraceJson(OutBuffer& out, const Engine& e, const EventRecord& ev,
                     std::optional<std::uint64_t> extraSeed, std::string_view extraKeys) {
    TraceWriter().Json(out, e, ev, extraSeed, extraKeys);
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
