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
    "set",
    "strip",
    "STRING_FIELDS",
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

#: The strings set() takes as keywords, in the order they are set.
STRING_FIELDS = tuple(_core.string_fields())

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


def info(source, password=None, all=False):
    """The facts of one PDF file as a dict: the members of ``tallowin-cli info --json``
    (file, title, subject, author, keywords, creator, producer, version, created, modified,
    created_text, modified_text, file_size, file_size_text, pages, page_width, page_height,
    paper_size, encrypted, encryption_code, encryption, page_layout, page_layout_text,
    page_mode, page_mode_text, viewer_preferences, repairs), with the same values.

    ``file`` is the path as given (str, as os.fsdecode gives it), None for bytes. A file name
    that is not UTF-8 also has ``file_bytes``, as in the JSON lines. When the whole document
    could not be loaded, page size and display settings are defaults and a MetadataWarning
    says so. ``all=True`` is not available yet (NotImplementedError).
    """
    if all:
        raise NotImplementedError(
            "info(all=True) is not available: this version reads the members of "
            "'info --json' only"
        )
    path, data = source_of(source)
    secret = password_bytes(password)
    failure, reason, facts, partial = _core.info(path or b"", data, secret)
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


def _edit_paths(path, out):
    name = path_bytes(path)
    target = b"" if out is None else path_bytes(out, "out")
    return name, target


def _finish_edit(result, name, target, password):
    failure, reason, save_failed, save_reason, xmp_kept, note = result
    if failure:
        _raise(failure, reason, name, password)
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


def set(path, out=None, password=None, *, incremental=False, break_signatures=False,
        force=False, **fields):
    """Sets information strings of one PDF file and saves it with a fresh modification date,
    as ``tallowin-cli set`` does: in place, or to ``out`` (the file stays as it was).

    The strings are keywords: title, subject, author, keywords, creator, producer (str; an
    empty text empties the string; None or leaving one out keeps its value). The file is
    written beside its target and put in its place only when complete, so a failure leaves
    every file as it was. An encrypted file stays encrypted.

    A signed file is saved by appending the change, so every signature stays valid;
    ``incremental=True`` appends for any file (the earlier values stay in the earlier
    revision), ``break_signatures=True`` writes a signed file anew. A file certified with no
    changes allowed, or without write permission, raises SaveError unless ``force=True``.
    """
    unknown = sorted(name for name in fields if name not in STRING_FIELDS)
    if unknown:
        raise TypeError(f"set() got an unexpected keyword argument '{unknown[0]}'")
    values = [
        None if fields.get(name) is None else text_bytes(name, fields[name])
        for name in STRING_FIELDS
    ]
    name, target = _edit_paths(path, out)
    secret = password_bytes(password)
    result = _core.set_strings(
        name, target, secret, values, bool(incremental), bool(break_signatures), bool(force)
    )
    _finish_edit(result, name, target, secret)


def strip(path, out=None, password=None, *, incremental=False, break_signatures=False,
          force=False):
    """Removes every information entry and the XMP metadata of one PDF file and saves it,
    as ``tallowin-cli strip`` does: in place, or to ``out``. No modification date is
    written and nothing of the old values is left in the file; encryption stays.

    A signed file raises SaveError unless ``incremental=True`` (appended: the signatures stay
    valid and the old values readable in the signed revision) or ``break_signatures=True``
    (written anew: the signatures are no longer valid)."""
    name, target = _edit_paths(path, out)
    secret = password_bytes(password)
    result = _core.strip(
        name, target, secret, bool(incremental), bool(break_signatures), bool(force)
    )
    _finish_edit(result, name, target, secret)
