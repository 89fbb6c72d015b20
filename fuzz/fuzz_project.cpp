// Project files: the JSON record, its pictures, and the load that merges and
// checks them and builds the picture layers.
#include "appconf/appconf.h"
#include "backdrop/backdrop.h"
#include "fuzz.h"
#include "logolayer/logolayer.h"
#include "prjstore/prjstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    backdrop::install();
    logolayer::install();
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::run([&] { prjstore::decode_picture(tools::Bytes(text)); });
  return fuzz::run([&] {
    appconf::new_project();  // every input starts from the same project
    appconf::store().load = [&](const std::string&) { return prjstore::from_json(text); };
    const auto before = appconf::prj_ptr();
    try {
      appconf::load("fuzz.gly");
    } catch (const tools::Exception&) {
      if (appconf::prj_ptr() != before) fuzz::broken("a failed load changed the current project");
      throw;
    }
    // What was loaded can be written and read again.
    prjstore::from_json(prjstore::to_json(appconf::to_dict(appconf::prj())));
  });
}
