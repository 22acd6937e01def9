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

const char* HelpText() {
    return R"(Usage: vostrel-sim MODE [SETTINGS] [OUTPUT]
Plays the Vostrel betting game without windows.

Modes (exactly one):
  --numbers LIST        play these numbers in order (0..36; see Numbers);
                        @FILE reads them from a file or a pipe, - or @-
                        from standard input
  --spins N [--seed S]  play N drawn numbers (1..2147483647)
  --script FILE|-       play a scripted session (see Script)
  --games M --spins N [--threads T] [--seed S]
                        Monte Carlo: M games (1..10^12) of N drawn
                        spins each, on T threads (default: as many as the
                        CPUs it may use, by affinity and cgroup quota)
  --game I --spins N --seed S [--games M]
                        play game I (0..M-1) of the Monte Carlo run of
                        seed S alone, as the run played it: every
                        single-game output works
  --counts FILE.rdat    the counts of a statistics file against a fair
                        wheel: the 37 numbers and the six chances with
                        chi-square tests
  --merge FILE...       combine partial results (see --partial; - reads
                        one from standard input) into the result of the
                        whole run; reports --threads T, or the CPUs it
                        may use, as threads

Monte Carlo (with --games):
  --sweep NAME=LIST     play every combination of swept settings on the
                        same games; NAME is start-bet, max-bet, repeats,
                        pairs, bankroll or target; LIST is values and
                        ranges like 1..8 or 160,320,640; for pairs,
                        combinations separated by ';', each as --pairs
                        takes (low-high;none); may be given for several
                        settings
  --sweep-figure F      what the --plot picture of a sweep shows: mean
                        (final win, the default), bankroll-95,
                        breakdowns (per 1,000 spins), edge (paid per chip
                        settled, against the house edge), staked (chips
                        per game), ahead (games ahead at the end) or
                        ruined (games ruined; needs a bankroll)
  --shard K/N           play only share K of N equal shares of the games,
                        K from 0 to N-1; needs --partial and --seed
  --partial FILE|-      write the exact counts of the games played (JSON)
                        to FILE, or to standard output, for --merge,
                        instead of the figures
  --yes                 play a run of more than 10^12 spins in all (games
                        x spins x combinations), which is refused without
                        it
  --spins-per-hour N    the summary's loss per hour at N spins an hour
                        (1..1000000), beside the loss per 100 spins

Settings (every mode; the run starts as the program starts):
  --start-bet N         starting bet, 1..100 (default 10)
  --max-bet N           maximum bet, 2..32760 (default 320)
  --repeats N           repeats before play, 1..20 (default 3)
  --pairs LIST          pairs that may be played: comma list of low-high,
                        even-odd, red-black, or none (default all three)
  --seed S              seed of the drawn numbers, 0..18446744073709551615;
                        without it a seed is taken from the clock and
                        reported

Session limits (every mode; each progression on its own, the game plays
on):
  --bankroll B          chips each progression may lose,
                        1..1000000000000: one that cannot cover its next
                        stake (and hedge) with what is left stops,
                        ruined, its result as before that placement
  --target W            a progression whose settled result after a spin
                        reaches W chips (1..1000000000000) stops, left
                        winning

Output (on standard output):
  (default)             a short summary of the final state
  --json                the final state (or the Monte Carlo result) as
                        one JSON object
  --trace jsonl|csv     one record per event: JSON lines, or CSV with a
                        header row (in JSON a text that is not UTF-8,
                        such as a path with other bytes, is written as
                        {"hex": "..."}, two hex digits a byte)
  --plot FILE|-         a picture, PNG, SVG or PDF by the extension of
                        FILE (.png, .svg, .pdf, any case): the actual win
                        over the spins of one game; for a Monte Carlo run
                        the distribution of final results, the share of
                        games whose bankroll held and the share still
                        without a breakdown after each spin; for a sweep
                        a chart of one setting or heat maps of two; -
                        writes a PNG to standard output instead of the
                        summary
  --plot-size WxH       the picture's size in pixels, such as 1920x1080
                        for a 16:9 slide or 2480x3508 for A4 at 300 dpi
                        (640x400 to 7680 on a side); a size past 1,200
                        wide is the same picture scaled up
  --plot-panels LIST    the panels of a Monte Carlo run's picture, in
                        order: results, unlimited (the results without
                        --bankroll/--target), bankroll, survival
                        (default results,bankroll,survival)
  --fairness            with --numbers or --spins: the counts of the
                        numbers played against a fair wheel, as --counts
                        gives them, after the summary or in the JSON (as
                        "fairness"); --plot then draws them
  --no-progress         no progress bar on stderr during a Monte Carlo
                        run (there is none either when stderr is not a
                        terminal or TERM is dumb)
  --help, -h            this text
  --version, -V         the version; with --json also the kernel path
                        that Monte Carlo runs play and the paths this
                        processor offers

A long option may be shortened to any start of its name that no other
option shares; a value follows as the next argument or after '='
(--seed=7); -- ends the options.

Numbers: whole numbers 0..36 separated by blanks, line ends or one comma
between two numbers (no comma before the first or after the last); at
least one number.

Script: one event per line; blank lines are skipped, and # starts a
comment that runs to the end of the line, except after load and save,
whose file name is the rest of the line.
  spin N | spin | back | forward | reset
  set start-bet N | set max-bet N | set repeats N
  set low-high on|off | set even-odd on|off | set red-black on|off
  load PATH | save PATH
The whole script is checked before the first event is played. Lists and
scripts may end their lines with LF, CR LF or CR and may start with a
UTF-8 byte order mark. A regular file must not change while it is read;
a pipe or FIFO is read as standard input is (kept in a temporary file).

A Monte Carlo summary starts with a headline, one line per system: the
share of games that end ahead, even and behind (settled; under the limits
when limits are given), each with its exact 95% interval, the mean loss of
a game and per 100 spins, the share ruined with --bankroll and the
bankroll that held in 95% of games; every figure follows. Every interval
says whether it may be trusted.

Monte Carlo figures per progression: final actual win (mean with standard
error and 95% confidence interval, not to be trusted when fewer than 20
games had a breakdown; median, 5th/95th percentile), top win, bottom (the
largest fall below the start; 1st/5th/95th/99th percentile), the bankroll
that held in 50/90/95/99% of games (the bottom's 50th/10th/5th/1st
percentile negated), breakdowns per 1,000 spins with standard error and
exact Poisson interval, and the spin of the first breakdown: its median
and 95th percentile over the games that had one, and the share of games
without any. Percentiles are nearest-rank, counted from the lowest value;
a single game has no errors or intervals. What it costs: chips staked per
game, the settled result (stakes left on the table handed back), the edge
paid on the settled stakes beside the house edge 1/37, the loss per 100
spins, survival to the first breakdown and to ruin, and the games with
the lowest bottom and the highest final win; the same for a flat bet (the
same bets with the starting bet), and the final results of the three
compared game by game.

Environment: VOSTREL_KERNEL=plain|sse4.2|avx2|avx512 plays Monte Carlo runs
on that path of the kernel instead of the fastest the processor offers
(the results are the same).

Exit status: 0 success; 1 an event raised an error (without --trace each
is reported on stderr as FILE: line N: EVENT: MESSAGE, and --json lists
them under "errors") or standard output could not be written; 2 bad usage
or bad input. Stopped by SIGINT, SIGTERM or SIGHUP, a single game ends
after the event being played, its record written, and the program then
ends by that signal (a shell shows 130, 143 or 129).
)";
}

namespace {

std::int16_t ParseSetting(std::string_view value, SettingRange range, const std::string& name) {
    return static_cast<std::int16_t>(ParseUnsigned(value, static_cast<std::uint64_t>(range.min),
                                                   static_cast<std::uint64_t>(range.max), name));
}

// Every option of the command line, in one table: the parser, its prefixes and its messages
// all come from here.
struct KnownOption {
    const char* name;
    bool takesValue;
    char shortName = 0;      // a one-letter form, or 0
    bool repeatable = false; // may be given more than once
};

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
    std::vector<const KnownOption*> matches;
    for (const KnownOption& option : kOptions) {
        if (name == option.name) {
            return option;
        }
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
    std::string list;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        list += (i == 0                    ? ""
                 : i + 1 == matches.size() ? " or "
                                           : ", ") +
                std::string(matches[i]->name);
    }
    throw UsageError("option '" + Printable(name) + "' is ambiguous: " + list + "?");
}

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
    if (name == "--sweep") {
        SweepAxis axis = ParseSweepAxis(value);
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

void CheckRunOptions(const Options& o, const std::set<std::string>& seen) {
    const bool mc = o.mode == Mode::MonteCarlo;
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
    if (!o.partial.empty()) {
        if (!o.seedGiven) {
            throw UsageError("--partial needs --seed S, so that every share plays the same run");
        }
        if (o.json || !o.plot.empty()) {
            throw UsageError("--partial writes counts only; give --json or --plot to --merge");
        }
        if (o.shards > o.games) {
            throw UsageError("--shard: " + std::to_string(o.shards) + " shares of " +
                             std::to_string(o.games) + " games would leave some empty");
        }
    }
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
    const bool mcPicture = (o.mode == Mode::MonteCarlo && o.sweep.empty()) || o.mode == Mode::Merge;
    if (seen.count("--plot-panels") != 0 && !mcPicture) {
        throw UsageError("--plot-panels chooses the panels of the picture of a Monte Carlo run "
                         "(--games without --sweep, or --merge)");
    }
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
    std::size_t panels = 1;
    if (mcPicture) {
        panels = o.plotPanels.empty() ? 3 : o.plotPanels.size();
    } else if (o.mode == Mode::Counts || o.fairness) {
        panels = 2; // the numbers and the chances
    } else if (o.sweep.size() == 2) {
        // Maps of the figure and of the differences; the edge's charts, one per system.
        panels = o.sweepFigure == SweepFigure::Edge ? 3 : 2;
    }
    // The same least height as the picture itself asks for (a map of two settings 40 more).
    const double least = MinimumPlotHeight(panels) + (o.sweep.size() == 2 && panels == 2 ? 40 : 0);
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

Options ParseOptions(int argc, const char* const* argv) {
    Options o;
    std::set<std::string> seen;
    bool help = false, version = false, optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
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
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                hasValue = true;
            }
            option = &FindOption(arg.substr(0, eq));
        } else {
            option = &FindShortOption(arg);
        }
        const std::string name = option->name;
        if (!option->takesValue) {
            if (hasValue) {
                throw UsageError(name + " takes no value");
            }
        } else if (!hasValue) {
            if (i + 1 >= argc) {
                throw UsageError(name + ": a value is missing (see --help)");
            }
            value = argv[++i];
        }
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
            o.threads = static_cast<unsigned>(ParseUnsigned(value, 1, kMaxThreads, "--threads"));
        } else if (name == "--seed") {
            o.seed = ParseUnsigned(value, 0, UINT64_MAX, "--seed");
            o.seedGiven = true;
        } else if (const NumericSetting* n = FindNumericSetting(std::string_view(name).substr(2))) {
            o.settings.*(n->field) = ParseSetting(value, n->range, name);
        } else if (name == "--pairs") {
            ParsePairs(value, name, o.settings);
        } else if (name == "--bankroll" || name == "--target") {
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
    if (o.plot == "-" && (o.json || o.trace != TraceFormat::None)) {
        throw UsageError(std::string("--plot - writes the picture to standard output; ") +
                         (o.json ? "--json" : "--trace") + " cannot go there as well");
    }
    if (o.json && o.trace != TraceFormat::None) {
        throw UsageError("--json and --trace exclude each other: --trace already writes the "
                         "state after every event");
    }
    CheckRunOptions(o, seen);
    CheckPlotOptions(o, seen);
    if (o.fairness) {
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
    for (const NumericSetting& n : kNumericSettings) {
        a.push_back(std::string("--") + n.name);
        a.push_back(std::to_string(c.settings.*n.field));
    }
    a.push_back("--pairs");
    a.push_back(PairsText(c.settings));
    if (c.limits.bankroll != 0) {
        a.push_back("--bankroll");
        a.push_back(std::to_string(c.limits.bankroll));
    }
    if (c.limits.target != 0) {
        a.push_back("--target");
        a.push_back(std::to_string(c.limits.target));
    }
    std::uint64_t spins = 0;
    if (__builtin_mul_overflow(c.games, c.spinsPerGame, &spins) || spins > kMaxSpinsUnasked) {
        a.push_back("--yes");
    }
    return a;
}

std::string CommandLineText(const std::vector<std::string>& args) {
    std::string line = "vostrel-sim";
    for (const std::string& a : args) {
        line += ' ';
        line += a;
    }
    return line;
}

} // namespace vostrel::sim
