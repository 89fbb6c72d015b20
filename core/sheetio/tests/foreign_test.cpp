// Workbooks written by other programs' libraries (tests/data/make_foreign.py),
// and files of formats the reader does not take.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cells.h"
#include "sheetio/sheetio.h"
#include "testkit/tempdir.h"
#include "tools/files.h"

using namespace sheetio;

using sheetiotest::data;
using sheetiotest::num;
using sheetiotest::text;

namespace {

std::string error_of(const std::string& path) {
  try {
    read_workbook(path);
  } catch (const WorkbookError& e) {
    return e.message();
  }
  return "(no error)";
}

class ForeignFiles : public testkit::TempDirTest {};

}  // namespace

// Both writers give the same cells; a formula without a cached value (openpyxl
// leaves every formula so, here also on a sheet nobody reads) is an empty cell.
TEST(ForeignWorkbooks, OpenpyxlAndXlsxwriterCells) {
  for (const char* name : {"openpyxl.xlsx", "xlsxwriter.xlsx"}) {
    SCOPED_TRACE(name);
    Workbook wb = read_workbook(data(name));
    ASSERT_EQ(wb.sheets.size(), 2u);
    const Sheet& s = wb.sheets[0];
    EXPECT_EQ(s.name, "Data");
    EXPECT_EQ(s.nrows(), 4);
    EXPECT_EQ(s.ncols(), 6);
    EXPECT_EQ(s.cell(0, 0), text("filename"));
    EXPECT_EQ(s.cell(0, 5), text("joined"));
    EXPECT_EQ(s.cell(1, 1), text("http://example.com/a"));
    EXPECT_EQ(s.cell(1, 2), text("J\u00fcrgen M\u00fcller"));
    EXPECT_EQ(s.cell(1, 3), num(5));
    EXPECT_EQ(s.cell(1, 4), num(42795, CellType::Date));  // 2017-03-01 as its serial day
    EXPECT_EQ(s.cell(2, 1), text("text with ; and \u6771\u4eac"));
    EXPECT_EQ(s.cell(2, 3), num(5.5));
    EXPECT_EQ(s.cell(2, 4), num(36525, CellType::Date));
    EXPECT_EQ(s.cell(3, 0), text("third"));
    EXPECT_EQ(s.cell(3, 1).type, CellType::Empty);
    EXPECT_EQ(s.cell(3, 3), num(-3));
    EXPECT_EQ(s.cell(3, 4).type, CellType::Empty);
    EXPECT_EQ(wb.sheets[1].name, "Calc");
    EXPECT_EQ(wb.sheets[1].cell(0, 0), num(1));
    EXPECT_EQ(wb.sheets[1].cell(9, 1).type, CellType::Empty);  // =SUM(A1:A2), never calculated
  }
  // openpyxl caches no formula result; xlsxwriter caches what it was given (0 when nothing).
  EXPECT_EQ(read_workbook(data("openpyxl.xlsx")).sheets[0].cell(1, 5).type, CellType::Empty);
  Workbook x = read_workbook(data("xlsxwriter.xlsx"));
  EXPECT_EQ(x.sheets[0].cell(1, 5), text("first-x"));
  EXPECT_EQ(x.sheets[0].cell(2, 5), num(0));
}

namespace {

// The texts of the escape fixtures, column B, as the cells hold them (column
// A names each row).
void expect_column(const Sheet& s, const std::vector<std::pair<std::string, std::string>>& want) {
  ASSERT_EQ(s.nrows(), static_cast<int>(want.size()));
  for (int r = 0; r < s.nrows(); ++r) {
    const auto& [label, text] = want[static_cast<size_t>(r)];
    EXPECT_EQ(s.cell(r, 0), sheetiotest::text(label));
    EXPECT_EQ(s.cell(r, 1), sheetiotest::text(text)) << label;
  }
}

}  // namespace

// xlsxwriter writes control characters, U+FFFE and U+FFFF as "_xHHHH_" and an
// "_x" of the text as "_x005F_x", in shared strings and in inline strings:
// the reader gives the cell's characters, byte for byte. What only looks
// like an escape (three or five digits, no hex, a capital X, no closing
// "_") is text.
TEST(ForeignWorkbooks, EscapedCharactersOfXlsxwriterReadAsTheCellHoldsThem) {
  const std::vector<std::pair<std::string, std::string>> want = {
      {"controls", "a\rb\x01" "c_x0041_d"},
      {"line ends", "tab\there\nLF\r\nCR LF\rCR"},
      {"nul", std::string("x\0y", 3)},
      {"no escapes", "_x004_ _x00411_ _xG041_ _X0041_ _x0041 x0041_"},
      {"beyond the BMP", "smile \U0001F600, \uFFFE and \uFFFF"},
      {"escapes as text", "_x0041_ and _x005F_, _x005f_"},
  };
  for (const char* name : {"escapes_shared.xlsx", "escapes_inline.xlsx"}) {
    SCOPED_TRACE(name);
    expect_column(read_workbook(data(name)).sheets.at(0), want);
  }
}

// openpyxl writes a text as given: raw characters (CR as "&#13;") and escapes
// in either case of hex decode alike; a surrogate pair is one character, a
// surrogate without its partner stays as written.
TEST(ForeignWorkbooks, EscapesAsOpenpyxlWritesThemGiven) {
  expect_column(read_workbook(data("escapes_openpyxl.xlsx")).sheets.at(0),
                {
                    {"raw", "a\rb\tc\nd"},
                    {"escaped", "a\rb\x01" "c_x0041_d\te\nf"},
                    {"pair", "\U0001F600!"},
                    {"high alone", "_xD83D_x"},
                    {"low alone", "_xDE00_"},
                    {"high before no low", "_xD83D_A"},
                    {"two highs", "_xd83d_\U0001F600"},
                });
}

// Damage found in a cell names the cell, the sheet and the file.
TEST_F(ForeignFiles, DamagedCellsAreNamedWithSheetAndFile) {
  struct Case {
    const char* cell;
    const char* want;
  } cases[] = {
      {"<c r=\"B10\"><v>12x</v></c>", "Damaged workbook: bad number \"12x\" in cell B10 of sheet \"Calc\" in "},
      {"<c r=\"AB3\" t=\"s\"><v>99</v></c>",
       "Damaged workbook: shared text index \"99\" out of range in cell AB3 of sheet \"Calc\" in "},
      {"<c r=\"3B\"><v>1</v></c>", "Damaged workbook: bad cell reference \"3B\" in sheet \"Calc\" in "},
  };
  for (const auto& c : cases) {
    const std::string path = file("bad.xlsx");
    const std::string sheet = std::string("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                          "<sheetData><row r=\"1\">") + c.cell + "</row></sheetData></worksheet>";
    // A minimal package: content types, the workbook with its one sheet, the sheet.
    const std::string py =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "z.writestr('[Content_Types].xml', '<Types/>')\n"
        "z.writestr('xl/workbook.xml', '<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships\"><sheets><sheet name=\"Calc\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>')\n"
        "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id=\"rId1\" Type=\"http://"
        "schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"s.xml\"/>"
        "</Relationships>')\n"
        "z.writestr('xl/s.xml', sys.argv[2])\n";
    tools::write_file_atomic(file("mk.py"), py);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + file("mk.py") + "' '" + path + "' '" + sheet + "'").c_str()), 0);
    EXPECT_EQ(error_of(path), std::string(c.want) + path);
  }
}

// Other formats are named as unsupported, with the formats that are.
TEST_F(ForeignFiles, OtherFormatsAreNamed) {
  const std::string tail = ". Supported workbook formats are .xls and .xlsx: ";
  EXPECT_EQ(error_of(data("sheet.ods")), "Unsupported format: OpenDocument spreadsheet (.ods)" + tail + data("sheet.ods"));
  struct Case {
    const char* name;
    std::string bytes;
    const char* kind;
  } cases[] = {
      {"list.csv", "filename;qrdata\r\na;http://x\r\n", "text file (CSV or similar)"},
      {"page.xls", "<!DOCTYPE html>\n<html><body><table></table></body></html>", "HTML page (a web page saved as .xls?)"},
      {"doc.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", "PDF document"},
  };
  for (const auto& c : cases) {
    tools::write_file_atomic(file(c.name), c.bytes);
    EXPECT_EQ(error_of(file(c.name)), std::string("Unsupported format: ") + c.kind + tail + file(c.name));
  }
  // Unrecognised bytes keep the general text.
  tools::write_file_atomic(file("noise.bin"), std::string("\x01\x02\x00\xff\xfe", 5));
  EXPECT_EQ(error_of(file("noise.bin")), "Unsupported format, or corrupt file (neither .xls nor .xlsx): " + file("noise.bin"));
}

// In a legacy file too: a shared-text index past the table (patched into a
// copy of the xlwt fixture) names the cell, the sheet and the file.
TEST_F(ForeignFiles, DamagedXlsCellIsNamed) {
  std::string xls = tools::read_file(data("sample.xls"));
  // LABELSST of row 2, column A: type 0x00FD, length 10, row 1, column 0.
  const std::string head("\xFD\x00\x0A\x00\x01\x00\x00\x00", 8);
  const size_t at = xls.find(head);
  ASSERT_NE(at, std::string::npos);
  xls.replace(at + 4 + 6, 4, std::string("\xFF\xFF\xFF\x00", 4));
  tools::write_file_atomic(file("bad.xls"), xls);
  EXPECT_EQ(error_of(file("bad.xls")),
            "Damaged workbook: shared text index out of range in cell A2 of sheet \"Data\" in " + file("bad.xls"));
}
