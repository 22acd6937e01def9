// SPDX-License-Identifier: MIT
#include "Output.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"
#include "FileSystem.h"
#include "PosixFileSystem.h"
#include "UsageError.h"

namespace vostrel::sim {

// One write may take only part of the bytes, so the loop goes on from done: of 100 bytes with 60
// taken, the next call starts at byte 60 and asks for 40. Once failed_ is set the loop is skipped,
// so later flushes write nothing and return false.
bool OutBuffer::Flush() {
    std::size_t done = 0;
    while (!failed_ && done < used_) {
        const ssize_t w = ::write(fd_, buf_.data() + done, used_ - done);
        if (w < 0) {
            // A signal came before any byte was taken; done is unchanged, so the same piece is
            // tried again.
            if (errno == EINTR) {
                continue;
            }
            failed_ = true;
            // Kept at once, because later calls may change errno before Finish turns it into text.
            error_ = errno;
        } else {
            done += static_cast<std::size_t>(w);
        }
    }
    // Emptied after a failure too: what was not written is dropped, and the destructor's own Flush
    // finds nothing left to try.
    used_ = 0;
    return !failed_;
}

// The destructor flushes as well but ignores the result, so a caller that must learn of a lost
// write has to call this first.
void OutBuffer::Finish() {
    if (!Flush()) {
        throw WriteError(std::string("cannot write the output: ") + std::strerror(error_));
    }
}

void AppendInt(std::string& out, std::int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters. to_chars adds no closing zero,
    // so r.ptr marks the end of the text.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendUInt(std::string& out, std::uint64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    // A value that rounds to zero has no sign: "-0.00" would read as a loss.
    const std::string_view text(buf);
    // With two decimals -0.004 prints as "-0.00", which holds nothing but '-', '0' and '.', and
    // becomes "0.00". "-0.01" holds a '1' and keeps its sign.
    if (text.size() > 1 && text[0] == '-' &&
        text.find_first_not_of("-0.") == std::string_view::npos) {
        return std::string(text.substr(1));
    }
    return buf;
}

void AppendDouble(std::string& out, double v) {
    // JSON has no form for infinities or NaN.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[40];
    // Without a precision, to_chars writes the shortest digits that read back as v, so 0.1 stays
    // "0.1".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

namespace {

const char kHex[] = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence at s[i] (a byte >= 0x80), or 0 when there is none:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    const std::size_t left = s.size() - i;
    const auto cont = [&](std::size_t k) { return (b(i + k) & 0xC0) == 0x80; };
    // C0 and C1 are left out because they could only start overlong forms of ASCII; a stray
    // continuation byte (80 to BF) matches no range here and ends at the final 0.
    if (c >= 0xC2 && c <= 0xDF) {
        return left >= 2 && cont(1) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        // The length is tested first, so cont never reads past the end of s.
        if (left < 3 || !cont(1) || !cont(2)) {
            return 0;
        }
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
        // surrogate (ED A0 80 is U+D800).
        if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) > 0x9F)) {
            return 0;
        }
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(1) || !cont(2) || !cont(3)) {
            return 0;
        }
        // The same limits for four bytes: F0 needs at least 90, and F4 8F BF BF is U+10FFFF, the
        // last code point.
        if ((c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) > 0x8F)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

void AppendU00(std::string& out, unsigned char c) {
    const char e[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
    out.append(e, 6);
}

// Steps over whole sequences, so a continuation byte is only ever met as a first byte when it is
// stray. An empty text is valid.
bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
        } else if (const std::size_t len = Utf8Length(s, i); len != 0) {
            i += len;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void AppendJsonText(std::string& out, std::string_view s) {
    if (!IsUtf8(s)) {
        // No JSON string holds these bytes exactly; any escape of them would read as some
        // other, valid text (a path naming another file), so they go out as their hex digits.
        out += "{\"hex\": \"";
        for (const char ch : s) {
            const auto c = static_cast<unsigned char>(ch);
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        out += "\"}";
        return;
    }
    out += '"';
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes from 0x80 up pass this test too. They need no decoding here, since IsUtf8 has
        // accepted the whole text.
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) {
            // Printable ASCII and UTF-8 sequences, which are known to be whole.
            std::size_t j = i + 1;
            while (j < n) {
                const auto d = static_cast<unsigned char>(s[j]);
                if (d < 0x20 || d == '"' || d == '\\' || d == 0x7F) {
                    break;
                }
                ++j;
            }
            // The run goes out in one append. In ab"c the first run is "ab", and i then stands on
            // the quote for the switch below.
            out.append(s.data() + i, j - i);
            i = j;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            AppendU00(out, c); // other controls and DEL
            break;
        }
        ++i;
    }
    out += '"';
}

void AppendCsvField(std::string& out, std::string_view s) {
    // Blanks matter only at the ends; the empty test must come first because front and back need a
    // character. An empty field goes out as nothing, without quotes.
    bool quote = !s.empty() &&
                 (s.front() == ' ' || s.front() == '\t' || s.back() == ' ' || s.back() == '\t');
    if (!quote) {
        for (char c : s) {
            if (c == ',' || c == '"' || c == '\n' || c == '\r') {
                quote = true;
                break;
            }
        }
    }
    if (!quote) {
        out.append(s);
        return;
    }
    out += '"';
    for (char c : s) {
        // The field a"b goes out as "a""b".
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

std::string Printable(std::string_view s, std::size_t max) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Tested before the byte is added, so a text of exactly max bytes gets no dots. max counts
        // bytes of s, not of the result, where one byte can take four characters.
        if (i == max) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void CheckWritable(const std::string& path, const std::string& what) {
    if (path == "-") {
        return;
    }
    struct stat st {};
    // stat follows links, so a link to a folder is refused as well. When stat fails, the decision
    // is left to CheckTarget.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw UsageError(what + ": '" + Printable(path, 200) + "' is a folder");
    }
    if (const int e = PosixFileSystem::CheckTarget(path); e != 0) {
        // Codes 2 and 5 are worded by the system's own error texts, any other by FileError.
        throw UsageError(what + ": cannot write '" + Printable(path, 200) + "': " +
                         (e == 2   ? std::string(std::strerror(ENOENT))
                          : e == 5 ? std::string(std::strerror(EACCES))
                                   : FileError::MessageFor(e)));
    }
}

void WriteFileReplacing(const std::string& path, std::string_view bytes, const std::string& what) {
    if (path == "-") {
        // This branch stays outside the try below, so a failed write leaves as WriteError and not
        // as UsageError.
        OutBuffer out(1);
        out.Append(bytes);
        out.Finish();
        return;
    }
    try {
        PosixFileSystem fs;
        WriteWholeFile(
            fs, path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    } catch (const Error& e) {
        // Turns the file system's error into the one for bad usage, with the caller's what in
        // front and the path made fit for a message line.
        throw UsageError(what + ": cannot write '" + Printable(path, 200) + "': " + e.what());
    }
}

} // namespace vostrel::sim
