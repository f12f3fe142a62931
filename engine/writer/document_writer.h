// Saving a document as a complete new file: a header, every indirect object as an ordinary
// object (object streams are unpacked), one classic cross-reference table and a trailer.
// An encrypted document stays encrypted under its own key.
#pragma once

#include <string>

namespace tallowin {

class TPDFByteStream;
class TPDFDocument;

// Writes the document to the stream; false when anything could not be written (a failed
// write, offsets beyond the table's ten digits). Throws only when memory runs out.
bool WriteDocument(TPDFDocument& document, TPDFByteStream& target);
// Writes to a temporary file beside the path and renames it over the path when complete;
// false, or an exception when memory runs out, leaves an existing file at the path as it was.
bool SaveDocumentToFile(TPDFDocument& document, const std::u16string& path);

}  // namespace tallowin
