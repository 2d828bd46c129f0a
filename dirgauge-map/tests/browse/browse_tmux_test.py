#!/usr/bin/env python3
"""dirgauge-map --browse in a real terminal: tmux runs it in a detached
session, the test sends keys and reads the screen back with capture-pane.

The reports come from dirgauge on fixture trees made here (sparse files,
so large sizes cost no disk), and one is written here by hand: names no
host would give, which must not drive the terminal.

The program puts a frame counter in the window's title when
DIRGAUGE_MAP_FRAME_TITLE is set; tmux takes the title in order with the
rest of the output, so once the title counts a key, the screen shows what
that key did. Waiting is on that count, never on a clock.

Exit status 0 when every check holds, 1 when one fails, 77 (skipped)
without tmux or in a build without the terminal browser.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import unicodedata

SKIPPED = 77
# A colour set (not the default colour, 39, that tmux writes anyway).
COLOUR = re.compile(r"\x1b\[(?:\d+;)*3[0-8](?:;\d+)*m")
# Where a name begins in a row of one report: size, share and bar before it.
NAME_COLUMN = 10 + 1 + 6 + 1 + 10 + 1
# Only against a program that hangs: no correct run comes near it.
GUARD_SECONDS = 120


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 0 if unicodedata.combining(c) else 1 for c in text)


def sparse_file(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.truncate(size)


MIB = 1 << 20

# A tree shaped like /usr: lib the largest, a deep directory in it, a
# directory of nothing, and files of the base's own.
USR = {
    "lib/x86_64-linux-gnu/libbig.so": 200 * MIB,
    "lib/x86_64-linux-gnu/libsmall.so": 8 * MIB,
    "lib/python3/dist-packages/deep/er/deepest-target/data": 5 * MIB,
    "lib/modules/kernel.ko": 10 * MIB,
    "share/doc/manual.pdf": 30 * MIB,
    "share/icons/theme.tar": 60 * MIB,
    "bin/tool": 50 * MIB,
    "include/stdio.h": 5 * MIB,
    "sbin/init": 3 * MIB,
    "src/linux.tar": 2 * MIB,
    "libexec/helper": 1 * MIB,
    "lib32/ld.so": MIB // 2,
    "README": 1024,
}
# The same a week later: lib grew, share's doc shrank, games came, include went.
USR_LATER = dict(USR)
USR_LATER.update({"lib/x86_64-linux-gnu/libnew.so": 100 * MIB, "share/doc/manual.pdf": 10 * MIB,
                  "games/game.bin": 25 * MIB})
del USR_LATER["include/stdio.h"]


def make_tree(top, files, empty_dirs=("local",)):
    for name, size in files.items():
        sparse_file(os.path.join(top, name), size)
    for name in empty_dirs:
        os.makedirs(os.path.join(top, name), exist_ok=True)
    return top


HEADER = ("Dirgauge2/32 - The fabulous Dirgauge now with 32bit power \r\n"
          "-- rebuilt for today's hosts by the dirgauge team --------\r\n\r\n"
          " base directory /h \r\n\r\n"
          "bytes       %rel   %abs   directory                        \r\n"
          "absolute                                                  \r\n" + "-" * 58 + "\r\n").encode()

WIDE = "\u65e5\u672c\u8a9e\u306e\u30c7\u30a3\u30ec\u30af\u30c8\u30ea" * 4  # 40 characters, 80 columns
# Names a report can hold only when someone wrote it by hand, each with
# what the screen must show: control bytes as ?, bytes that are not UTF-8
# as U+FFFD, and characters that reorder the line as ?.
HOSTILE = [
    (b"\x1b[2J\x1b[Hcleared", "?[2J?[Hcleared"),
    (b"\x1b]2;pwned\x07title", "?]2;pwned?title"),
    (b"\x1b[31mred\x1b[0m", "?[31mred?[0m"),
    (b"\xc2\x9b" b"7mC1", "?7mC1"),
    (b"bell\x07\x08\x7f", "bell???"),
    (b"bad\xff\xfe", "bad\ufffd\ufffd"),
    (b"abc\xe2\x80\xaetxt.exe", "abc?txt.exe"),
    (WIDE.encode(), None),  # cut to its column, whole characters only
]


def hostile_report(path):
    total = sum(range(1, len(HOSTILE) + 1)) * 1000 + 1000  # 1000 bytes of the base's own
    lines = [HEADER, b"%10d  0.00%%  0.00%%   /h \r\n" % total]
    for k, (name, _) in enumerate(HOSTILE):
        lines.append(b"%10d  0.00%%  0.00%%     /h\\" % ((len(HOSTILE) - k) * 1000) + name + b" \r\n")
    lines.append(b"-" * 58 + b"\r\n")
    with open(path, "wb") as out:
        out.write(b"".join(lines))


class Pane:
    """The program in a tmux session of its own, on a server of its own."""

    def __init__(self, work, name, command, columns=80, rows=24, env=None, stdin=None):
        self.work = work
        self.name = name
        self.socket = os.path.join(work, "tmux-" + name)
        self.files = os.path.join(work, name + "-")
        self.frames = 0
        self.keys = 0
        settings = {"LANG": "C.UTF-8", "LC_ALL": "", "DIRGAUGE_MAP_FRAME_TITLE": "1"}
        settings.update(env or {})
        wrapper = os.path.join(work, name + ".sh")
        # Records the terminal's modes before and after the program and its
        # exit status, tells the test it ended, and keeps the pane open.
        with open(wrapper, "w") as out:
            out.write("#!/bin/sh\n"
                      'stty -g > "$F"before\n'
                      "trap : INT\n"  # Ctrl-C is for the program: the shell stays to tell its status
                      'if [ -n "$IN" ]; then "$@" < "$IN"; else "$@"; fi\n'
                      'echo $? > "$F"status\n'
                      'stty -g > "$F"after\n'
                      'tmux -S "$S" wait-for -S "$N"-done\n'
                      "exec sleep 100000\n")
        os.chmod(wrapper, 0o755)
        env_args = ["env"] + ["%s=%s" % item for item in settings.items()]
        env_args += ["F=" + self.files, "S=" + self.socket, "N=" + name, "IN=" + (stdin or "")]
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", name, "-c", work, "-x", str(columns), "-y", str(rows),
                  " ".join(shell_quote(a) for a in env_args + [wrapper] + command))
        self.tmux("set-option", "-t", name, "remain-on-exit", "on")
        self.wait(frames=1)

    def tmux(self, *args):
        try:
            return subprocess.run(["tmux", "-S", self.socket] + list(args), check=True, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, timeout=GUARD_SECONDS).stdout
        except subprocess.TimeoutExpired:
            raise Failure("%s: tmux %s did not come back" % (self.name, " ".join(args)))

    def counts(self):
        title = self.tmux("display-message", "-p", "-t", self.name, "#{pane_title}").strip()
        found = re.fullmatch(r"dirgauge-map frame (\d+) keys (\d+) ms [\d.]+", title)
        return (int(found.group(1)), int(found.group(2))) if found else (0, 0)

    def wait(self, frames=None, keys=None):
        deadline = time.monotonic() + GUARD_SECONDS
        while True:
            f, k = self.counts()
            if (frames is None or f >= frames) and (keys is None or k >= keys):
                self.frames, self.keys = f, k
                return
            check(time.monotonic() < deadline, "%s: no screen after %s frames, %s keys" % (self.name, frames, keys))
            time.sleep(0.01)

    def send(self, *keys, count=None, literal=False):
        """Sends tmux key names (or, literal, text); waits until the program
        has drawn the screen after the last of them."""
        self.tmux("send-keys", "-t", self.name, *(["-l"] if literal else []), *keys)
        sent = count if count is not None else (len(keys[0].encode()) if literal else len(keys))
        self.wait(keys=self.keys + sent)

    def quit(self):
        """q, and the exit status (see finish)."""
        self.tmux("send-keys", "-t", self.name, "q")
        return self.finish()

    def resize(self, columns, rows):
        self.tmux("resize-window", "-t", self.name, "-x", str(columns), "-y", str(rows))
        self.wait(frames=self.frames + 1)

    def screen(self, escapes=False):
        args = ["capture-pane", "-p", "-t", self.name] + (["-e"] if escapes else [])
        return self.tmux(*args).split("\n")[:-1]

    def rows_after_heading(self):
        lines = self.screen()
        at = next(i for i, line in enumerate(lines) if " Name" in line)
        return lines[at + 1:-1]

    def status_line(self):
        return self.screen()[-1]

    def program_pid(self):
        shell = self.tmux("display-message", "-p", "-t", self.name, "#{pane_pid}").strip()
        with open("/proc/%s/task/%s/children" % (shell, shell)) as children:
            return int(children.read().split()[0])

    def finish(self):
        """Waits for the program's end; its exit status, after checking that
        it gave the terminal back as it found it."""
        self.tmux("wait-for", self.name + "-done")
        with open(self.files + "status") as status:
            code = int(status.read())
        with open(self.files + "before") as before, open(self.files + "after") as after:
            check(before.read() == after.read(), "%s: the terminal's modes are not restored" % self.name)
        flags = self.tmux("display-message", "-p", "-t", self.name, "#{alternate_on} #{cursor_flag} #{keypad_flag}")
        check(flags.split() == ["0", "1", "0"], "%s: alternate screen, cursor, keypad left at %s" % (self.name, flags))
        return code

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


class Checks:
    def __init__(self, args, work):
        self.map = args.map
        self.work = work
        self.panes = []
        usr = make_tree(os.path.join(work, "before", "usr"), USR)
        later = make_tree(os.path.join(work, "after", "usr"), USR_LATER)
        self.usr_report = self.report(usr, "usr.txt")
        self.later_report = self.report(later, "usr-later.txt")
        self.hostile_report = "hostile.txt"
        hostile_report(os.path.join(work, self.hostile_report))

    def report(self, tree, name):
        """The report of `tree`, named as the panes see it from the work folder."""
        with open(os.path.join(self.work, name), "wb") as out:
            subprocess.run([ARGS.dirgauge, tree], check=True, stdout=out)
        return name

    def pane(self, name, arguments, **kwargs):
        pane = Pane(self.work, name, [self.map] + arguments + ["--browse"], **kwargs)
        self.panes.append(pane)
        return pane

    def close(self):
        for pane in self.panes:
            pane.close()

    # ---- the checks ----------------------------------------------------------

    def walks_in_and_out(self):
        pane = self.pane("walk", [self.usr_report])
        lines = pane.screen()
        check(lines[0].startswith(os.path.join(self.work, "before", "usr")), "the header names the base: %r" % lines[0])
        check("usr.txt" in lines[0], "the header names the report: %r" % lines[0])
        check(re.search(r"\d+\.\d MiB  \(\d{1,3}(,\d{3})+ bytes\)", lines[1]), "the total, human and exact: %r" % lines[1])
        check(lines[2].startswith("Sizes are apparent sizes"), "what is not counted: %r" % lines[2:4])
        rows = pane.rows_after_heading()
        check(rows[0].rstrip().endswith(" lib/") and "223.0 MiB" in rows[0], "the largest child first: %r" % rows[0])
        check(any(row.rstrip().endswith("(own files)") and "1.0 KiB" in row for row in rows),
              "the base's own files are a row: %r" % rows)
        pane.send("Enter")
        check(re.search(r"usr/lib\s", pane.status_line()), "Enter enters lib: %r" % pane.status_line())
        check(pane.rows_after_heading()[0].rstrip().endswith(" x86_64-linux-gnu/"),
              "lib's largest child first: %r" % pane.rows_after_heading()[0])
        pane.send("j", "l")  # the second row, entered with l
        check(re.search(r"lib/modules\s", pane.status_line()), "l enters the second row: %r" % pane.status_line())
        pane.send("BSpace", "Left")
        check(re.search(r"usr\s", pane.status_line()) and "1/10" in pane.status_line(),
              "Backspace and Left return to the row left: %r" % pane.status_line())
        pane.send("End")
        check("10/10" in pane.status_line(), "End: the last row: %r" % pane.status_line())
        check(pane.quit() == 0, "q: exit status 0")

    def searches(self):
        pane = self.pane("search", [self.usr_report])
        pane.send("/", count=1)
        pane.send("deepest", literal=True)
        pane.send("Enter")
        check(re.search(r"deep/er\s", pane.status_line()), "the search opens the hit's directory: %r" %
              pane.status_line())
        check("hit 1 of 1" in pane.status_line(), "one hit: %r" % pane.status_line())
        check(pane.rows_after_heading()[0].rstrip().endswith("deepest-target/"), "the hit is a row")
        # Both separators, and across names.
        for text in ("packages/deep/er/deepest", "packages\\deep\\er\\deepest"):
            pane.send("/")
            pane.send(text, literal=True)
            pane.send("Enter")
            check(re.search(r"deep/er\s", pane.status_line()), "%s: %r" % (text, pane.status_line()))
        pane.send("/")
        pane.send("lib", literal=True)
        pane.send("Enter")
        first = pane.status_line()
        check("hit 1 of 3" in first, "lib, libexec and lib32; libbig.so is no directory: %r" % first)
        check(re.search(r"usr\s", first) and pane.rows_after_heading()[0].rstrip().endswith(" lib/"), "lib first")
        pane.send("n")
        check("hit 2 of 3" in pane.status_line(), "n: the next hit: %r" % pane.status_line())
        pane.send("N", "N")
        check("hit 3 of 3" in pane.status_line(), "N: back round the start: %r" % pane.status_line())
        check(pane.quit() == 0, "q after a search: status 0")

    def resizes(self):
        pane = self.pane("resize", [self.usr_report])
        pane.send("End")
        pane.resize(40, 12)
        lines = pane.screen()
        check(len(lines) == 12 and all(width(line) <= 40 for line in lines), "40x12: %r" % lines)
        check("usr" in lines[0] and "MiB" in lines[1], "40x12 keeps the header: %r" % lines[:2])
        check(any(line.rstrip().endswith("local/") for line in lines[2:-1]), "and the selected row: %r" % lines)
        check("10/10" in lines[-1], "and the status line: %r" % lines[-1])
        pane.resize(80, 24)
        check(pane.rows_after_heading()[0].rstrip().endswith(" lib/"), "back at 80x24, all rows again")
        check(pane.quit() == 0, "q after resizing: status 0")

    def growth(self):
        pane = self.pane("growth", [self.usr_report, self.later_report])
        lines = pane.screen()
        check("usr.txt" in lines[0] and "usr-later.txt" in lines[0], "both reports named: %r" % lines[0])
        rows = pane.rows_after_heading()
        check(re.match(r"\s+\+100\.0 MiB\s+223\.0 MiB\s+323\.0 MiB\s+lib/$", rows[0]), "the largest change first: %r"
              % rows[0])
        check(re.match(r"\s+\+25\.0 MiB\s+0 B\s+25\.0 MiB new\s+games/$", rows[1]), "a new one: %r" % rows[1])
        check(re.match(r"\s+-20\.0 MiB\s+90\.0 MiB\s+70\.0 MiB\s+share/$", rows[2]), "a shrink: %r" % rows[2])
        check(re.match(r"\s+-5\.0 MiB\s+5\.0 MiB\s+0 B gone include/$", rows[3]), "a gone one: %r" % rows[3])
        coloured = pane.screen(escapes=True)
        check(any(re.search(COLOUR.pattern + r"\s*\+100\.0 MiB", line) for line in coloured),
              "the growth is coloured: %r" % coloured[:8])
        check(pane.quit() == 0, "growth, q: status 0")
        # Without colour: where NO_COLOR is set, and on a terminal that has none.
        for name, env in (("nocolor", {"NO_COLOR": "1"}), ("vt100", {"TERM": "vt100"})):
            plain = self.pane(name, [self.usr_report, self.later_report], env=env)
            screen = plain.screen(escapes=True)
            check(not any(COLOUR.search(line) for line in screen), "%s: %r" % (name, screen))
            check(any("+100.0 MiB" in line for line in screen), "%s still shows the change" % name)
            check(plain.quit() == 0, "%s: q, status 0" % name)

    def hostile_names(self):
        pane = self.pane("hostile", [self.hostile_report])
        lines = pane.screen()
        check(lines[0].startswith("/h") and "hostile.txt" in lines[0], "nothing cleared the header: %r" % lines[0])
        check(pane.counts() != (0, 0), "no name set the title")
        rows = pane.rows_after_heading()
        for (raw, shown), row in zip(HOSTILE, rows):
            check(width(row) <= 80, "within the line: %r" % row)
            name = row[NAME_COLUMN:].rstrip()
            if shown is None:
                check(name.endswith("\u2026") and WIDE.startswith(name[:-1]) and width(name) == 80 - NAME_COLUMN,
                      "the wide name, cut at a character: %r" % name)
            else:
                check(name == shown + "/", "%r shows as %r, not %r" % (raw, shown + "/", name))
        check(rows[len(HOSTILE)].rstrip().endswith("(own files)"), "the row after the wide name is in place: %r"
              % rows[len(HOSTILE)])
        escapes = "".join(pane.screen(escapes=True))
        check(not COLOUR.search(escapes), "no name set a colour")
        check(re.search(r"\x1b\[(?:\d+;)*7m", escapes), "the selected row is shown inverted")
        check(pane.quit() == 0, "hostile: q, status 0")

    def incomplete_report(self):
        # A full disk's cut: the report stops inside a line, without its rule.
        with open(os.path.join(self.work, self.usr_report), "rb") as whole:
            text = whole.read()
        with open(os.path.join(self.work, "cut.txt"), "wb") as cut:
            cut.write(text[:text.index(b"\n", len(text) // 2) - 5])
        pane = self.pane("cut", ["cut.txt"])
        check("cut.txt (incomplete)" in pane.screen()[0], "the header says so: %r" % pane.screen()[0])
        check(pane.quit() == 1, "q on a report that stops early: status 1, as every mode has it")

    def report_on_standard_input(self):
        pane = self.pane("stdin", ["-"], stdin=os.path.join(self.work, self.usr_report))
        check("standard input" in pane.screen()[0], "the report is named: %r" % pane.screen()[0])
        pane.send("Enter")
        check(re.search(r"usr/lib\s", pane.status_line()), "keys come from the terminal: %r" % pane.status_line())
        check(pane.quit() == 0, "stdin: q, status 0")

    def signals_restore_the_terminal(self):
        pane = self.pane("term", [self.usr_report])
        os.kill(pane.program_pid(), 15)
        check(pane.finish() == 128 + 15, "SIGTERM ends it as SIGTERM does")
        pane = self.pane("ctrl-c", [self.usr_report])
        pane.tmux("send-keys", "-t", pane.name, "C-c")
        check(pane.finish() == 128 + 2, "Ctrl-C ends it as SIGINT does")
        pane = self.pane("hangup", [self.usr_report])
        os.kill(pane.program_pid(), 1)
        check(pane.finish() == 128 + 1, "SIGHUP ends it as SIGHUP does")

    def refused_without_a_terminal(self):
        result = subprocess.run([self.map, self.usr_report, "--browse"], cwd=self.work, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        check(result.returncode == 2 and result.stdout == "", "not a terminal: status 2, nothing written")
        check(result.stderr.count("\n") == 1 and "--browse needs a terminal" in result.stderr,
              "one line that says why: %r" % result.stderr)


def probe(map_program):
    """Why this build cannot be tested here, or None."""
    if shutil.which("tmux") is None:
        return "tmux (Debian package tmux) is missing"
    if ARGS.emulator:
        return "a build for another CPU: the terminal is tried with the build for this one"
    result = subprocess.run([map_program, "-", "--browse"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if "not in this build" in result.stderr or "not in the Windows build" in result.stderr:
        return result.stderr.strip()
    return None


ARGS = None


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--map", required=True)
    parser.add_argument("--dirgauge", required=True)
    parser.add_argument("--emulator", default="", help="the cross build's emulator, if any")
    ARGS = parser.parse_args()
    ARGS.map = os.path.abspath(ARGS.map)
    ARGS.dirgauge = os.path.abspath(ARGS.dirgauge)
    reason = probe(ARGS.map)
    if reason:
        print("skipped: " + reason)
        return SKIPPED
    work = tempfile.mkdtemp(prefix="dgbrowse-")
    checks = None
    try:
        checks = Checks(ARGS, work)
        for check_name in ("refused_without_a_terminal", "walks_in_and_out", "searches", "resizes", "growth",
                           "hostile_names", "incomplete_report", "report_on_standard_input",
                           "signals_restore_the_terminal"):
            getattr(checks, check_name)()
            print("passed: " + check_name.replace("_", " "))
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        if checks:
            checks.close()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
