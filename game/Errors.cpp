// SPDX-License-Identifier: MIT
#include "Errors.h"

#include <cstring>

#include "Convert.h"

namespace vostrel {

// Builds the message of each typed error once, at construction, and hands it to the shared base,
// so what() already holds the final text. File errors look theirs up by code unless the caller
// supplies one, and ErrorBoxText adds the closing full stop only to the copy meant for the box.
ConversionError::ConversionError(const std::string& text)
    : Error("'" + text + "' is not a valid integer value"), text_(text) {}

CountOverflowError::CountOverflowError()
    : Error("The count has reached 2147483647, the largest it can hold, and cannot be increased") {}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // The empty test comes first, since back() on an empty string is undefined.
    if (text.empty() || text.back() != '.') {
        text += '.';
    }
    return text;
}

FileError::FileError(int code) : Error(MessageFor(code)), code_(code) {}

FileError::FileError(int code, const std::string& message) : Error(message), code_(code) {}

std::string FileError::MessageFor(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case kNotRegularFile:
        return "Not a regular file";
    case kProgramOutput:
        return "The file is the program's own output";
    case kForeignLink:
        return "The file is another user's link to a file that is not theirs; it is not followed";
    case kFolderNotWritable:
        return "File access denied: no file may be made in the file's folder";
    case kNulInName:
        return "Invalid filename: it holds a NUL byte, which no file name can hold";
    default:
        // Both ends are excluded: 65536 and 69632 get the plain "I/O error" text, while 65538
        // gives the system's text for errno 2.
        if (code > kSystemError && code < kSystemError + 4096) {
            return std::strerror(code - kSystemError);
        }
        return "I/O error " + IntToStr(code);
    }
}

} // namespace vostrel
