// SPDX-License-Identifier: MIT
// The modes of vostrel-sim.

#include "Modes.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "Cpus.h"
#include "FairnessText.h"
#include "Input.h"
#include "Json.h"
#include "MonteCarloGame.h"
#include "MonteCarloJson.h"
#include "Output.h"
#include "Partial.h"
#include "PartialMerge.h"
#include "Plot.h"
#include "PosixFileSystem.h"
#include "Session.h"
#include "StatisticsFile.h"
#include "Summary.h"
#include "SweepText.h"
#include "TwoPassInput.h"

namespace vostrel::sim {

namespace {

const char* SignalName(int sig) {
    return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// games x spins, or the most 64 bits hold when the product does not fit.
std::uint64_t SpinsOf(std::uint64_t games, std::uint64_t spins) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(games, spins, &product) ? UINT64_MAX : product;
}

// The progress bar's holder, or none.
std::shared_ptr<void> ShowProgress(const ModeContext& ctx, std::atomic<std::uint64_t>& done,
                                   std::uint64_t total, bool wanted, const MonteCarloConfig& cfg) {
    return ctx.progress ? ctx.progress(done, total, wanted, cfg) : nullptr;
}

// ", "limits": {...}": where the session limits left each progression of a single game.
void WriteLimits(JsonWriter& w, const SessionLimits& l, const SingleRunResult& r) {
    const auto given = [](std::int64_t v) {
        return v != 0 ? std::optional<std::int64_t>(v) : std::nullopt;
    };
    w.Key("limits").BeginObject();
    w.Key("bankroll").Int(given(l.bankroll)).Key("target").Int(given(l.target));
    const char* names[2] = {"martingale", "modified_martingale"};
    for (int i = 0; i < 2; ++i) {
        const LimitState& s = r.limits[i];
        w.Key(names[i]).BeginObject().Key("stopped");
        if (s.stop == StopReason::None) {
            w.Null().Key("spin").Null();
        } else {
            w.Text(s.stop == StopReason::Ruined ? "ruined" : "left winning");
            w.Key("spin").UInt(s.spin);
        }
        w.Key("result").Int(s.result).EndObject();
    }
    w.EndObject();
}

} // namespace

std::uint64_t CheckedWork(const Options& o, std::uint64_t games, std::uint64_t combinations) {
    std::uint64_t spins = 0;
    const bool over = __builtin_mul_overflow(games, o.spins, &spins) ||
                      __builtin_mul_overflow(spins, combinations, &spins);
    if ((over || spins > kMaxSpinsUnasked) && !o.yes) {
        throw UsageError(
            "the run would play " +
            (over ? std::string("more than 18446744073709551615") : std::to_string(spins)) +
            " spins (" + std::to_string(games) + " games of " + std::to_string(o.spins) + " spins" +
            (combinations > 1 ? " for each of " + std::to_string(combinations) + " combinations"
                              : std::string()) +
            "), more than the 1000000000000 played without asking; give --yes to play them");
    }
    return over ? UINT64_MAX : spins;
}

namespace {

// Plays the events; a stop signal then ends the run after the event being played.
SingleRunResult Play(Session& session, EventSource& source, OutBuffer& out,
                     const SingleRunOptions& run, const ModeContext& ctx) {
    if (ctx.stopGently == nullptr) {
        return RunSingle(session, source, out, run);
    }
    ctx.stopGently->store(true);
    SingleRunResult result;
    try {
        result = RunSingle(session, source, out, run);
    } catch (...) {
        ctx.stopGently->store(false);
        throw;
    }
    ctx.stopGently->store(false);
    if (const int sig = ctx.stopSignal != nullptr ? ctx.stopSignal->load() : 0;
        sig != 0 && result.stoppedBy == 0) {
        result.stoppedBy = sig; // came after the last event
    }
    return result;
}

// Reads every number of a list, so that a list with an error plays nothing.
void CheckNumbers(ByteReader& in, const std::string& name) {
    NumberParser checker(in, name);
    std::uint32_t n = 0;
    while (checker.Next(n)) {
    }
}

// A file or standard input ("-") checked whole before any of it is played: read twice, or
// played from what the first reading kept.
template <class Check, class PlayInput>
SingleRunResult CheckThenPlay(const std::string& path, const Check& check, const PlayInput& play) {
    const std::string name = path == "-" ? "standard input" : Printable(path, 200);
    TwoPassInput input(path, name);
    ByteReader checked = input.First();
    check(checked, name);
    ByteReader r = input.Second(checked);
    return play(r, name);
}

// A seed taken from the clock, where no summary or JSON shows it.
void ReportSeed(std::uint64_t seed) {
    std::fprintf(stderr, "vostrel-sim: seed %llu (repeat the run with --seed %llu)\n",
                 static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
}

} // namespace

int RunSingleGame(const Options& o, std::uint64_t runSeed, const ModeContext& ctx) {
    // Game I of a run draws from the seed the run gave it.
    const std::uint64_t seed = o.gameGiven ? GameSeed(runSeed, o.game) : runSeed;
    Session session(o.settings, seed);
    OutBuffer out(ctx.out);
    SeriesRecorder series;
    SingleRunOptions run;
    run.trace = o.trace;
    run.series = o.plot.empty() ? nullptr : &series;
    run.errorLog = o.trace == TraceFormat::None ? stderr : nullptr; // a trace has them already
    run.keepErrors = o.json;
    run.stop = ctx.stopSignal;
    run.limits = o.limits;
    SingleRunResult result;
    bool draws = false;
    std::string xLabel = "Spins played";
    // Only a script can step back, so replays and drawn runs skip the undo ring's copy of the
    // state on every spin.
    if (o.mode != Mode::Script) {
        session.GetEngine().SetUndoEnabled(false);
    }

    if (o.mode == Mode::Spins) {
        draws = true;
        DrawnSpinSource source(o.spins);
        result = Play(session, source, out, run, ctx);
    } else if (o.mode == Mode::Numbers) {
        const auto play = [&](ByteReader& in, const std::string& name) {
            NumberParser parser(in, name);
            NumberListSource source(parser);
            return Play(session, source, out, run, ctx);
        };
        if (o.numbers[0] != '@') {
            ByteReader check = ByteReader::FromText(o.numbers);
            CheckNumbers(check, "--numbers");
            ByteReader r = ByteReader::FromText(o.numbers);
            result = play(r, "--numbers");
        } else {
            const std::string path = o.numbers.substr(1);
            if (path.empty()) {
                throw UsageError("--numbers: '@' must be followed by a file name, or by - for "
                                 "standard input");
            }
            result = CheckThenPlay(path, CheckNumbers, play);
        }
    } else {
        xLabel = "Events played";
        const auto check = [&draws](ByteReader& in, const std::string& name) {
            ScriptSource source(in, name);
            draws = CheckScript(source).drawsNumbers;
        };
        result = CheckThenPlay(o.script, check, [&](ByteReader& in, const std::string& name) {
            ScriptSource source(in, name);
            return Play(session, source, out, run, ctx);
        });
    }

    if (result.stoppedBy != 0) {
        // The record of the last event is whole; nothing that would look like a finished run
        // (summary, final state, picture) follows.
        out.Finish();
        std::fprintf(stderr, "vostrel-sim: stopped by %s after %llu events\n",
                     SignalName(result.stoppedBy), static_cast<unsigned long long>(result.events));
        return 128 + result.stoppedBy;
    }
    if (result.limited && o.trace != TraceFormat::None) {
        // A trace shows the displays, which play on; where the limits stopped goes beside it.
        const char* names[2] = {"Martingale", "Modified Martingale"};
        for (int i = 0; i < 2; ++i) {
            std::fprintf(stderr, "vostrel-sim: %s: %s; result under the limits %lld\n", names[i],
                         LimitStateText(result.limits[i]).c_str(),
                         static_cast<long long>(result.limits[i].result));
        }
    }
    if (draws && !o.seedGiven && (o.trace != TraceFormat::None || o.plot == "-")) {
        ReportSeed(seed);
    }
    const Engine& e = session.GetEngine();
    if (o.json) {
        EventRecord rec;
        if (result.lastText) {
            rec.text = *result.lastText;
        }
        rec.number = result.lastNumber;
        if (result.lastError) {
            rec.error = *result.lastError;
        }
        // The members that follow the state's, within its object.
        std::string errors;
        JsonWriter w = JsonWriter::Members(errors, false);
        if (o.gameGiven) {
            w.Key("game").UInt(o.game).Key("run_seed").UInt(runSeed);
        }
        if (o.fairness) {
            std::string fairness;
            AppendFairnessJson(fairness, FairnessOf(e.Counts(), "--fairness"));
            w.Key("fairness").Raw(fairness);
        }
        w.Key("errors").BeginArray();
        for (const EventError& ee : result.errorList) {
            w.BeginObject().Key("where").Text(ee.where).Key("event").Text(ee.event);
            w.Key("message").Text(ee.message).EndObject();
        }
        w.EndArray();
        if (result.limited) {
            WriteLimits(w, o.limits, result);
        }
        AppendTraceJson(out, e, rec, seed, errors);
    } else if (o.trace == TraceFormat::None && o.plot != "-") {
        std::string text;
        if (o.gameGiven) {
            text += "Game " + std::to_string(o.game) + " of the Monte Carlo run with seed " +
                    std::to_string(runSeed) + '\n';
        }
        AppendGameSummary(text, e, result,
                          draws ? std::optional<std::uint64_t>(seed) : std::nullopt);
        if (o.fairness) {
            text += '\n';
            AppendFairnessText(text, FairnessOf(e.Counts(), "--fairness"));
        }
        out.Append(text);
    }
    out.Finish();
    if (!o.plot.empty() && o.fairness) {
        // The lesson of --fairness: the counts against a fair wheel's, drawn.
        PlotEnvironment env;
        const std::string played = NumberText(static_cast<double>(result.events), 0);
        FairnessPlot plot = FairnessPlotOf(FairnessOf(e.Counts(), "--fairness"),
                                           o.mode == Mode::Spins
                                               ? "a game of " + played + " drawn spins" +
                                                     (draws ? ", seed " + std::to_string(seed) : "")
                                               : "the " + played + " numbers of --numbers");
        plot.size = o.plotSize;
        WriteFairnessPlot(o.plot, plot);
    } else if (!o.plot.empty()) {
        PlotEnvironment env;
        GamePlot plot;
        const std::string played = o.mode == Mode::Script
                                       ? NumberText(static_cast<double>(result.events), 0) +
                                             (result.events == 1 ? " event" : " events")
                                       : NumberText(static_cast<double>(result.events), 0) +
                                             (result.events == 1 ? " spin" : " spins");
        const std::string limits = PlotLimitsText(o.limits);
        plot.title = {
            "Actual win of one game over " + played,
            RunSettingsText(o.settings, draws ? std::optional<std::uint64_t>(seed) : std::nullopt) +
                (limits.empty() ? "" : ", " + limits) +
                (series.Changes().empty()
                     ? ""
                     : " at the start; changes by the script marked where they happen")};
        plot.limits = o.limits;
        for (const SingleRunResult::Stop& s : result.stops) {
            plot.stops.push_back(GameStop{s.progression, s.event, s.state.result, s.state.spin,
                                          s.state.stop == StopReason::Ruined});
        }
        plot.size = o.plotSize;
        if (o.gameGiven) {
            plot.title[0] += ", game " + std::to_string(o.game) + " of the run with seed " +
                             std::to_string(runSeed);
        }
        plot.xLabel = xLabel;
        plot.series = &series;
        WriteGamePlot(o.plot, plot);
    }
    return result.errors != 0 ? 1 : 0;
}

namespace {

unsigned Threads(const Options& o) {
    return o.threads != 0 ? o.threads : UsableCpus();
}

// The figures of a whole run, as text or JSON, and its picture.
void ReportMonteCarlo(const Options& o, const MonteCarloConfig& cfg, const MonteCarloResult& result,
                      const ModeContext& ctx) {
    // With the picture on standard output, the figures are left out.
    if (o.plot != "-") {
        OutBuffer out(ctx.out);
        std::string text;
        if (o.json) {
            AppendMonteCarloJson(text, cfg, result, o.spinsPerHour);
            text += '\n';
        } else {
            AppendMonteCarloSummary(text, cfg, result, o.spinsPerHour);
        }
        out.Append(text);
        out.Finish();
    } else if (o.mode != Mode::Merge && !o.seedGiven) {
        ReportSeed(cfg.seed);
    }
    if (!o.plot.empty()) {
        PlotEnvironment env;
        MonteCarloPlot plot = MonteCarloPlotOf(cfg, result);
        plot.size = o.plotSize;
        if (!o.plotPanels.empty()) {
            plot.panels = o.plotPanels;
        }
        WriteMonteCarloPlot(o.plot, plot);
    }
}

void ReportSweep(const Options& o, const MonteCarloConfig& cfg, const std::vector<SweepAxis>& axes,
                 const std::vector<SweepPoint>& points, const ModeContext& ctx) {
    if (o.plot != "-") {
        OutBuffer out(ctx.out);
        std::string text;
        if (o.json) {
            AppendSweepJson(text, cfg, axes, points);
            text += '\n';
        } else {
            AppendSweepTable(text, cfg, axes, points);
        }
        out.Append(text);
        out.Finish();
    } else if (o.mode != Mode::Merge && !o.seedGiven) {
        ReportSeed(cfg.seed);
    }
    if (!o.plot.empty()) {
        PlotEnvironment env;
        SweepPlot plot = SweepPlotOf(cfg, axes, points, o.sweepFigure);
        plot.size = o.plotSize;
        WriteSweepPlot(o.plot, plot);
    }
}

int RunSweepMode(const Options& o, const MonteCarloConfig& cfg, const ModeContext& ctx) {
    std::atomic<std::uint64_t> done{0};
    std::vector<SweepPoint> points = SweepPoints(cfg, o.sweep);
    if (!o.partial.empty()) {
        // A share of every combination's games, one partial result each, in one file.
        const auto [first, end] = ShardGames(cfg.games, o.shard, o.shards);
        const std::uint64_t total = CheckedWork(o, end - first, points.size());
        CheckWritable(o.partial, "--partial");
        std::vector<MonteCarloCounts> counts;
        {
            const auto progress = ShowProgress(ctx, done, total, o.progress, cfg);
            counts = PlaySweep(cfg, points, first, end, &done);
        }
        std::vector<std::string> axes;
        for (const SweepAxis& a : o.sweep) {
            axes.push_back(a.Text());
        }
        std::string file;
        for (std::size_t k = 0; k < points.size(); ++k) {
            Partial part;
            part.run = cfg;
            part.run.settings = points[k].settings;
            part.run.limits = points[k].limits;
            part.shard = o.shard;
            part.shards = o.shards;
            part.counts = std::move(counts[k]);
            part.sweep = axes;
            file += PartialJson(part);
            counts[k] = {};
        }
        WriteFileReplacing(o.partial, file, "--partial");
        return 0;
    }
    {
        const std::uint64_t total = CheckedWork(o, cfg.games, points.size());
        const auto progress = ShowProgress(ctx, done, total, o.progress, cfg);
        SummarizeSweep(cfg, points, PlaySweep(cfg, points, 0, cfg.games, &done));
    }
    ReportSweep(o, cfg, o.sweep, points, ctx);
    return 0;
}

} // namespace

int RunMonteCarloMode(const Options& o, std::uint64_t seed, const ModeContext& ctx) {
    MonteCarloConfig cfg;
    cfg.settings = o.settings;
    cfg.games = o.games;
    cfg.spinsPerGame = o.spins;
    cfg.seed = seed;
    cfg.threads = Threads(o);
    cfg.limits = o.limits;
    if (!o.sweep.empty()) {
        return RunSweepMode(o, cfg, ctx);
    }
    if (!o.partial.empty()) {
        const auto [first, end] = ShardGames(cfg.games, o.shard, o.shards);
        CheckedWork(o, end - first, 1);
        // Find an unwritable place before the games are played.
        CheckWritable(o.partial, "--partial");
        std::atomic<std::uint64_t> done{0};
        Partial part;
        part.run = cfg;
        part.shard = o.shard;
        part.shards = o.shards;
        {
            const auto progress =
                ShowProgress(ctx, done, SpinsOf(end - first, cfg.spinsPerGame), o.progress, cfg);
            part.counts = PlayMonteCarlo(cfg, first, end, &done);
        }
        WriteFileReplacing(o.partial, PartialJson(part), "--partial");
        return 0;
    }
    std::atomic<std::uint64_t> done{0};
    MonteCarloResult result;
    {
        const auto progress =
            ShowProgress(ctx, done, CheckedWork(o, cfg.games, 1), o.progress, cfg);
        result = RunMonteCarlo(cfg, &done);
    }
    ReportMonteCarlo(o, cfg, result, ctx);
    return 0;
}

namespace {

// A partial result (or a sweep's partial results) added to the merge as it streams in: a
// regular file, opened so that a FIFO or device cannot hold the program, or standard input for
// "-".
void ReadPartialFile(PartialMerge& merge, const std::string& path, const std::string& name) {
    if (path == "-" && StandardInputClosed()) {
        throw UsageError("--merge: cannot read standard input: it is closed");
    }
    const Fd fd(path == "-" ? 0 : OpenInputFile(path, "--merge: "));
    try {
        ByteReader in(fd.fd, "'" + name + "'");
        merge.Add(in, name);
    } catch (const UsageError& e) {
        // A failed read names the file as ByteReader does; say it is the merge's.
        const std::string what = e.what();
        throw UsageError(what.rfind("--merge", 0) == 0 ? what : "--merge: " + what);
    }
}

} // namespace

int RunMergeMode(const Options& o, const ModeContext& ctx) {
    PartialMerge merge;
    for (const std::string& path : o.merge) {
        ReadPartialFile(merge, path, Printable(path, 200));
    }
    if (merge.IsSweep()) {
        MergedSweep sweep = merge.FinishSweep();
        if (o.spinsPerHour != 0) {
            throw UsageError("--spins-per-hour scales the loss of a run's summary; a sweep's "
                             "table shows no loss per hour");
        }
        if (!o.plot.empty() && sweep.axes.size() > 2) {
            throw UsageError("--plot draws a sweep over one or two settings; this one sweeps " +
                             std::to_string(sweep.axes.size()));
        }
        sweep.base.threads = Threads(o);
        SummarizeSweep(sweep.base, sweep.points, std::move(sweep.counts));
        ReportSweep(o, sweep.base, sweep.axes, sweep.points, ctx);
        return 0;
    }
    if (o.sweepFigureGiven) {
        throw UsageError("--sweep-figure is for the merge of a sweep's partial results");
    }
    Partial whole = merge.Finish();
    MonteCarloConfig cfg = whole.run;
    // The thread count is not part of a run: as a run here would, the result reports
    // --threads, or the CPUs this process may use.
    cfg.threads = Threads(o);
    const MonteCarloResult result = Summarize(cfg, std::move(whole.counts));
    ReportMonteCarlo(o, cfg, result, ctx);
    return 0;
}

// The fairness of the counts of a statistics file, read as the statistics window loads one.
int RunCountsMode(const Options& o, const ModeContext& ctx) {
    // Built piece by piece: GCC 12 warns of an overlap (falsely) in "'" + text + "'" here.
    std::string name = "'";
    name += Printable(o.counts, 200);
    name += '\'';
    CountRows rows;
    try {
        PosixFileSystem fs;
        LoadStatistics(fs, o.counts, rows);
    } catch (const Error& e) {
        throw UsageError("--counts: cannot read " + name + ": " + e.what());
    }
    const FairnessFigures f = FairnessOf(rows, "--counts: " + name);
    if (o.plot != "-") {
        std::string text;
        if (o.json) {
            AppendFairnessJson(text, f);
            text += '\n';
        } else {
            AppendFairnessText(text, f);
        }
        OutBuffer out(ctx.out);
        out.Append(text);
        out.Finish();
    }
    if (!o.plot.empty()) {
        PlotEnvironment env;
        FairnessPlot plot = FairnessPlotOf(f, "the statistics file " + name);
        plot.size = o.plotSize;
        WriteFairnessPlot(o.plot, plot);
    }
    return 0;
}

int RunMode(const Options& o, std::uint64_t seed, const ModeContext& ctx) {
    // Where the picture goes is checked before any work is done; the picture itself is written
    // whole or not at all when it is ready.
    if (!o.plot.empty()) {
        if (!PlotsAvailable()) {
            throw UsageError(std::string("--plot: ") + kNoPictures);
        }
        CheckWritable(o.plot, "--plot");
        // A picture's bytes would only garble a terminal.
        if (o.plot == "-" && ::isatty(ctx.out) == 1) {
            throw UsageError("--plot -: standard output is a terminal; send the picture to a file "
                             "or a program");
        }
    }
    if (o.mode == Mode::MonteCarlo) {
        return RunMonteCarloMode(o, seed, ctx);
    }
    if (o.mode == Mode::Merge) {
        return RunMergeMode(o, ctx);
    }
    if (o.mode == Mode::Counts) {
        return RunCountsMode(o, ctx);
    }
    return RunSingleGame(o, seed, ctx);
}

} // namespace vostrel::sim
