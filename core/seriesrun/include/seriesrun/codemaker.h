// The code maker: one data text becomes one finished code on the
// application's design document, with its scan margin, and is written as a
// PNG (RGB) or CMYK TIFF file.
#pragma once

#include <optional>
#include <string>

#include "imaging/types.h"

namespace seriesrun {

// The defect figures of a rendered design, in the order the document gives them.
struct DefectNumbers {
  long long defectModules = 0;
  long long defectBytes = 0;
  long long maxBlockDefects = 0;
  long long correctablePerBlock = 0;
  std::optional<bool> alignmentDamaged;  // null when not tested
};

// What the batch engine needs of the design document and of the scan unit.
// The application's one document (codedoc's module-level `q`) is reached
// through an adapter; tests hand a run a document of their own.
class DesignDocument {
 public:
  virtual ~DesignDocument() = default;
  virtual void set_params(int version, int ecl) = 0;
  // The data text as UTF-8, in the document's data-text syntax.
  virtual void data_set(const std::string& dataSymString) = 0;
  // Encodes the stored data with the mask setting, no overlay maximizing.
  virtual void make_q(int forcePattern) = 0;
  // Renders the view picture (RGB or RGBA).
  virtual imaging::PicturePtr get_image_view() = 0;
  // A fresh defect analysis of the last view picture (lazy false), or the
  // stored one; null when there is nothing to analyse.
  virtual std::optional<DefectNumbers> get_defects_number(bool lazy) = 0;
  // The text of the one QR symbol in the picture.
  virtual std::string scan_pil(const imaging::PicturePtr& picture) = 0;
  // The same, read at the picture's own size (scan_pil may shrink it first).
  virtual std::string scan_pil_full(const imaging::PicturePtr& picture) = 0;
  // The text a reader decodes from a data text.
  virtual std::string get_cleaned_dataSymString(const std::string& data) = 0;
  // Opens a picture file (PNG or TIFF) as the scan unit does; decodes nothing.
  virtual imaging::PicturePtr open_image_file(const std::string& path) = 0;
  // The encoder's code-length overflow: recognised among the errors of a
  // generation, and raised anew without argument.
  virtual bool is_code_length_overflow(const std::exception& e) const = 0;
  [[noreturn]] virtual void raise_code_length_overflow() const = 0;
};

// The document the batch engine works on: the one registered (not owned),
// else the application's design document, codedoc's module-level `q`.
void set_design_document(DesignDocument* doc);
DesignDocument& design_document();

class CodeMaker {
 public:
  CodeMaker() : CodeMaker(design_document()) {}
  explicit CodeMaker(DesignDocument& doc) : qrI(&doc) {}

  DesignDocument* qrI;  // not owned
  imaging::PicturePtr im;  // the view picture of the last generate; null before

  // Hands the data text as UTF-8 to the document and returns that form.
  std::string prepare_generate(const std::string& data);
  // Builds the code for `data` with the project's version, level and mask
  // setting and returns its scan margin: correctablePerBlock - maxBlockDefects,
  // or -100 when the alignment pattern reads damaged.
  int generate(const std::string& data);

  // Write `im` and return the name written (with its extension). The file
  // goes to a temporary name in the same folder first and is renamed into
  // place, so a failed write leaves an existing file as it was.
  std::string export_rgb(const std::string& filename);
  std::string export_cmyk(const std::string& filename);
  // Either of the two by the file kind (`export_file`, since `export` is a keyword).
  std::string export_file(const std::string& filename, bool tif = false);
};

// The margin for a set of defect figures (null figures fail).
int scan_margin(const std::optional<DefectNumbers>& defects);

}  // namespace seriesrun
