// Builds and registers the content editor and its batch variant.
#include "app/wires.h"
#include "recordsheet/batch.h"
#include "recordsheet/panel.h"

namespace app {

void wire_recordsheet(Host& host) {
  widgetkit::register_pane<widgetkit::IRecordPanel>(widgetkit::roles::recordSheet,
                                                    recordsheet::RecordsheetPanel::create(host.shared_cell));
  widgetkit::register_pane<widgetkit::IRecordPanel>(
      widgetkit::roles::recordSheetBatch,
      recordsheet::RecordsheetPanel::create<recordsheet::BatchmanagerPanel>(host.shared_cell));
}

}  // namespace app
