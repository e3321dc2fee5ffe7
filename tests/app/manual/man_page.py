#!/usr/bin/env python3
"""Renders the manual page with `man -l` and checks that its OPTIONS section names every option that
`zelvora --help` lists, and that groff has no warning about the page. Skips where man is missing, except
under CI=true.

usage: man_page.py ZELVORA PAGE"""
import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test

# An option as a word of its own: "-q", "--quiet", "--sheet" of "--sheet NAME", and "--" alone.
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*|--)(?![\w-])")


def help_options(zelvora):
    """The options in the first column of --help's lines that start with an indented "-"."""
    text = subprocess.run([zelvora, "--help"], capture_output=True, check=True).stdout.decode("utf-8")
    options = set()
    for line in text.splitlines():
        if re.match(r"^\s+-", line):
            first_column = re.split(r"\s{2,}", line.strip())[0]
            options.update(OPTION.findall(first_column))
    return options


def rendered(page, warnings):
    """The page as man shows it, as plain text; man's complaints about it on standard error."""
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="100", MAN_KEEP_FORMATTING="")
    arguments = ["man", "-l", "-E", "UTF-8", "--no-hyphenation", "--no-justification", page]
    if warnings:
        arguments[1:1] = ["--warnings"]
    run = subprocess.run(arguments, capture_output=True, env=env, check=True)
    text = run.stdout.decode("utf-8")
    # Overstrike bold and underline as col -b strips them; groff's minus signs and hyphens as ASCII.
    text = re.sub(r".\x08", "", text)
    return text.replace("\u2212", "-").replace("\u2010", "-"), run.stderr.decode("utf-8")


def section(text, name):
    """The lines under the heading `name`, up to the next heading (a line in capitals at column 0)."""
    lines = text.splitlines()
    if name not in lines:
        return ""
    start = lines.index(name) + 1
    end = next((i for i in range(start, len(lines)) if re.match(r"^[A-Z][A-Z ]+$", lines[i])), len(lines))
    return "\n".join(lines[start:end])


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    zelvora, page = sys.argv[1], sys.argv[2]
    if shutil.which("man") is None:
        if os.environ.get("CI") == "true":
            print("FAIL: man (man-db) is missing, and CI must run this test")
            return 1
        print("SKIPPED: man (man-db) is not installed")
        return SKIPPED
    options = help_options(zelvora)
    if not {"-h", "--help"} <= options:
        print(f"FAIL: --help lists no -h/--help of its own; read {sorted(options)}")
        return 1
    text, _ = rendered(page, warnings=False)
    documented = set(OPTION.findall(section(text, "OPTIONS")))
    missing = sorted(options - documented)
    if missing:
        print(f"FAIL: OPTIONS of {page} does not name {missing}, which --help lists")
        return 1
    for heading in ("SYNOPSIS", "EXIT STATUS", "FILES", "EXAMPLES"):
        if not section(text, heading).strip():
            print(f"FAIL: {page} has no {heading}")
            return 1
    _, complaints = rendered(page, warnings=True)
    if complaints:
        print(f"FAIL: man warns about {page}:\n{complaints}")
        return 1
    print(f"{page}: every option of --help is documented: {' '.join(sorted(options))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
