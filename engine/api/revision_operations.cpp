// The revisions of a file: what each appended update changed, and taking updates back. The
// chain of cross-reference sections says which objects each revision lists; the quick reader,
// seeing the file as it ended at each revision, reads only those objects (and the information
// dictionary and catalog) to say what they are.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/api/caught_exception.h"
#include "engine/api/library_codes.h"
#include "engine/api/library_impl.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/objects/text_string.h"
#include "engine/quick/smart_pdf_facts.h"
#include "engine/quick/smart_pdf_reader.h"
#include "engine/structure/byte_source.h"
#include "engine/structure/header_version.h"
#include "engine/structure/revision_chain.h"
#include "engine/writer/revision_revert.h"

namespace tallowin {

namespace {

// A signature whose signed bytes end this close to a revision's end ends that revision:
// signers differ in whether the end of line after "%%EOF" is signed.
constexpr int64_t kSignedEndSlack = 4;
// Parents followed for a field's name or a page's number.
constexpr int32_t kMaxTreeDepth = 64;

// The file as it was at one revision, through the quick reader.
struct TRevisionView {
    TRevisionView() = default;
    TRevisionView(TRevisionView&&) = default;
    // The facts hook into their reader: a view taking another's place lets go of its facts
    // before its reader.
    TRevisionView& operator=(TRevisionView&& other) noexcept {
        facts.reset();
        reader = std::move(other.reader);
        // The incoming facts are then paired with the incoming reader, so each view's facts stay
        // tied to the reader they were built on.
        facts = std::move(other.facts);
        return *this;
    }
    std::unique_ptr<TSmartPDFReader> reader;
    std::unique_ptr<TSmartPDFFacts> facts;
    // A view is usable only when the reader opened and its facts were built; OpenView leaves the
    // facts null after an open failure.
    bool Open() const { return reader != nullptr && facts != nullptr; }
};

// An encrypted file with a wrong password still gives an open view, but its roots are never read,
// so callers must check EncryptionState and the password themselves.
TRevisionView OpenView(TPDFWideFileStream& stream, int64_t end, const std::u16string& password) {
    TRevisionView view;
    view.reader = std::make_unique<TSmartPDFReader>(&stream, end);
    if (view.reader->OpenFailure != 0) return view;
    view.facts = std::make_unique<TSmartPDFFacts>(view.reader.get(), false, std::u16string());
    // When the state is not 1, roots are read with the given password as it is; when it is 1, only
    // after CheckPassword accepts it.
    if (view.facts->EncryptionState != 1 || view.facts->CheckPassword(password)) {
        view.facts->SetPassword(password);
        view.facts->ReadRoots();
    }
    return view;
}

// Follows one indirect reference, then takes a stream's dictionary or the dictionary itself;
// anything else gives null.
TPDFDictionary* DictionaryOf(TRevisionView& view, TPDFObject* value) {
    if (auto* ref = PDFCast<TPDFIndRef>(value)) value = view.reader->GetObject(ref->RefObjectNumber);
    if (auto* stream = PDFCast<TPDFStream>(value)) return stream->Dictionary();
    return PDFCast<TPDFDictionary>(value);
}

// -1 stands for no dictionary, no such key, or a value that is not a reference.
int32_t ReferenceNumber(const TPDFDictionary* dictionary, const std::string& key) {
    if (dictionary == nullptr) return -1;
    const auto* ref = PDFCast<TPDFIndRef>(dictionary->GetValue(key, false));
    return ref == nullptr ? -1 : ref->RefObjectNumber;
}

bool IsName(const TPDFObject* value, const char* name) {
    const auto* n = PDFCast<TPDFName>(value);
    return n != nullptr && n->Value() == name;
}

// The value's text for comparing two revisions: a reference read one level.
std::string ValueText(TRevisionView& view, TPDFObject* value) {
    // An absent value reads as empty text, the same as a reference that cannot be read.
    if (value == nullptr) return {};
    if (auto* ref = PDFCast<TPDFIndRef>(value)) {
        // Only one level is resolved, so references nested inside the target compare by their
        // reference text.
        TPDFObject* target = view.reader->GetObject(ref->RefObjectNumber);
        return target == nullptr ? std::string() : target->ToText();
    }
    return value->ToText();
}

// The information entries whose values differ between the two revisions, in the newer
// revision's order, then those it removed.
std::vector<std::string> ChangedInformation(TRevisionView& now, TRevisionView& before) {
    // The newer dictionary is walked first, then the older one, so keys found only in the older
    // one (its removals) come last.
    std::vector<std::string> keys;
    TPDFDictionary* newer = now.facts->InformationDictionary;
    TPDFDictionary* older = before.facts->InformationDictionary;
    auto differs = [&](const std::string& key) {
        TPDFObject* a = newer == nullptr ? nullptr : newer->GetValue(key, false);
        TPDFObject* b = older == nullptr ? nullptr : older->GetValue(key, false);
        // A key present in only one revision is a change, for example a Title the update added.
        if ((a == nullptr) != (b == nullptr)) return true;
        const std::u16string textA = now.facts->InfoText(key);
        const std::u16string textB = before.facts->InfoText(key);
        // Decoded texts are compared first; raw value text is compared only when both read as
        // empty, as for names, numbers or other non-text values.
        if (textA != textB) return true;
        return textA.empty() && ValueText(now, a) != ValueText(before, b);
    };
    std::unordered_set<std::string> seen;
    for (TPDFDictionary* dictionary : {newer, older}) {
        if (dictionary == nullptr) continue;
        for (int32_t i = 0; i < dictionary->Count(); ++i) {
            const TPDFDictionary::Pair pair = dictionary->Entry(i);
            // Entries without a key are skipped, and a key already judged from the newer
            // dictionary is not judged again.
            if (pair.key == nullptr || !seen.insert(pair.key->Value()).second) continue;
            if (differs(pair.key->Value())) keys.push_back(pair.key->Value());
        }
    }
    return keys;
}

// The fully qualified name of field n: its /T and those of its parents joined by dots.
std::u16string FieldName(TRevisionView& view, int32_t n) {
    std::u16string name;
    std::unordered_set<int32_t> visited;
    // Climbs through /Parent at most kMaxTreeDepth levels, stopping at a repeated number or a
    // number not above 0, so a cyclic tree ends.
    for (int32_t depth = 0; depth < kMaxTreeDepth && n > 0 && visited.insert(n).second; ++depth) {
        auto* field = PDFCast<TPDFDictionary>(view.reader->GetObject(n));
        if (field == nullptr) break;
        if (TPDFObject* title = field->GetValue("T", false)) {
            // TextOf is given the reference of the object holding the string: the field itself for
            // a direct /T, the /T's own reference for an indirect one.
            TPDFIndRef* holder = view.reader->Pool().NewReference(n, 0);
            std::u16string part;
            if (auto* ref = PDFCast<TPDFIndRef>(title)) {
                part = view.facts->TextOf(view.reader->GetObject(ref->RefObjectNumber), ref);
            } else {
                part = view.facts->TextOf(title, holder);
            }
            // Each higher level is put in front; for example, /T "Sig1" under a parent with /T
            // "Form" gives "Form.Sig1". A level without /T adds nothing.
            name = name.empty() ? part : part + u"." + name;
        }
        n = ReferenceNumber(field, "Parent");
    }
    return name;
}

// The field type, inherited from the parents.
bool IsSignatureField(TRevisionView& view, TPDFDictionary* field) {
    std::unordered_set<const TPDFDictionary*> visited;
    for (int32_t depth = 0; depth < kMaxTreeDepth && field != nullptr && visited.insert(field).second;
         ++depth) {
        // The nearest /FT up the parent chain decides, so an ancestor's /FT other than Sig ends
        // the search as false.
        if (TPDFObject* type = field->GetValue("FT", false)) return IsName(type, "Sig");
        field = DictionaryOf(view, field->GetValue("Parent", false));
    }
    // No /FT within the depth limit, or a cycle, counts as not a signature field.
    return false;
}

// The 1-based number of page n, counting the pages before it in the tree; 0 when the tree
// does not lead to it.
int32_t PageNumber(TRevisionView& view, int32_t n) {
    // At each level up, earlier kids add their pages: a /Pages kid adds its /Count (a negative
    // count as 0), any other kid adds 1. A page third under the root after a Pages kid of Count 5
    // and one page gets 5 + 1 + 1 = 7.
    int64_t before = 0;
    std::unordered_set<int32_t> visited{n};
    int32_t child = n;
    for (int32_t depth = 0; depth < kMaxTreeDepth; ++depth) {
        auto* node = PDFCast<TPDFDictionary>(view.reader->GetObject(child));
        const int32_t parentNumber = ReferenceNumber(node, "Parent");
        // The climb ends at a node without /Parent; at depth 0 the object itself has no parent, so
        // it gets 0.
        if (parentNumber < 0) return depth == 0 ? 0 : static_cast<int32_t>(before + 1);
        // A parent already visited means a cycle, and the page gets no number.
        if (!visited.insert(parentNumber).second) return 0;
        auto* parent = PDFCast<TPDFDictionary>(view.reader->GetObject(parentNumber));
        auto* kids = parent == nullptr ? nullptr : PDFCast<TPDFArray>(parent->GetValue("Kids", true));
        if (kids == nullptr) return 0;
        bool found = false;
        for (int32_t i = 0; i < kids->Count() && !found; ++i) {
            const auto* kid = PDFCast<TPDFIndRef>(kids->Item(i));
            if (kid == nullptr) continue;
            if (kid->RefObjectNumber == child) {
                found = true;
                break;
            }
            auto* sibling = PDFCast<TPDFDictionary>(view.reader->GetObject(kid->RefObjectNumber));
            if (sibling != nullptr && IsName(sibling->GetValue("Type", false), "Pages")) {
                before += std::max(0, sibling->GetInteger("Count", 0));
            } else {
                ++before;
            }
        }
        // A parent whose /Kids do not list the child does not lead to it, giving 0.
        if (!found) return 0;
        child = parentNumber;
    }
    // A tree deeper than kMaxTreeDepth gives 0.
    return 0;
}

struct TSignedRange {
    std::u16string name;
    int64_t end = 0;
};

// The signed end of a signature dictionary's /ByteRange [a b c d]: c + d; -1 without one.
int64_t SignedEnd(TRevisionView& view, TPDFDictionary* signature) {
    // For example, /ByteRange [0 840 17224 3100] gives a signed end of 17224 + 3100 = 20324.
    auto* range =
        signature == nullptr ? nullptr : PDFCast<TPDFArray>(signature->GetValue("ByteRange", true));
    if (range == nullptr || range->Count() != 4) return -1;
    double values[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        TPDFObject* item = range->Item(i);
        // An item may be a reference, followed once.
        if (auto* ref = PDFCast<TPDFIndRef>(item)) item = view.reader->GetObject(ref->RefObjectNumber);
        const auto* number = PDFCast<TPDFNumeric>(item);
        // Any item that is not a finite number makes the whole range unusable.
        if (number == nullptr || !std::isfinite(number->Value())) return -1;
        values[i] = number->Value();
    }
    const double end = values[2] + values[3];
    // Ends not above 0, or at or above 9e15, are rejected; the cast drops any fraction.
    return end > 0 && end < 9.0e15 ? static_cast<int64_t>(end) : -1;
}

void Sort(std::vector<int32_t>& numbers) {
    std::sort(numbers.begin(), numbers.end());
}

// What the objects a revision lists are, in words; the signatures it holds into signed.
void DescribeChanges(TPDFRevision& revision, TRevisionView& now, TRevisionView& before,
                     std::vector<TSignedRange>& signedRanges) {
    // touched joins the added and changed numbers; freed numbers are not described.
    std::unordered_set<int32_t> touched(revision.added.begin(), revision.added.end());
    touched.insert(revision.changed.begin(), revision.changed.end());
    const std::vector<std::string> keys = ChangedInformation(now, before);
    if (!keys.empty()) {
        std::string words = "information: ";
        for (size_t i = 0; i < keys.size(); ++i) words += (i == 0 ? "" : ", ") + keys[i];
        revision.changes.push_back(Utf8ToUnicode(words));
        for (const std::string& key : keys) {
            // Only a revision that changed ModDate or Producer records them, so one that kept them
            // leaves both empty.
            if (key == "ModDate") revision.modDate = now.facts->InfoText("ModDate");
            if (key == "Producer") revision.producer = now.facts->InfoText("Producer");
        }
    }
    // A /Metadata reference that appeared, vanished or moved, or a metadata object the revision
    // rewrote, counts as an XMP change.
    const int32_t metadata = ReferenceNumber(now.facts->Catalog, "Metadata");
    if (metadata != ReferenceNumber(before.facts->Catalog, "Metadata") ||
        (metadata >= 0 && touched.count(metadata) > 0)) {
        revision.changes.push_back(u"XMP");
    }
    std::vector<int32_t> numbers(touched.begin(), touched.end());
    // Sorted so that descriptions come in object-number order rather than the hash set's order.
    Sort(numbers);
    for (const int32_t n : numbers) {
        // Objects that do not cast to a dictionary are skipped.
        auto* object = PDFCast<TPDFDictionary>(now.reader->GetObject(n));
        if (object == nullptr) continue;
        auto* old = PDFCast<TPDFDictionary>(before.reader->GetObject(n));
        // A touched page is reported by its number; pages the tree does not lead to are left out.
        if (IsName(object->GetValue("Type", false), "Page")) {
            const int32_t page = PageNumber(now, n);
            if (page <= 0) continue;
            TPDFObject* annotations = object->GetValue("Annots", false);
            const int32_t annotationsNumber = ReferenceNumber(object, "Annots");
            // Annotations count as changed when the page is new, when its /Annots text differs, or
            // when the revision rewrote the /Annots object itself.
            const bool annotationsChanged =
                old == nullptr ||
                ValueText(now, annotations) != ValueText(before, old->GetValue("Annots", false)) ||
                (annotationsNumber >= 0 && touched.count(annotationsNumber) > 0);
            revision.changes.push_back(Utf8ToUnicode("page " + std::to_string(page) +
                                                     (annotationsChanged ? " annotations" : "")));
            continue;
        }
        // Beyond pages, only fields that have a /V and resolve as signature fields are considered.
        if (object->GetValue("V", false) == nullptr || !IsSignatureField(now, object)) continue;
        TPDFDictionary* value = DictionaryOf(now, object->GetValue("V", false));
        const int64_t end = SignedEnd(now, value);
        // A signature value without a usable /ByteRange is neither recorded nor described.
        if (end < 0) continue;
        const std::u16string name = FieldName(now, n);
        // Every signed field found is recorded, newly signed or not, so that ReadRevisions can
        // later match its signed end to a revision.
        signedRanges.push_back({name, end});
        // The field was signed in this revision when it is new, or when its /V text differs from
        // the previous revision's.
        const bool newlySigned =
            old == nullptr || ValueText(now, object->GetValue("V", false)) !=
                                  ValueText(before, old->GetValue("V", false));
        if (newlySigned) revision.changes.push_back(u"signature field " + name + u" signed");
    }
}

// added, changed and freed from the entries, against what the revisions before listed.
void CompareEntries(const TRevisionSections& sections, TPDFRevision& revision,
                    std::unordered_map<int32_t, TRevisionEntry>& standing) {
    // seen is kept per revision, while standing carries every listed number across revisions in
    // chain order.
    std::unordered_set<int32_t> seen;
    for (const TRevisionEntry& entry : sections.entries) {
        // The first listing of a number in a revision stands (a table before its stream).
        if (!seen.insert(entry.number).second) continue;
        const auto found = standing.find(entry.number);
        // A free entry counts as freed only for a number an earlier revision listed; freeing a
        // number never listed is ignored.
        if (entry.kind == 'f') {
            if (found != standing.end()) {
                revision.freed.push_back(entry.number);
                standing.erase(found);
            }
            continue;
        }
        if (found == standing.end()) {
            revision.added.push_back(entry.number);
            standing.emplace(entry.number, entry);
        } else if (found->second.kind != entry.kind || found->second.second != entry.second ||
                   found->second.third != entry.third) {
            // A number listed again with the same kind, second and third field is left out of
            // changed.
            revision.changed.push_back(entry.number);
            found->second = entry;
        }
    }
    Sort(revision.added);
    Sort(revision.changed);
    Sort(revision.freed);
}

}  // namespace

int32_t TPDFLibrary::ReadRevisions(const std::u16string& path, const std::u16string& password) {
    Impl& impl = *impl_;
    impl.errorCode = 0;
    // Results of an earlier read are dropped before anything can fail, so a failed call returns
    // none of them.
    impl.revisions.clear();
    impl.revisionDamage.clear();
    impl.revisionFile.reset();
    impl.revisionPath = path;
    try {
        std::shared_ptr<TPDFFileSource> file = TPDFFileSource::Open(PathToUtf8(path));
        // Only the first 1024 bytes are checked; with no file or no recognised header the error is
        // kErrorNotLoadable.
        if (!file || !ReadHeaderVersion(file->Read(0, 1024)).Recognised) {
            impl.errorCode = kErrorNotLoadable;
            return 0;
        }
        const TRevisionChain chain = ReadRevisionChain(*file);
        // Damage sentences are kept even though the chain may be only partly read; a password
        // failure below clears them.
        for (const std::string& sentence : chain.damage) {
            impl.revisionDamage.push_back(Utf8ToUnicode(sentence));
        }
        // A second, read-sharing handle serves the quick reader's views, alongside the byte source
        // that read the chain.
        TPDFWideFileStream stream(path, kFileModeReadShareRead);
        // The newest revision decides whether the password opens the file.
        for (auto newest = chain.revisions.rbegin(); newest != chain.revisions.rend(); ++newest) {
            // Incomplete revisions with no entries are skipped, so the newest one that has entries
            // is the only revision opened for this check.
            if (newest->incomplete && newest->entries.empty()) continue;
            TRevisionView view = OpenView(stream, newest->end, password);
            // A view that cannot open does not stop the read; only an encrypted view that refuses
            // the password does.
            if (view.Open() && view.facts->EncryptionState == 1 &&
                !view.facts->CheckPassword(password)) {
                impl.errorCode = kErrorPassword;
                impl.revisionDamage.clear();
                return 0;
            }
            break;
        }
        std::unordered_map<int32_t, TRevisionEntry> standing;
        std::vector<TSignedRange> signedRanges;
        TRevisionView before;
        std::vector<TPDFRevision> revisions;
        for (const TRevisionSections& sections : chain.revisions) {
            TPDFRevision& revision = revisions.emplace_back();
            // Numbers run upward from 1 in chain order, counting incomplete and unreadable
            // revisions too.
            revision.number = static_cast<int32_t>(revisions.size());
            revision.end = sections.end;
            revision.xref = sections.xref;
            revision.incomplete = sections.incomplete;
            // Entries are compared before any skip, so standing stays correct even for revisions
            // whose view is never opened.
            CompareEntries(sections, revision, standing);
            if (sections.incomplete && sections.entries.empty()) continue;
            TRevisionView now = OpenView(stream, sections.end, password);
            // When a view fails to open, before keeps the last view that opened, so the next
            // revision is compared across the gap.
            if (!now.Open()) continue;
            if (revision.number == 1) {
                // Revision 1 has nothing earlier to compare with, so its ModDate and Producer are
                // taken as they stand.
                revision.modDate = now.facts->InfoText("ModDate");
                revision.producer = now.facts->InfoText("Producer");
            } else if (before.Open()) {
                DescribeChanges(revision, now, before, signedRanges);
            }
            // The move assignment releases the old facts before the old reader.
            before = std::move(now);
        }
        // The signed revision is exactly the bytes signed.
        for (const TSignedRange& range : signedRanges) {
            for (TPDFRevision& revision : revisions) {
                // Each signature matches the first revision whose end lies within kSignedEndSlack
                // bytes: a revision ending at 20326 with a signed end of 20324 becomes one that
                // ends at 20324. A signature that matches none is dropped.
                if (std::llabs(revision.end - range.end) > kSignedEndSlack) continue;
                revision.end = range.end;
                revision.signatures.push_back(range.name);
                break;
            }
        }
        // Sizes are taken after the signature adjustment, so together they add up to the last
        // revision's end.
        int64_t previousEnd = 0;
        for (TPDFRevision& revision : revisions) {
            revision.size = revision.end - previousEnd;
            previousEnd = revision.end;
        }
        impl.revisions = std::move(revisions);
        // The byte source stays open for RevertToRevision, paired with revisionPath.
        impl.revisionFile = std::move(file);
        return 1;
    } catch (...) {
        NoteCaughtException();
        // Partial revisions are discarded, while damage sentences already gathered stay and no
        // byte source is kept.
        impl.revisions.clear();
        impl.errorCode = kErrorNotLoadable;
        return 0;
    }
}

std::vector<TPDFRevision> TPDFLibrary::GetRevisions() const {
    return impl_->revisions;
}

std::vector<std::u16string> TPDFLibrary::GetRevisionDamage() const {
    return impl_->revisionDamage;
}

int32_t TPDFLibrary::RevertToRevision(int32_t number, const std::u16string& outPath) {
    Impl& impl = *impl_;
    impl.errorCode = 0;
    impl.saveError = {};
    try {
        // Without a successful ReadRevisions, or with a number outside 1 to the revision count,
        // nothing is written and the reason is NotWritten.
        if (impl.revisionFile == nullptr || number < 1 ||
            number > static_cast<int32_t>(impl.revisions.size())) {
            impl.saveError.reason = TSaveFailure::NotWritten;
        } else {
            // This is the end that GetRevisions reports, signature adjustments included.
            const int64_t end = impl.revisions[static_cast<size_t>(number - 1)].end;
            // An empty outPath cuts the read file itself; otherwise a copy up to end is written
            // and the file stays as it is. The last argument asks for a read-only target to be
            // refused when overwriting is off.
            const bool done =
                outPath.empty()
                    ? TruncateToRevision(*impl.revisionFile, impl.revisionPath, end,
                                         impl.saveError, !impl.overwriteReadOnly)
                    : WriteRevisionCopy(*impl.revisionFile, outPath, end, impl.saveError,
                                        !impl.overwriteReadOnly);
            if (done) return 1;
        }
    } catch (...) {
        NoteCaughtException();
        // Any exception is reported as an out-of-memory save error.
        impl.saveError = SystemSaveError(ENOMEM);
    }
    // Every failing path, NotWritten included, ends here with kErrorSaveFailed.
    impl.errorCode = kErrorSaveFailed;
    return 0;
}

}  // namespace tallowin
