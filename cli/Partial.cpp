// SPDX-License-Identifier: MIT
#include "Partial.h"

#include <algorithm>
#include <array>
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

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// What stands between a partial file's body and its checksum.
constexpr std::string_view kChecksumMark = ",\n \"checksum\": \"fnv1a64:";

constexpr int kTallies = 12;
const char* const kTallyNames[kTallies] = {
    "final_win", "top_win",     "bottom",         "breakdowns",     "first_breakdown_spin",
    "staked",    "settled_win", "settled_staked", "settled_return", "limited_win",
    "ruin_spin", "target_spin"};
// Tallies of counts, spins, stakes and returns, which are never negative.
constexpr bool kNeverNegative[kTallies] = {false, false, false, true,  true, true,
                                           false, true,  true,  false, true, true};

const Tally* TallyOf(const ProgressionCounts& c, int k) {
    const Tally* all[kTallies] = {
        &c.finalWin,           &c.topWin,     &c.bottom,     &c.breakdowns,
        &c.firstBreakdownSpin, &c.staked,     &c.settledWin, &c.settledStaked,
        &c.settledReturn,      &c.limitedWin, &c.ruinSpin,   &c.targetSpin};
    return all[k];
}

Tally* TallyOf(ProgressionCounts& c, int k) {
    return const_cast<Tally*>(TallyOf(static_cast<const ProgressionCounts&>(c), k));
}

constexpr int kProgressions = 3;
const char* const kProgressionNames[kProgressions] = {"martingale", "modified_martingale", "flat"};
std::array<const ProgressionCounts*, kProgressions> ProgressionsOf(const MonteCarloCounts& c) {
    return {&c.martingale, &c.modified, &c.flat};
}
std::array<ProgressionCounts*, kProgressions> ProgressionsOf(MonteCarloCounts& c) {
    return {&c.martingale, &c.modified, &c.flat};
}

void AppendMarked(std::string& out, const char* name, const MarkedGame& m) {
    out += ",\n  \"";
    out += name;
    out += "\": {\"game\": ";
    AppendUInt(out, m.game);
    out += ", \"value\": ";
    AppendInt(out, m.value);
    out += '}';
}

void AppendTally(std::string& out, const Tally& t) {
    out += '[';
    bool first = true;
    for (const auto& [v, c] : t.Sorted()) {
        out += first ? "[" : ", [";
        first = false;
        AppendInt(out, v);
        out += ", ";
        AppendUInt(out, c);
        out += ']';
    }
    out += ']';
}

// --- A small JSON reader: enough for the files this program writes. ---

struct Value {
    enum Kind { Null, Number, String, Array, Object } kind = Null;
    std::string text; // number or string
    std::vector<Value> items;
    // An object's members: keys[i] names values[i] (two lists, as a pair cannot hold the type
    // being defined).
    std::vector<std::string> keys;
    std::vector<Value> values;

    const Value* Member(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                return &values[i];
            }
        }
        return nullptr;
    }
};

class Reader {
  public:
    Reader(std::string_view text, const std::string& name) : s_(text), name_(name) {}

    Value Document() {
        Value v = Parse(0);
        Blanks();
        if (at_ != s_.size()) {
            Fail("text after the end of the object");
        }
        return v;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw UsageError("--merge: '" + name_ + "' is damaged or not a partial result (" + what +
                         " at byte " + std::to_string(at_) + ")");
    }

  private:
    void Blanks() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r')) {
            ++at_;
        }
    }
    bool Take(char c) {
        Blanks();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) {
            Fail(std::string("'") + c + "' expected");
        }
    }
    std::string StringBody() {
        std::string out;
        while (at_ < s_.size() && s_[at_] != '"') {
            if (s_[at_] == '\\' || static_cast<unsigned char>(s_[at_]) < 0x20) {
                Fail("unexpected character in a string");
            }
            out += s_[at_++];
        }
        if (at_ >= s_.size()) {
            Fail("unterminated string");
        }
        ++at_;
        return out;
    }
    Value Parse(int depth) {
        if (depth > 8) {
            Fail("too deeply nested");
        }
        Blanks();
        if (at_ >= s_.size()) {
            Fail("unexpected end");
        }
        Value v;
        const char c = s_[at_];
        if (c == '{') {
            ++at_;
            v.kind = Value::Object;
            if (Take('}')) {
                return v;
            }
            do {
                Expect('"');
                std::string key = StringBody();
                Expect(':');
                v.keys.push_back(std::move(key));
                v.values.push_back(Parse(depth + 1));
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            ++at_;
            v.kind = Value::Array;
            if (Take(']')) {
                return v;
            }
            do {
                v.items.push_back(Parse(depth + 1));
            } while (Take(','));
            Expect(']');
        } else if (c == '"') {
            ++at_;
            v.kind = Value::String;
            v.text = StringBody();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Value::Number;
            const std::size_t start = at_;
            ++at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') {
                ++at_;
            }
            v.text = std::string(s_.substr(start, at_ - start));
        } else if (s_.substr(at_, 4) == "null") {
            at_ += 4;
        } else {
            Fail("unexpected character");
        }
        return v;
    }

    std::string_view s_;
    const std::string& name_;
    std::size_t at_ = 0;
};

class Fields {
  public:
    Fields(const Value& v, const std::string& name) : name_(name) {
        if (v.kind != Value::Object) {
            Fail("not an object");
        }
    }
    [[noreturn]] void Fail(const std::string& what) const {
        throw UsageError("--merge: '" + name_ + "' is damaged or not a partial result (" + what +
                         ")");
    }
    const Value& Get(const Value& obj, std::string_view key, Value::Kind kind) const {
        const Value* v = obj.Member(key);
        if (v == nullptr || v->kind != kind) {
            Fail("\"" + std::string(key) + "\" missing or of the wrong kind");
        }
        return *v;
    }
    template <class T> T Whole(const Value& v, T lo, T hi, std::string_view what) const {
        T n{};
        const char* end = v.text.data() + v.text.size();
        const auto [stop, ec] = std::from_chars(v.text.data(), end, n);
        if (v.kind != Value::Number ||
            (ec != std::errc{} && ec != std::errc::result_out_of_range) || stop != end) {
            Fail(std::string(what) + " is not a whole number");
        }
        if (ec == std::errc::result_out_of_range) {
            Fail(std::string(what) + " is too large");
        }
        if (n < lo || n > hi) {
            Fail(std::string(what) + " is out of range");
        }
        return n;
    }
    std::uint64_t UInt(const Value& v, std::uint64_t lo, std::uint64_t hi,
                       std::string_view what) const {
        return Whole(v, lo, hi, what);
    }
    std::uint64_t UInt(const Value& obj, std::string_view key, std::uint64_t lo,
                       std::uint64_t hi) const {
        std::string what(1, '"');
        what.append(key).push_back('"');
        return UInt(Get(obj, key, Value::Number), lo, hi, what);
    }
    std::int64_t Int(const Value& v, std::string_view what) const {
        return Whole(v, INT64_MIN, INT64_MAX, what);
    }

  private:
    const std::string& name_;
};

std::string Describe(const MonteCarloConfig& c) {
    return std::to_string(c.games) + " games of " + std::to_string(c.spinsPerGame) +
           " spins, seed " + std::to_string(c.seed) + ", " + SettingsText(c.settings) + ", pairs " +
           PairsText(c.settings) +
           (c.limits.bankroll != 0 ? ", bankroll " + std::to_string(c.limits.bankroll) : "") +
           (c.limits.target != 0 ? ", target " + std::to_string(c.limits.target) : "");
}

} // namespace

std::pair<std::uint64_t, std::uint64_t> ShardGames(std::uint64_t games, std::uint64_t k,
                                                   std::uint64_t n) {
    // games is at most 10^8 and k < n <= games, so the products fit.
    return {games * k / n, games * (k + 1) / n};
}

std::string SettingsText(const Settings& s) {
    return "start bet " + std::to_string(s.StartBet) + ", maximum " + std::to_string(s.MaxBet) +
           ", repeats " + std::to_string(s.Repeats);
}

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

std::string PartialJson(const Partial& p) {
    std::string out = "{\"format\": \"vostrel-sim partial result\", \"version\": ";
    AppendInt(out, kPartialVersion);
    // Each key and its value, the first after sep and the others after ", ".
    const auto fields = [&out](const char* sep,
                               std::initializer_list<std::pair<const char*, std::uint64_t>> kv) {
        for (const auto& [key, value] : kv) {
            out += sep;
            out += '"';
            out += key;
            out += "\": ";
            AppendUInt(out, value);
            sep = ", ";
        }
    };
    const Settings& s = p.run.settings;
    const std::int64_t* maxRep = p.counts.maxRepetitions;
    fields(",\n ",
           {{"games", p.run.games}, {"spins_per_game", p.run.spinsPerGame}, {"seed", p.run.seed}});
    out += ",\n \"settings\": {";
    fields("", {{"start_bet", static_cast<std::uint64_t>(s.StartBet)},
                {"max_bet", static_cast<std::uint64_t>(s.MaxBet)},
                {"repeats", static_cast<std::uint64_t>(s.Repeats)}});
    out += ", \"pairs\": \"" + PairsText(s) + "\"}";
    out += ", \"limits\": {";
    fields("", {{"bankroll", static_cast<std::uint64_t>(p.run.limits.bankroll)},
                {"target", static_cast<std::uint64_t>(p.run.limits.target)}});
    out += '}';
    fields(",\n ", {{"shard", p.shard},
                    {"shards", p.shards},
                    {"first_game", p.counts.firstGame},
                    {"end_game", p.counts.endGame}});
    fields(",\n ", {{"bets_opened", p.counts.betsOpened}});
    out += ", \"max_repetitions\": {";
    fields("", {{"low_high", static_cast<std::uint64_t>(maxRep[0])},
                {"even_odd", static_cast<std::uint64_t>(maxRep[1])},
                {"red_black", static_cast<std::uint64_t>(maxRep[2])}});
    out += '}';
    const auto prog = ProgressionsOf(p.counts);
    for (int i = 0; i < kProgressions; ++i) {
        out += ",\n \"" + std::string(kProgressionNames[i]) + "\": {";
        for (int k = 0; k < kTallies; ++k) {
            out += k == 0 ? "\n  \"" : ",\n  \"";
            out += kTallyNames[k];
            out += "\": ";
            AppendTally(out, *TallyOf(*prog[i], k));
        }
        AppendMarked(out, "lowest_bottom_game", prog[i]->lowestBottom);
        AppendMarked(out, "highest_final_game", prog[i]->highestFinal);
        out += '}';
    }
    out += ",\n \"paired\": {";
    for (int k = 0; k < kPairs; ++k) {
        out += k == 0 ? "\n  \"" : ",\n  \"";
        out += kPairNames[k];
        out += "\": ";
        AppendTally(out, p.counts.difference[k]);
    }
    out += '}';
    return WithChecksum(out);
}

std::string WithChecksum(std::string_view body) {
    return std::string(body).append(kChecksumMark) + Hex(Fnv1a(body)) + "\"}\n";
}

Partial ReadPartial(std::string_view bytes, const std::string& name) {
    Reader reader(bytes, name);
    const Value doc = reader.Document();
    const Fields f(doc, name);
    const Value& format = f.Get(doc, "format", Value::String);
    if (format.text != "vostrel-sim partial result") {
        f.Fail("\"format\" is not \"vostrel-sim partial result\"");
    }
    const std::uint64_t version = f.UInt(doc, "version", 0, UINT64_MAX);
    if (version != kPartialVersion) {
        throw UsageError("--merge: '" + name + "' is a partial result of version " +
                         std::to_string(version) + "; this vostrel-sim reads version " +
                         std::to_string(kPartialVersion));
    }
    const std::string_view mark = kChecksumMark;
    const std::size_t at = bytes.rfind(mark);
    const Value& checksum = f.Get(doc, "checksum", Value::String);
    if (at == std::string_view::npos ||
        checksum.text != "fnv1a64:" + Hex(Fnv1a(bytes.substr(0, at)))) {
        f.Fail("the checksum does not match the contents");
    }

    Partial p;
    p.run.games = f.UInt(doc, "games", 1, kMaxGames);
    p.run.spinsPerGame = f.UInt(doc, "spins_per_game", 1, kMaxSpins);
    p.run.seed = f.UInt(doc, "seed", 0, UINT64_MAX);
    const Value& settings = f.Get(doc, "settings", Value::Object);
    p.run.settings.StartBet = static_cast<std::int16_t>(
        f.UInt(settings, "start_bet", static_cast<std::uint64_t>(kStartBetRange.min),
               static_cast<std::uint64_t>(kStartBetRange.max)));
    p.run.settings.MaxBet = static_cast<std::int16_t>(
        f.UInt(settings, "max_bet", static_cast<std::uint64_t>(kMaxBetRange.min),
               static_cast<std::uint64_t>(kMaxBetRange.max)));
    p.run.settings.Repeats = static_cast<std::int16_t>(
        f.UInt(settings, "repeats", static_cast<std::uint64_t>(kRepeatsRange.min),
               static_cast<std::uint64_t>(kRepeatsRange.max)));
    const std::string pairs = f.Get(settings, "pairs", Value::String).text;
    p.run.settings.LowHigh = pairs.find("low-high") != std::string::npos;
    p.run.settings.EvenOdd = pairs.find("even-odd") != std::string::npos;
    p.run.settings.RedBlack = pairs.find("red-black") != std::string::npos;
    if (PairsText(p.run.settings) != pairs) {
        f.Fail("\"pairs\" is not a list of pairs");
    }
    const Value& limits = f.Get(doc, "limits", Value::Object);
    p.run.limits.bankroll = static_cast<std::int64_t>(
        f.UInt(limits, "bankroll", 0, static_cast<std::uint64_t>(kMaxLimit)));
    p.run.limits.target = static_cast<std::int64_t>(
        f.UInt(limits, "target", 0, static_cast<std::uint64_t>(kMaxLimit)));
    p.shards = f.UInt(doc, "shards", 1, p.run.games);
    p.shard = f.UInt(doc, "shard", 0, p.shards - 1);
    p.counts.firstGame = f.UInt(doc, "first_game", 0, p.run.games - 1);
    p.counts.endGame = f.UInt(doc, "end_game", p.counts.firstGame + 1, p.run.games);
    p.counts.betsOpened = f.UInt(doc, "bets_opened", 0, UINT64_MAX);
    const Value& reps = f.Get(doc, "max_repetitions", Value::Object);
    const char* repNames[3] = {"low_high", "even_odd", "red_black"};
    for (int i = 0; i < 3; ++i) {
        p.counts.maxRepetitions[i] =
            static_cast<std::int64_t>(f.UInt(reps, repNames[i], 0, INT64_MAX));
    }
    const std::uint64_t games = p.counts.endGame - p.counts.firstGame;
    // A list of [value, count] pairs that counts each game once, ascending by value.
    const auto readTally = [&](const Value& list, const char* name, bool neverNegative) {
        std::vector<std::pair<std::int64_t, std::uint64_t>> pairs;
        std::uint64_t total = 0;
        for (const Value& item : list.items) {
            if (item.kind != Value::Array || item.items.size() != 2) {
                f.Fail(std::string("\"") + name + "\" holds a malformed count");
            }
            const std::int64_t v = f.Int(item.items[0], "a value");
            const std::uint64_t c = f.UInt(item.items[1], 1, games, "a count");
            if ((neverNegative && v < 0) || (!pairs.empty() && v <= pairs.back().first)) {
                f.Fail(std::string("\"") + name + "\" is not in ascending order");
            }
            total += c;
            pairs.emplace_back(v, c);
        }
        if (total != games) {
            f.Fail(std::string("\"") + name + "\" does not count every game once");
        }
        return Tally(std::move(pairs));
    };
    const auto prog = ProgressionsOf(p.counts);
    for (int i = 0; i < kProgressions; ++i) {
        const Value& obj = f.Get(doc, kProgressionNames[i], Value::Object);
        for (int k = 0; k < kTallies; ++k) {
            *TallyOf(*prog[i], k) = readTally(f.Get(obj, kTallyNames[k], Value::Array),
                                              kTallyNames[k], kNeverNegative[k]);
        }
        MarkedGame* marks[2] = {&prog[i]->lowestBottom, &prog[i]->highestFinal};
        const char* markNames[2] = {"lowest_bottom_game", "highest_final_game"};
        for (int k = 0; k < 2; ++k) {
            const Value& m = f.Get(obj, markNames[k], Value::Object);
            marks[k]->any = true;
            marks[k]->game = f.UInt(m, "game", p.counts.firstGame, p.counts.endGame - 1);
            marks[k]->value = f.Int(f.Get(m, "value", Value::Number), "a value");
        }
    }
    const Value& paired = f.Get(doc, "paired", Value::Object);
    for (int k = 0; k < kPairs; ++k) {
        p.counts.difference[k] =
            readTally(f.Get(paired, kPairNames[k], Value::Array), kPairNames[k], false);
    }
    return p;
}

Partial MergePartials(const std::vector<Partial>& parts, const std::vector<std::string>& names) {
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        MonteCarloConfig a = parts[0].run, b = parts[i].run;
        if (!(a.settings == b.settings) || a.games != b.games || a.spinsPerGame != b.spinsPerGame ||
            a.seed != b.seed || !(a.limits == b.limits)) {
            throw UsageError("--merge: '" + names[i] + "' belongs to another run (" + Describe(b) +
                             ") than '" + names[0] + "' (" + Describe(a) + ")");
        }
    }
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return parts[x].counts.firstGame < parts[y].counts.firstGame;
    });
    Partial m;
    m.run = parts[0].run;
    m.counts.firstGame = 0;
    m.counts.endGame = m.run.games;
    std::uint64_t covered = 0;
    std::vector<std::pair<std::int64_t, std::uint64_t>> pairs[kProgressions][kTallies];
    std::vector<std::pair<std::int64_t, std::uint64_t>> differences[kPairs];
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Partial& p = parts[order[k]];
        const std::string range = "games " + std::to_string(p.counts.firstGame) + " to " +
                                  std::to_string(p.counts.endGame - 1);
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
        m.counts.betsOpened += p.counts.betsOpened;
        for (int i = 0; i < 3; ++i) {
            m.counts.maxRepetitions[i] =
                std::max(m.counts.maxRepetitions[i], p.counts.maxRepetitions[i]);
        }
        const auto prog = ProgressionsOf(p.counts);
        const auto whole = ProgressionsOf(m.counts);
        for (int i = 0; i < kProgressions; ++i) {
            for (int t = 0; t < kTallies; ++t) {
                const auto& s = TallyOf(*prog[i], t)->Sorted();
                pairs[i][t].insert(pairs[i][t].end(), s.begin(), s.end());
            }
            whole[i]->lowestBottom.Offer<true>(prog[i]->lowestBottom.game,
                                               prog[i]->lowestBottom.value);
            whole[i]->highestFinal.Offer<false>(prog[i]->highestFinal.game,
                                                prog[i]->highestFinal.value);
        }
        for (int k = 0; k < kPairs; ++k) {
            const auto& s = p.counts.difference[k].Sorted();
            differences[k].insert(differences[k].end(), s.begin(), s.end());
        }
    }
    if (covered < m.run.games) {
        throw UsageError("--merge: games " + std::to_string(covered) + " to " +
                         std::to_string(m.run.games - 1) +
                         " are missing: no partial result covers them");
    }
    const auto prog = ProgressionsOf(m.counts);
    for (int i = 0; i < kProgressions; ++i) {
        for (int t = 0; t < kTallies; ++t) {
            *TallyOf(*prog[i], t) = Tally(std::move(pairs[i][t]));
        }
    }
    for (int k = 0; k < kPairs; ++k) {
        m.counts.difference[k] = Tally(std::move(differences[k]));
    }
    return m;
}

} // namespace vostrel::sim
