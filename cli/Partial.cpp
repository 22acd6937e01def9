// SPDX-License-Identifier: MIT
#include "Partial.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Errors.h"
#include "Input.h"
#include "Options.h"
#include "Output.h"

namespace vostrel::sim {

namespace {

// FNV-1a (64 bits), fed piece by piece.
class Fnv1a {
  public:
    // Folds each byte into the running state, xor first and then multiply; the other order would
    // be a different hash. As all of the state is in h_, feeding "ab" gives the same value as
    // feeding "a" and then "b", so the sizes of the pieces do not matter.
    Fnv1a& operator+=(std::string_view bytes) {
        for (const char c : bytes) {
            // Without the cast a byte from 0x80 up would be sign-extended where char is signed:
            // 0xC3 would also flip the upper 56 bits, and the checksum would differ between
            // platforms.
            h_ ^= static_cast<unsigned char>(c);
            h_ *= 0x100000001b3ull;
        }
        return *this;
    }
    // Passes the character on as a view of one byte, so WriteBody may mix characters and strings
    // without changing the hash.
    Fnv1a& operator+=(char c) { return *this += std::string_view(&c, 1); }
    std::uint64_t Value() const { return h_; }

  private:
    // The standard start value of 64-bit FNV, which is also the result when nothing was fed.
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Gives sixteen lower-case digits, with leading zeros: 255 becomes 00000000000000ff. The fixed
// form matters because Read compares checksums as text, not as numbers.
std::string Hex(std::uint64_t v) {
    // Sixteen digits and the terminating zero that snprintf writes.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// What stands between a partial file's body and its checksum.
constexpr std::string_view kChecksumMark = ",\n \"checksum\": \"fnv1a64:";

// What one game of a run can give a tally: a result in money (any sign, at most what the spins
// can move), a top win or chips placed (not below 0), a bottom (not above 0), the chips that
// settlements paid back (at most twice those placed), a difference of two results, or a number
// of spins.
enum class ValueKind { Money, TopWin, Bottom, Returned, Difference, Spins };

// The tallies of a progression, in the order of the file: the one place that knows each
// tally's name and the values it may hold.
struct TallyField {
    const char* name;
    // A pointer to a member, not to a tally: applied as c.*tally it picks the same field out of
    // whichever progression c is, so one table serves all three.
    Tally ProgressionCounts::*tally;
    ValueKind kind;
};
// WriteBody writes the lists in this order, so the order is part of the bytes that the checksum
// covers: moving a row makes files written before the move fail in Read. Reading itself finds a
// tally by its name, in whatever order the file has them.
constexpr TallyField kTallies[] = {
    {"final_win", &ProgressionCounts::finalWin, ValueKind::Money},
    {"top_win", &ProgressionCounts::topWin, ValueKind::TopWin},
    {"bottom", &ProgressionCounts::bottom, ValueKind::Bottom},
    {"breakdowns", &ProgressionCounts::breakdowns, ValueKind::Spins},
    {"first_breakdown_spin", &ProgressionCounts::firstBreakdownSpin, ValueKind::Spins},
    {"staked", &ProgressionCounts::staked, ValueKind::TopWin},
    {"settled_win", &ProgressionCounts::settledWin, ValueKind::Money},
    {"settled_staked", &ProgressionCounts::settledStaked, ValueKind::TopWin},
    {"settled_return", &ProgressionCounts::settledReturn, ValueKind::Returned},
    {"limited_win", &ProgressionCounts::limitedWin, ValueKind::Money},
    {"ruin_spin", &ProgressionCounts::ruinSpin, ValueKind::Spins},
    {"target_spin", &ProgressionCounts::targetSpin, ValueKind::Spins},
};
// Also the size of the merge buffers and part of the reader's completeness check, so a new row in
// the table is picked up by both.
constexpr std::size_t kTallyCount = std::size(kTallies);

constexpr int kProgressionCount = 3;
constexpr const char* kProgressionNames[kProgressionCount] = {"martingale", "modified_martingale",
                                                              "flat"};
// Entry i here and entry i of kProgressionNames must mean the same progression. The writer, the
// reader and the error messages use one index for both arrays.
ProgressionCounts MonteCarloCounts::*const kProgressions[kProgressionCount] = {
    &MonteCarloCounts::martingale, &MonteCarloCounts::modified, &MonteCarloCounts::flat};
// The games a progression marks: its lowest bottom and its highest final result.
struct MarkField {
    const char* name;
    MarkedGame ProgressionCounts::*mark;
    ValueKind kind;
};
// Writing, reading and range checks loop over this table, but MergePartials offers the two marks
// by name, so a new row needs its own line there.
constexpr MarkField kMarks[] = {
    {"lowest_bottom_game", &ProgressionCounts::lowestBottom, ValueKind::Bottom},
    {"highest_final_game", &ProgressionCounts::highestFinal, ValueKind::Money},
};
// Entry i names maxRepetitions[i]; the reader stores by this index and the writer takes its values
// by it.
constexpr const char* kRepetitionNames[3] = {"low_high", "even_odd", "red_black"};

// The values one game of the run can give a tally of this kind. A spin moves a progression's
// money by less than four times the larger of the starting bet and the maximum plus twice the
// starting bet (the stake won or lost, the hedge, and a new bet's first stakes).
std::pair<std::int64_t, std::int64_t> ValueRange(ValueKind kind, const MonteCarloConfig& run) {
    const std::int64_t spins = static_cast<std::int64_t>(run.spinsPerGame);
    const std::int64_t start = run.settings.StartBet, max = run.settings.MaxBet;
    // With a starting bet of 10 and a maximum of 320 a spin moves less than 4 * 320 + 2 * 10 =
    // 1300 chips, so 1000 spins stay within 1,300,000 either way. The larger of the two bets
    // counts because a starting bet may lie above the maximum. Bets of 16 bits and fewer than 2^31
    // spins keep even twice this product far inside 64 bits.
    const std::int64_t money = spins * (4 * std::max(start, max) + 2 * start);
    switch (kind) {
    case ValueKind::Money:
        return {-money, money};
    case ValueKind::TopWin:
        return {0, money};
    case ValueKind::Bottom:
        return {-money, 0};
    case ValueKind::Returned:
        return {0, 2 * money};
    case ValueKind::Difference:
        // One result can be at the bottom of its range while the other is at the top, so the span
        // doubles: 2,600,000 either way in the example of 1000 spins.
        return {-2 * money, 2 * money};
    case ValueKind::Spins:
        // Leaves the switch for the return below it. As there is no default, a compiler that warns
        // about unhandled enumerators points here when a kind is added.
        break;
    }
    return {0, spins};
}

// Writes the body of a partial file (all before its checksum) into out, a std::string or a
// hash: the same bytes either way.
template <class Out> void WriteBody(Out& out, const Partial& p) {
    const auto number = [&out](auto v) {
        // The longest 64-bit values, 18446744073709551615 and -9223372036854775808, take 20
        // characters, so to_chars always has room and its error code needs no check. It also
        // ignores the locale, which could otherwise put separators into the digits.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out += std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
    };
    // Each key and its value, the first after sep and the others after ", ".
    const auto fields = [&](std::string_view sep,
                            std::initializer_list<std::pair<const char*, std::uint64_t>> kv) {
        for (const auto& [key, value] : kv) {
            out += sep;
            out += '"';
            out += std::string_view(key);
            out += std::string_view("\": ");
            number(value);
            // sep is the lambda's own copy, so the change lasts for this call only. With "" as
            // separator the keys a and b come out as "a": 1, "b": 2.
            sep = ", ";
        }
    };
    // Every literal from here on, blanks and line ends included, is hashed. Read calls this same
    // function to recompute the checksum, so a change of layout makes existing files fail there;
    // it belongs together with a new kPartialVersion.
    out += std::string_view("{\"format\": \"vostrel-sim partial result\", \"version\": ");
    number(kPartialVersion);
    const Settings& s = p.run.settings;
    const std::int64_t* maxRep = p.counts.maxRepetitions;
    fields(",\n ",
           {{"games", p.run.games}, {"spins_per_game", p.run.spinsPerGame}, {"seed", p.run.seed}});
    out += std::string_view(",\n \"settings\": {");
    fields("", {{"start_bet", static_cast<std::uint64_t>(s.StartBet)},
                {"max_bet", static_cast<std::uint64_t>(s.MaxBet)},
                {"repeats", static_cast<std::uint64_t>(s.Repeats)}});
    out += std::string_view(", \"pairs\": \"");
    // The view refers to a temporary string, which lives until the end of this statement; a view
    // kept for a later line would dangle.
    out += std::string_view(PairsText(s));
    out += std::string_view("\"}");
    out += std::string_view(", \"limits\": {");
    // Both keys are written even when a limit is not set, with 0 as the value. The reader insists
    // on finding both.
    fields("", {{"bankroll", static_cast<std::uint64_t>(p.run.limits.bankroll)},
                {"target", static_cast<std::uint64_t>(p.run.limits.target)}});
    out += '}';
    fields(",\n ", {{"shard", p.shard},
                    {"shards", p.shards},
                    {"first_game", p.counts.firstGame},
                    {"end_game", p.counts.endGame}});
    fields(",\n ", {{"bets_opened", p.counts.betsOpened}});
    out += std::string_view(", \"max_repetitions\": {");
    fields("", {{kRepetitionNames[0], static_cast<std::uint64_t>(maxRep[0])},
                {kRepetitionNames[1], static_cast<std::uint64_t>(maxRep[1])},
                {kRepetitionNames[2], static_cast<std::uint64_t>(maxRep[2])}});
    out += '}';
    // Writes a tally as value and count pairs: -30 seen twice and 50 seen once give [[-30, 2],
    // [50, 1]], and an empty tally gives []. Taking the values from Sorted() makes the bytes
    // depend on the content alone, not on the order in which games were added.
    const auto list = [&](const Tally& t) {
        out += '[';
        bool first = true;
        for (const auto& [v, c] : t.Sorted()) {
            out += std::string_view(first ? "[" : ", [");
            first = false;
            number(v);
            out += std::string_view(", ");
            number(c);
            out += ']';
        }
        out += ']';
    };
    for (int i = 0; i < kProgressionCount; ++i) {
        const ProgressionCounts& c = p.counts.*kProgressions[i];
        out += std::string_view(",\n \"");
        out += std::string_view(kProgressionNames[i]);
        out += std::string_view("\": {");
        for (std::size_t k = 0; k < kTallyCount; ++k) {
            out += std::string_view(k == 0 ? "\n  \"" : ",\n  \"");
            out += std::string_view(kTallies[k].name);
            out += std::string_view("\": ");
            list(c.*kTallies[k].tally);
        }
        // The any flag of a mark is not written; the reader sets it for every mark it finds.
        for (const MarkField& m : kMarks) {
            out += std::string_view(",\n  \"");
            out += std::string_view(m.name);
            out += std::string_view("\": {\"game\": ");
            number((c.*m.mark).game);
            out += std::string_view(", \"value\": ");
            number((c.*m.mark).value);
            out += '}';
        }
        out += '}';
    }
    out += std::string_view(",\n \"paired\": {");
    for (int k = 0; k < kPairs; ++k) {
        out += std::string_view(k == 0 ? "\n  \"" : ",\n  \"");
        out += std::string_view(kPairNames[k]);
        out += std::string_view("\": ");
        list(p.counts.difference[k]);
    }
    // Closes "paired" only. The outermost object stays open on purpose: WithChecksum goes on with
    // a comma and the last member, and closes it.
    out += '}';
}

// Appends to a string that belongs to the caller and must outlive this object. It has the same two
// forms of += as Fnv1a, for a view and for a single character, and WriteBody asks nothing else of
// its output.
struct StringOut {
    std::string& s;
    StringOut& operator+=(std::string_view v) {
        s.append(v);
        return *this;
    }
    StringOut& operator+=(char c) {
        s.push_back(c);
        return *this;
    }
};

// Reads a partial file as a stream, member by member, into a Partial: memory follows the
// distinct values it holds, never its bytes, and anything that is not a partial result is
// refused at the byte where it stops being one.
class PartialReader {
  public:
    // Keeps references to in and name without copying them, so both must outlive the reader.
    PartialReader(ByteReader& in, const std::string& name, std::uint64_t maxValues)
        : in_(in), name_(name), maxValues_(maxValues) {}

    // Takes the members in whatever order they come, except that the checksum must be the last.
    // Then it checks that nothing follows, that no member is missing, and that the checksum fits.
    // Whether the figures make sense is left to Possible, which needs all of them at once.
    Partial Read() {
        Expect('{');
        std::vector<std::string> seen;
        bool checksumRead = false;
        do {
            if (checksumRead) {
                Fail("a member after the checksum");
            }
            const std::string key = Key();
            // A repeated key would silently replace the value read first. The list stays short, as
            // Member refuses unknown keys: it can hold at most the 18 names that are required
            // below.
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                Fail("\"" + key + "\" given twice");
            }
            seen.push_back(key);
            Expect(':');
            // Member reads the whole value, so the next byte that is not blank must be a comma or
            // the closing brace.
            checksumRead = Member(key);
        } while (Take(','));
        Expect('}');
        // Blanks may follow the object, such as the line end that WithChecksum writes.
        Blanks();
        if (in_.Peek() >= 0) {
            Fail("text after the end of the object");
        }
        // Has to name each member that Member accepts. One left out here would become optional,
        // and a file without it would be read with the field's initial value.
        for (const char* key : {"format", "version", "games", "spins_per_game", "seed", "settings",
                                "limits", "shard", "shards", "first_game", "end_game",
                                "bets_opened", "max_repetitions", kProgressionNames[0],
                                kProgressionNames[1], kProgressionNames[2], "paired", "checksum"}) {
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) {
                Fail("\"" + std::string(key) + "\" missing");
            }
        }
        // The checksum covers the content (every value read), not its spelling: a file laid
        // out anew by a JSON tool merges, a changed value does not.
        Fnv1a hash;
        // Writes p_ again in the standard layout and hashes that, so blanks and the order of
        // members in the file have no effect. The format and version come from constants here,
        // which is sound because Member has already required the file's own to be equal.
        WriteBody(hash, p_);
        if (checksum_ != "fnv1a64:" + Hex(hash.Value())) {
            // No position is given, since a mismatch concerns the contents as a whole and not one
            // byte.
            Fail("the checksum does not match the contents", false);
        }
        // p_ is a member, so it would be copied without the explicit move. The reader is left
        // without its result, and Read can therefore be called once only.
        return std::move(p_);
    }

    // Public because ReadPartial reports through it what Possible found, in the same wording. The
    // position is the number of bytes consumed so far, counted from 0; where is false when no
    // single byte is to blame.
    [[noreturn]] void Fail(const std::string& what, bool where = true) const {
        throw UsageError("--merge: '" + name_ + "' is damaged or not a partial result (" + what +
                         (where ? " at byte " + std::to_string(at_) : std::string()) + ")");
    }

  private:
    int Peek() { return in_.Peek(); }
    int Get() {
        const int c = in_.Get();
        // The end of the input is not counted, so an error there reports the length of what was
        // read.
        if (c >= 0) {
            ++at_;
        }
        return c;
    }
    void Blanks() {
        for (int c = Peek(); c == ' ' || c == '\n' || c == '\t' || c == '\r'; c = Peek()) {
            Get();
        }
    }
    // Skips blanks first, and these stay consumed even when the character does not match. The
    // character that does not match is left in place, so another Take or Expect can try it.
    bool Take(char c) {
        Blanks();
        if (Peek() == static_cast<unsigned char>(c)) {
            Get();
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) {
            // Tells a file that was cut short from one with a wrong character.
            Fail(Peek() < 0 ? std::string("unexpected end") : std::string("'") + c + "' expected");
        }
    }
    // A string without escapes of at most max bytes.
    std::string String(std::size_t max) {
        Expect('"');
        std::string out;
        for (;;) {
            const int c = Get();
            if (c < 0) {
                Fail("unterminated string");
            }
            if (c == '"') {
                return out;
            }
            // Refusing the backslash means that no escape has to be decoded: a name has one
            // spelling, and the comparisons with known names can be exact. Bytes from 0x80 up pass
            // here and fail later, when the text matches no name.
            if (c == '\\' || c < 0x20) {
                Fail("unexpected character in a string");
            }
            // Tested before appending, so exactly max bytes are accepted and one more is refused.
            // An unterminated string in a damaged file cannot grow past that.
            if (out.size() == max) {
                Fail("a string too long");
            }
            out += static_cast<char>(c);
        }
    }
    std::string Key() { return String(32); }
    // A whole number as JSON writes it; no fraction, no exponent.
    template <class T> T Whole(const std::string& what) {
        Blanks();
        char buf[24];
        std::size_t n = 0;
        // Collects digits and minus signs wherever they stand and leaves the judgement to
        // from_chars. "1-2" is collected whole, but parsing stops after the 1 and the number is
        // refused below.
        for (int c = Peek(); c == '-' || (c >= '0' && c <= '9'); c = Peek()) {
            // A 64-bit number needs at most 20 characters, so the buffer has some to spare, and a
            // 25th is refused before it could be written past the end.
            if (n == sizeof buf) {
                Fail(what + " is too large");
            }
            buf[n++] = static_cast<char>(Get());
        }
        if (n == 0) {
            Fail(what + " is not a whole number");
        }
        const int next = Peek();
        T v{};
        const auto [stop, ec] = std::from_chars(buf, buf + n, v);
        // Asked first, because too large deserves its own message. A minus sign before an unsigned
        // T is not a range error: from_chars does not accept it, and it ends as not a whole
        // number.
        if (ec == std::errc::result_out_of_range) {
            Fail(what + " is too large");
        }
        // next catches 1.5 and 1e3, whose first digits alone would parse. Without it the error
        // would be a missing comma or bracket instead of the real reason.
        if (ec != std::errc{} || stop != buf + n || next == '.' || next == 'e' || next == 'E') {
            Fail(what + " is not a whole number");
        }
        return v;
    }
    std::uint64_t UInt(const std::string& what) { return Whole<std::uint64_t>(what); }

    // Reads an object's members, calling member(key) for each.
    template <class F> void Object(const std::string& what, F&& member) {
        Expect('{');
        std::vector<std::string> seen;
        // An empty object is accepted here; the caller then finds too few members and reports it
        // as incomplete.
        if (Take('}')) {
            return;
        }
        do {
            const std::string key = Key();
            // Callers count the members they accept. As no key can come twice, a count equal to
            // the number of known names proves that each was present.
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                Fail("\"" + key + "\" given twice in " + what);
            }
            seen.push_back(key);
            Expect(':');
            // The callback must read the whole value before it returns true. It returns false for
            // a name it does not know, without touching the value.
            if (!member(key)) {
                Fail("unexpected member \"" + key + "\" in " + what);
            }
        } while (Take(','));
        Expect('}');
    }

    // [[value, count], ...] ascending by value, every count at least 1.
    Tally TallyList(const std::string& what) {
        std::vector<std::pair<std::int64_t, std::uint64_t>> pairs;
        std::uint64_t total = 0;
        Expect('[');
        if (!Take(']')) {
            do {
                Expect('[');
                const std::int64_t v = Whole<std::int64_t>("a value of " + what);
                Expect(',');
                const std::uint64_t c = UInt("a count of " + what);
                Expect(']');
                if (c == 0) {
                    Fail("a count of 0 in " + what);
                }
                // Equal neighbours are refused too, so values are distinct: [5, 1] followed by [5,
                // 2] fails. Possible relies on the order when it takes the first and last entry as
                // the extremes.
                if (!pairs.empty() && v <= pairs.back().first) {
                    Fail(what + " is not in ascending order");
                }
                // The sum serves this check alone. If it could wrap, two counts of 2^63 would add
                // up to 0, and a total of the wrong size might pass for the number of games in
                // Possible.
                if (__builtin_add_overflow(total, c, &total)) {
                    Fail("the counts of " + what + " add up to more than 64 bits hold");
                }
                // values_ runs on through all lists of the file, so the limit bounds the memory of
                // the whole file and not of one tally. Exactly maxValues_ entries are still
                // accepted.
                if (++values_ > maxValues_) {
                    Fail("more than " + std::to_string(maxValues_) + " distinct values");
                }
                pairs.emplace_back(v, c);
            } while (Take(','));
            Expect(']');
        }
        return Tally(std::move(pairs));
    }

    // Reads the member key; true when it was the checksum.
    bool Member(const std::string& key) {
        // Pointer i and name i belong together, so a new number needs an entry at the same place
        // in both arrays. Ranges are not checked here: they depend on one another, and the members
        // may come in any order. Possible checks them at the end.
        std::uint64_t* const numbers[] = {
            &p_.run.games, &p_.run.spinsPerGame, &p_.run.seed,       &p_.shard,
            &p_.shards,    &p_.counts.firstGame, &p_.counts.endGame, &p_.counts.betsOpened};
        const char* const numberNames[] = {"games",  "spins_per_game", "seed",     "shard",
                                           "shards", "first_game",     "end_game", "bets_opened"};
        for (std::size_t i = 0; i < std::size(numbers); ++i) {
            if (key == numberNames[i]) {
                *numbers[i] = UInt("\"" + key + "\"");
                return false;
            }
        }
        if (key == "format") {
            if (String(64) != "vostrel-sim partial result") {
                Fail("\"format\" is not \"vostrel-sim partial result\"");
            }
        } else if (key == "version") {
            const std::uint64_t version = UInt("\"version\"");
            // Has a message of its own, since a file of another version is not damaged. The writer
            // puts the version second, so this is reported before members that the other version
            // may spell differently.
            if (version != kPartialVersion) {
                throw UsageError("--merge: '" + name_ + "' is a partial result of version " +
                                 std::to_string(version) + "; this vostrel-sim reads version " +
                                 std::to_string(kPartialVersion));
            }
        } else if (key == "settings") {
            Settings& s = p_.run.settings;
            // fields, ranges and names share the index i.
            std::int16_t* const fields[] = {&s.StartBet, &s.MaxBet, &s.Repeats};
            const SettingRange ranges[] = {kStartBetRange, kMaxBetRange, kRepeatsRange};
            const char* const names[] = {"start_bet", "max_bet", "repeats"};
            int found = 0;
            Object("\"settings\"", [&](const std::string& k) {
                for (int i = 0; i < 3; ++i) {
                    if (k == names[i]) {
                        const std::uint64_t v = UInt("\"" + k + "\"");
                        // Checked while the value still has 64 bits. After the cast to 16 bits
                        // 65546 would have become 10 and passed as a normal bet.
                        if (v < static_cast<std::uint64_t>(ranges[i].min) ||
                            v > static_cast<std::uint64_t>(ranges[i].max)) {
                            Fail("\"" + k + "\" is out of range");
                        }
                        *fields[i] = static_cast<std::int16_t>(v);
                        ++found;
                        return true;
                    }
                }
                if (k == "pairs") {
                    const std::string pairs = String(64);
                    // The search alone would accept a name inside any other text, so the flags are
                    // turned back into text and compared. "even-odd,low-high" sets two flags but
                    // comes back as "low-high,even-odd" and is refused; "none" sets no flag and
                    // comes back as "none".
                    s.LowHigh = pairs.find("low-high") != std::string::npos;
                    s.EvenOdd = pairs.find("even-odd") != std::string::npos;
                    s.RedBlack = pairs.find("red-black") != std::string::npos;
                    if (PairsText(s) != pairs) {
                        Fail("\"pairs\" is not a list of pairs");
                    }
                    ++found;
                    return true;
                }
                return false;
            });
            // Three numbers and the pairs.
            if (found != 4) {
                Fail("\"settings\" incomplete");
            }
        } else if (key == "max_repetitions") {
            int found = 0;
            Object("\"max_repetitions\"", [&](const std::string& k) {
                for (int i = 0; i < 3; ++i) {
                    if (k == kRepetitionNames[i]) {
                        const std::uint64_t v = UInt("\"" + k + "\"");
                        // Only keeps the cast from turning negative. The real bound is the number
                        // of spins of a game, which may not have been read yet; Possible applies
                        // it.
                        if (v > static_cast<std::uint64_t>(INT64_MAX)) {
                            Fail("\"" + k + "\" is too large");
                        }
                        p_.counts.maxRepetitions[i] = static_cast<std::int64_t>(v);
                        ++found;
                        return true;
                    }
                }
                return false;
            });
            if (found != 3) {
                Fail("\"max_repetitions\" incomplete");
            }
        } else if (key == "limits") {
            std::int64_t* const limits[] = {&p_.run.limits.bankroll, &p_.run.limits.target};
            const char* const names[] = {"bankroll", "target"};
            int found = 0;
            Object("\"limits\"", [&](const std::string& k) {
                for (int i = 0; i < 2; ++i) {
                    if (k == names[i]) {
                        const std::uint64_t v = UInt("\"" + k + "\"");
                        // 0 passes, as it stands for no limit.
                        if (v > static_cast<std::uint64_t>(kMaxLimit)) {
                            Fail("\"" + k + "\" is out of range");
                        }
                        *limits[i] = static_cast<std::int64_t>(v);
                        ++found;
                        return true;
                    }
                }
                return false;
            });
            if (found != 2) {
                Fail("\"limits\" incomplete");
            }
        } else if (const auto named =
                       std::find(std::begin(kProgressionNames), std::end(kProgressionNames), key);
                   named != std::end(kProgressionNames)) {
            // The position of the name is also the index into kProgressions, which turns the key
            // into the member to fill.
            const auto i = static_cast<std::size_t>(named - std::begin(kProgressionNames));
            ProgressionCounts& c = p_.counts.*kProgressions[i];
            std::size_t found = 0;
            Object("\"" + key + "\"", [&](const std::string& k) {
                for (const TallyField& t : kTallies) {
                    if (k == t.name) {
                        c.*t.tally = TallyList("\"" + k + "\" of \"" + key + "\"");
                        ++found;
                        return true;
                    }
                }
                for (const MarkField& m : kMarks) {
                    if (k == m.name) {
                        MarkedGame& g = c.*m.mark;
                        int parts = 0;
                        Object("\"" + k + "\"", [&](const std::string& part) {
                            if (part == "game") {
                                g.game = UInt("\"game\" of \"" + k + "\"");
                            } else if (part == "value") {
                                g.value = Whole<std::int64_t>("\"value\" of \"" + k + "\"");
                            } else {
                                return false;
                            }
                            ++parts;
                            return true;
                        });
                        // The inner Object refuses other names and repeats, so two parts are one
                        // game and one value.
                        if (parts != 2) {
                            Fail("\"" + k + "\" of \"" + key + "\" incomplete");
                        }
                        // The file has no such flag. A mark that was read counts as set, and a
                        // share that passes Possible has at least one game to mark.
                        g.any = true;
                        ++found;
                        return true;
                    }
                }
                return false;
            });
            // Twelve tallies and two marks, so 14 members at present.
            if (found != kTallyCount + std::size(kMarks)) {
                Fail("\"" + key + "\" incomplete");
            }
        } else if (key == "paired") {
            int found = 0;
            Object("\"paired\"", [&](const std::string& k) {
                for (int i = 0; i < kPairs; ++i) {
                    if (k == kPairNames[i]) {
                        p_.counts.difference[i] = TallyList("\"" + k + "\" of \"paired\"");
                        ++found;
                        return true;
                    }
                }
                return false;
            });
            if (found != kPairs) {
                Fail("\"paired\" incomplete");
            }
        } else if (key == "checksum") {
            // Only stored here. It can be compared once every other member is in p_, which is why
            // Read wants it last.
            checksum_ = String(64);
            return true;
        } else {
            Fail("unexpected member \"" + key + "\"");
        }
        return false;
    }

    ByteReader& in_;
    const std::string& name_;
    std::uint64_t maxValues_;
    std::uint64_t at_ = 0;
    // Entries of all tallies read so far, across the whole file.
    std::uint64_t values_ = 0;
    Partial p_;
    std::string checksum_;
};

// Whether what was read can come from a run: every figure within what its settings, spins
// and games allow. what: the reason when not.
bool Possible(const Partial& p, std::string& what) {
    // Stores the reason and returns false, so each failed check below is a single return
    // statement.
    const auto out = [&what](std::string reason) {
        what = std::move(reason);
        return false;
    };
    const MonteCarloConfig& run = p.run;
    const auto range = [](std::uint64_t lo, std::uint64_t hi) {
        return " (allowed: " + std::to_string(lo) + " to " + std::to_string(hi) + ")";
    };
    if (run.games < 1 || run.games > kMaxGames) {
        return out("\"games\" is out of range" + range(1, kMaxGames));
    }
    if (run.spinsPerGame < 1 || run.spinsPerGame > kMaxSpins) {
        return out("\"spins_per_game\" is out of range" + range(1, kMaxSpins));
    }
    // Must come before ShardGames, which divides by shards. The upper bound also means that no
    // share is empty, so end is above first from here on.
    if (p.shards < 1 || p.shards > run.games) {
        return out("\"shards\" is out of range" + range(1, run.games));
    }
    if (p.shard >= p.shards) {
        // shards is at least 1 here, so the subtraction cannot wrap around.
        return out("\"shard\" is out of range" + range(0, p.shards - 1));
    }
    const auto [first, end] = ShardGames(run.games, p.shard, p.shards);
    // The file's own bounds are compared with the ones computed from shard and shards, so a share
    // cannot claim games of another one.
    if (p.counts.firstGame != first || p.counts.endGame != end) {
        return out("games " + std::to_string(p.counts.firstGame) + " up to " +
                   std::to_string(p.counts.endGame) + " are not share " + std::to_string(p.shard) +
                   " of " + std::to_string(p.shards) + ", the games " + std::to_string(first) +
                   " up to " + std::to_string(end));
    }
    const std::uint64_t games = end - first;
    // games <= 10^8 and spins < 2^31: the product fits.
    const std::uint64_t spins = games * run.spinsPerGame;
    // A spin can open one new bet at most, so the spins of the share are the limit.
    if (p.counts.betsOpened > spins) {
        return out("\"bets_opened\" is " + std::to_string(p.counts.betsOpened) +
                   ", more than the " + std::to_string(spins) + " spins of the games");
    }
    for (int i = 0; i < 3; ++i) {
        if (static_cast<std::uint64_t>(p.counts.maxRepetitions[i]) > run.spinsPerGame) {
            return out("\"" + std::string(kRepetitionNames[i]) + "\" is " +
                       std::to_string(p.counts.maxRepetitions[i]) + ", more than the " +
                       std::to_string(run.spinsPerGame) + " spins of a game");
        }
    }
    // Every list of a progression, then the differences of the pairs.
    struct Checked {
        std::string name;
        // Points into p, which outlives the list, so no tally is copied for the check.
        const Tally* tally;
        ValueKind kind;
    };
    std::vector<Checked> lists;
    for (int i = 0; i < kProgressionCount; ++i) {
        const ProgressionCounts& c = p.counts.*kProgressions[i];
        for (const TallyField& t : kTallies) {
            lists.push_back({"\"" + std::string(t.name) + "\" of \"" + kProgressionNames[i] + "\"",
                             &(c.*t.tally), t.kind});
        }
        for (const MarkField& m : kMarks) {
            const MarkedGame& g = c.*m.mark;
            const auto [lo, hi] = ValueRange(m.kind, run);
            const std::string name =
                "\"" + std::string(m.name) + "\" of \"" + kProgressionNames[i] + "\"";
            // end is the first game after the share, so a mark that names it is already outside.
            if (g.game < first || g.game >= end) {
                return out(name + " names game " + std::to_string(g.game) +
                           ", which is not one of the share's");
            }
            if (g.value < lo || g.value > hi) {
                return out(name + " holds " + std::to_string(g.value) + ", which no game of " +
                           std::to_string(run.spinsPerGame) + " spins with these settings gives");
            }
        }
    }
    for (int k = 0; k < kPairs; ++k) {
        lists.push_back({"\"" + std::string(kPairNames[k]) + "\" of \"paired\"",
                         &p.counts.difference[k], ValueKind::Difference});
    }
    {
        for (const Checked& l : lists) {
            const Tally& tally = *l.tally;
            const std::string& name = l.name;
            // Each game puts one value into each tally, even into ruin_spin or
            // first_breakdown_spin when nothing of the kind happened. The counts of every list
            // therefore add up to the games of the share.
            if (tally.Count() != games) {
                return out(name + " counts " + std::to_string(tally.Count()) + " games, not the " +
                           std::to_string(games) + " of the share");
            }
            const auto [lo, hi] = ValueRange(l.kind, run);
            // front() and back() below need at least one entry.
            if (tally.Empty()) {
                continue;
            }
            // The values are in ascending order, so if the first and last are in range, those
            // between them are too.
            const std::int64_t low = tally.Sorted().front().first;
            const std::int64_t high = tally.Sorted().back().first;
            if (low < lo || high > hi) {
                return out(name + " holds " + std::to_string(low < lo ? low : high) +
                           ", which no game of " + std::to_string(run.spinsPerGame) +
                           " spins with these settings gives (" + std::to_string(lo) + " to " +
                           std::to_string(hi) + ")");
            }
        }
    }
    return true;
}

// Words a run for the message that two files do not belong together. It names everything
// MergePartials compares; a limit appears only when it is set, so a run without limits shows none.
std::string Describe(const MonteCarloConfig& c) {
    return std::to_string(c.games) + " games of " + std::to_string(c.spinsPerGame) +
           " spins, seed " + std::to_string(c.seed) + ", " + SettingsText(c.settings) + ", pairs " +
           PairsText(c.settings) +
           (c.limits.bankroll != 0 ? ", bankroll " + std::to_string(c.limits.bankroll) : "") +
           (c.limits.target != 0 ? ", target " + std::to_string(c.limits.target) : "");
}

} // namespace

// Share k runs from the first number up to, but not including, the second. Ten games in three
// shares give 0 to 3, 3 to 6 and 6 to 10: sizes differ by at most one. The end of one share is
// computed exactly as the start of the next, so there is neither gap nor overlap. Multiplying
// before dividing is what spreads the remainder. k must be below n, and n must not be 0.
std::pair<std::uint64_t, std::uint64_t> ShardGames(std::uint64_t games, std::uint64_t k,
                                                   std::uint64_t n) {
    // games is at most 10^8 and k < n <= games, so the products fit.
    return {games * k / n, games * (k + 1) / n};
}

// Text for messages. Unlike that of PairsText, this wording does not enter a partial file, so
// changing it leaves checksums alone.
std::string SettingsText(const Settings& s) {
    return "start bet " + std::to_string(s.StartBet) + ", maximum " + std::to_string(s.MaxBet) +
           ", repeats " + std::to_string(s.Repeats);
}

// Gives one fixed spelling for each choice of pairs: low-high and red-black give
// "low-high,red-black", no pair gives "none". The text is written to partial files, hashed, and
// compared on reading, so names, order and separator cannot change without breaking existing
// files.
std::string PairsText(const Settings& s) {
    std::string out;
    const bool on[3] = {s.LowHigh, s.EvenOdd, s.RedBlack};
    const char* names[3] = {"low-high", "even-odd", "red-black"};
    for (int i = 0; i < 3; ++i) {
        if (on[i]) {
            out += out.empty() ? "" : ",";
            out += names[i];
        }
    }
    return out.empty() ? "none" : out;
}

// Builds the body in memory and hashes the finished text. Read gets the same value by sending the
// parsed contents through WriteBody into a hash.
std::string PartialJson(const Partial& p) {
    std::string body;
    StringOut out{body};
    WriteBody(out, p);
    return WithChecksum(body);
}

// body must be a JSON object with at least one member and without its closing brace. The hash
// covers body alone, not the mark, which starts with the comma that joins the checksum to the
// members before it.
std::string WithChecksum(std::string_view body) {
    Fnv1a hash;
    hash += body;
    return std::string(body).append(kChecksumMark) + Hex(hash.Value()) + "\"}\n";
}

// Works in two stages: the reader checks form and checksum, then Possible checks the figures
// against each other. A matching checksum shows only that the contents were not altered since it
// was computed, not that a run can produce them. Both stages throw UsageError, so a returned
// Partial has passed both.
Partial ReadPartial(ByteReader& in, const std::string& name, std::uint64_t maxValues) {
    PartialReader reader(in, name, maxValues);
    Partial p = reader.Read();
    if (std::string what; !Possible(p, what)) {
        reader.Fail(what, false);
    }
    return p;
}

// Applies the same checks to a file already in memory. The reader is a named variable because the
// other overload takes it by non-const reference.
Partial ReadPartial(std::string_view bytes, const std::string& name, std::uint64_t maxValues) {
    ByteReader in = ByteReader::FromText(bytes);
    return ReadPartial(in, name, maxValues);
}

// Joins the shares of one run into its whole result. parts must not be empty, since its first
// element supplies the run, and names[i] must be the name of parts[i]. Whatever does not fit
// throws UsageError; no incomplete result is returned.
Partial MergePartials(const std::vector<Partial>& parts, const std::vector<std::string>& names) {
    // Indices are sorted in place of the parts, so each part keeps its name for the messages and
    // nothing large is moved.
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        MonteCarloConfig a = parts[0].run, b = parts[i].run;
        // The number of shares is not compared. Parts of different divisions may be mixed as long
        // as their games fit: of 100 games, share 0 of 2 goes with shares 2 and 3 of 4, as 0 to
        // 50, 50 to 75 and 75 to 100.
        if (!(a.settings == b.settings) || a.games != b.games || a.spinsPerGame != b.spinsPerGame ||
            a.seed != b.seed || !(a.limits == b.limits)) {
            throw UsageError("--merge: '" + names[i] + "' belongs to another run (" + Describe(b) +
                             ") than '" + names[0] + "' (" + Describe(a) + ")");
        }
    }
    // In order of the first game, one pass that remembers where the last part ended finds overlaps
    // as well as gaps.
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return parts[x].counts.firstGame < parts[y].counts.firstGame;
    });
    Partial m;
    m.run = parts[0].run;
    m.counts.firstGame = 0;
    m.counts.endGame = m.run.games;
    // The first game not yet counted: all games below it are covered exactly once by the parts
    // handled so far.
    std::uint64_t covered = 0;
    // Entries are only gathered in the loop and become a Tally once at the end.
    std::vector<std::pair<std::int64_t, std::uint64_t>> pairs[kProgressionCount][kTallyCount];
    std::vector<std::pair<std::int64_t, std::uint64_t>> differences[kPairs];
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Partial& p = parts[order[k]];
        const std::string range = "games " + std::to_string(p.counts.firstGame) + " to " +
                                  std::to_string(p.counts.endGame - 1);
        // Cannot hold for the first part, as nothing is below 0, so order[k - 1] exists whenever
        // it is used.
        if (p.counts.firstGame < covered) {
            throw UsageError("--merge: '" + names[order[k]] + "' (" + range + ") overlaps '" +
                             names[order[k - 1]] + "'; each game must be counted once");
        }
        if (p.counts.firstGame > covered) {
            throw UsageError("--merge: games " + std::to_string(covered) + " to " +
                             std::to_string(p.counts.firstGame - 1) +
                             " are missing: no partial result covers them");
        }
        covered = p.counts.endGame;
        // A checked addition, because a sum that wrapped would look like an ordinary, much smaller
        // figure.
        if (__builtin_add_overflow(m.counts.betsOpened, p.counts.betsOpened,
                                   &m.counts.betsOpened)) {
            throw UsageError("--merge: the bets opened in '" + names[order[k]] +
                             "' and the files before it add up to more than 64 bits hold");
        }
        for (int i = 0; i < 3; ++i) {
            // The longest repetition of the run is the longest of any share, so these are compared
            // and not added.
            m.counts.maxRepetitions[i] =
                std::max(m.counts.maxRepetitions[i], p.counts.maxRepetitions[i]);
        }
        for (int i = 0; i < kProgressionCount; ++i) {
            const ProgressionCounts& c = p.counts.*kProgressions[i];
            for (std::size_t t = 0; t < kTallyCount; ++t) {
                const auto& s = (c.*kTallies[t].tally).Sorted();
                // Equal values from different parts stay separate entries here; their counts are
                // added when the Tally is built.
                pairs[i][t].insert(pairs[i][t].end(), s.begin(), s.end());
            }
            ProgressionCounts& whole = m.counts.*kProgressions[i];
            // true goes with the lowest value and false with the highest. The parts are offered in
            // ascending order of their games.
            whole.lowestBottom.Offer<true>(c.lowestBottom.game, c.lowestBottom.value);
            whole.highestFinal.Offer<false>(c.highestFinal.game, c.highestFinal.value);
        }
        for (int d = 0; d < kPairs; ++d) {
            const auto& s = p.counts.difference[d].Sorted();
            differences[d].insert(differences[d].end(), s.begin(), s.end());
        }
    }
    // The loop notices a gap only when a later part follows it. Missing games at the end show up
    // here: shares 0 and 1 of 3 of a run of ten games leave covered at 6, so games 6 to 9 are
    // reported.
    if (covered < m.run.games) {
        throw UsageError("--merge: games " + std::to_string(covered) + " to " +
                         std::to_string(m.run.games - 1) +
                         " are missing: no partial result covers them");
    }
    // Each file counts its share's games once, and the shares cover the run once: no count
    // of equal values added below can pass the run's games.
    for (int i = 0; i < kProgressionCount; ++i) {
        for (std::size_t t = 0; t < kTallyCount; ++t) {
            // Both member pointers apply from left to right: first the progression within the
            // counts, then the tally within that progression. The gathered entries are moved and
            // not used again.
            m.counts.*kProgressions[i].*kTallies[t].tally = Tally(std::move(pairs[i][t]));
        }
    }
    for (int d = 0; d < kPairs; ++d) {
        m.counts.difference[d] = Tally(std::move(differences[d]));
    }
    return m;
}

} // namespace vostrel::sim
