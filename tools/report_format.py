"""The form of a report, for the Python side: the bench, the map's bench and
the tests read and write reports through this module alone.

It holds what report/report_format.h holds for the programs (the texts,
columns and line rules of both editions), and the suite's report_format
test checks that the two agree and that the programs' reports read back
and are written again byte for byte.

    import report_format as rf
    text = rf.header(rf.DIRGAUGE, "/srv") + rf.directory_line(rf.DIRGAUGE, 10, 0, 0, 0, "/srv") + rf.closing_rule(rf.DIRGAUGE)
    for directory in rf.read_report(open("report.txt", "rb")):
        print(directory.depth, directory.total, directory.path)

Reports are bytes (a name need not be UTF-8): the reader takes and gives
bytes; the writer takes text and gives text, for a file opened with
newline="".
"""

import re
from typing import NamedTuple, Optional

LINE_END = "\r\n"
HEADER_LINES = 8
CREDITS_START = "--"
BASE_LABEL = " base directory "
SIZE_WIDTH = 10
SHARE_WIDTH = 5
SHARE_END = "% "
INDENT_PER_LEVEL = 2
PATH_SEPARATOR = "\\"
DASHES = "-" * 58


class Edition(NamedTuple):
    name: str        # the program that writes it
    title: str       # header line 1, as written
    credits: str     # header line 2
    columns: str     # header line 6
    absolute: str    # header line 7
    rule_length: int  # dashes of header line 8 and of the closing rule
    after_base: str  # what follows the base in header line 4
    after_path: str  # what follows the path of a directory line

    @property
    def rule(self):
        return DASHES[:self.rule_length]


DIRGAUGE = Edition(
    name="dirgauge",
    title="Dirgauge2/32 - The fabulous Dirgauge now with 32bit power ",
    credits="-- rebuilt for today's hosts by the dirgauge team --------",
    columns="bytes       %rel   %abs   directory                        ",
    absolute="absolute                                                  ",
    rule_length=58,
    after_base=" ",
    after_path=" ",
)

DIRGAUGE16 = Edition(
    name="dirgauge16",
    title="Dirgauge2 - Dirgauge for DOS ",
    credits="-- DOS edition, rebuilt by the dirgauge team ------------",
    columns="bytes       %rel   %abs    directory            ",
    absolute="absolute",
    rule_length=57,
    after_base="",
    after_path="",
)

EDITIONS = (DIRGAUGE, DIRGAUGE16)

# dirgauge's stops, each on standard error between two line ends;
# CANNOT_WRITE is followed by the host's reason.
OUT_OF_MEMORY = "Out of memory!"
STACK_OVERFLOW = "Stack Overflow!"
TOO_MANY_OPEN_FILES = "Too many open files!"
CURRENT_DIRECTORY_UNKNOWN = "Cannot determine the current directory"
CANNOT_WRITE = "Cannot write the report: "
WHOLE_STOPS = (OUT_OF_MEMORY, STACK_OVERFLOW, TOO_MANY_OPEN_FILES, CURRENT_DIRECTORY_UNKNOWN)

# dirgauge16's run-time error: each d a decimal digit of the number, each h
# an upper-case hexadecimal digit of the place (segment, then offset).
RUNTIME_ERROR_PATTERN = "Runtime error ddd at hhhh:hhhh."


# Writing

def header(edition, base):
    """The eight header lines for the base directory as typed."""
    lines = [edition.title, edition.credits, "", BASE_LABEL + base + edition.after_base, "", edition.columns,
             edition.absolute, edition.rule]
    return "".join(line + LINE_END for line in lines)


def share_text(share):
    """A share as a report prints it: a number with two decimals (a text is
    taken as it is), right-aligned in its columns, then "% "."""
    text = share if isinstance(share, str) else "%.2f" % share
    return text.rjust(SHARE_WIDTH) + SHARE_END


def directory_line(edition, total, rel, abs_share, depth, path):
    """One directory line, with its line end: `depth` 0 is the base."""
    return "%s %s%s%s%s%s%s" % (str(total).rjust(SIZE_WIDTH), share_text(rel), share_text(abs_share),
                                " " * (INDENT_PER_LEVEL * (depth + 1)), path, edition.after_path, LINE_END)


def closing_rule(edition):
    return edition.rule + LINE_END


# Reading

class Directory(NamedTuple):
    depth: int    # the base is 0
    total: int
    rel: bytes    # the shares as printed, without "%"
    abs: bytes
    path: bytes   # as printed
    name: bytes   # the path less its parent's path and the separator (the base: its path)


_FIELDS = re.compile(rb"^ *(-?\d+) +(-?\d+\.\d\d)% +(-?\d+\.\d\d)% (.*)$", re.DOTALL)


def edition_titled(line):
    """The edition whose title `line` (bytes or text, without its line end) is, or None."""
    text = line.decode("latin-1") if isinstance(line, bytes) else line
    for edition in EDITIONS:
        if text.rstrip(" ") == edition.title.rstrip(" "):
            return edition
    return None


class Reader:
    """Takes a report one line at a time and gives its directories, parents
    before children, as dirgauge-map reads them: the edition from the title,
    the depth from the indentation (two blanks a level, counted from the
    base's own), each name as the part of its path after its parent's.

    Lenient, for the output of a program that may be broken (the bench): a
    line that is not a directory line, or does not continue the tree, gives
    None, and so does everything after the closing rule."""

    def __init__(self):
        self.edition: Optional[Edition] = None
        self.closed = False
        self.directories = 0
        self._root_blanks = 0
        self._paths = []  # the paths of the current directory's ancestors and its own, by depth

    def feed(self, raw):
        """The Directory on the line `raw` (bytes, with or without its line end), or None."""
        line = raw.rstrip(b"\r\n")
        if self.closed:
            return None
        if self.edition is None and self.directories == 0:
            found = edition_titled(line)
            if found:
                self.edition = found
                return None
        if self.directories and self.edition and line == self.edition.rule.encode():
            self.closed = True
            return None
        fields = _FIELDS.match(line)
        if not fields:
            return None
        after = fields.group(4)
        end = self.edition.after_path.encode() if self.edition else b""
        if end and after.endswith(end):
            after = after[:-len(end)]
        blanks = len(after) - len(after.lstrip(b" "))
        if self.directories == 0:
            if blanks < INDENT_PER_LEVEL:
                return None
            self._root_blanks = blanks - INDENT_PER_LEVEL
            depth = 0
        else:
            levels, odd = divmod(blanks - self._root_blanks, INDENT_PER_LEVEL)
            depth = levels - 1
            if odd or depth < 1 or depth > len(self._paths):
                return None
        path = after[INDENT_PER_LEVEL * (depth + 1):]
        name = path
        if depth:
            parent = self._paths[depth - 1] + PATH_SEPARATOR.encode()
            if not path.startswith(parent) or len(path) == len(parent):
                return None
            name = path[len(parent):]
        del self._paths[depth:]
        self._paths.append(path)
        self.directories += 1
        return Directory(depth, int(fields.group(1)), fields.group(2), fields.group(3), path, name)


def read_report(stream):
    """The directories of the report `stream` (a binary file or any iterable
    of byte lines), up to its closing rule."""
    reader = Reader()
    for raw in stream:
        directory = reader.feed(raw)
        if directory:
            yield directory
        elif reader.closed:
            return
