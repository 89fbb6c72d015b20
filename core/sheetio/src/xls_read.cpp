// Legacy .xls: the compound file through libgsf, the BIFF8 (and BIFF5)
// records of the workbook stream here.
#include <iconv.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

#include "gsf_util.h"
#include "internal.h"
#include "tools/text.h"

namespace sheetio::detail {

namespace {

enum : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kCodePage = 0x0042,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kMulBlank = 0x00BE,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kBlank = 0x0201,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kArray = 0x0221,
  kTable = 0x0236,
  kRk = 0x027E,
  kFormat = 0x041E,
  kShrFmla = 0x04BC,
  kBof = 0x0809,
};

WorkbookError damaged(const std::string& what) { return WorkbookError("Damaged workbook: " + what); }

// Every read of a record is bounds-checked: a short record is damage, never
// a std::out_of_range that escapes as no workbook error.
uint8_t u8(std::string_view d, size_t at) {
  if (at >= d.size()) throw damaged("record too short");
  return static_cast<uint8_t>(d[at]);
}
std::string_view tail(std::string_view d, size_t at) {
  if (at > d.size()) throw damaged("record too short");
  return d.substr(at);
}
uint16_t u16(std::string_view d, size_t at) {
  if (at + 2 > d.size()) throw damaged("record too short");
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}
uint32_t u32(std::string_view d, size_t at) {
  if (at + 4 > d.size()) throw damaged("record too short");
  return static_cast<uint32_t>(u16(d, at)) | static_cast<uint32_t>(u16(d, at + 2)) << 16;
}
double f64(std::string_view d, size_t at) {
  if (at + 8 > d.size()) throw damaged("record too short");
  double v;
  std::memcpy(&v, d.data() + at, 8);  // little-endian host
  return v;
}

struct Record {
  uint16_t type = 0;
  std::string_view data;
};

// The records of the stream from an offset on.
class Records {
 public:
  Records(std::string_view s, size_t at) : s_(s), pos_(at) {}
  bool next(Record& r) {
    if (pos_ + 4 > s_.size()) return false;
    r.type = u16(s_, pos_);
    uint16_t len = u16(s_, pos_ + 2);
    if (pos_ + 4 + len > s_.size()) throw damaged("record runs past the end of the stream");
    r.data = s_.substr(pos_ + 4, len);
    pos_ += 4 + len;
    return true;
  }
  // The type of the next record, without taking it (0xFFFF at the end).
  uint16_t peek() const { return pos_ + 4 <= s_.size() ? u16(s_, pos_) : 0xFFFF; }

 private:
  std::string_view s_;
  size_t pos_;
};

// Reads across a record and its CONTINUE records. A text that runs over a
// record boundary goes on after one option byte that says whether its
// characters are one byte or two.
class ContinuedReader {
 public:
  explicit ContinuedReader(std::vector<std::string_view> segs) : segs_(std::move(segs)) {}
  uint8_t u8() {
    settle();
    return static_cast<uint8_t>(segs_[si_][pos_++]);
  }
  uint16_t u16() {
    uint16_t lo = u8();
    return static_cast<uint16_t>(lo | u8() << 8);
  }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | static_cast<uint32_t>(u16()) << 16;
  }
  void skip(size_t n) {
    while (n) {
      settle();
      size_t k = std::min(n, segs_[si_].size() - pos_);
      pos_ += k;
      n -= k;
    }
  }
  std::string chars(size_t n, bool wide) {
    std::string out;
    while (n) {
      if (pos_ >= segs_[si_].size()) {
        next_segment();
        wide = static_cast<uint8_t>(segs_[si_][pos_++]) & 1;
      }
      size_t w = wide ? 2 : 1;
      size_t k = std::min(n, (segs_[si_].size() - pos_) / w);
      if (k == 0) throw damaged("a character split over two records");
      const char* p = segs_[si_].data() + pos_;
      out += wide ? utf16le_to_utf8(p, k) : latin1_to_utf8(p, k);
      pos_ += k * w;
      n -= k;
    }
    return out;
  }
  // A unicode string: count, option byte, rich-text and extension sizes, characters.
  std::string unicode_string(bool countIsByte = false) {
    size_t cch = countIsByte ? u8() : u16();
    uint8_t flags = u8();
    size_t runs = (flags & 0x08) ? u16() : 0;
    size_t ext = (flags & 0x04) ? u32() : 0;
    std::string s = chars(cch, flags & 0x01);
    skip(runs * 4);
    skip(ext);
    return s;
  }

 private:
  void next_segment() {
    if (si_ + 1 >= segs_.size()) throw damaged("text runs past its record");
    ++si_;
    pos_ = 0;
  }
  void settle() {
    while (pos_ >= segs_[si_].size()) next_segment();
  }
  std::vector<std::string_view> segs_;
  size_t si_ = 0, pos_ = 0;
};

std::string from_codepage(std::string_view bytes, int codepage) {
  std::string b(bytes);
  if (codepage == 1252 || codepage == 0) {
    if (auto r = tools::cp1252_to_utf8(b)) return *r;
    return tools::latin1_to_utf8(b);
  }
  if (codepage == 367 || codepage == 20127 || codepage == 65001) {
    if (tools::is_valid_utf8(b)) return b;
    return tools::latin1_to_utf8(b);
  }
  if (codepage == 28591) return tools::latin1_to_utf8(b);
  std::string name = codepage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codepage);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return tools::latin1_to_utf8(b);
  std::string out(b.size() * 4 + 8, '\0');
  char* in = b.data();
  size_t inLeft = b.size(), outLeft = out.size();
  char* o = out.data();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return tools::latin1_to_utf8(b);
  out.resize(out.size() - outLeft);
  return out;
}

const char* error_text(uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
  }
  return "#ERROR!";
}

double rk_value(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100.0 : v;
}

struct Globals {
  bool biff8 = true;
  int codepage = 1252;
  std::vector<std::string> sst;
  std::vector<uint16_t> xfFormat;       // XF index → format index
  std::map<int, std::string> formats;   // format index → format code
  struct SheetRef {
    uint32_t offset;
    std::string name;
  };
  std::vector<SheetRef> sheets;

  bool is_date_xf(uint16_t xf) const {
    if (xf >= xfFormat.size()) return false;
    int f = xfFormat[xf];
    auto it = formats.find(f);
    if (it != formats.end()) return is_date_format(it->second);
    return is_builtin_date_format(f);
  }
  std::string byte_string(std::string_view d, size_t at, size_t lenBytes) const {
    size_t n = lenBytes == 1 ? u8(d, at) : u16(d, at);
    if (at + lenBytes + n > d.size()) throw damaged("text runs past its record");
    return from_codepage(d.substr(at + lenBytes, n), codepage);
  }
};

// BIFF version of a BOF record: 8 or 5; 0 for anything older.
int bof_version(const Record& r) {
  if (r.type != kBof && r.type != 0x0409 && r.type != 0x0209 && r.type != 0x0009) return -1;
  if (r.type != kBof) return 0;
  uint16_t v = u16(r.data, 0);
  if (v == 0x0600) return 8;
  if (v == 0x0500) return 5;
  return 0;
}

Globals read_globals(std::string_view stream) {
  Globals g;
  Records recs(stream, 0);
  Record r;
  if (!recs.next(r)) throw WorkbookError("Unsupported format, or corrupt file: the workbook stream is empty.");
  int version = bof_version(r);
  if (version < 0) throw WorkbookError("Unsupported format, or corrupt file: expected BOF record.");
  if (version == 0) throw WorkbookError("Unsupported .xls version (older than Excel 5).");
  g.biff8 = version == 8;
  while (recs.next(r)) {
    switch (r.type) {
      case kEof: return g;
      case kFilePass: throw WorkbookError("The workbook is encrypted.");
      case kCodePage: g.codepage = u16(r.data, 0); break;
      case kBoundSheet: {
        uint32_t off = u32(r.data, 0);
        uint8_t type = u8(r.data, 5);
        std::string name;
        if (g.biff8) {
          ContinuedReader cr({tail(r.data, 6)});
          name = cr.unicode_string(true);
        } else {
          name = g.byte_string(r.data, 6, 1);
        }
        if (type == 0) g.sheets.push_back({off, name});  // worksheets only, not charts or macros
        break;
      }
      case kSst: {
        std::vector<std::string_view> segs{r.data};
        while (recs.peek() == kContinue) {
          recs.next(r);
          segs.push_back(r.data);
        }
        ContinuedReader cr(segs);
        cr.u32();
        uint32_t unique = cr.u32();
        g.sst.reserve(std::min<size_t>(unique, stream.size() / 3));
        for (uint32_t i = 0; i < unique; ++i) g.sst.push_back(cr.unicode_string());
        break;
      }
      case kFormat: {
        int index = u16(r.data, 0);
        if (g.biff8) {
          ContinuedReader cr({tail(r.data, 2)});
          g.formats[index] = cr.unicode_string();
        } else {
          g.formats[index] = g.byte_string(r.data, 2, 1);
        }
        break;
      }
      case kXf: g.xfFormat.push_back(u16(r.data, 2)); break;
      default: break;
    }
  }
  throw damaged("the workbook globals have no end");
}

Cell number_cell(const Globals& g, uint16_t xf, double v) {
  Cell c;
  c.type = g.is_date_xf(xf) ? CellType::Date : CellType::Number;
  c.number = v;
  return c;
}

Cell text_cell(std::string s) {
  Cell c;
  c.type = CellType::Text;
  c.text = std::move(s);
  return c;
}

void read_cell_record(Records& recs, Record& r, const Globals& g, SheetFill& sheet);

Sheet read_sheet(std::string_view stream, const Globals& g, const Globals::SheetRef& ref, Budget& budget) {
  Sheet sheet;
  sheet.name = ref.name;
  SheetFill fill{sheet, budget};
  if (ref.offset >= stream.size()) throw damaged("sheet \"" + ref.name + "\" lies outside the stream");
  Records recs(stream, ref.offset);
  Record r;
  if (!recs.next(r) || bof_version(r) < 0) throw damaged("sheet \"" + ref.name + "\" has no BOF record");
  int depth = 0;  // substreams inside the sheet (embedded charts) are skipped
  while (recs.next(r)) {
    if (bof_version(r) >= 0) {
      ++depth;
      continue;
    }
    if (r.type == kEof) {
      if (depth == 0) return sheet;
      --depth;
      continue;
    }
    if (depth > 0) continue;
    const std::string_view d = r.data;
    try {
      read_cell_record(recs, r, g, fill);
    } catch (const WorkbookError& e) {
      // Cell records begin with the row and column of their (first) cell.
      std::string where = d.size() >= 4 ? " in cell " + cell_name(u16(d, 0), u16(d, 2)) + " of" : " in";
      throw WorkbookError(e.message() + where + " sheet \"" + ref.name + "\"");
    }
  }
  throw damaged("sheet \"" + ref.name + "\" has no end");
}

// One record of a sheet's cell data; formulas take their STRING record with them.
void read_cell_record(Records& recs, Record& r, const Globals& g, SheetFill& sheet) {
  const std::string_view d = r.data;
  {
    switch (r.type) {
      case kNumber: sheet.set(u16(d, 0), u16(d, 2), number_cell(g, u16(d, 4), f64(d, 6))); break;
      case kRk: sheet.set(u16(d, 0), u16(d, 2), number_cell(g, u16(d, 4), rk_value(u32(d, 6)))); break;
      case kMulRk: {
        int row = u16(d, 0), col = u16(d, 2);
        for (size_t at = 4; at + 6 + 2 <= d.size(); at += 6, ++col)
          sheet.set(row, col, number_cell(g, u16(d, at), rk_value(u32(d, at + 2))));
        break;
      }
      case kLabelSst: {
        uint32_t i = u32(d, 6);
        if (i >= g.sst.size()) throw damaged("shared text index out of range");
        sheet.set(u16(d, 0), u16(d, 2), text_cell(g.sst[i]));
        break;
      }
      case kLabel:
      case kRString: {
        std::string s;
        if (g.biff8) {
          ContinuedReader cr({tail(d, 6)});
          s = cr.unicode_string();
        } else {
          s = g.byte_string(d, 6, 2);
        }
        sheet.set(u16(d, 0), u16(d, 2), text_cell(std::move(s)));
        break;
      }
      case kBoolErr: {
        Cell c;
        uint8_t v = u8(d, 6);
        if (u8(d, 7)) {
          c.type = CellType::Error;
          c.text = error_text(v);
        } else {
          c.type = CellType::Bool;
          c.number = v ? 1 : 0;
        }
        sheet.set(u16(d, 0), u16(d, 2), c);
        break;
      }
      case kFormula: {
        int row = u16(d, 0), col = u16(d, 2);
        uint16_t xf = u16(d, 4);
        if (d.size() < 14) throw damaged("record too short");
        // The cached result: a number, or a marker in the top two bytes.
        if (static_cast<uint8_t>(d[12]) != 0xFF || static_cast<uint8_t>(d[13]) != 0xFF) {
          sheet.set(row, col, number_cell(g, xf, f64(d, 6)));
          break;
        }
        Cell c;
        switch (static_cast<uint8_t>(d[6])) {
          case 0: {  // text: in the STRING record that follows
            while (recs.peek() == kShrFmla || recs.peek() == kArray || recs.peek() == kTable) recs.next(r);
            if (recs.peek() != kString) break;
            recs.next(r);
            std::vector<std::string_view> segs{r.data};
            while (recs.peek() == kContinue) {
              recs.next(r);
              segs.push_back(r.data);
            }
            if (g.biff8) {
              ContinuedReader cr(segs);
              c = text_cell(cr.unicode_string());
            } else {
              c = text_cell(g.byte_string(segs[0], 0, 2));
            }
            break;
          }
          case 1:
            c.type = CellType::Bool;
            c.number = d[8] ? 1 : 0;
            break;
          case 2:
            c.type = CellType::Error;
            c.text = error_text(static_cast<uint8_t>(d[8]));
            break;
          case 3: c = text_cell(""); break;
          default: break;
        }
        sheet.set(row, col, c);
        break;
      }
      default: break;  // BLANK, MULBLANK, formatting, window settings
    }
  }
}

}  // namespace

std::string utf16le_to_utf8(const char* p, size_t units) {
  std::string out;
  out.reserve(units);
  auto unit = [&](size_t i) {
    return static_cast<char32_t>(static_cast<uint8_t>(p[2 * i]) | static_cast<uint8_t>(p[2 * i + 1]) << 8);
  };
  for (size_t i = 0; i < units; ++i) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;  // an unpaired surrogate
    }
    tools::append_utf8(out, u);
  }
  return out;
}

std::string latin1_to_utf8(const char* p, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) tools::append_utf8(out, static_cast<uint8_t>(p[i]));
  return out;
}

Workbook parse_xls(const std::string& bytes, const std::string& path) {
  ensure_gsf();
  std::string data;
  Budget budget(path);
  {
    LogCapture log;
    GPtr<GsfInput> in = memory_input(bytes);
    GError* err = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(in.get(), &err));
    if (!ole) throw WorkbookError("Unsupported format, or corrupt file: " + take_error(err, "no compound file") + ": " + path);
    GPtr<GsfInput> stream(gsf_infile_child_by_name(ole.get(), "Workbook"));
    if (!stream) stream.reset(gsf_infile_child_by_name(ole.get(), "Book"));
    if (!stream)
      throw unsupported_format("compound file without a workbook stream (another office document?)" + log.detail(), path);
    data = read_all(stream.get(), "Workbook", budget);
  }
  try {
    Globals g = read_globals(data);
    Workbook wb;
    // Each sheet's records are read once, however many entries name them.
    std::map<uint32_t, size_t> read;  // stream offset → index in wb.sheets
    for (const auto& ref : g.sheets) {
      if (auto it = read.find(ref.offset); it != read.end()) {
        Sheet again = wb.sheets[it->second];
        again.name = ref.name;
        wb.sheets.push_back(std::move(again));
        continue;
      }
      read[ref.offset] = wb.sheets.size();
      wb.sheets.push_back(read_sheet(data, g, ref, budget));
    }
    return wb;
  } catch (const WorkbookError& e) {
    if (!e.message().starts_with("Damaged workbook")) throw;
    throw WorkbookError(e.message() + " in " + path);
  }
}

}  // namespace sheetio::detail
