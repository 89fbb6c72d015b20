#include "tools/ids.h"

#include <atomic>

namespace tools {

namespace {
std::atomic<long long>& counter() {
  static std::atomic<long long> c{1};
  return c;
}
}  // namespace

std::string new_id() { return std::to_string(++counter()); }
long long id_counter() { return counter().load(); }

std::string get_ids(const Value& x, bool forceManual, bool allowMake) {
  if (x.is_none()) return "None";
  if (!forceManual) return "h" + std::to_string(x.hash());
  (void)allowMake;  // a plain value has nowhere to keep an id
  throw AttributeError("'" + x.type_name() + "' object has no attribute 'ids'");
}

}  // namespace tools
