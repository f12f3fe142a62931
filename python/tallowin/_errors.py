"""The exceptions of tallowin: one base class, one class for each reason a file fails."""

import errno as _errno


class Error(Exception):
    """A file could not be read or written. ``path`` names it (None for bytes given as the
    source), ``reason`` says why."""

    def __init__(self, path, reason):
        super().__init__(reason if path is None else f"{path}: {reason}")
        self.path = path
        self.reason = reason

    # Exceptions travel between processes (Dask workers) by pickling: keep both arguments.
    def __reduce__(self):
        return (type(self), (self.path, self.reason))


class NotAPdfError(Error):
    """The file is not a PDF file, or is damaged beyond repair."""


class PasswordError(Error):
    """The file is encrypted and needs a password, or the password given is wrong."""


class OtherSecurityHandlerError(Error):
    """The file is encrypted by a security handler other than the standard one (for example
    for certificates, "Adobe.PubSec"); no password opens it. ``handler`` names it."""

    def __init__(self, path, handler):
        if handler == "Adobe.PubSec":
            reason = "encrypted for certificates, which tallowin cannot open"
        else:
            reason = f"encrypted with the security handler {handler}, which tallowin cannot open"
        super().__init__(path, reason)
        self.handler = handler

    def __reduce__(self):
        return (type(self), (self.path, self.handler))


class SaveError(Error):
    """The edited file could not be written; the file and the target are as they were."""


class _FileSystemError(Error):
    # Also an OSError of the matching kind, so that code catching FileNotFoundError or
    # IsADirectoryError catches these as well.
    errno_value = None

    def __init__(self, path, reason):
        super().__init__(path, reason)
        self.errno = self.errno_value
        self.strerror = reason
        self.filename = path


class MissingFileError(_FileSystemError, FileNotFoundError):
    """No file at the path."""

    errno_value = _errno.ENOENT


class FolderError(_FileSystemError, IsADirectoryError):
    """The path names a folder, not a file."""

    errno_value = _errno.EISDIR


class UnreadableFileError(_FileSystemError, PermissionError):
    """The file exists but cannot be opened for reading (``reason`` gives the system's
    words)."""

    errno_value = _errno.EACCES


class MetadataWarning(UserWarning):
    """An edit was saved, but part of the metadata was left as it was (an XMP packet that
    cannot be read), or the facts of a file the whole-document reader could not load are
    partly defaults (page size and display settings)."""


# Shown and pickled as the package's own names (tallowin.Error ...).
for _public in (
    Error,
    NotAPdfError,
    PasswordError,
    OtherSecurityHandlerError,
    SaveError,
    MissingFileError,
    FolderError,
    UnreadableFileError,
    MetadataWarning,
):
    _public.__module__ = "tallowin"
