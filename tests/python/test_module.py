"""tallowin.info, keys, set and strip: every kind of source, the errors a caller can meet,
edits read back by an independent reader (pikepdf), and threads over many files."""

import gc
import io
import os
import pathlib
import resource
import subprocess
import threading
from concurrent.futures import ThreadPoolExecutor

import pytest

import tallowin
from conftest import CORPUS, classic_table, corpus_manifest, entry_lines, object_bodies, pdf_bytes

pikepdf = pytest.importorskip("pikepdf")


class ViewReader:
    """A binary file object whose read() gives a view of the bytes that is no C-contiguous
    buffer: the module copies such a view in order rather than from its first element on."""

    def __init__(self, view):
        self.view = view

    def read(self):
        return self.view


def sources_of(path):
    data = pathlib.Path(path).read_bytes()
    doubled = bytes(b for pair in zip(data, data) for b in pair)
    return {
        "str": str(path),
        "bytes path": os.fsencode(path),
        "PathLike": pathlib.Path(path),
        "bytes": data,
        "bytearray": bytearray(data),
        "memoryview": memoryview(data),
        "strided memoryview": memoryview(doubled)[::2],
        "reversed memoryview": memoryview(data[::-1])[::-1],
        "file object": io.BytesIO(data),
        "file object giving a strided view": ViewReader(memoryview(doubled)[::2]),
        "file object giving a reversed view": ViewReader(memoryview(data[::-1])[::-1]),
        "file object giving an array": ViewReader(__import__("array").array("B", data)),
    }


def test_every_kind_of_source_gives_the_same_facts(small_pdf):
    expected = tallowin.info(small_pdf)
    assert expected["title"] == "Old" and expected["author"] == "Someone"
    assert expected["pages"] == 1 and expected["page_width"] == 595
    for kind, source in sources_of(small_pdf).items():
        facts = tallowin.info(source)
        from_path = kind in ("str", "bytes path", "PathLike")
        assert facts["file"] == (str(small_pdf) if from_path else None), kind
        assert {**facts, "file": None} == {**expected, "file": None}, kind
        keys = tallowin.keys(source if kind != "file object" else io.BytesIO(small_pdf.read_bytes()))
        assert keys["title"] == "Old" and keys["page_count"] == "1", kind
        assert len(keys) == 44


@pytest.fixture
def locked_pdf(tmp_path, small_pdf):
    """The small file encrypted (AES-128) with the user password "user", by pikepdf."""
    path = tmp_path / "locked.pdf"
    with pikepdf.open(small_pdf) as pdf:
        pdf.save(path, encryption=pikepdf.Encryption(user="user", owner="owner", R=4))
    return path


def bad_sources(tmp_path, small_pdf, locked_pdf):
    """(source, password, the exception, another class it must also be, words of its reason)
    for every kind of input that cannot be read."""
    truncated = tmp_path / "truncated.pdf"
    truncated.write_bytes(small_pdf.read_bytes()[:20])
    text = tmp_path / "text.pdf"
    text.write_text("no PDF here")
    return [
        (tmp_path / "missing.pdf", None, tallowin.MissingFileError, FileNotFoundError, "not found"),
        (tmp_path, None, tallowin.FolderError, IsADirectoryError, "folder"),
        (truncated, None, tallowin.NotAPdfError, tallowin.Error, "not a PDF"),
        (text, None, tallowin.NotAPdfError, tallowin.Error, "not a PDF"),
        (b"\0no PDF at all", None, tallowin.NotAPdfError, tallowin.Error, "not a PDF"),
        (memoryview(b"no PDF"), None, tallowin.NotAPdfError, tallowin.Error, "not a PDF"),
        (locked_pdf, None, tallowin.PasswordError, tallowin.Error, "password required"),
        (locked_pdf, "wrong", tallowin.PasswordError, tallowin.Error, "wrong password"),
        (locked_pdf.read_bytes(), "wrong", tallowin.PasswordError, tallowin.Error, "wrong"),
        (12, None, TypeError, TypeError, "source must be"),
        (object(), None, TypeError, TypeError, "source must be"),
        (ViewReader(12), None, TypeError, TypeError, "source.read\\(\\) gave int"),
        (ViewReader("%PDF-1.4"), None, TypeError, TypeError, "source.read\\(\\) gave str"),
    ]


def test_bad_inputs_raise_the_right_exception(tmp_path, small_pdf, locked_pdf):
    for source, password, error, also, words in bad_sources(tmp_path, small_pdf, locked_pdf):
        for call in (tallowin.info, tallowin.keys):
            with pytest.raises(error, match=words) as raised:
                call(source, password=password)
            assert isinstance(raised.value, also)
            if isinstance(raised.value, tallowin.Error):
                assert raised.value.reason
                path = str(source) if isinstance(source, pathlib.Path) else None
                assert raised.value.path == path
    assert tallowin.info(locked_pdf, password="user")["encrypted"] is True


def test_bad_arguments_raise_type_or_value_errors(small_pdf):
    cases = [
        (lambda: tallowin.info(12), TypeError, "source must be"),
        (lambda: tallowin.info(None), TypeError, "source must be"),
        (lambda: tallowin.info(io.StringIO("x")), TypeError, "binary mode"),
        (lambda: tallowin.info(small_pdf, password=3), TypeError, "password"),
        (lambda: tallowin.info(small_pdf, password="\udc80"), ValueError, "password"),
        (lambda: tallowin.info("a\0b"), ValueError, "NUL"),
        (lambda: tallowin.info(""), ValueError, "empty"),
        (lambda: tallowin.set(small_pdf, colour="red"), TypeError, "colour"),
        (lambda: tallowin.set(small_pdf, title=5), TypeError, "title"),
        (lambda: tallowin.set(small_pdf, title="\ud800"), ValueError, "title"),
        (lambda: tallowin.set(small_pdf.read_bytes(), title="x"), TypeError, "contents"),
        (lambda: tallowin.strip(memoryview(b"x")), TypeError, "path"),
        # The extension itself takes only a C-contiguous buffer.
        (lambda: tallowin._core.info(b"", memoryview(small_pdf.read_bytes())[::-1], b"", False, 0,
                                     False),
         TypeError, "C-contiguous"),
        (lambda: tallowin._core.keys(b"", memoryview(small_pdf.read_bytes())[::2], b""),
         TypeError, "C-contiguous"),
    ]
    before = small_pdf.read_bytes()
    for call, error, words in cases:
        with pytest.raises(error, match=words):
            call()
    assert small_pdf.read_bytes() == before


def test_encrypted_files_need_their_password():
    entries = [e for e in corpus_manifest() if e.get("user_password")]
    if not entries:
        pytest.skip("no corpus file with a user password")
    entry = entries[0]
    path = CORPUS / entry["file"]
    with pytest.raises(tallowin.PasswordError, match="password required"):
        tallowin.info(path)
    with pytest.raises(tallowin.PasswordError, match="wrong password"):
        tallowin.info(path, password="not " + entry["user_password"])
    facts = tallowin.info(path, password=entry["user_password"])
    assert facts["encrypted"] is True
    assert tallowin.keys(path.read_bytes(), password=entry["user_password"])["encrypted"] == "1"


def test_set_and_strip_read_back_with_pikepdf(tmp_path, small_pdf):
    out = tmp_path / "out.pdf"
    tallowin.set(small_pdf, out=out, title="Tí\u2713tulo", author="", keywords="a, b")
    assert small_pdf.read_bytes() == pdf_bytes()
    with pikepdf.open(out) as pdf:
        assert str(pdf.docinfo["/Title"]) == "Tí\u2713tulo"
        assert str(pdf.docinfo["/Author"]) == ""
        assert str(pdf.docinfo["/Keywords"]) == "a, b"
        assert "/ModDate" in pdf.docinfo

    tallowin.set(os.fsencode(small_pdf), subject="In place", title=None)
    with pikepdf.open(small_pdf) as pdf:
        assert str(pdf.docinfo["/Subject"]) == "In place"
        assert str(pdf.docinfo["/Title"]) == "Old"

    tallowin.strip(small_pdf, out=out)
    with pikepdf.open(out) as pdf:
        assert len(pdf.docinfo.keys()) == 0
        assert "/Metadata" not in pdf.Root
    assert b"Someone" not in out.read_bytes()


def test_edits_that_fail_leave_every_file_as_it_was(tmp_path, small_pdf):
    before = small_pdf.read_bytes()
    (tmp_path / "folder").mkdir()
    cases = [
        (lambda: tallowin.set(small_pdf, out=tmp_path / "no" / "o.pdf", title="x"),
         tallowin.SaveError, "No such file"),
        (lambda: tallowin.strip(small_pdf, out=tmp_path / "folder"), tallowin.SaveError, "folder"),
        (lambda: tallowin.set(tmp_path / "missing.pdf", title="x"), tallowin.MissingFileError,
         "not found"),
    ]
    for call, error, words in cases:
        with pytest.raises(error, match=words):
            call()
    assert small_pdf.read_bytes() == before
    assert list((tmp_path / "folder").iterdir()) == []


def test_errors_survive_pickling():
    import pickle

    for error in (
        tallowin.NotAPdfError("a.pdf", "not a PDF"),
        tallowin.MissingFileError("a.pdf", "file not found"),
        tallowin.OtherSecurityHandlerError("a.pdf", "Adobe.PubSec"),
    ):
        again = pickle.loads(pickle.dumps(error))
        assert type(again) is type(error)
        assert (again.path, again.reason, str(again)) == (error.path, error.reason, str(error))


def test_threads_share_nothing(tmp_path):
    paths = []
    for i in range(40):
        path = tmp_path / f"f{i}.pdf"
        path.write_bytes(pdf_bytes(info=b"/Title (T%d)" % i, pages=1 + i % 3))
        paths.append(path)
    expected = [tallowin.info(p) for p in paths]
    with ThreadPoolExecutor(4) as pool:
        assert list(pool.map(tallowin.info, paths * 3)) == expected * 3
        titles = [f"N{i}" for i in range(len(paths))]
        list(pool.map(lambda pt: tallowin.set(pt[0], title=pt[1]), zip(paths, titles)))
    assert [tallowin.info(p)["title"] for p in paths] == titles


@pytest.mark.skipif(
    "asan" in os.environ.get("LD_PRELOAD", ""),
    reason="the address sanitizer holds freed memory back, so the process only grows",
)
def test_failing_calls_keep_memory_flat(tmp_path, small_pdf, locked_pdf):
    cases = [case[:3] for case in bad_sources(tmp_path, small_pdf, locked_pdf)]

    def fail_many(count):
        for _ in range(count):
            for source, password, error in cases:
                try:
                    tallowin.info(source, password=password)
                except error:
                    pass

    fail_many(500)
    gc.collect()
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    fail_many(10000)
    gc.collect()
    grown_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
    # 110 000 failures; a leak of even one small allocation each would pass a megabyte.
    assert grown_kib < 1024


def test_strip_keeps_a_length_that_another_object_holds(tmp_path):
    # Page 1's content stream is read by every load; copied as the file wrote it, its /Length
    # still names object 6, which the strip must therefore keep.
    data = b"BT /F1 12 Tf 72 700 Td (Kept) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        b"<< /Title (Old) >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R >>",
        b"<< /Length 6 0 R >>\nstream\n" + data + b"\nendstream",
        b"%d" % len(data),
    ]
    body, offsets = object_bodies(objects)
    out = body + classic_table(entry_lines(offsets), len(body), b"/Root 1 0 R /Info 3 0 R")
    for hidden in (False, True):
        path = tmp_path / f"length-{hidden}.pdf"
        path.write_bytes(bytes(out))
        # Nor is that object one that nothing refers to.
        kinds = {place["kind"] for place in tallowin.info(str(path), hidden=True)["hidden"]}
        assert "unreferenced" not in kinds
        tallowin.strip(str(path), hidden=hidden)
        check = subprocess.run(["qpdf", "--check", str(path)], capture_output=True)
        assert check.returncode == 0, check.stdout.decode() + check.stderr.decode()
        with pikepdf.open(path) as pdf:
            contents = pdf.pages[0].Contents
            first = contents[0] if isinstance(contents, pikepdf.Array) else contents
            assert first.read_bytes() == data
            assert "/Title" not in pdf.docinfo


def _two_pages_inheriting_resources():
    """Page 2 inherits its /Resources from the page tree node; offsets of a classic table."""
    content = b"BT /F1 12 Tf 72 700 Td (Hello) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 6 0 R /MediaBox [0 0 612 792] >>",
        b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
        b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Font << /F1 7 0 R >> >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    body, offsets = object_bodies(objects)
    return body, len(body), entry_lines(offsets)


@pytest.mark.parametrize("damage", ["table entry past its columns", "header led by zeros"])
def test_damaged_numbers_keep_what_page_two_inherits(tmp_path, damage):
    # A table entry whose offset is thousands of digits long, or an object number led by
    # thousands of zeros: Poppler and qpdf read page 2 with its inherited font, and so must
    # the module and the file it saves.
    body, xref, entries = _two_pages_inheriting_resources()
    if damage == "table entry past its columns":
        entries[3] = b"7" * 3000 + b" 00000 n \n"
    else:
        at = body.index(b"\n4 0 obj") + 1
        body = body[:at] + b"0" * 3000 + body[at:]
        xref += 3000
    out = body + classic_table(entries, xref, b"/Root 1 0 R")
    source, saved = tmp_path / "source.pdf", tmp_path / "saved.pdf"
    source.write_bytes(out)
    assert tallowin.info(source)["pages"] == 2
    tallowin.set(source, out=saved, title="T")
    for path in (source, saved):
        fonts = subprocess.run(["pdffonts", "-f", "2", "-l", "2", str(path)], capture_output=True)
        assert b"Helvetica" in fonts.stdout, (path, fonts.stdout, fonts.stderr)
    with pikepdf.open(saved) as pdf:
        assert len(pdf.pages) == 2
        assert "/F1" in pdf.pages[1].Resources.Font
