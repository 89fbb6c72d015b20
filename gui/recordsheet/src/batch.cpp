// The batch variant of the content editor.
#include "recordsheet/batch.h"

namespace recordsheet {

// Fills the panel with a data page and a vCard page, picks between them by how the text begins,
// and hands resets and stops to both. Everything else here uses the two pages unchecked, so
// create_pages must run first.
void BatchmanagerPanel::create_pages() {
  batchDataPage = std::make_shared<BatchDataPage>();
  batchVCardPage = std::make_shared<BatchVCardPage>();
  pages = {batchDataPage, batchVCardPage};
}

void BatchmanagerPanel::reset() {
  batchDataPage->reset();
  batchVCardPage->reset();
}

void BatchmanagerPanel::select_page_for(const std::string& data) {
  if (vcard_checks(data))
    switch_page(batchVCardPage);
  else
    switch_page(batchDataPage);
}

void BatchmanagerPanel::release_grabs() {
  // Both pages get the stop request before either is told that it has stopped.
  batchDataPage->request_stop();
  batchVCardPage->request_stop();
  batchDataPage->stopped();
  batchVCardPage->stopped();
}

bool BatchmanagerPanel::series_on_stack() const {
  return batchDataPage->run_active() || batchVCardPage->run_active();
}

}  // namespace recordsheet
