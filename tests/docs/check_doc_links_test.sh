#!/usr/bin/env bash
# The documentation link checker on a fixture of good and broken links: it must name exactly
# the broken ones, with their lines, and fail.
# Usage: check_doc_links_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
cd "$source_dir/tests/docs/fixture"

status=0
output=$("$source_dir/scripts/check-doc-links.py" README.md docs/*.md 2>&1) || status=$?
expected="README.md:15: docs/gone.md: no such file
README.md:15: docs/guide.md#nowhere: no heading with anchor #nowhere in guide.md
README.md:16: #same-2: no heading with anchor #same-2 in README.md
README.md:16: docs/notes.txt#top: an anchor into a file that is not Markdown
README.md:17: #nowhere: no heading with anchor #nowhere in README.md
README.md:24: #a-comment-in-code-not-a-heading: no heading with anchor #a-comment-in-code-not-a-heading in README.md
check-doc-links: 6 broken link(s)"
if [ "$status" -ne 1 ] || [ "$output" != "$expected" ]; then
    echo "check_doc_links_test: status $status, output:" >&2
    echo "$output" >&2
    echo "expected status 1 and:" >&2
    echo "$expected" >&2
    exit 1
fi
echo "the link checker names exactly the broken links"
