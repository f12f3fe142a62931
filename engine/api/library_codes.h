// The numbers of the engine interface: error codes that TPDFLibrary::ErrorCode reports, the
// keys of GetInformation / SetInformation, and the keys of QuickGetInformation. The operations
// keep their int32_t signatures; callers write these names instead of the numbers.
#pragma once

#include <cstdint>

namespace tallowin {

// TPDFLibrary::ErrorCode.
constexpr int32_t kErrorNone = 0;
// SetInformation: the key is outside 0 to 10.
constexpr int32_t kErrorKeyRange = 202;
// The file is missing, cannot be read, or is not loadable.
constexpr int32_t kErrorNotLoadable = 401;
// SaveToFile: the target could not be written, or the source changed on disk since it was
// loaded. The interface's code for a file that cannot be used.
constexpr int32_t kErrorSaveFailed = kErrorNotLoadable;
// A password is needed or the given one is wrong (also: an encryption the engine cannot use).
constexpr int32_t kErrorPassword = 404;
// The quick reader found no usable header or cross-reference data.
constexpr int32_t kErrorNoStructure = 409;
// GetInformation: a date entry that cannot be read as a date.
constexpr int32_t kErrorBadDate = 999;

// TPDFLibrary::SaveFailure: why the last SaveToFile failed (SaveFailureText says it in words).
namespace SaveFailureReason {
constexpr int32_t kNone = 0;
// The system refused a step (no space left, permission denied ...).
constexpr int32_t kSystem = 1;
// The target is a folder, a device, a pipe or a socket.
constexpr int32_t kNotRegularFile = 2;
// The target is a symbolic link that leads nowhere; it is not replaced by a plain file.
constexpr int32_t kDanglingLink = 3;
// The target has no write permission and SetOverwriteReadOnly(false) asked to keep it.
constexpr int32_t kReadOnly = 4;
// Something else changed the source on disk after it was loaded.
constexpr int32_t kChangedSinceRead = 5;
// Something else changed the source on disk while it was being saved.
constexpr int32_t kChangedWhileSaving = 6;
// The file would be too large for a cross-reference table.
constexpr int32_t kTooLarge = 7;
// A signal asked the process to stop before the target was touched.
constexpr int32_t kInterrupted = 8;
// The document could not be written.
constexpr int32_t kNotWritten = 9;
// SaveIncrementalToFile: the file's cross-reference data was rebuilt from a scan when it was
// loaded, so there is no chain of its own that an update could extend.
constexpr int32_t kNoChainToExtend = 10;
// The save waited for another save of the file and its watcher gave up the wait
// (TSaveWatcher::CancelWait); the file is as it was.
constexpr int32_t kCancelled = 11;
// The file was written, but reading it again afterwards failed: the document is no longer
// loaded, and what the file holds is unknown.
constexpr int32_t kNotReadBack = 12;
}  // namespace SaveFailureReason

// Keys of GetInformation and SetInformation.
namespace InformationKey {
constexpr int32_t kVersion = 0;
constexpr int32_t kAuthor = 1;
constexpr int32_t kTitle = 2;
constexpr int32_t kSubject = 3;
constexpr int32_t kKeywords = 4;
constexpr int32_t kCreator = 5;
constexpr int32_t kProducer = 6;
constexpr int32_t kCreationDate = 7;
constexpr int32_t kModDate = 8;
// Written into the XMP packet only.
constexpr int32_t kDCSubject = 9;
constexpr int32_t kXMPMMSubject = 10;
}  // namespace InformationKey

// Keys of QuickGetInformation (0 to 43); the unnamed ones are always empty.
namespace QuickKey {
constexpr int32_t kFullPath = 0;
constexpr int32_t kFileSize = 1;
constexpr int32_t kAuthor = 2;
constexpr int32_t kTitle = 3;
constexpr int32_t kSubject = 4;
constexpr int32_t kKeywords = 5;
constexpr int32_t kCreator = 6;
constexpr int32_t kProducer = 7;
constexpr int32_t kVersion = 8;
constexpr int32_t kPageCount = 9;
constexpr int32_t kCreationDate = 10;
constexpr int32_t kModDate = 11;
// None, User or Owner.
constexpr int32_t kAccess = 13;
constexpr int32_t kUsageRights = 14;
constexpr int32_t kUsageRightsName = 15;
// Security facts 0 to 10 are keys 20 to 30, facts 11 to 13 keys 41 to 43.
constexpr int32_t kSecurityFact0 = 20;
constexpr int32_t kSecurityFact11 = 41;
constexpr int32_t kEncrypted = kSecurityFact0;
constexpr int32_t kEncryptionMethod = kSecurityFact0 + 10;
constexpr int32_t kFieldCount = 31;
constexpr int32_t kKeyLength = kSecurityFact11 + 2;
constexpr int32_t kCount = 44;
}  // namespace QuickKey

}  // namespace tallowin
