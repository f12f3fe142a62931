#!/usr/bin/env python3
"""Compares what pikepdf (on qpdf) reads of two PDF files under the catalog keys given: every
value reached from them, walked with a list rather than recursion (structure trees nest deep),
numbers by decimal value, strings by bytes, names by text, streams by dictionary and decoded
data. A page is compared by its place in the page list, not by its content (saves add to page
1's). Prints "same", or the path of the first difference.

usage: same_values.py SOURCE SAVED KEY..."""
import decimal
import sys

import pikepdf


def number(value):
    return decimal.Decimal(str(value))


def first_difference(source, saved, keys):
    with pikepdf.open(source) as a, pikepdf.open(saved) as b:
        places_a = {page.obj.objgen: i for i, page in enumerate(a.pages)}
        places_b = {page.obj.objgen: i for i, page in enumerate(b.pages)}
        work = [(a.Root.get(key), b.Root.get(key), key) for key in keys]
        seen = set()
        while work:
            x, y, path = work.pop()
            if isinstance(x, pikepdf.Object) and x.is_indirect:
                if x.objgen in places_a:
                    same_place = isinstance(y, pikepdf.Object) and y.is_indirect and \
                        places_b.get(y.objgen) == places_a[x.objgen]
                    if not same_place:
                        return path + ": another page"
                    continue
                if x.objgen in seen:
                    continue
                seen.add(x.objgen)
            if isinstance(x, bool) or x is None:
                if type(x) is not type(y) or x != y:
                    return "%s: %r became %r" % (path, x, y)
            elif isinstance(x, (int, float, decimal.Decimal)):
                if isinstance(y, bool) or not isinstance(y, (int, float, decimal.Decimal)) \
                        or number(x) != number(y):
                    return "%s: %r became %r" % (path, x, y)
            elif isinstance(x, pikepdf.Stream):
                if not isinstance(y, pikepdf.Stream) or x.read_bytes() != y.read_bytes():
                    return path + ": stream differs"
                dx, dy = x.stream_dict, y.stream_dict
                if set(dx.keys()) - {"/Length"} != set(dy.keys()) - {"/Length"}:
                    return path + ": stream keys differ"
                work.extend((dx[k], dy[k], path + k) for k in dx.keys() if k != "/Length")
            elif isinstance(x, pikepdf.Dictionary):
                if not isinstance(y, pikepdf.Dictionary) or set(x.keys()) != set(y.keys()):
                    return path + ": keys differ"
                work.extend((x[k], y[k], path + k) for k in x.keys())
            elif isinstance(x, pikepdf.Array):
                if not isinstance(y, pikepdf.Array) or len(x) != len(y):
                    return path + ": array differs"
                work.extend((x[i], y[i], "%s[%d]" % (path, i)) for i in range(len(x)))
            elif isinstance(x, pikepdf.String):
                if not isinstance(y, pikepdf.String) or bytes(x) != bytes(y):
                    return path + ": string differs"
            elif isinstance(x, pikepdf.Name):
                if not isinstance(y, pikepdf.Name) or str(x) != str(y):
                    return path + ": name differs"
            elif repr(x) != repr(y):
                return "%s: %r became %r" % (path, x, y)
    return None


if __name__ == "__main__":
    difference = first_difference(sys.argv[1], sys.argv[2], sys.argv[3:])
    print(difference or "same")
