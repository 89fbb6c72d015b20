// Change ids and change keys: an object whose content feeds a picture carries
// an id that is replaced when the content changes; a computation sums up its
// inputs in a key and skips its work while the key stays the same.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <vector>

#include "tools/value.h"

namespace tools {

// A fresh id: the decimal text of a run-wide counter that starts at 1, so the
// first id is "2". Thread-safe.
std::string new_id();
inline std::string new_ids() { return new_id(); }
// The counter's current value.
long long id_counter();

// Objects that always carry an id.
template <class T>
concept HasIds = requires(const T& t) {
  { t.ids } -> std::convertible_to<std::string>;
};
// Objects that may lack an id until one is made for them.
template <class T>
concept MayHaveIds = requires(T& t) {
  { t.ids } -> std::same_as<std::optional<std::string>&>;
};
template <class T>
concept ComputesIds = requires(const T& t) {
  { t.get_ids() } -> std::convertible_to<std::string>;
};

// Id of a plain value: "None" for none, else "h" and its hash (TypeError for
// values without a hash). With forceManual, a plain value has no id:
// AttributeError.
std::string get_ids(const Value& x, bool forceManual = false, bool allowMake = false);

template <HasIds T>
std::string get_ids(const T* x, bool = false, bool = false) {
  return x ? std::string(x->ids) : "None";
}

template <MayHaveIds T>
std::string get_ids(T* x, bool forceManual = false, bool allowMake = false) {
  if (!x) return "None";
  if (x->ids) return *x->ids;
  if (!forceManual) return "h" + std::to_string(reinterpret_cast<uintptr_t>(x) >> 4);
  if (allowMake) {
    x->ids = new_id();
    return *x->ids;
  }
  throw AttributeError("object has no attribute 'ids'");
}

// Appends get_ids(x) to keyList[0] and returns x.
template <class X>
const X& append_ids(const X& x, std::vector<std::string>& keyList, bool forceManual = false,
                    bool allowMake = false) {
  if (keyList.empty()) keyList.emplace_back();
  keyList[0] += get_ids(x, forceManual, allowMake);
  return x;
}

class ChangeKey {
 public:
  std::string s;

  // "h" and the hash value.
  const Value& add_hash(const Value& x) {
    s += "h" + std::to_string(x.hash());
    return x;
  }
  // "f" and the object's own get_ids(), "fNone" for none.
  template <ComputesIds T>
  T* add_get_ids(T* x) {
    s += "f";
    s += x ? std::string(x->get_ids()) : "None";
    return x;
  }
  // "a" and the object's ids, "aNone" for none.
  template <class T>
  T* add_ids(T* x) {
    s += "a";
    if (!x) {
      s += "None";
    } else if constexpr (MayHaveIds<T>) {
      if (!x->ids) throw AttributeError("object has no attribute 'ids'");
      s += *x->ids;
    } else {
      s += std::string(x->ids);
    }
    return x;
  }
  const std::string& get() const { return s; }
};

}  // namespace tools
