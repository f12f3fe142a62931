/*
 * Turns an XMP packet into a line listing through an independent reader. The packet is written to
 * a scratch file, and an embedded python3 script parses it with ElementTree. The script prints one
 * line per property of each rdf:Description, and the captured output is returned as the listing.
 */
#include "document/xmp_peer.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tallowin::testing {

namespace {

// Only the first child of a property element is looked at, and only its first rdf:li. For an
// rdf:Alt under Description 0 whose first li is 'Report' with xml:lang x-default, short() gives
// 'rdf:Alt' and the [4:] slice keeps 'Alt', so the line is '0 dc:title Alt Report [x-default]'.
// Parse failures print ERROR and still exit 0, and i counts Descriptions within each rdf:RDF.
constexpr const char* kListingScript = R"PY(
import sys, xml.etree.ElementTree as ET
names = {
    'http://www.w3.org/1999/02/22-rdf-syntax-ns#': 'rdf:',
    'http://purl.org/dc/elements/1.1/': 'dc:',
    'http://ns.adobe.com/xap/1.0/': 'xmp:',
    'http://ns.adobe.com/pdf/1.3/': 'pdf:',
    'http://ns.adobe.com/xap/1.0/mm/': 'xmpMM:',
    'http://www.w3.org/XML/1998/namespace': 'xml:',
}
def short(tag):
    if tag.startswith('{'):
        uri, local = tag[1:].split('}', 1)
        return names.get(uri, '{' + uri + '}') + local
    return tag
try:
    root = ET.fromstring(open(sys.argv[1], 'rb').read())
except Exception as error:
    print('ERROR', error); sys.exit(0)
if root.tag != '{adobe:ns:meta/}xmpmeta':
    print('ERROR root', root.tag); sys.exit(0)
lines = []
for rdf in root.findall('{http://www.w3.org/1999/02/22-rdf-syntax-ns#}RDF'):
    for i, d in enumerate(rdf.findall('{http://www.w3.org/1999/02/22-rdf-syntax-ns#}Description')):
        for k, v in d.attrib.items():
            if short(k) == 'rdf:about' and v == '':
                continue
            lines.append('%d @%s=%s' % (i, short(k), v))
        for p in d:
            kids = list(p)
            if kids:
                li = kids[0].find('{http://www.w3.org/1999/02/22-rdf-syntax-ns#}li')
                lang = li.get('{http://www.w3.org/XML/1998/namespace}lang') if li is not None else None
                text = (li.text or '') if li is not None else ''
                lines.append('%d %s %s %s%s' % (i, short(p.tag), short(kids[0].tag)[4:], text,
                                                 ' [' + lang + ']' if lang else ''))
            else:
                lines.append('%d %s = %s' % (i, short(p.tag), p.text or ''))
sys.stdout.write('\n'.join(lines) + '\n')
)PY";

}  // namespace

std::string ElementTreeListing(const std::string& packet) {
    const ScratchFolder folder;
    const std::string path = folder.Write("packet.xml", packet).string();
    TRun run = Run({"python3", "-c", kListingScript, path});
    // A nonzero status therefore means python3 itself failed or the script raised after parsing;
    // the prefix keeps that apart from a listing.
    if (run.status != 0) return "ERROR python3: " + run.output;
    return run.output;
}

}  // namespace tallowin::testing
