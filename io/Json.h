// SPDX-License-Identifier: MIT
#pragma once
// JSON as every output of this program lays it out: ", " between the members of an object and
// between the items of an array, ": " after a key, no other blanks. Appended to a string.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Output.h"

namespace vostrel::sim {

class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}
    // Members written into an object another writer opened: after those already there (", "
    // first) or as its first.
    static JsonWriter Members(std::string& out, bool first) {
        JsonWriter w(out);
        w.first_.push_back(first);
        w.lines_.push_back(false);
        return w;
    }

    JsonWriter& Key(std::string_view key) {
        Separate();
        out_ += '"';
        out_ += key;
        out_ += "\": ";
        keyed_ = true;
        return *this;
    }
    JsonWriter& BeginObject() { return Open('{'); }
    // An array with an item on each line (a sweep's results) when lines.
    JsonWriter& BeginArray(bool lines = false) {
        Open('[');
        lines_.back() = lines;
        return *this;
    }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& EndArray() { return Close(']'); }

    JsonWriter& Int(std::int64_t v) {
        Separate();
        AppendInt(out_, v);
        return *this;
    }
    JsonWriter& UInt(std::uint64_t v) {
        Separate();
        AppendUInt(out_, v);
        return *this;
    }
    JsonWriter& Double(double v) {
        Separate();
        AppendDouble(out_, v);
        return *this;
    }
    JsonWriter& Bool(bool v) { return Raw(v ? "true" : "false"); }
    JsonWriter& Null() { return Raw("null"); }
    // Any bytes, as AppendJsonText writes them.
    JsonWriter& Text(std::string_view bytes) {
        Separate();
        AppendJsonText(out_, bytes);
        return *this;
    }
    // A value that is JSON already.
    JsonWriter& Raw(std::string_view json) {
        Separate();
        out_ += json;
        return *this;
    }
    JsonWriter& Double(const std::optional<double>& v) { return v ? Double(*v) : Null(); }
    JsonWriter& Int(const std::optional<std::int64_t>& v) { return v ? Int(*v) : Null(); }
    JsonWriter& UInt(const std::optional<std::uint64_t>& v) { return v ? UInt(*v) : Null(); }

  private:
    // Before a value: ", " unless it is its container's first or its key stands before it.
    void Separate() {
        if (keyed_) {
            keyed_ = false;
            return;
        }
        if (!first_.empty()) {
            if (lines_.back()) {
                out_ += first_.back() ? "\n " : ",\n ";
            } else if (!first_.back()) {
                out_ += ", ";
            }
            first_.back() = false;
        }
    }
    JsonWriter& Open(char c) {
        Separate();
        out_ += c;
        first_.push_back(true);
        lines_.push_back(false);
        return *this;
    }
    JsonWriter& Close(char c) {
        out_ += c;
        first_.pop_back();
        lines_.pop_back();
        return *this;
    }

    std::string& out_;
    // Per open container: whether nothing is in it yet, and whether it takes a line an item.
    std::vector<bool> first_, lines_;
    bool keyed_ = false;
};

} // namespace vostrel::sim
