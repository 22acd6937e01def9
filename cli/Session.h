// SPDX-License-Identifier: MIT
#pragma once
// A single game played event by event, as the windows would play it, with its trace.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine.h"
#include "Input.h"
#include "MonteCarloGame.h"
#include "Output.h"
#include "PosixFileSystem.h"
#include "RunSettings.h"
#include "SeriesRecorder.h"
#include "StatisticsFile.h"
#include "Trace.h"

namespace vostrel::sim {

class Session {
  public:
    // The state of a program start with these settings; drawn numbers follow from seed.
    Session(const Settings& settings, std::uint64_t seed) : engine_(settings, seed) {}

    Engine& GetEngine() { return engine_; }
    const Engine& GetEngine() const { return engine_; }

    // Plays one event. Returns the error box's text (the message with a full stop added when it
    // has none) when the event raised an error; the state is then as the failed handler left it.
    // A reset keeps the generator running on from the seed, so a run repeats exactly.
    std::optional<std::string> Play(const Event& e);

  private:
    Engine engine_;
    PosixFileSystem fs_;
};

// Events one after the other.
class EventSource {
  public:
    virtual ~EventSource() = default;
    // The next event; false at the end. Throws UsageError on bad input.
    virtual bool Next(Event& e) = 0;
    // Where the last event came from, for messages: "FILE: line N".
    virtual std::string Where() const = 0;
};

// "spin N" for each number of a list.
class NumberListSource : public EventSource {
  public:
    explicit NumberListSource(NumberParser& p) : parser_(p) {}
    bool Next(Event& e) override;
    std::string Where() const override;

  private:
    NumberParser& parser_;
};

// n drawn spins.
class DrawnSpinSource : public EventSource {
  public:
    explicit DrawnSpinSource(std::uint64_t n) : left_(n) {}
    bool Next(Event& e) override;
    std::string Where() const override;

  private:
    std::uint64_t left_;
    std::uint64_t done_ = 0;
};

// The events of a script; blank and comment lines skipped. Messages name where and the line.
class ScriptSource : public EventSource {
  public:
    ScriptSource(ByteReader& in, std::string where) : in_(in), where_(std::move(where)) {}
    bool Next(Event& e) override;
    std::string Where() const override;

  private:
    ByteReader& in_;
    std::string where_;
    std::string text_;
    std::uint64_t line_ = 0;
};

// What a first pass over a script found; throws UsageError at the first bad line.
struct ScriptCheck {
    std::uint64_t events = 0;
    bool drawsNumbers = false; // a "spin" without a number
};
ScriptCheck CheckScript(ScriptSource& source);

// An event that raised an error.
struct EventError {
    std::string where; // "FILE: line N"
    std::string event;
    std::string message; // the error box's text
};

struct SingleRunOptions {
    TraceFormat trace = TraceFormat::None;
    SeriesRecorder* series = nullptr;
    // Every event error as "FILE: line N: EVENT: MESSAGE" on this stream, when given.
    std::FILE* errorLog = nullptr;
    // Every event error kept in the result.
    bool keepErrors = false;
    // Set (to a signal number) when the run is to stop after the event being played.
    const std::atomic<int>* stop = nullptr;
    // Session limits, followed for each progression beside the game.
    SessionLimits limits;
};

// Where the session limits left a progression of a single game.
struct LimitState {
    StopReason stop = StopReason::None;
    std::uint64_t spin = 0;  // the spin ("Number of Rounds:") on which it stopped
    std::int64_t result = 0; // its result under the limits
};

struct SingleRunResult {
    std::uint64_t events = 0;
    std::uint64_t errors = 0;          // events that raised an error
    std::vector<EventError> errorList; // with keepErrors
    int stoppedBy = 0;                 // the signal that stopped the run, 0 when it ran out
    std::optional<std::string> lastText;
    int lastNumber = -1;
    std::optional<std::string> lastError;
    // With limits: Martingale, then the modified Martingale.
    bool limited = false;
    LimitState limits[2];
    // Every stop of a progression by the limits, in order, with the event (1-based) that made
    // it; a reset starts the limits afresh, so a script can stop a progression more than once.
    struct Stop {
        int progression = 0;
        std::uint64_t event = 0;
        LimitState state;
    };
    std::vector<Stop> stops;
};

// "stopped on spin 57, ruined" and the like.
std::string LimitStateText(const LimitState& s);

// Plays every event of source, writing the trace into out.
SingleRunResult RunSingle(Session& session, EventSource& source, OutBuffer& out,
                          const SingleRunOptions& options);

} // namespace vostrel::sim
