/*
 * Reads workbooks through read_workbook and compares their cells, addressed by zero-based row and
 * column, with values written out here. The inputs are fixture files, templates saved by
 * TemplateBook, damaged copies of both, and BIFF streams that Biff assembles record by record and
 * write_compound wraps in a compound file. Templates are read a second time through FreeXL, so an
 * error shared by the writer and our reader still shows. Failure tests expect tools::IOError for
 * trouble with the file system and WorkbookError for trouble with the content.
 */
#include "sheetio/sheetio.h"

#include <freexl.h>
#include <gsf/gsf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "cells.h"
#include "testkit/tempdir.h"
#include "tools/files.h"

using namespace sheetio;

using sheetiotest::data;
using sheetiotest::num;
using sheetiotest::text;
namespace fs = std::filesystem;

namespace {

class TempDir : public testkit::TempDirTest {};

// The first sheet as FreeXL reads it: texts, numbers as text, formulas empty.
std::vector<std::vector<std::string>> freexl_cells(const std::string& path) {
  const void* h = nullptr;
  std::vector<std::vector<std::string>> out;
  EXPECT_EQ(freexl_open(path.c_str(), &h), FREEXL_OK) << path;
  // EXPECT_EQ does not end the function, so a failed open must leave here before the null handle
  // is used; callers then see zero rows.
  if (!h) return out;
  EXPECT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
  unsigned int rows = 0;
  unsigned short cols = 0;
  EXPECT_EQ(freexl_worksheet_dimensions(h, &rows, &cols), FREEXL_OK);
  for (unsigned r = 0; r < rows; ++r) {
    out.emplace_back();
    for (unsigned short c = 0; c < cols; ++c) {
      FreeXL_CellValue v;
      EXPECT_EQ(freexl_get_cell_value(h, r, c, &v), FREEXL_OK);
      // The text belongs to the FreeXL handle, and push_back copies it into a std::string before
      // freexl_close. A null cell becomes "<null>" and a cell of another type, such as a number,
      // "<other>", so neither can pass for an empty text.
      if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT) out.back().push_back(v.value.text_value);
      else if (v.type == FREEXL_CELL_NULL) out.back().push_back("<null>");
      else out.back().push_back("<other>");
    }
  }
  freexl_close(h);
  return out;
}

}  // namespace

TEST(XlsReader, CellsOfAFileWrittenElsewhere) {
  Workbook wb = read_workbook(data("sample.xls"));
  ASSERT_EQ(wb.sheets.size(), 2u);
  const Sheet& s = wb.sheets[0];
  EXPECT_EQ(s.name, "Data");
  EXPECT_EQ(s.nrows(), 310);
  EXPECT_EQ(s.ncols(), 6);
  EXPECT_EQ(s.cell(0, 0), text("filename"));
  EXPECT_EQ(s.cell(0, 5), text("Joined"));
  EXPECT_EQ(s.cell(1, 1), text("http://example.com/a"));
  EXPECT_EQ(s.cell(1, 2), text("Jürgen Müller"));
  EXPECT_EQ(s.cell(1, 3), num(5));
  EXPECT_EQ(s.cell(1, 4), num(42795, CellType::Date));  // 2017-03-01
  EXPECT_EQ(s.cell(1, 5).type, CellType::Text);         // a formula: the cached result as stored
  // A blank row between filled ones keeps its place, so the rows after it are not shifted up.
  for (int c = 0; c < 6; ++c) EXPECT_EQ(s.cell(2, c).type, CellType::Empty);
  EXPECT_EQ(s.cell(3, 1), text("text with ; and 東京"));
  EXPECT_EQ(s.cell(3, 2), num(-3));
  EXPECT_EQ(s.cell(3, 3), num(5.5));  // a money format is no date
  EXPECT_EQ(s.cell(3, 4), num(42795.5, CellType::Date));
  EXPECT_EQ(s.cell(3, 5), num(1, CellType::Bool));
  EXPECT_EQ(s.cell(4, 3), num(123456789));
  EXPECT_EQ(s.cell(4, 4), num(0.1));
  // Positions outside the sheet, negative ones included, read as empty cells and do not throw.
  EXPECT_EQ(s.cell(99, 99).type, CellType::Empty);
  EXPECT_EQ(s.cell(-1, 0).type, CellType::Empty);
  // Shared texts spread over CONTINUE records, one- and two-byte characters mixed.
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "row%04d-", i);
    // The two remainders vary the length and the share of non-ASCII letters: i = 20 gives
    // "row0020-", six "ä" and seven "x". Breaks between records thus fall at differing places
    // within the texts. The euro signs of column B do not fit one byte in BIFF8, so those texts
    // need two-byte characters.
    std::string want = name;
    for (int k = 0; k < i % 7; ++k) want += "ä";
    want += std::string(static_cast<size_t>(i % 13), 'x');
    // The 300 texts fill rows 10 to 309, which accounts for the 310 rows expected above. ASSERT
    // stops at the first mismatch, since one misread break would usually spoil the texts after it
    // too.
    ASSERT_EQ(s.cell(10 + i, 0), text(want)) << i;
    std::string euro = "long ";
    for (int k = 0; k < 30; ++k) euro += "€";
    ASSERT_EQ(s.cell(10 + i, 1), text(euro + std::to_string(i))) << i;
  }
  EXPECT_EQ(wb.sheets[1].name, "Second");
  EXPECT_EQ(wb.sheets[1].cell(1, 0), text("sheet2"));
}

TEST(XlsxReader, SharedInlineRichAndDateCells) {
  Workbook wb = read_workbook(data("sample.xlsx"));
  ASSERT_EQ(wb.sheets.size(), 2u);
  const Sheet& s = wb.sheets[0];
  EXPECT_EQ(s.name, "First");
  EXPECT_EQ(s.nrows(), 5);
  EXPECT_EQ(s.ncols(), 5);
  EXPECT_EQ(s.cell(0, 1), text("eMail"));
  EXPECT_EQ(s.cell(1, 0), text("ann~example.com"));  // a formula's cached text
  EXPECT_EQ(s.cell(1, 2), num(5));
  EXPECT_EQ(s.cell(1, 3), num(42795, CellType::Date));
  EXPECT_EQ(s.cell(1, 4), num(1, CellType::Bool));
  EXPECT_EQ(s.cell(2, 0).type, CellType::Empty);
  EXPECT_EQ(s.cell(3, 0), text("inline & text"));
  EXPECT_EQ(s.cell(3, 1), text("rich text  ä"));
  EXPECT_EQ(s.cell(3, 3), num(5.5));  // "0.00"d"": the d is quoted
  // The extra parentheses are needed: braces do not protect commas from the preprocessor, which
  // would split the Cell into several macro arguments.
  EXPECT_EQ(s.cell(3, 4), (Cell{CellType::Error, "#DIV/0!", 0}));
  // 1.5e20 is beyond the range of a 64-bit integer, so a detour through one would lose the value.
  EXPECT_EQ(s.cell(4, 2), num(1.5e20));
  EXPECT_EQ(s.cell(4, 3), num(42795.5, CellType::Date));
  // Cells without references follow each other.
  EXPECT_EQ(wb.sheets[1].cell(0, 0), text("x"));
  EXPECT_EQ(wb.sheets[1].cell(0, 1), num(2));
}

TEST(Formats, DateDetection) {
  // Brackets can hold an elapsed time ("[h]"), a locale or a colour. The first counts as a date,
  // while "[Red]0.0" below must not become one through the "d" of its colour name.
  for (const char* d : {"YYYY-MM-DD", "dd.mm.yyyy hh:mm", "[h]:mm", "mm:ss", "[$-407]d. mmmm yyyy", "[Red]d/m/y"})
    EXPECT_TRUE(is_date_format(d)) << d;
  // Letters that are quoted or follow a backslash are literal text: "\\d0" is the format \d0, a
  // "d" printed before a number.
  for (const char* n : {"General", "0.00", "#,##0.00 \"days\"", "0.00\"d\"", "0%", "\\d0", "[Red]0.0", "@", ""})
    EXPECT_FALSE(is_date_format(n)) << n;
  // Built-in formats are known by number alone, as a file need not carry their text: 14 is a date,
  // 22 a date with time, 2 is "0.00".
  EXPECT_TRUE(is_builtin_date_format(14));
  EXPECT_TRUE(is_builtin_date_format(22));
  EXPECT_FALSE(is_builtin_date_format(2));
}

TEST_F(TempDir, Failures) {
  try {
    read_workbook(file("missing.xls"));
    ADD_FAILURE();
  } catch (const tools::IOError& e) {
    // 2 is ENOENT: a missing file is an I/O error with the system's number, not a damaged
    // workbook.
    EXPECT_EQ(e.errnum, 2);
  }
  // The content decides, not the extension: CSV text under an .xls name is refused.
  tools::write_file_atomic(file("t.xls"), "name,mail\nann,a@b.de\n");
  EXPECT_THROW(read_workbook(file("t.xls")), WorkbookError);
  // Damaged files of both kinds fail with an error, not a crash.
  const std::string xls = tools::read_file(data("sample.xls"));
  // The first cut falls shortly after the 512-byte header of the compound file, the others further
  // into its data.
  for (size_t cut : {size_t(600), size_t(5000), xls.size() / 2}) {
    tools::write_file_atomic(file("cut.xls"), xls.substr(0, cut));
    EXPECT_THROW(read_workbook(file("cut.xls")), WorkbookError) << cut;
  }
  const std::string xlsx = tools::read_file(data("sample.xlsx"));
  // A zip archive has its central directory at the end, so the first half has lost it.
  tools::write_file_atomic(file("cut.xlsx"), xlsx.substr(0, xlsx.size() / 2));
  EXPECT_THROW(read_workbook(file("cut.xlsx")), WorkbookError);
  // A workbook stream of random records.
  TemplateBook b;
  b.write_header({"a"});
  b.save(file("ok.xls"));
  std::string good = tools::read_file(file("ok.xls"));
  // Each round damages one byte of a fresh copy; XOR with a nonzero value changes the byte for
  // certain. Reading may succeed, as the byte can lie in a text or in padding, or it may throw
  // WorkbookError. Another exception type would escape the catch and fail the test.
  for (size_t i = 0; i < good.size(); i += 97) {
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    tools::write_file_atomic(file("flip.xls"), bad);
    try {
      read_workbook(file("flip.xls"));
    } catch (const WorkbookError&) {
    }
  }
}

TEST_F(TempDir, TemplateReadBackByOurReaderAndFreeXL) {
  const std::vector<std::string> header = {"filename", "eMail", "firstName", "prefix", "suffix", "lastName", "jobTitle", "telWork"};
  TemplateBook b = new_book();
  b.write_header(header);
  // The header takes sheet row 1, so the first row written here is row 2 and its formula refers to
  // B2. The separator is ";". The fourth argument of SUBSTITUTE in the third row picks the second
  // "a" only, which turns "banana" into "banona". Rows may be shorter than the header.
  b.write_rows({{"=SUBSTITUTE(B2; \"@\"; \"~\")", "someone@example.com", "", "", "", "", "", "'+15555550123"},
                {"=SUBSTITUTE(B3; \"http://example.com/\"; \"\")", "http://example.com/example"},
                {"=B4&\"-\"&SUBSTITUTE(B4;\"a\";\"o\";2)", "banana ÄÖ 東京"},
                {"=NOSUCH(B5)", "=B5", "=\"unterminated"}});
  const std::string f = file("template.xls");
  b.save(f);

  Workbook wb = read_workbook(f);
  ASSERT_EQ(wb.sheets.size(), 1u);
  const Sheet& s = wb.sheets[0];
  EXPECT_EQ(s.nrows(), 5);
  EXPECT_EQ(s.ncols(), 8);
  for (size_t c = 0; c < header.size(); ++c) EXPECT_EQ(s.cell(0, static_cast<int>(c)), text(header[c]));
  EXPECT_EQ(s.cell(1, 0), text("someone~example.com"));
  EXPECT_EQ(s.cell(1, 2).type, CellType::Empty);  // an empty text is a blank cell
  EXPECT_EQ(s.cell(1, 7), text("'+15555550123"));
  EXPECT_EQ(s.cell(2, 0), text("example"));
  EXPECT_EQ(s.cell(3, 0), text("banana ÄÖ 東京-banona ÄÖ 東京"));
  EXPECT_EQ(s.cell(4, 0), text("=NOSUCH(B5)"));  // no formula we know: kept as text
  EXPECT_EQ(s.cell(4, 1).type, CellType::Text);  // "=B5" names itself: stored as a formula computing nothing
  EXPECT_EQ(s.cell(4, 2), text("=\"unterminated"));

  // FreeXL reads the same cells; it gives formula cells no value.
  auto x = freexl_cells(f);
  ASSERT_EQ(x.size(), 5u);
  ASSERT_EQ(x[0].size(), 8u);
  for (size_t c = 0; c < header.size(); ++c) EXPECT_EQ(x[0][c], header[c]);
  EXPECT_EQ(x[1][0], "<null>");
  EXPECT_EQ(x[1][1], "someone@example.com");
  EXPECT_EQ(x[1][7], "'+15555550123");
  EXPECT_EQ(x[2][1], "http://example.com/example");
  EXPECT_EQ(x[3][1], "banana ÄÖ 東京");
  EXPECT_EQ(x[4][0], "=NOSUCH(B5)");
  EXPECT_EQ(x[4][3], "<null>");
}

TEST_F(TempDir, TemplateWithLongTexts) {
  // Texts longer than one record: the shared texts and a formula's result continue.
  std::string wide, narrow(9000, 'n');
  // 5000 euro signs take 10000 bytes as two-byte characters, more than the 8224 bytes one BIFF8
  // record can hold.
  for (int i = 0; i < 5000; ++i) wide += "€";
  TemplateBook b;
  b.write_header({"filename", "qrdata"});
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"=SUBSTITUTE(B2; \"€\"; \"e\")", wide + "@"});
  // The lengths run 1, 21, 41 up to 7981: each text would fit a record, but together they make
  // about 1.6 million characters, so the shared texts must break in many places.
  for (int i = 0; i < 400; ++i) rows.push_back({"name" + std::to_string(i), narrow.substr(0, static_cast<size_t>(i * 20 + 1))});
  b.write_rows(rows);
  b.save(file("long.xls"));
  const Sheet s = read_workbook(file("long.xls")).sheets.at(0);
  EXPECT_EQ(s.cell(1, 0), text(std::string(5000, 'e') + "@"));
  EXPECT_EQ(s.cell(1, 1), text(wide + "@"));
  for (int i = 0; i < 400; ++i) ASSERT_EQ(s.cell(2 + i, 1), text(narrow.substr(0, static_cast<size_t>(i * 20 + 1)))) << i;
  auto x = freexl_cells(file("long.xls"));
  // One header row, the row with the formula and 400 names; the last, i = 399, is therefore at
  // index 401.
  ASSERT_EQ(x.size(), 402u);
  EXPECT_EQ(x[1][1], wide + "@");
  EXPECT_EQ(x[401][1], narrow.substr(0, 399 * 20 + 1));
}

TEST_F(TempDir, TemplateSaveFailure) {
  TemplateBook b;
  b.write_header({"a"});
  try {
    b.save(file("no/such/dir/t.xls"));
    ADD_FAILURE();
  } catch (const tools::IOError& e) {
    EXPECT_EQ(e.errnum, 2);
  }
  // An existing file stays when the new one can't be written.
  tools::write_file_atomic(file("keep.xls"), "old");
  // Without write permission on the directory no file can be created in it or renamed, though
  // "keep.xls" itself stays writable. A save that overwrote the file in place would succeed here
  // and lose the old content.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(dir.c_str(), W_OK) != 0) {  // not when running as root
    EXPECT_THROW(b.save(file("keep.xls")), tools::IOError);
    EXPECT_EQ(tools::read_file(file("keep.xls")), "old");
  }
  // Reached after a failed EXPECT too, and needed because files can't be deleted from a directory
  // without write permission.
  fs::permissions(dir, fs::perms::owner_all);
}

namespace {

// A compound file holding one stream, written through libgsf.
void write_compound(const std::string& path, const char* streamName, const std::string& stream) {
  GsfOutput* out = gsf_output_stdio_new(path.c_str(), nullptr);
  ASSERT_NE(out, nullptr);
  GsfOutfile* ole = gsf_outfile_msole_new(out);
  GsfOutput* child = gsf_outfile_new_child(ole, streamName, FALSE);
  gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
  // The stream is closed before its container, and closing the container completes the compound
  // file. The container holds its own reference to the output, so the one obtained here is still
  // released separately.
  gsf_output_close(child);
  g_object_unref(child);
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  g_object_unref(out);
}

// Builds a BIFF stream in `s`, where each record is a 16-bit type, a 16-bit length and the data,
// little-endian. rec(0x000A, "") appends the bytes 0A 00 00 00. The length field keeps 16 bits
// only, so the data of one record must stay below 65536 bytes. The static helpers return the
// pieces of which a record's data is put together.
struct Biff {
  std::string s;
  static std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
  static std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
  // Copies the bytes as the machine stores them, which is the order of the file format on a
  // little-endian host.
  static std::string dbl(double v) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
  }
  void rec(unsigned type, const std::string& d) { s += le16(type) + le16(static_cast<unsigned>(d.size())) + d; }
  // The six bytes that cell records start with; `xf` is the index of an XF record, through which
  // the reader finds the number format.
  static std::string cell(unsigned row, unsigned col, unsigned xf) { return le16(row) + le16(col) + le16(xf); }
};

}  // namespace

TEST_F(TempDir, Biff5TextsInTheirCodePageAndNumberRecords) {
  Biff b;
  b.rec(0x0809, Biff::le16(0x0500) + Biff::le16(5) + Biff::le16(0) + Biff::le16(0));
  // Code page 1252 gives the single bytes below their meaning: E4 is "ä", DF is "ß" and 80 is "€".
  b.rec(0x0042, Biff::le16(1252));
  b.rec(0x041E, Biff::le16(164) + std::string(1, 8) + "dd/mm/yy");
  // XF records are numbered by their order, 0 to 16. Only number 16 refers to format 164, the date
  // format above, so a cell is a date just when it uses XF 16.
  for (int i = 0; i < 17; ++i) b.rec(0x00E0, Biff::le16(0) + Biff::le16(i == 16 ? 164 : 0) + std::string(12, '\0'));
  // The sheet's offset is not known yet: the position skips the type and length of the next
  // record, and the four zero bytes there are overwritten once the sheet's start is reached. The
  // replacement has the same size, so nothing moves.
  const size_t sheetPos = b.s.size() + 4;
  b.rec(0x0085, Biff::le32(0) + std::string(1, 0) + std::string(1, 0) + std::string(1, 7) + "Blatt \xe4");
  b.rec(0x000A, "");
  const uint32_t at = static_cast<uint32_t>(b.s.size());
  b.s.replace(sheetPos, 4, Biff::le32(at));
  b.rec(0x0809, Biff::le16(0x0500) + Biff::le16(0x10) + Biff::le16(0) + Biff::le16(0));
  // The literal is split because "\xdfe" would be read as one hex escape.
  b.rec(0x0204, Biff::cell(0, 0, 0) + Biff::le16(6) + "Stra\xdf" "e");
  // The low two bits of an RK value are flags: 2 marks an integer, 1 a division by 100. 42 is
  // stored as 42 * 4 + 2 = 170, and 123 with both flags reads as 1.23. Without the integer flag
  // the other 30 bits are the top of a double.
  b.rec(0x027E, Biff::cell(1, 0, 0) + Biff::le32(42u << 2 | 2));                 // RK integer
  b.rec(0x027E, Biff::cell(1, 1, 0) + Biff::le32(123u << 2 | 3));                // RK integer / 100
  b.rec(0x027E, Biff::cell(1, 2, 0) + Biff::le32(0x3FE00000u));                  // RK real 0.5
  // One row, the first column, a pair of XF and RK for each cell, then the last column. The shift
  // keeps the sign of -5 in the upper bits, so the reader has to shift back with sign.
  b.rec(0x00BD, Biff::le16(2) + Biff::le16(0) + Biff::le16(0) + Biff::le32(7u << 2 | 2) + Biff::le16(0) +
                    Biff::le32(static_cast<uint32_t>(-5) << 2 | 2) + Biff::le16(16) + Biff::le32(40000u << 2 | 2) +
                    Biff::le16(2));                                               // MULRK, the last a date
  b.rec(0x0203, Biff::cell(3, 0, 0) + Biff::dbl(2.5));
  // FF FF at the end of the eight result bytes says that the result is no number; the leading 0
  // makes it a text, held by the STRING record that follows. The explicit length keeps the zero
  // bytes in the std::string.
  b.rec(0x0006, Biff::cell(3, 1, 0) + std::string("\0\0\0\0\0\0\xff\xff", 8) + Biff::le16(0) + Biff::le32(0) + Biff::le16(0));
  b.rec(0x0207, Biff::le16(4) + "\x80uro");
  b.rec(0x0006, Biff::cell(3, 2, 0) + Biff::dbl(9.75) + Biff::le16(0) + Biff::le32(0) + Biff::le16(0));
  // The second byte tells an error code (1) from a boolean (0): code 7 is "#DIV/0!", and the next
  // record is FALSE.
  b.rec(0x0205, Biff::cell(4, 0, 0) + std::string("\x07\x01", 2));
  b.rec(0x0205, Biff::cell(4, 1, 0) + std::string("\x00\x00", 2));
  b.rec(0x00BE, Biff::le16(6) + Biff::le16(0) + Biff::le16(0) + Biff::le16(0) + Biff::le16(1));  // MULBLANK
  b.rec(0x000A, "");
  write_compound(file("b5.xls"), "Book", b.s);

  Workbook wb = read_workbook(file("b5.xls"));
  ASSERT_EQ(wb.sheets.size(), 1u);
  const Sheet& s = wb.sheets[0];
  EXPECT_EQ(s.name, "Blatt ä");
  EXPECT_EQ(s.nrows(), 5);  // the blank row does not count
  EXPECT_EQ(s.cell(0, 0), text("Straße"));
  EXPECT_EQ(s.cell(1, 0), num(42));
  EXPECT_EQ(s.cell(1, 1), num(1.23));
  EXPECT_EQ(s.cell(1, 2), num(0.5));
  EXPECT_EQ(s.cell(2, 0), num(7));
  EXPECT_EQ(s.cell(2, 1), num(-5));
  EXPECT_EQ(s.cell(2, 2), num(40000, CellType::Date));
  EXPECT_EQ(s.cell(3, 0), num(2.5));
  EXPECT_EQ(s.cell(3, 1), text("€uro"));
  EXPECT_EQ(s.cell(3, 2), num(9.75));
  EXPECT_EQ(s.cell(4, 0), (Cell{CellType::Error, "#DIV/0!", 0}));
  EXPECT_EQ(s.cell(4, 1), num(0, CellType::Bool));

  // An encrypted workbook is refused with its reason.
  Biff e;
  e.rec(0x0809, Biff::le16(0x0600) + Biff::le16(5) + std::string(12, '\0'));
  // FILEPASS, the record that marks the stream as encrypted. The message is compared whole, so it
  // carries no file name.
  e.rec(0x002F, std::string(6, '\0'));
  e.rec(0x000A, "");
  write_compound(file("enc.xls"), "Workbook", e.s);
  try {
    read_workbook(file("enc.xls"));
    ADD_FAILURE();
  } catch (const WorkbookError& err) {
    EXPECT_EQ(err.message(), "The workbook is encrypted.");
  }
}

namespace {
std::string hostile(const char* n) { return data("hostile/") + n; }
std::string workbook_error(const std::string& path) {
  try {
    read_workbook(path);
  } catch (const WorkbookError& e) {
    return e.message();
  }
  // Matches none of the expected beginnings, so a file that reads without error fails its test.
  return "no error";
}
}  // namespace

// Records shorter than their fixed part fail as damage of the workbook, never
// with std::out_of_range.
TEST(HostileWorkbooks, ShortRecordsAreDamage) {
  for (const char* f : {"boolerr-short.xls", "boundsheet-short.xls"}) {
    std::string m = workbook_error(hostile(f));
    EXPECT_TRUE(m.starts_with("Damaged workbook: record too short")) << f << ": " << m;
    EXPECT_NE(m.find(f), std::string::npos) << m;
  }
}

// A sheet part that unpacks to millions of cells fails on the workbook's
// budget, however many sheet entries name the part.
TEST(HostileWorkbooks, ExpansionBeyondTheBudgetFails) {
  for (const char* f : {"bomb-100mb.xlsx", "bomb-100mb-x8sheets.xlsx"}) {
    std::string m = workbook_error(hostile(f));
    EXPECT_TRUE(m.starts_with("The workbook is too large")) << f << ": " << m;
  }
}

// Entries that name one sheet share its cells: the sheet is read once.
TEST(HostileWorkbooks, ManyEntriesForOneSheetReadItOnce) {
  Workbook wb = read_workbook(hostile("boundsheets-5000x2000.xls"));
  ASSERT_EQ(wb.sheets.size(), 5000u);
  const Sheet& first = wb.sheets.front();
  const Sheet& last = wb.sheets.back();
  // Without a cell the loops below would compare nothing and still pass.
  EXPECT_GT(first.nrows() * first.ncols(), 0);
  EXPECT_EQ(last.nrows(), first.nrows());
  EXPECT_EQ(last.ncols(), first.ncols());
  for (int r = 0; r < first.nrows(); r += 97)
    for (int c = 0; c < first.ncols(); ++c) EXPECT_EQ(last.cell(r, c), first.cell(r, c));
}

// Changing or growing a copy must leave the original alone, also where sheets share their cells
// until one is written to: `a` keeps its text and its single row.
TEST(Sheets, CopiesChangeApart) {
  Sheet a;
  a.set(0, 0, text("a"));
  Sheet b = a;
  b.set(0, 0, text("b"));
  b.set(3, 1, num(2));
  EXPECT_EQ(a.cell(0, 0), text("a"));
  EXPECT_EQ(a.nrows(), 1);
  EXPECT_EQ(b.cell(0, 0), text("b"));
  EXPECT_EQ(b.cell(3, 1), num(2));
}
