// SASLprep (RFC 4013, the stringprep profile of RFC 3454 for user names and passwords): the
// form AES-256 passwords take before they are hashed, so that the same password typed on
// another system (a soft hyphen, a non-breaking space, a compatibility character such as ª
// or Ⅸ) gives the same bytes.
#pragma once

#include <optional>
#include <string>

namespace tallowin {

// Mapping (non-ASCII spaces to a space, characters commonly mapped to nothing removed), NFKC
// normalisation, then the checks for prohibited characters and bidirectional text.
// Unassigned code points are let through (the text is a query, not a stored string).
// nullopt when a check fails.
std::optional<std::u16string> SaslPrep(const std::u16string& text);

}  // namespace tallowin
