// `rtav info`: the recording as text for people and as one JSON document (docs/cli.md gives
// its schema).
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Recording.h"

namespace rtavtool {

// The schema's version, the document's "schema" field; raised only when a key changes meaning
// or goes away.
constexpr int kInfoSchemaVersion = 2;

void PrintInfo(const Recording& recording, std::ostream& out);
nlohmann::json InfoJson(const Recording& recording);
// The document as printed: every control and non-printing character of a text escaped.
std::string InfoJsonText(const Recording& recording);
// A movie cell's entry points as both documents list them.
nlohmann::json EntryPointsJson(const Cell& cell);

// The optional tables a read can leave out, by their RTAV_TABLE_ bit: the word both forms name
// them by ("playlists", "texts", "makers").
const std::vector<std::pair<uint32_t, const char*>>& LeftOutTables();

// "2026-12-18 11:02:03" (separator ' ') or "2026-12-18T11:02:03" (separator 'T').
std::string FormatDate(const RtavSystemTime& time, char separator);

}  // namespace rtavtool
