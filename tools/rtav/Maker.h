// The manufacturer record the tool hands to a write or a deletion, with the bytes it points to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Commands.h"
#include "rtav/rtav.h"

namespace rtavtool {

constexpr size_t kMaxMakerId = 32;
constexpr size_t kMaxMakerData = 10240;

class MakerRecord {
public:
    // Reads the data file; UsageError when the identifier or the data is too long, ToolError
    // when the file cannot be read.
    explicit MakerRecord(const MakerOptions& options);
    MakerRecord(const MakerRecord&) = delete;
    MakerRecord& operator=(const MakerRecord&) = delete;

    const RtavManufacturerInfo* get() const { return &m_info; }

private:
    std::string m_id;
    std::vector<uint8_t> m_data;
    RtavManufacturerInfo m_info{};
};

}  // namespace rtavtool
