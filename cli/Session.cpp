// SPDX-License-Identifier: MIT
#include "Session.h"

#include <algorithm>
#include <cstring>

#include "Errors.h"

namespace vostrel::sim {

// Runs a single game from a stream of events. The sources turn a number list, a spin count or a
// script into Events, Session::Play hands each Event to the engine and turns an engine error into
// text, and RunSingle drives the loop and gathers trace, series, errors and limit stops. RunSingle
// has to read the breakdown count, the maximum bet and the limit states before it plays an event
// or updates the limits, because it works by comparing before with after. Errors raised by a
// source while reading are not caught in the loop and end the run, whereas an event's engine error
// is counted and play goes on.
std::optional<std::string> Session::Play(const Event& e) {
    try {
        switch (e.kind) {
        case EventKind::SpinNumber:
            engine_.SpinNumber(static_cast<std::uint32_t>(e.value));
            break;
        case EventKind::SpinDrawn:
            engine_.SpinDrawn();
            break;
        case EventKind::Back:
            engine_.Back();
            break;
        case EventKind::Forward:
            engine_.Forward();
            break;
        case EventKind::Reset:
            engine_.Reset(Engine::Reseed::Keep);
            break;
        case EventKind::SetMaxBet:
            engine_.SetMaxBet(static_cast<std::int16_t>(e.value));
            break;
        case EventKind::Load:
            engine_.LoadStatistics(fs_, e.path);
            break;
        case EventKind::Save:
            engine_.SaveStatistics(fs_, e.path);
            break;
        default:
            // Every kind without a case above is taken for a plain setting, so a new kind that
            // needs the engine to act must get its own case. SetMaxBet has one because it goes
            // through the engine and can start the progressions again.
            ApplySetting(e, engine_.Settings());
            break;
        }
    } catch (const vostrel::Error& err) {
        return ErrorBoxText(err.what());
    }
    return std::nullopt;
}

bool NumberListSource::Next(Event& e) {
    std::uint32_t n = 0;
    if (!parser_.Next(n)) {
        return false;
    }
    e.kind = EventKind::SpinNumber;
    // Play casts the value back to an unsigned number, so the number reaches the engine as the
    // parser read it.
    e.value = static_cast<std::int32_t>(n);
    e.text = "spin ";
    e.text += std::to_string(n);
    return true;
}

std::string NumberListSource::Where() const {
    return parser_.Name() + ": line " + std::to_string(parser_.NumberLine());
}

// Next raises done_ before it returns, so the first drawn spin is reported as spin 1.
std::string DrawnSpinSource::Where() const {
    return "--spins: spin " + std::to_string(done_);
}

std::string ScriptSource::Where() const {
    return where_ + ": line " + std::to_string(line_);
}

bool DrawnSpinSource::Next(Event& e) {
    if (left_ == 0) {
        return false;
    }
    --left_;
    ++done_;
    // The value is left alone because the engine draws the number; RunSingle reads it from the
    // engine's state after the spin.
    e.kind = EventKind::SpinDrawn;
    e.text = "spin";
    return true;
}

bool ScriptSource::Next(Event& e) {
    for (;;) {
        // The line being read is line_ + 1, as line_ moves on only after a successful read. This
        // call stands outside the try because it is given the place itself; its errors get no
        // second prefix.
        if (!ReadLine(in_, text_, kMaxScriptLine, line_ + 1, where_)) {
            return false;
        }
        ++line_;
        try {
            if (ParseScriptLine(text_, e)) {
                return true;
            }
        } catch (const UsageError& err) {
            throw UsageError(where_ + ": line " + std::to_string(line_) + ": " + err.what());
        }
    }
}

// Reads the source to its end, so playing the script afterwards needs a source that begins at the
// first line again.
ScriptCheck CheckScript(ScriptSource& source) {
    ScriptCheck check;
    Event e;
    while (source.Next(e)) {
        ++check.events;
        if (e.kind == EventKind::SpinDrawn) {
            check.drawsNumbers = true;
        }
    }
    return check;
}

std::string LimitStateText(const LimitState& s) {
    // Any reason other than None and Ruined reads as "left winning", so a new StopReason needs its
    // own wording here.
    if (s.stop == StopReason::None) {
        return "still playing";
    }
    return "stopped on spin " + std::to_string(s.spin) +
           (s.stop == StopReason::Ruined ? ", ruined" : ", left winning");
}

namespace {

// The session limits of both progressions, read from the engine after every spin. A reset, or
// a new maximum that starts the progressions again, starts them afresh; Back and Forward leave
// them as they stand.
class LimitFollower {
  public:
    // Index 0 is the Martingale and index 1 the modified one, here and in the results that are
    // filled from these watches.
    explicit LimitFollower(const SessionLimits& l)
        : limits_(l), watch_{MoneyWatch(l), MoneyWatch(l)} {}

    // To be called after the event was played, with the maximum bet as it stood before. Back,
    // Forward, Load and failed spins arrive with spun false and leave both watches untouched.
    void After(const Engine& e, const Event& ev, std::int16_t maxBefore, bool spun) {
        if (ev.kind == EventKind::Reset ||
            (ev.kind == EventKind::SetMaxBet && e.Settings().MaxBet != maxBefore)) {
            // A SetMaxBet event gets here only if MaxBet really differs: going from 500 to 500
            // keeps the watches and their stops.
            watch_[0] = watch_[1] = MoneyWatch(limits_);
            return;
        }
        if (!spun) {
            return;
        }
        const GameState& st = e.State();
        const auto spin = static_cast<std::uint64_t>(e.LabelValue(Label::rounds));
        // Without an open bet there is no stake on the table, so 0 is passed and the record is not
        // asked.
        const std::int64_t placedD = st.BetOpen ? st.MartingaleRecord().Placed() : 0;
        const std::int64_t placedR = st.BetOpen ? st.ModifiedMartingaleRecord().Placed() : 0;
        watch_[0].AfterSpin(spin, placedD, e.LabelValue(Label::martingaleActualWin));
        watch_[1].AfterSpin(spin, placedR, e.LabelValue(Label::modifiedActualWin));
    }

    // The progressions that this event stopped.
    void NoteStops(std::uint64_t event, const bool (&before)[2], SingleRunResult& r) const {
        for (int i = 0; i < 2; ++i) {
            // Only the change from playing to stopped is recorded. On later events before[i] is
            // already false, so one stop is not listed twice.
            if (before[i] && !watch_[i].Playing()) {
                SingleRunResult::Stop s;
                s.progression = i;
                s.event = event;
                s.state.stop = watch_[i].Stop();
                s.state.spin = watch_[i].StopSpin();
                s.state.result = watch_[i].LimitedWin();
                r.stops.push_back(s);
            }
        }
    }
    bool Playing(int i) const { return watch_[i].Playing(); }

    void Into(const Engine& e, SingleRunResult& r) const {
        r.limited = true;
        const Label wins[2] = {Label::martingaleActualWin, Label::modifiedActualWin};
        for (int i = 0; i < 2; ++i) {
            r.limits[i].stop = watch_[i].Stop();
            r.limits[i].spin = watch_[i].StopSpin();
            // A progression that is still playing has no limited result yet, so it reports its
            // actual win of the moment.
            r.limits[i].result =
                watch_[i].Playing() ? e.LabelValue(wins[i]) : watch_[i].LimitedWin();
        }
    }

  private:
    SessionLimits limits_;
    MoneyWatch watch_[2];
};

// Events that change what the rest of the game plot means: marked where they happen.
bool ChangesSettings(EventKind k) {
    return k == EventKind::SetStartBet || k == EventKind::SetMaxBet || k == EventKind::SetRepeats ||
           k == EventKind::SetPair || k == EventKind::Reset;
}
} // namespace

// Plays until the source ends or a stop is requested. For each event the order is play, limits,
// errors, trace, series, last-event fields and then the stop test, so an event that is interrupted
// by a signal is still recorded in full.
SingleRunResult RunSingle(Session& session, EventSource& source, OutBuffer& out,
                          const SingleRunOptions& options) {
    SingleRunResult result;
    const Engine& engine = session.GetEngine();
    LimitFollower limits(options.limits);
    if (options.trace == TraceFormat::Csv) {
        AppendCsvHeader(out);
    }
    // The starting position goes in before the first event, so the series begins with the state
    // the session was handed over in.
    if (options.series != nullptr) {
        options.series->Add(engine.LabelValue(Label::martingaleActualWin),
                            engine.LabelValue(Label::modifiedActualWin), false);
    }
    Event e;
    std::optional<std::string> error;
    while (source.Next(e)) {
        const std::int64_t breakdownsBefore = engine.LabelValue(Label::martingaleBreakdowns);
        const std::int16_t maxBefore = engine.Settings().MaxBet;
        error = session.Play(e);
        ++result.events;
        // Stays -1 for events that are not spins. A failed spin can still carry a number, which is
        // why the limits also ask for the absence of an error.
        int number = -1;
        if (e.kind == EventKind::SpinNumber) {
            number = e.value;
        } else if (e.kind == EventKind::SpinDrawn) {
            number = static_cast<int>(engine.State().CurrentNumber);
        }
        if (options.limits.Any()) {
            const bool playing[2] = {limits.Playing(0), limits.Playing(1)};
            limits.After(engine, e, maxBefore, number >= 0 && !error);
            limits.NoteStops(result.events, playing, result);
        }
        if (error) {
            ++result.errors;
            // The source's place and the texts are put together only when someone will log or keep
            // them.
            if (options.errorLog != nullptr || options.keepErrors) {
                EventError ee{source.Where(), e.text, *error};
                if (options.errorLog != nullptr) {
                    std::fprintf(options.errorLog, "%s: %s: %s\n", ee.where.c_str(),
                                 Printable(ee.event, 200).c_str(), ee.message.c_str());
                }
                if (options.keepErrors) {
                    result.errorList.push_back(std::move(ee));
                }
            }
        }
        if (options.trace != TraceFormat::None) {
            EventRecord rec;
            rec.text = e.text;
            rec.number = number;
            if (error) {
                rec.error = *error;
            }
            if (options.trace == TraceFormat::Jsonl) {
                AppendTraceJson(out, engine, rec);
            } else {
                AppendCsvRow(out, engine, rec);
            }
            out.MaybeFlush();
            if (out.Failed()) {
                out.Finish(); // throws: no record of the rest could be seen
            }
        }
        if (options.series != nullptr) {
            // The test for a number keeps a breakdown count that rises through some other event,
            // such as loading statistics, from being flagged as a breakdown on a spin.
            options.series->Add(engine.LabelValue(Label::martingaleActualWin),
                                engine.LabelValue(Label::modifiedActualWin),
                                number >= 0 && engine.LabelValue(Label::martingaleBreakdowns) >
                                                   breakdownsBefore);
            if (ChangesSettings(e.kind)) {
                options.series->Mark(e.text);
            }
        }
        result.lastNumber = number;
        if (!result.lastText || *result.lastText != e.text) {
            result.lastText = e.text;
        }
        // Overwritten on every event, so lastError belongs to the last event and is empty when
        // that one succeeded. The reset is there because an optional that was moved from still
        // holds a value.
        result.lastError = std::move(error);
        error.reset();
        if (options.stop != nullptr && options.stop->load() != 0) {
            result.stoppedBy = options.stop->load();
            break;
        }
    }
    if (options.limits.Any()) {
        limits.Into(engine, result);
    }
    return result;
}

} // namespace vostrel::sim
