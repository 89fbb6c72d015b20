// The application's design document (codedoc) as the batch engine uses it,
// with the scan unit's file opening.
#pragma once

#include "codedoc/document.h"
#include "seriesrun/codemaker.h"

namespace seriesrun {

// Forwards the DesignDocument calls to a codedoc document held by reference, while picture files
// are opened through the readback unit. The adapter keeps no state of its own, so the order of
// calls matters: parameters and data go in before make_q, and the view is rendered before its
// defects are read.
class ApplicationDocument : public DesignDocument {
 public:
  explicit ApplicationDocument(codedoc::CodeDocument& doc) : doc(doc) {}
  // Must outlive the adapter, since only a reference is held.
  codedoc::CodeDocument& doc;  // not owned

  void set_params(int version, int ecl) override { doc.set_params(version, ecl); }
  void data_set(const std::string& dataSymString) override { doc.data_set(dataSymString); }
  void make_q(int forcePattern) override { doc.make_q({.forcePattern = forcePattern}); }
  imaging::PicturePtr get_image_view() override { return doc.get_image_view(); }
  std::optional<DefectNumbers> get_defects_number(bool lazy) override;
  std::string scan_pil(const imaging::PicturePtr& picture) override { return doc.scan_pil(picture); }
  std::string scan_pil_full(const imaging::PicturePtr& picture) override { return doc.scan_pil_full(picture); }
  std::string get_cleaned_dataSymString(const std::string& data) override {
    return doc.get_cleaned_dataSymString(data);
  }
  imaging::PicturePtr open_image_file(const std::string& path) override;
  bool is_code_length_overflow(const std::exception& e) const override {
    // The pointer form of the cast gives null for other error types instead of throwing.
    return dynamic_cast<const codedoc::ExceptionCodeLengthOverflow*>(&e) != nullptr;
  }
  [[noreturn]] void raise_code_length_overflow() const override { throw codedoc::ExceptionCodeLengthOverflow(); }
};

}  // namespace seriesrun
