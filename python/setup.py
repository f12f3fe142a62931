"""Builds the extension tallowin._core with the project's CMake build, then lets setuptools
package it with the Python files.

The CMake build folder is build-python beside the checkout's build folder (or
TALLOWIN_CMAKE_BUILD_DIR), so a second install builds only what changed and a compiler
cache finds the objects of the main build. Only the module's target is built.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


def project_version():
    """The version the project's CMakeLists.txt gives, the one place it is kept."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*Tallowin\s+VERSION\s+([0-9][0-9.]*)", text)
    if found is None:
        raise RuntimeError(f"no project VERSION in {ROOT / 'CMakeLists.txt'}")
    return found.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = pathlib.Path(os.environ.get("TALLOWIN_CMAKE_BUILD_DIR", ROOT / "build-python"))
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DTALLOWIN_GUI=OFF", "-DTALLOWIN_BENCH=OFF", "-DTALLOWIN_FUZZ=OFF",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        # A folder configured before keeps its generator.
        if (build_dir / "CMakeCache.txt").exists():
            configure = [word for word in configure if word not in ("-G", "Ninja")]
        subprocess.run(configure, check=True)
        jobs = str(self.parallel or os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "tallowin_python",
                        "-j", jobs], check=True)
        built = list((build_dir / "python" / "tallowin").glob("_core*.so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one built extension in {build_dir}, found {built}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    ext_modules=[Extension("tallowin._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
