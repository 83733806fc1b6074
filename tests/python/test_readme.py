"""The README's snippets work as written: its Python blocks run as one
doctest, and its C block, compiled against the built library, prints the
text block that follows it. So do the Python blocks of the package's
description (the wheel's long description)."""

import doctest
import os
import pathlib
import re
import shutil
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[2]
README = (ROOT / "README.md").read_text(encoding="utf-8")
DESCRIPTION_PATH = ROOT / "src" / "lib" / "DESCRIPTION.md"
DESCRIPTION = DESCRIPTION_PATH.read_text(encoding="utf-8")


def blocks(language, text=README):
    return re.findall(rf"^```{language}\n(.*?)^```$", text, re.M | re.S)


def run_doctests(path, text):
    """Runs the Python blocks of a Markdown text as one doctest; the number
    of examples run."""
    snippets = blocks("python", text)
    assert snippets, f"{path.name} has no python block"
    for snippet in snippets:
        # A block without prompts would pass without running anything.
        assert snippet.startswith(">>> "), f"not a doctest block:\n{snippet}"
    test = doctest.DocTestParser().get_doctest("\n".join(snippets), {}, path.name, str(path), 0)
    report = []
    runner = doctest.DocTestRunner(verbose=False)
    runner.run(test, out=report.append)
    assert runner.failures == 0, "".join(report)
    return runner.tries


def test_python_snippets_run_as_doctests():
    assert run_doctests(ROOT / "README.md", README) >= 10


def test_description_snippets_run_as_doctests():
    assert run_doctests(DESCRIPTION_PATH, DESCRIPTION) >= 5


def test_c_snippet_prints_what_the_readme_shows(tmp_path):
    found = re.search(r"^```c\n(.*?)^```$.*?^```text\n(.*?)^```$", README, re.M | re.S)
    assert found, "README.md has no c block followed by a text block"
    source, expected = found.groups()
    (tmp_path / "snippet.c").write_text(source)
    build = pathlib.Path(os.environ["QUORVIL_BUILD_DIR"])
    # A sanitizer runtime preloaded for the tests stays out of the compiler.
    compile_env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    subprocess.run(
        [os.environ.get("CC") or shutil.which("cc") or "gcc", "-std=c11", "-Wall", "-Wextra",
         "-Werror", "-pedantic", f"-I{ROOT / 'include'}", "snippet.c", "-o", "snippet",
         f"-L{build}", "-lquorvil", f"-Wl,-rpath,{build}"],
        cwd=tmp_path, env=compile_env, check=True)
    run = subprocess.run([tmp_path / "snippet"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout == expected
