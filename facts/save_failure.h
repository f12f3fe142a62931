// Why a save could not write its target, for the messages of Save, set and strip: the
// engine's words for the reason, the same in every face.
#pragma once

#include <string>

namespace tallowin {
class TPDFLibrary;
}

namespace tallowin::facts {

// "the file is read-only (no write permission)", "No space left on device" ... for the last
// failed save of the library.
std::string SaveFailureReason(const TPDFLibrary& library);

}  // namespace tallowin::facts
