// The data bit stream of one symbol, cut into bytes most significant bit first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace symbolcode {

class BitBuffer {
 public:
  // The bytes; stream bit k is bit 7 - k % 8 of byte k / 8. Bytes past the
  // written bits are allocated ahead, ten at a time, and hold 0.
  std::vector<uint8_t> buff;
  int length = 0;  // bits written
  int len = 0;     // bytes allocated, always buff.size(), a multiple of 10

  // Appends one bit (1 for true).
  void putBit(bool bit);
  // Appends the `length` lowest bits of `num`, most significant first.
  void put(long long num, int length);
  // The bit at stream position `index`; past the allocated bytes: tools::IndexError.
  bool get(int index) const;
  int getLengthInBits() const { return length; }
  // The bytes in use as decimal numbers joined by ".".
  std::string str() const;

 private:
  void reserve_bits(long long bits);
};

}  // namespace symbolcode
