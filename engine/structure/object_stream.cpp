#include "engine/structure/object_stream.h"

#include <algorithm>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/structure/byte_scan.h"

namespace tallowin {

namespace {

int32_t NumberEntry(const TPDFDictionary& dictionary, const char* key) {
    const auto* numeric = PDFCast<TPDFNumeric>(dictionary.GetValue(key, false));
    return numeric != nullptr ? ClampToInt32(numeric->Value()) : 0;
}

// The first /First bytes parsed as one array; false when they do not give an array.
bool ParseOffsetTable(const std::string& data, int32_t first,
                      std::vector<TPDFObjectStream::Member>& table) {
    table.clear();
    if (first <= 0) return false;
    const size_t tableLength = std::min<size_t>(data.size(), static_cast<size_t>(first));
    TPDFStructure scratch;
    const auto* array =
        PDFCast<TPDFArray>(scratch.ParseText("[ " + data.substr(0, tableLength) + " ]"));
    if (array == nullptr) return false;
    table.reserve(static_cast<size_t>(array->Count()));
    for (int32_t i = 0; i < array->Count(); ++i) {
        const auto* numeric = PDFCast<TPDFNumeric>(array->Item(i));
        table.push_back(numeric != nullptr ? TPDFObjectStream::Member{true, numeric->Value()}
                                           : TPDFObjectStream::Member{});
    }
    return true;
}

// The object's byte range [start, stop) in data of dataLength bytes.
bool LocateObject(const std::vector<TPDFObjectStream::Member>& table, int32_t first, int32_t count,
                  int64_t dataLength, int32_t objectNumber, int32_t index, int64_t& start,
                  int64_t& stop) {
    if (first <= 0 || count <= 0 || index < 0 || index >= count) return false;
    const size_t pairs = static_cast<size_t>(count);
    if (table.size() < 2 * pairs) return false;
    const size_t i = static_cast<size_t>(index);
    // An entry naming the wrong slot gives no object rather than a wrong one.
    const auto& number = table[2 * i];
    if (!number.numeric || number.value != objectNumber) return false;
    const auto& offset = table[2 * i + 1];
    if (!offset.numeric) return false;
    int64_t end = dataLength;
    if (i + 1 < pairs && table[2 * i + 3].numeric) end = ClampToInt64(table[2 * i + 3].value);
    // Clamped into the data before adding, so that hostile offsets cannot overflow.
    const int64_t from = std::clamp<int64_t>(ClampToInt64(offset.value), -dataLength, dataLength);
    const int64_t to = std::clamp<int64_t>(end, -dataLength, dataLength);
    start = std::clamp<int64_t>(first + from, 0, dataLength);
    stop = std::clamp<int64_t>(first + to, start, dataLength);
    return true;
}

}  // namespace

bool IsObjectStream(const TPDFObject* value) {
    const auto* stream = PDFCast<TPDFStream>(value);
    if (stream == nullptr || stream->Dictionary() == nullptr) return false;
    const TPDFDictionary& dictionary = *stream->Dictionary();
    const auto* type = PDFCast<TPDFName>(dictionary.GetValue("Type", false));
    if (type != nullptr && type->Value() == "ObjStm") return true;
    // A damaged /Type on a stream laid out as one: the entries naming it are believed.
    return PDFCast<TPDFNumeric>(dictionary.GetValue("N", false)) != nullptr &&
           PDFCast<TPDFNumeric>(dictionary.GetValue("First", false)) != nullptr;
}

std::string NullObjectText(int32_t objectNumber, int32_t generation) {
    return std::to_string(objectNumber) + " " + std::to_string(generation) + " obj\rnull\rendobj";
}

TPDFObjectStream::TPDFObjectStream(std::string decodedData, int32_t first, int32_t count)
    : decoded_(std::move(decodedData)), first_(first), count_(count) {
    hasTable_ = ParseOffsetTable(decoded_, first_, table_);
}

std::unique_ptr<TPDFObjectStream> TPDFObjectStream::FromStream(const TPDFStream* stream) {
    if (!IsObjectStream(stream)) return nullptr;
    const TPDFDictionary& dictionary = *stream->Dictionary();
    return std::make_unique<TPDFObjectStream>(stream->Decode(), NumberEntry(dictionary, "First"),
                                              NumberEntry(dictionary, "N"));
}

bool TPDFObjectStream::ObjectBytes(int32_t objectNumber, int32_t index, std::string& bytes) const {
    int64_t start = 0;
    int64_t stop = 0;
    if (!hasTable_ || !LocateObject(table_, first_, count_, static_cast<int64_t>(decoded_.size()),
                                    objectNumber, index, start, stop)) {
        return false;
    }
    bytes = decoded_.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start));
    return true;
}

std::string TPDFObjectStream::ObjectText(int32_t objectNumber, int32_t generation,
                                         int32_t index) const {
    std::string bytes;
    if (!ObjectBytes(objectNumber, index, bytes)) return NullObjectText(objectNumber, generation);
    return std::to_string(objectNumber) + " " + std::to_string(generation) + " obj\r" + bytes;
}

TPDFObject* TPDFObjectStream::ParseObject(TPDFStructure& pool, int32_t objectNumber,
                                          int32_t index) const {
    std::string bytes;
    if (!ObjectBytes(objectNumber, index, bytes)) return nullptr;
    return pool.ParseText(bytes);
}

std::string ObjectStreamBytes(const std::string& decodedData, int32_t first, int32_t count,
                              int32_t objectNumber, int32_t index) {
    if (first <= 0 || count <= 0 || index < 0 || index >= count) return {};
    std::vector<TPDFObjectStream::Member> table;
    int64_t start = 0;
    int64_t stop = 0;
    if (!ParseOffsetTable(decodedData, first, table) ||
        !LocateObject(table, first, count, static_cast<int64_t>(decodedData.size()), objectNumber,
                      index, start, stop)) {
        return {};
    }
    return decodedData.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start));
}

std::string ObjectStreamBytes(const TPDFStream* decodedStream, int32_t objectNumber,
                              int32_t index) {
    if (!IsObjectStream(decodedStream)) return {};
    const TPDFDictionary& dictionary = *decodedStream->Dictionary();
    return ObjectStreamBytes(decodedStream->RawData(), NumberEntry(dictionary, "First"),
                             NumberEntry(dictionary, "N"), objectNumber, index);
}

}  // namespace tallowin
