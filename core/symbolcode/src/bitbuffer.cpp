#include "symbolcode/bitbuffer.h"

#include "tools/errors.h"

namespace symbolcode {

// Grows by ten zero bytes at a time, exactly as bit-by-bit growth would.
void BitBuffer::reserve_bits(long long bits) {
  while (static_cast<long long>(len) * 8 < bits) {
    buff.resize(buff.size() + 10, 0);
    len += 10;
  }
}

void BitBuffer::putBit(bool bit) {
  reserve_bits(static_cast<long long>(length) + 1);
  if (bit) buff[static_cast<size_t>(length / 8)] |= static_cast<uint8_t>(0x80u >> (length % 8));
  ++length;
}

void BitBuffer::put(long long num, int count) {
  if (count <= 0) return;
  reserve_bits(static_cast<long long>(length) + count);
  for (int i = 0; i < count; ++i) {
    const int shift = count - i - 1;
    // Bits above bit 63 repeat the sign, as for an unbounded integer.
    const bool bit = shift >= 63 ? num < 0 : ((num >> shift) & 1) == 1;
    if (bit) buff[static_cast<size_t>(length / 8)] |= static_cast<uint8_t>(0x80u >> (length % 8));
    ++length;
  }
}

bool BitBuffer::get(int index) const {
  if (index < 0 || static_cast<size_t>(index / 8) >= buff.size()) throw tools::IndexError("list index out of range");
  return ((buff[static_cast<size_t>(index / 8)] >> (7 - index % 8)) & 1) == 1;
}

std::string BitBuffer::str() const {
  std::string out;
  const int used = (length + 7) / 8;
  for (int i = 0; i < used; ++i) {
    if (i) out += '.';
    out += std::to_string(buff[static_cast<size_t>(i)]);
  }
  return out;
}

}  // namespace symbolcode
