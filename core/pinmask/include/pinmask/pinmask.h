// Forced-module masks of a design: which modules are painted light (or dark)
// whatever the encoded symbol says. A mask lives in the project settings
// under its key (prj.qri.forceQWhite / prj.qri.forceQBlack) so that it is
// saved and loaded with the project: none while nothing is forced, else an
// n x n uint8 array in the orientation of the rendered picture (first index
// the module row from the top), 1 on forced modules.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "imaging/types.h"
#include "tools/value.h"

namespace pinmask {

using imaging::Matrix;

// What a mask needs of the design document: the symbol size.
class MaskDocument {
 public:
  virtual ~MaskDocument() = default;
  // (modules per side, modules per side with both quiet zones).
  virtual std::pair<int, int> get_edge_length_modules() = 0;
};

class PinMask {
 public:
  // `key` names the project setting that holds the mask; a key that is not
  // a setting of prj.qri fails with KeyError.
  PinMask(MaskDocument* doc, std::string key);
  virtual ~PinMask() = default;

  // Changes with every change of the mask (a fresh tools::new_id()); the
  // renderer keys its pictures on it.
  std::string ids;
  const std::string key;

  // Brings the stored mask to the current symbol size (a mask made for
  // another version is cropped or padded about the centre, where the overlay
  // usually lies) and notices a mask replaced behind its back, such as by a
  // project load. A stored value that is no matrix fails with TypeError.
  virtual void prep();
  // Nothing forced afterwards.
  void clear();
  // Forces exactly the modules marked non-zero in covered (n x n, picture
  // orientation); none clears. A matrix of another size fails with ValueError.
  template <class T>
  void set_all(const std::optional<Matrix<T>>& covered) {
    if (!covered) return clear();
    Matrix<uint8_t> m(covered->rows(), covered->cols());
    for (size_t i = 0; i < m.data().size(); ++i) m.data()[i] = covered->data()[i] != 0 ? 1 : 0;
    set_matrix(m);
  }
  // One module at column x, row y of the picture's module grid; a position
  // outside the symbol (the quiet zone under the mouse) changes nothing.
  // Returns whether the mask changed.
  bool set_module(int x, int y, bool on);

  // The stored mask at the current size, or none when nothing is forced.
  std::optional<Matrix<uint8_t>> get();
  bool is_forced(int x, int y);
  int count();

 private:
  int modules();
  void set_matrix(const Matrix<uint8_t>& m);
  void store(const std::optional<Matrix<uint8_t>>& m);
  MaskDocument* doc_;
  std::optional<tools::Value> seen_;  // the stored value as last read or written
};

}  // namespace pinmask
