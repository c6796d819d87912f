// The names extract gives its files in a folder, from a template such as the default
// "{date}_{time} {title}": "2026-12-18_11-56-23 Sample". Whatever the template and the texts
// hold, a name is one file's name in that folder: never a path elsewhere, a hidden file or empty.
#pragma once

#include <optional>
#include <string>

#include "rtav/rtav.h"

namespace rtavtool {

// What a name can be made of, for one program or play list.
struct NameFields {
    std::optional<RtavSystemTime> recorded;  // none: the recording holds no time
    std::string title;
    std::string label;
    int number = 0;
    std::string fallback;  // "Program 3": the title when there is neither title nor label
};

class NameTemplate {
public:
    static constexpr const char* kDefault = "{date}_{time} {title}";
    // Room a name leaves for a suffix (" (99)") and an extension (".ffmeta") within the 255
    // bytes a file name may take.
    static constexpr size_t kLongestName = 240;

    // std::invalid_argument, naming the fault and the fields, for an empty template, an unknown
    // field or an unclosed brace.
    explicit NameTemplate(std::string text);

    // The name without extension: the fields filled in, then every character a file name cannot
    // hold ('/', control characters) and a leading dot replaced by '_', cut to kLongestName bytes
    // between characters; the fallback when nothing is left.
    std::string Expand(const NameFields& fields) const;

private:
    std::string m_text;
};

}  // namespace rtavtool
