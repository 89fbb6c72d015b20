// Column keys of batch tables: the contact-card unit's keys and column lists
// (a data set's output file name, its plain code content, the 27 fields of a
// vCard record), held as texts for the tables.
#pragma once

#include <string>
#include <vector>

#include "contactcard/contactcard.h"

namespace seriesrun {

inline const std::string KEY_FILENAME{contactcard::KEY_FILENAME};
inline const std::string KEY_QRDATA{contactcard::KEY_QRDATA};
inline const std::string KEY_EMAIL{contactcard::KEY_EMAIL};

// The expected columns of a plain batch table.
inline const std::vector<std::string> DATA_COLUMNS{contactcard::DATA_COLUMNS.begin(), contactcard::DATA_COLUMNS.end()};
// The expected columns of a vCard batch table: "filename", then the record keys.
inline const std::vector<std::string> VCARD_COLUMNS{contactcard::VCARD_COLUMNS.begin(),
                                                    contactcard::VCARD_COLUMNS.end()};

}  // namespace seriesrun
