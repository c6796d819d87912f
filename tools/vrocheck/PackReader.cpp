#include "PackReader.h"

#include <algorithm>

namespace VroCheck {

std::span<const uint8_t> CMemoryPacks::Read(uint64_t offset, size_t length)
{
    if (offset >= m_bytes.size())
        return {};
    return m_bytes.subspan(static_cast<size_t>(offset), std::min<uint64_t>(length, m_bytes.size() - offset));
}

CFilePacks::CFilePacks(const std::filesystem::path& path, size_t pieceSize, uint64_t from)
    : m_path(path), m_file(path, std::ios::binary), m_nPieceSize(std::max<size_t>(pieceSize, 1)), m_nReadAt(from)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error)
        m_nSize = size;
    m_bEnded = !m_file.is_open();
    if (m_file.is_open())
        m_reader = std::thread([this] { Work(); });
}

CFilePacks::~CFilePacks()
{
    {
        const std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    if (m_reader.joinable())
        m_reader.join();
}

size_t CFilePacks::LargestHeld() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(std::begin(m_pieces), std::end(m_pieces),
                                             [](const Piece& p) { return p.buffer != nullptr; })) *
           m_nPieceSize;
}

std::unique_ptr<IPackReader> CFilePacks::Another(uint64_t from) const
{
    return std::make_unique<CFilePacks>(m_path, m_nPieceSize, from);
}

std::span<const uint8_t> CFilePacks::Read(uint64_t offset, size_t length)
{
    if (offset >= m_nSize || !m_file.is_open())
        return {};
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The pieces the caller has passed are free again (the last span returned among them).
        while (!m_order.empty() && m_order.front()->state == Piece::State::Ready &&
               m_order.front()->offset + m_order.front()->asked <= offset) {
            m_order.front()->state = Piece::State::Free;
            m_order.pop_front();
            m_changed.notify_all();
        }
        if (m_order.empty() || m_order.front()->offset > offset || offset >= m_nReadAt) {
            Restart(offset);
            m_changed.wait(lock, [&] { return !m_order.empty(); });
            continue;
        }
        Piece& piece = *m_order.front();
        m_changed.wait(lock, [&] { return piece.state == Piece::State::Ready; });
        if (offset >= piece.offset + piece.asked)
            continue;  // passed: freed above
        // A short piece ends what can be read.
        const uint64_t end = piece.offset + piece.got;
        if (offset >= end)
            return {};
        return {piece.buffer.get() + (offset - piece.offset),
                static_cast<size_t>(std::min<uint64_t>(length, end - offset))};
    }
}

// Under the lock. A piece being read is left to the reading thread, which frees it.
void CFilePacks::Restart(uint64_t offset)
{
    for (Piece* piece : m_order)
        if (piece->state == Piece::State::Ready)
            piece->state = Piece::State::Free;
    m_order.clear();
    m_nReadAt = offset;
    m_bEnded = false;
    m_changed.notify_all();
}

// Under the lock.
bool CFilePacks::CanRead() const
{
    return !m_bEnded && m_nReadAt < m_nSize &&
           std::any_of(std::begin(m_pieces), std::end(m_pieces),
                       [](const Piece& p) { return p.state == Piece::State::Free; });
}

void CFilePacks::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_bStop || CanRead(); });
        if (m_bStop)
            return;
        Piece& piece = *std::find_if(std::begin(m_pieces), std::end(m_pieces),
                                     [](const Piece& p) { return p.state == Piece::State::Free; });
        if (!piece.buffer)
            piece.buffer.reset(new (kAlignment) uint8_t[m_nPieceSize]);
        piece.state = Piece::State::Reading;
        piece.offset = m_nReadAt;
        piece.asked = static_cast<size_t>(std::min<uint64_t>(m_nPieceSize, m_nSize - m_nReadAt));
        m_order.push_back(&piece);
        m_nReadAt += piece.asked;
        lock.unlock();
        m_file.clear();
        m_file.seekg(static_cast<std::streamoff>(piece.offset));
        m_file.read(reinterpret_cast<char*>(piece.buffer.get()), static_cast<std::streamsize>(piece.asked));
        const size_t got = static_cast<size_t>(std::max<std::streamsize>(m_file.gcount(), 0));
        lock.lock();
        piece.got = got;
        const bool current = std::find(m_order.begin(), m_order.end(), &piece) != m_order.end();
        piece.state = current ? Piece::State::Ready : Piece::State::Free;
        if (current && got < piece.asked)
            m_bEnded = true;
        m_changed.notify_all();
    }
}

}  // namespace VroCheck
