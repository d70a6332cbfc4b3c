#include "platform/db/jet/JetHeader.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <cstdint>

namespace velistra::db {

namespace {

constexpr int maskedStart = 0x18;
constexpr int maskedSize = 126;
constexpr std::array<std::uint8_t, 4> headerKey = {0xc7, 0xda, 0x39, 0x6b};
constexpr int databaseKeyOffset = 0x3e;
constexpr int passwordOffset = 0x42;
constexpr int passwordBytes = 40; // 20 UCS-2 characters
constexpr int creationDateOffset = 0x72;

// RC4, enough of it to lift the header mask; no secret is involved.
class Rc4
{
public:
    explicit Rc4(const std::array<std::uint8_t, 4> &key)
    {
        for (int i = 0; i < 256; ++i)
            m_state[std::size_t(i)] = std::uint8_t(i);
        std::uint8_t j = 0;
        for (std::size_t i = 0; i < 256; ++i) {
            j = std::uint8_t(j + m_state[i] + key[i % key.size()]);
            std::swap(m_state[i], m_state[j]);
        }
    }

    void apply(std::uint8_t *bytes, std::size_t size)
    {
        for (std::size_t n = 0; n < size; ++n) {
            m_i = std::uint8_t(m_i + 1);
            m_j = std::uint8_t(m_j + m_state[m_i]);
            std::swap(m_state[m_i], m_state[m_j]);
            bytes[n] ^= m_state[std::uint8_t(m_state[m_i] + m_state[m_j])];
        }
    }

private:
    std::array<std::uint8_t, 256> m_state{};
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

// The password mask: the whole days of the creation date, as four bytes.
std::array<std::uint8_t, 4> dateMask(const std::uint8_t *header)
{
    const double days = qFromLittleEndian<double>(header + creationDateOffset - maskedStart);
    const auto whole = std::isfinite(days) && std::fabs(days) < 2.0e9 ? std::int32_t(days) : 0;
    std::array<std::uint8_t, 4> mask{};
    qToLittleEndian(whole, mask.data());
    return mask;
}

} // namespace

JetHeader::JetHeader(const QByteArray &page0)
{
    if (page0.size() < maskedStart + maskedSize)
        return;
    std::array<std::uint8_t, maskedSize> header{};
    std::copy_n(reinterpret_cast<const std::uint8_t *>(page0.constData()) + maskedStart, maskedSize, header.begin());

    std::uint8_t *stored = header.data() + passwordOffset - maskedStart;
    // A field never written at all holds no password.
    const bool passwordWritten = !std::all_of(stored, stored + passwordBytes, [](std::uint8_t b) { return b == 0; });
    Rc4(headerKey).apply(header.data(), header.size());
    m_databaseKey = qFromLittleEndian<quint32>(header.data() + databaseKeyOffset - maskedStart);
    if (!passwordWritten)
        return;
    const std::array<std::uint8_t, 4> mask = dateMask(header.data());
    for (int i = 0; i < passwordBytes; ++i)
        stored[i] ^= mask[std::size_t(i) % mask.size()];
    // The password ends at its first NUL character; none before it means none.
    m_hasPassword = qFromLittleEndian<quint16>(stored) != 0;
}

} // namespace velistra::db
