// Design documents for the tests: a scripted one that hands out given scan
// margins, and one that draws real QR symbols (libqrencode) and reads them
// back with zbar, so that written files can be decoded independently of the
// application's own encoder and scan unit.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "seriesrun/codemaker.h"
#include "tools/errors.h"

namespace seriesrun_test {

// The errors the fake documents raise, named as the real ones.
using tools::MyException;
GLY_DECLARE_ERROR(ExceptionCodeLengthOverflow, MyException);
GLY_DECLARE_ERROR(ScanCheckRecognitionFailError, MyException);

// Decodes the one QR symbol in a picture with zbar (RGB, RGBA, L or CMYK);
// ScanCheckRecognitionFailError "QR Code NOT recognized." when there is none.
std::string zbar_decode(const imaging::Picture& picture);

// The document's cleaning of a data text (the design document's own).
std::string clean_text(const std::string& data);

// Opens PNG and TIFF files as the scan unit does.
imaging::PicturePtr open_picture(const std::string& path);

class QrDocument : public seriesrun::DesignDocument {
 public:
  struct Call {
    std::string data;
    int forcePattern;
  };

  // Scan margins handed out one per generation (the last one repeats);
  // empty: 5. A margin given as kThrow makes that generation raise.
  std::deque<int> margins;
  static constexpr int kThrow = -9999;
  std::vector<Call> calls;
  int version = 0;
  int ecl = 0;
  std::string data;
  // Largest data length the fake symbol takes before overflowing.
  size_t capacity = 400;
  // When set, gives the margin of a generation from its data and mask
  // setting (instead of `margins`).
  std::function<int(const std::string&, int)> marginFor;
  // When set, the view picture shows this text instead of the data.
  std::function<std::string(const std::string&)> drawnText;
  bool blankPicture = false;

  void set_params(int v, int e) override { version = v, ecl = e; }
  void data_set(const std::string& d) override { data = d; }
  void make_q(int forcePattern) override;
  imaging::PicturePtr get_image_view() override;
  std::optional<seriesrun::DefectNumbers> get_defects_number(bool lazy) override;
  std::string scan_pil(const imaging::PicturePtr& picture) override { return zbar_decode(*picture); }
  // The read at the written size; `fullScan`, when set, replaces it.
  std::function<std::string(const imaging::PicturePtr&)> fullScan;
  std::string scan_pil_full(const imaging::PicturePtr& picture) override {
    return fullScan ? fullScan(picture) : zbar_decode(*picture);
  }
  std::string get_cleaned_dataSymString(const std::string& d) override { return clean_text(d); }
  imaging::PicturePtr open_image_file(const std::string& path) override { return open_picture(path); }
  bool is_code_length_overflow(const std::exception& e) const override {
    return dynamic_cast<const ExceptionCodeLengthOverflow*>(&e) != nullptr;
  }
  [[noreturn]] void raise_code_length_overflow() const override { throw ExceptionCodeLengthOverflow(); }

 private:
  int margin_ = 5;
  imaging::PicturePtr view_;
};

}  // namespace seriesrun_test
