/*
 * Connects the windows' TFieldStore interface to the facts functions; each method forwards its
 * arguments to one of them.
 */
#include "app/field_store.h"

namespace tallowin::app {

namespace {

class TFactsFieldStore final : public TFieldStore {
  public:
    TFieldsResult Read(const std::u16string& path, const std::u16string& firstPassword,
                       const TPasswordRequest& askPassword) override {
        return ReadDocumentFields(path, firstPassword, askPassword);
    }
    TEditResult Save(const std::u16string& path, const std::u16string& password,
                     const TFieldEdits& edits, const TSaveRequest& request) override {
        // Save and StripHidden pass an empty text as the second argument of their facts call.
        return SetDocumentFields(path, u"", password, edits, request);
    }
    THiddenFacts ReadHidden(const std::u16string& path, const std::u16string& password) override {
        return ReadHiddenMetadata(path, password);
    }
    facts::THiddenStripResult StripHidden(const std::u16string& path,
                                          const std::u16string& password,
                                          const TSaveRequest& request) override {
        return StripHiddenMetadata(path, u"", password, {}, request);
    }
};

}  // namespace

TFieldStore& FactsFieldStore() {
    // A function-local static: it is built on the first call, and every caller then gets the same
    // object.
    static TFactsFieldStore store;
    return store;
}

}  // namespace tallowin::app
