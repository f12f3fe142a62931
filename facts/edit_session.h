// One edit of one file, as every edit of the facts layer runs it: load with the password,
// choose how a signed file is saved (refusing before anything changes), apply the edit, save
// to the target. An edit that changes nothing in a file saved in place leaves the file as it
// is: no save, no fresh modification date.
#pragma once

#include <functional>
#include <string>

#include "facts/file_edits.h"
#include "facts/save_choice.h"

namespace tallowin {
class TPDFLibrary;
}

namespace tallowin::facts {

struct TEditStep {
    // Whether the edit changed the document (a change the set of six strings makes is
    // always counted: that edit has always saved).
    bool changed = true;
    // Not empty: the edit could not be made; nothing is saved and this says why.
    std::string refusal;
    // The refusal is the user's input, not the file's state.
    bool invalidEdit = false;
    // Said beside the save when it goes ahead: a warning (note), or what was kept (said).
    std::string note;
    std::string said;
};

TEditResult EditFile(const std::u16string& path, const std::u16string& target,
                     const std::u16string& password, const TSaveRequest& request,
                     const std::function<TEditStep(TPDFLibrary&)>& edit);

}  // namespace tallowin::facts
