/*
 * Builds polynomials over GF(256), multiplies them and takes remainders, using the log and
 * exponent tables for the field products. The public constructors strip leading zeros, so a
 * polynomial with any non-zero coefficient starts with one, as the division needs of its divisor.
 * Both operators leave their operands unchanged.
 */
#include "symbolfast/gf256.h"

#include <string>

#include "tools/errors.h"

namespace symbolfast {

namespace {
[[noreturn]] void empty_polynomial(size_t len, int shift) {
  throw tools::MyException(std::to_string(len) + "/" + std::to_string(shift));
}

// a * b in GF(256), 0 when either factor is 0.
inline int field_mul(int a, int b) {
  if (a == 0 || b == 0) return 0;
  return EXP_TABLE[(glog(a) + glog(b)) % 255];
}
}  // namespace

QRPolynomial::QRPolynomial(const std::vector<int>& num, int shift) {
  if (num.empty()) empty_polynomial(num.size(), shift);
  size_t offset = 0;
  while (offset < num.size() && num[offset] == 0) ++offset;
  num_.reserve(num.size() - offset + static_cast<size_t>(shift > 0 ? shift : 0));
  num_.assign(num.begin() + static_cast<std::ptrdiff_t>(offset), num.end());
  // All-zero input has no coefficients left here, so the result is exactly `shift` zeros, or empty
  // without a shift.
  if (shift > 0) num_.resize(num_.size() + static_cast<size_t>(shift), 0);
}

QRPolynomial::QRPolynomial(const uint8_t* num, size_t count, int shift) {
  if (count == 0) empty_polynomial(count, shift);
  size_t offset = 0;
  while (offset < count && num[offset] == 0) ++offset;
  num_.reserve(count - offset + static_cast<size_t>(shift > 0 ? shift : 0));
  num_.assign(num + offset, num + count);
  if (shift > 0) num_.resize(num_.size() + static_cast<size_t>(shift), 0);
}

QRPolynomial QRPolynomial::operator*(const QRPolynomial& e) const {
  // Two empty factors give -1, clamped below to an empty product that the constructor refuses.
  const long count = static_cast<long>(size()) + static_cast<long>(e.size()) - 1;
  std::vector<int> c(count > 0 ? static_cast<size_t>(count) : 0, 0);
  for (size_t i = 0; i < size(); ++i)
    for (size_t j = 0; j < e.size(); ++j) c[i + j] ^= field_mul(num_[i], e.num_[j]);
  return QRPolynomial(c, 0);
}

QRPolynomial QRPolynomial::operator%(const QRPolynomial& e) const {
  if (size() < e.size()) return *this;
  if (e.size() == 0 || e.num_[0] == 0)
    throw tools::MyException("QRPolynomial: divisor without a leading coefficient");
  // One working copy instead of a new polynomial per round: each round cancels
  // the leading coefficient, and the leading zeros that follow are skipped.
  std::vector<int> r = num_;
  const size_t len = r.size(), m = e.size();
  std::vector<int> elog(m);
  // -1 marks a zero coefficient, because glog(0) is 0 just like glog(1).
  for (size_t k = 0; k < m; ++k) elog[k] = e.num_[k] ? glog(e.num_[k]) : -1;
  size_t start = 0;
  while (start < len && r[start] == 0) ++start;
  while (len - start >= m) {
    const int ratio = glog(r[start]) - elog[0];
    for (size_t k = 0; k < m; ++k) {
      if (elog[k] < 0) continue;
      int t = (elog[k] + ratio) % 255;
      // % keeps the sign: logs 2 and 5 with ratio -10 give -8 and -5, which become 247 and 250.
      if (t < 0) t += 255;
      // At k = 0 this XORs r[start] with itself, so start advances every round and the loop ends.
      r[start + k] ^= EXP_TABLE[t];
    }
    while (start < len && r[start] == 0) ++start;
  }
  r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(start));
  // Raw skips the empty check, since an exact division leaves no coefficients.
  return QRPolynomial(Raw{}, std::move(r));
}

}  // namespace symbolfast
