// The parts of Flate and the predictors that read PDF values, kept apart so that the
// byte-level decoders link without the object model.
#include "engine/filters/flate.h"
#include "engine/filters/predictor.h"
#include "engine/objects/object.h"

namespace tallowin {

TPredictorParams ReadPredictorParams(const TPDFDictionary* parameters) {
    TPredictorParams params;
    if (parameters == nullptr) return params;
    params.Predictor = parameters->GetInteger("Predictor", params.Predictor);
    params.Colors = parameters->GetInteger("Colors", params.Colors);
    params.BitsPerComponent = parameters->GetInteger("BitsPerComponent", params.BitsPerComponent);
    params.Columns = parameters->GetInteger("Columns", params.Columns);
    params.EarlyChange = parameters->GetInteger("EarlyChange", params.EarlyChange);
    return params;
}

std::string ApplyPredictor(const std::string& bytes, const TPDFDictionary* parameters) {
    return ApplyPredictor(bytes, parameters, kMaxDecodedStreamSize);
}

std::string ApplyPredictor(const std::string& bytes, const TPDFDictionary* parameters,
                           std::size_t limit) {
    return UndoPredictor(InflateBytes(bytes, limit), ReadPredictorParams(parameters), limit);
}

}  // namespace tallowin
