/*
 * Turns a project map into tagged JSON text and back, with pictures and arrays carried inside it
 * as base64. Null, booleans, whole numbers and text are written bare; the other kinds become an
 * object with one key such as $real or $list, from which decode picks the kind. Saving encodes the
 * whole tree before the file is written; loading parses, checks format and version, then decodes
 * recursively. Refusals of input made here go through bad, whose message prefix load looks for
 * when it adds the path.
 */
#include "prjstore/prjstore.h"

#include <climits>
#include <cstdio>
#include <cmath>
#include <string_view>
#include <nlohmann/json.hpp>

#include "imaging/png_io.h"
#include "imaging/tiff_io.h"
#include "tools/dotdict.h"
#include "tools/files.h"

namespace prjstore {

using json = nlohmann::json;
using tools::Kind;
using tools::Value;

namespace {

constexpr const char* kFormat = "glyphora-project";
constexpr int kFormatVersion = 1;
// 2^28 bytes, the limit on an array's unpacked size, tested while the shape is read and before its
// data is decoded.
constexpr size_t kMaxArrayBytes = size_t(1) << 28;

constexpr std::string_view kNotAProject = "Not a valid project file: ";

// Being noreturn lets dtype_from and decode end in a call to it without a return. The prefix is
// also what load matches to insert the path.
[[noreturn]] void bad(const std::string& what) { throw tools::ValueError(std::string(kNotAProject) + what); }

// Where the JSON reader stopped, as a user finds it in an editor: "line 3,
// column 7". The reader counts lines itself and names them in its text;
// without them, the byte offset it stopped at.
std::string text_position(const json::parse_error& e) {
  const std::string what = e.what();
  const size_t at = what.find(" at line ");
  long line = 0, column = 0;
  if (at != std::string::npos && std::sscanf(what.c_str() + at, " at line %ld, column %ld", &line, &column) == 2)
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  return "byte " + std::to_string(e.byte);
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

json encode(const Value& v);
Value decode(const json& j, int depth);

json encode_map(const tools::Map& m) {
  // Starts as an object so that an empty map is written as {}; a default json is null, which
  // decode_map refuses.
  json obj = json::object();
  for (auto& [k, v] : m) obj[k] = encode(v);
  return obj;
}

// Compares with the names encode writes through dtype_name. A new type has to be added to this
// list before its arrays can load.
imaging::DType dtype_from(const std::string& s) {
  using imaging::DType;
  for (DType t : {DType::Bool, DType::U8, DType::I8, DType::I16, DType::I32, DType::I64, DType::F32, DType::F64})
    if (s == imaging::dtype_name(t)) return t;
  bad("unknown array type \"" + s + "\"");
}

// CMYK pictures as a separated TIFF, Deflate-compressed (lossless).
std::string cmyk_tiff(const imaging::Picture& p) {
  imaging::TiffWriteOptions o;
  o.compression = imaging::TiffCompression::Deflate;
  return imaging::encode_tiff(p, o);
}

// Serves both the $picture field and decode_picture, so either way an unreadable TIFF ends as a
// ValueError, and so does a readable one that is not CMYK.
imaging::PicturePtr picture_from_tiff(const std::string& bytes) {
  imaging::Picture p;
  try {
    p = imaging::decode_tiff(bytes);
  } catch (const tools::IOError& e) {
    bad("picture data (" + e.message() + ")");
  }
  if (p.mode != imaging::Mode::CMYK) bad("picture mode");
  return imaging::share(std::move(p));
}

json encode(const Value& v) {
  switch (v.kind()) {
    case Kind::None: return nullptr;
    case Kind::Bool: return v.as_bool();
    case Kind::Int: return v.as_int();
    // Tagged because decode refuses a bare real. JSON has no NaN or infinity and the library would
    // write null for them, so they go out as strings.
    case Kind::Real: {
      double d = v.as_real();
      if (std::isfinite(d)) return json{{"$real", d}};
      return json{{"$real", std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf")}};
    }
    case Kind::Text: return v.as_text();
    case Kind::Bytes: return json{{"$bytes", base64_encode(v.as_bytes().data)}};
    case Kind::Tuple: {
      json a = json::array();
      for (auto& x : v.as_tuple().items) a.push_back(encode(x));
      return json{{"$tuple", a}};
    }
    case Kind::List: {
      json a = json::array();
      for (auto& x : v.as_list()) a.push_back(encode(x));
      return json{{"$list", a}};
    }
    case Kind::Map: return json{{"$map", encode_map(v.as_map())}};
    // Shares the tag of a Map, so it loads as a plain Map.
    case Kind::DotDict: {
      tools::Map m(v.as_dotdict()->items().begin(), v.as_dotdict()->items().end());
      return json{{"$map", encode_map(m)}};
    }
    case Kind::Picture: {
      auto& p = *v.as_picture();
      if (p.mode == imaging::Mode::CMYK)  // PNG holds no CMYK: a TIFF, as other programs read it
        return json{{"$picture", {{"mode", "CMYK"}, {"tiff", base64_encode(cmyk_tiff(p))}}}};
      return json{{"$picture", {{"mode", imaging::mode_name(p.mode)}, {"png", base64_encode(imaging::encode_png(p))}}}};
    }
    case Kind::Array: {
      auto& a = *v.as_array();
      return json{{"$array", {{"dtype", imaging::dtype_name(a.dtype)},
                              {"shape", a.shape},
                              {"data", base64_encode(std::string(a.bytes.begin(), a.bytes.end()))}}}};
    }
    // Objects have no stored form: this leads to the TypeError, which ends the whole encoding.
    case Kind::Object: break;
  }
  throw tools::TypeError("cannot store a value of type " + v.type_name() + " in a project file");
}

const json& field(const json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end()) bad(std::string("missing field \"") + name + "\"");
  return *it;
}

// A whole number of the JSON within [lo, hi]. Converting a real (1e67) or an
// out-of-range number to an integer type is undefined, so kind and range are
// checked before the conversion.
long long int_field(const json& obj, const char* name, long long lo, long long hi) {
  const json& v = field(obj, name);
  if (!v.is_number_integer()) bad(std::string("\"") + name + "\" is not a whole number");
  // Compared while still unsigned: 18446744073709551615 converted first would become -1 and could
  // pass as in range. hi must not be negative, since the cast would make it a huge limit.
  bool tooLarge = v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi);
  long long n = tooLarge ? hi : v.get<long long>();
  if (tooLarge || n < lo || n > hi) bad(std::string("\"") + name + "\" out of range");
  return n;
}

// Files written before the TIFF form keep CMYK pictures as their raw samples.
imaging::PicturePtr cmyk_picture(long long w, long long h, std::string_view raw) {
  // Each side is bounded first, so the product cannot overflow.
  if (w <= 0 || h <= 0 || w > imaging::kMaxPixels || h > imaging::kMaxPixels || w * h > imaging::kMaxPixels)
    bad("picture size");
  // Four samples a pixel, so 5 by 3 needs exactly 60 bytes. This keeps the copy below within
  // p.data.
  if (raw.size() != static_cast<size_t>(w * h * 4)) bad("picture data");
  imaging::Picture p(imaging::Mode::CMYK, static_cast<int>(w), static_cast<int>(h));
  std::copy(raw.begin(), raw.end(), p.data.begin());
  return imaging::share(std::move(p));
}

// The earlier encoding of CMYK pictures (still read): this header, width and
// height as 32-bit big-endian numbers, then the CMYK samples.
constexpr std::string_view kCmykMagic = "GLYCMYK\n";

Value decode_picture_json(const json& j) {
  if (!j.is_object()) bad("picture");
  std::string mode = field(j, "mode").get<std::string>();
  if (mode == "CMYK" && j.contains("tiff")) return Value(picture_from_tiff(base64_decode(field(j, "tiff").get<std::string>())));
  // The decoded string is a temporary that lives until the return expression ends, long enough for
  // the string_view cmyk_picture reads.
  if (mode == "CMYK")
    return Value(cmyk_picture(int_field(j, "width", 1, imaging::kMaxPixels), int_field(j, "height", 1, imaging::kMaxPixels),
                              base64_decode(field(j, "raw").get<std::string>())));
  imaging::Picture p = imaging::decode_png(base64_decode(field(j, "png").get<std::string>()));
  if (mode != imaging::mode_name(p.mode)) bad("picture mode");
  return Value(imaging::share(std::move(p)));
}

Value decode_array_json(const json& j) {
  if (!j.is_object()) bad("array");
  imaging::Array a;
  a.dtype = dtype_from(field(j, "dtype").get<std::string>());
  // Starting at 1 makes an empty shape mean one element; a side of 0 makes the count 0, and then
  // the data must be empty.
  size_t count = 1;
  const json& shape = field(j, "shape");
  if (!shape.is_array()) bad("array shape");
  for (auto& s : shape) {
    // Unsigned JSON numbers beyond INT64_MAX wrap to negatives here (C++20
    // conversion), which the range test refuses.
    if (!s.is_number_integer()) bad("array shape");
    long long n = s.get<long long>();
    if (n < 0 || n > (1LL << 28)) bad("array shape");
    a.shape.push_back(n);
    count *= static_cast<size_t>(n);
    // Tested after every side, which also keeps the product from overflowing: the bytes so far and
    // the next side are each at most 2^28, so at most 2^56 results. For shape [100000, 100000]
    // with 4-byte items, the first side gives 400,000 bytes and passes; the second gives
    // 40,000,000,000 and is refused.
    if (count * imaging::dtype_size(a.dtype) > kMaxArrayBytes) bad("array too large");
  }
  std::string raw = base64_decode(field(j, "data").get<std::string>());
  if (raw.size() != count * imaging::dtype_size(a.dtype)) bad("array data");
  a.bytes.assign(raw.begin(), raw.end());
  return Value(std::make_shared<const imaging::Array>(std::move(a)));
}

// Keys are taken as they stand, not as tags, so a map with a key named $real survives: nested maps
// sit under $map, and the project itself is read directly by this function.
tools::Map decode_map(const json& j, int depth) {
  if (!j.is_object()) bad("map");
  tools::Map m;
  for (auto it = j.begin(); it != j.end(); ++it) m[it.key()] = decode(it.value(), depth + 1);
  return m;
}

Value decode(const json& j, int depth) {
  // Bounds the recursion. The project's own values are at depth 1 and each list, tuple or map adds
  // one; depth 64 is the last accepted.
  if (depth > 64) bad("nested too deeply");
  switch (j.type()) {
    case json::value_t::null: return Value();
    case json::value_t::boolean: return Value(j.get<bool>());
    case json::value_t::number_integer: return Value(j.get<int64_t>());
    // The parser gives non-negative whole numbers as unsigned, so an ordinary 7 arrives here.
    case json::value_t::number_unsigned: {
      auto u = j.get<uint64_t>();
      if (u > static_cast<uint64_t>(INT64_MAX)) bad("integer out of range");
      return Value(static_cast<int64_t>(u));
    }
    case json::value_t::string: return Value(j.get<std::string>());
    case json::value_t::object: break;
    default: bad("untagged value");
  }
  // Comes before begin() is read, because an empty object has no first entry.
  if (j.size() != 1) bad("value with more than one tag");
  const std::string& tag = j.begin().key();
  const json& body = j.begin().value();
  if (tag == "$real") {
    if (body.is_number()) return Value(body.get<double>());
    std::string s = body.is_string() ? body.get<std::string>() : "";
    if (s == "nan") return Value(std::nan(""));
    if (s == "inf") return Value(HUGE_VAL);
    if (s == "-inf") return Value(-HUGE_VAL);
    bad("real");
  }
  if (tag == "$bytes") return Value(tools::Bytes(base64_decode(body.get<std::string>())));
  if (tag == "$tuple" || tag == "$list") {
    if (!body.is_array()) bad("sequence");
    std::vector<Value> items;
    for (auto& x : body) items.push_back(decode(x, depth + 1));
    if (tag == "$tuple") return Value(tools::Tuple(std::move(items)));
    return Value(tools::List(std::move(items)));
  }
  if (tag == "$map") return Value(decode_map(body, depth));
  if (tag == "$picture") return decode_picture_json(body);
  if (tag == "$array") return decode_array_json(body);
  bad("unknown tag \"" + tag + "\"");
}

}  // namespace

std::string base64_encode(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The uint8_t casts matter where char is signed: 0xFF would otherwise extend to -1 and set the
    // higher bits of n.
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += kB64[n >> 18];
    out += kB64[(n >> 12) & 63];
    out += kB64[(n >> 6) & 63];
    out += kB64[n & 63];
  }
  // One or two bytes are left. For "fo", n is 0x666F00, which splits into 25, 38 and 60: Z, m, 8
  // and one =. A single byte gives two characters and two =.
  if (i < in.size()) {
    uint32_t n = uint8_t(in[i]) << 16;
    if (i + 1 < in.size()) n |= uint8_t(in[i + 1]) << 8;
    out += kB64[n >> 18];
    out += kB64[(n >> 12) & 63];
    out += i + 1 < in.size() ? kB64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string base64_decode(const std::string& text) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4) bad("base64 length");
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int a = val(text[i]), b = val(text[i + 1]);
    bool last = i + 4 == text.size();
    // -2 marks padding, legal just in the last group; an = anywhere else goes through val and
    // yields -1, a bad character.
    int c = (last && text[i + 2] == '=') ? -2 : val(text[i + 2]);
    int d = (last && text[i + 3] == '=') ? -2 : val(text[i + 3]);
    // Comes before the shifts, so no negative marker gets into n. "Zm=8", a digit after padding,
    // fails on the last condition.
    if (a < 0 || b < 0 || c == -1 || d == -1 || (c == -2 && d != -2)) bad("base64 data");
    uint32_t n = (a << 18) | (b << 12) | ((c < 0 ? 0 : c) << 6) | (d < 0 ? 0 : d);
    out += static_cast<char>(n >> 16);
    if (c >= 0) out += static_cast<char>((n >> 8) & 0xFF);
    if (d >= 0) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

std::string to_json(const tools::Map& data) {
  json doc = {{"format", kFormat}, {"formatVersion", kFormatVersion}, {"project", encode_map(data)}};
  return doc.dump(1) + "\n";
}

tools::Map from_json(const std::string& text) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    // The reader's own text names its internals; the user needs the place.
    bad("damaged or cut off at " + text_position(e));
  } catch (const json::exception&) {
    bad("damaged");
  }
  // The catch below is for get calls that meet another JSON kind; the ValueError thrown by bad
  // passes it unchanged.
  try {
    if (!doc.is_object()) bad("not a Glyphora project");
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || *format != kFormat) bad("not a Glyphora project");
    // Checked before decoding, so a file of a higher version is reported as such and not by its
    // first unknown tag.
    if (int_field(doc, "formatVersion", LLONG_MIN, LLONG_MAX) > kFormatVersion) bad("written by a newer program");
    return decode_map(field(doc, "project"), 0);
  } catch (const json::exception&) {
    bad("a value of an unexpected kind");
  }
}

tools::Map load(const std::string& filename) {
  // Stays outside the try, so a file that cannot be read keeps the error read_file gives it.
  std::string text = tools::read_file(filename);
  try {
    return from_json(text);
  } catch (tools::Exception& e) {
    // "Not a valid project file: <path> (<what and where>)": the file is named
    // in the message itself, so it is not repeated as the error's file.
    if (dynamic_cast<tools::ValueError*>(&e) && e.message().starts_with(kNotAProject) && !e.filename)
      throw tools::ValueError(std::string(kNotAProject) + filename + " (" +
                              e.message().substr(kNotAProject.size()) + ")");
    // Errors without the prefix keep their type and text and gain the file name; e is a reference,
    // so the rethrown object carries it.
    if (!e.filename) e.filename = filename;
    throw;
  }
}

void save(const tools::Map& data, const std::string& filename) {
  // to_json finishes before the write starts, so a value that cannot be stored leaves the file on
  // disk as it was.
  tools::write_file_atomic(filename, to_json(data));
}

tools::Bytes encode_picture(const imaging::PicturePtr& picture) {
  if (!picture) throw tools::ValueError("no picture to encode");
  if (picture->mode != imaging::Mode::CMYK) return tools::Bytes(imaging::encode_png(*picture));
  return tools::Bytes(cmyk_tiff(*picture));
}

imaging::PicturePtr decode_picture(const tools::Bytes& bytes) {
  const std::string& b = bytes.data;
  // The first bytes decide the form: TIFF, then the kCmykMagic header, and anything else goes to
  // the PNG decoder.
  if (imaging::is_tiff(b)) return picture_from_tiff(b);
  if (!b.starts_with(kCmykMagic)) return imaging::share(imaging::decode_png(b));
  // Ensures that the two 4-byte sizes are there before number indexes into b.
  if (b.size() < kCmykMagic.size() + 8) bad("picture data");
  auto number = [&](size_t at) {
    long long n = 0;
    // Bytes 00 00 01 02 give 258. In a long long even the largest 32-bit size stays positive, so
    // cmyk_picture can refuse it by range.
    for (size_t i = 0; i < 4; ++i) n = n * 256 + static_cast<uint8_t>(b[at + i]);
    return n;
  };
  const size_t head = kCmykMagic.size();
  return cmyk_picture(number(head), number(head + 4), std::string_view(b).substr(head + 8));
}

}  // namespace prjstore
