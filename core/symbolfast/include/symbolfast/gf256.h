// Arithmetic in GF(2^8) with the QR primitive polynomial x^8 + x^4 + x^3 + x^2 + 1
// and polynomials over that field, as the Reed-Solomon coding of the encoder needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace symbolfast {

namespace detail {
constexpr std::array<int, 256> make_exp_table() {
  std::array<int, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = i;
  for (int i = 0; i < 8; ++i) t[i] = 1 << i;
  for (int i = 8; i < 256; ++i) t[i] = t[i - 4] ^ t[i - 5] ^ t[i - 6] ^ t[i - 8];
  return t;
}
constexpr std::array<int, 256> make_log_table(const std::array<int, 256>& e) {
  std::array<int, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = i;
  for (int i = 0; i < 255; ++i) t[e[i]] = i;
  return t;
}
}  // namespace detail

// EXP_TABLE[i] = alpha^i (entry 255 is 1 again); LOG_TABLE[EXP_TABLE[i]] = i.
// LOG_TABLE[0] is never written by the construction and keeps 0.
inline constexpr std::array<int, 256> EXP_TABLE = detail::make_exp_table();
inline constexpr std::array<int, 256> LOG_TABLE = detail::make_log_table(EXP_TABLE);

// LOG_TABLE[n]; no range check beyond 0..255 (outside that: 0).
constexpr int glog(int n) { return (n >= 0 && n < 256) ? LOG_TABLE[n] : 0; }

// alpha^n for any integer n, negative ones included.
constexpr int gexp(int n) {
  int r = n % 255;
  if (r < 0) r += 255;
  return EXP_TABLE[r];
}

// A polynomial over GF(256), coefficients highest power first. Immutable once built.
class QRPolynomial {
 public:
  // Drops the leading zeros of `num` and appends `shift` zeros (times x^shift).
  // An empty `num` fails with MyException "<len>/<shift>".
  QRPolynomial(const std::vector<int>& num, int shift);
  QRPolynomial(std::initializer_list<int> num, int shift) : QRPolynomial(std::vector<int>(num), shift) {}
  QRPolynomial(const uint8_t* num, size_t count, int shift);

  int operator[](size_t i) const { return num_[i]; }
  size_t size() const { return num_.size(); }
  auto begin() const { return num_.begin(); }
  auto end() const { return num_.end(); }
  const std::vector<int>& num() const { return num_; }

  // Product over GF(256); a zero coefficient contributes the true field product 0.
  QRPolynomial operator*(const QRPolynomial& e) const;
  // Remainder of the division by `e`; *this itself when it is shorter than `e`.
  // A divisor without a non-zero leading coefficient is refused.
  QRPolynomial operator%(const QRPolynomial& e) const;

  bool operator==(const QRPolynomial& o) const { return num_ == o.num_; }

 private:
  struct Raw {};
  QRPolynomial(Raw, std::vector<int> num) : num_(std::move(num)) {}
  std::vector<int> num_;
};

}  // namespace symbolfast
