// Empty template data files: the header row the page expects and one sample row.
#include "seriesrun/errors.h"
#include "seriespanel/page.h"
#include "sheetio/sheetio.h"
#include "tools/errors.h"

namespace seriespanel {

namespace {
// The sample web address is this prefix and "example"; the formula of the
// file-name column takes the prefix away.
const char* SAMPLE_URL_PREFIX = "http://www.example.com/";
const char* SAMPLE_EMAIL = "jane.doe@example.com";
}  // namespace

const TemplateRows& DATA_TEMPLATE_ROWS() {
  static const TemplateRows rows{
      {std::string("=SUBSTITUTE(B2; \"") + SAMPLE_URL_PREFIX + "\"; \"\")", std::string(SAMPLE_URL_PREFIX) + "example"}};
  return rows;
}

const TemplateRows& VCARD_TEMPLATE_ROWS() {
  static const TemplateRows rows{{"=SUBSTITUTE(B2; \"@\"; \"" + seriesrun::PATH_SEPARATOR_SUBSTITUTE + "\")",
                                  SAMPLE_EMAIL, "", "", "", "", "", "'+15555550123"}};
  return rows;
}

void SeriesPage::save_template() {
  tk::FileDialogOptions o;
  o.title = "Glyphora: Save " + display_prefix() + " Template File";
  o.filetypes = {{"Microsoft Excel", {".xls"}}};
  o.initialfile = templateBasename;
  o.initialdir = path;
  std::string chosen = dialogs().asksaveasfilename(o);
  if (chosen.empty()) return;
  set_template_basename(chosen);
  set_initial_folder(chosen);
  clear();
  sheetio::TemplateBook book = sheetio::new_book();
  book.write_header(headers());
  book.write_rows(templateRows());
  try {
    book.save(chosen);
  } catch (const tools::IOError& e) {
    std::string msg = tools::exc_info(e);
    if (e.errnum == 13) msg += "  File is in use?";
    widgetkit::error(msg);
    return;
  }
  set_data_basename(chosen);
  filename = chosen;
  labelDataFile->set(chosen);
  open_with_system(chosen);
  clear();
}

}  // namespace seriespanel
