"""A line of `info --json --all`, edited in one member and fed back through `set --from-json`,
tallowin.set() and tallowin.dask.set(): the member edited is the edit, whichever of the
members naming one pair it is (the top-level string, the information entry, the XMP
property), and the stale ones do not set the pair back. Read back by pikepdf."""

import copy
import json

import pytest

import tallowin
import tallowin.dask as td
from conftest import pdf_bytes, run_cli

pikepdf = pytest.importorskip("pikepdf")
db = pytest.importorskip("dask.bag")

# /Info and XMP in step; the dates name the same instants in other zones on the two sides.
INFO = (b"/Title (Old title) /Author (Old Author) /Subject (Old subject) /Keywords (old, keys) "
        b"/Creator (Old creator) /Producer (Old producer) "
        b"/CreationDate (D:20200102030405+01'00') /ModDate (D:20210102030405Z) /Trapped /True")
XMP = {
    "dc:title": "Old title",
    "dc:creator": ["Old Author"],
    "dc:description": "Old subject",
    "pdf:Keywords": "old, keys",
    "xmp:CreatorTool": "Old creator",
    "pdf:Producer": "Old producer",
    "xmp:CreateDate": "2020-01-02T02:04:05Z",
    "xmp:ModifyDate": "2021-01-02T01:04:05-02:00",
    "pdf:Trapped": "True",
}
LINE_MEMBERS = tallowin.STRING_FIELDS + (
    "info", "xmp", "xmp_ns", "remove_info", "remove_xmp", "add_xmp", "trapped")

NEW_DATE = "2023-06-07T08:09:10+02:00"
NEW_PDF_DATE = "D:20230607080910+02'00'"

# Each pair: its /Info key, its XMP property, and the members of a line that name it.
PAIRS = {
    "Title": ("dc:title", "title"),
    "Author": ("dc:creator", "author"),
    "Subject": ("dc:description", "subject"),
    "Keywords": ("pdf:Keywords", "keywords"),
    "Creator": ("xmp:CreatorTool", "creator"),
    "Producer": ("pdf:Producer", "producer"),
    "CreationDate": ("xmp:CreateDate", None),
    "ModDate": ("xmp:ModifyDate", None),
    "Trapped": ("pdf:Trapped", "trapped"),
}


def member_cases():
    for key, (prop, top) in PAIRS.items():
        for member in ([top] if top else []) + [f"info.{key}", f"xmp.{prop}"]:
            yield pytest.param(key, member, id=member)


def paired_file(path):
    path.write_bytes(pdf_bytes(INFO))
    with pikepdf.open(path, allow_overwriting_input=True) as pdf:
        with pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False) as meta:
            for name, value in XMP.items():
                meta[name] = value
        pdf.save(path)
    return path


def new_value(key):
    return {"CreationDate": NEW_DATE, "ModDate": NEW_DATE, "Trapped": "False"}.get(
        key, f"Edited {key} \u2713")


def edit(line, key, member):
    """The line with one member set to the pair's new value, as a person would write it."""
    line = copy.deepcopy(line)
    value = new_value(key)
    if "." not in member:
        line[member] = value
    elif member.startswith("info."):
        line["info"][key] = {"type": "name", "value": value} if key == "Trapped" else value
    else:
        prop = member[len("xmp."):]
        held = line["xmp"][prop]
        if isinstance(held, dict):
            line["xmp"][prop] = {**held, "x-default": value}
        elif isinstance(held, list):
            line["xmp"][prop] = [value]
        else:
            line["xmp"][prop] = value
    return line


def apply_cli(path, line, tmp_path):
    jsonl = tmp_path / "edits.jsonl"
    jsonl.write_text("".join(json.dumps(one) + "\n" for one in line))
    result = run_cli("set", "--from-json", jsonl, check=False)
    if result.returncode:
        raise ValueError(f"exit {result.returncode}: {result.stderr.decode()}")


def apply_module(path, line, tmp_path):
    for one in line:
        tallowin.set(path, **{name: one[name] for name in LINE_MEMBERS if name in one})


def apply_dask(path, line, tmp_path):
    results = td.set(db.from_sequence(line, npartitions=len(line))).compute(scheduler="sync")
    assert [result["error"] for result in results] == [None] * len(line)


FACES = {"cli": apply_cli, "module": apply_module, "dask": apply_dask}


def line_of(path):
    return json.loads(run_cli("info", "--json", "--all", path).stdout)


def read_back(path):
    """/Info entry and XMP value of every pair, as pikepdf reads them."""
    with pikepdf.open(path) as pdf:
        info = {key: str(pdf.docinfo.get("/" + key, "")) for key in PAIRS}
        meta = pdf.open_metadata(set_pikepdf_as_editor=False)
        xmp = {key: meta.get(prop) for key, (prop, _) in PAIRS.items()}
    return info, xmp


def expected(key, value):
    """What the /Info entry and the XMP property hold after the pair is set to value."""
    if key in ("CreationDate", "ModDate"):
        return NEW_PDF_DATE, NEW_DATE
    if key == "Trapped":
        return "/" + value, value
    return value, [value] if key == "Author" else value


@pytest.mark.parametrize("face", sorted(FACES))
@pytest.mark.parametrize("key, member", list(member_cases()))
def test_each_member_edited_alone_is_the_edit(tmp_path, face, key, member):
    path = paired_file(tmp_path / "paired.pdf")
    before_info, before_xmp = read_back(path)
    FACES[face](path, [edit(line_of(path), key, member)], tmp_path)
    info, xmp = read_back(path)
    want_info, want_xmp = expected(key, new_value(key))
    assert (info[key], xmp[key]) == (want_info, want_xmp)
    # The other pairs keep what they held.
    for other in PAIRS:
        if other not in (key, "ModDate"):
            assert (info[other], xmp[other]) == (before_info[other], before_xmp[other]), other


@pytest.mark.parametrize("face", sorted(FACES))
def test_a_line_read_back_unchanged_changes_nothing(tmp_path, face):
    path = paired_file(tmp_path / "paired.pdf")
    before = path.read_bytes()
    FACES[face](path, [line_of(path)], tmp_path)
    assert path.read_bytes() == before


@pytest.mark.parametrize("face", sorted(FACES))
def test_two_members_that_differ_and_neither_holds_the_file_refuse_the_line(tmp_path, face):
    path = paired_file(tmp_path / "paired.pdf")
    before = path.read_bytes()
    line = line_of(path)
    line["title"] = "One title"
    line["xmp"]["dc:title"] = {"x-default": "Another title"}
    with pytest.raises(ValueError) as refused:
        FACES[face](path, [line], tmp_path)
    message = str(refused.value)
    assert 'title ("One title") and xmp.dc:title ("Another title") set Title (dc:title) to ' \
        "different values, and neither holds what the file holds" in message, message
    # The status of a value the file refuses.
    assert face != "cli" or message.startswith("exit 4:"), message
    assert path.read_bytes() == before


@pytest.mark.parametrize("face", sorted(FACES))
def test_a_member_that_holds_what_the_file_holds_is_stale(tmp_path, face):
    # A date typed in another form than the file's, naming the instant the file holds, is
    # stale beside a new date in the XMP property; and of two members on a file whose sides
    # differ, the one the file does not hold is the edit.
    path = paired_file(tmp_path / "paired.pdf")
    line = line_of(path)
    line["info"]["CreationDate"] = "2020-01-02T03:04:05+01:00"
    line["xmp"]["xmp:CreateDate"] = NEW_DATE
    FACES[face](path, [line], tmp_path)
    info, xmp = read_back(path)
    assert (info["CreationDate"], xmp["CreationDate"]) == (NEW_PDF_DATE, NEW_DATE)


@pytest.mark.parametrize("face", sorted(FACES))
def test_lines_of_one_file_apply_each_on_the_result_of_the_one_before(tmp_path, face):
    # The second line's two members differ; the first line left the file holding one of them,
    # so that one is stale and the other is the edit (against the file as it was, neither
    # would hold what the file holds).
    path = paired_file(tmp_path / "paired.pdf")
    line = line_of(path)
    first = edit(line, "Title", "title")
    second = {"file": line["file"], "title": "Second title",
              "info": {"Title": first["title"]}}
    FACES[face](path, [first, second], tmp_path)
    info, xmp = read_back(path)
    assert (info["Title"], xmp["Title"]) == ("Second title", "Second title")


@pytest.mark.parametrize("face", sorted(FACES))
def test_a_removal_added_to_a_line_is_not_set_back(tmp_path, face):
    path = paired_file(tmp_path / "paired.pdf")
    line = line_of(path)
    line["remove_info"] = ["Subject"]
    line["remove_xmp"] = ["dc:title"]
    FACES[face](path, [line], tmp_path)
    info, xmp = read_back(path)
    assert (info["Subject"], xmp["Subject"]) == ("", None)
    assert (info["Title"], xmp["Title"]) == ("", None)
