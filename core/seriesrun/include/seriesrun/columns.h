// Column keys of batch tables. They are the contact-card unit's keys and
// column lists (a data set's output file name, its plain code content, the
// 27 fields of a vCard record).
#pragma once

#include <string>
#include <vector>

namespace seriesrun {

inline const std::string KEY_FILENAME = "filename";
inline const std::string KEY_QRDATA = "qrdata";
inline const std::string KEY_EMAIL = "eMail";

// The expected columns of a plain batch table.
inline const std::vector<std::string> DATA_COLUMNS{KEY_FILENAME, KEY_QRDATA};

// The expected columns of a vCard batch table: "filename", then the record keys.
inline const std::vector<std::string> VCARD_COLUMNS{
    "filename",  "eMail",       "firstName",   "prefix",     "suffix",          "lastName", "jobTitle",
    "telWork",   "telHome",     "fax",         "mobile",     "organisation",    "website",  "postBox",
    "extendedAddress", "street", "postalCode", "city",       "province",        "country",  "postBox2",
    "extendedAddress2", "street2", "postalCode2", "city2",   "province2",       "country2", "note"};

}  // namespace seriesrun
