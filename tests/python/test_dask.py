"""tallowin.dask on a LocalCluster of two worker processes: info over the corpus and
set --from-json-style edits over a copy of it, compared with the command line line for line."""

import json
import os
import shutil

import pytest

import tallowin
import tallowin.dask as td
from conftest import CORPUS, cli_info_lines, corpus_groups, pdf_bytes, run_cli

db = pytest.importorskip("dask.bag")
pikepdf = pytest.importorskip("pikepdf")
distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        yield client


def unencrypted_corpus():
    return sorted(corpus_groups().get(None, []))


def test_info_over_the_corpus_matches_the_command_line(client):
    paths = unencrypted_corpus()
    lines = cli_info_lines(paths)
    bag = db.from_sequence(paths, npartitions=8)
    results = td.info(bag, errors="record").compute()
    assert len(results) == len(paths)
    for path, facts in zip(paths, results):
        if path in lines:
            assert facts == lines[path], path
        else:
            assert facts["error"] in {"NotAPdfError", "PasswordError",
                                      "OtherSecurityHandlerError"}, facts

    # The same from bytes shipped in the bag, and as a frame.
    pairs = [(p, open(p, "rb").read()) for p in paths[:40]]
    shipped = td.info(db.from_sequence(pairs, npartitions=4), errors="record").compute()
    assert [r for r in shipped if "error" not in r] == \
        [{**lines[p], "file_size": lines[p]["file_size"]} for p, _ in pairs if p in lines]
    frame = td.info_frame(db.from_sequence([p for p in paths[:40] if p in lines]))
    assert list(frame["title"]) == [lines[p]["title"] for p in paths[:40] if p in lines]
    assert "viewer_preferences.fit_window" in frame.columns

    # A failure names the item's path, raised or recorded.
    junk = db.from_sequence([("junk.pdf", b"\0no PDF")])
    with pytest.raises(tallowin.NotAPdfError, match="junk.pdf"):
        td.info(junk).compute()
    with pytest.raises(tallowin.NotAPdfError, match="junk.pdf"):
        td.keys(junk).compute()
    assert td.info(junk, errors="record").compute() == [
        {"file": "junk.pdf", "error": "NotAPdfError",
         "reason": "not a PDF file or damaged beyond repair"}]
    with pytest.raises(ValueError, match="errors"):
        td.info(junk, errors="ignore")


def test_edits_over_a_copy_match_the_command_line(client, tmp_path):
    names = [p for p in unencrypted_corpus()]
    copies = {}
    for which in ("cli", "dask"):
        folder = tmp_path / which
        for path in names:
            target = folder / os.path.relpath(path, CORPUS)
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(path, target)
        copies[which] = [str(folder / os.path.relpath(p, CORPUS)) for p in names]

    def edited(paths):
        lines = cli_info_lines(paths)
        edits = []
        for i, path in enumerate(paths):
            if path in lines:
                line = dict(lines[path])
                line["title"] = f"Edited title {i} \u2713"
                line["author"] = "Records Office" if i % 2 else ""
                edits.append(line)
        return edits

    cli_edits = edited(copies["cli"])
    jsonl = tmp_path / "edits.jsonl"
    jsonl.write_text("".join(json.dumps(line) + "\n" for line in cli_edits))
    # A file certified with no changes allowed is refused (exit 4) by both.
    cli = run_cli("set", "--from-json", jsonl, check=False)
    assert cli.returncode in (0, 2, 3, 4), cli.stderr
    dask_results = td.set(db.from_sequence(edited(copies["dask"]), npartitions=8),
                          errors="record").compute()
    failed = [r for r in dask_results if r["error"]]
    assert (cli.returncode == 0) == (not failed), (cli.stderr, failed)

    after_cli = cli_info_lines(copies["cli"])
    after_dask = cli_info_lines(copies["dask"])
    volatile = {"file", "modified", "modified_text", "file_size", "file_size_text"}
    for a, b in zip(copies["cli"], copies["dask"]):
        assert (a in after_cli) == (b in after_dask)
        if a in after_cli:
            left = {k: v for k, v in after_cli[a].items() if k not in volatile}
            right = {k: v for k, v in after_dask[b].items() if k not in volatile}
            assert left == right, a
    assert any(line["title"].startswith("Edited title") for line in after_dask.values())

    stripped = td.strip(db.from_sequence(copies["dask"][:20], npartitions=2),
                        errors="record").compute()
    for result in stripped:
        if result["error"] is None:
            assert tallowin.info(result["file"])["title"] == ""


def test_lines_of_one_file_run_in_turn_in_bag_order(client, tmp_path):
    # Lines for one file (by its path and by a hard link) spread over every partition, between
    # lines for other files: each appends an author, so the file's /Author lists them in the
    # order they ran.
    path = tmp_path / "one.pdf"
    path.write_bytes(pdf_bytes(b"/Title (One)"))
    link = tmp_path / "link.pdf"
    os.link(path, link)
    others = []
    lines = []
    for i in range(24):
        other = tmp_path / f"other{i}.pdf"
        other.write_bytes(pdf_bytes(b"/Title (Other)"))
        others.append(other)
        lines.append({"file": str(other), "title": f"Other {i}"})
        lines.append({"file": str(link if i % 3 == 0 else path),
                      "add_xmp": {"dc:creator": [f"step {i}"]}})
    results = td.set(db.from_sequence(lines, npartitions=8), errors="record").compute()
    assert results == [{"file": line["file"], "error": None, "reason": None} for line in lines]
    with pikepdf.open(path) as pdf:
        assert str(pdf.docinfo["/Author"]) == "; ".join(f"step {i}" for i in range(24))
    for i, other in enumerate(others):
        with pikepdf.open(other) as pdf:
            assert str(pdf.docinfo["/Title"]) == f"Other {i}"
