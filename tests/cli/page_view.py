#!/usr/bin/env python3
"""Prints how pikepdf (on qpdf) reads the pages of a PDF file: the number of pages, then for
each page its keys, with the inherited ones pushed onto it as pikepdf presents pages, and the
names in its resources' /Font dictionary. An error prints as its type alone, so that two files
compare by what a reader finds in them and not by their names.

usage: page_view.py FILE"""
import sys

import pikepdf


def main(path):
    try:
        with pikepdf.open(path) as pdf:
            pages = list(pdf.pages)
            print(len(pages))
            for page in pages:
                obj = page.obj
                if not isinstance(obj, pikepdf.Dictionary):
                    print(None)
                    continue
                resources = obj.get("/Resources")
                fonts = resources.get("/Font") if isinstance(resources, pikepdf.Dictionary) else None
                names = sorted(fonts.keys()) if isinstance(fonts, pikepdf.Dictionary) else []
                print(sorted(obj.keys()), names)
    except Exception as error:  # the reader's failure is part of what it reads
        print(type(error).__name__)


if __name__ == "__main__":
    main(sys.argv[1])
