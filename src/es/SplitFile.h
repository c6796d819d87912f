// A source file continued in numbered files (name, name.000, name.001 ...), read as one byte
// sequence. Every step records the code of what failed in the last error and reports failure as
// its result; nothing here raises. This and CFileInputStream are the one place where a raised
// code becomes a stored one and is raised again: the set keeps the last-error interface of the
// file it stands in for, and the input stream above it raises as every other layer does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/File.h"

// One file of a set.
struct _tagSplitFile {
    int32_t nIndex = 0;  // 0 for the named file, 1 for name.000, ...
    uint64_t nSize = 0;  // when last asked
    File file;
};

class CSplitFile {
public:
    // Continuation names: the named file's path and the index less one ("%s.%03d" of the wide
    // printf of other platforms, where %s takes a wide string).
    static constexpr const wchar_t* kNameFormat = L"%ls.%03d";
    static constexpr int64_t kInvalidPosition = INT64_MAX;
    enum Origin { Begin = 0, Current = 1, End = 2 };

    // Opens the named file and every continuation that follows it without a gap. Fails when the
    // named file does not open, or when a continuation name would not fit the platform's path
    // limit (206): such a set cannot be read to its end.
    bool Open(const std::wstring& baseName);
    void Close();
    bool IsOpen() const { return !m_files.empty(); }

    // The size of the whole set now: the last file is asked again and new continuations opened.
    uint64_t GetSize();
    // Reads up to n bytes across file boundaries; true when any came.
    bool Read(uint8_t* buffer, size_t n, size_t& count);
    // Moves to `offset` from the origin and returns the position before the call. A target at or
    // beyond the end leaves no file current: reads then return nothing.
    int64_t Seek(int64_t offset, int origin);
    // Opens the file with the next index; a missing one is not an error.
    bool OpenNext();

    uint32_t GetLastError() const { return m_dwLastError; }
    uint64_t GetPosition() const { return m_nPosition; }

private:
    std::wstring FileName(int32_t index) const;
    uint32_t TryOpenNext();
    _tagSplitFile* FileAfter(const _tagSplitFile* file);
    bool RequireFiles();
    // The sum of the files' sizes as last asked.
    uint64_t KnownSize() const;

    std::wstring m_strBaseName;
    std::vector<std::unique_ptr<_tagSplitFile>> m_files;  // in index order
    _tagSplitFile* m_pCurrent = nullptr;
    uint64_t m_nPosition = 0;
    uint32_t m_dwLastError = 0;
};
