// SPDX-License-Identifier: MIT
#pragma once
// Output of every writer: a buffer written to a file descriptor in large pieces, and
// the JSON and CSV forms of numbers and texts. Texts here are bytes as the engine holds them
// (a loaded statistics file can put any byte into a count cell), so both forms must cope with
// control characters and with bytes that are not UTF-8.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vostrel::sim {

// Standard output could not be written (a full disk, a closed pipe): exit status 1, as for
// every tool whose output is lost.
class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class OutBuffer {
  public:
    explicit OutBuffer(int fd) : fd_(fd), buf_(kFlushAt + kSlack, '\0') {}
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;
    ~OutBuffer() { Flush(); }

    void Append(std::string_view s) {
        char* p = Room(s.size());
        std::memcpy(p, s.data(), s.size());
        used_ += s.size();
    }
    // Room for n more bytes, written directly; Commit says where the writing ended.
    char* Room(std::size_t n) {
        if (buf_.size() - used_ < n) {
            buf_.resize(std::max(buf_.size() * 2, used_ + n));
        }
        return buf_.data() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buf_.data()); }

    // Writes out once enough has gathered; a trace calls this after every line.
    void MaybeFlush() {
        if (used_ >= kFlushAt) {
            Flush();
        }
    }
    // Writes everything gathered; false (and Failed() from then on) when the write failed.
    bool Flush();
    bool Failed() const { return failed_; }
    // The errno of the failed write.
    // Flushes, or throws WriteError naming the failure.
    void Finish();

  private:
    static constexpr std::size_t kFlushAt = 1 << 16;
    static constexpr std::size_t kSlack = 1 << 14;
    int fd_;
    std::string buf_; // storage; only the first used_ bytes are output
    std::size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

void AppendInt(std::string& out, std::int64_t v);
void AppendUInt(std::string& out, std::uint64_t v);
// A JSON number that reads back as the same double.
void AppendDouble(std::string& out, double v);
// v with that many decimals, for tables and pictures; never "-0.00" for a value that rounds to 0.
std::string Fixed(double v, int decimals);

// The JSON value of a text. Valid UTF-8 becomes a JSON string: quotes, backslashes and control
// characters escaped, everything else kept. Any other bytes have no exact JSON string, so the
// text becomes {"hex": "..."} with two lowercase hex digits per byte: it can never be read as
// a different text, and the bytes come back exactly.
void AppendJsonText(std::string& out, std::string_view bytes);

// A CSV field: quoted when it holds a comma, a quote, a line break or leading or trailing
// blanks (which spreadsheets would drop), quotes doubled inside.
void AppendCsvField(std::string& out, std::string_view bytes);

// A text fit for a message line: control characters and non-ASCII bytes as \xNN, cut after
// max bytes with "...".
std::string Printable(std::string_view bytes, std::size_t max = 40);

// Writes bytes to path through a temporary file in the same folder, renamed into place only
// when complete. Throws UsageError (prefixed with what) on failure; nothing is left behind.
// Path "-" is standard output (WriteError when it fails).
void WriteFileReplacing(const std::string& path, std::string_view bytes, const std::string& what);
// Throws as WriteFileReplacing would when path could not be replaced, without writing anything
// ("-" always can be).
void CheckWritable(const std::string& path, const std::string& what);

} // namespace vostrel::sim
