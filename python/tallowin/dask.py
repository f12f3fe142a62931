"""tallowin over Dask bags: the same code on a laptop or on a cluster.

    import dask.bag as db
    import tallowin.dask as td
    paths = db.from_sequence(["a.pdf", "b.pdf"], npartitions=2)
    facts = td.info(paths).compute()            # one dict per file, in bag order
    frame = td.info_frame(paths)                # pandas.DataFrame of the info members
    td.set(db.from_sequence(edited_lines)).compute()   # dicts as info() / info --json give

An item of a bag given to info() or keys() is a path, or a (path, bytes) pair: the file's
bytes shipped in the bag, so workers need not reach the files (path then only names the
item). Every worker needs the tallowin package importable; for paths, the files must be
reachable under the same paths on every worker.

errors="raise" (the default) lets the first failure end the computation with its
tallowin.Error; errors="record" gives {"file": ..., "error": "PasswordError", "reason": ...}
for a file that fails, and the others go on, as the command line does.
"""

import os

import tallowin

_ERRORS = ("raise", "record")


def _check_errors(errors):
    if errors not in _ERRORS:
        raise ValueError(f"errors must be one of {_ERRORS}, not {errors!r}")


def _name_of(path):
    return os.fsdecode(path) if isinstance(path, (str, bytes, os.PathLike)) else None


def _recorded(file, error):
    return {"file": file, "error": type(error).__name__, "reason": error.reason}


def _renamed(error, file):
    # The same exception, naming the item's path instead of the bytes it was read from.
    kind, args = error.__reduce__()
    return kind(file, *args[1:])


def _info_one(item, password, errors):
    if isinstance(item, tuple):
        path, data = item
        try:
            facts = tallowin.info(memoryview(data), password=password)
        except tallowin.Error as error:
            if errors == "raise":
                raise _renamed(error, _name_of(path)) from None
            return _recorded(_name_of(path), error)
        facts["file"] = _name_of(path)
        return facts
    try:
        return tallowin.info(item, password=password)
    except tallowin.Error as error:
        if errors == "raise":
            raise
        return _recorded(_name_of(item), error)


def info(bag, password=None, errors="raise"):
    """A bag of info() dicts, one per path or (path, bytes) item."""
    _check_errors(errors)
    return bag.map(_info_one, password=password, errors=errors)


def _keys_one(item, password):
    if isinstance(item, tuple):
        path, data = item
        try:
            result = tallowin.keys(memoryview(data), password=password)
        except tallowin.Error as error:
            raise _renamed(error, _name_of(path)) from None
        result["full_path"] = _name_of(path)
        return result
    return tallowin.keys(item, password=password)


def keys(bag, password=None):
    """A bag of keys() dicts, one per path or (path, bytes) item."""
    return bag.map(_keys_one, password=password)


def info_frame(bag, password=None, errors="raise"):
    """The info() members of every item as one pandas.DataFrame, a row per item in bag
    order; viewer_preferences become columns viewer_preferences.hide_toolbar and so on."""
    import pandas

    return pandas.json_normalize(info(bag, password=password, errors=errors).compute())


def _edit_target(line):
    if "file_bytes" in line:
        return bytes.fromhex(line["file_bytes"])
    return line.get("file")


# The members of a line that name fields beyond the six strings, as `set --from-json` reads
# them ("created" and "modified" of info() are facts, not edits).
_LINE_FIELDS = ("info", "remove_info", "trapped", "xmp", "add_xmp", "remove_xmp", "xmp_ns")


def _set_one(line, password, errors):
    path = _edit_target(line)
    try:
        names = tallowin.STRING_FIELDS + _LINE_FIELDS
        fields = {name: line[name] for name in names if name in line}
        tallowin.set(path, out=line.get("out"), password=password, **fields)
    except tallowin.Error as error:
        if errors == "raise":
            raise
        return _recorded(_name_of(path), error)
    return {"file": _name_of(path), "error": None, "reason": None}


def set(bag, password=None, errors="raise"):
    """Sets the strings each item names, as ``tallowin-cli set --from-json`` does with a
    line: an item is a dict like those info() gives (file or file_bytes, and any of title,
    subject, author, keywords, creator, producer, and of the fields info(all=True) gives and
    set() takes: info, xmp, xmp_ns, remove_info, remove_xmp, add_xmp, trapped; other members
    are ignored; "out" writes to another file). A bag of {"file", "error", "reason"} results,
    error None when saved; a field set() refuses raises ValueError."""
    _check_errors(errors)
    return bag.map(_set_one, password=password, errors=errors)


def _strip_one(path, password, errors):
    try:
        tallowin.strip(path, password=password)
    except tallowin.Error as error:
        if errors == "raise":
            raise
        return _recorded(_name_of(path), error)
    return {"file": _name_of(path), "error": None, "reason": None}


def strip(bag, password=None, errors="raise"):
    """Strips every path of the bag in place; a bag of {"file", "error", "reason"} results."""
    _check_errors(errors)
    return bag.map(_strip_one, password=password, errors=errors)
