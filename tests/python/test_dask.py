"""tallowin.dask on a LocalCluster of two worker processes: info over the corpus and
set --from-json-style edits over a copy of it, compared with the command line line for line."""

import json
import os
import re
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
    for (path, data), facts in zip(pairs, shipped):
        if path in lines:
            assert facts == lines[path], path
            assert facts["file_size"] == len(data), path
        else:
            assert facts["file"] == path and facts["error"], facts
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
    cli = run_cli("set", "--from-json", jsonl, check=False)
    dask_edits = edited(copies["dask"])
    dask_results = td.set(db.from_sequence(dask_edits, npartitions=8),
                          errors="record").compute()

    # The files each refuses, by their place in the corpus: the command line names each on
    # standard error, Dask records it.
    def place(path):
        for which in copies:
            if path.startswith(str(tmp_path / which) + os.sep):
                return os.path.relpath(path, tmp_path / which)
        raise AssertionError(f"{path} is no copy")

    said = cli.stderr.decode().splitlines()
    cli_failed = {}
    for message in said[:-1]:
        found = re.match(r"tallowin-cli: (?:cannot save )?(.+?\.pdf): (.*)$", message, re.I)
        assert found, message
        cli_failed[place(found.group(1))] = found.group(2)
    dask_failed = {place(r["file"]): r for r in dask_results if r["error"]}
    assert sorted(cli_failed) == sorted(dask_failed)
    assert said[-1] == (f"{len(cli_edits)} files, {len(cli_edits) - len(cli_failed)} done, "
                        f"{len(cli_failed)} failed")
    # Each refusal is one its line foretells: a file certified with no changes allowed (exit
    # 4), or one only the quick reader reads, which no save loads (exit 2).
    certified = {place(line["file"]) for line in dask_edits if line["certified"] == 1}
    assert certified, "the corpus holds a certified file"
    for name, result in dask_failed.items():
        if name in certified:
            assert (result["error"], cli_failed[name]) == (
                "SaveError", "the file is certified and its signer allowed no changes "
                "(--force appends the change anyway; the signature stays valid, but validators "
                "will report the change)"), name
        else:
            assert (result["error"], cli_failed[name]) == (
                "NotAPdfError", "not a PDF file or damaged beyond repair"), name
    assert certified <= set(dask_failed)
    assert cli.returncode == (4 if certified else 2 if cli_failed else 0), cli.stderr

    # Every other file holds its edit, the same after either.
    after_cli = cli_info_lines(copies["cli"])
    after_dask = cli_info_lines(copies["dask"])
    volatile = {"file", "modified", "modified_text", "file_size", "file_size_text"}
    for line in dask_edits:
        name = place(line["file"])
        a = str(tmp_path / "cli" / name)
        left = {k: v for k, v in after_cli[a].items() if k not in volatile}
        right = {k: v for k, v in after_dask[line["file"]].items() if k not in volatile}
        assert left == right, name
        if name not in dask_failed:
            assert (right["title"], right["author"]) == (line["title"], line["author"]), name

    # Stripping: a signed file is refused, one no save loads fails, every other loses every
    # information entry and its XMP (a PDF/A file keeps its identification alone).
    stripping = copies["dask"][:20] + [str(tmp_path / "dask" / name) for name in certified]
    signed = {line["file"] for line in dask_edits if line["signatures"] or line["certified"]}
    unloadable = {line["file"] for line in dask_edits
                  if place(line["file"]) in dask_failed and line["file"] not in signed}
    stripped = td.strip(db.from_sequence(stripping, npartitions=2), errors="record").compute()
    for path, result in zip(stripping, stripped):
        if path in signed:
            assert result["error"] == "SaveError" and "signed" in result["reason"], result
        elif path in unloadable or path not in after_dask:
            assert result["error"] == "NotAPdfError", result
        else:
            assert result["error"] is None, result
            facts = tallowin.info(path, all=True)
            claimed = {"pdfaid:part", "pdfaid:conformance"} if facts["conformance"] else set()
            assert (facts["title"], facts["info"]) == ("", {}), path
            assert set(facts["xmp"]) <= claimed, path
    assert any(result["error"] is None for result in stripped)
    assert any(result["error"] == "SaveError" for result in stripped)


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
