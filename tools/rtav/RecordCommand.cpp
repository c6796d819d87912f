// `rtav record`: one program per source, written in one RtavWrite with a progress display.
// Ctrl-C, SIGTERM and SIGHUP only set a flag; the progress function then answers 0, the library
// takes the write back, and the tool exits as shells expect of the signal (128 + its number).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "Library.h"
#include "Maker.h"
#include "Progress.h"
#include "Recording.h"
#include "SourceEstimate.h"
#include "StandardInput.h"
#include "TerminalText.h"
#include "TimeArgument.h"

namespace rtavtool {

namespace {

namespace fs = std::filesystem;

volatile std::sig_atomic_t g_signal = 0;  // the first signal that stops the write

// A second signal ends the process at once, for a write that no longer reports progress; the
// next write into the folder cuts what it left.
extern "C" void OnStopSignal(int signal)
{
    if (g_signal) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    g_signal = signal;
}

// While the write runs: the stop signals set the flag, and a file-size limit makes the write
// fail with an error (which the library takes back) instead of killing the process. The
// previous handlers come back after.
class WriteSignals {
public:
    WriteSignals()
    {
        g_signal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kStopSignals.size(); ++i)
            sigaction(kStopSignals[i], &action, &m_previous[i]);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &m_previousFileSize);
    }
    ~WriteSignals()
    {
        for (size_t i = 0; i < kStopSignals.size(); ++i)
            sigaction(kStopSignals[i], &m_previous[i], nullptr);
        sigaction(SIGXFSZ, &m_previousFileSize, nullptr);
    }
    WriteSignals(const WriteSignals&) = delete;
    WriteSignals& operator=(const WriteSignals&) = delete;

private:
    static constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kStopSignals.size()> m_previous{};
    struct sigaction m_previousFileSize {};
};

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

int RTAV_CALL OnProgress(const RtavProgress* progress)
{
    if (g_signal)
        return 0;
    reinterpret_cast<ProgressReporter*>(progress->value)->Report(*progress);
    return 1;
}

// The longest prefix of text of at most limit bytes that does not cut a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The title of a program without --title: its file's name, cut to fit every character set
// (standard input has none).
std::string DefaultTitle(const SourceOptions& options)
{
    constexpr size_t kMaxText = 64;
    if (options.FromStandardInput())
        return {};
    return CutUtf8(std::filesystem::path(options.Name()).stem().string(), kMaxText);
}

// The program's texts and source records, kept alive until the write is done. The title goes in
// the second text, which recorders and readers show; the label in the first.
class JobSource {
public:
    explicit JobSource(const SourceOptions& options)
        : m_title(options.title ? *options.title : DefaultTitle(options)), m_label(options.label),
          m_first(Utf8ToWide(options.Name())), m_second(Utf8ToWide(options.audio)), m_entries(options.entries)
    {
        // How long a text may be depends on the recording's character set: the library judges.
        if (!IsUtf8(m_title))
            throw UsageError("--title must be UTF-8 text");
        if (!IsPrintableAscii(m_label))
            throw UsageError("--label takes printable ASCII only (letters, digits, punctuation, spaces): readers "
                             "show it as stored; put other text in --title");
        m_program = {sizeof(RtavProgramInfo), m_label.c_str(), m_title.empty() ? nullptr : m_title.c_str()};
        m_psFile.path = m_first.c_str();
        m_esFiles = {m_first.c_str(), m_second.c_str()};
        m_source.cbSize = sizeof m_source;
        if (options.FromStandardInput()) {
            if (isatty(STDIN_FILENO))
                throw UsageError("'-' reads a program stream from standard input, which is a terminal: pipe one "
                                 "in, for example ffmpeg -i in.mkv -target ntsc-dvd -f vob - | rtav record out -");
            m_input = std::make_unique<StandardInput>();
            m_psCallback = m_input->Record();
            m_source.kind = RTAV_SOURCE_PS_CALLBACK;
            m_source.source = &m_psCallback;
        } else {
            const bool programStream = !options.programStream.empty();
            m_source.kind = programStream ? RTAV_SOURCE_PS_FILE : RTAV_SOURCE_ES_FILES;
            m_source.source = programStream ? static_cast<const void*>(&m_psFile) : &m_esFiles;
        }
        m_source.convertToLpcm = options.lpcm ? 1 : 0;
        m_source.entryCount = static_cast<int32_t>(m_entries.size());
        m_source.entries = m_entries.empty() ? nullptr : m_entries.data();
    }
    JobSource(const JobSource&) = delete;
    JobSource& operator=(const JobSource&) = delete;

    const RtavProgramInfo* program() const { return &m_program; }
    const RtavSourceInfo* source() const { return &m_source; }
    // Standard input, when the source reads it.
    const StandardInput* input() const { return m_input.get(); }

private:
    std::string m_title;
    std::string m_label;
    std::wstring m_first;
    std::wstring m_second;
    std::vector<int64_t> m_entries;
    RtavProgramInfo m_program{};
    RtavPsFileSource m_psFile{};
    RtavEsFileSource m_esFiles{};
    std::unique_ptr<StandardInput> m_input;
    RtavPsCallbackSource m_psCallback{};
    RtavSourceInfo m_source{};
};

// What the progress display expects of a source: the pictures of a file, the bytes and the time
// read so far of standard input.
SourceExpectation Expect(const SourceOptions& options, const JobSource& job)
{
    if (const StandardInput* input = job.input()) {
        SourceExpectation expectation;
        expectation.bytesRead = [input] { return input->BytesRead(); };
        expectation.frameRate = [input] { return input->FrameRate(); };
        return expectation;
    }
    return options.programStream.empty() ? EstimateVideoPictures(options.video)
                                          : EstimateProgramStreamPictures(options.programStream);
}

// --lpcm converts MPEG audio only: on AC-3 or LPCM audio it changes nothing, which is said
// rather than left for the user to find in the recording.
void NoteLpcmOption(const SourceOptions& options)
{
    if (!options.lpcm || options.FromStandardInput())
        return;
    const AudioCoding coding = options.programStream.empty() ? AudioFileCoding(options.audio)
                                                             : ProgramStreamAudioCoding(options.programStream);
    if (coding != AudioCoding::Ac3 && coding != AudioCoding::Lpcm)
        return;
    const char* name = coding == AudioCoding::Ac3 ? "AC-3" : "LPCM";
    std::cerr << "rtav: note: --lpcm does not apply to " << options.Described() << ": its audio is " << name
              << ", which is recorded as it is (--lpcm converts MPEG audio to LPCM)\n";
}

// The folders that the recording goes in, created by the tool (the library creates the
// recording's own), and removed again (when empty) unless the write succeeded, so that a failed
// write leaves no trace.
class DestinationFolders {
public:
    explicit DestinationFolders(const fs::path& folder)
    {
        if (folder.empty())
            return;  // the current folder
        std::error_code error;
        for (fs::path missing = folder; !missing.empty() && !fs::exists(missing, error);
             missing = missing.parent_path()) {
            m_created.insert(m_created.begin(), missing);
            if (missing == missing.parent_path())
                break;
        }
        fs::create_directories(folder, error);
        if (error)
            throw ToolError("cannot create " + folder.string() + ": " + error.message());
    }
    ~DestinationFolders()
    {
        std::error_code ignored;
        for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
            if (fs::is_empty(*it, ignored))
                fs::remove(*it, ignored);
    }
    DestinationFolders(const DestinationFolders&) = delete;
    DestinationFolders& operator=(const DestinationFolders&) = delete;

    void Keep() { m_created.clear(); }

private:
    std::vector<fs::path> m_created;  // outermost first
};

// What disagrees in a recording that the library refused to write into, with the remedy.
std::string DescribeMismatch(const RecordingPath& path)
{
    Handle handle;
    const int opened = RtavOpen(handle.get(), Utf8ToWide(path.given()).c_str());
    const std::string movie = RecordingFile(handle.get(), RTAV_FILE_MOVIE);
    const std::string ifo = RecordingFile(handle.get(), RTAV_FILE_IFO);
    const std::string bup = RecordingFile(handle.get(), RTAV_FILE_BUP);
    if (opened != RTAV_OK)
        return ifo + " is missing, and so is its backup " + bup + ", while " + movie +
               " exists: restore them, or remove " + path.Name() + " if it holds no recording of yours";
    RtavRecordingRecord read{};
    read.cbSize = sizeof read;
    Check(RtavGetRecordingInfo(handle.get(), &read), "reading how the recording was read");
    uint64_t described = 0;
    for (const Vob& vob : ReadRecording(handle.get(), path).vobs)
        described = std::max(described, (uint64_t{vob.startSector} + vob.sectorCount) * kSectorSize);
    std::error_code error;
    const uint64_t found = fs::exists(movie, error) ? fs::file_size(movie, error) : 0;
    if (found > described)
        return movie + " holds " + std::to_string(found) + " bytes, more than the " + std::to_string(described) +
               " bytes that the backup " + bup + " describes, which was read because " + ifo +
               " is missing or damaged: the packs behind may be programs that only the lost file described; "
               "restore it from a copy before recording into this folder";
    return movie + " holds " + std::to_string(found) + " bytes, but " +
           ((read.readFlags & RTAV_READ_FROM_BACKUP) ? bup : ifo) + " describes " + std::to_string(described) +
           " bytes: the movie file is incomplete (an interrupted copy?); copy it again in full before recording "
           "into this folder";
}

ProgressStyle ChooseStyle(bool quiet)
{
    if (quiet)
        return ProgressStyle::Quiet;
    return isatty(STDERR_FILENO) ? ProgressStyle::Bar : ProgressStyle::Lines;
}

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Why reading standard input failed, when a source reads it and reading failed; else empty.
std::string InputFailure(const std::vector<std::unique_ptr<JobSource>>& sources)
{
    for (const auto& source : sources)
        if (source->input() && !source->input()->Failure().empty())
            return "reading standard input: " + source->input()->Failure();
    return {};
}

std::string Counted(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// `record --json`: what the write added, read back from the recording (the job's programs are
// its last ones).
std::string WrittenJson(const RecordingPath& path, size_t programs)
{
    using nlohmann::json;
    const OpenRecording opened(path);
    const Recording recording = ReadRecording(opened.get(), path);
    json list = json::array();
    const size_t first = recording.programs.size() - std::min(programs, recording.programs.size());
    for (size_t i = first; i < recording.programs.size(); ++i) {
        const Program& program = recording.programs[i];
        json vobs = json::array();
        uint64_t bytes = 0;
        for (const Cell& cell : program.cells)
            if (const Vob* vob = cell.still ? nullptr : recording.FindVob(cell.vob)) {
                const uint64_t vobBytes = vob->sectorCount * kSectorSize;
                bytes += vobBytes;
                vobs.push_back({{"number", vob->number},
                                {"duration", TicksToSeconds(vob->Duration())},
                                {"startSector", vob->startSector},
                                {"sectorCount", vob->sectorCount},
                                {"bytes", vobBytes}});
            }
        list.push_back({{"number", program.number},
                        {"title", program.title},
                        {"label", program.label},
                        {"duration", TicksToSeconds(Recording::Duration(program.cells))},
                        {"vobs", std::move(vobs)},
                        {"bytes", bytes}});
    }
    const json document = {{"destination", path.Name()}, {"programs", std::move(list)}};
    return EscapeJsonNonPrinting(document.dump(2));
}

}  // namespace

void RunRecord(const RecordOptions& options)
{
    const RecordingPath path(options.destination);
    const MakerRecord maker(options.maker);
    std::vector<std::unique_ptr<JobSource>> sources;
    for (const SourceOptions& source : options.sources)
        sources.push_back(std::make_unique<JobSource>(source));

    Handle handle;
    std::vector<SourceExpectation> expected;
    for (size_t i = 0; i < sources.size(); ++i) {
        const SourceOptions& source = options.sources[i];
        const int code = RtavAddProgram(handle.get(), sources[i]->program(), sources[i]->source());
        if (code == RTAV_E_INPUT_FAILED && !InputFailure(sources).empty())
            throw ToolError(DescribeFailure(LibraryError("adding standard input", code)) + ": " + InputFailure(sources));
        Check(code, "adding " + source.Described() + TextLimitNote(code, "; a source at most 999 entry points"),
              handle.get());
        NoteLpcmOption(source);
        // Quiet, nothing shows the estimate: the source is not read for it.
        expected.push_back(options.quiet ? SourceExpectation{} : Expect(source, *sources[i]));
    }
    std::error_code error;
    if (fs::exists(path.folder(), error) && !fs::is_directory(path.folder(), error))
        throw ToolError("cannot record into " + options.destination + ": " + path.Name() + " is a file, not a folder");
    DestinationFolders folders(path.folder().parent_path());

    ProgressReporter reporter(ChooseStyle(options.quiet), stderr, std::move(expected), SteadySeconds);
    int code;
    {
        WriteSignals signals;
        code = RtavWrite(handle.get(), maker.get(), Utf8ToWide(options.destination).c_str(), OnProgress,
                         reinterpret_cast<intptr_t>(&reporter));
    }
    // The failure's particulars, before another call of the handle replaces them.
    const std::string failure = code == RTAV_OK ? std::string() : LastErrorText(handle.get());
    reporter.Finish();
    // What the write read around in the recording it added to (a backup in place of a damaged
    // file), also when the write failed.
    WarnReadNotes(handle.get());
    const std::string what = WithAccessNote("recording into " + options.destination, code);
    if (code != RTAV_OK && g_signal)
        throw StopSignalError(DescribeFailure(LibraryError(what, code)) + ": stopped by " + SignalName(g_signal) +
                                  ", nothing was recorded",
                              g_signal);
    if (code == RTAV_E_RECORDING_MISMATCH)
        throw ToolError(DescribeFailure(LibraryError(what, code)) + "\nrtav: " + DescribeMismatch(path));
    if (code == RTAV_E_INPUT_FAILED && !InputFailure(sources).empty())
        throw ToolError(DescribeFailure(LibraryError(what, code)) + ": " + InputFailure(sources));
    if (code != RTAV_OK)
        throw LibraryError(what, code, failure);
    folders.Keep();
    if (options.json)
        std::cout << WrittenJson(path, sources.size()) << "\n";
    else if (!options.quiet)
        std::cout << "Recorded " << Counted(sources.size(), "program", "programs") << " in " << path.Name() << "\n";
}

}  // namespace rtavtool
