#!/usr/bin/env python3
"""Checks that every link in README.md and docs/*.md leads somewhere: a relative link names a
file or folder that exists, and a #anchor names a heading of the Markdown file it points into
(anchors as GitHub makes them from headings). Links to other sites are not followed. Lists
each broken link as FILE:LINE: TARGET: why, and fails when there is one.

Usage: check-doc-links.py [FILE...]   (default: README.md and docs/*.md of this repository)
"""

import functools
import os
import re
import sys
import urllib.parse
from pathlib import Path

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) and ![alt](target), with an optional "title" after the target; the text may
# run over several lines of one paragraph.
LINK = re.compile(r"!?\[(?:[^\]\n]|\n(?!\s*\n))*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(path):
    """The file's lines, with those of fenced code blocks left empty."""
    lines = path.read_text(encoding="utf-8").splitlines()
    fenced = False
    for index, line in enumerate(lines):
        fence = FENCE.match(line)
        if fence:
            fenced = not fenced
        if fence or fenced:
            lines[index] = ""
    return lines


def slug(heading):
    """The anchor GitHub gives a heading: link text kept, lower case, punctuation but '-' and
    '_' dropped, each space a '-'."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"[^\w\- ]", "", text.strip().lower())
    return text.replace(" ", "-")


@functools.cache
def anchors(path):
    """The anchors of a Markdown file's headings; a repeated heading gets -1, -2, ..."""
    seen = {}
    found = set()
    for line in prose_lines(path):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def broken_links(path):
    """(line number, target, why) of each link in the file that leads nowhere."""
    prose = "\n".join(CODE_SPAN.sub("code", line) for line in prose_lines(path))
    for match in LINK.finditer(prose):
        target = match.group(1)
        if not target or SCHEME.match(target):
            continue
        number = prose.count("\n", 0, match.start(1)) + 1
        file_part, _, anchor = target.partition("#")
        destination = path
        if file_part:
            destination = (path.parent / urllib.parse.unquote(file_part)).resolve()
            if not destination.exists():
                yield number, target, "no such file"
                continue
        if not anchor:
            continue
        if destination.suffix != ".md" or destination.is_dir():
            yield number, target, "an anchor into a file that is not Markdown"
        elif urllib.parse.unquote(anchor) not in anchors(destination):
            yield number, target, f"no heading with anchor #{anchor} in {destination.name}"


def main(arguments):
    root = Path(__file__).resolve().parent.parent
    files = [Path(name) for name in arguments]
    if not files:
        files = [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    problems = 0
    for path in files:
        for number, target, why in broken_links(path.resolve()):
            print(f"{os.path.relpath(path)}:{number}: {target}: {why}", file=sys.stderr)
            problems += 1
    if problems:
        print(f"check-doc-links: {problems} broken link(s)", file=sys.stderr)
        return 1
    print(f"documentation links: every link of {len(files)} files resolves")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
