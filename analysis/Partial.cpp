// SPDX-License-Identifier: MIT
#include "Partial.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Errors.h"
#include "Output.h"
#include "PartialFields.h"
#include "RunSettings.h"

namespace vostrel::sim {

namespace partial {

std::string Hex(std::uint64_t v) {
    // Sixteen digits and the terminating null. The cast matches the argument to %llx, because
    // std::uint64_t is unsigned long on some platforms. A small value keeps its leading zeros: 255
    // gives 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Returns the lowest and the highest value one game can give a tally of this kind. With 100 spins,
// a starting bet of 1 and a maximum of 50, money is 100 * (4 * 50 + 2 * 1) = 20200, so a result
// lies in -20200 to 20200 and a difference of two results in -40400 to 40400.
std::pair<std::int64_t, std::int64_t> ValueRange(ValueKind kind, const MonteCarloConfig& run) {
    const std::int64_t spins = static_cast<std::int64_t>(run.spinsPerGame);
    const std::int64_t start = run.settings.StartBet, max = run.settings.MaxBet;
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
        return {-2 * money, 2 * money};
    // Leaves the switch for the return below it, so a count of spins runs from 0 to the spins of a
    // game.
    case ValueKind::Spins:
        break;
    }
    return {0, spins};
}

} // namespace partial

namespace {

using namespace partial;

// FNV-1a (64 bits), fed piece by piece.
class Fnv1a {
  public:
    Fnv1a& operator+=(std::string_view bytes) {
        for (const char c : bytes) {
            // The xor comes before the multiplication: the other order would be FNV-1, with other
            // hashes. Without the cast, a byte from 0x80 up would be sign-extended where char is
            // signed and would flip the upper bits of the state too. The product wraps modulo
            // 2^64, as the hash requires.
            h_ ^= static_cast<unsigned char>(c);
            h_ *= 0x100000001b3ull;
        }
        return *this;
    }
    Fnv1a& operator+=(char c) { return *this += std::string_view(&c, 1); }
    std::uint64_t Value() const { return h_; }

  private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// What stands between a partial file's body and its checksum.
constexpr std::string_view kChecksumMark = ",\n \"checksum\": \"fnv1a64:";

// Writes the body of a partial file (all before its checksum) into out, a std::string or a
// hash: the same bytes either way.
template <class Out> void WriteBody(Out& out, const Partial& p) {
    // Writes signed and unsigned integers alike. The longest 64-bit number takes 20 characters, so
    // the buffer suffices and to_chars cannot fail here. It writes no terminating null, hence the
    // length taken from r.ptr.
    const auto number = [&out](auto v) {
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
            // sep is this call's own copy, so changing it leaves the caller's separator alone.
            sep = ", ";
        }
    };
    // The hash is taken over exactly these bytes, so a change to a key, a space or the order of
    // the members gives the same figures another checksum, and files written before would no
    // longer match BodyHash.
    out += std::string_view("{\"format\": \"vostrel-sim partial result\", \"version\": ");
    number(kPartialVersion);
    const Settings& s = p.run.settings;
    const std::int64_t* maxRep = p.counts.maxRepetitions;
    fields(",\n ",
           {{"games", p.run.games}, {"spins_per_game", p.run.spinsPerGame}, {"seed", p.run.seed}});
    out += std::string_view(",\n \"settings\": {");
    // fields takes unsigned 64-bit values, so the settings and limits cast here must not be
    // negative: -1 would be written as 18446744073709551615.
    fields(
        "",
        {{kNumericSettings[0].jsonName, static_cast<std::uint64_t>(s.*kNumericSettings[0].field)},
         {kNumericSettings[1].jsonName, static_cast<std::uint64_t>(s.*kNumericSettings[1].field)},
         {kNumericSettings[2].jsonName, static_cast<std::uint64_t>(s.*kNumericSettings[2].field)}});
    out += std::string_view(", \"pairs\": \"");
    out += std::string_view(PairsText(s));
    out += std::string_view("\"}");
    out += std::string_view(", \"limits\": {");
    fields("", {{"bankroll", static_cast<std::uint64_t>(p.run.limits.bankroll)},
                {"target", static_cast<std::uint64_t>(p.run.limits.target)}});
    out += '}';
    // The key is left out altogether when there is no sweep, rather than written as an empty list.
    if (!p.sweep.empty()) {
        // Axis texts are names, digits and the separators of lists: nothing to escape.
        out += std::string_view(", \"sweep\": [");
        for (std::size_t i = 0; i < p.sweep.size(); ++i) {
            out += std::string_view(i == 0 ? "\"" : ", \"");
            out += std::string_view(p.sweep[i]);
            out += '"';
        }
        out += ']';
    }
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
    // Writes a tally as pairs of value and count: -2 in three games and 5 in one give [[-2, 3],
    // [5, 1]], and an empty tally gives []. Going through Sorted() makes equal tallies give equal
    // bytes, which the checksum depends on.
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
    // The names and their order come from the tables in PartialFields.h, so reordering or renaming
    // an entry there changes the file's format and its checksum. Within a progression the tallies
    // come first, then the marked games.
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
    out += '}';
}

// Gives a string the same two += forms as Fnv1a, which are all that WriteBody asks of its out. It
// holds a reference, so the string must outlive it.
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

// Spells out the figures that MergePartials compares, so that its message shows where two runs
// differ. A limit of 0 means none and is left out.
std::string Describe(const MonteCarloConfig& c) {
    return std::to_string(c.games) + " games of " + std::to_string(c.spinsPerGame) +
           " spins, seed " + std::to_string(c.seed) + ", " + SettingsText(c.settings) + ", pairs " +
           PairsText(c.settings) +
           (c.limits.bankroll != 0 ? ", bankroll " + std::to_string(c.limits.bankroll) : "") +
           (c.limits.target != 0 ? ", target " + std::to_string(c.limits.target) : "");
}

} // namespace

// Feeds the body straight into the hash without building the text. Since PartialJson gets its text
// from WriteBody too, this equals the checksum it writes for the same p.
std::uint64_t partial::BodyHash(const Partial& p) {
    Fnv1a hash;
    WriteBody(hash, p);
    return hash.Value();
}

// Needs k < n. The end of one shard is computed just as the start of the next, so the shards meet
// without gap or overlap and their sizes differ by at most one: 10 games in 3 shards give [0, 3),
// [3, 6) and [6, 10).
std::pair<std::uint64_t, std::uint64_t> ShardGames(std::uint64_t games, std::uint64_t k,
                                                   std::uint64_t n) {
    // games and n are at most 10^12: the products need more than 64 bits.
    __extension__ using Wide = unsigned __int128;
    // Widening games first makes the whole product 128 bits wide; a cast around the finished
    // product would come too late.
    return {static_cast<std::uint64_t>(Wide{games} * k / n),
            static_cast<std::uint64_t>(Wide{games} * (k + 1) / n)};
}

std::string PartialJson(const Partial& p) {
    std::string body;
    StringOut out{body};
    WriteBody(out, p);
    return WithChecksum(body);
}

// The hash covers the body alone, not the mark or what follows it. The final brace closes the
// object that WriteBody opens and leaves open.
std::string WithChecksum(std::string_view body) {
    Fnv1a hash;
    hash += body;
    return std::string(body).append(kChecksumMark) + Hex(hash.Value()) + "\"}\n";
}

// Checks that all parts belong to one run, walks them in the order of their games while gathering
// their lists, and builds the merged tallies at the end. parts must not be empty, as parts[0] is
// what the others are compared with, and names[i] must be the name of parts[i].
Partial MergePartials(const std::vector<Partial>& parts, const std::vector<std::string>& names) {
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        if (parts[i].sweep != parts[0].sweep) {
            throw UsageError(
                "--merge: '" + names[i] + "' is " +
                (parts[i].sweep.empty() ? std::string("no sweep's") : std::string("a sweep's")) +
                " partial result, unlike '" + names[0] + "'");
        }
        // The shard numbers are not compared, as the ranges of games alone decide whether the
        // parts fit. With 10 games, shard 0 of 2 (games 0 to 4) goes together with shards 2 and 3
        // of 4 (games 5, 6 and 7 to 9).
        MonteCarloConfig a = parts[0].run, b = parts[i].run;
        if (!(a.settings == b.settings) || a.games != b.games || a.spinsPerGame != b.spinsPerGame ||
            a.seed != b.seed || !(a.limits == b.limits)) {
            throw UsageError("--merge: '" + names[i] + "' belongs to another run (" + Describe(b) +
                             ") than '" + names[0] + "' (" + Describe(a) + ")");
        }
    }
    // Files may be given in any order. Sorting indices instead of the parts keeps each part
    // matched with its name and copies no lists.
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return parts[x].counts.firstGame < parts[y].counts.firstGame;
    });
    // The result keeps the default shard 0 of 1, which fits a whole run.
    Partial m;
    m.run = parts[0].run;
    m.counts.firstGame = 0;
    m.counts.endGame = m.run.games;
    // All games below covered have been counted exactly once. Parts [0, 5) and [5, 10) move it
    // from 0 to 5 to 10; a second part starting at 4 would overlap, and one starting at 6 would
    // leave game 5 missing.
    std::uint64_t covered = 0;
    // The parts' lists are merely strung together here, so a value found in two files stands twice
    // until a Tally is built from them.
    std::vector<std::pair<std::int64_t, std::uint64_t>> pairs[kProgressionCount][kTallyCount];
    std::vector<std::pair<std::int64_t, std::uint64_t>> differences[kPairs];
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Partial& p = parts[order[k]];
        const std::string range = "games " + std::to_string(p.counts.firstGame) + " to " +
                                  std::to_string(p.counts.endGame - 1);
        // This cannot hold for the first part, because covered is still 0 and unsigned, so order[k
        // - 1] exists.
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
        // The builtin returns true when the sum does not fit; m is then abandoned with the
        // exception.
        if (__builtin_add_overflow(m.counts.betsOpened, p.counts.betsOpened,
                                   &m.counts.betsOpened)) {
            throw UsageError("--merge: the bets opened in '" + names[order[k]] +
                             "' and the files before it add up to more than 64 bits hold");
        }
        // The longest repetition in the run is the largest of the parts' maxima, so these are not
        // added up like the counts.
        for (int i = 0; i < 3; ++i) {
            m.counts.maxRepetitions[i] =
                std::max(m.counts.maxRepetitions[i], p.counts.maxRepetitions[i]);
        }
        for (int i = 0; i < kProgressionCount; ++i) {
            const ProgressionCounts& c = p.counts.*kProgressions[i];
            for (std::size_t t = 0; t < kTallyCount; ++t) {
                const auto& s = (c.*kTallies[t].tally).Sorted();
                pairs[i][t].insert(pairs[i][t].end(), s.begin(), s.end());
            }
            ProgressionCounts& whole = m.counts.*kProgressions[i];
            // The tallies hold no game numbers, so the marked games cannot be found again from the
            // merged lists and have to be carried over from the parts.
            whole.lowestBottom.Offer<true>(c.lowestBottom.game, c.lowestBottom.value);
            whole.highestFinal.Offer<false>(c.highestFinal.game, c.highestFinal.value);
        }
        for (int d = 0; d < kPairs; ++d) {
            const auto& s = p.counts.difference[d].Sorted();
            differences[d].insert(differences[d].end(), s.begin(), s.end());
        }
    }
    // The loop notices a gap only when a later part follows it, so games missing at the end of the
    // run are found here: with 10 games covered up to 8, games 8 to 9 are reported.
    if (covered < m.run.games) {
        throw UsageError("--merge: games " + std::to_string(covered) + " to " +
                         std::to_string(m.run.games - 1) +
                         " are missing: no partial result covers them");
    }
    // Each file counts its share's games once, and the shares cover the run once: no count
    // of equal values added below can pass the run's games.
    for (int i = 0; i < kProgressionCount; ++i) {
        for (std::size_t t = 0; t < kTallyCount; ++t) {
            m.counts.*kProgressions[i].*kTallies[t].tally = Tally(std::move(pairs[i][t]));
        }
    }
    for (int d = 0; d < kPairs; ++d) {
        m.counts.difference[d] = Tally(std::move(differences[d]));
    }
    return m;
}

} // namespace vostrel::sim
