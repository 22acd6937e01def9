// SPDX-License-Identifier: MIT
#pragma once
// Input of the command-line tool: number lists and scripts, read as byte streams so that a list
// or script of millions of lines needs no more memory than one line.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "GameState.h"
#include "Limits.h"

namespace vostrel::sim {

// Bad usage or bad input: the message names what, where and what is allowed; exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Bytes from a text in memory or from a file descriptor. With a spool descriptor every byte
// read is copied there as well, so standard input can be checked once and played again.
class ByteReader {
  public:
    static ByteReader FromText(std::string_view text);
    // name is used in messages about failed reads. At most limit bytes are read.
    ByteReader(int fd, std::string name, int spoolFd = -1, std::uint64_t limit = UINT64_MAX);

    // The next byte, or -1 at the end. Throws UsageError when reading fails.
    int Get() {
        if (pos_ == len_ && !Fill()) {
            return -1;
        }
        return static_cast<unsigned char>(data_[pos_++]);
    }
    int Peek() {
        if (pos_ == len_ && !Fill()) {
            return -1;
        }
        return static_cast<unsigned char>(data_[pos_]);
    }
    // The bytes at hand without reading them (empty only at the end); Skip passes n of them.
    std::string_view Available() {
        if (pos_ == len_ && !Fill()) {
            return {};
        }
        return std::string_view(data_ + pos_, len_ - pos_);
    }
    void Skip(std::size_t n) { pos_ += n; }
    // Bytes read from the descriptor so far.
    std::uint64_t BytesRead() const { return read_; }

  private:
    ByteReader() = default;
    bool Fill();

    int fd_ = -1;
    int spool_ = -1;
    std::string name_;
    std::vector<char> buf_;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t limit_ = UINT64_MAX;
    std::uint64_t read_ = 0;
};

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

// The settings of a run, the one place that names them: in options (--start-bet), scripts
// (set start-bet) and sweeps by name, in JSON and partial files by jsonName, in titles and
// messages by text. A number sets the first three within their ranges; the pairs of chances
// are on or off.
struct NumericSetting {
    const char* name;
    const char* jsonName;
    const char* text;
    SettingRange range;
    std::int16_t Settings::*field;
    EventKind event; // the script's event that sets it
};
inline constexpr NumericSetting kNumericSettings[] = {
    {"start-bet", "start_bet", "start bet", kStartBetRange, &Settings::StartBet,
     EventKind::SetStartBet},
    {"max-bet", "max_bet", "maximum", kMaxBetRange, &Settings::MaxBet, EventKind::SetMaxBet},
    {"repeats", "repeats", "repeats", kRepeatsRange, &Settings::Repeats, EventKind::SetRepeats}};
struct PairSetting {
    const char* name;
    const char* jsonName; // also the key of the pair's repetitions
    bool Settings::*field;
};
// In the order of SetPair's value.
inline constexpr PairSetting kPairSettings[] = {{"low-high", "low_high", &Settings::LowHigh},
                                                {"even-odd", "even_odd", &Settings::EvenOdd},
                                                {"red-black", "red_black", &Settings::RedBlack}};
// The numeric setting called name, or nullptr.
inline const NumericSetting* FindNumericSetting(std::string_view name) {
    for (const NumericSetting& n : kNumericSettings) {
        if (name == n.name) {
            return &n;
        }
    }
    return nullptr;
}

// A decimal option value within lo..hi; throws UsageError naming the option.
std::uint64_t ParseUnsigned(std::string_view text, std::uint64_t lo, std::uint64_t hi,
                            const std::string& what);

// Applies a setting event to settings (true when it was one).
bool ApplySetting(const Event& e, Settings& s);

} // namespace vostrel::sim
