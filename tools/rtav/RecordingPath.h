// The recording a command line names: the folder that holds DVD_RTAV, the DVD_RTAV folder itself
// or a file of it, in any case of the names. The library decides where that leads
// (RtavLocateRecording), once for every command; what the tool reads itself it takes from there,
// and what the library is given is the path as typed, which it finds the same way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rtavtool {

class RecordingPath {
public:
    // ToolError when `given` can name no recording: a file none of a recording's, or a folder
    // holding DVD_RTAV in two spellings.
    explicit RecordingPath(std::string given);

    // As typed: what the library is given and messages quote.
    const std::string& given() const { return m_given; }
    // The recording's folder, which need not exist yet.
    const std::filesystem::path& folder() const { return m_folder; }
    std::string Name() const { return m_folder.string(); }

    // The recording's file (RTAV_FILE_...) as the library names it: in any case, the exact
    // spelling first.
    std::filesystem::path File(int file) const;

    // Why no recording can be opened here, naming what was looked for and is missing or
    // unreadable, with a remedy; nullopt when VR_MANGR.IFO is there and reads.
    std::optional<std::string> Missing() const;

private:
    std::string m_given;
    std::filesystem::path m_folder;
};

}  // namespace rtavtool
