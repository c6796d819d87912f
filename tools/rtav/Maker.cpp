#include "Maker.h"

#include <fstream>

#include "Library.h"

namespace rtavtool {

MakerRecord::MakerRecord(const MakerOptions& options) : m_id(options.id)
{
    if (m_id.size() > kMaxMakerId)
        throw UsageError("--maker: the identifier has " + std::to_string(m_id.size()) + " bytes, at most " +
                         std::to_string(kMaxMakerId) + " are allowed");
    if (options.dataFile) {
        std::ifstream file(*options.dataFile, std::ios::binary);
        if (!file)
            throw ToolError("cannot read " + *options.dataFile);
        // One byte more than allowed is enough to refuse a file of any size.
        m_data.resize(kMaxMakerData + 1);
        file.read(reinterpret_cast<char*>(m_data.data()), static_cast<std::streamsize>(m_data.size()));
        m_data.resize(static_cast<size_t>(file.gcount()));
        if (m_data.size() > kMaxMakerData)
            throw UsageError("--maker-data: " + *options.dataFile + " is larger than " +
                             std::to_string(kMaxMakerData) + " bytes");
    }
    m_info.cbSize = sizeof m_info;
    m_info.id = m_id.data();
    m_info.idLength = static_cast<uint32_t>(m_id.size());
    m_info.data = m_data.data();
    m_info.dataLength = static_cast<uint32_t>(m_data.size());
}

}  // namespace rtavtool
