// The dynamic value that settings entries hold: none, bool, int, real, text,
// bytes, tuple, list, map, settings container, picture, array or an object.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "imaging/types.h"
#include "tools/errors.h"

namespace tools {

class Value;
class DotDict;
using DotDictPtr = std::shared_ptr<DotDict>;

// A byte string, kept apart from text so the two never mix.
struct Bytes {
  std::string data;
  Bytes() = default;
  explicit Bytes(std::string d) : data(std::move(d)) {}
  bool operator==(const Bytes&) const = default;
};

using List = std::vector<Value>;
using Map = std::map<std::string, Value>;

// An immutable, hashable sequence (colours, cursor shapes).
struct Tuple {
  std::vector<Value> items;
  Tuple() = default;
  Tuple(std::initializer_list<Value> il);
  explicit Tuple(std::vector<Value> v);
  // Defined out of line: Value is still incomplete here.
  size_t size() const;
  const Value& operator[](size_t i) const;
  bool operator==(const Tuple& o) const;
};

// Objects that settings hold by identity (module data of other libraries).
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string type_name() const = 0;
  virtual std::string repr() const { return "<" + type_name() + ">"; }
  virtual bool equals(const Object& o) const { return this == &o; }
};
using ObjectPtr = std::shared_ptr<Object>;

enum class Kind { None, Bool, Int, Real, Text, Bytes, Tuple, List, Map, DotDict, Picture, Array, Object };

const char* kind_name(Kind k);

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<int64_t>(i)) {}
  Value(long i) : v_(static_cast<int64_t>(i)) {}
  Value(long long i) : v_(static_cast<int64_t>(i)) {}
  Value(unsigned i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Bytes b) : v_(std::move(b)) {}
  Value(Tuple t) : v_(std::move(t)) {}
  Value(List l) : v_(std::move(l)) {}
  Value(Map m) : v_(std::move(m)) {}
  Value(DotDictPtr d);
  Value(imaging::PicturePtr p);
  Value(imaging::ArrayPtr a);
  Value(ObjectPtr o);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  const char* kind_name() const { return tools::kind_name(kind()); }
  bool is_none() const { return kind() == Kind::None; }
  bool is(Kind k) const { return kind() == k; }
  bool is_number() const { return kind() == Kind::Bool || kind() == Kind::Int || kind() == Kind::Real; }
  // A map of either kind (plain map or settings container).
  bool is_mapping() const { return kind() == Kind::Map || kind() == Kind::DotDict; }

  // Typed getters: a value of another kind fails with TypeError.
  bool as_bool() const;        // bool or int
  int64_t as_int() const;      // int or bool
  double as_real() const;      // real, int or bool
  const std::string& as_text() const;
  const Bytes& as_bytes() const;
  const Tuple& as_tuple() const;
  const List& as_list() const;
  List& as_list();
  const Map& as_map() const;
  Map& as_map();
  const DotDictPtr& as_dotdict() const;
  const imaging::PicturePtr& as_picture() const;
  const imaging::ArrayPtr& as_array() const;
  const ObjectPtr& as_object() const;
  template <class T>
  std::shared_ptr<T> as() const { return std::dynamic_pointer_cast<T>(as_object()); }

  // Truth as a condition reads it: none, 0, empty text and empty sequences are false.
  bool truthy() const;

  // Deep equality; numbers compare by value (1 == true == 1.0), a plain map
  // equals a settings container of the same content.
  bool operator==(const Value& o) const;
  bool operator!=(const Value& o) const { return !(*this == o); }

  // Hash value: equal values hash alike within a run. Lists, maps, containers
  // and arrays have none (TypeError); pictures and objects hash by identity.
  int64_t hash() const;

  std::string str() const;   // text form (a text shows as itself)
  std::string repr() const;  // quoted form (a text shows quoted)
  std::string type_name() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Bytes, Tuple, List, Map, DotDictPtr,
               imaging::PicturePtr, imaging::ArrayPtr, ObjectPtr>
      v_;
  [[noreturn]] void mismatch(const char* wanted) const;
};

// Shortest round-trip text of a real, in the usual notation ("1.0", "0.25", "1e-05").
std::string format_real(double d);

}  // namespace tools
