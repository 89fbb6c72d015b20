/*
 * Turns a data text into a rendered picture, rates its scan margin and writes the picture as PNG
 * or CMYK TIFF. Generation leaves the picture in `im`, which the exports then read, so generate
 * has to succeed in rendering before an export. Settings are read from appconf at each call.
 */
#include "seriesrun/codemaker.h"

#include "seriesrun/appdocument.h"
#include "seriesrun/datasettable.h"

#include <cerrno>
#include <cstring>

#include "appconf/appconf.h"
#include "imaging/png_io.h"
#include "rasterfile/rasterfile.h"
#include "tools/errors.h"
#include "tools/text.h"

namespace seriesrun {

namespace {

int qr_setting(const char* key) { return static_cast<int>(appconf::qr().attr(key).as_int()); }

// The C file interface would cut a name at a NUL and write another file.
void refuse_cut_name(const std::string& name) {
  if (name.find('\0') != std::string::npos) throw tools::IOError(EINVAL, std::strerror(EINVAL), name);
}

const imaging::Picture& generated(const imaging::PicturePtr& im) {
  if (!im) throw tools::MyException("No code generated yet.");
  return *im;
}

DesignDocument*& registered_document() {
  static DesignDocument* doc = nullptr;
  return doc;
}

}  // namespace

void set_design_document(DesignDocument* doc) { registered_document() = doc; }

// Registering null brings the application's document back. A CodeMaker keeps the pointer it got at
// construction, so a later registration does not reach it.
DesignDocument& design_document() {
  if (registered_document()) return *registered_document();
  static ApplicationDocument application(codedoc::q());
  return application;
}

int scan_margin(const std::optional<DefectNumbers>& defects) {
  if (!defects) throw tools::MyException("The code picture could not be analysed.");
  // An untested alignment pattern counts as undamaged. With 9 correctable and 7 defects in the
  // worst block the margin is 2; it turns negative once defects exceed what is correctable.
  if (defects->alignmentDamaged.value_or(false)) return -100;
  return static_cast<int>(defects->correctablePerBlock - defects->maxBlockDefects);
}

std::string CodeMaker::prepare_generate(const std::string& data) {
  std::string utf8 = tools::make_utf8(tools::Value(data)).data;
  qrI->data_set(utf8);
  return utf8;
}

int CodeMaker::generate(const std::string& data) {
  qrI->set_params(qr_setting("version"), qr_setting("ecl"));
  prepare_generate(data);
  qrI->make_q(qr_setting("maskPattern"));
  // Rendered before the analysis below, which works on the last view picture; `im` is therefore
  // set even when scan_margin throws.
  im = qrI->get_image_view();
  return scan_margin(qrI->get_defects_number(false));
}

std::string CodeMaker::export_rgb(const std::string& filename) {
  const imaging::Picture& pic = generated(im);
  std::string name = written_file_name(filename, ".png");
  refuse_cut_name(name);
  imaging::export_png(name, pic, static_cast<double>(qr_setting("dpi")));
  return name;
}

std::string CodeMaker::export_cmyk(const std::string& filename) {
  // Called only for its check, so that `im` can be dereferenced below.
  generated(im);
  std::string name = written_file_name(filename, ".tif");
  refuse_cut_name(name);
  rasterfile::save_cmyk_tiff(*im, name, qr_setting("dpi"));
  return name;
}

std::string CodeMaker::export_file(const std::string& filename, bool tif) {
  return tif ? export_cmyk(filename) : export_rgb(filename);
}

}  // namespace seriesrun
