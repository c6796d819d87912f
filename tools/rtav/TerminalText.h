// Texts read from a recording, made safe to print: a title may hold control characters (an
// ESC ] sequence would retitle the terminal) or invisible format characters.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace rtavtool {

// For the text output: control and other non-printing characters become C-style escapes
// (\x1b, \u0085, \u202e, \U000e0001), a byte that is not UTF-8 becomes \xHH, and the quote and
// the backslash are escaped, so that a quoted text reads back unambiguously.
std::string EscapeForTerminal(std::string_view utf8);

// For a JSON document as dumped: escapes as \u the non-printing characters that JSON allows raw
// (DEL, the C1 controls, format characters). They occur only inside strings, since everything
// else in a document is printable ASCII.
std::string EscapeJsonNonPrinting(std::string_view json);

// A document as the commands print it: indented, bytes that are not UTF-8 as U+FFFD, escaped as
// above, with a final newline.
std::string JsonText(const nlohmann::json& document);

// A count with its noun as a sentence has it: "1 cell", "2 cells", "0 cells"; `plural` where the
// plural is not the noun and an "s" ("1 entry", "2 entries").
std::string Counted(uint64_t count, std::string_view noun, std::string_view plural = {});

}  // namespace rtavtool
