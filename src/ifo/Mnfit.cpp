#include "ifo/Mnfit.h"

#include <algorithm>

#include "ifo/DamagedData.h"
#include "ifo/RtrVmg.h"

namespace {

constexpr uint32_t kMaxAddress = 0xFFFF;

std::span<const uint8_t> HostBytes(const void* p, uint32_t length)
{
    return p ? std::span<const uint8_t>(static_cast<const uint8_t*>(p), length) : std::span<const uint8_t>();
}

}  // namespace

void CMnfiti::Read(ByteReader& r)
{
    m_nMnfiCount = r.u16();                      // 0
    m_nEndAddress = r.u32();                     // 2
    const auto id = r.bytes(m_abId.size());      // 6
    std::copy(id.begin(), id.end(), m_abId.begin());
}

void CMnfiti::Write(ByteWriter& w) const
{
    w.u16(static_cast<uint16_t>(m_pMnfit->m_listMnfi.size()));
    w.u32(m_pMnfit->GetSize() - 1);
    w.bytes(m_abId);
}

CMnfi::CMnfi(CMnfit* owner, std::span<const uint8_t> id, std::span<const uint8_t> data)
    : m_pMnfit(owner), m_abId(id.begin(), id.end()), m_abData(data.begin(), data.end())
{
}

void CMnfi::Initialize() { m_pMnfit->m_pRtrVmg->StampNow(m_recTime); }

void CMnfi::Read(ByteReader& r)
{
    const auto id = r.bytes(kManufacturerIdSize);  // 0
    m_abId.assign(id.begin(), id.end());
    m_recTime = r.recordTime();                    // 32
    const auto data = r.bytes(r.remaining());      // 37
    m_abData.assign(data.begin(), data.end());
}

void CMnfi::Write(ByteWriter& w) const
{
    w.padded(m_abId, kManufacturerIdSize);
    w.recordTime(m_recTime);
    w.bytes(m_abData);
}

// Identifiers are stored padded with zeros, so a short one matches its stored form.
bool CMnfi::MatchesId(std::span<const uint8_t> id) const
{
    const auto at = [](std::span<const uint8_t> bytes, size_t i) -> uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    for (size_t i = 0; i < kManufacturerIdSize; ++i)
        if (at(id, i) != at(m_abId, i))
            return false;
    return true;
}

void CMnfit::Initialize()
{
    m_pMnfiti = std::make_unique<CMnfiti>(this);
    m_pMnfiti->Initialize();
}

// An MNFI's size is not stored: it runs to the next one's address, the last to the end address.
void CMnfit::Read(ByteReader& r)
{
    m_pMnfiti->Read(r);
    const size_t count = m_pMnfiti->m_nMnfiCount;
    r.Need(count * (kSrpSize + CMnfi::kFixedSize));
    std::vector<uint32_t> addresses(count);
    for (uint32_t& address : addresses)
        address = r.u16();
    m_listMnfi.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const int64_t end = k + 1 < count ? int64_t{addresses[k + 1]} : int64_t{m_pMnfiti->m_nEndAddress} + 1;
        const int64_t size = end - addresses[k];
        if (size < static_cast<int64_t>(CMnfi::kFixedSize))
            RaiseDamaged("has a manufacturer record shorter than its fixed part");
        ByteReader record = r.sub(static_cast<size_t>(size));
        auto mnfi = std::make_unique<CMnfi>(this, std::span<const uint8_t>(), std::span<const uint8_t>());
        mnfi->Initialize();
        mnfi->Read(record);
        m_listMnfi.push_back(std::move(mnfi));
    }
}

void CMnfit::Write(ByteWriter& w) const
{
    m_pMnfiti->Write(w);
    uint32_t address = static_cast<uint32_t>(CMnfiti::kSize + kSrpSize * m_listMnfi.size());
    for (const auto& mnfi : m_listMnfi) {
        w.u16(static_cast<uint16_t>(address));
        address += mnfi->GetSize();
    }
    WriteNodes(w, m_listMnfi);
}

uint32_t CMnfit::GetSize() const
{
    uint32_t size = static_cast<uint32_t>(CMnfiti::kSize + kSrpSize * m_listMnfi.size());
    for (const auto& mnfi : m_listMnfi)
        size += mnfi->GetSize();
    return size;
}

CMnfi* CMnfit::SetManufacturerInfo(const void* id, uint32_t idLength, const void* data, uint32_t dataLength)
{
    const auto idBytes = HostBytes(id, std::min<uint32_t>(idLength, kManufacturerIdSize));
    const auto dataBytes = HostBytes(data, dataLength);
    const auto found = std::find_if(m_listMnfi.begin(), m_listMnfi.end(),
                                    [&](const auto& mnfi) { return mnfi->MatchesId(idBytes); });
    CMnfi* mnfi = found != m_listMnfi.end() ? found->get() : nullptr;
    // A new MNFI starts where the table ends now, moved on by its own search pointer; its
    // 16-bit search pointer must reach it.
    if (!mnfi && GetSize() + kSrpSize > kMaxAddress)
        RaiseError(RTAV_E_TABLE_FULL);

    m_pMnfiti->m_abId.fill(0);
    std::copy(idBytes.begin(), idBytes.end(), m_pMnfiti->m_abId.begin());
    if (mnfi)
        return mnfi;
    auto added = std::make_unique<CMnfi>(this, idBytes, dataBytes);
    added->Initialize();
    m_listMnfi.push_back(std::move(added));
    return m_listMnfi.back().get();
}
