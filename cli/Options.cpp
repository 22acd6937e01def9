// SPDX-License-Identifier: MIT
#include "Options.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <vector>

#include "Input.h"
#include "Limits.h"
#include "Output.h"
#include "PlotInput.h"

namespace vostrel::sim {

namespace {

// Turns the command line into an Options value, and a Monte Carlo configuration back into a
// command line. ParseOptions walks the arguments once, looks each up in the option table and
// stores its value, recording full option names in a set. Only then does it choose the mode and
// run the check functions, which use that set to tell an option that was given from a field left
// at its default. The checks therefore need the whole line parsed, and those that look at the mode
// need it set first. Malformed or contradictory input leaves through UsageError.
std::int16_t ParseSetting(std::string_view value, SettingRange range, const std::string& name) {
    return static_cast<std::int16_t>(ParseUnsigned(value, static_cast<std::uint64_t>(range.min),
                                                   static_cast<std::uint64_t>(range.max), name));
}

// Every option of the command line, in one table: the parser, its prefixes and its messages
// all come from here.
struct KnownOption {
    // Holds the leading dashes, because lookups and the set of given options compare it as typed
    // on the command line.
    const char* name;
    // True when a value must follow, either after '=' in the same argument or as the next
    // argument. False makes ParseOptions refuse even an empty one, as in "--json=".
    bool takesValue;
    char shortName = 0;      // a one-letter form, or 0
    bool repeatable = false; // may be given more than once
};

// The order of the rows decides only the order in which an ambiguity message lists its candidates.
// A new row also needs a branch in ParseOptions, since a name without one would be accepted and
// change nothing, and it can make an abbreviation ambiguous that used to be unique.
constexpr KnownOption kOptions[] = {
    {"--numbers", true},       {"--spins", true},          {"--script", true},
    {"--games", true},         {"--threads", true},        {"--seed", true},
    {"--start-bet", true},     {"--max-bet", true},        {"--repeats", true},
    {"--pairs", true},         {"--trace", true},          {"--json", false},
    {"--plot", true},          {"--no-progress", false},   {"--help", false, 'h'},
    {"--version", false, 'V'}, {"--sweep", true, 0, true}, {"--sweep-figure", true},
    {"--shard", true},         {"--partial", true},        {"--merge", true},
    {"--bankroll", true},      {"--target", true},         {"--game", true},
    {"--counts", true},        {"--fairness", false},      {"--yes", false},
    {"--plot-size", true},     {"--plot-panels", true},    {"--spins-per-hour", true},
};

// The option that name stands for: itself, or the one option it is the start of.
const KnownOption& FindOption(const std::string& name) {
    // Collects the options that name abbreviates. An exact match returns at once, whatever was
    // collected before it, so "--game" finds itself although "--games" stands earlier in the table
    // and starts with it.
    std::vector<const KnownOption*> matches;
    for (const KnownOption& option : kOptions) {
        if (name == option.name) {
            return option;
        }
        // The length test keeps a bare "--", as left by "--=5", from being the start of every
        // option; it ends up as unknown instead. "--see" matches just --seed, while "--sp" matches
        // both --spins and --spins-per-hour and is refused.
        if (name.size() > 2 && std::string_view(option.name).substr(0, name.size()) == name) {
            matches.push_back(&option);
        }
    }
    if (matches.size() == 1) {
        return *matches[0];
    }
    if (matches.empty()) {
        throw UsageError("unknown option '" + Printable(name) + "' (see --help)");
    }
    // Joins the candidates as a sentence would: two give "A or B", three give "A, B or C". The
    // test for the first entry comes before the one for the last.
    std::string list;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        list += (i == 0                    ? ""
                 : i + 1 == matches.size() ? " or "
                                           : ", ") +
                std::string(matches[i]->name);
    }
    throw UsageError("option '" + Printable(name) + "' is ambiguous: " + list + "?");
}

// Accepts exactly a dash and one letter, so short forms can neither be bundled ("-hV") nor carry a
// value. The row it returns has the long name, so "-h" and "--help" are the same option from there
// on and giving both counts as a repeat.
const KnownOption& FindShortOption(const std::string& arg) {
    for (const KnownOption& option : kOptions) {
        if (option.shortName != 0 && arg.size() == 2 && arg[1] == option.shortName) {
            return option;
        }
    }
    throw UsageError("unknown option '" + Printable(arg) + "' (see --help)");
}

// --- Sweeps, shards and merging ---

void ParseRunOption(Options& o, const std::string& name, const std::string& value) {
    // Handles the five names that ParseOptions passes on; whatever is not one of the first four is
    // taken as a --merge file, so a new name sent here needs its own branch above the last one.
    if (name == "--sweep") {
        SweepAxis axis = ParseSweepAxis(value);
        // --sweep may be repeated, once for each setting, so the general check for repeated
        // options does not catch the same setting swept twice. The comparison uses the axis name
        // that was parsed, not the text of the argument.
        for (const SweepAxis& a : o.sweep) {
            if (a.name == axis.name) {
                throw UsageError("--sweep: " + axis.name + " is swept twice");
            }
        }
        o.sweep.push_back(std::move(axis));
    } else if (name == "--sweep-figure") {
        o.sweepFigure = ParseSweepFigure(value);
        o.sweepFigureGiven = true;
    } else if (name == "--shard") {
        const std::size_t slash = value.find('/');
        if (slash == std::string::npos) {
            throw UsageError("--shard: '" + Printable(value) +
                             "' is not K/N (share K of N, K counted from 0)");
        }
        // N is read before K because it bounds K: "2/8" sets shards to 8 and then allows K from 0
        // to 7. N is at least 1, so shards - 1 cannot wrap below zero.
        o.shards = ParseUnsigned(value.substr(slash + 1), 1, kMaxGames, "--shard N");
        o.shard = ParseUnsigned(value.substr(0, slash), 0, o.shards - 1, "--shard K");
    } else if (name == "--partial") {
        if (value.empty()) {
            throw UsageError("--partial: the file name is empty");
        }
        o.partial = value;
    } else {
        o.merge.push_back(value);
    }
}

// Works from a list of what is allowed, so an option added to the table is refused beside --merge
// until it is named here and in the message.
void CheckMergeOptions(const std::set<std::string>& seen) {
    for (const std::string& n : seen) {
        if (n != "--merge" && n != "--json" && n != "--plot" && n != "--threads" &&
            n != "--sweep-figure" && n != "--plot-size" && n != "--plot-panels" &&
            n != "--spins-per-hour") {
            throw UsageError("--merge takes the run from its partial results; " + n +
                             " cannot be given with it (allowed: --json, --plot, --plot-size, "
                             "--plot-panels, --threads, --sweep-figure, --spins-per-hour)");
        }
    }
}

// Runs for the modes that play something, after the mode is set; --counts and --merge return from
// ParseOptions before it.
void CheckRunOptions(const Options& o, const std::set<std::string>& seen) {
    const bool mc = o.mode == Mode::MonteCarlo;
    // Past this loop, a sweep, a partial file or a shard can be present only in a Monte Carlo run,
    // so the checks below need not ask for the mode again.
    for (const char* n :
         {"--sweep", "--sweep-figure", "--shard", "--partial", "--yes", "--spins-per-hour"}) {
        if (!mc && seen.count(n) != 0) {
            throw UsageError(std::string(n) + " is for Monte Carlo runs (--games)");
        }
    }
    if (seen.count("--spins-per-hour") != 0 && (!o.sweep.empty() || !o.partial.empty())) {
        throw UsageError(std::string("--spins-per-hour scales the loss of a run's summary; ") +
                         (o.partial.empty() ? "a sweep's table shows no loss per hour"
                                            : "--partial writes counts only: give it to --merge"));
    }
    // An axis name is the option name without its dashes, so --bankroll 500 beside --sweep
    // bankroll=LIST is found by putting the dashes back. Both would set the same value.
    for (const SweepAxis& a : o.sweep) {
        if (seen.count("--" + a.name) != 0) {
            throw UsageError("--" + a.name + " and --sweep " + a.name +
                             " exclude each other: give the value in the sweep");
        }
    }
    if (seen.count("--sweep-figure") != 0 && o.sweep.empty()) {
        throw UsageError("--sweep-figure needs --sweep NAME=LIST");
    }
    if (seen.count("--sweep-figure") != 0 && o.plot.empty()) {
        throw UsageError("--sweep-figure chooses what the picture of a sweep shows; it needs "
                         "--plot FILE");
    }
    if (o.sweep.size() > 2 && !o.plot.empty()) {
        throw UsageError("--plot draws a sweep over one or two settings; this one sweeps " +
                         std::to_string(o.sweep.size()));
    }
    if (seen.count("--shard") != 0 && o.partial.empty()) {
        throw UsageError("--shard needs --partial FILE, the file its counts are written to");
    }
    // An empty file name was already refused while parsing, so a non-empty partial means that
    // --partial was given.
    if (!o.partial.empty()) {
        if (!o.seedGiven) {
            throw UsageError("--partial needs --seed S, so that every share plays the same run");
        }
        if (o.json || !o.plot.empty()) {
            throw UsageError("--partial writes counts only; give --json or --plot to --merge");
        }
        // Every share needs at least one game: 10 shares of 8 games are refused. Without --shard
        // there is one share, which passes because --games starts at 1.
        if (o.shards > o.games) {
            throw UsageError("--shard: " + std::to_string(o.shards) + " shares of " +
                             std::to_string(o.games) + " games would leave some empty");
        }
    }
    // Counts the combinations of the swept values, so several short lists can exceed the limit
    // together though none of them is long.
    if (SweepCombinations(o.sweep) > kMaxSweepCombinations) {
        throw UsageError("--sweep: " + std::to_string(SweepCombinations(o.sweep)) +
                         " combinations are too many (at most " +
                         std::to_string(kMaxSweepCombinations) + ")");
    }
}

// The picture's size and panels: only with a picture, the panels only for a Monte Carlo run's,
// and a size tall enough for what the picture stacks (checked before anything is played).
void CheckPlotOptions(const Options& o, const std::set<std::string>& seen) {
    for (const char* n : {"--plot-size", "--plot-panels"}) {
        if (seen.count(n) != 0 && o.plot.empty()) {
            throw UsageError(std::string(n) + " shapes the picture; it needs --plot FILE");
        }
    }
    // A merge counts as a Monte Carlo picture here. Its sweep list is empty at this point because
    // --merge does not allow --sweep beside it.
    const bool mcPicture = (o.mode == Mode::MonteCarlo && o.sweep.empty()) || o.mode == Mode::Merge;
    if (seen.count("--plot-panels") != 0 && !mcPicture) {
        throw UsageError("--plot-panels chooses the panels of the picture of a Monte Carlo run "
                         "(--games without --sweep, or --merge)");
    }
    // A bankroll may come from the fixed limit or from a sweep axis; either is enough for the
    // figure of ruined games. A merge is let through below because its run is described by the
    // partial results, not by these options.
    const bool bankroll = o.limits.bankroll != 0 ||
                          std::any_of(o.sweep.begin(), o.sweep.end(),
                                      [](const SweepAxis& a) { return a.name == "bankroll"; });
    if (o.sweepFigure == SweepFigure::Ruined && !bankroll && o.mode != Mode::Merge) {
        throw UsageError(
            "--sweep-figure ruined needs a bankroll to be ruined of: give --bankroll B "
            "or --sweep bankroll=LIST");
    }
    if (!o.plotSize) {
        return;
    }
    // Counts the panels stacked in the picture, since the least height depends on them. One is the
    // fallback for a single game's picture and for a sweep over one setting.
    std::size_t panels = 1;
    if (mcPicture) {
        // An empty list means that the picture picks its own panels, which are counted as three.
        // The number must stay in step with what the picture draws by default.
        panels = o.plotPanels.empty() ? 3 : o.plotPanels.size();
    } else if (o.mode == Mode::Counts || o.fairness) {
        panels = 2; // the numbers and the chances
    } else if (o.sweep.size() == 2) {
        // Maps of the figure and of the differences; the edge's charts, one per system.
        panels = o.sweepFigure == SweepFigure::Edge ? 3 : 2;
    }
    // The same least height as the picture itself asks for (a map of two settings 40 more).
    const double least = MinimumPlotHeight(panels) + (o.sweep.size() == 2 && panels == 2 ? 40 : 0);
    // The message rounds the least height up, so the whole number it prints passes this test when
    // given back; rounding down could name a height that is refused again.
    if (o.plotSize->height < least) {
        throw UsageError("--plot-size: " + std::to_string(o.plotSize->width) + "x" +
                         std::to_string(o.plotSize->height) +
                         " is too low for this picture; it needs " +
                         std::to_string(static_cast<int>(std::ceil(least))) + " pixels of height" +
                         (mcPicture ? " (fewer panels with --plot-panels need less)" : ""));
    }
}

// --game plays one game of a run: the run's --spins and --seed say which run; its --games
// and --threads may stay on the command line, --games to check the index.
void CheckGameOptions(const Options& o, const std::set<std::string>& seen) {
    if (seen.count("--numbers") != 0 || seen.count("--script") != 0) {
        throw UsageError("--game plays drawn spins; it cannot be combined with " +
                         std::string(seen.count("--numbers") != 0 ? "--numbers" : "--script"));
    }
    if (seen.count("--spins") == 0) {
        throw UsageError("--game needs --spins N, the number of spins of each game of the run");
    }
    if (!o.seedGiven) {
        throw UsageError("--game needs --seed S, the seed of the run");
    }
    // Games count from 0, so with --games 100 the last index is 99 and --game 100 is refused. The
    // test asks whether --games was given because o.games is otherwise 0 and every index would
    // fail.
    if (seen.count("--games") != 0 && o.game >= o.games) {
        throw UsageError("--game: a run of " + std::to_string(o.games) + " games has games 0 to " +
                         std::to_string(o.games - 1) + ", not " + std::to_string(o.game));
    }
    for (const char* n : {"--sweep", "--sweep-figure", "--shard", "--partial"}) {
        if (seen.count(n) != 0) {
            throw UsageError(std::string(n) + " is for Monte Carlo runs; --game plays one game");
        }
    }
}

} // namespace

// Parses first and judges afterwards, so the order of options on the line does not matter to the
// checks. Modes are tried in a fixed order: help, version, --counts, --merge, --game, --games,
// then a single game. Help and version win only over contradictions: a malformed argument anywhere
// on the line still throws before they are looked at.
Options ParseOptions(int argc, const char* const* argv) {
    Options o;
    std::set<std::string> seen;
    bool help = false, version = false, optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            // There are no positional arguments, so after "--" any further argument is an error; a
            // trailing "--" alone is harmless.
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            throw UsageError("unexpected argument '" + Printable(arg) + "' (see --help)");
        }
        std::string value;
        bool hasValue = false;
        const KnownOption* option = nullptr;
        if (arg[1] == '-') {
            // Splits at the first '=' only, so that "--sweep=bankroll=100,200" gives the name
            // "--sweep" and the value "bankroll=100,200".
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                hasValue = true;
            }
            option = &FindOption(arg.substr(0, eq));
        } else {
            option = &FindShortOption(arg);
        }
        // The full name from the table replaces what was typed. Without this, an abbreviation
        // would miss the comparisons below, and "--see 1 --seed 2" would not be noticed as a
        // repeat.
        const std::string name = option->name;
        if (!option->takesValue) {
            if (hasValue) {
                throw UsageError(name + " takes no value");
            }
        } else if (!hasValue) {
            if (i + 1 >= argc) {
                throw UsageError(name + ": a value is missing (see --help)");
            }
            // Takes the next argument whatever it looks like, even with a leading dash: "--trace
            // --json" reads "--json" as the format and is refused for that.
            value = argv[++i];
        }
        // The insertion comes first in the condition, so repeatable options are recorded as well
        // and the later checks can find them.
        if (!seen.insert(name).second && !option->repeatable) {
            throw UsageError(name + " is given twice");
        }
        if (name == "--help") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (name == "--json") {
            o.json = true;
        } else if (name == "--fairness") {
            o.fairness = true;
        } else if (name == "--counts") {
            if (value.empty()) {
                throw UsageError("--counts: the file name is empty");
            }
            o.counts = value;
        } else if (name == "--no-progress") {
            o.progress = false;
        } else if (name == "--yes") {
            o.yes = true;
        } else if (name == "--spins-per-hour") {
            o.spinsPerHour = ParseUnsigned(value, 1, kMaxSpinsPerHour, "--spins-per-hour");
        } else if (name == "--numbers") {
            if (value.empty()) {
                throw UsageError("--numbers: the list is empty (numbers 0 to 36, @FILE, or - "
                                 "for standard input)");
            }
            // Standard input is written as a file reference here, so later code has one form less
            // to tell apart.
            o.numbers = value == "-" ? "@-" : value;
        } else if (name == "--script") {
            if (value.empty()) {
                throw UsageError("--script: the file name is empty (a file, or - for standard "
                                 "input)");
            }
            o.script = value;
        } else if (name == "--spins") {
            o.spins = ParseUnsigned(value, 1, kMaxSpins, "--spins");
        } else if (name == "--games") {
            o.games = ParseUnsigned(value, 1, kMaxGames, "--games");
        } else if (name == "--threads") {
            // Zero is refused as input because a thread count of 0 in Options stands for all
            // cores.
            o.threads = static_cast<unsigned>(ParseUnsigned(value, 1, kMaxThreads, "--threads"));
        } else if (name == "--seed") {
            o.seed = ParseUnsigned(value, 0, UINT64_MAX, "--seed");
            o.seedGiven = true;
        } else if (const NumericSetting* n = FindNumericSetting(std::string_view(name).substr(2))) {
            // The table entry holds a pointer to a member of Settings and the range allowed for
            // it, so this one branch serves all the numeric settings. The lookup uses the name
            // without its two dashes.
            o.settings.*(n->field) = ParseSetting(value, n->range, name);
        } else if (name == "--pairs") {
            ParsePairs(value, name, o.settings);
        } else if (name == "--bankroll" || name == "--target") {
            // Starts at 1 because 0 in the limits means that none is set.
            const auto chips = static_cast<std::int64_t>(
                ParseUnsigned(value, 1, static_cast<std::uint64_t>(kMaxLimit), name));
            (name == "--bankroll" ? o.limits.bankroll : o.limits.target) = chips;
        } else if (name == "--sweep" || name == "--sweep-figure" || name == "--shard" ||
                   name == "--partial" || name == "--merge") {
            ParseRunOption(o, name, value);
            // --merge FILE... takes every following argument up to the next option ("-" is
            // standard input).
            while (name == "--merge" && i + 1 < argc &&
                   (argv[i + 1][0] != '-' || std::string_view(argv[i + 1]) == "-")) {
                // Moves the outer loop's index along, so files taken here are not parsed again as
                // options. In "--merge a b --json" the value is a, this loop adds b, and parsing
                // goes on at --json. The form "--merge=a b" works the same way.
                o.merge.emplace_back(argv[++i]);
            }
        } else if (name == "--game") {
            o.game = ParseUnsigned(value, 0, kMaxGames - 1, "--game");
            o.gameGiven = true;
        } else if (name == "--trace") {
            if (value == "jsonl") {
                o.trace = TraceFormat::Jsonl;
            } else if (value == "csv") {
                o.trace = TraceFormat::Csv;
            } else {
                throw UsageError("--trace: '" + Printable(value) +
                                 "' is not a trace format (allowed: jsonl, csv)");
            }
        } else if (name == "--plot") {
            if (value != "-" && !PlotFormatOf(value)) {
                throw UsageError("--plot: '" + Printable(value) +
                                 "' does not name a picture file (FILE.png, FILE.svg or FILE.pdf, "
                                 "or - for standard output)");
            }
            o.plot = value;
        } else if (name == "--plot-size") {
            o.plotSize = ParsePlotSize(value);
        } else if (name == "--plot-panels") {
            o.plotPanels = ParsePlotPanels(value);
        }
    }
    if (help) {
        o.mode = Mode::Help;
        return o;
    }
    if (version) {
        o.mode = Mode::Version;
        return o;
    }

    // Returns before the checks of the playing modes, so everything that cannot go with --counts
    // has to be refused in this block.
    if (!o.counts.empty()) {
        for (const std::string& n : seen) {
            if (n != "--counts" && n != "--json" && n != "--plot" && n != "--plot-size") {
                throw UsageError("--counts reads the counts of a statistics file; " + n +
                                 " cannot be given with it (allowed: --json, --plot, "
                                 "--plot-size)");
            }
        }
        if (o.plot == "-" && o.json) {
            throw UsageError("--plot - writes the picture to standard output; --json cannot go "
                             "there as well");
        }
        o.mode = Mode::Counts;
        CheckPlotOptions(o, seen);
        return o;
    }
    if (!o.merge.empty()) {
        CheckMergeOptions(seen);
        // CheckRunOptions asks for --sweep beside --sweep-figure, which a merge cannot give, so a
        // merge tests only for the picture.
        if (o.sweepFigureGiven && o.plot.empty()) {
            throw UsageError("--sweep-figure chooses what the picture of a sweep shows; it needs "
                             "--plot FILE");
        }
        if (o.plot == "-" && o.json) {
            throw UsageError("--plot - writes the picture to standard output; --json cannot go "
                             "there as well");
        }
        o.mode = Mode::Merge;
        CheckPlotOptions(o, seen);
        return o;
    }
    const bool numbers = seen.count("--numbers") != 0;
    const bool script = seen.count("--script") != 0;
    const bool spins = seen.count("--spins") != 0;
    const bool games = seen.count("--games") != 0;
    // Comes before the test for --games because --game may be given together with it and would
    // otherwise start the whole run. The single game then goes on as a game of drawn spins.
    if (o.gameGiven) {
        CheckGameOptions(o, seen);
        o.mode = Mode::Spins;
    } else if (games) {
        if (numbers || script) {
            throw UsageError("--games plays drawn spins; it cannot be combined with " +
                             std::string(numbers ? "--numbers" : "--script"));
        }
        if (!spins) {
            throw UsageError("--games needs --spins N, the number of spins of each game");
        }
        if (o.trace != TraceFormat::None) {
            throw UsageError("--trace is for a single game; it cannot be combined with --games");
        }
        o.mode = Mode::MonteCarlo;
    } else {
        // Adds up the modes given so that none and more than one get messages of their own.
        // Exactly one is left when the mode is chosen below.
        const int modes = int(numbers) + int(script) + int(spins);
        if (modes == 0) {
            throw UsageError("no mode given: use --numbers, --spins, --script or --games (see "
                             "--help)");
        }
        if (modes > 1) {
            throw UsageError("give only one of --numbers, --spins and --script");
        }
        if (seen.count("--threads") != 0) {
            throw UsageError("--threads is for Monte Carlo runs (--games)");
        }
        if (seen.count("--no-progress") != 0) {
            throw UsageError("--no-progress is for Monte Carlo runs (--games): a single game "
                             "shows no progress bar");
        }
        o.mode = numbers ? Mode::Numbers : script ? Mode::Script : Mode::Spins;
    }
    // Standard output can carry either a picture or text, not both. --counts and --merge repeat
    // this test for --json because they return earlier.
    if (o.plot == "-" && (o.json || o.trace != TraceFormat::None)) {
        throw UsageError(std::string("--plot - writes the picture to standard output; ") +
                         (o.json ? "--json" : "--trace") + " cannot go there as well");
    }
    if (o.json && o.trace != TraceFormat::None) {
        throw UsageError("--json and --trace exclude each other: --trace already writes the "
                         "state after every event");
    }
    // Both checks read o.mode, so they must stay below the code that sets it.
    CheckRunOptions(o, seen);
    CheckPlotOptions(o, seen);
    if (o.fairness) {
        // Mode::Spins also covers --game, so the fairness of one game of a Monte Carlo run can be
        // asked for too.
        if (o.mode != Mode::Numbers && o.mode != Mode::Spins) {
            throw UsageError("--fairness is for the numbers of one game (--numbers or --spins); "
                             "use --counts FILE for a statistics file");
        }
        if (o.trace != TraceFormat::None) {
            throw UsageError("--fairness adds to the summary or to --json; it cannot be "
                             "combined with --trace");
        }
    }
    return o;
}

std::vector<std::string> MonteCarloArguments(const MonteCarloConfig& c) {
    std::vector<std::string> a = {"--games", std::to_string(c.games),
                                  "--spins", std::to_string(c.spinsPerGame),
                                  "--seed",  std::to_string(c.seed)};
    // Writes every numeric setting, even one at its default, so the line states the settings in
    // full.
    for (const NumericSetting& n : kNumericSettings) {
        a.push_back(std::string("--") + n.name);
        a.push_back(std::to_string(c.settings.*n.field));
    }
    a.push_back("--pairs");
    a.push_back(PairsText(c.settings));
    // A limit of 0 must be left out, not written: ParseOptions refuses --bankroll 0 and --target
    // 0.
    if (c.limits.bankroll != 0) {
        a.push_back("--bankroll");
        a.push_back(std::to_string(c.limits.bankroll));
    }
    if (c.limits.target != 0) {
        a.push_back("--target");
        a.push_back(std::to_string(c.limits.target));
    }
    std::uint64_t spins = 0;
    // The product may not fit in 64 bits: 2^33 games of 2^33 spins would wrap to 0 and look like a
    // tiny run. The builtin returns true on overflow, which adds --yes without looking at the
    // wrapped value.
    if (__builtin_mul_overflow(c.games, c.spinsPerGame, &spins) || spins > kMaxSpinsUnasked) {
        a.push_back("--yes");
    }
    return a;
}

// Joins with single spaces and does no quoting, so it suits arguments such as those from
// MonteCarloArguments; one with a space in it would fall apart in a shell.
std::string CommandLineText(const std::vector<std::string>& args) {
    std::string line = "vostrel-sim";
    for (const std::string& a : args) {
        line += ' ';
        line += a;
    }
    return line;
}

} // namespace vostrel::sim
