#include "Options.h"

#include <set>
#include <string_view>
#include <vector>

#include "Input.h"
#include "Output.h"

namespace vostrel::sim {

const char* HelpText() {
    return R"(Usage: vostrel-sim MODE [SETTINGS] [OUTPUT]
Plays the Vostrel betting game without windows.

Modes (exactly one):
  --numbers LIST        play these numbers in order (0..36; see Numbers below);
                        @FILE reads them from a file, - or @- from standard input
  --spins N [--seed S]  play N drawn numbers (1..2147483647)
  --script FILE|-       play a scripted session (see below)
  --games M --spins N [--threads T] [--seed S]
                        Monte Carlo: M games (1..100000000) of N drawn spins each,
                        on T threads (default: all cores)

Settings (every mode; the run starts as the program starts):
  --start-bet N         starting bet, 1..100 (default 10)
  --max-bet N           maximum bet, 2..32760 (default 320)
  --repeats N           repeats before play, 1..20 (default 3)
  --pairs LIST          pairs that may be played: comma list of low-high,
                        even-odd, red-black, or none (default all three)
  --seed S              seed of the drawn numbers, 0..18446744073709551615;
                        without it a seed is taken from the clock and reported

Output:
  (default)             a short summary of the final state
  --json                the final state (or the Monte Carlo result) as one JSON object
  --trace jsonl|csv     one record per event: JSON lines, or CSV with a header row
  --plot FILE.png       a picture: the actual win over the spins of one game, or the
                        distribution of final results of a Monte Carlo run
  --no-progress         no progress bar on stderr during a Monte Carlo run (there is
                        none either when stderr is not a terminal or TERM is dumb)
  --help, -h            this text
  --version, -V         the version

A long option may be shortened to any start of its name that no other option shares;
a value follows as the next argument or after '=' (--seed=7); -- ends the options.

Numbers: whole numbers 0..36 separated by blanks, line ends or one comma between two
numbers (no comma before the first or after the last); at least one number.

Script: one event per line; blank lines are skipped, and # starts a comment that runs
to the end of the line, except after load and save, whose file name is the rest of
the line.
  spin N | spin | back | forward | reset
  set start-bet N | set max-bet N | set repeats N
  set low-high on|off | set even-odd on|off | set red-black on|off
  load PATH | save PATH
The whole script is checked before the first event is played. Lists and scripts may
end their lines with LF, CR LF or CR and may start with a UTF-8 byte order mark. A
file must be a regular file that does not change while it is read; use - for a pipe.

Exit status: 0 success, 1 an event raised an error (without --trace each is
reported on stderr as FILE: line N: EVENT: MESSAGE, and --json lists them under
"errors"), 2 bad usage or bad input, 130 or 143 stopped by SIGINT or SIGTERM (after
the event being played, with its record written).
)";
}

namespace {

// Every option of the command line, in one table: the parser, its prefixes and its messages
// all come from here.
struct OptionSpec {
    const char* name;
    bool takesValue;
    char shortName = 0;      // a one-letter form, or 0
    bool repeatable = false; // may be given more than once
};

constexpr OptionSpec kOptions[] = {
    {"--numbers", true},       {"--spins", true},        {"--script", true},
    {"--games", true},         {"--threads", true},      {"--seed", true},
    {"--start-bet", true},     {"--max-bet", true},      {"--repeats", true},
    {"--pairs", true},         {"--trace", true},        {"--json", false},
    {"--plot", true},          {"--no-progress", false}, {"--help", false, 'h'},
    {"--version", false, 'V'},
};

// The option that name stands for: itself, or the one option it is the start of.
const OptionSpec& FindOption(const std::string& name) {
    std::vector<const OptionSpec*> matches;
    for (const OptionSpec& spec : kOptions) {
        if (name == spec.name) {
            return spec;
        }
        if (name.size() > 2 && std::string_view(spec.name).substr(0, name.size()) == name) {
            matches.push_back(&spec);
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

const OptionSpec& FindShortOption(const std::string& arg) {
    for (const OptionSpec& spec : kOptions) {
        if (spec.shortName != 0 && arg.size() == 2 && arg[1] == spec.shortName) {
            return spec;
        }
    }
    throw UsageError("unknown option '" + Printable(arg) + "' (see --help)");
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
        const OptionSpec* spec = nullptr;
        if (arg[1] == '-') {
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                hasValue = true;
            }
            spec = &FindOption(arg.substr(0, eq));
        } else {
            spec = &FindShortOption(arg);
        }
        const std::string name = spec->name;
        if (!spec->takesValue) {
            if (hasValue) {
                throw UsageError(name + " takes no value");
            }
        } else if (!hasValue) {
            if (i + 1 >= argc) {
                throw UsageError(name + ": a value is missing (see --help)");
            }
            value = argv[++i];
        }
        if (!seen.insert(name).second && !spec->repeatable) {
            throw UsageError(name + " is given twice");
        }
        if (name == "--help") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (name == "--json") {
            o.json = true;
        } else if (name == "--no-progress") {
            o.progress = false;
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
        } else if (name == "--start-bet") {
            o.settings.StartBet = static_cast<std::int16_t>(ParseUnsigned(value, 1, 100, name));
        } else if (name == "--max-bet") {
            o.settings.MaxBet = static_cast<std::int16_t>(ParseUnsigned(value, 2, 32760, name));
        } else if (name == "--repeats") {
            o.settings.Repeats = static_cast<std::int16_t>(ParseUnsigned(value, 1, 20, name));
        } else if (name == "--pairs") {
            o.settings.LowHigh = o.settings.EvenOdd = o.settings.RedBlack = false;
            if (value != "none") {
                std::size_t start = 0;
                for (;;) {
                    const std::size_t comma = value.find(',', start);
                    const std::string item = value.substr(
                        start, comma == std::string::npos ? std::string::npos : comma - start);
                    if (item == "low-high") {
                        o.settings.LowHigh = true;
                    } else if (item == "even-odd") {
                        o.settings.EvenOdd = true;
                    } else if (item == "red-black") {
                        o.settings.RedBlack = true;
                    } else {
                        throw UsageError("--pairs: '" + Printable(item) +
                                         "' is not a pair (allowed: a comma list of low-high, "
                                         "even-odd, red-black, or none)");
                    }
                    if (comma == std::string::npos) {
                        break;
                    }
                    start = comma + 1;
                }
            }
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
            if (value.size() < 5 || value.compare(value.size() - 4, 4, ".png") != 0) {
                throw UsageError("--plot: '" + Printable(value) +
                                 "' does not name a PNG file (FILE.png)");
            }
            o.plot = value;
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

    const bool numbers = seen.count("--numbers") != 0;
    const bool script = seen.count("--script") != 0;
    const bool spins = seen.count("--spins") != 0;
    const bool games = seen.count("--games") != 0;
    if (games) {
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
        o.mode = numbers ? Mode::Numbers : script ? Mode::Script : Mode::Spins;
    }
    if (o.json && o.trace != TraceFormat::None) {
        throw UsageError("--json and --trace exclude each other: --trace already writes the "
                         "state after every event");
    }
    return o;
}

} // namespace vostrel::sim
