// The contact record as vCard 2.1 text and back.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "contactcard/contactcard.h"
#include "tools/text.h"

namespace contactcard {

namespace {

const char* const kAddressKeys[] = {"postBox", "extendedAddress", "street", "postalCode", "city", "province", "country"};
const char* const kAddressParts[] = {"box", "extended", "street", "code", "city", "region", "country"};

tools::Value opt(const std::optional<std::string>& s) { return s ? tools::Value(*s) : tools::Value(); }

bool empty_or_none(const tools::Value& v) { return v.is_none() || (v.is(tools::Kind::Text) && v.as_text().empty()); }

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Whether a TEL property holds a URI: VALUE=uri says so; a 4.0 card's
// value that begins with "tel:" is taken as one too (writers leave VALUE
// out). Elsewhere "tel:" is the text of the number as given.
bool is_uri_phone(const vcard::Property& p, const std::string& version) {
  if (auto it = p.params.find("VALUE"); it != p.params.end())
    for (const auto& v : it->second)
      if (starts_with_ci(v, "uri") && v.size() == 3) return true;
  return version.starts_with("4") && starts_with_ci(p.text(), "tel:");
}

// A "tel:" URI as the number itself: its parameters dropped but an
// extension, kept behind "," (the pause a phone dials before it; joined to
// the digits it would make another number); the visual separator "."
// becomes "-", which the phone normalisation removes.
std::string phone_of_uri(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  if (!starts_with_ci(t, "tel:")) return std::string(t);
  t.remove_prefix(4);
  size_t semi = t.find(';');
  std::string number(t.substr(0, semi));
  std::replace(number.begin(), number.end(), '.', '-');
  while (semi != std::string_view::npos) {
    size_t next = t.find(';', semi + 1);
    std::string_view param = t.substr(semi + 1, next == std::string_view::npos ? std::string_view::npos : next - semi - 1);
    if (starts_with_ci(param, "ext=") && param.size() > 4) number.append(",").append(param.substr(4));
    semi = next;
  }
  return number;
}

// FN split at blanks: the words before the last one, and the last one.
std::pair<std::string, std::string> name_of(const std::string& fn) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : fn) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) words.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  if (words.empty()) return {};
  std::string first;
  for (size_t i = 0; i + 1 < words.size(); ++i) first += (i ? " " : "") + words[i];
  return {first, words.back()};
}

}  // namespace

bool contains_all(const std::vector<std::string>& seq, const std::vector<std::string>& items) {
  for (const auto& i : items)
    if (std::find(seq.begin(), seq.end(), i) == seq.end()) return false;
  return true;
}

bool contains_any(const std::vector<std::string>& seq, const std::vector<std::string>& items) {
  for (const auto& i : items)
    if (std::find(seq.begin(), seq.end(), i) != seq.end()) return true;
  return false;
}

namespace {

// The property that read_property reads, or null.
const vcard::Property* chosen_property(const vcard::Card& D, const std::string& field, const PropertyQuery& q) {
  std::vector<const vcard::Property*> props = D.get(field);
  if (props.empty()) return nullptr;
  if (q.index) {
    if (*q.index < 0 || static_cast<size_t>(*q.index) >= props.size()) return nullptr;
    props = {props[static_cast<size_t>(*q.index)]};
  }
  const vcard::Property* chosen = nullptr;
  for (const auto* p : props)
    if (q.required_types.empty() || (!p->types().empty() && contains_all(p->types(), q.required_types))) {
      chosen = p;
      break;
    }
  if (!chosen) return nullptr;
  // An excluded TYPE ends the search: later properties are not tried.
  if (!q.excluded_types.empty() && !chosen->types().empty() && contains_any(chosen->types(), q.excluded_types))
    return nullptr;
  return chosen;
}

// A telephone number of the card: the text of the chosen TEL property, or
// the number of its URI.
std::optional<std::string> read_phone(const vcard::Card& D, const PropertyQuery& q) {
  const vcard::Property* p = chosen_property(D, "TEL", q);
  if (!p) return std::nullopt;
  std::string text = is_uri_phone(*p, D.version) ? phone_of_uri(p->text()) : p->text();
  return tools::replace_all(text, "\n", "|n");
}

}  // namespace

std::optional<std::string> read_property(const vcard::Card& D, const std::string& field, const PropertyQuery& q) {
  const vcard::Property* chosen = chosen_property(D, field, q);
  if (!chosen) return std::nullopt;
  std::string text;
  if (q.subfield) {
    auto c = chosen->component(*q.subfield);
    if (!c) return std::nullopt;
    text = *c;
  } else {
    text = chosen->text();
  }
  return tools::replace_all(text, "\n", "|n");
}

LoadResult loads(const tools::Value& s) {
  // A byte-order mark (Windows writers add one) goes before the bytes are
  // decoded: the rest decides between UTF-8 and Windows-1252 alone.
  const std::string_view bom = "\xEF\xBB\xBF";
  std::string text;
  if (s.is(tools::Kind::Bytes) && s.as_bytes().data.starts_with(bom))
    text = tools::make_unicode(tools::Value(tools::Bytes(s.as_bytes().data.substr(bom.size()))));
  else
    text = tools::make_unicode(s);
  if (text.starts_with(bom)) text.erase(0, bom.size());
  LoadResult result;
  vcard::Card card;
  try {
    card = vcard::read_one(text, {.allowQP = true, .ignoreUnreadable = false});
  } catch (const vcard::Error&) {
    result.level = 1;
    try {
      card = vcard::read_one(text, {.allowQP = true, .ignoreUnreadable = true});
    } catch (const vcard::Error&) {
      result.level = 2;
      return result;
    }
  }

  Record r;
  r["eMail"] = opt(read_property(card, "EMAIL"));
  r["firstName"] = opt(read_property(card, "N", {.subfield = "given"}));
  r["lastName"] = opt(read_property(card, "N", {.subfield = "family"}));
  r["prefix"] = opt(read_property(card, "N", {.subfield = "prefix"}));
  r["suffix"] = opt(read_property(card, "N", {.subfield = "suffix"}));
  if (card.get("N").empty()) {
    // vCard 4.0 allows a card with FN alone: its name is not lost.
    if (auto fn = read_property(card, "FN")) {
      auto [first, last] = name_of(*fn);
      r["firstName"] = first;
      r["lastName"] = last;
    }
  }
  r["jobTitle"] = opt(read_property(card, "TITLE"));
  r["note"] = opt(read_property(card, "NOTE"));
  r["organisation"] = opt(read_property(card, "ORG"));
  r["website"] = opt(read_property(card, "URL"));
  for (int a = 0; a < 2; ++a)
    for (size_t i = 0; i < std::size(kAddressKeys); ++i)
      r[std::string(kAddressKeys[i]) + (a ? "2" : "")] =
          opt(read_property(card, "ADR", {.subfield = kAddressParts[i], .index = a}));

  // Telephones: an untyped number fills telWork or else telHome when those stay empty.
  auto general = read_phone(card, {.excluded_types = {"WORK", "HOME", "FAX", "CELL"}});
  r["telWork"] = opt(read_phone(card, {.required_types = {"WORK"}, .excluded_types = {"FAX", "CELL"}}));
  r["telHome"] = opt(read_phone(card, {.required_types = {"HOME"}, .excluded_types = {"FAX", "CELL"}}));
  if (general && !general->empty()) {
    if (empty_or_none(r["telWork"])) r["telWork"] = *general;
    else if (empty_or_none(r["telHome"])) r["telHome"] = *general;
  }
  r["fax"] = opt(read_phone(card, {.required_types = {"FAX"}}));
  r["mobile"] = opt(read_phone(card, {.required_types = {"CELL"}, .excluded_types = {"FAX"}}));

  result.record = clean_record(r);
  if (size_t n = vcard::count_cards(text); n > 1)
    result.warning = "The vCard text holds " + std::to_string(n) + " cards; only the first one is read.";
  return result;
}

void add_property(vcard::Card& card, const Record& D, const std::string& key, const std::string& name,
                  const std::optional<std::string>& param) {
  auto it = D.find(key);
  if (it == D.end() || empty_or_none(it->second)) return;
  vcard::Property& p = card.add(name);
  if (param) p.set_type(*param);
  p.set_value(it->second.as_text());
}

std::string dumps(const Record& D) {
  Record r = clean_record(D);
  for (auto& [key, v] : r) v = tools::replace_all(v.as_text(), "|n", "\n");
  auto t = [&](const char* key) -> const std::string& { return r[key].as_text(); };

  vcard::Card card;
  add_property(card, r, "eMail", "EMAIL");
  if (!(t("firstName") + t("lastName") + t("prefix") + t("suffix")).empty())
    card.add("N").set_name(t("firstName"), t("lastName"), t("prefix"), t("suffix"));
  add_property(card, r, "jobTitle", "TITLE");
  add_property(card, r, "telWork", "TEL", "WORK");
  add_property(card, r, "telHome", "TEL", "HOME");
  add_property(card, r, "fax", "TEL", "FAX");
  add_property(card, r, "mobile", "TEL", "CELL");
  add_property(card, r, "organisation", "ORG");
  add_property(card, r, "website", "URL");
  add_property(card, r, "note", "NOTE");
  // Addresses are told apart by their position: an empty first address is
  // still written when a second one follows, or the second would read back
  // as the first.
  std::string k[2][7], joined[2];
  for (int a = 0; a < 2; ++a)
    for (int i = 0; i < 7; ++i) {
      k[a][i] = t((std::string(kAddressKeys[i]) + (a ? "2" : "")).c_str());
      joined[a] += k[a][i];
    }
  for (int a = 0; a < 2; ++a)
    // set_address takes box, extended, street, city, region, code, country.
    if (!joined[a].empty() || (a == 0 && !joined[1].empty()))
      card.add("ADR").set_address(k[a][0], k[a][1], k[a][2], k[a][4], k[a][5], k[a][3], k[a][6]);
  return tools::make_unicode(tools::Value(card.serialize()));
}

}  // namespace contactcard
