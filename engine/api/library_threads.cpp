/*
 * Initialises libxml2's parser, the one shared setup engine threads need first.
 */
#include "engine/api/library_threads.h"

#include <libxml/parser.h>

namespace tallowin {

void PrepareEngineForThreads() {
    xmlInitParser();
}

}  // namespace tallowin
