// MNFIT: who wrote or edited the recording. The header names the last writer; one MNFI per
// distinct manufacturer identifier, with its creation time and free-form data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "format/BigEndian.h"
#include "ifo/RtrVmgInformation.h"

class CMnfit;

constexpr size_t kManufacturerIdSize = 32;

// MNFITI, 38 bytes.
class CMnfiti : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 38;
    explicit CMnfiti(CMnfit* owner) : m_pMnfit(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint16_t m_nMnfiCount = 0;  // as read
    std::array<uint8_t, kManufacturerIdSize> m_abId{};  // the last writer
    uint32_t m_nEndAddress = 0;  // as read
    CMnfit* m_pMnfit;
};

// MNFI, 37 bytes plus its data.
class CMnfi : public CRtrVmgInformation {
public:
    static constexpr size_t kFixedSize = kManufacturerIdSize + kRecordTimeSize;

    CMnfi(CMnfit* owner, std::span<const uint8_t> id, std::span<const uint8_t> data);
    // Stamps the creation time.
    void Initialize() override;
    // Reads the whole reader: the record's size comes from the search pointers.
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const { return static_cast<uint32_t>(kFixedSize + m_abData.size()); }
    // The identifier, padded with zeros to 32 bytes, equals this one's.
    bool MatchesId(std::span<const uint8_t> id) const;

    CMnfit* m_pMnfit;
    std::vector<uint8_t> m_abId;  // 32 bytes when read from a file
    RecordTime m_recTime;
    std::vector<uint8_t> m_abData;
};

class CMnfit : public CRtrVmgInformation {
public:
    static constexpr size_t kSrpSize = 2;

    explicit CMnfit(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;

    // Names the writer in the header and returns its MNFI, added (stamped now) when the
    // identifier has none. An MNFI that its 16-bit address could not reach: RTAV_E_TABLE_FULL.
    // Null pointers are allowed with a length of 0; an identifier is at most 32 bytes.
    CMnfi* SetManufacturerInfo(const void* id, uint32_t idLength, const void* data, uint32_t dataLength);

    CRtrVmg* m_pRtrVmg;
    NodeList<CMnfi> m_listMnfi;
    std::unique_ptr<CMnfiti> m_pMnfiti;
};
