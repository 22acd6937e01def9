// SPDX-License-Identifier: MIT
#pragma once
// Input of the command-line tool: number lists and scripts, read as byte streams so that a list
// or script of millions of lines needs no more memory than one line.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ByteReader.h"
#include "GameState.h"
#include "Limits.h"
#include "RunSettings.h"

namespace vostrel::sim {

// Reads one line without its line end (LF, CR LF). False at the end of the input. A line
// longer than maxLength throws UsageError naming lineNumber.
bool ReadLine(ByteReader& in, std::string& line, std::size_t maxLength, std::uint64_t lineNumber,
              const std::string& where);

// Roulette numbers separated by commas, blanks or line ends.
class NumberParser {
  public:
    // where names the input in messages ("--numbers", a file name, "standard input").
    NumberParser(ByteReader& in, std::string where) : in_(in), where_(std::move(where)) {}
    // The next number; false at the end. Throws UsageError naming line and column.
    bool Next(std::uint32_t& n);
    // The line of the number Next gave last.
    std::uint64_t NumberLine() const { return numberLine_; }
    const std::string& Name() const { return where_; }

  private:
    [[noreturn]] void Fail(std::uint64_t line, std::uint64_t col, const std::string& what) const;
    ByteReader& in_;
    std::string where_;
    std::uint64_t line_ = 1;
    std::uint64_t col_ = 0; // column of the last byte read
    std::uint64_t numberLine_ = 0;
    bool started_ = false; // a number was read (or the list's start was looked at)
};

// One event of a session, as the windows would do it.
enum class EventKind : std::uint8_t {
    SpinNumber, // a click on a number of the table
    SpinDrawn,  // one spin with a drawn number
    Back,
    Forward,
    Reset,
    SetStartBet,
    SetMaxBet,
    SetRepeats,
    SetPair, // value: 0 low-high, 1 even-odd, 2 red-black
    Load,
    Save,
};

struct Event {
    EventKind kind = EventKind::SpinDrawn;
    std::int32_t value = 0;
    bool on = false;
    std::string path; // load and save
    std::string text; // the event as written, its words joined by one blank
};

// Longest script line accepted; a longer line is an error, not a memory hazard.
inline constexpr std::size_t kMaxScriptLine = 64 * 1024;

// Parses one script line. False for a blank or comment line. Throws UsageError with a message
// that says what is wrong and what is allowed (the caller adds where).
bool ParseScriptLine(std::string_view line, Event& event);

// Applies a setting event to settings (true when it was one).
bool ApplySetting(const Event& e, Settings& s);

} // namespace vostrel::sim
