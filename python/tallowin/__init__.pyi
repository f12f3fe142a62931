import os
from typing import Any, BinaryIO, Final, Union

StrPath = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
Source = Union[StrPath, bytearray, memoryview, BinaryIO]
Password = Union[str, bytes, None]

STRING_FIELDS: Final[tuple[str, ...]]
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

def info(source: Source, password: Password = None, all: bool = False) -> dict[str, Any]: ...
def keys(source: Source, password: Password = None) -> dict[str, str | None]: ...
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
    incremental: bool = False,
    break_signatures: bool = False,
    force: bool = False,
) -> None: ...
def strip(
    path: StrPath,
    out: StrPath | None = None,
    password: Password = None,
    *,
    incremental: bool = False,
    break_signatures: bool = False,
    force: bool = False,
) -> None: ...
