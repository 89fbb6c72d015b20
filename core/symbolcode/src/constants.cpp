#include "symbolcode/constants.h"

#include <string>

namespace symbolcode {

bool is_code_error(const std::exception& e) {
  return dynamic_cast<const ExceptionCodeLengthOverflow*>(&e) != nullptr ||
         dynamic_cast<const ExceptionWrongDataType*>(&e) != nullptr;
}

int ErrorCorrectLevel::level_by_letter(std::string_view letter) {
  for (const auto& e : LEVEL_BY_LETTER)
    if (e.letter == letter) return e.level;
  throw tools::KeyError(std::string(letter));
}

}  // namespace symbolcode
