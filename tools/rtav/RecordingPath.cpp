#include "RecordingPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Library.h"

namespace rtavtool {

namespace {

namespace fs = std::filesystem;

const char* const kForms = "name the folder that holds DVD_RTAV, the DVD_RTAV folder or its VR_MANGR.IFO";

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// The file (RTAV_FILE_...) of the recording that `path` names, as the library finds it there,
// also when it refuses to open the recording; none when it names no recording folder at all.
std::optional<fs::path> LibraryFile(const std::string& path, int file)
{
    Handle handle;
    RtavOpen(handle.get(), Utf8ToWide(path).c_str());
    try {
        return fs::path(RecordingFile(handle.get(), file));
    } catch (const LibraryError&) {
        return std::nullopt;
    }
}

// Why the library found no recording folder in `given` at all.
std::string Refusal(const std::string& given)
{
    std::error_code error;
    if (given.empty())
        return std::string("an empty path names no recording: ") + kForms;
    if (!fs::is_directory(given, error))
        return "no recording at " + given + ": it is a file, not VR_MANGR.IFO, VR_MANGR.BUP or VR_MOVIE.VRO; " + kForms;
    std::string spellings;
    for (const fs::directory_entry& entry : fs::directory_iterator(given, error))
        if (SameName(entry.path().filename().string(), "DVD_RTAV"))
            spellings += (spellings.empty() ? "" : ", ") + entry.path().filename().string();
    return given + " holds DVD_RTAV in more than one spelling (" + spellings + "): name the one you mean";
}

// What the recording's folder holds when VR_MANGR.IFO is missing, and what to do.
std::string WithoutIfo(const RecordingPath& path)
{
    std::error_code error;
    // Named as a folder in it (".") rather than as DVD_RTAV, the recording's folder leads the
    // library to a DVD_RTAV inside, in any case.
    const std::optional<fs::path> nested = LibraryFile((path.folder() / ".").string(), RTAV_FILE_IFO);
    if (nested && fs::exists(*nested, error))
        return "; " + (path.folder() / nested->parent_path().filename()).string() + " holds one: name that folder";
    if (fs::exists(path.File(RTAV_FILE_BUP), error))
        return ": its backup VR_MANGR.BUP is there; copy it to VR_MANGR.IFO to restore the recording";
    if (fs::exists(path.File(RTAV_FILE_MOVIE), error))
        return ": VR_MOVIE.VRO is there without the management information that describes it; restore "
               "VR_MANGR.IFO from a copy";
    if (fs::is_empty(path.folder(), error))
        return ": the folder is empty";
    return std::string(": ") + kForms;
}

// The reason a file cannot be opened for reading, or an empty text when it can.
std::string ReadFailure(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return {};
}

}  // namespace

RecordingPath::RecordingPath(std::string given) : m_given(std::move(given))
{
    const std::wstring wide = Utf8ToWide(m_given);
    std::vector<wchar_t> folder(wide.size() + 10);  // the longest the library's answer can be
    const int code = RtavLocateRecording(wide.c_str(), folder.data(), folder.size());
    if (code == RTAV_ERROR_INVALID_PARAMETER)
        throw ToolError(Refusal(m_given));
    Check(code, "finding the recording that " + m_given + " names");
    m_folder = WideToUtf8(folder.data());
}

fs::path RecordingPath::File(int file) const
{
    const char* const standard =
        file == RTAV_FILE_MOVIE ? "VR_MOVIE.VRO" : file == RTAV_FILE_IFO ? "VR_MANGR.IFO" : "VR_MANGR.BUP";
    return LibraryFile(m_given, file).value_or(m_folder / standard);
}

std::optional<std::string> RecordingPath::Missing() const
{
    std::error_code error;
    if (!fs::exists(m_given, error))
        return "no recording in " + m_given + ": " + m_given + " does not exist; " + kForms;
    const fs::file_status status = fs::status(m_folder, error);
    if (!fs::exists(status))
        return "no recording in " + m_given + " (no DVD_RTAV/VR_MANGR.IFO): " + kForms;
    if (!fs::is_directory(status))
        return "no recording in " + m_given + ": " + Name() + " is a file, not a folder";
    if (const std::string failure = ReadFailure(m_folder); !failure.empty())
        return "cannot read " + Name() + ": " + failure;
    const fs::path ifo = File(RTAV_FILE_IFO);
    if (!fs::exists(ifo, error))
        return "no recording in " + Name() + " (no VR_MANGR.IFO)" + WithoutIfo(*this);
    if (const std::string failure = ReadFailure(ifo); !failure.empty())
        return "cannot read " + ifo.string() + ": " + failure;
    return std::nullopt;
}

}  // namespace rtavtool
