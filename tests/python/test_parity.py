"""The module and the command line give the same facts for every corpus file, member for
member, and fail on the same files with the matching exception."""

import pytest

import tallowin
from conftest import cli_info_lines, corpus_groups, run_cli

# Exit status 3 of the command line: a password is needed or no password opens the file.
_PASSWORD_ERRORS = (tallowin.PasswordError, tallowin.OtherSecurityHandlerError)


# Files the whole-document reader cannot load warn that their page size is a default.
@pytest.mark.filterwarnings("ignore::tallowin.MetadataWarning")
def test_info_matches_the_command_line_for_every_corpus_file():
    compared = 0
    for password, paths in corpus_groups().items():
        lines = cli_info_lines(paths, password)
        for path in paths:
            if path in lines:
                assert tallowin.info(path, password=password) == lines[path], path
                compared += 1
                continue
            status = run_cli("info", path, password=password).returncode
            with pytest.raises(_PASSWORD_ERRORS if status == 3 else tallowin.Error):
                tallowin.info(path, password=password)
    assert compared > 0


def escaped(text):
    """A text as the command line keeps it on one line (keys, info's text)."""
    out = []
    for c in text:
        if c == "\\":
            out.append("\\\\")
        elif c in "\n\r\t":
            out.append({"\n": "\\n", "\r": "\\r", "\t": "\\t"}[c])
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\x%02x" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def test_keys_match_the_command_line():
    for password, paths in corpus_groups().items():
        for path in paths:
            result = run_cli("keys", path, password=password)
            if result.returncode != 0:
                with pytest.raises(tallowin.Error):
                    tallowin.keys(path, password=password)
                continue
            printed = [line.split("\t", 1)[1] for line in result.stdout.decode().splitlines()]
            texts = tallowin.keys(path, password=password).values()
            assert [escaped(text) for text in texts] == printed, path
