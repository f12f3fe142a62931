/*
 * Finds, and on request removes, metadata held outside the information dictionary and the
 * catalog's XMP stream: XMP on other objects, page-piece, spider, thread and creator data,
 * thumbnails, pdfTeX keys, markup annotation authors and dates, attachment dates, metadata inside
 * JPEG and JPEG 2000 data, and the document ID. THiddenWalk serves both modes. Its constructor
 * maps pages to the objects shown on them. Run then walks breadth first from the trailer through
 * every reachable object and inspects each dictionary it meets. In find mode each finding goes to
 * places with a readable location and an excerpt, and later revisions and unreferenced objects are
 * counted. In strip mode each kind not in the keep set is removed, and images that cannot be
 * rewritten are listed in the report.
 */
#include "engine/document/hidden_metadata.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "engine/document/document.h"
#include "engine/filters/decode_limit.h"
#include "engine/filters/filter_chain.h"
#include "engine/filters/flate.h"
#include "engine/filters/jpeg_segments.h"
#include "engine/filters/jpx_boxes.h"
#include "engine/filters/metadata_excerpt.h"
#include "engine/objects/object.h"
#include "engine/objects/text_string.h"
#include "engine/security/crypto.h"
#include "engine/security/encryption_settings.h"

namespace tallowin {

namespace {

// Longest excerpt kept for one finding, in bytes. Each part is cut to this size, and so is the
// excerpt as a whole.
constexpr size_t kExcerptBytes = 100;
// Nesting of direct values inside one object; deeper values are not looked into.
constexpr int kMaxDepth = 64;
// Form XObjects inside form XObjects when pages are mapped.
constexpr int kMaxFormDepth = 16;

// Annotations whose /T names their author and whose dates tell when they were made (the
// markup annotations and their pop-ups); a widget's /T is its field's name and stays.
constexpr std::string_view kMarkupSubtypes[] = {
    "Text",   "FreeText", "Line",      "Square",    "Circle",         "Polygon",
    "PolyLine", "Highlight", "Underline", "Squiggly", "StrikeOut",   "Stamp",
    "Caret",  "Ink",      "FileAttachment", "Sound", "Redact",       "Popup"};

// True only when /Subtype is a name in the list. A missing subtype, or one that is not a name,
// makes the dictionary not markup.
bool IsMarkup(const TPDFDictionary& dictionary) {
    const auto* subtype = PDFCast<TPDFName>(dictionary.GetValue("Subtype", false));
    if (subtype == nullptr) return false;
    return std::find(std::begin(kMarkupSubtypes), std::end(kMarkupSubtypes), subtype->Value()) !=
           std::end(kMarkupSubtypes);
}

std::string Utf8Of(const TPDFString& text) { return UnicodeToUtf8(text.AsUnicode()); }

// Returns an empty string for anything that is not a name, null included. FilterNames relies on
// this for array items that are not names.
std::string NameOf(const TPDFObject* value) {
    const auto* name = PDFCast<TPDFName>(value);
    return name != nullptr ? name->Value() : std::string();
}

// The filters a stream's dictionary names, in order; empty names for entries that are none.
std::vector<std::string> FilterNames(TPDFDocument& document, const TPDFDictionary& dictionary) {
    std::vector<std::string> names;
    // The filter may be a single name or an array, with each array item resolved. For example,
    // [/FlateDecode /DCTDecode] gives {"FlateDecode", "DCTDecode"}.
    TPDFObject* filter = document.Resolve(dictionary.GetValue("Filter", false));
    if (auto* array = PDFCast<TPDFArray>(filter)) {
        for (int32_t i = 0; i < array->Count(); ++i)
            names.push_back(NameOf(document.Resolve(array->Item(i))));
    } else if (filter != nullptr) {
        names.push_back(NameOf(filter));
    }
    return names;
}

// State shared by both modes. pageOf_ is filled once by MapPages and read by Where. reached_ and
// pending_ drive the walk. places collects results in find mode, and report collects them in strip
// mode.
class THiddenWalk {
  public:
    THiddenWalk(TPDFDocument& document, bool strip, const std::unordered_set<std::string>& keep)
        : document_(document), strip_(strip), keep_(keep) {
        catalog_ = PDFCast<TPDFDictionary>(document.Resolve(document.Trailer->GetValue("Root", false)));
        information_ =
            PDFCast<TPDFDictionary>(document.Resolve(document.Trailer->GetValue("Info", false)));
        // pdfa_ is only read when attachment dates are removed, so the catalog's packet is decoded
        // only when stripping.
        pdfa_ = strip && IsPdfA();
        // The pages are mapped before Run, so every place found during the walk can already be
        // named by its page.
        MapPages();
    }

    void Run() {
        std::vector<int32_t> roots;
        for (int32_t i = 0; i < document_.Trailer->Count(); ++i)
            Visit(document_.Trailer->Entry(i).value, 0, 0);
        // A FIFO queue: each object number is queued at most once, because reached_ records it
        // when it is first seen.
        while (!pending_.empty()) {
            const int32_t number = pending_.front();
            pending_.pop_front();
            TPDFIndObj* slot = document_.FindObject(number);
            // A number without a slot is skipped, but it stays in reached_.
            if (slot == nullptr) continue;
            TPDFObject* value = slot->FetchValue();
            Visit(value, number, 0);
            // A loaded stream holds its length as a number, yet the file may name another
            // object for it: that object is referred to all the same.
            if (PDFCast<TPDFStream>(value) != nullptr) ReachFromSource(*slot);
        }
        // Runs only after the queue is empty, so reached_ holds every number the walk touched when
        // the unreferenced objects are counted.
        if (!strip_) {
            FindRevisions();
            FindUnreferenced();
        }
        DocumentId();
    }

    std::vector<TPDFHiddenPlace> places;
    TPDFHiddenStripReport report;

  private:
    // Whether a kind is acted on: always when finding, unless kept when stripping.
    bool Removes(const char* kind) const { return keep_.count(kind) == 0; }

    // Notes a place; when stripping, true if the caller is to remove it.
    bool Found(const char* kind, int32_t holder, std::string what) {
        // In find mode the place is recorded, and false is returned so that callers never remove
        // anything.
        if (!strip_) {
            places.push_back({kind, Where(holder), std::move(what)});
            return false;
        }
        return Removes(kind);
    }

    // Decodes the catalog's metadata packet, capped at kMaxDecodedTextSize, and looks for the
    // PDF/A identification namespace in it.
    bool IsPdfA() {
        if (catalog_ == nullptr) return false;
        auto* metadata = PDFCast<TPDFStream>(document_.Resolve(catalog_->GetValue("Metadata", false)));
        if (metadata == nullptr) return false;
        const std::string packet = RunFilterChain(*metadata, kMaxDecodedTextSize);
        return packet.find("http://www.aiim.org/pdfa/ns/id/") != std::string::npos;
    }

    // ---- pages: which page each image, form, annotation and thumbnail is on ---------------

    void MapPages() {
        // Without a catalog, pageOf_ stays empty and Where names no pages.
        if (catalog_ == nullptr) return;
        std::unordered_set<int32_t> seen;
        int32_t pageNumber = 0;
        // (node reference, inherited resources, depth)
        struct TNode {
            TPDFObject* node;
            TPDFDictionary* resources;
            int depth;
        };
        // An explicit stack, started at the catalog's /Pages with no inherited resources.
        std::vector<TNode> stack{{catalog_->GetValue("Pages", false), nullptr, 0}};
        while (!stack.empty()) {
            const TNode item = stack.back();
            stack.pop_back();
            auto* reference = PDFCast<TPDFIndRef>(item.node);
            // Referenced nodes are recorded in seen, so a cycle or a shared node is not counted
            // twice. Direct nodes are not recorded.
            if (reference != nullptr && !seen.insert(reference->RefObjectNumber).second) continue;
            auto* node = PDFCast<TPDFDictionary>(document_.Resolve(item.node));
            // The depth limit bounds chains of nodes that seen does not catch.
            if (node == nullptr || item.depth > kMaxDepth) continue;
            auto* resources = PDFCast<TPDFDictionary>(document_.Resolve(node->GetValue("Resources", false)));
            // A node without its own /Resources uses those of the nearest ancestor that had them.
            if (resources == nullptr) resources = item.resources;
            auto* kids = PDFCast<TPDFArray>(document_.Resolve(node->GetValue("Kids", false)));
            // Only a node that has /Kids and is not typed Page is treated as inner. Any other node
            // counts as a page, whatever its type.
            if (kids != nullptr && node->TypeName() != "Page") {
                // Kids are pushed in reverse so that the first kid pops first and page numbers
                // follow document order. For example, Kids [A B C] pushes C, B, A, so A becomes
                // page 1.
                for (int32_t i = kids->Count() - 1; i >= 0; --i)
                    stack.push_back({kids->Item(i), resources, item.depth + 1});
                continue;
            }
            ++pageNumber;
            // Only pages reached through a reference get an entry in pageOf_.
            if (reference != nullptr) pageOf_.emplace(reference->RefObjectNumber, pageNumber);
            MapResources(resources, pageNumber, 0);
            if (auto* annotations = PDFCast<TPDFArray>(document_.Resolve(node->GetValue("Annots", false)))) {
                for (int32_t i = 0; i < annotations->Count(); ++i) MapReference(annotations->Item(i), pageNumber);
            }
            MapReference(node->GetValue("Thumb", false), pageNumber);
        }
    }

    // Returns true only for a reference not mapped before. The first page wins, so an image shown
    // on pages 2 and 5 is reported on page 2.
    bool MapReference(TPDFObject* value, int32_t page) {
        auto* reference = PDFCast<TPDFIndRef>(value);
        return reference != nullptr && pageOf_.emplace(reference->RefObjectNumber, page).second;
    }

    void MapResources(TPDFDictionary* resources, int32_t page, int depth) {
        // The limit stops forms nested deeper than kMaxFormDepth.
        if (resources == nullptr || depth > kMaxFormDepth) return;
        auto* xobjects = PDFCast<TPDFDictionary>(document_.Resolve(resources->GetValue("XObject", false)));
        if (xobjects == nullptr) return;
        for (int32_t i = 0; i < xobjects->Count(); ++i) {
            TPDFObject* value = xobjects->Entry(i).value;
            // A form already placed on a page had its own images placed with it.
            if (!MapReference(value, page)) continue;
            auto* form = PDFCast<TPDFStream>(document_.Resolve(value));
            if (form == nullptr) continue;
            // A form's own /Resources are used; the page's resources are not passed down into
            // forms.
            MapResources(PDFCast<TPDFDictionary>(document_.Resolve(form->Dictionary()->GetValue("Resources", false))),
                         page, depth + 1);
        }
    }

    // ---- where ---------------------------------------------------------------------------

    std::string Where(int32_t holder) {
        // Builds a readable location, for example "image 12 0 R on page 3" or "page 2 (7 0 R)".
        if (holder == 0) return "trailer";
        TPDFIndObj* slot = document_.FindObject(holder);
        const std::string reference =
            std::to_string(holder) + " " + std::to_string(slot != nullptr ? slot->Generation : 0) + " R";
        TPDFObject* value = slot != nullptr ? slot->FetchValue() : nullptr;
        const auto page = pageOf_.find(holder);
        const std::string onPage = page != pageOf_.end() ? " on page " + std::to_string(page->second) : "";
        if (auto* stream = PDFCast<TPDFStream>(value)) {
            const TPDFDictionary& dictionary = *stream->Dictionary();
            const std::string subtype = NameOf(dictionary.GetValue("Subtype", false));
            const std::string type = dictionary.TypeName();
            std::string role = "stream";
            if (subtype == "Image") role = "image";
            else if (subtype == "Form") role = "form";
            else if (type == "EmbeddedFile") role = "embedded file";
            else if (type == "Metadata") role = "metadata stream";
            return role + " " + reference + onPage;
        }
        auto* dictionary = PDFCast<TPDFDictionary>(value);
        if (dictionary == nullptr) return "object " + reference;
        if (dictionary == catalog_) return "catalog (" + reference + ")";
        const std::string type = dictionary->TypeName();
        if (type == "Page" && page != pageOf_.end())
            return "page " + std::to_string(page->second) + " (" + reference + ")";
        std::string role = "object";
        // A dictionary counts as an annotation when it is typed Annot, or when it has both
        // /Subtype and /Rect.
        if (type == "Annot" || (dictionary->IndexOf("Subtype") >= 0 && dictionary->IndexOf("Rect") >= 0))
            role = "annotation";
        else if (type == "Font") role = "font";
        else if (type == "FontDescriptor") role = "font descriptor";
        else if (type == "Filespec") role = "attached file";
        else if (type == "OCG") role = "optional content group";
        else if (type == "Thread") role = "article thread";
        else if (type == "Pages") role = "page tree node";
        return role + " " + reference + onPage;
    }

    // Printable text of a value: its strings, names and numbers, with the keys of
    // dictionaries, following a few references.
    std::string Excerpt(TPDFObject* value) {
        std::string text;
        int references = 0;
        ExcerptInto(value, text, 0, references);
        return text;
    }

    void ExcerptInto(TPDFObject* value, std::string& text, int depth, int& references) {
        // Stops once the text reaches kExcerptBytes or the nesting passes 6 levels.
        if (value == nullptr || text.size() >= kExcerptBytes || depth > 6) return;
        auto add = [&](const std::string& part) {
            if (part.empty()) return;
            // Parts are separated by a space, except right after an opening parenthesis.
            if (!text.empty() && text.back() != '(') text += ' ';
            text += part.substr(0, kExcerptBytes);
        };
        if (auto* reference = PDFCast<TPDFIndRef>(value)) {
            // At most 16 references are followed in one excerpt; the count is shared across all of
            // its branches.
            if (++references > 16) return;
            ExcerptInto(document_.Resolve(reference), text, depth + 1, references);
        } else if (auto* string = PDFCast<TPDFString>(value)) {
            add(PrintableExcerpt(Utf8Of(*string), kExcerptBytes));
        } else if (auto* name = PDFCast<TPDFName>(value)) {
            add(name->Value());
        } else if (auto* number = PDFCast<TPDFNumeric>(value)) {
            add(number->ToText());
        } else if (auto* array = PDFCast<TPDFArray>(value)) {
            for (int32_t i = 0; i < array->Count(); ++i) ExcerptInto(array->Item(i), text, depth + 1, references);
        } else if (auto* dictionary = PDFCast<TPDFDictionary>(value)) {
            for (int32_t i = 0; i < dictionary->Count() && text.size() < kExcerptBytes; ++i) {
                const TPDFDictionary::Pair entry = dictionary->Entry(i);
                // /Type and /Length are left out of the excerpt.
                if (entry.key->Value() == "Type" || entry.key->Value() == "Length") continue;
                add(entry.key->Value());
                ExcerptInto(entry.value, text, depth + 1, references);
            }
        } else if (auto* stream = PDFCast<TPDFStream>(value)) {
            ExcerptInto(stream->Dictionary(), text, depth + 1, references);
        }
        // Each part may itself be up to kExcerptBytes long, so the joined text is cut back to that
        // size.
        if (text.size() > kExcerptBytes) text.resize(kExcerptBytes);
    }

    // ---- the walk --------------------------------------------------------------------------

    void ReachFromSource(TPDFIndObj& slot) {
        std::vector<int32_t> numbers;
        // Takes the references found in the object's source text, each queued only if it has not
        // been reached before.
        slot.CollectReferences(numbers);
        for (const int32_t number : numbers)
            if (reached_.insert(number).second) pending_.push_back(number);
    }

    // References are queued; arrays and dictionaries are walked in place. The holder stays the
    // number of the indirect object that contains the value, so every finding is placed on that
    // object.
    void Visit(TPDFObject* value, int32_t holder, int depth) {
        if (value == nullptr || depth > kMaxDepth) return;
        if (auto* reference = PDFCast<TPDFIndRef>(value)) {
            if (reached_.insert(reference->RefObjectNumber).second)
                pending_.push_back(reference->RefObjectNumber);
            return;
        }
        if (auto* array = PDFCast<TPDFArray>(value)) {
            for (int32_t i = 0; i < array->Count(); ++i) Visit(array->Item(i), holder, depth + 1);
            return;
        }
        auto* stream = PDFCast<TPDFStream>(value);
        auto* dictionary = stream != nullptr ? stream->Dictionary() : PDFCast<TPDFDictionary>(value);
        if (dictionary == nullptr) return;
        // The information dictionary itself is not inspected, though its entries are still
        // visited. The stream is passed on only at depth 0, where it is the indirect object's own
        // value, so image data and attachment dates are examined only for top-level streams.
        if (dictionary != information_) Inspect(*dictionary, holder, depth == 0 ? stream : nullptr);
        for (int32_t i = 0; i < dictionary->Count(); ++i)
            Visit(dictionary->Entry(i).value, holder, depth + 1);
    }

    void Inspect(TPDFDictionary& dictionary, int32_t holder, TPDFStream* stream) {
        // The catalog's own /Metadata is not a finding here.
        if (dictionary.IndexOf("Metadata") >= 0 && &dictionary != catalog_) {
            auto* packet = PDFCast<TPDFStream>(document_.Resolve(dictionary.GetValue("Metadata", false)));
            std::string what;
            // The packet is decoded for an excerpt only in find mode; stripping needs only the
            // key.
            if (!strip_ && packet != nullptr)
                what = XmpTextExcerpt(RunFilterChain(*packet, kMaxDecodedTextSize), kExcerptBytes);
            if (Found("xmp", holder, what)) dictionary.RemoveKey("Metadata");
        }
        if (dictionary.IndexOf("PieceInfo") >= 0) {
            std::string what = strip_ ? "" : Excerpt(dictionary.GetValue("PieceInfo", false));
            if (!strip_ && dictionary.IndexOf("LastModified") >= 0)
                what += " LastModified " + Excerpt(dictionary.GetValue("LastModified", false));
            // /LastModified is removed together with /PieceInfo.
            if (Found("piece-info", holder, what)) {
                dictionary.RemoveKey("PieceInfo");
                dictionary.RemoveKey("LastModified");
            }
        }
        if (dictionary.IndexOf("SpiderInfo") >= 0 &&
            Found("spider-info", holder, strip_ ? "" : Excerpt(dictionary.GetValue("SpiderInfo", false))))
            dictionary.RemoveKey("SpiderInfo");
        // An annotation's /Thumb is not treated as a page thumbnail.
        if (dictionary.IndexOf("Thumb") >= 0 && dictionary.TypeName() != "Annot") {
            std::string what;
            if (auto* thumb = PDFCast<TPDFStream>(document_.Resolve(dictionary.GetValue("Thumb", false))))
                what = std::to_string(thumb->Dictionary()->GetInteger("Width", 0)) + " x " +
                       std::to_string(thumb->Dictionary()->GetInteger("Height", 0)) + " image";
            if (Found("thumbnail", holder, what)) dictionary.RemoveKey("Thumb");
        }
        PdfTex(dictionary, holder);
        if (IsMarkup(dictionary)) AnnotationAuthor(dictionary, holder);
        AttachmentDates(dictionary, holder, stream);
        // /I counts only in a thread, or in a dictionary that also has /F, and only when /I
        // resolves to a dictionary.
        if (dictionary.IndexOf("I") >= 0 &&
            (dictionary.TypeName() == "Thread" || dictionary.IndexOf("F") >= 0) &&
            PDFCast<TPDFDictionary>(document_.Resolve(dictionary.GetValue("I", false))) != nullptr &&
            Found("thread-info", holder, strip_ ? "" : Excerpt(dictionary.GetValue("I", false))))
            dictionary.RemoveKey("I");
        if (dictionary.IndexOf("CreatorInfo") >= 0 &&
            Found("creator-info", holder, strip_ ? "" : Excerpt(dictionary.GetValue("CreatorInfo", false))))
            dictionary.RemoveKey("CreatorInfo");
        if (stream != nullptr) ImageData(*stream, holder);
    }

    // Keys beginning with "PTEX." are gathered first and removed afterwards, because removing them
    // during the loop would shift the entry indexes being read.
    void PdfTex(TPDFDictionary& dictionary, int32_t holder) {
        std::vector<std::string> keys;
        for (int32_t i = 0; i < dictionary.Count(); ++i) {
            const std::string& key = dictionary.Entry(i).key->Value();
            if (key.rfind("PTEX.", 0) == 0) keys.push_back(key);
        }
        if (keys.empty()) return;
        std::string what;
        if (!strip_) {
            for (const std::string& key : keys) {
                // The list of keys stops growing once the excerpt is long enough.
                if (what.size() >= kExcerptBytes) break;
                if (!what.empty()) what += ", ";
                what += key + " " + Excerpt(dictionary.GetValue(key, false));
            }
        }
        if (Found("pdftex", holder, what)) {
            for (const std::string& key : keys) dictionary.RemoveKey(key);
        }
    }

    // /T, /CreationDate and /M form one finding and are removed together.
    void AnnotationAuthor(TPDFDictionary& dictionary, int32_t holder) {
        static constexpr const char* kKeys[] = {"T", "CreationDate", "M"};
        std::string what;
        bool any = false;
        for (const char* key : kKeys) {
            if (dictionary.IndexOf(key) < 0) continue;
            any = true;
            if (!strip_) {
                if (!what.empty()) what += ", ";
                what += std::string(key) + " " + Excerpt(dictionary.GetValue(key, false));
            }
        }
        if (any && Found("annotation-author", holder, what)) {
            for (const char* key : kKeys) dictionary.RemoveKey(key);
        }
    }

    // Only stream dictionaries are examined here; their /Params may hold the two dates.
    void AttachmentDates(TPDFDictionary& dictionary, int32_t holder, TPDFStream* stream) {
        if (stream == nullptr) return;
        auto* params = PDFCast<TPDFDictionary>(document_.Resolve(dictionary.GetValue("Params", false)));
        if (params == nullptr) return;
        const bool created = params->IndexOf("CreationDate") >= 0;
        const bool modified = params->IndexOf("ModDate") >= 0;
        if (!created && !modified) return;
        std::string what;
        if (!strip_) {
            if (created) what = "CreationDate " + Excerpt(params->GetValue("CreationDate", false));
            if (modified)
                what += std::string(created ? ", " : "") + "ModDate " +
                        Excerpt(params->GetValue("ModDate", false));
        }
        if (Found("attachment-dates", holder, what)) {
            params->RemoveKey("CreationDate");
            // A PDF/A file's attachments must say when they were last changed.
            if (!pdfa_) params->RemoveKey("ModDate");
        }
    }

    // ---- image data ------------------------------------------------------------------------

    void ImageData(TPDFStream& stream, int32_t holder) {
        // Acts only when the last filter is DCT or JPX, which means the decoded bytes are the
        // image file itself.
        const std::vector<std::string> filters = FilterNames(document_, *stream.Dictionary());
        if (filters.empty()) return;
        const std::string& last = filters.back();
        const bool jpeg = last == "DCTDecode" || last == "DCT";
        const bool jpx = last == "JPXDecode";
        if (!jpeg && !jpx) return;
        // Every earlier filter must be one of the listed byte encodings. Any other filter leaves
        // the image as it is, noted in the report when stripping.
        for (size_t i = 0; i + 1 < filters.size(); ++i) {
            static constexpr std::string_view kReadable[] = {
                "FlateDecode", "Fl", "LZWDecode", "LZW", "ASCII85Decode", "A85",
                "ASCIIHexDecode", "AHx", "RunLengthDecode", "RL"};
            if (std::find(std::begin(kReadable), std::end(kReadable), filters[i]) == std::end(kReadable)) {
                if (strip_) report.kept.push_back(Where(holder) + ": kept: its filters could not be read");
                return;
            }
        }
        bool reachedLimit = false;
        // With one filter, the raw data already is the image file. Otherwise the chain is decoded
        // up to kMaxDecodedStreamSize, and data over that limit is left alone.
        const std::string data = filters.size() == 1
                                     ? stream.RawData()
                                     : RunFilterChain(stream, kMaxDecodedStreamSize, reachedLimit);
        if (reachedLimit) {
            if (strip_) report.kept.push_back(Where(holder) + ": kept: its data is too large to read");
            return;
        }
        if (jpeg) {
            Jpeg(stream, holder, data, filters.size());
        } else {
            Jpx(stream, holder, data, filters.size());
        }
    }

    // Any other segment kind maps to "jpeg-exif".
    static const char* JpegKind(TJpegMetadata metadata) {
        switch (metadata) {
            case TJpegMetadata::Xmp: return "jpeg-xmp";
            case TJpegMetadata::Iptc: return "jpeg-iptc";
            case TJpegMetadata::Comment: return "jpeg-comment";
            default: return "jpeg-exif";
        }
    }

    void Jpeg(TPDFStream& stream, int32_t holder, const std::string& data, size_t filterCount) {
        const TJpegWalk walk = WalkJpegSegments(data);
        if (!walk.ok) {
            if (strip_) report.kept.push_back(Where(holder) + ": kept: its segments could not be read");
            return;
        }
        // In find mode, every metadata segment is listed with its own excerpt.
        if (!strip_) {
            for (const TJpegSegment& segment : walk.segments)
                places.push_back({JpegKind(segment.metadata), Where(holder),
                                  JpegSegmentExcerpt(data, segment, kExcerptBytes)});
            return;
        }
        bool any = false;
        // The data is rewritten only if at least one segment is of a kind that is not kept.
        for (const TJpegSegment& segment : walk.segments) any = any || Removes(JpegKind(segment.metadata));
        if (!any) return;
        WriteImageData(stream, CutJpegSegments(data, walk, [this](TJpegMetadata metadata) {
                           return Removes(JpegKind(metadata));
                       }),
                       filterCount);
    }

    void Jpx(TPDFStream& stream, int32_t holder, const std::string& data, size_t filterCount) {
        const TJpxWalk walk = WalkJpxBoxes(data);
        // A bare codestream has no boxes to hold metadata.
        if (!walk.ok || walk.metadata.empty()) return;
        if (!strip_) {
            for (const TJpxBox& box : walk.metadata)
                places.push_back({"jpx-metadata", Where(holder), JpxBoxExcerpt(data, box, kExcerptBytes)});
            return;
        }
        if (Removes("jpx-metadata")) WriteImageData(stream, CutJpxBoxes(data, walk), filterCount);
    }

    // Stores image data that had filters before the image's own: through Flate again when
    // Flate alone stood before it, else with the image's filter alone (the other filters only
    // encoded bytes, and the image draws the same without them).
    void WriteImageData(TPDFStream& stream, const std::string& data, size_t filterCount) {
        TPDFDictionary& dictionary = *stream.Dictionary();
        // With one filter, the cut image data is stored directly.
        if (filterCount == 1) {
            stream.SetRawData(data);
            return;
        }
        const std::vector<std::string> filters = FilterNames(document_, dictionary);
        TPDFObject* parameters = document_.Resolve(dictionary.GetValue("DecodeParms", false));
        auto* parameterList = PDFCast<TPDFArray>(parameters);
        auto parametersAt = [&](int32_t i) -> TPDFObject* {
            return parameterList != nullptr && i < parameterList->Count()
                       ? document_.Resolve(parameterList->Item(i))
                       : nullptr;
        };
        // Flate is applied again only for exactly [Flate, image] when the Flate parameters name no
        // predictor. For example, Predictor 12 sends the data down the other branch instead.
        const bool plainFlate = filterCount == 2 && (filters[0] == "FlateDecode" || filters[0] == "Fl") &&
                                [&] {
                                    auto* flate = PDFCast<TPDFDictionary>(parametersAt(0));
                                    return flate == nullptr || flate->GetInteger("Predictor", 1) <= 1;
                                }();
        if (plainFlate) {
            stream.SetRawData(DeflateBytes(data));
            return;
        }
        // The image filter's parameters are taken before /DecodeParms is removed, since they come
        // from that entry.
        TPDFObject* imageParameters = parametersAt(static_cast<int32_t>(filterCount) - 1);
        stream.SetRawData(data);
        dictionary.SetValue("Filter", document_.Objects.NewName(filters.back()));
        dictionary.RemoveKey("DecodeParms");
        // Null parameters are not written back.
        if (imageParameters != nullptr && PDFCast<TPDFNull>(imageParameters) == nullptr)
            dictionary.SetValue("DecodeParms", imageParameters);
    }

    // ---- the file as a whole ---------------------------------------------------------------

    void FindRevisions() {
        // Only the count of objects returned is reported, as a single place for the whole file.
        const std::vector<int32_t> later = document_.ObjectsOfLaterRevisions(SIZE_MAX);
        if (later.empty()) return;
        places.push_back({"revisions", "file",
                          std::to_string(later.size()) + (later.size() == 1 ? " object" : " objects") +
                              " written by updates appended to the file"});
    }

    // Counts each object number once. Reached objects, null values and the file's structural
    // objects are left out of the count.
    void FindUnreferenced() {
        size_t count = 0;
        std::unordered_set<int32_t> counted;
        for (const auto& slot : document_.Slots()) {
            if (reached_.count(slot->ObjectNumber) != 0 || !counted.insert(slot->ObjectNumber).second)
                continue;
            TPDFObject* value = slot->FetchValue();
            if (PDFCast<TPDFNull>(value) != nullptr) continue;
            const TPDFDictionary* dictionary = PDFCast<TPDFDictionary>(value);
            if (auto* stream = PDFCast<TPDFStream>(value)) dictionary = stream->Dictionary();
            // The file's own structure: cross-reference and object streams, linearization (its
            // dictionary is emptied when loaded) and its hint stream (offsets, with /S and no
            // type); none of them holds metadata.
            if (dictionary != nullptr &&
                (dictionary->Count() == 0 || dictionary->TypeName() == "XRef" || dictionary->TypeName() == "ObjStm" ||
                 dictionary->IndexOf("Linearized") >= 0 ||
                 (PDFCast<TPDFStream>(value) != nullptr && dictionary->IndexOf("S") >= 0 &&
                  dictionary->IndexOf("Type") < 0 && dictionary->IndexOf("Subtype") < 0)))
                continue;
            ++count;
        }
        if (count > 0)
            places.push_back({"unreferenced", "file",
                              std::to_string(count) + (count == 1 ? " object" : " objects") +
                                  " that nothing refers to"});
    }

    void DocumentId() {
        auto* id = PDFCast<TPDFArray>(document_.Trailer->GetValue("ID", false));
        // A missing or empty /ID gives no finding.
        if (id == nullptr || id->Count() < 1) return;
        if (!strip_) {
            std::string what;
            // Shows the first two strings in hex, at most 32 bytes of each.
            for (int32_t i = 0; i < id->Count() && i < 2; ++i) {
                auto* part = PDFCast<TPDFString>(id->Item(i));
                if (part == nullptr) continue;
                if (!what.empty()) what += ' ';
                static constexpr char kHex[] = "0123456789abcdef";
                what += '<';
                for (const char c : part->Value().substr(0, 32)) {
                    what += kHex[static_cast<uint8_t>(c) >> 4];
                    what += kHex[static_cast<uint8_t>(c) & 15];
                }
                what += '>';
            }
            places.push_back({"document-id", "trailer", what});
            return;
        }
        if (!Removes("document-id")) return;
        // Keys before AES-256 are made from the first string: it stays, or the file would no
        // longer open.
        const bool keyNeedsFirst = document_.EncryptionState() == kEncryptionSupported &&
                                   !IsAES256Method(document_.Security().EncryptionMethod());
        // The first string is kept only when the encryption key depends on it and it is a string.
        // Otherwise both halves are replaced with 16 random bytes each.
        TPDFObject* first = keyNeedsFirst && PDFCast<TPDFString>(id->Item(0)) != nullptr
                                ? id->Item(0)
                                : document_.Objects.NewString(RandomBytes(16), true);
        TPDFArray* renewed = document_.Objects.NewArray();
        renewed->Add(first);
        renewed->Add(document_.Objects.NewString(RandomBytes(16), true));
        document_.Trailer->SetValue("ID", renewed);
        // Tells the caller whether the first half of the ID survived.
        report.idFirstPartKept = keyNeedsFirst;
    }

    TPDFDocument& document_;
    const bool strip_;
    const std::unordered_set<std::string>& keep_;
    TPDFDictionary* catalog_ = nullptr;
    TPDFDictionary* information_ = nullptr;
    bool pdfa_ = false;
    // Object number mapped to the first page it was found on.
    std::unordered_map<int32_t, int32_t> pageOf_;
    // Every number ever queued; FindUnreferenced reads it as the set of referenced objects.
    std::unordered_set<int32_t> reached_;
    std::deque<int32_t> pending_;
};

}  // namespace

// True when the kind is one of kHiddenKinds.
bool IsHiddenKind(std::string_view kind) {
    return std::find(std::begin(kHiddenKinds), std::end(kHiddenKinds), kind) != std::end(kHiddenKinds);
}

// Find mode with an empty keep set. Found never asks for a removal, so only the places come back.
std::vector<TPDFHiddenPlace> FindHiddenMetadata(TPDFDocument& document) {
    const std::unordered_set<std::string> none;
    THiddenWalk walk(document, false, none);
    walk.Run();
    return std::move(walk.places);
}

// Strip mode: kinds listed in keep are left in place, and everything else that is found is
// removed.
TPDFHiddenStripReport StripHiddenMetadata(TPDFDocument& document,
                                          const std::unordered_set<std::string>& keep) {
    THiddenWalk walk(document, true, keep);
    walk.Run();
    return std::move(walk.report);
}

}  // namespace tallowin
