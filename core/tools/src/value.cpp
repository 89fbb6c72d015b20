#include "tools/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

#include "tools/dotdict.h"

namespace tools {

Tuple::Tuple(std::initializer_list<Value> il) : items(il) {}
Tuple::Tuple(std::vector<Value> v) : items(std::move(v)) {}
size_t Tuple::size() const { return items.size(); }
const Value& Tuple::operator[](size_t i) const { return items[i]; }
bool Tuple::operator==(const Tuple& o) const { return items == o.items; }

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::None: return "none";
    case Kind::Bool: return "bool";
    case Kind::Int: return "int";
    case Kind::Real: return "real";
    case Kind::Text: return "text";
    case Kind::Bytes: return "bytes";
    case Kind::Tuple: return "tuple";
    case Kind::List: return "list";
    case Kind::Map: return "map";
    case Kind::DotDict: return "DotDict";
    case Kind::Picture: return "picture";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
  }
  return "?";
}

Value::Value(DotDictPtr d) {
  if (d) v_ = std::move(d);
}
Value::Value(imaging::PicturePtr p) {
  if (p) v_ = std::move(p);
}
Value::Value(imaging::ArrayPtr a) {
  if (a) v_ = std::move(a);
}
Value::Value(ObjectPtr o) {
  if (o) v_ = std::move(o);
}

void Value::mismatch(const char* wanted) const {
  throw TypeError(std::string("expected a value of kind ") + wanted + ", got " + kind_name() + " (" +
                  repr().substr(0, 80) + ")");
}

bool Value::as_bool() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  if (auto* i = std::get_if<int64_t>(&v_)) return *i != 0;
  mismatch("bool");
}
int64_t Value::as_int() const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
  mismatch("int");
}
double Value::as_real() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  if (auto* b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
  mismatch("real");
}
#define GLY_GETTER(T, name, kindtext)                   \
  if (auto* p = std::get_if<T>(&v_)) return *p;         \
  mismatch(kindtext);

const std::string& Value::as_text() const { GLY_GETTER(std::string, text, "text") }
const Bytes& Value::as_bytes() const { GLY_GETTER(Bytes, bytes, "bytes") }
const Tuple& Value::as_tuple() const { GLY_GETTER(Tuple, tuple, "tuple") }
const List& Value::as_list() const { GLY_GETTER(List, list, "list") }
List& Value::as_list() { GLY_GETTER(List, list, "list") }
const Map& Value::as_map() const { GLY_GETTER(Map, map, "map") }
Map& Value::as_map() { GLY_GETTER(Map, map, "map") }
const DotDictPtr& Value::as_dotdict() const { GLY_GETTER(DotDictPtr, dotdict, "DotDict") }
const imaging::PicturePtr& Value::as_picture() const { GLY_GETTER(imaging::PicturePtr, picture, "picture") }
const imaging::ArrayPtr& Value::as_array() const { GLY_GETTER(imaging::ArrayPtr, array, "array") }
const ObjectPtr& Value::as_object() const { GLY_GETTER(ObjectPtr, object, "object") }
#undef GLY_GETTER

bool Value::truthy() const {
  switch (kind()) {
    case Kind::None: return false;
    case Kind::Bool: return std::get<bool>(v_);
    case Kind::Int: return std::get<int64_t>(v_) != 0;
    case Kind::Real: return std::get<double>(v_) != 0.0;
    case Kind::Text: return !std::get<std::string>(v_).empty();
    case Kind::Bytes: return !std::get<Bytes>(v_).data.empty();
    case Kind::Tuple: return std::get<Tuple>(v_).size() != 0;
    case Kind::List: return !std::get<List>(v_).empty();
    case Kind::Map: return !std::get<Map>(v_).empty();
    case Kind::DotDict: return std::get<DotDictPtr>(v_)->size() != 0;
    default: return true;
  }
}

namespace {
bool map_equals_dotdict(const Map& m, const DotDict& d) {
  if (m.size() != d.size()) return false;
  for (auto& [k, v] : m) {
    if (!d.has_key(k) || !(d.item(k) == v)) return false;
  }
  return true;
}
}  // namespace

bool Value::operator==(const Value& o) const {
  if (is_number() && o.is_number()) {
    if (kind() == Kind::Real || o.kind() == Kind::Real) return as_real() == o.as_real();
    return as_int() == o.as_int();
  }
  if (kind() == Kind::Map && o.kind() == Kind::DotDict) return map_equals_dotdict(as_map(), *o.as_dotdict());
  if (kind() == Kind::DotDict && o.kind() == Kind::Map) return map_equals_dotdict(o.as_map(), *as_dotdict());
  if (kind() != o.kind()) return false;
  switch (kind()) {
    case Kind::None: return true;
    case Kind::Text: return as_text() == o.as_text();
    case Kind::Bytes: return as_bytes() == o.as_bytes();
    case Kind::Tuple: return as_tuple() == o.as_tuple();
    case Kind::List: return as_list() == o.as_list();
    case Kind::Map: return as_map() == o.as_map();
    case Kind::DotDict: {
      auto& a = *as_dotdict();
      auto& b = *o.as_dotdict();
      if (&a == &b) return true;
      if (a.size() != b.size()) return false;
      for (auto& [k, v] : a.items())
        if (!b.has_key(k) || !(b.item(k) == v)) return false;
      return true;
    }
    case Kind::Picture: {
      auto& a = as_picture();
      auto& b = o.as_picture();
      return a == b || *a == *b;
    }
    case Kind::Array: {
      auto& a = as_array();
      auto& b = o.as_array();
      if (a == b) return true;
      if (a->shape != b->shape) return false;
      if (a->dtype == b->dtype) return a->bytes == b->bytes;
      for (size_t i = 0; i < a->count(); ++i)
        if (a->at(i) != b->at(i)) return false;
      return true;
    }
    case Kind::Object: {
      auto& a = as_object();
      auto& b = o.as_object();
      return a == b || a->equals(*b);
    }
    default: return false;
  }
}

int64_t Value::hash() const {
  auto mix = [](int64_t h, int64_t v) {
    uint64_t x = static_cast<uint64_t>(h) * 1000003u ^ static_cast<uint64_t>(v);
    return static_cast<int64_t>(x);
  };
  switch (kind()) {
    case Kind::None: return 0x5a5a5a5a;
    case Kind::Bool:
    case Kind::Int: return as_int();  // an integer hashes to its value
    case Kind::Real: {
      double d = as_real();
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        return static_cast<int64_t>(d);  // equal to the integer of the same value
      }
      return static_cast<int64_t>(std::hash<double>{}(d) >> 1);
    }
    case Kind::Text: return static_cast<int64_t>(std::hash<std::string>{}(as_text()) >> 1);
    case Kind::Bytes: return static_cast<int64_t>(std::hash<std::string>{}("b" + as_bytes().data) >> 1);
    case Kind::Tuple: {
      int64_t h = 0x345678;
      for (auto& v : as_tuple().items) h = mix(h, v.hash());
      return h;
    }
    case Kind::Picture: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(as_picture().get()) >> 4);
    case Kind::Object: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(as_object().get()) >> 4);
    default: throw TypeError(std::string("unhashable type: '") + type_name() + "'");
  }
}

std::string format_real(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  // sci = [-]D[.DDD]e(+|-)XX
  auto epos = sci.find('e');
  std::string mant = sci.substr(0, epos);
  int exp = std::stoi(sci.substr(epos + 1));
  bool neg = !mant.empty() && mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  std::string out;
  if (exp < -4 || exp >= 16) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += e;
  } else if (exp < 0) {
    out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  } else {
    size_t intlen = static_cast<size_t>(exp) + 1;
    if (digits.size() <= intlen) {
      out = digits + std::string(intlen - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, intlen) + "." + digits.substr(intlen);
    }
  }
  return neg ? "-" + out : out;
}

namespace {
std::string quote_text(const std::string& s) {
  bool has_single = s.find('\'') != std::string::npos;
  bool has_double = s.find('"') != std::string::npos;
  char q = (has_single && !has_double) ? '"' : '\'';
  std::string out(1, q);
  for (unsigned char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == static_cast<unsigned char>(q)) { out += '\\'; out += static_cast<char>(c); }
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else out += static_cast<char>(c);
  }
  return out + q;
}
std::string quote_bytes(const std::string& s) {
  std::string out = "b'";
  for (unsigned char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\'') out += "\\'";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c >= 0x7f) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else out += static_cast<char>(c);
  }
  return out + "'";
}
}  // namespace

std::string Value::repr() const {
  switch (kind()) {
    case Kind::None: return "None";
    case Kind::Bool: return std::get<bool>(v_) ? "True" : "False";
    case Kind::Int: return std::to_string(std::get<int64_t>(v_));
    case Kind::Real: return format_real(std::get<double>(v_));
    case Kind::Text: return quote_text(as_text());
    case Kind::Bytes: return quote_bytes(as_bytes().data);
    case Kind::Tuple: {
      auto& t = as_tuple().items;
      std::string out = "(";
      for (size_t i = 0; i < t.size(); ++i) out += (i ? ", " : "") + t[i].repr();
      if (t.size() == 1) out += ",";
      return out + ")";
    }
    case Kind::List: {
      std::string out = "[";
      auto& l = as_list();
      for (size_t i = 0; i < l.size(); ++i) out += (i ? ", " : "") + l[i].repr();
      return out + "]";
    }
    case Kind::Map: {
      std::string out = "{";
      bool first = true;
      for (auto& [k, v] : as_map()) {
        out += (first ? "" : ", ") + quote_text(k) + ": " + v.repr();
        first = false;
      }
      return out + "}";
    }
    case Kind::DotDict: {
      std::string out = "{";
      bool first = true;
      for (auto& [k, v] : as_dotdict()->items()) {
        out += (first ? "" : ", ") + quote_text(k) + ": " + v.repr();
        first = false;
      }
      return out + "}";
    }
    case Kind::Picture: {
      auto& p = *as_picture();
      return std::string("<Picture mode=") + imaging::mode_name(p.mode) + " size=" + std::to_string(p.width) +
             "x" + std::to_string(p.height) + ">";
    }
    case Kind::Array: {
      auto& a = *as_array();
      std::string out = std::string("<array ") + imaging::dtype_name(a.dtype) + " shape=(";
      for (size_t i = 0; i < a.shape.size(); ++i) out += (i ? ", " : "") + std::to_string(a.shape[i]);
      return out + ")>";
    }
    case Kind::Object: return as_object()->repr();
  }
  return "?";
}

std::string Value::str() const {
  if (kind() == Kind::Text) return as_text();
  return repr();
}

std::string Value::type_name() const {
  switch (kind()) {
    case Kind::None: return "NoneType";
    case Kind::Bool: return "bool";
    case Kind::Int: return "int";
    case Kind::Real: return "float";
    case Kind::Text: return "str";
    case Kind::Bytes: return "bytes";
    case Kind::Tuple: return "tuple";
    case Kind::List: return "list";
    case Kind::Map: return "dict";
    case Kind::DotDict: return "appconf.DotDict";
    case Kind::Picture: return "imaging.Picture";
    case Kind::Array: return "imaging.Array";
    case Kind::Object: return as_object()->type_name();
  }
  return "?";
}

}  // namespace tools
