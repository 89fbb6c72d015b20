/*
 * Keeps a mask of forced modules in a project setting and renews an id when that setting changes.
 * Queries go through get(), which first runs prep() to fit the stored value to the symbol size,
 * and changes end in store(), which writes a mask without forced modules as none. The copy in
 * seen_ serves only to detect a value set by other code.
 */
#include "pinmask/pinmask.h"

#include <algorithm>

#include "appconf/appconf.h"
#include "tools/errors.h"
#include "tools/ids.h"

namespace pinmask {

namespace {

// The stored value as a 0/1 matrix; none for none.
std::optional<Matrix<uint8_t>> read(const tools::Value& v) {
  using tools::Kind;
  if (v.is_none()) return std::nullopt;
  Matrix<uint8_t> m;
  if (v.is(Kind::Array)) {
    const auto& a = *v.as_array();
    if (a.shape.size() != 2) throw tools::TypeError("forced mask must be a two-dimensional module matrix");
    m = Matrix<uint8_t>(static_cast<int>(a.shape[0]), static_cast<int>(a.shape[1]));
    for (size_t i = 0; i < m.data().size(); ++i) m.data()[i] = a.at(i) != 0 ? 1 : 0;
  } else if (v.is(Kind::List)) {
    const auto& rows = v.as_list();
    size_t cols = 0;
    // Rows may differ in length: the longest sets the width, and missing ends stay 0.
    for (const auto& r : rows) cols = std::max(cols, r.as_list().size());
    m = Matrix<uint8_t>(static_cast<int>(rows.size()), static_cast<int>(cols), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i].as_list();
      for (size_t j = 0; j < r.size(); ++j)
        m(static_cast<int>(i), static_cast<int>(j)) = r[j].as_int() != 0 ? 1 : 0;
    }
  } else {
    throw tools::TypeError(std::string("forced mask must be a module matrix, not ") + v.type_name());
  }
  return m;
}

// m brought to n x n about the centre.
Matrix<uint8_t> fit(const Matrix<uint8_t>& m, int n) {
  if (m.rows() == n && m.cols() == n) return m;
  Matrix<uint8_t> out(n, n, 0);
  // From 21 to 25 dr is 2, so module (10, 10) moves to (12, 12); from 25 to 21 it is -2, and the
  // bounds check drops the outer two rows and columns on each side.
  const int dr = (n - m.rows()) / 2, dc = (n - m.cols()) / 2;
  for (int r = 0; r < m.rows(); ++r)
    for (int c = 0; c < m.cols(); ++c) {
      const int R = r + dr, C = c + dc;
      if (R >= 0 && R < n && C >= 0 && C < n) out(R, C) = m(r, c);
    }
  return out;
}

bool any(const Matrix<uint8_t>& m) {
  return std::any_of(m.data().begin(), m.data().end(), [](uint8_t v) { return v != 0; });
}

}  // namespace

PinMask::PinMask(MaskDocument* doc, std::string key) : ids(tools::new_id()), key(std::move(key)), doc_(doc) {
  // The parameter key has been moved from, hence this->key.
  if (!appconf::qri().has_key(this->key)) throw tools::KeyError("no forced-mask setting \"" + this->key + "\"");
}

int PinMask::modules() { return doc_->get_edge_length_modules().first; }

void PinMask::store(const std::optional<Matrix<uint8_t>>& m) {
  tools::Value v;
  if (m && any(*m)) v = tools::Value(std::make_shared<const imaging::Array>(imaging::Array::from_matrix(*m)));
  const tools::Value& old = appconf::qri().attr(key);
  // Must come before set_attr, while the previous value is still there to compare.
  if (!(old == v)) ids = tools::new_id();
  appconf::qri().set_attr(key, std::move(v));
  seen_ = appconf::qri().attr(key);
}

void PinMask::prep() {
  const tools::Value& v = appconf::qri().attr(key);
  if (!seen_ || !(*seen_ == v)) ids = tools::new_id();  // replaced behind our back (project load)
  // Set before read() can throw, so a bad value renews ids once and not on each retry.
  seen_ = v;
  auto m = read(v);
  const int n = modules();
  // A list is stored again even at the right size, which turns it into the array form.
  if (m && (m->rows() != n || m->cols() != n || !v.is(tools::Kind::Array))) store(fit(*m, n));
}

void PinMask::clear() { store(std::nullopt); }

void PinMask::set_matrix(const Matrix<uint8_t>& m) {
  const int n = modules();
  if (m.rows() != n || m.cols() != n)
    throw tools::ValueError("forced mask of " + std::to_string(m.rows()) + " x " + std::to_string(m.cols()) +
                            " modules for a symbol of " + std::to_string(n));
  store(m);
}

std::optional<Matrix<uint8_t>> PinMask::get() {
  prep();
  return read(appconf::qri().attr(key));
}

bool PinMask::set_module(int x, int y, bool on) {
  const int n = modules();
  if (x < 0 || y < 0 || x >= n || y >= n) return false;
  // get() has fitted the mask to n, so the position checked above is valid in it.
  Matrix<uint8_t> m = get().value_or(Matrix<uint8_t>(n, n, 0));
  if ((m(y, x) != 0) == on) return false;
  m(y, x) = on ? 1 : 0;
  store(m);
  return true;
}

bool PinMask::is_forced(int x, int y) {
  auto m = get();
  const int n = modules();
  if (!m || x < 0 || y < 0 || x >= n || y >= n) return false;
  return (*m)(y, x) != 0;
}

int PinMask::count() {
  auto m = get();
  if (!m) return 0;
  return static_cast<int>(std::count_if(m->data().begin(), m->data().end(), [](uint8_t v) { return v != 0; }));
}

}  // namespace pinmask
