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
        return SetDocumentFields(path, u"", password, edits, request);
    }
};

}  // namespace

TFieldStore& FactsFieldStore() {
    static TFactsFieldStore store;
    return store;
}

}  // namespace tallowin::app
