"""cmake/exports_from_header.py: the export list and the signature table it reads from a header,
and the configure error, naming the line, for a declaration it cannot read."""

import contextlib
import importlib.util
import io
import pathlib
import sys
import tempfile
import unittest

GENERATOR = pathlib.Path(__file__).resolve().parents[1] / "cmake" / "exports_from_header.py"
spec = importlib.util.spec_from_file_location("exports_from_header", GENERATOR)
generator = importlib.util.module_from_spec(spec)
spec.loader.exec_module(generator)

SOUND_HEADER = """\
/* A library. TAVRIN_API int32_t TAVRIN_CALL NotAnExport(void); in a comment is no export. */
#ifndef SAMPLE_H
#define SAMPLE_H
#define TAVRIN_API __attribute__((visibility("default")))
#ifdef __cplusplus
extern "C" {
#endif

typedef struct Block {
    uint16_t Count; /* items */
    char* Name;
} Block;

/* ---- Polling cycle ------------------------------------------------------------------- */

/* One cycle. */
TAVRIN_API int32_t TAVRIN_CALL UpdateData(void);
TAVRIN_API int32_t TAVRIN_CALL ReadBlock(uint16_t index, Block *block,
                                         const char* name,   uint8_t  size);

/* ---- Names ------------------------------------------------------------------------- */

// Stores a name.
TAVRIN_API int32_t TAVRIN_CALL SetName(uint32_t index, const char * name);

#ifdef __cplusplus
}
#endif
#endif
"""


def run(header_text):
    """(status, stderr, output folder) of the generator over a header of the given text."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="exports-from-header-"))
    header = folder / "sample.h"
    header.write_text(header_text)
    errors = io.StringIO()
    with contextlib.redirect_stderr(errors), contextlib.redirect_stdout(io.StringIO()):
        status = generator.main([str(header), str(folder / "out")])
    return status, errors.getvalue(), folder / "out"


class SoundHeader(unittest.TestCase):
    def test_lists_every_export_and_writes_each_prototype_under_its_section(self):
        status, errors, out = run(SOUND_HEADER)
        self.assertEqual((status, errors), (0, ""))
        self.assertEqual((out / "exports.txt").read_text(), "ReadBlock\nSetName\nUpdateData\n")
        table = (out / "signatures.txt").read_text().split("\n\n", 1)[1]
        self.assertEqual(
            table,
            "# Polling cycle\n"
            "int32_t UpdateData(void);\n"
            "int32_t ReadBlock(uint16_t index, Block* block, const char* name, uint8_t size);\n"
            "\n"
            "# Names\n"
            "int32_t SetName(uint32_t index, const char* name);\n",
        )

    def test_leaves_unchanged_files_alone(self):
        _, _, out = run(SOUND_HEADER)
        before = {path.name: path.stat().st_mtime_ns for path in out.iterdir()}
        with contextlib.redirect_stdout(io.StringIO()):
            generator.main([str(out.parent / "sample.h"), str(out)])
        self.assertEqual({path.name: path.stat().st_mtime_ns for path in out.iterdir()}, before)


class UnreadableDeclaration(unittest.TestCase):
    CASES = [
        ("TAVRIN_API int32_t Forgotten(void);", "cannot read this declaration"),
        ("int32_t NotMarked(uint16_t index);", "cannot read this declaration"),
        ("TAVRIN_API int32_t TAVRIN_CALL Callback(void (*done)(int));",
         "cannot read this declaration"),
        ("TAVRIN_EXPORT(Hidden)", "cannot read this declaration"),
        ("TAVRIN_API int32_t TAVRIN_CALL Array(char name[8]);", "cannot read the parameter"),
        ("TAVRIN_API int32_t TAVRIN_CALL Unnamed(uint16_t);", "cannot read the parameter"),
        ("TAVRIN_API int32_t TAVRIN_CALL Wide(unsigned int index);", "cannot read the parameter"),
        ("TAVRIN_API int32_t TAVRIN_CALL Empty();", "write (void)"),
        ("TAVRIN_API int32_t TAVRIN_CALL UpdateData(void);", "UpdateData is declared twice"),
    ]

    def test_stops_with_the_line_of_the_declaration(self):
        lines = SOUND_HEADER.splitlines(keepends=True)
        at = lines.index("// Stores a name.\n")
        for declaration, message in self.CASES:
            with self.subTest(declaration):
                status, errors, out = run("".join(lines[:at] + [declaration + "\n"] + lines[at:]))
                self.assertEqual(status, 1)
                self.assertIn(f"sample.h:{at + 1}: ", errors)
                self.assertIn(message, errors)
                self.assertFalse(out.exists())

    def test_a_header_without_exports_is_refused(self):
        status, errors, _ = run("/* nothing */\n")
        self.assertEqual(status, 1)
        self.assertIn("declares no export", errors)


if __name__ == "__main__":
    sys.exit(unittest.main())
