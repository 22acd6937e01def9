// SPDX-License-Identifier: MIT
#pragma once
// Typed errors of the engine. Each carries the message that the error box shows (without the
// full stop that the box adds).

#include <stdexcept>
#include <string>
#include <string_view>

namespace vostrel {

class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A text that should hold a decimal integer does not.
class ConversionError : public Error {
  public:
    explicit ConversionError(const std::string& text);
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

// A count cell is at the largest 32-bit value and cannot count further.
class CountOverflowError : public Error {
  public:
    CountOverflowError();
};

// I/O error codes of this system beyond the runtime's: refusals of a file that must not be
// read or replaced.
inline constexpr int kNotRegularFile = 150;    // a device, a pipe, a socket
inline constexpr int kProgramOutput = 151;     // the program's own standard output or error
inline constexpr int kForeignLink = 152;       // another user's link to a file not theirs
inline constexpr int kFolderNotWritable = 153; // no new file may be made in the folder
inline constexpr int kNulInName = 154;         // a NUL byte, which no file name can hold
// The system's error err (an errno value) that has no code of the runtime is
// kSystemError + err, with the system's own text as its message: kept apart from the codes
// above, so that no system error reads as another one.
inline constexpr int kSystemError = 1 << 16;

// A statistics-file operation failed; Code() is the runtime's I/O error code.
class FileError : public Error {
  public:
    explicit FileError(int code);
    FileError(int code, const std::string& message);
    int Code() const { return code_; }

    // Message of an I/O error code: 2 "File not found", 5 "File access denied", ...
    static std::string MessageFor(int code);

  private:
    int code_;
};

// The error box's text for a message: the message with a full stop added when it does not end
// in one (an empty message too, so the box shows ".").
std::string ErrorBoxText(std::string_view message);

} // namespace vostrel
