#!/usr/bin/env python3
"""Puts a generated section into a page between its begin and end markers.

    put_section.py PAGE SECTION BEGIN END [--append]

Replaces what the markers enclose with the text of the file SECTION. A page without the
markers is left alone, or with --append gets the markers and the section at its end.
"""
import re
import sys

page, section, begin, end = sys.argv[1:5]
append = "--append" in sys.argv[5:]
block = begin + "\n" + open(section).read() + end
text = open(page).read()
if begin in text:
    text = re.sub(re.escape(begin) + ".*?" + re.escape(end), lambda m: block, text, flags=re.S)
elif append:
    text = text.rstrip("\n") + "\n\n" + block + "\n"
else:
    sys.exit(0)
open(page, "w").write(text)
