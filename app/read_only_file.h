// Whether saving over a file would replace one its owner marked read-only.
#pragma once

#include <string>

namespace tallowin::app {

// True for an existing file the user may not write, and for one without any write permission
// bit even where the user's rights would override that (the superuser): the mark is the
// owner's word that the file should stay as it is. A missing file is not read-only.
bool IsReadOnlyFile(const std::u16string& path);

}  // namespace tallowin::app
