// DotDict: the settings container. Entries are reached by key (item) or as
// named members (attr); a lock freezes the key set of a whole nest of
// containers, which share the lock of their outermost (top) container.
#pragma once

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/value.h"

namespace tools {

class DotDict : public std::enable_shared_from_this<DotDict> {
 public:
  using Entries = std::map<std::string, Value>;

  // A new unlocked top container holding the initial entries as given.
  static DotDictPtr create(std::initializer_list<std::pair<const std::string, Value>> init = {});
  static DotDictPtr create(Entries init);

  // Member access by name.
  const Value& attr(const std::string& name) const;
  void set_attr(const std::string& name, Value v);

  // Keyed access.
  const Value& item(const std::string& key) const;
  void set_item(const std::string& key, Value v);
  void del_item(const std::string& key);

  void lock();
  void unlock();
  int is_locked() const;
  bool is_master() const;

  // The plain-map operations the system uses.
  bool has_key(const std::string& key) const { return entries_.count(key) != 0; }
  Value get(const std::string& key, Value dflt = {}) const;
  std::vector<std::string> keys() const;
  std::vector<Value> values() const;
  const Entries& items() const { return entries_; }
  size_t size() const { return entries_.size(); }
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }

  // The two fields, for inspection.
  int _locked() const { return locked_; }
  DotDict* _masterDict() const { return master_.lock().get(); }
  bool has_member_name(const std::string& name) const { return member_names_.count(name) != 0; }

  DotDict(const DotDict&) = delete;
  DotDict& operator=(const DotDict&) = delete;

 private:
  DotDict() = default;
  const DotDict& top() const;
  DotDict& top();
  [[noreturn]] static void missing(const std::string& key);

  Entries entries_;
  int locked_ = 0;
  // Weak: the master owns its nested containers through its entries, and a
  // back link that owned too would keep every nest alive for ever. A master
  // that nothing else holds is gone, and the container is then a top one.
  std::weak_ptr<DotDict> master_;
  // The live master, or null (only while someone else holds it).
  DotDict* master() const { return master_.lock().get(); }
  std::set<std::string> member_names_;
};

}  // namespace tools
