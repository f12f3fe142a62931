"""Show and edit the document information of PDF files.

    >>> import tallowin
    >>> facts = tallowin.info("report.pdf")          # what `tallowin-cli info --json` gives
    >>> facts["title"], facts["pages"]
    >>> tallowin.set("report.pdf", title="Annual report", author="Records Office")
    >>> tallowin.strip("draft.pdf", out="public.pdf")  # no information entries, no XMP

A source is a path (str, bytes, os.PathLike) or the file's bytes (bytes, bytearray,
memoryview, or a binary file object, read whole), so files from object stores need no
temporary file. bytes are the file's contents when they hold a NUL byte, are 4096 bytes or
longer, or show "%PDF-" in their first 1024 bytes; other bytes are a path.

Failures raise tallowin.Error (with ``path`` and ``reason``): NotAPdfError, PasswordError,
OtherSecurityHandlerError, SaveError, and MissingFileError, FolderError,
UnreadableFileError (which are FileNotFoundError, IsADirectoryError and PermissionError as
well). Bad arguments raise TypeError or ValueError. Nothing is printed.

The engine works with the interpreter lock released and every call has its own engine
instances, so threads scale over files. tallowin.dask maps these functions over Dask bags.
"""

import json as _json
import os as _os
import warnings as _warnings

from . import _core
from ._errors import (
    Error,
    FolderError,
    MetadataWarning,
    MissingFileError,
    NotAPdfError,
    OtherSecurityHandlerError,
    PasswordError,
    SaveError,
    UnreadableFileError,
)
from ._keys import KEY_NAMES
from ._sources import password_bytes, path_bytes, source_of, text_bytes

__all__ = [
    "info",
    "keys",
    "revisions",
    "revert",
    "set",
    "strip",
    "STRING_FIELDS",
    "HIDDEN_KINDS",
    "KEY_NAMES",
    "Error",
    "NotAPdfError",
    "PasswordError",
    "OtherSecurityHandlerError",
    "SaveError",
    "MissingFileError",
    "FolderError",
    "UnreadableFileError",
    "MetadataWarning",
]

#: The version of the package and of the engine it was built with.
__version__ = _core.__version__

#: The strings set() takes as keywords, in the order they are set.
STRING_FIELDS = tuple(_core.string_fields())

#: The kinds of hidden metadata info(hidden=True) lists and strip(hidden=True) removes.
HIDDEN_KINDS = tuple(_core.hidden_kinds())

_PASSWORD_REASONS = {True: "wrong password", False: "password required"}


def _raise(failure, reason, path, password):
    shown = None if path is None else _os.fsdecode(path)
    if failure == "password":
        raise PasswordError(shown, _PASSWORD_REASONS[bool(password)])
    if failure == "other_security_handler":
        raise OtherSecurityHandlerError(shown, reason)
    if failure == "not_found":
        raise MissingFileError(shown, "file not found")
    if failure == "folder":
        raise FolderError(shown, "is a folder, not a file")
    if failure == "cannot_read":
        raise UnreadableFileError(shown, f"cannot be read: {reason}")
    raise NotAPdfError(shown, "not a PDF file or damaged beyond repair")


def _revision_number(name, value):
    """A revision number as given: an int from 1 on (None: not given)."""
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int")
    if value < 1:
        raise ValueError(f"{name} must be a revision number from 1 on, not {value}")
    return value


def info(source, password=None, all=False, revision=None, hidden=False):
    """The facts of one PDF file as a dict: the members of ``tallowin-cli info --json``
    (file, title, subject, author, keywords, creator, producer, version, created, modified,
    created_text, modified_text, file_size, file_size_text, pages, page_width, page_height,
    paper_size, encrypted, encryption_code, encryption, page_layout, page_layout_text,
    page_mode, page_mode_text, viewer_preferences, repairs, signatures, certified,
    conformance), with the same values. ``conformance`` lists the standards the file claims
    (``["PDF/A-2B", "PDF/UA-1"]``), empty when none.

    ``file`` is the path as given (str, as os.fsdecode gives it), None for bytes. A file name
    that is not UTF-8 also has ``file_bytes``, as in the JSON lines. When the whole document
    could not be loaded, page size and display settings are defaults and a MetadataWarning
    says so.

    ``all=True`` adds the members of ``tallowin-cli info --json --all``: ``info`` (every
    information entry, custom keys too: key to text, or ``{"type": ..., "value": ...}`` for
    a value that is no text string), ``xmp`` (every XMP property by path: text, a list for
    Bag and Seq, a dict of language to text for alternatives; structures' fields by path such
    as ``xmpMM:History[1]/stEvt:action``), ``xmp_ns`` (prefix to namespace URI for the
    prefixes that are no common schema's) and ``xmp_unreadable``. ``set(path, info=...,
    xmp=..., xmp_ns=...)`` with these values changes nothing.

    ``revision=N`` gives the facts of the file as it was at revision N (1 is the original
    file; revisions() lists them), read as if the file ended where that revision ends. A
    number beyond the file's last revision raises ValueError.

    ``hidden=True`` adds ``hidden``, the list of ``tallowin-cli info --json --hidden``: every
    place where metadata is kept outside the information dictionary and the document's XMP,
    as dicts of ``kind`` (one of HIDDEN_KINDS), ``where`` and ``what`` (an excerpt); None
    when the whole document cannot be loaded (the MetadataWarning above says so).
    """
    number = _revision_number("revision", revision)
    path, data = source_of(source)
    secret = password_bytes(password)
    failure, reason, facts, partial = _core.info(
        path or b"", data, secret, bool(all), number or 0, bool(hidden)
    )
    if failure == "no_revision":
        shown = "source" if path is None else _os.fsdecode(path)
        raise ValueError(f"{shown}: no revision {number} (it has {reason})")
    if failure:
        _raise(failure, reason, path, secret)
    facts["file"] = None if path is None else _os.fsdecode(path)
    if partial:
        _warnings.warn(
            MetadataWarning(
                f"{facts['file'] or 'source'}: the whole document could not be loaded; page "
                "size and display settings are the defaults"
            ),
            stacklevel=2,
        )
    return facts


def keys(source, password=None):
    """The 44 information keys of a quick open of one PDF file, as a dict from name
    (KEY_NAMES, in key order) to text, as ``tallowin-cli keys`` prints them by number.
    ``full_path`` is None for bytes."""
    path, data = source_of(source)
    secret = password_bytes(password)
    failure, reason, texts, incomplete = _core.keys(path or b"", data, secret)
    if failure:
        _raise(failure, reason, path, secret)
    result = dict(zip(KEY_NAMES, texts))
    if path is None:
        result["full_path"] = None
    if incomplete:
        _warnings.warn(MetadataWarning("some facts could not be read"), stacklevel=2)
    return result


def revisions(source, password=None):
    """The revisions of one PDF file as ``tallowin-cli revisions --json`` gives them: a dict
    with ``file``, ``revisions`` (oldest first, each with number, end, size, xref,
    incomplete, added, changed, freed, changes, signatures, mod_date and producer) and
    ``damage`` (where a damaged chain of cross-reference sections breaks; [] when sound)."""
    path, data = source_of(source)
    secret = password_bytes(password)
    failure, reason, listed = _core.revisions(path or b"", data, secret)
    if failure:
        _raise(failure, reason, path, secret)
    listed["file"] = None if path is None else _os.fsdecode(path)
    return listed


def revert(path, to=None, out=None, force=False, password=None):
    """Takes appended updates back: keeps revisions 1 to ``to`` (default: all but the last)
    and cuts the file there, as ``tallowin-cli revert``; with ``out`` the kept bytes go to
    that file and ``path`` stays as it is. Returns the number of revisions kept.

    Raises ValueError for a ``to`` beyond the last revision, and SaveError when the file has
    one revision, its chain is damaged, reverting would remove a signature (unless
    ``force``), it is read-only (unless ``force``) or writing fails."""
    number = _revision_number("to", to)
    name, target = _edit_paths(path, out)
    secret = password_bytes(password)
    failure, reason, outcome, message, kept, count, end = _core.revert(
        name, -1 if number is None else number, target, secret, bool(force)
    )
    if failure:
        _raise(failure, reason, name, secret)
    if outcome == "no_revision":
        raise ValueError(f"{_os.fsdecode(name)}: {message}")
    if outcome:
        raise SaveError(_os.fsdecode(name), message)
    return kept


def _edit_paths(path, out):
    name = path_bytes(path)
    target = b"" if out is None else path_bytes(out, "out")
    return name, target


def _finish_edit(result, name, target, password):
    failure, reason, save_failed, save_reason, xmp_kept, note, invalid = result
    if failure:
        _raise(failure, reason, name, password)
    if invalid:
        raise ValueError(f"{_os.fsdecode(name)}: {save_reason}")
    if save_failed:
        raise SaveError(_os.fsdecode(target or name), f"cannot save: {save_reason}")
    if note:
        _warnings.warn(MetadataWarning(f"{_os.fsdecode(name)}: {note}"), stacklevel=3)
    if xmp_kept:
        _warnings.warn(
            MetadataWarning(
                f"{_os.fsdecode(name)}: the XMP metadata could not be read and was left "
                "unchanged"
            ),
            stacklevel=3,
        )


_FIELD_KEYWORDS = (
    "info", "remove_info", "created", "modified", "trapped", "xmp", "add_xmp", "remove_xmp",
    "xmp_ns",
)


def _date_text(name, value):
    """A date keyword as text: a datetime or date object in ISO 8601, or the str given."""
    if hasattr(value, "isoformat"):
        return value.isoformat()
    if not isinstance(value, str):
        raise TypeError(f"{name} must be str, datetime.datetime or datetime.date")
    return value


def _field_edits(strings, fields):
    """The JSON object of the edits, with the members 'set --from-json' reads: the strings,
    the information entries and the XMP properties that name one pair are one field, as in a
    line of ``tallowin-cli info --json --all``."""
    edits = {name: strings[name] for name in STRING_FIELDS if strings.get(name) is not None}
    info = {}
    if fields.get("info") is not None:
        if not isinstance(fields["info"], dict):
            raise TypeError("info must be a dict of key to str (None removes)")
        info.update(fields["info"])
    for keyword, key in (("created", "CreationDate"), ("modified", "ModDate")):
        if fields.get(keyword) is not None:
            info[key] = _date_text(keyword, fields[keyword])
    if fields.get("trapped") is not None:
        trapped = fields["trapped"]
        info["Trapped"] = ("True" if trapped else "False") if isinstance(trapped, bool) else trapped
    edits["info"] = info
    for keyword, kind in (("remove_info", list), ("xmp", dict), ("add_xmp", dict),
                          ("remove_xmp", list), ("xmp_ns", dict)):
        value = fields.get(keyword)
        if value is None:
            continue
        if isinstance(value, (str, bytes)) or not isinstance(value, (list, tuple, dict)):
            raise TypeError(f"{keyword} must be a {kind.__name__}")
        edits[keyword] = list(value) if kind is list else dict(value)
    try:
        return _json.dumps(edits, ensure_ascii=False).encode("utf-8", "surrogatepass")
    except TypeError as error:
        raise TypeError(f"set(): {error}") from None


def set(path, out=None, password=None, *, incremental=False, break_signatures=False,
        force=False, **fields):
    """Sets document information fields of one PDF file and saves it with a fresh
    modification date, as ``tallowin-cli set`` does: in place, or to ``out`` (the file stays
    as it was).

    The six strings are keywords: title, subject, author, keywords, creator, producer (str;
    an empty text empties the string; None or leaving one out keeps its value). Every other
    field, as ``tallowin-cli set`` takes it:

    - ``info={"Key": "text", "Old": None}``: any information entry (a PDF name as key); None
      removes it. ``remove_info=["Key"]`` removes too.
    - ``created=``, ``modified=``: a date as ISO 8601 text (``"2024-05-01T10:30:00+02:00"``),
      a PDF date (``"D:20240501103000+02'00'"``) or a datetime/date object; written as a PDF
      date to /CreationDate or /ModDate and in ISO 8601 to xmp:CreateDate or xmp:ModifyDate.
    - ``trapped=``: "True", "False", "Unknown" (or a bool), /Trapped's name and pdf:Trapped.
    - ``xmp={"dc:rights": "text", "dc:subject": ["a", "b"], "dc:title": {"de": "Titel"},
      "dc:source": None}``: any XMP property by prefix:Name; text for a simple value, a list
      for a Bag or Seq, a dict of language to text for alternatives (only those languages
      change); None removes. Common schemas go by prefix (dc, xmp, pdf, xmpRights, xmpMM,
      photoshop; pdfaid is read-only); others need ``xmp_ns={"prefix": "URI"}``.
    - ``add_xmp={"dc:subject": ["c"]}`` appends to a list; ``remove_xmp=["dc:rights"]``.

    An information entry and its XMP property (Title dc:title, Author dc:creator, Subject
    dc:description, Keywords pdf:Keywords, Creator xmp:CreatorTool, Producer pdf:Producer,
    CreationDate xmp:CreateDate, ModDate xmp:ModifyDate, Trapped pdf:Trapped) are written
    together whichever is named, and removed together. Given together, as in a line of
    ``info(all=True)`` fed back, the string, the entry and the property of one pair are one
    field: the one that differs from the others, or from what the file holds, is the edit;
    two that differ and both change the file's value raise ValueError naming both (dates are
    compared as instants). An edit that finds its value already
    there changes nothing; when nothing changes a file saved in place is not written at all.
    Bad input (a key that is no PDF name, a date that does not parse or is out of range, an
    unknown prefix, a text longer than 32767 bytes, a read-only property, items added to a
    property that is no list) raises ValueError and nothing is written.

    The file is written beside its target and put in its place only when complete, so a
    failure leaves every file as it was. An encrypted file stays encrypted.

    A signed file is saved by appending the change, so every signature stays valid;
    ``incremental=True`` appends for any file (the earlier values stay in the earlier
    revision), ``break_signatures=True`` writes a signed file anew. A certified file (no level allows a
    change of the information), or one without write permission, raises SaveError unless
    ``force=True``.
    """
    unknown = sorted(
        name for name in fields if name not in STRING_FIELDS and name not in _FIELD_KEYWORDS
    )
    if unknown:
        raise TypeError(f"set() got an unexpected keyword argument '{unknown[0]}'")
    values = [
        None if fields.get(name) is None else text_bytes(name, fields[name])
        for name in STRING_FIELDS
    ]
    name, target = _edit_paths(path, out)
    secret = password_bytes(password)
    if any(fields.get(keyword) is not None for keyword in _FIELD_KEYWORDS):
        strings = {key: fields.get(key) for key in STRING_FIELDS}
        result = _core.set_fields(
            name, target, secret, _field_edits(strings, fields), bool(incremental),
            bool(break_signatures), bool(force)
        )
    else:
        result = _core.set_strings(
            name, target, secret, values, bool(incremental), bool(break_signatures),
            bool(force)
        )
    _finish_edit(result, name, target, secret)


def strip(path, out=None, password=None, *, hidden=False, keep=(), incremental=False,
          break_signatures=False, force=False):
    """Removes every information entry and the XMP metadata of one PDF file and saves it,
    as ``tallowin-cli strip`` does: in place, or to ``out``. No modification date is
    written and nothing of the old values is left in the file; encryption stays.

    A signed file raises SaveError unless ``incremental=True`` (appended: the signatures stay
    valid and the old values readable in the signed revision) or ``break_signatures=True``
    (written anew: the signatures are no longer valid).

    ``hidden=True`` also removes the metadata kept elsewhere (what ``info(path, hidden=True)``
    lists), as ``tallowin-cli strip --hidden`` does, except the kinds named in ``keep`` (a
    list of names, or one string of names separated by commas; revisions and unreferenced
    cannot be kept). It returns a dict: ``kept``, what could not be removed (also given as a
    MetadataWarning each), and ``id_first_part_kept``, true when the file's encryption key is
    made from the first /ID string, which therefore stays. Without ``hidden`` it returns
    None."""
    name, target = _edit_paths(path, out)
    secret = password_bytes(password)
    if hidden:
        kinds = keep.split(",") if isinstance(keep, str) else list(keep)
        if not all(isinstance(kind, str) for kind in kinds):
            raise TypeError("keep takes kind names (str)")
        edit, kept, id_kept = _core.strip_hidden(
            name, target, secret, [kind for kind in kinds if kind], bool(incremental),
            bool(break_signatures), bool(force)
        )
        _finish_edit(edit, name, target, secret)
        for line in kept:
            _warnings.warn(MetadataWarning(f"{_os.fsdecode(name)}: {line}"), stacklevel=2)
        return {"kept": list(kept), "id_first_part_kept": bool(id_kept)}
    elif keep:
        raise ValueError("keep needs hidden=True")
    result = _core.strip(
        name, target, secret, bool(incremental), bool(break_signatures), bool(force)
    )
    _finish_edit(result, name, target, secret)
