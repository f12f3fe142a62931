import datetime
import os
from collections.abc import Mapping, Sequence
from typing import Any, BinaryIO, Final, Union

StrPath = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
Source = Union[StrPath, bytearray, memoryview, BinaryIO]
Password = Union[str, bytes, None]

__version__: Final[str]
STRING_FIELDS: Final[tuple[str, ...]]
HIDDEN_KINDS: Final[tuple[str, ...]]
KEY_NAMES: Final[tuple[str, ...]]

class Error(Exception):
    path: str | None
    reason: str
    def __init__(self, path: str | None, reason: str) -> None: ...

class NotAPdfError(Error): ...
class PasswordError(Error): ...

class OtherSecurityHandlerError(Error):
    handler: str
    def __init__(self, path: str | None, handler: str) -> None: ...

class SaveError(Error): ...
class MissingFileError(Error, FileNotFoundError): ...
class FolderError(Error, IsADirectoryError): ...
class UnreadableFileError(Error, PermissionError): ...
class MetadataWarning(UserWarning): ...

def info(
    source: Source,
    password: Password = None,
    all: bool = False,
    revision: int | None = None,
    hidden: bool = False,
) -> dict[str, Any]: ...
def keys(source: Source, password: Password = None) -> dict[str, str | None]: ...
def revisions(source: Source, password: Password = None) -> dict[str, Any]: ...
def revert(
    path: StrPath,
    to: int | None = None,
    out: StrPath | None = None,
    force: bool = False,
    password: Password = None,
) -> int: ...
def set(
    path: StrPath,
    out: StrPath | None = None,
    password: Password = None,
    *,
    title: str | None = None,
    subject: str | None = None,
    author: str | None = None,
    keywords: str | None = None,
    creator: str | None = None,
    producer: str | None = None,
    # Any information entry by key (a PDF name); None removes it.
    info: Mapping[str, str | None] | None = None,
    remove_info: Sequence[str] | None = None,
    # ISO 8601 or PDF date text, or a datetime/date: /CreationDate and xmp:CreateDate,
    # /ModDate and xmp:ModifyDate.
    created: str | datetime.date | None = None,
    modified: str | datetime.date | None = None,
    # "True", "False", "Unknown" or a bool: /Trapped and pdf:Trapped.
    trapped: str | bool | None = None,
    # Any XMP property by prefix:Name: text, a list (Bag, Seq), language to text (Alt);
    # None removes it.
    xmp: Mapping[str, str | Sequence[str] | Mapping[str, str | None] | None] | None = None,
    add_xmp: Mapping[str, str | Sequence[str]] | None = None,
    remove_xmp: Sequence[str] | None = None,
    # prefix to namespace URI for schemas other than dc, xmp, pdf, xmpRights, xmpMM,
    # photoshop.
    xmp_ns: Mapping[str, str] | None = None,
    incremental: bool = False,
    break_signatures: bool = False,
    force: bool = False,
) -> None: ...
def strip(
    path: StrPath,
    out: StrPath | None = None,
    password: Password = None,
    *,
    hidden: bool = False,
    keep: str | Sequence[str] = (),
    incremental: bool = False,
    break_signatures: bool = False,
    force: bool = False,
) -> dict[str, Any] | None: ...
