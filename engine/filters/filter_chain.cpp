/*
 * Decodes a stream's stored bytes by running each filter that its dictionary names, in order, over
 * the output of the previous one. BuildChain reads /Filter and its decode parameters into an
 * ordered list. RunFilter dispatches one entry to its decoder with a byte cap. The RunFilterChain
 * overloads feed RawData through that list, cutting the data at the cap after each step and
 * reporting whether the cap was reached. OpenFlateDecoder reads the same list but accepts only a
 * chain made of one Flate filter.
 */
#include "engine/filters/filter_chain.h"

#include <memory>
#include <vector>

#include "engine/filters/ascii85.h"
#include "engine/filters/ascii_hex.h"
#include "engine/filters/flate.h"
#include "engine/filters/flate_decoder.h"
#include "engine/filters/lzw.h"
#include "engine/filters/predictor.h"
#include "engine/filters/run_length.h"
#include "engine/objects/object.h"
#include "engine/objects/text_string.h"

namespace tallowin {

namespace {

// One step of the chain; parameters stays null when the stream gives none for this position.
struct FilterEntry {
    std::string name;
    const TPDFDictionary* parameters = nullptr;
};

// Follows one indirect reference; any other object is returned unchanged.
TPDFObject* Resolved(TPDFObject* value) {
    if (auto* ref = PDFCast<TPDFIndRef>(value)) return ref->Resolve();
    return value;
}

std::vector<FilterEntry> BuildChain(const TPDFDictionary& dictionary) {
    std::vector<FilterEntry> chain;
    TPDFObject* filter = dictionary.GetValue("Filter", true);
    if (const auto* name = PDFCast<TPDFName>(filter)) {
        chain.push_back({name->Value(), nullptr});
    } else if (const auto* names = PDFCast<TPDFArray>(filter)) {
        // Members that are not names, even after resolving a reference, are left out of the chain.
        for (int32_t i = 0; i < names->Count(); ++i)
            if (const auto* member = PDFCast<TPDFName>(Resolved(names->Item(i))))
                chain.push_back({member->Value(), nullptr});
    }
    // With no usable filter the stored bytes are the result, and no parameters are read.
    if (chain.empty()) return chain;

    TPDFObject* parameters = dictionary.GetValue("DecodeParms", true);
    // The abbreviated key is read only when DecodeParms is absent.
    if (parameters == nullptr) parameters = dictionary.GetValue("DP", true);
    // A single dictionary applies to the first filter only. In an array, members beyond the
    // chain's length are ignored, and a member that is not a dictionary leaves its filter without
    // parameters.
    if (const auto* single = PDFCast<TPDFDictionary>(parameters)) {
        chain.front().parameters = single;
    } else if (const auto* list = PDFCast<TPDFArray>(parameters)) {
        // Members may be references to parameter dictionaries as well.
        for (int32_t i = 0; i < list->Count() && static_cast<std::size_t>(i) < chain.size(); ++i)
            chain[static_cast<std::size_t>(i)].parameters =
                PDFCast<TPDFDictionary>(Resolved(list->Item(i)));
    }
    return chain;
}

std::string RunFilter(const FilterEntry& filter, std::string data, std::size_t limit) {
    const std::string& name = filter.name;
    if (name == "FlateDecode" || name == "Fl") {
        if (filter.parameters == nullptr) return InflateBytes(data, limit);
        const TPredictorParams params = ReadPredictorParams(filter.parameters);
        // Predictor values below 2 mean no prediction, so the inflated bytes are returned as they
        // are.
        if (params.Predictor < 2) return InflateBytes(data, limit);
        return UndoPredictor(InflateBytes(data, limit), params, limit);
    }
    if (name == "LZWDecode") {
        // The code table is large; keep it off the stack.
        auto lzw = std::make_unique<TPDFLZWDecompressor>();
        return lzw->Decompress(data, ReadPredictorParams(filter.parameters), limit);
    }
    if (name == "ASCII85Decode" || name == "A85") return DecodeAscii85(data, limit);
    // ASCIIHex takes no cap here because its output is at most half its input; RunFilterChain
    // still cuts it.
    if (name == "ASCIIHexDecode") return DecodeAsciiHex(data);
    if (name == "RunLengthDecode" || name == "RL") return DecodeRunLength(data, limit);
    // Image codecs, Crypt and unknown names pass the data through to the next filter.
    return data;
}

}  // namespace

std::string RunFilterChain(const TPDFStream& stream) {
    return RunFilterChain(stream, kMaxDecodedStreamSize);
}

// The text is capped at kMaxDecodedTextSize before it is read as a PDF text string.
std::u16string DecodeStreamText(const TPDFStream& stream) {
    return DecodeTextString(RunFilterChain(stream, kMaxDecodedTextSize));
}

std::string RunFilterChain(const TPDFStream& stream, std::size_t limit) {
    bool reachedLimit = false;
    return RunFilterChain(stream, limit, reachedLimit);
}

std::unique_ptr<TPDFFlateDecoder> OpenFlateDecoder(const TPDFStream& stream, std::size_t limit) {
    if (stream.Dictionary() == nullptr) return nullptr;
    const std::vector<FilterEntry> chain = BuildChain(*stream.Dictionary());
    // Chains with several filters, or with one non-Flate filter, get no incremental decoder.
    if (chain.size() != 1 || (chain[0].name != "FlateDecode" && chain[0].name != "Fl"))
        return nullptr;
    return TPDFFlateDecoder::Create(stream.RawData(), ReadPredictorParams(chain[0].parameters),
                                    limit);
}

std::string RunFilterChain(const TPDFStream& stream, std::size_t limit, bool& reachedLimit) {
    const TPDFDictionary* dictionary = stream.Dictionary();
    std::string data = stream.RawData();
    reachedLimit = false;
    if (dictionary != nullptr) {
        for (const FilterEntry& filter : BuildChain(*dictionary)) {
            data = RunFilter(filter, std::move(data), limit);
            // Output of limit bytes or more is cut to exactly limit and flagged. For example, with
            // limit 100 a Flate step giving exactly 100 bytes still sets reachedLimit, and the
            // next filter never receives more than 100 bytes.
            if (data.size() >= limit) {
                reachedLimit = true;
                data.resize(limit);
            }
        }
    }
    // Stored bytes that no filter decodes are the file's own: they are not cut.
    if (data.size() >= limit) reachedLimit = true;
    return data;
}

}  // namespace tallowin
