// SPDX-License-Identifier: MIT
#pragma once
// The trace: after every event one record of everything the windows show. The JSON form is one
// object per line, numbers as JSON numbers and null where a window shows nothing; the CSV form
// one row per event with the texts the windows show in flat columns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Engine.h"
#include "Output.h"

namespace vostrel::sim {

enum class TraceFormat { None, Jsonl, Csv };

// What a trace line says about the event itself.
struct EventRecord {
    std::optional<std::string_view> text; // none before the first event
    int number = -1;                      // the number a spin played, -1 for other events
    std::optional<std::string_view> error;
};

// One JSON object and its line end. extraSeed adds a "seed" key (the final state of a run),
// extraKeys more keys (", \"key\": value...") before it.
void AppendTraceJson(OutBuffer& out, const Engine& e, const EventRecord& ev,
                     std::optional<std::uint64_t> extraSeed = std::nullopt,
                     std::string_view extraKeys = {});

void AppendCsvHeader(OutBuffer& out);
// One CSV row with its line end (CR LF, as CSV has it).
void AppendCsvRow(OutBuffer& out, const Engine& e, const EventRecord& ev);

} // namespace vostrel::sim
