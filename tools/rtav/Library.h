// The tool's side of the C interface: an owning handle, failures as exceptions, text helpers.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RecordingPath.h"
#include "rtav/rtav.h"

namespace rtavtool {

// A library call that did not return 0: what the tool was doing, the code, and the library's
// text of the failure when the tool asked the handle for it.
class LibraryError : public std::runtime_error {
public:
    LibraryError(std::string what, int code, std::string text = {});
    int code() const { return m_code; }
    const std::string& text() const { return m_text; }

private:
    int m_code;
    std::string m_text;
};

// A failure of the tool itself (a file it cannot read or write): exit status 1 like a library
// failure, without a code.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws LibraryError when code is not 0.
void Check(int code, std::string_view what);
// The same for a call on `handle`, with the handle's text of the failure (its particulars, such as
// a refused source's bit rates, included).
void Check(int code, std::string_view what, RtavHandle handle);
// The handle's text of its last call's failure, "" after a success; read it before another call.
std::string LastErrorText(RtavHandle handle);

// The library's one-line text for a code.
std::string ErrorText(int code);
// `what`, and for access denied (5) which files to look at: a write, save or repair refuses so
// before it changes anything.
std::string WithAccessNote(std::string_view what, int code);
// What a refused argument of a call that stores texts most likely was, once its numbers are known
// to name something: " (a text takes at most 64 bytes ...`more`)" for RTAV_ERROR_INVALID_PARAMETER,
// "" for another code.
std::string TextLimitNote(int code, std::string_view more = "");

// "<what>: <message> (code 0x...)", the line printed after "rtav: ".
std::string DescribeFailure(const LibraryError& error);

// What the library says it found wrong in the management files at the handle's last open or
// write, one line each (RtavGetReadNotes).
std::vector<std::string> ReadNotes(RtavHandle handle);
// `what` and, in parentheses, the notes: the description of a failed open or write.
std::string WithReadNotes(std::string what, RtavHandle handle);
// The notes as warnings on stderr.
void WarnReadNotes(RtavHandle handle);

// The path of a file of the recording the handle opened or wrote, as it is named there.
std::string RecordingFile(RtavHandle handle, int file);

// An RtavHandle that is destroyed with its owner.
class Handle {
public:
    Handle();
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    RtavHandle get() const { return m_handle; }

private:
    RtavHandle m_handle = nullptr;
};

// A handle on an opened recording; Close saves it when a deletion changed it, CloseCompacting
// also takes the removed VOBs' sectors out of VR_MOVIE.VRO. A recording that cannot be opened
// because a folder or file is missing or unreadable is a ToolError that names it. What the library
// read around (a backup in place of a damaged file, a damaged table left out) is printed as
// warnings.
class OpenRecording {
public:
    explicit OpenRecording(const RecordingPath& path);
    RtavHandle get() const { return m_handle.get(); }
    void Close();
    void CloseCompacting();

private:
    Handle m_handle;
};

// The length of the well-formed UTF-8 sequence at `at` with its code point in `point`, or 0.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& point);

// True when the whole of `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// True when `text` is printable ASCII (a label: readers show it as stored, byte for byte, and
// printable ASCII reads the same everywhere).
bool IsPrintableAscii(std::string_view text);

// UTF-8 arguments to the library's wide strings (one wchar_t per code point); a malformed byte
// becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view text);

// The library's wide strings (one wchar_t per code point) back to UTF-8; a value that is no
// code point becomes U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// A 65-byte text field of an output record: zero-padded, unterminated only when full.
std::string FieldText(const char (&field)[RTAV_TEXT_SIZE]);

}  // namespace rtavtool
