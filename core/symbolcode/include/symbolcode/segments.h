// Data segments: one run of text encoded in one mode. Each writes only its
// data bits; codeword construction writes the mode indicator and the count.
//
// In numeric and alphanumeric data the marker characters 253 (light), 254
// (dark) and 255 (fill) fix the bits of the group they stand in; the
// terminated segment writes raw bytes behind the standard's terminator.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "symbolcode/bitbuffer.h"
#include "symbolcode/constants.h"

namespace symbolcode {

class DataSegment {
 public:
  static constexpr char MARK_LIGHT_CHAR = '\xFD';
  static constexpr char MARK_DARK_CHAR = '\xFE';
  static constexpr char MARK_FILL_CHAR = '\xFF';
  static constexpr std::string_view MARK_LIGHT{"\xFD", 1};
  static constexpr std::string_view MARK_DARK{"\xFE", 1};
  static constexpr std::string_view MARK_FILL{"\xFF", 1};
  static constexpr std::string_view MARK_CHARS{"\xFD\xFE\xFF", 3};

  // A bare segment: mode -1, any data, writes nothing.
  explicit DataSegment(std::string data) : data(std::move(data)), mode(-1) {}
  virtual ~DataSegment() = default;
  DataSegment(const DataSegment&) = delete;
  DataSegment& operator=(const DataSegment&) = delete;

  const std::string data;  // 8-bit text, one character per byte
  const int mode;          // the mode indicator written in front of the segment

  int getLength() const { return static_cast<int>(data.size()); }
  const std::string& str() const { return data; }
  virtual bool is_valid_data(std::string_view) const { return true; }
  virtual void write(BitBuffer&) const {}

 protected:
  // Subclasses check their data with their own is_valid_data.
  DataSegment(std::string data, int mode) : data(std::move(data)), mode(mode) {}
  void check_data() const;
};

using SegmentPtr = std::shared_ptr<const DataSegment>;

class NumericSegment : public DataSegment {
 public:
  static constexpr int MODE = SymbolMode::MODE_NUMBER;
  explicit NumericSegment(std::string data);
  bool is_valid_data(std::string_view data) const override;
  void write(BitBuffer& buff) const override;
  // The value written for one group of up to three digits in `bits` bits.
  long long chunk_value(std::string_view string, int bits) const;
};

class AlphaNumSegment : public DataSegment {
 public:
  static constexpr int MODE = SymbolMode::MODE_ALPHA_NUM;
  static constexpr std::string_view ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  static constexpr std::string_view ALPHABET_NO_SPACE = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ$%*+-./:";
  static constexpr std::string_view ALPHABET_MAX = "Z";  // the greatest character by code
  // Position in ALPHABET per character code, -1 for every other code.
  static constexpr std::array<int16_t, 256> ALPHABET_INDEX = [] {
    std::array<int16_t, 256> t{};
    t.fill(-1);
    for (int i = static_cast<int>(ALPHABET.size()) - 1; i >= 0; --i)
      t[static_cast<unsigned char>(ALPHABET[static_cast<size_t>(i)])] = static_cast<int16_t>(i);
    return t;
  }();

  explicit AlphaNumSegment(std::string data);
  bool is_valid_data(std::string_view data) const override;
  void write(BitBuffer& buff) const override;
  // The value written for one pair (or single character) in `bits` bits.
  long long chunk_value(std::string_view string, int bits) const;
};

class TerminatedSegment : public DataSegment {
 public:
  static constexpr int MODE = SymbolMode::MODE_TERMINATED;
  explicit TerminatedSegment(std::string data);
  void write(BitBuffer& buff) const override;
  // The byte written for one character: markers light 0, dark and fill 255.
  // Anything but one character raises MyException.
  int mark(std::string_view ch) const;
};

class ByteSegment : public DataSegment {
 public:
  static constexpr int MODE = SymbolMode::MODE_8BIT_BYTE;
  explicit ByteSegment(std::string data);
  void write(BitBuffer& buff) const override;
};

// The quoted printable form of a text: printable ASCII kept, others escaped
// as \xNN (\n, \r, \t, \\ by name), in single quotes unless it holds one.
std::string repr(std::string_view s);

}  // namespace symbolcode
