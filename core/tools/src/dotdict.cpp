/*
 * Keeps entries in a sorted map and links nested containers to their parent by a weak back
 * pointer. Writing a container through set_attr on an unlocked parent sets that link; lock, unlock
 * and is_locked follow it up to the top container, whose flag alone decides. A locked nest refuses
 * new keys and deletions, while existing keys still take new values.
 */
#include "tools/dotdict.h"

namespace tools {

DotDictPtr DotDict::create(std::initializer_list<std::pair<const std::string, Value>> init) {
  return create(Entries(init));
}

DotDictPtr DotDict::create(Entries init) {
  DotDictPtr d(new DotDict());
  d->entries_ = std::move(init);
  return d;
}

void DotDict::missing(const std::string& key) { throw KeyError("'" + key + "'"); }

const DotDict& DotDict::top() const {
  const DotDict* d = this;
  // A master that is gone or has no entries ends the climb, and the container reached so far
  // counts as the top. With a in b in c, all linked and non-empty, a call on a returns c.
  for (const DotDict* m = d->master(); m && !m->entries_.empty(); m = d->master()) d = m;
  return *d;
}
DotDict& DotDict::top() { return const_cast<DotDict&>(static_cast<const DotDict*>(this)->top()); }

const Value& DotDict::attr(const std::string& name) const {
  // Operations are methods here, so a name always reads the entry.
  auto it = entries_.find(name);
  if (it == entries_.end()) missing(name);
  return it->second;
}

void DotDict::set_attr(const std::string& name, Value v) {
  if (v.is(Kind::DotDict)) {
    // Writing a container into itself or below itself would make the chain
    // of masters circular.
    const DotDict* child = v.as_dotdict().get();
    for (const DotDict* d = this; d; d = d->master()) {
      if (d == child)
        throw Exception("DotDict: a container cannot be written into itself or into a container below it.");
      const DotDict* m = d->master();
      if (m && m->entries_.empty()) break;
    }
  }
  if (!is_locked()) {
    member_names_.insert(name);
    // shared_from_this needs an owning shared_ptr, which create() ensures. The link must be set
    // before v is moved from.
    if (v.is(Kind::DotDict)) v.as_dotdict()->master_ = shared_from_this();
    entries_[name] = std::move(v);
    return;
  }
  auto it = entries_.find(name);
  if (it == entries_.end())
    throw Exception("DotDict is locked. No new keys can be added but known keys can be changed.");
  it->second = std::move(v);
}

const Value& DotDict::item(const std::string& key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) missing(key);
  return it->second;
}

// A known key takes a new value even when locked. Unlike set_attr, this touches neither the back
// link nor the member names.
void DotDict::set_item(const std::string& key, Value v) {
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    it->second = std::move(v);
    return;
  }
  if (is_locked()) throw Exception("DotDict is locked. Adding keys is not allowed.");
  entries_.emplace(key, std::move(v));
}

void DotDict::del_item(const std::string& key) {
  if (is_locked()) throw Exception("DotDict is locked. Deleting keys is not allowed.");
  auto it = entries_.find(key);
  if (it == entries_.end()) missing(key);
  entries_.erase(it);
}

void DotDict::lock() { top().locked_ = 1; }
void DotDict::unlock() { top().locked_ = 0; }
int DotDict::is_locked() const { return top().locked_; }
bool DotDict::is_master() const {
  const DotDict* m = master();
  return !(m && !m->entries_.empty());
}

// Returns a copy, so the result outlives the entry; a missing key gives dflt instead of a
// KeyError.
Value DotDict::get(const std::string& key, Value dflt) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? dflt : it->second;
}

std::vector<std::string> DotDict::keys() const {
  std::vector<std::string> out;
  for (auto& [k, v] : entries_) out.push_back(k);
  return out;
}
std::vector<Value> DotDict::values() const {
  std::vector<Value> out;
  for (auto& [k, v] : entries_) out.push_back(v);
  return out;
}

}  // namespace tools
