"""A check of the metadata clauses of an archival file, written from the rules of the standard
and read through pikepdf and the standard library's XML parser, not through tallowin:

- the packet names the part (pdfaid:part, pdfaid:conformance);
- every information entry with an XMP equivalent says the same there (dates as the same
  instant; /Trapped from part 2 on);
- a property of a schema that is not predefined for the part (the XMP schemas of 2004 for
  part 1, of 2005 for parts 2 and 3) is described in pdfaExtension:schemas, each description
  with its required fields under the fixed prefixes;
- a predefined schema is used only with the properties it defines;
- part 1: the metadata stream is not filtered; parts 1 to 3: the packet header has neither
  bytes nor encoding.

problems(path) gives a list of sentences, empty when every clause holds."""

import datetime
import re
import xml.etree.ElementTree as ET

import pikepdf

RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
XML_NS = "http://www.w3.org/XML/1998/namespace"
DC = "http://purl.org/dc/elements/1.1/"
XMP = "http://ns.adobe.com/xap/1.0/"
PDF = "http://ns.adobe.com/pdf/1.3/"
PDFAID = "http://www.aiim.org/pdfa/ns/id/"
EXT = "http://www.aiim.org/pdfa/ns/extension/"
SCHEMA = "http://www.aiim.org/pdfa/ns/schema#"
PROPERTY = "http://www.aiim.org/pdfa/ns/property#"

# The predefined schemas and the names their properties have (the XMP standard of 2004 and
# 2005, and the PDF/A identification and extension schemas). None: any name.
SCHEMAS_2004 = {
    DC: {"contributor", "coverage", "creator", "date", "description", "format", "identifier",
         "language", "publisher", "relation", "rights", "source", "subject", "title", "type"},
    XMP: {"Advisory", "BaseURL", "CreateDate", "CreatorTool", "Identifier", "MetadataDate",
          "ModifyDate", "Nickname", "Thumbnails"},
    "http://ns.adobe.com/xap/1.0/rights/": {"Certificate", "Marked", "Owner", "UsageTerms",
                                            "WebStatement"},
    "http://ns.adobe.com/xap/1.0/mm/": {"DerivedFrom", "DocumentID", "History", "ManagedFrom",
                                        "Manager", "ManageTo", "ManageUI", "ManagerVariant",
                                        "RenditionClass", "RenditionParams", "VersionID",
                                        "Versions", "LastURL", "RenditionOf", "SaveID"},
    "http://ns.adobe.com/xap/1.0/bj/": {"JobRef"},
    "http://ns.adobe.com/xap/1.0/t/pg/": {"MaxPageSize", "NPages"},
    PDF: {"Keywords", "PDFVersion", "Producer", "Trapped"},
    "http://ns.adobe.com/photoshop/1.0/": {
        "AuthorsPosition", "CaptionWriter", "Category", "City", "Country", "Credit",
        "DateCreated", "Headline", "Instructions", "Source", "State",
        "SupplementalCategories", "TransmissionReference", "Urgency"},
    "http://ns.adobe.com/camera-raw-settings/1.0/": None,
    "http://ns.adobe.com/tiff/1.0/": None,
    "http://ns.adobe.com/exif/1.0/": None,
    PDFAID: {"part", "conformance", "amd"},
    EXT: {"schemas"},
}
SCHEMAS_2005 = dict(SCHEMAS_2004)
SCHEMAS_2005.update({
    XMP: SCHEMAS_2004[XMP] | {"Label", "Rating"},
    "http://ns.adobe.com/xap/1.0/mm/": SCHEMAS_2004["http://ns.adobe.com/xap/1.0/mm/"]
    | {"InstanceID"},
    "http://ns.adobe.com/xap/1.0/t/pg/": {"MaxPageSize", "NPages", "Fonts", "Colorants",
                                          "PlateNames"},
    "http://ns.adobe.com/photoshop/1.0/": SCHEMAS_2004["http://ns.adobe.com/photoshop/1.0/"]
    | {"ColorMode", "ICCProfile", "History"},
    "http://ns.adobe.com/exif/1.0/aux/": None,
    "http://ns.adobe.com/xmp/1.0/DynamicMedia/": None,
})

RIGHTS = "http://ns.adobe.com/xap/1.0/rights/"
MM = "http://ns.adobe.com/xap/1.0/mm/"
PHOTOSHOP = "http://ns.adobe.com/photoshop/1.0/"
TPG = "http://ns.adobe.com/xap/1.0/t/pg/"

# The value types of predefined properties that are no plain text: a simple type's values
# must read as one, an array type needs its rdf array, a structure its fields.
TYPES = {
    (DC, "contributor"): "Bag", (DC, "creator"): "Seq", (DC, "date"): "Seq",
    (DC, "description"): "Alt", (DC, "language"): "Bag", (DC, "publisher"): "Bag",
    (DC, "relation"): "Bag", (DC, "rights"): "Alt", (DC, "subject"): "Bag",
    (DC, "title"): "Alt", (DC, "type"): "Bag",
    (XMP, "Advisory"): "Bag", (XMP, "Identifier"): "Bag", (XMP, "Thumbnails"): "Alt",
    (XMP, "CreateDate"): "Date", (XMP, "ModifyDate"): "Date", (XMP, "MetadataDate"): "Date",
    (XMP, "Rating"): "Integer",
    (RIGHTS, "Marked"): "Boolean", (RIGHTS, "Owner"): "Bag", (RIGHTS, "UsageTerms"): "Alt",
    (MM, "DerivedFrom"): "Structure", (MM, "ManagedFrom"): "Structure",
    (MM, "RenditionOf"): "Structure", (MM, "History"): "Seq", (MM, "Versions"): "Seq",
    (MM, "SaveID"): "Integer",
    (TPG, "NPages"): "Integer", (TPG, "MaxPageSize"): "Structure",
    (PHOTOSHOP, "DateCreated"): "Date", (PHOTOSHOP, "Urgency"): "Integer",
    (PHOTOSHOP, "SupplementalCategories"): "Bag",
}


def type_problem(kind, value):
    """Why a value (text, or the property's element) is no value of the type; None if it is."""
    if kind in ("Bag", "Seq", "Alt", "Structure"):
        if isinstance(value, str) or (len(value) == 0 and
                                      value.get("{%s}parseType" % RDF) != "Resource"):
            return f"is text, not {'a structure' if kind == 'Structure' else 'an rdf:' + kind}"
        if kind != "Structure" and value[0].tag != "{%s}%s" % (RDF, kind):
            return f"is no rdf:{kind}"
        return None
    text = value if isinstance(value, str) else (value.text or "")
    if kind == "Boolean" and text not in ("True", "False"):
        return f"{text!r} is no Boolean"
    if kind == "Integer" and not re.fullmatch(r"[+-]?\d+", text):
        return f"{text!r} is no Integer"
    if kind == "Date" and xmp_date(text) is None:
        return f"{text!r} is no Date"
    return None


# /Info entry -> (namespace, name) of its XMP equivalent.
PAIRS = {
    "/Title": (DC, "title"), "/Author": (DC, "creator"), "/Subject": (DC, "description"),
    "/Keywords": (PDF, "Keywords"), "/Creator": (XMP, "CreatorTool"),
    "/Producer": (PDF, "Producer"), "/CreationDate": (XMP, "CreateDate"),
    "/ModDate": (XMP, "ModifyDate"), "/Trapped": (PDF, "Trapped"),
}


def _split(tag):
    uri, _, local = tag[1:].partition("}")
    return uri, local


def pdf_date(text):
    m = re.match(r"D:(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?([Z+-])?(\d{2})?'?(\d{2})?",
                 text)
    if not m:
        return None
    y, mo, d, h, mi, s = (int(g) if g else dflt for g, dflt in
                          zip(m.groups()[:6], (0, 1, 1, 0, 0, 0)))
    zone = datetime.timezone.utc
    if m.group(7) in "+-" and m.group(7) and m.group(8):
        offset = datetime.timedelta(hours=int(m.group(8)), minutes=int(m.group(9) or 0))
        zone = datetime.timezone(offset if m.group(7) == "+" else -offset)
    return datetime.datetime(y, mo, d, h, mi, s, tzinfo=zone)


def xmp_date(text):
    text = text.strip().replace("Z", "+00:00")
    for fmt in ("%Y-%m-%dT%H:%M:%S.%f%z", "%Y-%m-%dT%H:%M:%S%z", "%Y-%m-%dT%H:%M%z",
                "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d", "%Y-%m", "%Y"):
        try:
            value = datetime.datetime.strptime(text, fmt)
        except ValueError:
            continue
        return value if value.tzinfo else value.replace(tzinfo=datetime.timezone.utc)
    return None


class Packet:
    """The top-level properties of a packet: (namespace, name) -> element or attribute text."""

    def __init__(self, text):
        self.text = text
        self.root = ET.fromstring(text.encode("utf-8"))
        self.properties = {}
        self.prefixes = dict(re.findall(r"xmlns:([\w.-]+)\s*=\s*[\"']([^\"']*)[\"']", text))
        descriptions = [child for rdf in self.root.iter("{%s}RDF" % RDF) for child in rdf
                        if child.tag == "{%s}Description" % RDF]
        for description in descriptions:
            for name, value in description.attrib.items():
                if name.startswith("{"):
                    uri, local = _split(name)
                    if uri not in (RDF, XML_NS):
                        self.properties[(uri, local)] = value
            for child in description:
                self.properties[_split(child.tag)] = child

    def simple(self, uri, name):
        value = self.properties.get((uri, name))
        if value is None or isinstance(value, str):
            return value
        return (value.text or "") if len(value) == 0 else None

    def items(self, uri, name):
        value = self.properties.get((uri, name))
        if value is None:
            return None
        if isinstance(value, str):
            return [value]
        if len(value) == 0:
            return [value.text or ""]
        return [li.text or "" for li in value[0] if li.tag == "{%s}li" % RDF]

    def default_language(self, uri, name):
        value = self.properties.get((uri, name))
        if value is None or isinstance(value, str) or len(value) == 0:
            return None if value is None else (value if isinstance(value, str) else value.text)
        for li in value[0]:
            if li.get("{%s}lang" % XML_NS) == "x-default":
                return li.text or ""
        return None

    def schema_descriptions(self):
        """namespaceURI -> (set of property names, list of missing field sentences)."""
        described = {}
        container = self.properties.get((EXT, "schemas"))
        if container is None or isinstance(container, str):
            return described
        for schema in container.iter("{%s}li" % RDF):
            if schema.find("{%s}namespaceURI" % SCHEMA) is None:
                continue
            missing = [f"pdfaSchema:{field}" for field in ("schema", "namespaceURI", "prefix",
                                                           "property")
                       if schema.find("{%s}%s" % (SCHEMA, field)) is None]
            names = set()
            for prop in schema.iter("{%s}li" % RDF):
                if prop.find("{%s}name" % PROPERTY) is None:
                    continue
                names.add(prop.find("{%s}name" % PROPERTY).text)
                missing += [f"pdfaProperty:{field}" for field in ("valueType", "category",
                                                                  "description")
                            if prop.find("{%s}%s" % (PROPERTY, field)) is None]
            seq = schema.find("{%s}property/{%s}Seq" % (SCHEMA, RDF))
            if schema.find("{%s}property" % SCHEMA) is not None and seq is None:
                missing.append("pdfaSchema:property as a Seq")
            described[schema.find("{%s}namespaceURI" % SCHEMA).text] = (names, missing)
        return described


def packet_of(pdf):
    stream = pdf.Root.get("/Metadata")
    if stream is None:
        return None, None
    return stream, stream.read_bytes().decode("utf-8")


def info_text(value):
    return str(value)


def problems(path, other_namespaces=()):
    """The clauses the file breaks; empty when it keeps every one. other_namespaces: those
    of packets elsewhere in the file (pages, images) that the document's packet describes."""
    found = []
    with pikepdf.open(path) as pdf:
        stream, text = packet_of(pdf)
        if text is None:
            return ["no XMP packet: no PDF/A identification"]
        packet = Packet(text)
        part = packet.simple(PDFAID, "part")
        if part is None or packet.simple(PDFAID, "conformance") is None and part in "123":
            found.append("no pdfaid:part and pdfaid:conformance")
            return found
        part = int(part)
        header = re.match(r"\s*<\?xpacket begin=[^?]*\?>", text)
        if header and re.search(r"\b(bytes|encoding)\s*=", header.group(0)) and part <= 3:
            found.append("the xpacket header has bytes or encoding")
        if part == 1 and stream.get("/Filter") is not None:
            found.append("the metadata stream is filtered")
        info = pdf.trailer.get("/Info")
        for key, (uri, name) in PAIRS.items():
            if info is None or key not in info:
                continue
            if key == "/Trapped" and part == 1:
                continue
            value = info_text(info[key])
            if key == "/Trapped":
                value = value.lstrip("/")
            if name in ("title", "description"):
                xmp = packet.default_language(uri, name)
            elif name == "creator":
                items = packet.items(uri, name)
                xmp = None if items is None else "; ".join(items)
            else:
                xmp = packet.simple(uri, name)
            if xmp is None:
                found.append(f"{key} has no XMP equivalent")
            elif key in ("/CreationDate", "/ModDate"):
                if pdf_date(value) is None or pdf_date(value) != xmp_date(xmp):
                    found.append(f"{key} {value} and its XMP date {xmp} differ")
            elif xmp != value:
                found.append(f"{key} {value!r} and its XMP equivalent {xmp!r} differ")
        if part <= 3:
            schemas = SCHEMAS_2004 if part == 1 else SCHEMAS_2005
            described = packet.schema_descriptions()
            for uri, (names, missing) in described.items():
                for field in missing:
                    found.append(f"the description of {uri} lacks {field}")
            if described:
                for prefix, uri in (("pdfaExtension", EXT), ("pdfaSchema", SCHEMA),
                                    ("pdfaProperty", PROPERTY)):
                    if packet.prefixes.get(prefix) != uri:
                        found.append(f"{uri} is not declared with the prefix {prefix}")
            for (uri, name) in packet.properties:
                if uri in schemas:
                    if schemas[uri] is not None and name not in schemas[uri]:
                        found.append(f"{name} is no property of the predefined schema {uri}")
                    continue
                if name not in described.get(uri, (set(), []))[0]:
                    found.append(f"{{{uri}}}{name} has no extension schema")
            for uri in other_namespaces:
                if uri not in schemas and uri not in described:
                    found.append(f"{uri}, used elsewhere in the file, has no extension schema")
            for key, value in packet.properties.items():
                kind = TYPES.get(key)
                why = type_problem(kind, value) if kind else None
                if why:
                    found.append(f"{{{key[0]}}}{key[1]} {why}")
    return found
