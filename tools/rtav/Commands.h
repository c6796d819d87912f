// The subcommands of rtav, each a function over its parsed options. They print their results
// on stdout and throw LibraryError, ToolError or UsageError; RunTool turns those into the
// message on stderr and the exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtavtool {

// A command line that parses but cannot be carried out as asked: exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write stopped by a signal, taken back by the library: exit status 128 + the signal.
class StopSignalError : public std::runtime_error {
public:
    StopSignalError(const std::string& what, int signal) : std::runtime_error(what), m_signal(signal) {}
    int signal() const { return m_signal; }

private:
    int m_signal;
};

// The manufacturer record of a write or a deletion.
struct MakerOptions {
    std::string id = "rtav";
    std::optional<std::string> dataFile;
};

struct SourceOptions {
    std::string programStream;  // "-" for standard input; or the two elementary streams:
    std::string video;
    std::string audio;
    std::optional<std::string> title;  // the second text, which players and readers show
    std::string label;                 // the first text, ASCII
    std::vector<int64_t> entries;  // 27 MHz ticks from the VOB's start
    bool lpcm = false;

    // The file the program is named after: the program stream or the video.
    const std::string& Name() const { return programStream.empty() ? video : programStream; }
    bool FromStandardInput() const { return programStream == "-"; }
    // The source as messages name it: "a.mpg", "b.m2v with b.ac3", "standard input".
    std::string Described() const
    {
        return FromStandardInput() ? "standard input" : programStream.empty() ? video + " with " + audio : programStream;
    }
};

struct RecordOptions {
    std::string destination;
    std::vector<SourceOptions> sources;
    MakerOptions maker;
    bool quiet = false;
    bool json = false;  // what was written as one JSON document, in place of the summary
};

struct ExtractOptions {
    std::string folder;
    std::optional<std::string> programs;  // --program LIST; none: every program
    std::optional<int> playlist;
    std::optional<std::string> directory;  // where the files go without -o; none: the current folder
    std::optional<std::string> output;  // -o FILE, or "-": standard output
    std::optional<std::string> name;    // the name template
    bool force = false;  // replace an existing output file (never a file of the recording)
    bool chapters = false;  // the entry points beside each file, as FFmpeg metadata
    bool raw = false;  // the recording's packs as they are, without navigation packs
    bool skipErrors = false;  // leave damaged sectors out, and copy what a cut movie file holds
    bool json = false;
};

void RunRecord(const RecordOptions& options);
void RunInfo(const std::string& folder, bool json);
void RunFind(const std::string& folder, int vob, int64_t time, bool json);
// The deletions; `json` prints what was deleted and what the save took out as one document.
void RunDeleteCell(const std::string& folder, int pgc, int program, int cell, const MakerOptions& maker, bool json);
void RunDeleteProgram(const std::string& folder, int program, const MakerOptions& maker, bool json);
void RunDeletePlaylist(const std::string& folder, int playlist, const MakerOptions& maker, bool json);
void RunRemove(const std::string& folder);
void RunExtract(const ExtractOptions& options);
// Rebuilds the management files from the movie file; `force` also when they still read.
void RunRepair(const std::string& folder, bool force, const MakerOptions& maker, bool json);
// Returns the exit status: 0 when the recording passes, 1 when it breaks a rule. The text form
// lists a page of the violations unless `all`.
int RunCheck(const std::string& folder, bool all, bool json);

// The whole tool: parses argv, runs one subcommand, returns the exit status.
int RunTool(int argc, char** argv);

}  // namespace rtavtool
