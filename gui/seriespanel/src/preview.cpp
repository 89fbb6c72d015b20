// A data set of a series in the main window, and a run's codes in its picture panes.
#include "seriespanel/page.h"
#include "tools/errors.h"
#include "tools/text.h"

namespace seriespanel {

SeriesPreview::SeriesPreview() : SeriesPreview(std::make_unique<seriesrun::DataSource>()) {}

SeriesPreview::SeriesPreview(std::unique_ptr<seriesrun::DataSource> source_) : source(std::move(source_)) {}

VCardSeriesPreview::VCardSeriesPreview() : SeriesPreview(std::make_unique<seriesrun::VCardSource>()) {}

void SeriesPreview::show_data(const std::string& data) {
  MainWindow& w = main_window();
  w.update_appconf();
  std::string dataSymString = gen.prepare_generate(data);
  w.update_data(dataSymString);
  try {
    w.generate_event(true);
  } catch (const tools::AttributeError&) {
    // no content pane to generate in
  }
}

void SeriesPreview::show_row(seriesrun::DataSetTable& table) { show_data(source->get_data(table.get_row(0))); }

std::string shorten_caption(const std::string& caption) {
  if (tools::utf8_length(caption) <= static_cast<size_t>(PREVIEW_MAX_CHARS)) return caption;
  return tools::utf8_prefix(caption, PREVIEW_MAX_CHARS) + "...";
}

void SeriesPage::show_preview() {
  if (!table) return;
  labelPreview->set(shorten_caption(_row_caption(table->get_row(0))));
}

void SeriesPage::show_generated() {
  MainWindow& w = main_window();
  try {
    imaging::PicturePtr view = w.get_image_view_last();
    w.manage_from_background(PictureArea::View, view);
    imaging::PicturePtr edit = w.get_image_edit_recycle();
    w.manage_from_background(PictureArea::Edit, edit);
    w.manage_after_background(PictureArea::View);
    w.manage_after_background(PictureArea::Edit);
    w.update_gui();
  } catch (const tools::AttributeError&) {
    // a pane that is not there ends the hand-over
  }
}

}  // namespace seriespanel
