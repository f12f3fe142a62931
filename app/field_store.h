// What the Properties dialog and the several-files window need of a file: read its fields,
// write edits to it. The windows go through the facts path every face shares
// (FactsFieldStore); the window logic's tests hand it plain records instead of files.
#pragma once

#include <string>

#include "facts/document_fields.h"
#include "facts/hidden_metadata.h"

namespace tallowin::app {

using namespace tallowin::facts;

class TFieldStore {
  public:
    virtual ~TFieldStore() = default;

    // Every field of the file, opened as ReadDocumentFields opens it.
    virtual TFieldsResult Read(const std::u16string& path, const std::u16string& firstPassword,
                               const TPasswordRequest& askPassword) = 0;
    // Applies the edits to the file and saves it in place.
    virtual TEditResult Save(const std::u16string& path, const std::u16string& password,
                             const TFieldEdits& edits, const TSaveRequest& request) = 0;
    // The metadata kept elsewhere in the file (hidden_metadata.h), and its removal with the
    // information entries and the XMP, in place.
    virtual THiddenFacts ReadHidden(const std::u16string& path, const std::u16string& password) = 0;
    virtual facts::THiddenStripResult StripHidden(const std::u16string& path,
                                                  const std::u16string& password,
                                                  const TSaveRequest& request) = 0;
};

// The store over the facts path (document_fields.h).
TFieldStore& FactsFieldStore();

}  // namespace tallowin::app
