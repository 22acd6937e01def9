// SPDX-License-Identifier: MIT
// A partial file read as it streams in, and held to what a run can give.
#include "Partial.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Errors.h"
#include "Output.h"
#include "PartialConsistency.h"
#include "PartialFields.h"
#include "RunSettings.h"

namespace vostrel::sim {

namespace {

using namespace partial;

// Reads a partial file as a stream, member by member, into a Partial: memory follows the
// distinct values it holds, never its bytes, and anything that is not a partial result is
// refused at the byte where it stops being one.
class PartialReader {
  public:
    // at is where the object starts in the file; a sweep's file holds one object for each of
    // its combinations, one after the other.
    PartialReader(ByteReader& in, const std::string& name, std::uint64_t maxValues,
                  std::uint64_t at = 0)
        : in_(in), name_(name), maxValues_(maxValues), at_(at) {}

    // After Read this is the offset just past the object and the blanks behind it, which
    // ReadPartials hands to the next reader so that its messages count bytes from the start of the
    // file.
    std::uint64_t At() const { return at_; }
    // The pairs read into the lists of this object. ReadPartials takes them off what the objects
    // after it may hold.
    std::uint64_t Values() const { return values_; }

    // Members may come in any order except the checksum, which must be last. The work goes from
    // syntax to completeness to checksum; whether the figures make sense is left to Possible and
    // Consistent. Call it once for a reader, as it moves the result out.
    Partial Read() {
        Expect('{');
        std::vector<std::string> seen;
        bool checksumRead = false;
        do {
            // Reached only when a comma followed the checksum, since the loop would have ended
            // otherwise.
            if (checksumRead) {
                Fail("a member after the checksum");
            }
            const std::string key = Key();
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                Fail("\"" + key + "\" given twice");
            }
            // Recorded for two purposes: to refuse a repeat, which would overwrite what was read
            // first, and to find missing members after the loop.
            seen.push_back(key);
            Expect(':');
            checksumRead = Member(key);
        } while (Take(','));
        Expect('}');
        // Trailing blanks have to go before the Peek here and the one that ends the loop in
        // ReadPartials, or a newline at the end of the file would pass for one more object.
        Blanks();
        // Only a sweep's file may go on with another object. Without a "sweep" member the first
        // byte left over is an error.
        if (in_.Peek() >= 0 && p_.sweep.empty()) {
            Fail("text after the end of the object");
        }
        // "sweep" is not in this list because a single run has none. Unknown names need no check
        // here, as Member has already refused them.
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
        if (checksum_ != "fnv1a64:" + Hex(BodyHash(p_))) {
            // A tool that reads JSON numbers as doubles rounds a seed from 2^53 on, and the
            // rounded seed names another run: say so rather than only "damaged".
            Fail(p_.run.seed < (std::uint64_t{1} << 53)
                     ? "the checksum does not match the contents"
                     : "the checksum does not match the contents; its seed " +
                           std::to_string(p_.run.seed) +
                           " is 2^53 or more, which a JSON tool that reads numbers as "
                           "doubles (jq 1.6 is one) changes: merge the files as vostrel-sim "
                           "wrote them, or play with a seed below 2^53",
                 false);
        }
        // p_ is a member, so a plain return would copy its lists. at_ and name_ stay intact, which
        // lets ReadPartials still call Fail on this reader.
        return std::move(p_);
    }

    // The byte named is the number of bytes consumed so far. A byte that was only peeked at is not
    // counted, so the position is that of the offending byte itself. Pass false for where when the
    // fault lies in the contents as a whole and no single byte is to blame.
    [[noreturn]] void Fail(const std::string& what, bool where = true) const {
        throw UsageError("--merge: '" + name_ + "' is damaged or not a partial result (" + what +
                         (where ? " at byte " + std::to_string(at_) : std::string()) + ")");
    }

  private:
    int Peek() { return in_.Peek(); }
    // Bytes are to be consumed through here and not through in_ directly, or at_ falls behind. The
    // end of input, a negative value, is not counted.
    int Get() {
        const int c = in_.Get();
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
    // Skips blanks, then consumes c if it comes next. On false the blanks are gone but the other
    // byte is still there, so a caller can try something else, as the loops over commas do before
    // they expect a closing bracket.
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
            // With the backslash refused, the bytes between the quotes are the string itself and
            // nothing has to be decoded. Bytes from 0x80 on pass unchanged.
            if (c == '\\' || c < 0x20) {
                Fail("unexpected character in a string");
            }
            // Tested before the byte is added and after the closing quote is looked for: a string
            // of exactly max bytes is accepted, and a longer one stops here without growing
            // further.
            if (out.size() == max) {
                Fail("a string too long");
            }
            out += static_cast<char>(c);
        }
    }
    std::string Key() { return String(32); }
    // A whole number as JSON writes it; no fraction, no exponent.
    template <class T> T Whole(const std::string& what) {
        // Collects the digits and signs first and lets from_chars judge them. The longest 64-bit
        // number takes 20 characters, so the 24 of buf hold any valid one, and a longer run of
        // digits is refused without being stored.
        Blanks();
        char buf[24];
        std::size_t n = 0;
        for (int c = Peek(); c == '-' || (c >= '0' && c <= '9'); c = Peek()) {
            if (n == sizeof buf) {
                Fail(what + " is too large");
            }
            buf[n++] = static_cast<char>(Get());
        }
        if (n == 0) {
            Fail(what + " is not a whole number");
        }
        // The byte after the number is looked at, not consumed. It turns 1.5 or 1e3 into a clear
        // message about the number instead of one about a missing comma; any other byte is left
        // for the caller to check.
        const int next = Peek();
        T v{};
        const auto [stop, ec] = std::from_chars(buf, buf + n, v);
        // Overflow is told apart from bad spelling: 18446744073709551616, one more than 64
        // unsigned bits hold, is too large.
        if (ec == std::errc::result_out_of_range) {
            Fail(what + " is too large");
        }
        // stop catches a sign in the middle: for 1-2 the conversion ends after the 1. A minus
        // before an unsigned number fails in ec.
        if (ec != std::errc{} || stop != buf + n || next == '.' || next == 'e' || next == 'E') {
            Fail(what + " is not a whole number");
        }
        return v;
    }
    std::uint64_t UInt(const std::string& what) { return Whole<std::uint64_t>(what); }

    // Reads an object's members, calling member(key) for each.
    template <class F> void Object(const std::string& what, F&& member) {
        // Repeats are refused here, so a caller that counts the members it accepted knows that a
        // full count means each was given exactly once. An empty object is returned as read;
        // noticing that members are missing is the caller's part.
        Expect('{');
        std::vector<std::string> seen;
        if (Take('}')) {
            return;
        }
        do {
            const std::string key = Key();
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                Fail("\"" + key + "\" given twice in " + what);
            }
            seen.push_back(key);
            Expect(':');
            // member has to consume the value before it returns true, because the next thing read
            // is a comma or the closing brace. It returns false for a name it does not know.
            if (!member(key)) {
                Fail("unexpected member \"" + key + "\" in " + what);
            }
        } while (Take(','));
        Expect('}');
    }

    // [[value, count], ...] ascending by value, every count at least 1.
    Tally TallyList(const std::string& what) {
        std::vector<std::pair<std::int64_t, std::uint64_t>> pairs;
        // Kept only to prove that the counts of the list fit 64 bits together, so that their
        // total, which Possible compares with the games of the share, cannot wrap round.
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
                // Strictly ascending, so 5 after 5 is refused as well as 4 after 5. Possible takes
                // the first and last pair as the extremes, and a merge walks two lists side by
                // side, relying on the same order.
                if (!pairs.empty() && v <= pairs.back().first) {
                    Fail(what + " is not in ascending order");
                }
                if (__builtin_add_overflow(total, c, &total)) {
                    Fail("the counts of " + what + " add up to more than 64 bits hold");
                }
                // values_ runs on through all lists of the object, and the test comes before the
                // pair is stored. With a maximum of 3 the fourth pair is refused, whichever list
                // it is in.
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
        // The targets and the names below are matched by position, so an entry added to one array
        // needs its partner at the same place in the other.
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
            if (version != kPartialVersion) {
                // Thrown directly and not through Fail, whose message would call the file damaged
                // when it is merely of another version.
                throw UsageError("--merge: '" + name_ + "' is a partial result of version " +
                                 std::to_string(version) + "; this vostrel-sim reads version " +
                                 std::to_string(kPartialVersion));
            }
        } else if (key == "settings") {
            Settings& s = p_.run.settings;
            int found = 0;
            Object("\"settings\"", [&](const std::string& k) {
                for (const NumericSetting& n : kNumericSettings) {
                    if (k == n.jsonName) {
                        const std::uint64_t v = UInt("\"" + k + "\"");
                        // Compared as 64 bits before the value is narrowed: 70000 cast to 16 bits
                        // first would become 4464 and could pass for a valid setting.
                        if (v < static_cast<std::uint64_t>(n.range.min) ||
                            v > static_cast<std::uint64_t>(n.range.max)) {
                            Fail("\"" + k + "\" is out of range");
                        }
                        s.*n.field = static_cast<std::int16_t>(v);
                        ++found;
                        return true;
                    }
                }
                if (k == "pairs") {
                    const std::string pairs = String(64);
                    for (const PairSetting& ps : kPairSettings) {
                        // This search alone would accept any text with a pair's name somewhere in
                        // it. The comparison that follows makes it strict.
                        s.*ps.field = pairs.find(ps.name) != std::string::npos;
                    }
                    // Writing the pairs out again must give the same text. "none" sets no pair and
                    // comes back as "none", while "even-odd,low-high" comes back as
                    // "low-high,even-odd" and is refused for its order.
                    if (PairsText(s) != pairs) {
                        Fail("\"pairs\" is not a list of pairs");
                    }
                    ++found;
                    return true;
                }
                return false;
            });
            // The three numeric settings and "pairs".
            if (found != 4) {
                Fail("\"settings\" incomplete");
            }
        } else if (key == "max_repetitions") {
            int found = 0;
            Object("\"max_repetitions\"", [&](const std::string& k) {
                for (int i = 0; i < 3; ++i) {
                    if (k == kRepetitionNames[i]) {
                        const std::uint64_t v = UInt("\"" + k + "\"");
                        // Checked before the cast, which would otherwise make the count negative.
                        // Possible relies on this when it casts the count back to unsigned.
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
                        // 0 passes, and LimitsText leaves such a limit out.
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
            // The place of the name among kProgressionNames also picks the member from
            // kProgressions, so both arrays must keep the same order.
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
                        if (parts != 2) {
                            Fail("\"" + k + "\" of \"" + key + "\" incomplete");
                        }
                        // Set only after both the game and the value have been read.
                        g.any = true;
                        ++found;
                        return true;
                    }
                }
                return false;
            });
            // Lists and marks share one counter. Since Object refuses repeats, the sum is reached
            // only when none of either kind is missing.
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
        } else if (key == "sweep") {
            // The swept axes as NAME=V1,V2,...: at most one for each setting and limit.
            Expect('[');
            do {
                // Tested before the string is read, so a seventh axis is refused at its start. An
                // empty array is refused too, because the first pass already expects a string; a
                // file that has the member therefore ends up with a non-empty sweep, which Read
                // takes as the sign of a sweep.
                if (p_.sweep.size() == 6) {
                    Fail("\"sweep\" has more axes than there are settings and limits");
                }
                p_.sweep.push_back(String(1 << 16));
            } while (Take(','));
            Expect(']');
        } else if (key == "checksum") {
            // Only stored here. Read compares it once all members are known to be present.
            checksum_ = String(64);
            return true;
        } else {
            Fail("unexpected member \"" + key + "\"");
        }
        return false;
    }

    ByteReader& in_;
    // A reference, so the name has to outlive the reader.
    const std::string& name_;
    std::uint64_t maxValues_;
    std::uint64_t at_ = 0;
    std::uint64_t values_ = 0;
    Partial p_;
    std::string checksum_;
};

// Whether what was read can come from a run: every figure within what its settings, spins
// and games allow. what: the reason when not.
bool Possible(const Partial& p, std::string& what) {
    // Sets the reason and gives false, so that each check can report and leave in one return. what
    // is left alone when all checks pass.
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
    // The order of these checks matters: games is known to be at least 1 here, and shards must be
    // at least 1 before shards - 1 is formed below and before the share is worked out.
    if (p.shards < 1 || p.shards > run.games) {
        return out("\"shards\" is out of range" + range(1, run.games));
    }
    if (p.shard >= p.shards) {
        return out("\"shard\" is out of range" + range(0, p.shards - 1));
    }
    // The share's bounds are worked out anew from games, shard and shards, and the file has to
    // agree with them. The checks below use these bounds.
    const auto [first, end] = ShardGames(run.games, p.shard, p.shards);
    if (p.counts.firstGame != first || p.counts.endGame != end) {
        return out("games " + std::to_string(p.counts.firstGame) + " up to " +
                   std::to_string(p.counts.endGame) + " are not share " + std::to_string(p.shard) +
                   " of " + std::to_string(p.shards) + ", the games " + std::to_string(first) +
                   " up to " + std::to_string(end));
    }
    const std::uint64_t games = end - first;
    // A bet opens at most once a spin; past 64 bits of spins no count can pass them.
    std::uint64_t spins = 0;
    // At the largest sizes, 10^12 games of 2147483647 spins, the product is about 2.1 * 10^21 and
    // does not fit. The builtin then returns true and the comparison is skipped.
    if (!__builtin_mul_overflow(games, run.spinsPerGame, &spins) && p.counts.betsOpened > spins) {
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
        // Points into p, so no list is copied; the entries are good only as long as p is.
        const Tally* tally;
        ValueKind kind;
    };
    // Collected first so that one loop can hold them all to the same rules. The marks are a single
    // game and value each and are checked on the way.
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
            // end is one past the last game: a share with first 100 and end 200 may name games 100
            // to 199.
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
    for (const Checked& l : lists) {
        const Tally& tally = *l.tally;
        const std::string& name = l.name;
        // A game adds one count to each list, so a share of 100 games needs counts that add up to
        // 100 in every one of them.
        if (tally.Count() != games) {
            return out(name + " counts " + std::to_string(tally.Count()) + " games, not the " +
                       std::to_string(games) + " of the share");
        }
        const auto [lo, hi] = ValueRange(l.kind, run);
        // front and back may not be called on an empty list.
        if (tally.Empty()) {
            continue;
        }
        // The list is ascending, so its two ends stand for all values between them. With -5, 0 and
        // 12 against a range of -10 to 10, the last one, 12, is refused.
        const std::int64_t low = tally.Sorted().front().first;
        const std::int64_t high = tally.Sorted().back().first;
        if (low < lo || high > hi) {
            return out(name + " holds " + std::to_string(low < lo ? low : high) +
                       ", which no game of " + std::to_string(run.spinsPerGame) +
                       " spins with these settings gives (" + std::to_string(lo) + " to " +
                       std::to_string(hi) + ")");
        }
    }
    return true;
}

} // namespace

std::vector<Partial> ReadPartials(ByteReader& in, const std::string& name,
                                  std::uint64_t maxValues) {
    std::vector<Partial> parts;
    std::uint64_t at = 0, values = 0;
    // The body runs at least once, so an empty file is refused by Read with "unexpected end" and
    // the result is never empty.
    do {
        // Each object gets what the ones before it left of the maximum: with 100 allowed and 60
        // used, the next may hold 40. A reader stops at its own maximum, so the subtraction cannot
        // go below zero.
        PartialReader reader(in, name, maxValues - values, at);
        Partial p = reader.Read();
        // Consistent runs only on figures that Possible has accepted, and what holds the reason of
        // whichever refused.
        if (std::string what; !Possible(p, what) || !Consistent(p, what)) {
            reader.Fail(what, false);
        }
        // Compared with the first object, which is enough to make all of them agree.
        if (!parts.empty() && p.sweep != parts[0].sweep) {
            reader.Fail("a combination of another sweep than the file's first", false);
        }
        at = reader.At();
        values += reader.Values();
        parts.push_back(std::move(p));
    } while (in.Peek() >= 0);
    return parts;
}

Partial ReadPartial(ByteReader& in, const std::string& name, std::uint64_t maxValues) {
    std::vector<Partial> parts = ReadPartials(in, name, maxValues);
    // A sweep's file with a single combination passes, as the test is on the number of objects and
    // not on the sweep member.
    if (parts.size() != 1) {
        throw UsageError("--merge: '" + name + "' holds the " + std::to_string(parts.size()) +
                         " combinations of a sweep, not one run");
    }
    return std::move(parts[0]);
}

Partial ReadPartial(std::string_view bytes, const std::string& name, std::uint64_t maxValues) {
    // Text in memory goes through the same reader as a file, so both meet the same checks and
    // messages.
    ByteReader in = ByteReader::FromText(bytes);
    return ReadPartial(in, name, maxValues);
}

} // namespace vostrel::sim
