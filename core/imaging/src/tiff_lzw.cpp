#include "imaging/tiff_lzw.h"

#include <cstring>
#include <vector>

namespace imaging {

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEnd = 257;
constexpr unsigned kFirst = 258;
// A reader's table holds one entry less than ours at every code (it adds an
// entry only once it has seen the next code), so starting anew when ours
// reaches 4094 keeps every code within 12 bits on both sides.
constexpr unsigned kFull = 4094;
constexpr int kMinBits = 9;
constexpr int kMaxBits = 12;

// Codes into bytes, highest bit first.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void put(unsigned code, int bits) {
    acc_ = (acc_ << bits) | code;
    n_ += bits;
    while (n_ >= 8) {
      n_ -= 8;
      out_.push_back(static_cast<char>(static_cast<uint8_t>(acc_ >> n_)));
    }
    acc_ &= (1u << n_) - 1u;
  }
  void flush() {
    if (n_ > 0) out_.push_back(static_cast<char>(static_cast<uint8_t>(acc_ << (8 - n_))));
    n_ = 0;
    acc_ = 0;
  }

 private:
  std::string& out_;
  uint32_t acc_ = 0;
  int n_ = 0;
};

// The string table without its runs of zeros: (prefix code, next byte) to
// code, open addressing. A new generation empties it without touching memory.
class Table {
 public:
  Table() : slots_(kSize) {}
  void clear() {
    if (++gen_ == 0) {  // wrapped: really empty it once
      for (Slot& s : slots_) s = Slot{};
      gen_ = 1;
    }
  }
  int find(unsigned prefix, unsigned byte) const {
    const uint32_t key = (prefix << 8) | byte;
    for (uint32_t i = hash(key);; i = (i + 1) & (kSize - 1)) {
      const Slot& s = slots_[i];
      if (s.gen != gen_) return -1;
      if (s.key == key) return s.code;
    }
  }
  void add(unsigned prefix, unsigned byte, unsigned code) {
    const uint32_t key = (prefix << 8) | byte;
    uint32_t i = hash(key);
    while (slots_[i].gen == gen_) i = (i + 1) & (kSize - 1);
    slots_[i] = Slot{key, static_cast<uint16_t>(code), gen_};
  }

 private:
  static constexpr uint32_t kSize = 1u << 13;  // at most 3836 entries: under half full
  static uint32_t hash(uint32_t key) { return (key * 2654435761u) >> (32 - 13); }
  struct Slot {
    uint32_t key = 0;
    uint16_t code = 0;
    uint16_t gen = 0;
  };
  std::vector<Slot> slots_;
  uint16_t gen_ = 1;
};

// The strings that end in zeros, kept apart from the table: every string is
// a root (empty, or ending in another byte) followed by a number of zeros,
// and a root's chain lists the codes of the root followed by 0, 1, 2, ...
// zeros. A run of zeros is so crossed with one step per code sent instead
// of one table look-up per byte.
struct Chains {
  static constexpr unsigned kZeros = 4096;  // the root of the strings of zeros alone: the empty string
  static constexpr uint16_t kNone = 0xffff;
  uint16_t rootOf[4096];
  uint16_t depth[4096];
  std::vector<std::vector<uint16_t>> chains = std::vector<std::vector<uint16_t>>(kZeros + 1);

  // A fresh table of the 256 bytes; `used` is the first code not in use.
  void start(unsigned used) {
    for (unsigned c = 0; c < used && c < kZeros; ++c) chains[c].clear();
    for (unsigned b = 1; b < 256; ++b) root(b);
    chains[kZeros].assign({kNone, 0});
    rootOf[0] = kZeros;
    depth[0] = 1;
  }
  void root(unsigned code) {
    rootOf[code] = static_cast<uint16_t>(code);
    depth[code] = 0;
    chains[code].assign(1, static_cast<uint16_t>(code));
  }
  // `code` followed by one zero is the string `added`; code is its chain's last.
  void extend(unsigned code, unsigned added) {
    rootOf[added] = rootOf[code];
    depth[added] = static_cast<uint16_t>(depth[code] + 1);
    chains[rootOf[code]].push_back(static_cast<uint16_t>(added));
  }
  const std::vector<uint16_t>& chain_of(unsigned code) const { return chains[rootOf[code]]; }
};

// Zero bytes from p on, at most n.
size_t zeros_at(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w != 0) break;
    i += 8;
  }
  while (i < n && p[i] == 0) ++i;
  return i;
}

}  // namespace

struct TiffLzwEncoder::Tables {
  Table table;
  Chains chains;
};

TiffLzwEncoder::TiffLzwEncoder() : tables_(std::make_unique<Tables>()) {}
TiffLzwEncoder::~TiffLzwEncoder() = default;

void TiffLzwEncoder::encode(const uint8_t* data, size_t size, std::string& out) {
  BitWriter w(out);
  Table& table = tables_->table;
  Chains& chains = tables_->chains;
  table.clear();
  chains.start(kFirst);
  unsigned next = kFirst;
  int bits = kMinBits;
  w.put(kClear, bits);
  if (size == 0) {
    w.put(kEnd, bits);
    w.flush();
    return;
  }
  // Sends `code` and enters it followed by `byte` as the next string.
  auto send = [&](unsigned code, unsigned byte) {
    w.put(code, bits);
    if (byte == 0) chains.extend(code, next);
    else {
      table.add(code, byte, next);
      chains.root(next);
    }
    if (++next >= kFull) {
      w.put(kClear, bits);
      table.clear();
      chains.start(next);
      next = kFirst;
      bits = kMinBits;
    } else if (next > (1u << bits) - 1u) {
      ++bits;
    }
  };

  unsigned cur = data[0];
  size_t i = 1;
  while (i < size) {
    if (data[i] == 0) {
      // Along the zeros as far as the strings of cur followed by zeros reach
      // (looking no further than that).
      const std::vector<uint16_t>& chain = chains.chain_of(cur);
      const size_t depth = chains.depth[cur];
      const size_t reach = chain.size() - 1 - depth;
      const size_t step = zeros_at(data + i, reach < size - i ? reach : size - i);
      i += step;
      cur = chain[depth + step];
      if (i < size && data[i] == 0) {  // the zeros go on past the longest such string
        send(cur, 0);
        cur = 0;
        ++i;
      }
      continue;
    }
    const unsigned byte = data[i];
    const int found = table.find(cur, byte);
    if (found >= 0) {
      cur = static_cast<unsigned>(found);
    } else {
      send(cur, byte);
      cur = byte;
    }
    ++i;
  }
  w.put(cur, bits);
  // The reader enters one more string after this code before it reads the end.
  if (++next > (1u << bits) - 1u && bits < kMaxBits) ++bits;
  w.put(kEnd, bits);
  w.flush();
}

void tiff_predict_rows(const uint8_t* in, uint8_t* out, size_t rows, size_t width, size_t samples) {
  const size_t row = width * samples;
  for (size_t y = 0; y < rows; ++y, in += row, out += row) {
    const size_t first = row < samples ? row : samples;
    std::memcpy(out, in, first);
    for (size_t k = samples; k < row; ++k) out[k] = static_cast<uint8_t>(in[k] - in[k - samples]);
  }
}

}  // namespace imaging
