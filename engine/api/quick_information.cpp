/*
 * Turns the quick reader's facts into the fixed, position-indexed list of texts that a quick-open
 * handle holds. Document and path texts pass through QuickKeyText, and numbers become decimal
 * text. Unused keys are filled with empty strings so that every later key keeps its index.
 */
#include "engine/api/quick_information.h"

#include "engine/objects/string_list.h"
#include "engine/objects/text_string.h"
#include "engine/quick/smart_pdf_facts.h"

namespace tallowin {

std::string QuickKeyText(const std::u16string& text) {
    return UnicodeToUtf8(UnwrapMarkedText(text));
}

void AppendQuickInformation(TSmartPDFFacts& facts, const std::u16string& fullPath, int64_t fileSize,
                            TPDFStringList& list) {
    list.Add(QuickKeyText(fullPath));    // 0
    list.Add(std::to_string(fileSize));  // 1: the whole 64-bit size
    for (const char* key : {"Author", "Title", "Subject", "Keywords", "Creator", "Producer"}) {
        list.Add(QuickKeyText(facts.InfoText(key)));  // 2 to 7
    }
    list.Add(facts.Version);                           // 8
    list.Add(std::to_string(facts.PageCount));         // 9
    list.Add(QuickKeyText(facts.InfoText("CreationDate")));  // 10
    list.Add(QuickKeyText(facts.InfoText("ModDate")));       // 11
    list.Add(std::string());                           // 12
    // A security fact 0 other than "0" counts as encrypted; the password kind then decides between
    // Owner and User.
    const bool encrypted = facts.SecurityFact(0) != "0";
    list.Add(!encrypted ? "None" : facts.IsOwnerPassword() ? "Owner" : "User");  // 13
    const bool usageRights = facts.HasUsageRights();
    list.Add(usageRights ? "Yes" : "No");                                     // 14
    list.Add(usageRights ? QuickKeyText(facts.UsageRightsName()) : std::string());  // 15
    // Padding with empty keys 16 to 19 keeps the security facts starting at index 20.
    for (int32_t key = 16; key <= 19; ++key) list.Add(std::string());
    for (int32_t fact = 0; fact <= 10; ++fact) list.Add(facts.SecurityFact(fact));  // 20 to 30
    list.Add(std::to_string(facts.FieldCount));                                     // 31
    // Padding keys 32 to 40 places the last three security facts at 41 to 43.
    for (int32_t key = 32; key <= 40; ++key) list.Add(std::string());
    for (int32_t fact = 11; fact <= 13; ++fact) list.Add(facts.SecurityFact(fact));  // 41 to 43
}

}  // namespace tallowin
