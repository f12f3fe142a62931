#include "engine/security/sasl_prep.h"

#include <unicode/usprep.h>

#include <climits>
#include <memory>

namespace tallowin {

namespace {

struct TProfileClose {
    void operator()(UStringPrepProfile* profile) const { usprep_close(profile); }
};

// ICU's profile tables are built in; the profile is opened once and shared (ICU allows
// concurrent use of one profile).
UStringPrepProfile* Profile() {
    static const std::unique_ptr<UStringPrepProfile, TProfileClose> profile = [] {
        UErrorCode status = U_ZERO_ERROR;
        UStringPrepProfile* opened = usprep_openByType(USPREP_RFC4013_SASLPREP, &status);
        return std::unique_ptr<UStringPrepProfile, TProfileClose>(U_SUCCESS(status) ? opened
                                                                                    : nullptr);
    }();
    return profile.get();
}

}  // namespace

std::optional<std::u16string> SaslPrep(const std::u16string& text) {
    UStringPrepProfile* profile = Profile();
    if (profile == nullptr || text.size() > INT32_MAX / 4) return std::nullopt;
    if (text.empty()) return text;
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    // NFKC may lengthen the text (a ligature becomes its letters); ICU says how much room it
    // needs when the first guess is short.
    std::u16string out(text.size() * 2 + 16, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t written =
            usprep_prepare(profile, source, length, reinterpret_cast<UChar*>(out.data()),
                           static_cast<int32_t>(out.size()), USPREP_ALLOW_UNASSIGNED, nullptr,
                           &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && written > 0) {
            out.assign(static_cast<size_t>(written), u'\0');
            continue;
        }
        if (U_FAILURE(status) || written < 0) return std::nullopt;
        out.resize(static_cast<size_t>(written));
        return out;
    }
    return std::nullopt;
}

}  // namespace tallowin
