// .xlsx: the zip container through libgsf, the workbook, shared strings,
// styles and sheet parts through libxml2.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "gsf_util.h"
#include "internal.h"
#include "tools/text.h"

namespace sheetio::detail {

namespace {

struct XmlDocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

bool is(const xmlNode* n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

const xmlNode* child(const xmlNode* n, const char* name) {
  for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
    if (is(c, name)) return c;
  return nullptr;
}

// An attribute by its local name, whatever its namespace.
std::optional<std::string> attr(const xmlNode* n, const char* name) {
  for (const xmlAttr* a = n->properties; a; a = a->next)
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
      xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
      std::string s = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      return s;
    }
  return std::nullopt;
}

std::string content(const xmlNode* n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 code unit of an escape "_xHHHH_" (exactly four hex digits, of
// either case) at s[i], or -1 when none starts there.
long escape_at(const std::string& s, size_t i) {
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
  long v = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int h = hex_value(s[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

// XML text can't hold most control characters, so the workbook format lets a
// writer put any character of a string as "_xHHHH_" (its UTF-16 code unit),
// and an "_x" that is text then reads "_x005F_x". A character beyond the BMP
// is two escapes in a row (a surrogate pair); a surrogate without its
// partner is no character and stays as written, so nothing of the cell is
// lost and the text stays valid UTF-8.
std::string decode_xstring(const std::string& s) {
  if (s.find("_x") == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const long u = escape_at(s, i);
    if (u < 0) {
      out += s[i++];
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      const long low = escape_at(s, i + 7);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        tools::append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                    (static_cast<char32_t>(low) - 0xDC00));
        i += 14;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      out.append(s, i, 7);
    } else {
      tools::append_utf8(out, static_cast<char32_t>(u));
    }
    i += 7;
  }
  return out;
}

namespace {

// The text of a shared or inline string: every <t>, each decoded as the
// format defines, phonetic runs left out.
void collect_text(const xmlNode* n, std::string& out) {
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (is(c, "t")) out += decode_xstring(content(c));
    else if (is(c, "rPh")) continue;
    else if (c->type == XML_ELEMENT_NODE) collect_text(c, out);
  }
}

class Package {
 public:
  Package(const std::string& bytes, const std::string& path) : path_(path), budget_(path) {
    ensure_gsf();
    in_ = memory_input(bytes);
    GError* err = nullptr;
    LogCapture log;
    zip_.reset(gsf_infile_zip_new(in_.get(), &err));
    if (!zip_) throw WorkbookError("Unsupported format, or corrupt file: " + take_error(err, "no zip file") + ": " + path);
  }

  // A part by its path inside the package; nullopt when there is none.
  std::optional<std::string> part(const std::string& name) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
      size_t slash = name.find('/', start);
      std::string p = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (!p.empty()) parts.push_back(p);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    if (parts.empty()) return std::nullopt;
    std::vector<const char*> names;
    for (auto& p : parts) names.push_back(p.c_str());
    names.push_back(nullptr);
    LogCapture log;
    GPtr<GsfInput> in(gsf_infile_child_by_aname(zip_.get(), names.data()));
    if (!in) {
      if (!log.messages.empty()) throw WorkbookError("Damaged workbook: part " + name + log.detail() + " in " + path_);
      return std::nullopt;
    }
    try {
      return read_all(in.get(), name, budget_);
    } catch (const WorkbookError& e) {
      throw WorkbookError(e.message() + log.detail());
    }
  }

  XmlDoc xml(const std::string& name, bool required) {
    auto bytes = part(name);
    if (!bytes) {
      if (required) throw WorkbookError("Damaged workbook: part " + name + " missing in " + path_);
      return nullptr;
    }
    if (bytes->size() > kMaxTreePartBytes)
      throw WorkbookError("The workbook part " + name + " is too large (" + std::to_string(bytes->size()) +
                          " bytes) in " + path_);
    // No network, no entity expansion, no DTD loading.
    xmlDoc* d = xmlReadMemory(bytes->data(), static_cast<int>(bytes->size()), name.c_str(), nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!d) throw WorkbookError("Damaged workbook: part " + name + " is no XML in " + path_);
    return XmlDoc(d);
  }

  // Walks a part's XML as a stream and hands each element `name` at `depth`
  // (below a top element `within`, when given) to fn as a tree of its own,
  // valid until fn returns: a part of any size costs the memory of one such
  // element, not a tree of the whole part. False when there is no such part.
  template <class F>
  bool stream(const std::string& partName, const char* within, const char* name, int depth, F&& fn) {
    auto bytes = part(partName);
    if (!bytes) return false;
    auto no_xml = [&] { return WorkbookError("Damaged workbook: part " + partName + " is no XML in " + path_); };
    if (bytes->size() > INT_MAX) throw no_xml();
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> rd(
        xmlReaderForMemory(bytes->data(), static_cast<int>(bytes->size()), partName.c_str(), nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeTextReader);
    if (!rd) throw no_xml();
    bool inside = within == nullptr;
    int ret = xmlTextReaderRead(rd.get());
    while (ret == 1) {
      if (xmlTextReaderNodeType(rd.get()) == XML_READER_TYPE_ELEMENT) {
        const int d = xmlTextReaderDepth(rd.get());
        const char* n = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(rd.get()));
        if (d == 1 && within) inside = n && std::strcmp(n, within) == 0;
        if (d == depth && inside && n && std::strcmp(n, name) == 0) {
          const xmlNode* node = xmlTextReaderExpand(rd.get());
          if (!node) throw no_xml();
          fn(node);
          ret = xmlTextReaderNext(rd.get());
          continue;
        }
      }
      ret = xmlTextReaderRead(rd.get());
    }
    if (ret < 0) throw no_xml();
    return true;
  }

 private:
  // Parts read as a whole tree (workbook, relationships, styles) are small
  // in any real file; sheets and shared texts are streamed.
  static constexpr size_t kMaxTreePartBytes = 32u << 20;

  std::string path_;
  Budget budget_;
  GPtr<GsfInput> in_;
  GPtr<GsfInfile> zip_;

 public:
  Budget& budget() { return budget_; }
};

// A relationship target relative to the folder of the part that names it.
std::string resolve(const std::string& base, const std::string& target) {
  std::string p = target.rfind('/', 0) == 0 ? target.substr(1) : base + target;
  std::vector<std::string> out;
  for (size_t start = 0;;) {
    size_t slash = p.find('/', start);
    std::string seg = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!seg.empty() && seg != ".") {
      out.push_back(seg);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string r;
  for (auto& s : out) r += (r.empty() ? "" : "/") + s;
  return r;
}

std::map<std::string, std::pair<std::string, std::string>> relationships(Package& pkg, const std::string& relsPath,
                                                                         const std::string& base) {
  std::map<std::string, std::pair<std::string, std::string>> rels;  // id → (type, part)
  XmlDoc d = pkg.xml(relsPath, false);
  if (!d) return rels;
  for (const xmlNode* r = xmlDocGetRootElement(d.get())->children; r; r = r->next)
    if (is(r, "Relationship")) {
      auto id = attr(r, "Id"), target = attr(r, "Target");
      if (id && target && attr(r, "TargetMode").value_or("") != "External")
        rels[*id] = {attr(r, "Type").value_or(""), resolve(base, *target)};
    }
  return rels;
}

// "AB12" → (row 11, column 27); false when it is no cell reference.
bool parse_ref(const std::string& ref, int& row, int& col) {
  size_t i = 0;
  long c = 0, r = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    c = c * 26 + ((ref[i] & ~0x20) - 'A' + 1);
    if (c > (1 << 14)) return false;
    ++i;
  }
  if (i == 0 || i == ref.size()) return false;
  for (; i < ref.size(); ++i) {
    if (ref[i] < '0' || ref[i] > '9') return false;
    r = r * 10 + (ref[i] - '0');
    if (r > (1 << 20)) return false;
  }
  if (r < 1) return false;
  row = static_cast<int>(r - 1);
  col = static_cast<int>(c - 1);
  return true;
}

bool parse_index(const std::string& s, size_t& i) {
  auto res = std::from_chars(s.data(), s.data() + s.size(), i);
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && !s.empty();
}

// atoi without its undefined overflow: the number clamped to the int range
// (0 for no number).
int to_int(const std::string& s) {
  long long v = std::strtoll(s.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(v, INT_MIN + 1LL, INT_MAX));
}

bool parse_number(const std::string& s, double& v) {
  const char* b = s.data();
  const char* e = b + s.size();
  while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r')) --e;
  if (b < e && *b == '+') ++b;
  auto res = std::from_chars(b, e, v);
  return res.ec == std::errc() && res.ptr == e && b != e;
}

}  // namespace

Workbook parse_xlsx(const std::string& bytes, const std::string& path) {
  Package pkg(bytes, path);
  // Where a fault was found: the cell (when known), the sheet and the file.
  auto where = [&](const std::string& sheetName, int row, int col) {
    std::string s = row >= 0 ? " in cell " + cell_name(row, col) + " of sheet \"" : " in sheet \"";
    return s + sheetName + "\" in " + path;
  };

  std::string workbookPart = "xl/workbook.xml";
  bool officeDocument = false;
  for (auto& [id, rel] : relationships(pkg, "_rels/.rels", "")) {
    (void)id;
    if (rel.first.ends_with("/officeDocument")) {
      workbookPart = rel.second;
      officeDocument = true;
    }
  }
  if (!officeDocument && !pkg.part(workbookPart)) {
    // Some other zip-based format: name it rather than call it damaged.
    if (auto mime = pkg.part("mimetype")) {
      if (mime->starts_with("application/vnd.oasis.opendocument.spreadsheet"))
        throw unsupported_format("OpenDocument spreadsheet (.ods)", path);
      if (mime->starts_with("application/vnd.oasis.opendocument."))
        throw unsupported_format("OpenDocument file (" + *mime + ")", path);
    }
    if (pkg.part("xl/workbook.bin")) throw unsupported_format("Excel binary workbook (.xlsb)", path);
    if (pkg.part("word/document.xml") || pkg.part("ppt/presentation.xml"))
      throw unsupported_format("office document that is no workbook", path);
    throw unsupported_format("zip archive without a workbook", path);
  }
  const std::string base = workbookPart.substr(0, workbookPart.rfind('/') + 1);
  const std::string relsPath = base + "_rels/" + workbookPart.substr(base.size()) + ".rels";
  auto rels = relationships(pkg, relsPath, base);

  std::vector<std::string> sst;
  std::vector<int> xfFormat;
  std::map<int, std::string> formats;
  std::string sstPart = base + "sharedStrings.xml", stylesPart = base + "styles.xml";
  for (auto& [id, rel] : rels) {
    (void)id;
    if (rel.first.ends_with("/sharedStrings")) sstPart = rel.second;
    if (rel.first.ends_with("/styles")) stylesPart = rel.second;
  }
  size_t sstBytes = 0;
  pkg.stream(sstPart, nullptr, "si", 1, [&](const xmlNode* si) {
    std::string s;
    collect_text(si, s);
    // Shared texts are kept whole, so they count as cell text.
    if (s.size() > kMaxWorkbookTextBytes - sstBytes)
      throw WorkbookError("The workbook is too large: its shared texts exceed " +
                          std::to_string(kMaxWorkbookTextBytes >> 20) + " MB: " + path);
    sstBytes += s.size();
    sst.push_back(std::move(s));
  });
  if (XmlDoc d = pkg.xml(stylesPart, false)) {
    const xmlNode* root = xmlDocGetRootElement(d.get());
    for (const xmlNode* f = child(child(root, "numFmts"), "numFmt"); f; f = f->next)
      if (is(f, "numFmt")) {
        auto id = attr(f, "numFmtId");
        if (id) formats[to_int(*id)] = attr(f, "formatCode").value_or("");
      }
    for (const xmlNode* x = child(child(root, "cellXfs"), "xf"); x; x = x->next)
      if (is(x, "xf")) xfFormat.push_back(to_int(attr(x, "numFmtId").value_or("0")));
  }
  auto is_date_style = [&](int s) {
    if (s < 0 || static_cast<size_t>(s) >= xfFormat.size()) return false;
    auto it = formats.find(xfFormat[static_cast<size_t>(s)]);
    return it != formats.end() ? is_date_format(it->second) : is_builtin_date_format(xfFormat[static_cast<size_t>(s)]);
  };

  Workbook wb;
  std::map<std::string, size_t> readParts;  // sheet part → index in wb.sheets
  XmlDoc book = pkg.xml(workbookPart, true);
  const xmlNode* sheets = child(xmlDocGetRootElement(book.get()), "sheets");
  for (const xmlNode* sh = sheets ? sheets->children : nullptr; sh; sh = sh->next) {
    if (!is(sh, "sheet")) continue;
    auto rid = attr(sh, "id");
    auto it = rid ? rels.find(*rid) : rels.end();
    if (it == rels.end())
      throw WorkbookError("Damaged workbook: sheet \"" + attr(sh, "name").value_or("") + "\" has no part, in " + path);
    if (!it->second.first.ends_with("/worksheet")) continue;  // chart sheets and the like
    Sheet sheet;
    sheet.name = attr(sh, "name").value_or("");
    // A part named by several entries is read once; the entries share its cells.
    const std::string& partName = it->second.second;
    if (auto done = readParts.find(partName); done != readParts.end()) {
      Sheet again = wb.sheets[done->second];
      again.name = sheet.name;
      wb.sheets.push_back(std::move(again));
      continue;
    }
    SheetFill fill{sheet, pkg.budget()};
    int rowIndex = -1;
    bool found = pkg.stream(partName, "sheetData", "row", 2, [&](const xmlNode* row) {
      auto rAttr = attr(row, "r");
      rowIndex = rAttr ? to_int(*rAttr) - 1 : std::min(rowIndex, INT_MAX - 1) + 1;
      int colIndex = -1;
      for (const xmlNode* c = row->children; c; c = c->next) {
        if (!is(c, "c")) continue;
        int r = rowIndex, col = colIndex + 1;
        if (auto ref = attr(c, "r")) {
          if (!parse_ref(*ref, r, col))
            throw WorkbookError("Damaged workbook: bad cell reference \"" + *ref + "\"" + where(sheet.name, -1, -1));
        }
        colIndex = col;
        const std::string t = attr(c, "t").value_or("n");
        const xmlNode* v = child(c, "v");
        Cell cell;
        auto damaged = [&](const std::string& what) {
          return WorkbookError("Damaged workbook: " + what + where(sheet.name, r, col));
        };
        if (t == "inlineStr") {
          if (const xmlNode* is_ = child(c, "is")) {
            cell.type = CellType::Text;
            collect_text(is_, cell.text);
          }
        } else if (v && v->children) {
          // An empty <v> (a formula never calculated, as some writers leave
          // every formula) is a cell without a value, like a missing one.
          const std::string val = content(v);
          if (t == "s") {
            size_t i = 0;
            if (!parse_index(val, i) || i >= sst.size()) throw damaged("shared text index \"" + val + "\" out of range");
            cell.type = CellType::Text;
            cell.text = sst[i];
          } else if (t == "str" || t == "d") {
            cell.type = CellType::Text;
            cell.text = val;
          } else if (t == "b") {
            cell.type = CellType::Bool;
            cell.number = val == "1" || val == "true" ? 1 : 0;
          } else if (t == "e") {
            cell.type = CellType::Error;
            cell.text = val;
          } else {
            if (!parse_number(val, cell.number)) throw damaged("bad number \"" + val + "\"");
            cell.type = is_date_style(to_int(attr(c, "s").value_or("0"))) ? CellType::Date : CellType::Number;
          }
        }
        fill.set(r, col, std::move(cell));
      }
    });
    if (!found) throw WorkbookError("Damaged workbook: part " + partName + " missing in " + path);
    readParts[partName] = wb.sheets.size();
    wb.sheets.push_back(std::move(sheet));
  }
  return wb;
}

}  // namespace sheetio::detail
