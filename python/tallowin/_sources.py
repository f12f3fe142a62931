"""What the functions take as a source, a path or a password, checked and made into bytes."""

import io
import os

# The longest path the system takes (PATH_MAX, with its closing NUL).
_PATH_MAX = 4096
# Readers look for the header in the first kilobyte of a file.
_HEADER_WINDOW = 1024


def _is_contents(data):
    # bytes serve both as a path and as a file's contents: contents are what no path can be
    # (a NUL byte, longer than PATH_MAX) or what begins as a PDF file does.
    return (
        b"\0" in data
        or len(data) >= _PATH_MAX
        or b"%PDF-" in data[:_HEADER_WINDOW]
    )


def path_bytes(path, what="path"):
    """A path (str, bytes or os.PathLike) as the bytes the file system takes."""
    if isinstance(path, bytes) and _is_contents(path):
        raise TypeError(f"{what} must name a file; these bytes are a file's contents")
    if isinstance(path, (str, bytes)) or isinstance(path, os.PathLike):
        name = os.fsencode(path)
    else:
        raise TypeError(f"{what} must be a str, bytes or os.PathLike, not {type(path).__name__}")
    if not name:
        raise ValueError(f"{what} is empty")
    if b"\0" in name:
        raise ValueError(f"{what} holds a NUL character")
    return name


def _contents(data, what):
    """A file's bytes as one C-contiguous buffer: the buffer itself when it is one, else a
    copy in C order (a strided or reversed view). The engine copies the buffer's bytes from its
    start, which only a C-contiguous buffer holds in order."""
    try:
        view = memoryview(data)
    except TypeError:
        raise TypeError(f"{what} gave {type(data).__name__}, not bytes") from None
    return view if view.c_contiguous else view.tobytes()


def source_of(source):
    """(path bytes, None) for a path, (None, buffer) for a file's bytes."""
    if isinstance(source, bytes) and not _is_contents(source):
        return path_bytes(source, "source"), None
    if isinstance(source, (bytes, bytearray, memoryview)):
        return None, _contents(source, "source")
    if isinstance(source, (str, os.PathLike)):
        return path_bytes(source, "source"), None
    read = getattr(source, "read", None)
    if callable(read):
        if isinstance(source, io.TextIOBase):
            raise TypeError("source is a text file; open it in binary mode ('rb')")
        data = read()
        if isinstance(data, str):
            raise TypeError("source.read() gave str, not bytes")
        return None, _contents(data, "source.read()")
    raise TypeError(
        "source must be a path (str, bytes, os.PathLike) or the file's bytes (bytes, "
        f"bytearray, memoryview, a binary file object), not {type(source).__name__}"
    )


def password_bytes(password):
    """The password as UTF-8 bytes (bytes are taken as they are); None is no password."""
    if password is None:
        return b""
    if isinstance(password, bytes):
        return password
    if isinstance(password, str):
        try:
            return password.encode("utf-8")
        except UnicodeEncodeError as error:
            raise ValueError(f"password is not valid Unicode text: {error.reason}") from None
    raise TypeError(f"password must be a str or bytes, not {type(password).__name__}")


def text_bytes(name, value):
    """A string field's value as UTF-8 bytes."""
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str or None, not {type(value).__name__}")
    try:
        return value.encode("utf-8")
    except UnicodeEncodeError as error:
        raise ValueError(f"{name} is not valid Unicode text: {error.reason}") from None
