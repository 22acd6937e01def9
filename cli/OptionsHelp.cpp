// SPDX-License-Identifier: MIT
// The text of vostrel-sim --help: every mode, setting and output, and the exit status.
#include "Options.h"

namespace vostrel::sim {

// Returns the complete help page as one constant string; nothing is computed or filled in at the
// call. The pointer refers to a string literal, so it stays valid for the whole run of the
// program, and a caller must neither free it nor write through it. Ranges, defaults and option
// names are typed into the text by hand and come from no constant or table, so a changed limit,
// default or option has to be changed here as well. The same holds for the grammar of numbers and
// scripts and for the exit statuses.
const char* HelpText() {
    // In a raw string literal quotes, backslashes and line ends stand for themselves, so {"hex":
    // "..."} needs no escapes. The literal ends at the first closing parenthesis directly followed
    // by a double quote, so that pair must not appear within the text. The text starts right after
    // the opening parenthesis, which keeps a blank line from appearing above Usage, and the last
    // line end is part of the output. Leading blanks print as typed, so indenting these lines with
    // the code would shift the columns. Percent signs are single, as in 95%, so the string must be
    // printed as plain text, never as a printf format.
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

} // namespace vostrel::sim
