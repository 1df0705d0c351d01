"""Where the package looks for the library, in order, and what it says when none is there."""

import os

import pytest

from tavrin import LibraryNotFound
from tavrin._loader import bundled_path, load_library


class FakeLoader:
    """Stands in for ctypes.CDLL: opens only the files in `loadable`, and records every try."""

    def __init__(self, *loadable):
        self.loadable = set(loadable)
        self.tried = []

    def __call__(self, name):
        self.tried.append(name)
        if name not in self.loadable:
            raise OSError(f"{name}: cannot open shared object file")
        return f"handle of {name}"


def bundle(package_dir, target=None):
    """Puts a library into the package: a file, or a link to `target`."""
    path = bundled_path(str(package_dir))
    os.makedirs(os.path.dirname(path))
    if target is None:
        open(path, "wb").close()
    else:
        os.symlink(target, path)
    return path


def load(environ, package_dir, found_by_system, loader):
    return load_library(environ, str(package_dir), lambda name: found_by_system, loader)


def test_tavrin_library_is_the_one_file_loaded(tmp_path):
    chosen = str(tmp_path / "mine.so")
    loader = FakeLoader(chosen)
    bundle(tmp_path)
    assert load({"TAVRIN_LIBRARY": chosen}, tmp_path, "libTavrinComm.so.1", loader) == (
        chosen, f"handle of {chosen}")
    assert loader.tried == [chosen]


def test_a_tavrin_library_that_does_not_load_is_reported_not_replaced(tmp_path):
    loader = FakeLoader(bundle(tmp_path), "libTavrinComm.so.1")
    with pytest.raises(LibraryNotFound, match="TAVRIN_LIBRARY=missing.so"):
        load({"TAVRIN_LIBRARY": "missing.so"}, tmp_path, "libTavrinComm.so.1", loader)
    assert loader.tried == [os.path.abspath("missing.so")]


def test_the_copy_in_the_package_comes_before_the_system_search(tmp_path):
    path = bundle(tmp_path)
    loader = FakeLoader(path, "libTavrinComm.so.1")
    assert load({}, tmp_path, "libTavrinComm.so.1", loader)[0] == path


def test_a_linked_copy_is_loaded_from_where_the_link_leads(tmp_path):
    # An installed package links the prefix's library, which finds its neighbours there.
    (tmp_path / "lib").mkdir()
    real = tmp_path / "lib" / "libTavrinComm.so.1"
    real.touch()
    package = tmp_path / "package"
    bundle(package, target=str(real))
    loader = FakeLoader(str(real))
    assert load({}, package, None, loader)[0] == str(real)


def test_the_system_search_comes_last(tmp_path):
    loader = FakeLoader("libTavrinComm.so.1")
    assert load({}, tmp_path, "libTavrinComm.so.1", loader)[0] == "libTavrinComm.so.1"


def test_nothing_found_names_every_place_looked(tmp_path):
    with pytest.raises(LibraryNotFound) as raised:
        load({}, tmp_path, None, FakeLoader())
    message = str(raised.value)
    assert "TAVRIN_LIBRARY: not set" in message
    assert f"{bundled_path(str(tmp_path))}: no such file" in message
    assert "the system's library search for TavrinComm: nothing found" in message


@pytest.mark.parametrize("chosen, expected", [(None, "fast"), ("normal", "normal")])
def test_replies_are_taken_as_they_come_unless_the_user_chose_a_timing(tmp_path, chosen, expected):
    environ = {} if chosen is None else {"TAVRIN_TIMING": chosen}
    load(environ, tmp_path, "libTavrinComm.so.1", FakeLoader("libTavrinComm.so.1"))
    assert environ["TAVRIN_TIMING"] == expected
