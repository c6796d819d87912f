// The input stream over a split-file set: file-system errors raise CWin32Exception with their
// code; the end of the data is no error. The set's stored last error is raised again here, the
// one seam where a code goes exception -> code -> exception (see es/SplitFile.h).
#pragma once

#include <string>
#include <vector>

#include "es/InputStream.h"
#include "es/SplitFile.h"

class CFileInputStream : public CInputStream {
public:
    // Raises the set's error (2 when the named file does not exist).
    explicit CFileInputStream(const std::wstring& path);
    // Reading from byte `from` of the set on.
    CFileInputStream(const std::wstring& path, uint64_t from);
    ~CFileInputStream() override { Close(); }

    int ReadByte() override;
    size_t Read(uint8_t* buffer, size_t n) override;
    void Close() override { m_file.Close(); }
    // The bytes handed out so far, from the start of the set.
    uint64_t Position() const { return m_nPosition; }

private:
    // Takes the next block of the set into the read-ahead buffer; false at the end of the data.
    bool Refill();

    CSplitFile m_file;
    // The set is read ahead in large blocks, so that the pumps' small reads cost no system call each.
    std::vector<uint8_t> m_readAhead;
    size_t m_nBuffered = 0;
    size_t m_nTaken = 0;
    uint64_t m_nPosition = 0;
};
