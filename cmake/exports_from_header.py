#!/usr/bin/env python3
"""Reads the library's exports from its public header, the one place where they are written.

    exports_from_header.py HEADER OUTPUT_DIR

writes into OUTPUT_DIR
    exports.txt      the exported names, sorted, one a line (the version script, the
                     module-definition file and the export checks are made from it)
    signatures.txt   each export's C prototype as the header declares it, in the header's order,
                     under the header's section titles (the Python package binds its exports
                     from this table)
and prints the number of exports. A file whose contents would not change is left alone, so that
nothing is linked again for a comment changed in the header.

An export is declared on its own, one function a declaration:

    TAVRIN_API int32_t TAVRIN_CALL Name(uint16_t index, float* value);

Besides such declarations the header holds only comments, preprocessor lines, the blocks it
declares (typedef struct ... { ... } Name;) and the extern "C" braces. Anything else, a
declaration of another shape among them, stops the build with the line it stands on, rather than
leaving an export out of the lists.
"""

import re
import sys
from pathlib import Path

IDENTIFIER = r"[A-Za-z_]\w*"
# "uint16_t index", "const char* name", "TavrinProgramData* data"
PARAMETER = re.compile(
    rf"(?P<type>(?:const\s+)?{IDENTIFIER}(?:\s*\*)*)(?:\s+|(?<=\*))(?P<name>{IDENTIFIER})"
)
DECLARATION = re.compile(
    rf"TAVRIN_API\s+(?P<result>{IDENTIFIER})\s+TAVRIN_CALL\s+(?P<name>{IDENTIFIER})\s*"
    r"\((?P<parameters>[^()]*)\)\s*;"
)
BLOCK = re.compile(rf"typedef\s+struct\s+{IDENTIFIER}\s*\{{[^{{}}]*\}}\s*{IDENTIFIER}\s*;")
EXTERN_C = re.compile(r'extern\s+"C"\s*\{|\}')
SECTION = re.compile(r"/\*\s*-{4}\s*(?P<title>.*?)\s*-+\s*\*/")


class UnreadableHeader(Exception):
    pass


def blank_all(text, pattern):
    """The text with every match turned into spaces, line breaks kept: positions and line
    numbers stay those of the header."""
    return pattern.sub(lambda match: re.sub(r"[^\n]", " ", match.group()), text)


def without_comments_and_preprocessor(text):
    comment_or_directive = re.compile(r"/\*.*?\*/|//[^\n]*|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*",
                                      re.S | re.M)
    return blank_all(text, comment_or_directive)


def line_of(text, position):
    return text.count("\n", 0, position) + 1


def parameters_of(text, where):
    """The parameter list of a prototype, each as "type name" spaced as "const char* name"."""
    text = " ".join(text.split())
    if text == "void":
        return "void"
    if text == "":
        raise UnreadableHeader(f"{where}: an empty parameter list: write (void)")
    parameters = []
    for item in text.split(","):
        parameter = PARAMETER.fullmatch(item.strip())
        if parameter is None:
            raise UnreadableHeader(f"{where}: cannot read the parameter {item.strip()!r}")
        c_type = re.sub(r"\s*\*", "*", parameter["type"])
        parameters.append(f"{c_type} {parameter['name']}")
    return ", ".join(parameters)


def read_exports(header):
    """[(section title, name, prototype)] of the header's exports, in its order; raises
    UnreadableHeader naming the line of anything it cannot read."""
    source = header.read_text()
    code = without_comments_and_preprocessor(source)
    sections = [(match.start(), match["title"]) for match in SECTION.finditer(source)]

    exports, names = [], set()
    for match in DECLARATION.finditer(code):
        where = f"{header}:{line_of(code, match.start())}"
        name = match["name"]
        if name in names:
            raise UnreadableHeader(f"{where}: {name} is declared twice")
        names.add(name)
        section = next((title for start, title in reversed(sections) if start < match.start()),
                       "")
        parameters = parameters_of(match["parameters"], where)
        exports.append((section, name, f"{match['result']} {name}({parameters});"))

    rest = blank_all(blank_all(blank_all(code, DECLARATION), BLOCK), EXTERN_C)
    leftover = re.search(r"\S", rest)
    if leftover:
        line = line_of(rest, leftover.start())
        text = source.splitlines()[line - 1].strip()
        raise UnreadableHeader(
            f"{header}:{line}: cannot read this declaration: {text!r}\n"
            "  An export is declared as TAVRIN_API <result> TAVRIN_CALL <Name>(<type> <name>, ...);"
        )
    if not exports:
        raise UnreadableHeader(f"{header}: declares no export")
    return exports


def write_if_changed(path, text):
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def signature_table(header, exports):
    lines = [
        "# The exports of the TavrinComm library with their C signatures, one a line, as",
        f"# {header.name} declares them (without TAVRIN_API and TAVRIN_CALL); made from the header",
        "# by the build. tavrin.lib binds every line with ctypes when it loads the library.",
    ]
    section = None
    for title, _, prototype in exports:
        if title != section:
            lines += ["", f"# {title}"] if title else [""]
            section = title
        lines.append(prototype)
    return "\n".join(lines) + "\n"


def main(arguments):
    if len(arguments) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    header, output = Path(arguments[0]), Path(arguments[1])
    try:
        exports = read_exports(header)
    except (OSError, UnreadableHeader) as error:
        print(error, file=sys.stderr)
        return 1
    names = sorted(name for _, name, _ in exports)
    output.mkdir(parents=True, exist_ok=True)
    write_if_changed(output / "exports.txt", "".join(f"{name}\n" for name in names))
    write_if_changed(output / "signatures.txt", signature_table(header, exports))
    print(len(names))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
