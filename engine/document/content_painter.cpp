/*
 * Decodes the selected page's content stream on demand by running its filter chain.
 */
#include "engine/document/content_painter.h"

#include "engine/filters/filter_chain.h"

namespace tallowin {

std::string TPDFContentPainter::ContentText() const {
    return contentStream_ != nullptr ? RunFilterChain(*contentStream_) : std::string();
}

}  // namespace tallowin
