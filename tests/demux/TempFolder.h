// A folder of its own for a test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Creates a uniquely named folder in the constructor and deletes it in the destructor, so tests
// running side by side do not share files. Names given to the methods are taken relative to that
// folder.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "rtav-demux-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real name only
        // after this call.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw on a failed removal, which would end the
        // program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would delete the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    std::wstring WidePath(const std::string& name) const { return (m_path / name).wstring(); }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes, bool append = false) const
    {
        std::ofstream out(Path(name), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path m_path;
};

// Bytes 0, 1, 2 ... (mod 251), so that any misplaced byte shows.
inline std::vector<uint8_t> Pattern(size_t size, size_t start = 0)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((start + i) % 251);
    return bytes;
}
