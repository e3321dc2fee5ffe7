#!/usr/bin/env python3
"""Checks that every option line of `zelvora --help`, in both languages, is laid out alike; renders the
manual page with `man -l` and checks that its OPTIONS section names every option that `zelvora --help`
lists, and that groff has no warning about the page. The page's part skips where man is missing, except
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


# The layout of an option line: a short option with its long one at column 2 ("  -q, --quiet"), a long
# one alone at column 6 ("      --json", "      --sheet NAME", "      --"), the description from one column
# on, a longer description wrapped at WIDTH and continued at that column.
SHORT_AND_LONG = re.compile(r"^  -[A-Za-z], --[a-z][a-z-]*(?: [A-ZÁÉÍÓÖŐÚÜŰ]+)?$")
LONG_ALONE = re.compile(r"^      --(?:[a-z][a-z-]*(?: [A-ZÁÉÍÓÖŐÚÜŰ]+)?)?$")
WIDTH = 100


def help_text(zelvora):
    return subprocess.run([zelvora, "--help"], capture_output=True, check=True).stdout.decode("utf-8")


def layout_problems(text):
    """What is out of line among the option lines of --help (and their continuation lines)."""
    problems = []
    column = None
    previous_was_option = False
    for line in text.splitlines():
        if len(line) > WIDTH and (line.startswith(" ") or previous_was_option):
            problems.append(f"longer than {WIDTH} columns: {line!r}")
        if not line.startswith(" "):
            previous_was_option = False
            continue
        if line.lstrip().startswith("-"):
            gap = re.search(r"\S {2,}(?=\S)", line)
            if gap is None:
                problems.append(f"no description two blanks after the option: {line!r}")
                continue
            option, start = line[: gap.start() + 1], gap.end()
            if not (SHORT_AND_LONG.match(option) or LONG_ALONE.match(option)):
                problems.append(f"not at column 2 as '-x, --long' nor at column 6 as '--long': {line!r}")
            if column is None:
                column = start
            elif start != column:
                problems.append(f"description at column {start}, not {column}: {line!r}")
            previous_was_option = True
        elif previous_was_option:
            indent = len(line) - len(line.lstrip(" "))
            if indent != column:
                problems.append(f"continued at column {indent}, not {column}: {line!r}")
        else:
            problems.append(f"an indented line that belongs to no option: {line!r}")
    if column is None:
        problems.append("no option lines")
    return problems


def help_options(text):
    """The options in the first column of --help's lines that start with an indented "-"."""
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
    text = help_text(zelvora)
    problems = layout_problems(text)
    if problems:
        print("FAIL: --help's option lines are not laid out alike:\n" + "\n".join(problems))
        return 1
    if shutil.which("man") is None:
        if os.environ.get("CI") == "true":
            print("FAIL: man (man-db) is missing, and CI must run this test")
            return 1
        print("SKIPPED: man (man-db) is not installed")
        return SKIPPED
    options = help_options(text)
    if not {"-h", "--help"} <= options:
        print(f"FAIL: --help lists no -h/--help of its own; read {sorted(options)}")
        return 1
    page_text, _ = rendered(page, warnings=False)
    documented = set(OPTION.findall(section(page_text, "OPTIONS")))
    missing = sorted(options - documented)
    if missing:
        print(f"FAIL: OPTIONS of {page} does not name {missing}, which --help lists")
        return 1
    for heading in ("SYNOPSIS", "EXIT STATUS", "FILES", "EXAMPLES"):
        if not section(page_text, heading).strip():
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
