/*
 * Converts between a whole number of hundredths and the four packed bytes of a record field, where
 * the high half of byte 0 is the sign and the seven nibbles after it are the digits.
 */
#include "catalog/fixed_fields.h"

namespace gl::catalog {

std::int64_t Decimal::hundredths() const {
    std::int64_t value = bytes[0] & 0x0F;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        value = value * 10 + (bytes[i] >> 4);
        value = value * 10 + (bytes[i] & 0x0F);
    }
    return (bytes[0] >> 4) != 0 ? -value : value;
}

void Decimal::setHundredths(std::int64_t value) {
    const bool negative = value < 0;
    std::int64_t magnitude = negative ? -value : value;
    if (magnitude > kMaxHundredths) magnitude = kMaxHundredths;
    // Seven digits, lowest last: nibbles 1 to 7 of the four bytes.
    std::array<std::uint8_t, 8> nibbles{};
    for (int i = 7; i >= 1; --i) {
        nibbles[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(magnitude % 10);
        magnitude /= 10;
    }
    // For -12345 the nibbles are F 0 0 1 2 3 4 5, stored as bytes F0 01 23 45.
    nibbles[0] = negative && value != 0 ? 0x0F : 0x00;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>((nibbles[2 * i] << 4) | nibbles[2 * i + 1]);
    }
}

}  // namespace gl::catalog
