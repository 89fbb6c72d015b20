// Pictures, module matrices and typed arrays: the plain data types every layer
// shares. Header-only so that the value type of the settings can hold them.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace imaging {

enum class Mode { L, LA, RGB, RGBA, CMYK };

constexpr int channels(Mode m) {
  switch (m) {
    case Mode::L: return 1;
    case Mode::LA: return 2;
    case Mode::RGB: return 3;
    case Mode::RGBA: return 4;
    case Mode::CMYK: return 4;
  }
  return 0;
}

inline const char* mode_name(Mode m) {
  switch (m) {
    case Mode::L: return "L";
    case Mode::LA: return "LA";
    case Mode::RGB: return "RGB";
    case Mode::RGBA: return "RGBA";
    case Mode::CMYK: return "CMYK";
  }
  return "?";
}

// An 8-bit picture, samples interleaved, rows top to bottom: the one owning
// picture type of the program (TIFF samples in CMYK included). data always
// holds width × height × bands() samples; both constructors refuse anything
// else. Once handed out as PicturePtr it is never changed: an operation that
// changes pixels copies.
struct Picture {
  Mode mode = Mode::RGB;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> data;

  Picture() = default;
  Picture(Mode m, int w, int h, uint8_t fill = 0)
      : mode(m), width(w), height(h), data(sample_count(m, w, h), fill) {}
  // A picture over samples made elsewhere (a file's rows, an array's bytes).
  Picture(Mode m, int w, int h, std::vector<uint8_t> samples)
      : mode(m), width(w), height(h), data(std::move(samples)) {
    if (data.size() != sample_count(m, w, h))
      throw std::invalid_argument(std::string("a ") + mode_name(m) + " picture of " + std::to_string(w) + " x " +
                                  std::to_string(h) + " pixels needs " + std::to_string(sample_count(m, w, h)) +
                                  " samples, not " + std::to_string(data.size()));
  }

  static size_t sample_count(Mode m, int w, int h) {
    if (w < 0 || h < 0)
      throw std::invalid_argument("picture size " + std::to_string(w) + " x " + std::to_string(h) + " is negative");
    return static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels(m));
  }

  int bands() const { return channels(mode); }
  size_t stride() const { return static_cast<size_t>(width) * bands(); }
  uint8_t* px(int x, int y) { return data.data() + static_cast<size_t>(y) * stride() + static_cast<size_t>(x) * bands(); }
  const uint8_t* px(int x, int y) const { return data.data() + static_cast<size_t>(y) * stride() + static_cast<size_t>(x) * bands(); }

  bool operator==(const Picture& o) const {
    return mode == o.mode && width == o.width && height == o.height && data == o.data;
  }
};

using PicturePtr = std::shared_ptr<const Picture>;

inline PicturePtr share(Picture p) { return std::make_shared<const Picture>(std::move(p)); }

// A two-dimensional matrix with value semantics (a copy is deep), first index the row.
template <class T>
class Matrix {
 public:
  Matrix() = default;
  Matrix(int rows, int cols, T fill = T{})
      : rows_(rows), cols_(cols), d_(static_cast<size_t>(rows) * static_cast<size_t>(cols), fill) {}

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool empty() const { return d_.empty(); }
  T& operator()(int r, int c) { return d_[static_cast<size_t>(r) * cols_ + c]; }
  const T& operator()(int r, int c) const { return d_[static_cast<size_t>(r) * cols_ + c]; }
  T* row(int r) { return d_.data() + static_cast<size_t>(r) * cols_; }
  const T* row(int r) const { return d_.data() + static_cast<size_t>(r) * cols_; }
  std::vector<T>& data() { return d_; }
  const std::vector<T>& data() const { return d_; }
  void fill(T v) { std::fill(d_.begin(), d_.end(), v); }

  bool operator==(const Matrix& o) const { return rows_ == o.rows_ && cols_ == o.cols_ && d_ == o.d_; }

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<T> d_;
};

enum class DType { Bool, U8, I8, I16, I32, I64, F32, F64 };

constexpr size_t dtype_size(DType t) {
  switch (t) {
    case DType::Bool: case DType::U8: case DType::I8: return 1;
    case DType::I16: return 2;
    case DType::I32: case DType::F32: return 4;
    case DType::I64: case DType::F64: return 8;
  }
  return 0;
}

inline const char* dtype_name(DType t) {
  switch (t) {
    case DType::Bool: return "bool";
    case DType::U8: return "uint8";
    case DType::I8: return "int8";
    case DType::I16: return "int16";
    case DType::I32: return "int32";
    case DType::I64: return "int64";
    case DType::F32: return "float32";
    case DType::F64: return "float64";
  }
  return "?";
}

template <class T> constexpr DType dtype_of();
template <> constexpr DType dtype_of<uint8_t>() { return DType::U8; }
template <> constexpr DType dtype_of<int8_t>() { return DType::I8; }
template <> constexpr DType dtype_of<int16_t>() { return DType::I16; }
template <> constexpr DType dtype_of<int32_t>() { return DType::I32; }
template <> constexpr DType dtype_of<int64_t>() { return DType::I64; }
template <> constexpr DType dtype_of<float>() { return DType::F32; }
template <> constexpr DType dtype_of<double>() { return DType::F64; }

// A typed n-dimensional array (row-major) as settings and project files hold it.
struct Array {
  DType dtype = DType::U8;
  std::vector<int64_t> shape;
  std::vector<uint8_t> bytes;

  size_t count() const {
    size_t n = 1;
    for (auto s : shape) n *= static_cast<size_t>(s);
    return n;
  }
  // Element i converted to double (every dtype fits exactly except huge int64).
  double at(size_t i) const {
    const uint8_t* p = bytes.data() + i * dtype_size(dtype);
    switch (dtype) {
      case DType::Bool: case DType::U8: return *p;
      case DType::I8: return static_cast<int8_t>(*p);
      case DType::I16: { int16_t v; std::memcpy(&v, p, 2); return v; }
      case DType::I32: { int32_t v; std::memcpy(&v, p, 4); return v; }
      case DType::I64: { int64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v); }
      case DType::F32: { float v; std::memcpy(&v, p, 4); return v; }
      case DType::F64: { double v; std::memcpy(&v, p, 8); return v; }
    }
    return 0;
  }
  bool operator==(const Array& o) const { return dtype == o.dtype && shape == o.shape && bytes == o.bytes; }

  template <class T>
  static Array from_matrix(const Matrix<T>& m) {
    Array a;
    a.dtype = dtype_of<T>();
    a.shape = {m.rows(), m.cols()};
    a.bytes.resize(m.data().size() * sizeof(T));
    if (!a.bytes.empty()) std::memcpy(a.bytes.data(), m.data().data(), a.bytes.size());
    return a;
  }
  // Any two-dimensional array as a matrix of T (values converted).
  template <class T>
  Matrix<T> to_matrix() const {
    if (shape.size() != 2) throw std::invalid_argument("array is not two-dimensional");
    Matrix<T> m(static_cast<int>(shape[0]), static_cast<int>(shape[1]));
    if (dtype == dtype_of<T>()) {
      if (!bytes.empty()) std::memcpy(m.data().data(), bytes.data(), bytes.size());
    } else {
      for (size_t i = 0; i < m.data().size(); ++i) m.data()[i] = static_cast<T>(at(i));
    }
    return m;
  }
};

using ArrayPtr = std::shared_ptr<const Array>;

}  // namespace imaging
