// vCards: the first byte says how the rest is handed to loads (bit 0 set: as
// bytes, else as text); what reads must write and read back as the same
// record, every address in its place.
#include "contactcard/contactcard.h"
#include "fuzz.h"
#include "tools/text.h"

namespace {
const char* const kAddress[] = {"postBox", "extendedAddress", "street", "postalCode", "city", "province", "country"};

bool has_address(const contactcard::Record& r, const std::string& suffix) {
  for (const char* k : kAddress) {
    auto it = r.find(k + suffix);
    if (it != r.end() && it->second.is(tools::Kind::Text) && !it->second.as_text().empty()) return true;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool asBytes = data[0] & 1;
  const std::string card(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!asBytes && !tools::is_valid_utf8(card)) return 0;  // a text is UTF-8 by construction
  return fuzz::run([&] {
    contactcard::LoadResult res = contactcard::loads(asBytes ? tools::Value(tools::Bytes(card)) : tools::Value(card));
    if (!res.record) return;
    const contactcard::Record clean = contactcard::clean_record(*res.record);
    contactcard::LoadResult back = contactcard::loads(tools::Value(contactcard::dumps(*res.record)));
    if (!back.record) fuzz::broken("a written card does not read back");
    for (const char* suffix : {"", "2"})
      if (has_address(clean, suffix) && !has_address(*back.record, suffix))
        fuzz::broken(std::string("address") + suffix + " moved on the way through dumps and loads");
    if (contactcard::compare_records(clean, *back.record) != tools::Value(0))
      fuzz::broken("the record changed on the way through dumps and loads: " +
                   contactcard::compare_records(clean, *back.record).str());
  });
}
