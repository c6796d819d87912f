#include "Library.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

namespace rtavtool {

LibraryError::LibraryError(std::string what, int code, std::string text)
    : std::runtime_error(std::move(what)), m_code(code), m_text(std::move(text))
{
}

void Check(int code, std::string_view what)
{
    if (code != RTAV_OK)
        throw LibraryError(std::string(what), code);
}

std::string LastErrorText(RtavHandle handle)
{
    const int length = RtavGetLastErrorText(handle, nullptr, 0);
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1);
    RtavGetLastErrorText(handle, buffer.data(), buffer.size());
    return buffer.data();
}

void Check(int code, std::string_view what, RtavHandle handle)
{
    if (code != RTAV_OK)
        throw LibraryError(std::string(what), code, LastErrorText(handle));
}

std::string ErrorText(int code)
{
    const int length = RtavGetErrorMessage(code, nullptr, 0);
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1);
    RtavGetErrorMessage(code, buffer.data(), buffer.size());
    return buffer.data();
}

std::string WithAccessNote(std::string_view what, int code)
{
    constexpr int kAccessDenied = 5;
    std::string text(what);
    if (code == kAccessDenied)
        text += ": VR_MOVIE.VRO, VR_MANGR.IFO, VR_MANGR.BUP or their folder may not be written (read-only or "
                "immutable: see the permissions, or `lsattr`); nothing was changed";
    return text;
}

std::string TextLimitNote(int code, std::string_view more)
{
    if (code != RTAV_ERROR_INVALID_PARAMETER)
        return "";
    return " (a text takes at most 64 bytes in the recording's character set: 64 Latin-1 or 32 Japanese characters" +
           std::string(more) + ")";
}

std::string DescribeFailure(const LibraryError& error)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(error.code()));
    const std::string& text = error.text().empty() ? ErrorText(error.code()) : error.text();
    return std::string(error.what()) + ": " + text + " (code " + code + ")";
}

namespace {

// A text the library hands out whole: its length first, then the text.
template <class Get>
std::string LibraryText(Get&& get, std::string_view what)
{
    size_t length = 0;
    Check(get(nullptr, 0, &length), what);
    std::vector<char> buffer(length + 1);
    Check(get(buffer.data(), buffer.size(), &length), what);
    return std::string(buffer.data(), length);
}

}  // namespace

std::vector<std::string> ReadNotes(RtavHandle handle)
{
    const std::string text = LibraryText(
        [&](char* buffer, size_t size, size_t* length) { return RtavGetReadNotes(handle, buffer, size, length); },
        "reading the library's notes");
    std::vector<std::string> notes;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        notes.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return notes;
}

std::string WithReadNotes(std::string what, RtavHandle handle)
{
    const std::vector<std::string> notes = ReadNotes(handle);
    for (size_t i = 0; i < notes.size(); ++i)
        what += (i == 0 ? " (" : "; ") + notes[i] + (i + 1 == notes.size() ? ")" : "");
    return what;
}

void WarnReadNotes(RtavHandle handle)
{
    for (const std::string& note : ReadNotes(handle))
        std::cerr << "rtav: warning: " << note << "\n";
}

std::string RecordingFile(RtavHandle handle, int file)
{
    return LibraryText(
        [&](char* buffer, size_t size, size_t* length) {
            return RtavGetRecordingFile(handle, file, buffer, size, length);
        },
        "naming a file of the recording");
}

Handle::Handle() { Check(RtavCreate(&m_handle), "creating a handle"); }

Handle::~Handle() { RtavDestroy(m_handle); }

OpenRecording::OpenRecording(const RecordingPath& path)
{
    const int code = RtavOpen(m_handle.get(), Utf8ToWide(path.given()).c_str());
    if (code != RTAV_OK) {
        if (const std::optional<std::string> missing = path.Missing())
            throw ToolError(*missing);
        throw LibraryError(WithReadNotes("opening the recording in " + path.Name(), m_handle.get()), code);
    }
    WarnReadNotes(m_handle.get());
}

void OpenRecording::Close()
{
    const int code = RtavClose(m_handle.get());
    Check(code, WithAccessNote("saving the recording", code));
}

void OpenRecording::CloseCompacting()
{
    constexpr int kDiskFull = 112;
    const int code = RtavCloseCompacting(m_handle.get());
    uint64_t needed = 0;
    if (code == kDiskFull && RtavGetCompactionSpace(m_handle.get(), &needed) == RTAV_OK)
        throw LibraryError("saving the recording, which needs " + std::to_string(needed) +
                               " bytes of free space (and files of that size) beside VR_MOVIE.VRO; nothing was changed",
                           code);
    Check(code, WithAccessNote("saving the recording", code));
}

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// The number of continuation bytes after a lead byte, or -1 for a byte that cannot lead.
int ContinuationCount(unsigned char lead)
{
    if (lead < 0x80)
        return 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return -1;
}

// The length of the sequence at `at` as far as it goes (lead and continuation bytes), with its
// code point; `valid` tells whether it is a whole, shortest, non-surrogate UTF-8 sequence.
size_t ScanUtf8(std::string_view text, size_t at, char32_t& point, bool& valid)
{
    static constexpr unsigned char kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    auto continuation = [&](size_t i) { return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    const auto lead = static_cast<unsigned char>(text[at]);
    const int count = ContinuationCount(lead);
    if (count < 0) {
        valid = false;
        return 1;
    }
    point = lead & kLeadMask[count];
    size_t length = 1;
    for (; length <= static_cast<size_t>(count) && continuation(at + length); ++length)
        point = (point << 6) | (static_cast<unsigned char>(text[at + length]) & 0x3F);
    const bool whole = length == static_cast<size_t>(count) + 1;
    valid = whole && point >= kSmallest[count] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    return length;
}

}  // namespace

size_t DecodeUtf8(std::string_view text, size_t at, char32_t& point)
{
    bool valid = false;
    const size_t length = ScanUtf8(text, at, point, valid);
    return valid ? length : 0;
}

bool IsUtf8(std::string_view text)
{
    char32_t point = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = DecodeUtf8(text, i, point);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool IsPrintableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring wide;
    for (size_t i = 0; i < text.size();) {
        char32_t point = 0;
        bool valid = false;
        i += ScanUtf8(text, i, point, valid);
        wide += valid ? static_cast<wchar_t>(point) : kReplacement;
    }
    return wide;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string utf8;
    for (const wchar_t c : text) {
        auto point = static_cast<char32_t>(c);
        if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            point = kReplacement;
        if (point < 0x80) {
            utf8 += static_cast<char>(point);
            continue;
        }
        const int continuations = point < 0x800 ? 1 : point < 0x10000 ? 2 : 3;
        static constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
        utf8 += static_cast<char>(kLead[continuations] | (point >> (6 * continuations)));
        for (int i = continuations - 1; i >= 0; --i)
            utf8 += static_cast<char>(0x80 | ((point >> (6 * i)) & 0x3F));
    }
    return utf8;
}

std::string FieldText(const char (&field)[RTAV_TEXT_SIZE])
{
    size_t length = 0;
    while (length < RTAV_TEXT_SIZE && field[length] != '\0')
        ++length;
    return std::string(field, length);
}

}  // namespace rtavtool
