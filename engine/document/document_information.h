// Document information operations that TPDFDocument does not declare itself.
#pragma once

#include <string>

#include "engine/document/xmp_metadata.h"

namespace tallowin {

class TPDFDocument;

// The values of the information dictionary that a new XMP packet starts with; none when the
// document has no /Info.
TXmpNewPacketValues InfoValuesForNewPacket(TPDFDocument& document);

// Stores the bytes as the /Info entry: an existing string (direct or indirect) takes them in
// place, keeping its form and object; a stream entry is emptied and replaced by a new
// literal string, as is anything else.
void SetInfoEntry(TPDFDocument& document, const std::string& key, const std::string& bytes);

// Writes the XMP packet into the /Metadata stream. A document whose packet yields no text
// keeps its stream as it is.
void SyncMetadata(TPDFDocument& document);

}  // namespace tallowin
