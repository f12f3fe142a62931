#include "facts/pair_members.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "engine/api/metadata_fields.h"
#include "engine/api/pdf_library.h"
#include "facts/utf_text.h"

namespace tallowin::facts {

namespace {

// One member of a pair in a line: the edit, its name, what it sets the pair to (a removal
// sets it to nothing, which reads as empty as a missing entry does) and the side it is read
// against in the file.
struct TMember {
    size_t edit = 0;
    std::string name;
    std::u16string value;
    bool xmpSide = false;
};

std::u16string Joined(const std::vector<std::u16string>& values) {
    std::u16string text;
    for (const std::u16string& value : values) {
        if (!text.empty()) text += u"; ";
        text += value;
    }
    return text;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// A date as the instant it names: seconds since 1970 in UTC when it has a zone, its own
// reading otherwise (a date without a zone equals only the same reading without a zone). A
// text that is no date stays as it is.
std::u16string Instant(const std::u16string& text) {
    const TCheckedDate checked = CheckDate(text);
    if (checked.check != TDateCheck::Ok) return text;
    // "2024-05-01T10:30:00" then nothing, "Z" or "+02:00".
    const std::string& iso = checked.isoDate;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute,
                    &second) != 6)
        return text;
    const size_t zone = iso.find_first_of("Z+-", 19);
    if (zone == std::string::npos) return u"local " + ToUtf16(iso);
    int64_t offset = 0;
    if (iso[zone] != 'Z') {
        int zoneHours = 0, zoneMinutes = 0;
        std::sscanf(iso.c_str() + zone + 1, "%d:%d", &zoneHours, &zoneMinutes);
        offset = (zoneHours * 60 + zoneMinutes) * (iso[zone] == '-' ? -60 : 60);
    }
    const int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 +
                            minute * 60 + second - offset;
    return ToUtf16("utc " + std::to_string(seconds));
}

// A value of the pair as members and the file are compared.
std::u16string Compared(const TFieldPair& pair, const std::u16string& text) {
    if (pair.date) return text.empty() ? text : Instant(text);
    if (std::string_view(pair.infoKey) == "Trapped") {
        std::u16string lower = text;
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        return lower;
    }
    return text;
}

// The pair a member names and what it sets it to; nullptr when the edit names no pair's value
// (a language of an alternative other than x-default, an append).
const TFieldPair* MemberOf(const TFieldEdit& edit, std::u16string& value) {
    switch (edit.kind) {
        case TFieldEditKind::SetInfo:
            value = edit.values.empty() ? std::u16string() : edit.values.front();
            return PairOfInfoKey(edit.name);
        case TFieldEditKind::RemoveInfo:
            value.clear();
            return PairOfInfoKey(edit.name);
        case TFieldEditKind::SetXmp:
            if (edit.language.empty()) {
                value = Joined(edit.values);
            } else if (edit.language == "x-default") {
                value = edit.values.empty() ? std::u16string() : edit.values.front();
            } else {
                return nullptr;
            }
            return PairOfXmpPath(edit.name);
        case TFieldEditKind::RemoveXmp:
            if (!edit.language.empty() && edit.language != "x-default") return nullptr;
            value.clear();
            return PairOfXmpPath(edit.name);
        case TFieldEditKind::AddXmp:
            return nullptr;
    }
    return nullptr;
}

// What the file holds on each side of a pair (a missing entry or property reads as empty).
class TFileSides {
  public:
    explicit TFileSides(TPDFLibrary& library) {
        entries_ = GetInformationEntries(library);
        GetXmpProperties(library, properties_);
    }

    std::u16string Info(const TFieldPair& pair) const {
        for (const TInformationEntry& entry : entries_)
            if (entry.key == pair.infoKey) return entry.text;
        return {};
    }

    std::u16string Xmp(const TFieldPair& pair) const {
        for (const TXmpPropertyInfo& property : properties_) {
            if (property.path != pair.xmpPath || property.namespaceUri != pair.namespaceUri)
                continue;
            if (property.form != TXmpPropertyForm::Alt) return Joined(property.values);
            for (size_t i = 0; i < property.languages.size() && i < property.values.size(); ++i)
                if (property.languages[i] == "x-default") return property.values[i];
            return {};
        }
        return {};
    }

  private:
    std::vector<TInformationEntry> entries_;
    std::vector<TXmpPropertyInfo> properties_;
};

std::string Shown(const TMember& member) {
    return member.name + " (\"" + ToUtf8(member.value) + "\")";
}

// Marks the stale members of one pair, or says why none is the edit. The file's sides are
// read when a pair first needs them.
void Choose(const TFieldPair& pair, const std::vector<TMember>& members, TPDFLibrary& library,
            std::optional<TFileSides>& file, TPairMemberChoice& choice) {
    std::vector<std::u16string> compared;
    for (const TMember& member : members) compared.push_back(Compared(pair, member.value));
    // A member alone against the value all the others share is the edit.
    for (size_t i = 0; members.size() >= 3 && i < members.size(); ++i) {
        const size_t other = i == 0 ? 1 : 0;
        bool alone = compared[i] != compared[other];
        for (size_t j = 0; j < members.size() && alone; ++j)
            if (j != i) alone = compared[j] == compared[other];
        if (!alone) continue;
        for (size_t j = 0; j < members.size(); ++j)
            if (j != i) choice.stale[members[j].edit] = true;
        return;
    }
    bool agree = true;
    for (const std::u16string& value : compared) agree = agree && value == compared.front();
    if (agree) return;
    // No member stands out: those that hold what the file holds are stale.
    if (!file) file.emplace(library);
    std::vector<size_t> edits;
    for (size_t i = 0; i < members.size(); ++i) {
        const std::u16string held = members[i].xmpSide ? file->Xmp(pair) : file->Info(pair);
        if (compared[i] == Compared(pair, held)) {
            choice.stale[members[i].edit] = true;
        } else {
            edits.push_back(i);
        }
    }
    for (const size_t i : edits) {
        if (compared[i] == compared[edits.front()]) continue;
        choice.refusal = Shown(members[edits.front()]) + " and " + Shown(members[i]) +
                         " set " + pair.infoKey + " (" + pair.xmpPath +
                         ") to different values, and neither holds what the file holds";
        return;
    }
}

}  // namespace

TPairMemberChoice ChoosePairMembers(TPDFLibrary& library, const TFieldEdits& edits) {
    TPairMemberChoice choice;
    choice.stale.assign(edits.edits.size(), false);
    std::vector<TMember> byPair[kFieldPairCount];
    for (const TLineMember& listed : edits.members) {
        if (listed.edit >= edits.edits.size()) continue;
        const TFieldEdit& edit = edits.edits[listed.edit];
        TMember member;
        const TFieldPair* pair = MemberOf(edit, member.value);
        if (pair == nullptr) continue;
        member.edit = listed.edit;
        member.name = listed.name;
        member.xmpSide =
            edit.kind == TFieldEditKind::SetXmp || edit.kind == TFieldEditKind::RemoveXmp;
        byPair[pair - kFieldPairs].push_back(std::move(member));
    }
    std::optional<TFileSides> file;
    for (size_t p = 0; p < kFieldPairCount && choice.refusal.empty(); ++p) {
        if (byPair[p].size() >= 2) Choose(kFieldPairs[p], byPair[p], library, file, choice);
    }
    return choice;
}

}  // namespace tallowin::facts
