/*
 * Reloads the document from the saved path with the password it already had. It then requires the
 * newly opened source to match the stat the save took of the file it left.
 */
#include "engine/writer/read_back.h"

#include "engine/document/document.h"
#include "engine/writer/save_stage.h"

namespace tallowin {

bool ReadBackSaved(TPDFDocument& document, const std::u16string& path, const struct stat& written,
                   TSaveError& error) {
    ReachSaveStage(TSaveStage::Written);
    // The password is copied before LoadFromPath runs on this same document.
    const std::u16string password = document.Password;
    if (document.LoadFromPath(path, password) != kLoadOk) {
        error.reason = TSaveFailure::NotReadBack;
        return false;
    }
    if (!document.SourceOpenedAs(written)) {
        error.reason = TSaveFailure::ChangedWhileSaving;
        return false;
    }
    return true;
}

}  // namespace tallowin
