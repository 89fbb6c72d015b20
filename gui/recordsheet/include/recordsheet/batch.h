// The batch variant of the content editor: the panel with the batch panel's
// two series pages instead of the content pages.
#pragma once

#include <memory>
#include <string>

#include "recordsheet/panel.h"
#include "seriespanel/page.h"

namespace recordsheet {

// A series page that the panel drives as one of its pages. The series page
// builds the layout; the page base gives the frame, the raise operation and
// the change hook. Neither composes nor loads a content text.
template <class Series>
class BatchPage : public Series, public ContentTypePage {
 public:
  BatchPage() { ContentTypePage::displayString = Series::displayString(); }
  // The series layout in the page's frame.
  void build_fields() override {
    Series::frame = ContentTypePage::frame;
    Series::build_fields();
  }
  void clear() override { Series::clear(); }
};

using BatchDataPage = BatchPage<seriespanel::SeriesPage>;
using BatchVCardPage = BatchPage<seriespanel::VCardSeriesPage>;

class BatchmanagerPanel : public RecordsheetPanel {
 public:
  static constexpr const char* HEADER = "Batchmanager";

  std::string header() const override { return HEADER; }
  bool is_batch() const override { return true; }
  void create_pages() override;
  // Both series pages go back to their start values.
  void reset() override;
  // A vCard content opens the vCard series page, any other the data series page.
  void select_page_for(const std::string& data) override;
  // Requests a stop on both pages, then leaves their running state at once.
  void release_grabs() override;
  bool series_on_stack() const override;

  std::shared_ptr<BatchDataPage> batchDataPage;
  std::shared_ptr<BatchVCardPage> batchVCardPage;

 protected:
  friend class RecordsheetPanel;
  using RecordsheetPanel::RecordsheetPanel;
};

}  // namespace recordsheet
