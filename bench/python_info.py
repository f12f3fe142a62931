#!/usr/bin/python3
"""Files per second for tallowin.info beside pikepdf and pypdf, each doing the same work on a
file (open it, read the information dictionary, parse the XMP packet, count the pages), on
the corpus and on generated small files, single-threaded and with a thread pool, in one run.

Usage: PYTHONPATH=build/python bench/python_info.py [--small N] [--threads T] [--chunk C]
                                                    [--seconds S] [--only small|corpus]
                                                    [--readers pikepdf,pypdf,tallowin]
The small files go to /tmp/tallowin-bench-small (kept between runs). Only the files every
reader reads without an error within a second each are timed: each reader first reads every
file in a process of its own, which is ended when a file takes longer (a peer may take
minutes on a damaged file, in C++ code that no signal interrupts) and started again at the
next file. Each figure is the best of three passes of at least S seconds (default 3); a
reader's rows take their passes in turn. The pool runs pool.map(read, paths), one task a
file; the row "TxC" hands each task C files, so that the pool's own cost per task (a future,
a queue, the interpreter lock taken for both) is paid once per C files. The row "T proc"
shares the reads among T forked processes: the most T workers get from this machine without
an interpreter lock to share, against which the pool's figures are to be read. The last line
gives the pool's own rate on tasks that do nothing. Run it with Debian's /usr/bin/python3,
whose packages provide pikepdf and pypdf."""

import argparse
import logging
import os
import pathlib
import select
import signal
import sys
import time
import warnings
from concurrent.futures import ThreadPoolExecutor

import tallowin

CORPUS = pathlib.Path(__file__).resolve().parent.parent.parent / "shared" / "corpus"
SMALL = pathlib.Path("/tmp/tallowin-bench-small")


def small_pdf(i):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        b"<< /Title (Small file %d) /Author (Bench) /Producer (bench) >>" % i,
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 5\n0000000000 65535 f \n"
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size 5 /Root 1 0 R /Info 3 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def small_files(count):
    SMALL.mkdir(exist_ok=True)
    paths = []
    for i in range(count):
        path = SMALL / f"s{i:05d}.pdf"
        if not path.exists():
            path.write_bytes(small_pdf(i))
        paths.append(str(path))
    return paths


def corpus_files():
    # The files that open without a password and that every reader here reads.
    return sorted(str(p) for p in CORPUS.rglob("*.pdf"))


# What each reader does with a file, printed above the table.
WORK = {
    "pikepdf": "pikepdf.open, dict(docinfo), dict(open_metadata()), len(pages)",
    "pypdf": "PdfReader, metadata, xmp_metadata (parsed; dc:title read), len(pages)",
    "tallowin": "tallowin.info(path, all=True): every /Info entry, every XMP property, pages",
}


def readers():
    # pikepdf first: the others are given as multiples of its single-threaded figure.
    found = {}
    try:
        import pikepdf

        def with_pikepdf(path):
            with pikepdf.open(path) as pdf:
                dict(pdf.docinfo)
                dict(pdf.open_metadata(set_pikepdf_as_editor=False))
                len(pdf.pages)

        found["pikepdf"] = with_pikepdf
    except ImportError:
        print("pikepdf is not installed (python3-pikepdf): left out", file=sys.stderr)
    try:
        import pypdf

        def with_pypdf(path):
            reader = pypdf.PdfReader(path)
            reader.metadata
            xmp = reader.xmp_metadata
            if xmp is not None:
                xmp.dc_title
            len(reader.pages)

        found["pypdf"] = with_pypdf
    except ImportError:
        print("pypdf is not installed (python3-pypdf): left out", file=sys.stderr)
    found["tallowin"] = lambda path: tallowin.info(path, all=True)
    return found


def _read_in_child(read, paths, tell):
    # One byte a file in turn: "+" read, "-" failed.
    for path in paths:
        try:
            read(path)
            said = b"+"
        except Exception:
            said = b"-"
        os.write(tell, said)


def readable(read, paths, limit=1.0):
    """The paths the reader reads without an error within limit seconds each. The reads run
    in a process of their own, ended when a file takes longer or ends it (a crash), and then
    started again at the next file."""
    ok = []
    position = 0
    while position < len(paths):
        report, tell = os.pipe()
        child = os.fork()
        if child == 0:
            os.close(report)
            try:
                _read_in_child(read, paths[position:], tell)
            finally:
                os._exit(0)
        os.close(tell)
        with os.fdopen(report, "rb", buffering=0) as told:
            while position < len(paths):
                ready, _, _ = select.select([told], [], [], limit)
                said = told.read(1) if ready else b""
                if not ready:
                    os.kill(child, signal.SIGKILL)
                position += 1
                if said == b"+":
                    ok.append(paths[position - 1])
                elif not said:
                    break
        os.waitpid(child, 0)
    return ok


def read_all(read, paths):
    for path in paths:
        read(path)


def rate(read, paths, threads, chunk, seconds):
    """Files per second over one pass of at least the given seconds."""
    chunks = [paths[i : i + chunk] for i in range(0, len(paths), chunk)]
    done = 0
    start = time.perf_counter()
    while True:
        if threads == 1:
            read_all(read, paths)
        elif chunk == 1:
            with ThreadPoolExecutor(threads) as pool:
                for _ in pool.map(read, paths):
                    pass
        else:
            with ThreadPoolExecutor(threads) as pool:
                for _ in pool.map(lambda part: read_all(read, part), chunks):
                    pass
        done += len(paths)
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return done / elapsed


def rate_processes(read, paths, processes, seconds):
    """The same reads shared by forked processes over one pass: what the machine gives to that
    many workers that share no interpreter lock, the ceiling a thread pool is measured against.
    Each process reads its share over and over, so that forking and the pages it copies
    afterwards are not counted as reading."""
    children = []
    for index in range(processes):
        report, tell = os.pipe()
        child = os.fork()
        if child == 0:
            os.close(report)
            share = paths[index::processes]
            done = 0
            try:
                begun = time.perf_counter()
                while True:
                    read_all(read, share)
                    done += len(share)
                    if time.perf_counter() - begun >= seconds:
                        break
                os.write(tell, f"{done} {time.perf_counter() - begun}".encode())
            finally:
                os._exit(0)
        os.close(tell)
        children.append((child, report))
    figure = 0.0
    for child, report in children:
        with os.fdopen(report, "rb") as told:
            said = told.read().split()
        os.waitpid(child, 0)
        if len(said) != 2:
            raise RuntimeError("a reading process failed before it reported")
        figure += int(said[0]) / float(said[1])
    return figure


def pool_overhead(threads, seconds):
    """Tasks per second the pool runs when each does nothing: its own cost per task."""
    tasks = list(range(20000))
    return max(rate(lambda task: None, tasks, threads, 1, seconds) for _ in range(3))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--small", type=int, default=10000)
    parser.add_argument("--threads", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--chunk", type=int, default=64)
    parser.add_argument("--seconds", type=float, default=3.0)
    parser.add_argument("--only", choices=("small", "corpus"),
                        help="one set of files (a peer takes minutes over the corpus)")
    parser.add_argument("--readers", default="pikepdf,pypdf,tallowin",
                        help="comma-separated readers to run (default: all three)")
    args = parser.parse_args()
    warnings.simplefilter("ignore")
    # pypdf logs each repair it makes; writing those lines is no part of reading.
    logging.disable(logging.WARNING)
    wanted = args.readers.split(",")
    if unknown := set(wanted) - {"pikepdf", "pypdf", "tallowin"}:
        parser.error(f"no reader named {', '.join(sorted(unknown))}")
    found = {name: read for name, read in readers().items() if name in wanted}
    sets = {} if args.only == "corpus" else {"small": small_files(args.small)}
    if args.only != "small" and CORPUS.is_dir():
        sets["corpus"] = corpus_files()
    elif args.only != "small":
        print(f"THE CORPUS IS MISSING at {CORPUS}: small files only", file=sys.stderr)
    for name in found:
        print(f"{name}: {WORK[name]}")
    print(f"{'files':8} {'reader':9} {'threads':>7} {'files/s':>10} {'x pikepdf':>10} "
          f"{'x 1 thread':>10}")
    for name, paths in sets.items():
        common = paths
        for read in found.values():
            common = readable(read, common)
        single = {}
        for reader, read in found.items():
            # Label and measurement of each row; the rows of a reader are measured in turn, three
            # rounds, and each keeps its best, so that a slow minute of the machine does not
            # fall on one row only.
            rows = {
                "1": lambda: rate(read, common, 1, 1, args.seconds),
                str(args.threads): lambda: rate(read, common, args.threads, 1, args.seconds),
                f"{args.threads}x{args.chunk}": lambda: rate(
                    read, common, args.threads, args.chunk, args.seconds
                ),
            }
            if reader == "tallowin":
                rows[f"{args.threads} proc"] = lambda: rate_processes(
                    read, common, args.threads, args.seconds
                )
            best = dict.fromkeys(rows, 0.0)
            for _ in range(3):
                for label, measure in rows.items():
                    best[label] = max(best[label], measure())
            single[reader] = best["1"]
            base = single.get("pikepdf")
            for label, figure in best.items():
                ratio = f"{figure / base:10.1f}" if base else f"{'':10}"
                print(f"{name:8} {reader:9} {label:>7} {figure:10.0f} {ratio} "
                      f"{figure / single[reader]:10.2f}", flush=True)
        print(f"{name}: {len(common)} of {len(paths)} files read by every reader", flush=True)
    print(f"a pool of {args.threads} threads runs {pool_overhead(args.threads, args.seconds):.0f} "
          "tasks/s that do nothing", flush=True)


if __name__ == "__main__":
    main()
