// `rtav record`: one program per source, written in one RtavWrite with a progress display.
// Ctrl-C only sets a flag; the progress function then answers 0 and the library aborts the
// write cleanly, leaving the management files as they were.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "Commands.h"
#include "Library.h"
#include "Maker.h"
#include "Progress.h"
#include "SourceEstimate.h"

namespace rtavtool {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// A second signal ends the process at once, for a write that no longer reports progress.
extern "C" void OnInterrupt(int signal)
{
    if (g_interrupted) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    g_interrupted = 1;
}

// SIGINT and SIGTERM set the flag while the write runs; the previous handlers come back after.
class InterruptFlag {
public:
    InterruptFlag()
    {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
    }
    ~InterruptFlag()
    {
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
    }
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};

int RTAV_CALL OnProgress(const RtavProgress* progress)
{
    if (g_interrupted)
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

// The program's texts and source records, kept alive until the write is done.
class JobSource {
public:
    explicit JobSource(const SourceOptions& options)
        : m_title(options.title ? *options.title
                                : CutUtf8(std::filesystem::path(options.Name()).stem().string(), kMaxText)),
          m_subtitle(options.subtitle), m_first(Utf8ToWide(options.Name())), m_second(Utf8ToWide(options.audio)),
          m_entries(options.entries)
    {
        // How long a text may be depends on the recording's character set: the library judges.
        if (!IsUtf8(m_title) || !IsUtf8(m_subtitle))
            throw UsageError("--title and --subtitle must be UTF-8 text");
        m_program = {sizeof(RtavProgramInfo), m_title.c_str(), m_subtitle.empty() ? nullptr : m_subtitle.c_str()};
        const bool programStream = !options.programStream.empty();
        m_psFile.path = m_first.c_str();
        m_esFiles = {m_first.c_str(), m_second.c_str()};
        m_source.cbSize = sizeof m_source;
        m_source.kind = programStream ? RTAV_SOURCE_PS_FILE : RTAV_SOURCE_ES_FILES;
        m_source.source = programStream ? static_cast<const void*>(&m_psFile) : &m_esFiles;
        m_source.convertToLpcm = options.lpcm ? 1 : 0;
        m_source.entryCount = static_cast<int32_t>(m_entries.size());
        m_source.entries = m_entries.empty() ? nullptr : m_entries.data();
        m_expected = programStream ? EstimateProgramStreamPictures(options.programStream)
                                   : EstimateVideoPictures(options.video);
    }
    JobSource(const JobSource&) = delete;
    JobSource& operator=(const JobSource&) = delete;

    const RtavProgramInfo* program() const { return &m_program; }
    const RtavSourceInfo* source() const { return &m_source; }
    std::optional<uint64_t> expectedPictures() const { return m_expected; }

private:
    static constexpr size_t kMaxText = 64;  // a name taken from a file: fits every character set

    std::string m_title;
    std::string m_subtitle;
    std::wstring m_first;
    std::wstring m_second;
    std::vector<int64_t> m_entries;
    RtavProgramInfo m_program{};
    RtavPsFileSource m_psFile{};
    RtavEsFileSource m_esFiles{};
    RtavSourceInfo m_source{};
    std::optional<uint64_t> m_expected;
};

void EnsureFolder(const std::string& folder)
{
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        std::filesystem::create_directories(folder, error);
    if (error)
        throw ToolError("cannot create " + folder + ": " + error.message());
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

}  // namespace

void RunRecord(const RecordOptions& options)
{
    const MakerRecord maker(options.maker);
    std::vector<std::unique_ptr<JobSource>> sources;
    for (const SourceOptions& source : options.sources)
        sources.push_back(std::make_unique<JobSource>(source));

    Handle handle;
    std::vector<std::optional<uint64_t>> expected;
    for (size_t i = 0; i < sources.size(); ++i) {
        const int code = RtavAddProgram(handle.get(), sources[i]->program(), sources[i]->source());
        Check(code, "adding " + options.sources[i].Name() +
                        (code == RTAV_ERROR_INVALID_PARAMETER
                             ? " (a text takes at most 64 bytes in the recording's character set: 64 Latin-1 or 32 "
                               "Japanese characters; a source at most 999 entry points)"
                             : ""));
        expected.push_back(sources[i]->expectedPictures());
    }
    EnsureFolder(options.destination);

    ProgressReporter reporter(ChooseStyle(options.quiet), stderr, std::move(expected), SteadySeconds);
    int code;
    {
        InterruptFlag interrupts;
        code = RtavWrite(handle.get(), maker.get(), Utf8ToWide(options.destination).c_str(), OnProgress,
                         reinterpret_cast<intptr_t>(&reporter));
    }
    reporter.Finish();
    Check(code, "recording into " + options.destination);
    if (!options.quiet)
        std::cout << "Recorded " << sources.size() << (sources.size() == 1 ? " program" : " programs") << " in "
                  << (std::filesystem::path(options.destination) / "DVD_RTAV").string() << "\n";
}

}  // namespace rtavtool
