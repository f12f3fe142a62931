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


def _file_key(line):
    # What names the file a line edits: its device and inode, so that two spellings of one
    # path and two hard links are one file; its absolute path while it cannot be looked at.
    path = _edit_target(line) if isinstance(line, dict) else None
    if not isinstance(path, (str, bytes, os.PathLike)):
        return None
    try:
        status = os.stat(path)
    except (OSError, ValueError):
        return ("path", os.path.abspath(os.fsdecode(path)))
    return ("file", status.st_dev, status.st_ino)


def _file_keys(part):
    return [_file_key(line) for line in part]


def _turns(*keys):
    # The items of each file that more than one item names, as (partition, position) in bag
    # order: they run one after another, each on the result of the one before.
    places = {}
    for partition, part_keys in enumerate(keys):
        for position, key in enumerate(part_keys):
            if key is not None:
                places.setdefault(key, []).append((partition, position))
    return [group for group in places.values() if len(group) > 1]


def _in_turns(turns, partition):
    return {place for group in turns for place in group if place[0] == partition}


def _set_alone(part, turns, partition, password, errors):
    # The items whose file no other item names, at once; None where an item takes turns.
    waiting = _in_turns(turns, partition)
    return [
        None if (partition, position) in waiting else _set_one(line, password, errors)
        for position, line in enumerate(part)
    ]


def _lines_in_turns(part, turns, partition):
    return {place: part[place[1]] for place in _in_turns(turns, partition)}


def _merged(*dicts):
    merged = {}
    for one in dicts:
        merged.update(one)
    return merged


def _set_in_turns(turns, lines, runner, runners, password, errors):
    # The files given to this runner, each file's items one after another in bag order.
    results = {}
    for number, group in enumerate(turns):
        if number % runners == runner:
            for place in group:
                results[place] = _set_one(lines[place], password, errors)
    return results


def _assembled(alone, partition, in_turns):
    return [
        in_turns[(partition, position)] if result is None else result
        for position, result in enumerate(alone)
    ]


def set(bag, password=None, errors="raise"):
    """Sets the strings each item names, as ``tallowin-cli set --from-json`` does with a
    line: an item is a dict like those info() gives (file or file_bytes, and any of title,
    subject, author, keywords, creator, producer, and of the fields info(all=True) gives and
    set() takes: info, xmp, xmp_ns, remove_info, remove_xmp, add_xmp, trapped; other members
    are ignored; "out" writes to another file). Items that name one file (also through hard
    links) run one after another in bag order, each on the result of the one before; other
    files run at once. A bag of {"file", "error", "reason"} results in bag order, error None
    when saved; a field set() refuses raises ValueError."""
    _check_errors(errors)
    import dask.bag
    from dask import delayed

    parts = bag.to_delayed()
    turns = delayed(_turns)(*[delayed(_file_keys)(part) for part in parts])
    lines = delayed(_merged)(
        *[delayed(_lines_in_turns)(part, turns, i) for i, part in enumerate(parts)]
    )
    in_turns = delayed(_merged)(
        *[delayed(_set_in_turns)(turns, lines, runner, len(parts), password, errors)
          for runner in range(len(parts))]
    )
    return dask.bag.from_delayed([
        delayed(_assembled)(delayed(_set_alone)(part, turns, i, password, errors), i, in_turns)
        for i, part in enumerate(parts)
    ])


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
