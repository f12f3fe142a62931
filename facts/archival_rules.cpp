/*
 * Checks and preserves the metadata that a file's conformance claims rest on. ClaimsOf turns raw
 * identifiers into TClaims. ClaimProblems compares each paired /Info entry with its XMP property
 * and, where extension schemas are needed, checks that every property outside the predefined
 * schemas is described. PredefinedPropertyRefusal tests values against the tables of predefined
 * schemas and properties for the claimed part. KeepExtensionSchemas adds or drops schema
 * descriptions after an edit, and PlanStrip with StripMetadataForClaims removes metadata while
 * keeping what the claims need.
 */
#include "facts/archival_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>

#include "engine/api/metadata_fields.h"
#include "facts/document_fields.h"
#include "facts/utf_text.h"

namespace tallowin::facts {

namespace {

// Namespace URIs are compared as exact strings with TXmpPropertyInfo::namespaceUri; a URI
// differing in any character, such as a missing final slash, matches no row.
constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";
constexpr const char* kXmp = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kXmpRights = "http://ns.adobe.com/xap/1.0/rights/";
constexpr const char* kXmpMM = "http://ns.adobe.com/xap/1.0/mm/";
constexpr const char* kXmpBJ = "http://ns.adobe.com/xap/1.0/bj/";
constexpr const char* kXmpTPg = "http://ns.adobe.com/xap/1.0/t/pg/";
constexpr const char* kPdf = "http://ns.adobe.com/pdf/1.3/";
constexpr const char* kPhotoshop = "http://ns.adobe.com/photoshop/1.0/";
constexpr const char* kPdfaid = "http://www.aiim.org/pdfa/ns/id/";
constexpr const char* kPdfuaid = "http://www.aiim.org/pdfua/ns/id/";
constexpr const char* kPdfxid = "http://www.npes.org/pdfx/ns/id/";
constexpr const char* kExtension = "http://www.aiim.org/pdfa/ns/extension/";

// The XMP revision that first defines a schema or property: 2004 for every PDF/A part, 2005
// for parts 2 and 3 only.
enum TRevision { k2004 = 2004, k2005 = 2005 };

// since is compared with RevisionOf, so a k2005 row is unknown to a part 1 claim.
struct TPredefinedSchema {
    const char* uri;
    TRevision since;
    // Whether its properties are listed below: a schema whose list is not here is taken as
    // defining any name.
    bool listed;
};

// PredefinedSchema searches this in order; each URI appears once, so the order does not change
// which row is found.
constexpr TPredefinedSchema kSchemas[] = {
    {kDc, k2004, true},
    {kXmp, k2004, true},
    {kXmpRights, k2004, true},
    {kXmpMM, k2004, true},
    {kXmpBJ, k2004, true},
    {kXmpTPg, k2004, true},
    {kPdf, k2004, true},
    {kPhotoshop, k2004, true},
    {"http://ns.adobe.com/camera-raw-settings/1.0/", k2004, false},
    {"http://ns.adobe.com/tiff/1.0/", k2004, false},
    {"http://ns.adobe.com/exif/1.0/", k2004, false},
    {"http://ns.adobe.com/exif/1.0/aux/", k2005, false},
    {"http://ns.adobe.com/xmp/1.0/DynamicMedia/", k2005, false},
    {kPdfaid, k2004, true},
    {kExtension, k2004, true},
    {"http://www.aiim.org/pdfa/ns/schema#", k2004, false},
    {"http://www.aiim.org/pdfa/ns/property#", k2004, false},
    {"http://www.aiim.org/pdfa/ns/type#", k2005, false},
    {"http://www.aiim.org/pdfa/ns/field#", k2005, false},
};

// A property its schema defines, with the revision from which a claim of that part may use it.
struct TPredefinedProperty {
    const char* uri;
    const char* name;
    // The value type as the XMP schemas name it; a structure type takes no text.
    const char* type;
    TRevision since;
};

// Rows are consulted only for listed schemas: PredefinedPropertyRefusal looks here after
// PredefinedSchema has found the schema with listed set.
constexpr TPredefinedProperty kProperties[] = {
    {kDc, "contributor", "bag ProperName", k2004},
    {kDc, "coverage", "Text", k2004},
    {kDc, "creator", "seq ProperName", k2004},
    {kDc, "date", "seq Date", k2004},
    {kDc, "description", "Lang Alt", k2004},
    {kDc, "format", "MIMEType", k2004},
    {kDc, "identifier", "Text", k2004},
    {kDc, "language", "bag Locale", k2004},
    {kDc, "publisher", "bag ProperName", k2004},
    {kDc, "relation", "bag Text", k2004},
    {kDc, "rights", "Lang Alt", k2004},
    {kDc, "source", "Text", k2004},
    {kDc, "subject", "bag Text", k2004},
    {kDc, "title", "Lang Alt", k2004},
    {kDc, "type", "bag Choice", k2004},
    {kXmp, "Advisory", "bag XPath", k2004},
    {kXmp, "BaseURL", "URL", k2004},
    {kXmp, "CreateDate", "Date", k2004},
    {kXmp, "CreatorTool", "AgentName", k2004},
    {kXmp, "Identifier", "bag Text", k2004},
    {kXmp, "MetadataDate", "Date", k2004},
    {kXmp, "ModifyDate", "Date", k2004},
    {kXmp, "Nickname", "Text", k2004},
    {kXmp, "Thumbnails", "alt Thumbnail", k2004},
    {kXmp, "Label", "Text", k2005},
    {kXmp, "Rating", "Integer", k2005},
    {kXmpRights, "Certificate", "URL", k2004},
    {kXmpRights, "Marked", "Boolean", k2004},
    {kXmpRights, "Owner", "bag ProperName", k2004},
    {kXmpRights, "UsageTerms", "Lang Alt", k2004},
    {kXmpRights, "WebStatement", "URL", k2004},
    {kXmpMM, "DerivedFrom", "ResourceRef", k2004},
    {kXmpMM, "DocumentID", "URI", k2004},
    {kXmpMM, "History", "seq ResourceEvent", k2004},
    {kXmpMM, "ManagedFrom", "ResourceRef", k2004},
    {kXmpMM, "Manager", "AgentName", k2004},
    {kXmpMM, "ManageTo", "URI", k2004},
    {kXmpMM, "ManageUI", "URI", k2004},
    {kXmpMM, "ManagerVariant", "Text", k2004},
    {kXmpMM, "RenditionClass", "RenditionClass", k2004},
    {kXmpMM, "RenditionParams", "Text", k2004},
    {kXmpMM, "VersionID", "Text", k2004},
    {kXmpMM, "Versions", "seq Version", k2004},
    {kXmpMM, "LastURL", "URL", k2004},
    {kXmpMM, "RenditionOf", "ResourceRef", k2004},
    {kXmpMM, "SaveID", "Integer", k2004},
    {kXmpMM, "InstanceID", "URI", k2005},
    {kXmpBJ, "JobRef", "bag Job", k2004},
    {kXmpTPg, "MaxPageSize", "Dimensions", k2004},
    {kXmpTPg, "NPages", "Integer", k2004},
    {kXmpTPg, "Fonts", "bag Font", k2005},
    {kXmpTPg, "Colorants", "seq Colorant", k2005},
    {kXmpTPg, "PlateNames", "seq Text", k2005},
    {kPdf, "Keywords", "Text", k2004},
    {kPdf, "PDFVersion", "Text", k2004},
    {kPdf, "Producer", "AgentName", k2004},
    {kPdf, "Trapped", "Text", k2004},
    {kPhotoshop, "AuthorsPosition", "Text", k2004},
    {kPhotoshop, "CaptionWriter", "ProperName", k2004},
    {kPhotoshop, "Category", "Text", k2004},
    {kPhotoshop, "City", "Text", k2004},
    {kPhotoshop, "Country", "Text", k2004},
    {kPhotoshop, "Credit", "Text", k2004},
    {kPhotoshop, "DateCreated", "Date", k2004},
    {kPhotoshop, "Headline", "Text", k2004},
    {kPhotoshop, "Instructions", "Text", k2004},
    {kPhotoshop, "Source", "Text", k2004},
    {kPhotoshop, "State", "Text", k2004},
    {kPhotoshop, "SupplementalCategories", "bag Text", k2004},
    {kPhotoshop, "TransmissionReference", "Text", k2004},
    {kPhotoshop, "Urgency", "Integer", k2004},
    {kPhotoshop, "ColorMode", "Integer", k2005},
    {kPhotoshop, "ICCProfile", "Text", k2005},
    {kPhotoshop, "History", "Text", k2005},
    {kPdfaid, "part", "Integer", k2004},
    {kPdfaid, "conformance", "Text", k2004},
    {kPdfaid, "amd", "Text", k2004},
    {kExtension, "schemas", "bag Schema", k2004},
};

// Value types whose values are structures: no text can be one.
constexpr const char* kStructureTypes[] = {"ResourceRef", "Thumbnail", "ResourceEvent",
                                           "Version",     "Job",       "Dimensions",
                                           "Font",        "Colorant",  "Schema"};

// Part 1 gives k2004; every other number, including 0 or 4, gives k2005.
TRevision RevisionOf(int pdfaPart) {
    return pdfaPart == 1 ? k2004 : k2005;
}

// A row is returned only when its schema exists in the part's revision: the exif/1.0/aux/ URI
// gives nullptr for part 1 and its row for part 2.
const TPredefinedSchema* PredefinedSchema(int pdfaPart, const std::string& uri) {
    for (const TPredefinedSchema& schema : kSchemas)
        if (uri == schema.uri && schema.since <= RevisionOf(pdfaPart)) return &schema;
    return nullptr;
}

// Checks that count characters starting at from are ASCII digits; a range past the end gives
// false, and count 0 gives true.
bool AllDigits(const std::string& text, size_t from, size_t count) {
    if (from + count > text.size()) return false;
    return std::all_of(text.begin() + static_cast<long>(from),
                       text.begin() + static_cast<long>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// An XMP date: YYYY, YYYY-MM, YYYY-MM-DD, or with Thh:mm, Thh:mm:ss, Thh:mm:ss.s and a zone
// (Z or +hh:mm) after the time.
bool IsXmpDate(const std::string& text) {
    // The year is exactly four digits; a shorter text fails through AllDigits' range check.
    if (!AllDigits(text, 0, 4)) return false;
    size_t at = 4;
    // At most two -NN groups (month, then day) are read; each advances at by three, so a full date
    // leaves at at 10.
    for (int part = 0; part < 2 && at < text.size() && text[at] == '-'; ++part) {
        if (!AllDigits(text, at + 1, 2)) return false;
        at += 3;
    }
    // A date alone, such as 2024 or 2024-05, is accepted without any zone.
    if (at == text.size()) return true;
    // A time may only follow a full date (at 10) and needs T, two hour digits, a colon and two
    // minute digits; text.size() < at + 6 keeps the index at + 3 in range.
    if (at != 10 || text[at] != 'T' || !AllDigits(text, at + 1, 2) || text.size() < at + 6 ||
        text[at + 3] != ':' || !AllDigits(text, at + 4, 2))
        return false;
    at += 6;
    // Seconds are optional; a fraction after them needs at least one digit but may have any
    // number.
    if (at < text.size() && text[at] == ':') {
        if (!AllDigits(text, at + 1, 2)) return false;
        at += 3;
        if (at < text.size() && text[at] == '.') {
            ++at;
            const size_t digits = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
            if (at == digits) return false;
        }
    }
    // After a time a zone is required: Z ending the text, or a sign with hh:mm ending it;
    // 2024-05-01T10:30:00+02:00 reaches the + at 19 and must be 25 long.
    if (at < text.size() && text[at] == 'Z') return at + 1 == text.size();
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        return text.size() == at + 6 && AllDigits(text, at + 1, 2) && text[at + 3] == ':' &&
               AllDigits(text, at + 4, 2);
    return false;
}

bool IsInteger(const std::string& text) {
    // One leading sign is allowed, then at least one digit: +12 and -0 pass, while + and 1.5 fail.
    const size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    return text.size() > start && AllDigits(text, start, text.size() - start);
}

// Why a value is no value of the simple type; empty when it is one.
std::string ValueTypeError(const std::string& type, const std::string& value) {
    // Only the exact words True and False pass; case matters, so true is refused.
    if (type == "Boolean" && value != "True" && value != "False")
        return "\"" + value + "\" is no Boolean (True or False)";
    if (type == "Integer" && !IsInteger(value)) return "\"" + value + "\" is no Integer";
    if (type == "Date" && !IsXmpDate(value))
        return "\"" + value + "\" is no Date (such as 2024-05-01T10:30:00+02:00)";
    // Any other type, such as Text or URI, accepts every value.
    return {};
}

// Returns the text after the first colon, so pdf:Producer gives Producer; a path without a colon
// is returned whole.
std::string LocalOf(const std::string& path) {
    const size_t colon = path.find(':');
    return colon == std::string::npos ? path : path.substr(colon + 1);
}

// A path with neither / nor [ names a property of the packet itself rather than an item or field
// inside one.
bool IsTopLevel(const std::string& path) {
    return path.find_first_of("/[") == std::string::npos;
}

// The top-level name of a path ("xmpMM:History[1]/stEvt:action" -> "xmpMM:History").
std::string TopOf(const std::string& path) {
    return path.substr(0, path.find_first_of("/["));
}

// One item of pdfaExtension:schemas, filled field by field as DescribedSchemas meets its paths;
// properties holds the names of its property entries.
struct TDescribedSchema {
    std::string uri;
    std::string prefix;
    std::vector<std::string> properties;
};

// The schema descriptions the packet holds, from the fields of pdfaExtension:schemas as the
// packet's properties list them ("pdfaExtension:schemas[2]/pdfaSchema:namespaceURI").
std::map<int, TDescribedSchema> DescribedSchemas(const std::vector<TXmpPropertyInfo>& properties) {
    std::map<int, TDescribedSchema> described;
    for (const TXmpPropertyInfo& property : properties) {
        // Only paths in the extension namespace with at least one value are read, and only the
        // first value is used.
        if (property.namespaceUri != kExtension || property.values.empty()) continue;
        const std::string& path = property.path;
        const size_t open = path.find('[');
        const size_t close = path.find("]/", open == std::string::npos ? 0 : open);
        if (open == std::string::npos || close == std::string::npos) continue;
        // atoi gives 0 for a non-number; the map keeps all fields with the same index in one
        // entry, ordered by index.
        const int index = std::atoi(path.substr(open + 1, close - open - 1).c_str());
        const std::string rest = path.substr(close + 2);
        // operator[] creates the item at its first field, and later fields with the same index
        // fill it in.
        TDescribedSchema& schema = described[index];
        const std::string value = ToUtf8(property.values.front());
        // A direct field sets the namespace or the prefix. A nested path counts only when its last
        // step is name and its first step is property, as in
        // pdfaSchema:property[1]/pdfaProperty:name.
        if (rest.find('/') == std::string::npos) {
            if (LocalOf(rest) == "namespaceURI") schema.uri = value;
            if (LocalOf(rest) == "prefix") schema.prefix = value;
        } else if (LocalOf(rest.substr(rest.rfind('/') + 1)) == "name" &&
                   LocalOf(rest.substr(0, rest.find('['))) == "property") {
            schema.properties.push_back(value);
        }
    }
    return described;
}

// True when any described item with this URI lists local among its property names; several items
// sharing a URI are all searched.
bool IsDescribed(const std::map<int, TDescribedSchema>& described, const std::string& uri,
                 const std::string& local) {
    for (const auto& [index, schema] : described) {
        if (schema.uri != uri) continue;
        if (std::find(schema.properties.begin(), schema.properties.end(), local) !=
            schema.properties.end())
            return true;
    }
    return false;
}

// The type given to a new description follows only the container form: a bag, seq or alternative
// becomes bag Text, seq Text or Lang Alt, and anything else becomes Text.
std::string ValueTypeOfForm(TXmpPropertyForm form) {
    switch (form) {
        case TXmpPropertyForm::Bag:
            return "bag Text";
        case TXmpPropertyForm::Seq:
            return "seq Text";
        case TXmpPropertyForm::Alt:
            return "Lang Alt";
        default:
            return "Text";
    }
}

// Days since 1970-01-01 of a civil date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count with the year before. For 1970-01-01 this gives y 1969, era 4,
    // yoe 369, doy 306 and doe 135080, so the result is 0.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 first makes the division round toward negative infinity for negative years,
    // where C++ division would round toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The instant a date names, in seconds (a date without a zone read as UTC); nullopt when the
// text is no date.
std::optional<int64_t> InstantOf(const std::u16string& text) {
    // CheckDate decides what is a date; a text it does not pass as Ok yields nullopt, and
    // ClaimProblems then counts the pair as differing.
    const TCheckedDate checked = CheckDate(text);
    if (checked.check != TDateCheck::Ok) return std::nullopt;
    const std::string& iso = checked.isoDate;
    // Reads count digits at a position of the ISO text, giving 0 where they are missing or are not
    // digits.
    auto number = [&](size_t at, size_t count) -> int64_t {
        return AllDigits(iso, at, count) ? std::stoll(iso.substr(at, count)) : 0;
    };
    // Month and day default to 1 when the ISO text stops after the year or the month.
    int64_t seconds = DaysFromCivil(number(0, 4), iso.size() >= 7 ? number(5, 2) : 1,
                                    iso.size() >= 10 ? number(8, 2) : 1) *
                      86400;
    // The time of day counts only when a T follows the full date; otherwise the instant is
    // midnight UTC.
    if (iso.size() >= 16 && iso[10] == 'T') {
        seconds += number(11, 2) * 3600 + number(14, 2) * 60;
        size_t at = 16;
        if (iso.size() >= 19 && iso[16] == ':') {
            seconds += number(17, 2);
            at = 19;
        }
        while (at < iso.size() && iso[at] != 'Z' && iso[at] != '+' && iso[at] != '-') ++at;
        // The offset is undone to reach UTC: 10:30+02:00 gives 08:30 and 10:30-05:00 gives 15:30,
        // while Z or no zone adds nothing.
        if (at + 6 <= iso.size() && iso[at] != 'Z') {
            const int64_t offset = number(at + 1, 2) * 3600 + number(at + 4, 2) * 60;
            seconds += iso[at] == '+' ? -offset : offset;
        }
    }
    return seconds;
}

// The value an XMP record gives a pair's comparison: the x-default (else first) language,
// list items joined as /Author joins them, a simple value as it is.
std::u16string PairValue(const TXmpPropertyInfo& property) {
    // For an alternative, the x-default value is used, else the first value, and empty when there
    // is none.
    if (property.form == TXmpPropertyForm::Alt) {
        for (size_t i = 0; i < property.languages.size() && i < property.values.size(); ++i)
            if (property.languages[i] == "x-default") return property.values[i];
        return property.values.empty() ? std::u16string() : property.values.front();
    }
    // Values a and b give "a; b"; a single value comes back as it is, and no values give empty.
    std::u16string joined;
    for (const std::u16string& value : property.values) {
        if (!joined.empty()) joined += u"; ";
        joined += value;
    }
    return joined;
}

// Keeps the order of first occurrence and drops repeats.
void AddUnique(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// Labels come in the fixed order PDF/A, PDF/UA, PDF/X: part 2 with conformance b gives PDF/A-2B,
// and pdfxVersion is used as stored.
std::vector<std::string> TClaims::Labels() const {
    std::vector<std::string> labels;
    if (pdfaPart > 0) {
        std::string level = pdfaConformance;
        std::transform(level.begin(), level.end(), level.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        labels.push_back("PDF/A-" + std::to_string(pdfaPart) + level);
    }
    if (pdfuaPart > 0) labels.push_back("PDF/UA-" + std::to_string(pdfuaPart));
    if (!pdfxVersion.empty()) labels.push_back(pdfxVersion);
    return labels;
}

TClaims ClaimsOf(const TConformanceIds& ids) {
    TClaims claims;
    // A part must be a signed integer of at most three characters, and a negative part becomes 0:
    // "2" gives 2, while "-1", "1000" and "x" all give 0.
    auto part = [](const std::string& text) {
        return IsInteger(text) && text.size() < 4 ? std::max(0, std::atoi(text.c_str())) : 0;
    };
    claims.pdfaPart = part(ids.pdfaPart);
    claims.pdfaConformance = ids.pdfaConformance;
    claims.pdfuaPart = part(ids.pdfuaPart);
    // The XMP version is used when present and the /Info one otherwise; pdfxInfo records only
    // whether /Info had a version at all.
    claims.pdfxVersion = !ids.pdfxVersion.empty() ? ids.pdfxVersion : ids.infoPdfxVersion;
    claims.pdfxInfo = !ids.infoPdfxVersion.empty();
    return claims;
}

TClaims ReadClaims(TPDFLibrary& library) {
    return ClaimsOf(GetConformanceIds(library));
}

bool IsPredefinedSchema(int pdfaPart, const std::string& namespaceUri) {
    return PredefinedSchema(pdfaPart, namespaceUri) != nullptr;
}

std::string PredefinedPropertyRefusal(int pdfaPart, const std::string& namespaceUri,
                                      const std::string& local,
                                      const std::vector<std::u16string>& values) {
    const TPredefinedSchema* schema = PredefinedSchema(pdfaPart, namespaceUri);
    // Empty means no objection: a schema that is unknown, or taken as defining any name, is not
    // checked here.
    if (schema == nullptr || !schema->listed) return {};
    const std::string part = "PDF/A-" + std::to_string(pdfaPart);
    const TPredefinedProperty* found = nullptr;
    // URI, name and revision must all match, so a property newer than the part's revision counts
    // as undefined, as xmp:Rating does under part 1.
    for (const TPredefinedProperty& property : kProperties)
        if (namespaceUri == property.uri && local == property.name &&
            property.since <= RevisionOf(pdfaPart))
            found = &property;
    if (found == nullptr)
        return "the schema predefined for " + part + " defines no property " + local;
    std::string type = found->type;
    // Drops a four-character bag, seq or alt prefix, so seq Date is checked as Date; Lang Alt
    // keeps its name and passes as text.
    for (const char* list : {"bag ", "seq ", "alt "})
        if (type.rfind(list, 0) == 0) type = type.substr(4);
    // A structure type is refused before any value is looked at, so even an empty value list gets
    // this refusal.
    for (const char* structure : kStructureTypes)
        if (type == structure)
            return "its value is a structure (" + std::string(found->type) + "), not text";
    // The first failing value decides the message: "yes" for xmpRights:Marked under part 2 gives
    // "\"yes\" is no Boolean (True or False), as PDF/A-2 requires".
    for (const std::u16string& value : values) {
        std::string error = ValueTypeError(type, ToUtf8(value));
        if (!error.empty()) return error + ", as " + part + " requires";
    }
    return {};
}

std::vector<std::string> ClaimProblems(TPDFLibrary& library, const TClaims& claims) {
    std::vector<std::string> problems;
    // Only a PDF/A claim is checked; without a PDF/A part the list stays empty.
    if (claims.pdfaPart == 0) return problems;
    std::vector<TXmpPropertyInfo> properties;
    if (!GetXmpProperties(library, properties)) {
        problems.push_back("its XMP packet cannot be read");
        return problems;
    }
    // Finds the first top-level property of a namespace by local name; nested items and fields
    // never match.
    auto find = [&](const char* uri, const std::string& local) -> const TXmpPropertyInfo* {
        for (const TXmpPropertyInfo& property : properties)
            if (property.namespaceUri == uri && IsTopLevel(property.path) &&
                LocalOf(property.path) == local)
                return &property;
        return nullptr;
    };
    for (const TInformationEntry& entry : GetInformationEntries(library)) {
        const TFieldPair* pair = PairOfInfoKey(entry.key);
        // /Info keys without an XMP pair are skipped, and /Trapped is skipped for PDF/A-1 only.
        if (pair == nullptr || (entry.key == "Trapped" && claims.pdfaPart == 1)) continue;
        const TXmpPropertyInfo* property = find(pair->namespaceUri, LocalOf(pair->xmpPath));
        bool same = property != nullptr;
        // Dates compare as instants, so two texts CheckDate accepts for the same moment in
        // different zones agree; if either side is no date, they differ.
        if (same && pair->date) {
            const auto info = InstantOf(entry.text);
            const auto xmp = InstantOf(PairValue(*property));
            same = info && xmp && *info == *xmp;
        } else if (same) {
            // Other values compare as exact UTF-16 text, with XMP lists joined by PairValue.
            same = PairValue(*property) == entry.text;
        }
        // A missing XMP property also counts as a difference.
        if (!same)
            problems.push_back("/" + entry.key + " and " + pair->xmpPath + " differ");
    }
    if (claims.NeedsExtensionSchemas()) {
        const auto described = DescribedSchemas(properties);
        // Each described item lacking either field adds its own line, so two incomplete items give
        // two identical lines.
        for (const auto& [index, schema] : described)
            if (schema.uri.empty() || schema.prefix.empty())
                problems.push_back("an extension schema lacks its namespace or prefix");
        std::vector<std::string> undescribed;
        // Every property outside the predefined schemas needs its top-level name described in its
        // own namespace; AddUnique reports each name once, however many fields it has.
        for (const TXmpPropertyInfo& property : properties) {
            if (IsPredefinedSchema(claims.pdfaPart, property.namespaceUri)) continue;
            const std::string top = TopOf(property.path);
            if (!IsDescribed(described, property.namespaceUri, LocalOf(top)))
                AddUnique(undescribed, top);
        }
        for (const std::string& name : undescribed)
            problems.push_back(name + " has no extension schema");
    }
    return problems;
}

std::string ClaimNoteBefore(TPDFLibrary& library, const TClaims& claims) {
    const std::vector<std::string> problems = ClaimProblems(library, claims);
    if (problems.empty()) return {};
    // ClaimProblems returns nothing without a PDF/A part, so when problems exist, Labels() starts
    // with the PDF/A label.
    std::string text = "the file's " + claims.Labels().front() + " claim did not hold before the edit: ";
    for (size_t i = 0; i < problems.size(); ++i) text += (i > 0 ? "; " : "") + problems[i];
    return text;
}

TFieldEditOutcome KeepExtensionSchemas(TPDFLibrary& library, const TClaims& claims,
                                       const std::vector<std::string>& touchedNamespaces) {
    // Nothing is read or changed unless the claim needs extension schemas.
    if (!claims.NeedsExtensionSchemas()) return TFieldEditOutcome::Unchanged;
    std::vector<TXmpPropertyInfo> properties;
    if (!GetXmpProperties(library, properties)) return TFieldEditOutcome::XmpUnreadable;
    const auto described = DescribedSchemas(properties);
    std::vector<TXmpSchemaDescription> additions;
    std::vector<std::string> gone;
    // Only namespaces the edit touched are looked at, and predefined ones need no description.
    for (const std::string& uri : touchedNamespaces) {
        if (IsPredefinedSchema(claims.pdfaPart, uri)) continue;
        TXmpSchemaDescription schema;
        bool used = false;
        // used records any property of the namespace at any depth; only undescribed top-level
        // properties become new property descriptions.
        for (const TXmpPropertyInfo& property : properties) {
            if (property.namespaceUri != uri) continue;
            used = true;
            if (!IsTopLevel(property.path)) continue;
            const std::string local = LocalOf(property.path);
            if (IsDescribed(described, uri, local)) continue;
            // The prefix comes from the properties themselves, the last one seen when several are
            // added.
            schema.prefix = property.prefix;
            schema.properties.push_back({local, ValueTypeOfForm(property.form), "external",
                                         "The " + local + " property of the " + property.prefix +
                                             " schema"});
        }
        if (!schema.properties.empty()) {
            schema.namespaceUri = uri;
            schema.schema = "The " + schema.prefix + " schema";
            additions.push_back(std::move(schema));
        }
        // A touched namespace with no property left in this packet becomes a candidate for
        // dropping its description.
        if (!used) gone.push_back(uri);
    }
    bool changed = false;
    // Additions come before removals. Any outcome other than Changed or Unchanged is returned at
    // once, and nothing done before it is undone here.
    if (!additions.empty()) {
        const TFieldEditOutcome outcome = DescribeXmpSchemas(library, additions);
        if (outcome != TFieldEditOutcome::Changed && outcome != TFieldEditOutcome::Unchanged)
            return outcome;
        changed = outcome == TFieldEditOutcome::Changed;
    }
    if (!gone.empty()) {
        // A description stays while a page's or an image's packet still uses its schema.
        const std::vector<std::string> elsewhere = OtherPacketNamespaces(library);
        std::erase_if(gone, [&](const std::string& uri) {
            return std::find(elsewhere.begin(), elsewhere.end(), uri) != elsewhere.end();
        });
        if (!gone.empty()) {
            const TFieldEditOutcome outcome = RemoveXmpSchemaDescriptions(library, gone);
            if (outcome != TFieldEditOutcome::Changed && outcome != TFieldEditOutcome::Unchanged)
                return outcome;
            changed = changed || outcome == TFieldEditOutcome::Changed;
        }
    }
    // The result is Changed when either step changed the packet.
    return changed ? TFieldEditOutcome::Changed : TFieldEditOutcome::Unchanged;
}

TStripPlan PlanStrip(TPDFLibrary& library, const TClaims& claims) {
    TStripPlan plan;
    const std::vector<std::string> labels = claims.Labels();
    // Without any claim, the plan is returned exactly as constructed.
    if (labels.empty()) return plan;
    plan.keepNothing = false;
    std::vector<std::string> kept;
    // Each key is a URI, a prefix and a local name; an empty name keeps every top-level property
    // of the namespace, as for pdfaid.
    auto keepXmp = [&](const char* uri, const char* prefix, const char* name) {
        plan.keep.xmpProperties.push_back({uri, prefix, name});
    };
    if (claims.pdfaPart > 0) keepXmp(kPdfaid, "pdfaid", "");
    if (claims.pdfuaPart > 0) {
        keepXmp(kPdfuaid, "pdfuaid", "");
        keepXmp(kDc, "dc", "title");
    }
    if (!claims.pdfxVersion.empty()) keepXmp(kPdfxid, "pdfxid", "");
    // /Info keys are kept only when the PDF/X claim came with /Info; dc:title may then be added a
    // second time, which kept lists only once.
    if (claims.pdfxInfo) {
        plan.keep.infoKeys = {"GTS_PDFXVersion", "GTS_PDFXConformance", "Title", "Trapped"};
        // What /Info keeps, its XMP equivalent keeps too.
        if (claims.pdfaPart > 0) {
            keepXmp(kDc, "dc", "title");
            keepXmp(kPdf, "pdf", "Trapped");
        }
    }
    // What the file actually holds is gathered only to write said; the keys above go into the plan
    // whether or not the file has them.
    std::vector<TXmpPropertyInfo> properties;
    GetXmpProperties(library, properties);
    std::vector<TInformationEntry> entries = GetInformationEntries(library);
    for (const TXmpPropertyKey& key : plan.keep.xmpProperties) {
        for (const TXmpPropertyInfo& property : properties) {
            if (property.namespaceUri == key.namespaceUri && IsTopLevel(property.path) &&
                (key.name.empty() || LocalOf(property.path) == key.name))
                AddUnique(kept, property.path);
        }
    }
    // A description is kept when its namespace belongs to a kept key that has properties in this
    // packet, or is used by another packet.
    if (claims.NeedsExtensionSchemas()) {
        std::vector<std::string> used;
        for (const TXmpPropertyKey& key : plan.keep.xmpProperties)
            for (const TXmpPropertyInfo& property : properties)
                if (property.namespaceUri == key.namespaceUri) AddUnique(used, key.namespaceUri);
        for (const std::string& uri : OtherPacketNamespaces(library)) AddUnique(used, uri);
        for (const auto& [index, schema] : DescribedSchemas(properties)) {
            if (std::find(used.begin(), used.end(), schema.uri) == used.end()) continue;
            AddUnique(plan.keep.describedNamespaces, schema.uri);
            AddUnique(kept, "the extension schema of " + schema.uri);
        }
    }
    for (const TInformationEntry& entry : entries)
        if (std::find(plan.keep.infoKeys.begin(), plan.keep.infoKeys.end(), entry.key) !=
            plan.keep.infoKeys.end())
            AddUnique(kept, "/" + entry.key);
    // A PDF/A-2B and PDF/UA-1 claim on a packet holding pdfaid:part, pdfaid:conformance and
    // dc:title gives "kept what PDF/A-2B, PDF/UA-1 requires: pdfaid:part, pdfaid:conformance,
    // dc:title", in packet order within each key.
    std::string claimed;
    for (const std::string& label : labels) claimed += (claimed.empty() ? "" : ", ") + label;
    std::string list;
    for (const std::string& item : kept) list += (list.empty() ? "" : ", ") + item;
    // When nothing is found, the text ends in "nothing found" rather than on the colon.
    plan.said = "kept what " + claimed + " requires: " + (list.empty() ? "nothing found" : list);
    return plan;
}

bool StripMetadataForClaims(TPDFLibrary& library, std::string& said) {
    const TStripPlan plan = PlanStrip(library, ReadClaims(library));
    // said is set before stripping, so it is returned even when stripping fails.
    said = plan.said;
    // With keepNothing, all metadata goes; otherwise plan.keep says what stays. Only a result of
    // exactly 1 counts as success.
    const int32_t stripped =
        plan.keepNothing ? library.StripMetadata() : StripMetadataKeeping(library, plan.keep);
    return stripped == 1;
}

}  // namespace tallowin::facts
