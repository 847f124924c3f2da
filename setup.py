# SPDX-License-Identifier: ISC
"""Builds the extension kelvorn._kelvorn through the project's CMake build
(only its target and what it needs: the effect core and the command's file
parts), with the interpreter that runs this build."""

import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Kelvorn VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        f"-DPython_EXECUTABLE={sys.executable}", "-DKELVORN_BUILD_TESTS=OFF",
                        "-DKELVORN_BUILD_BENCH=OFF", "-DKELVORN_BUILD_LV2=OFF", "-DKELVORN_BUILD_PYTHON=ON"],
                       check=True, stdout=subprocess.DEVNULL)
        jobs = str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "kelvorn_python", "-j", jobs], check=True)
        built = next((build / "python" / "kelvorn").glob("_kelvorn*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(str(built), str(target))


setup(version=version(), ext_modules=[Extension("kelvorn._kelvorn", sources=[])], cmdclass={"build_ext": CMakeBuild})
