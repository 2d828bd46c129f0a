// The text of dirgauge-map --help.
#pragma once

namespace dgmap {

// Holds the whole help text as one constant, which the compiler joins from adjacent literals with
// nothing between them. Each piece therefore carries its own line end; without it, two lines would
// run together. The last piece has one too, so a printer need not add another. The text is plain
// data that nothing here ties to the option handling: the default depth of 2, the record field
// names, the state names and the exit statuses are written out by hand, and a change to any of
// them in the program needs the same change here. Being inline, the constant is one object however
// many sources include it.
inline constexpr const char* kUsage =
    "Usage: dirgauge-map REPORT [-o FILE]        the report as a page to explore\n"
    "       dirgauge-map OLD NEW [-o FILE]       what grew, shrank, came and went\n"
    "       dirgauge-map REPORT --top N [--own]  the N largest directories\n"
    "       dirgauge-map REPORT --json | --csv   one record per directory\n"
    "       dirgauge-map OLD NEW --top N         the N largest changes anywhere\n"
    "       dirgauge-map OLD NEW --json | --csv  a record per directory of either\n"
    "       dirgauge-map R1 R2 R3 ... [-o FILE]  the history of many, oldest first\n"
    "                     (also with --top N, --json or --csv)\n"
    "       dirgauge-map REPORT --metrics [--depth N]  sizes for node_exporter\n"
    "       dirgauge-map [OLD] REPORT --browse   full screen in the terminal\n"
    "\n"
    "REPORT is a report saved from dirgauge or dirgauge16, or - for standard\n"
    "input. The page is one HTML file that needs no network; it is written to\n"
    "FILE (- or none: standard output, but never to a terminal).\n"
    "\n"
    "  -o, --output FILE  write to FILE (whole or not at all)\n"
    "  --top N            the N largest directories by total bytes\n"
    "  --own              with --top: by the bytes of their own files (no shares)\n"
    "  --json             JSON lines: path, host_path, depth, total, own, rel, abs\n"
    "  --csv              the same fields as comma-separated values\n"
    "  --metrics          node_directory_size_bytes{directory=\"...\"} gauges,\n"
    "                     for node_exporter's textfile collector\n"
    "  --depth N          with --metrics: down to N levels below the base (2)\n"
    "  --browse           walk the tree in the terminal (arrows, Enter, Backspace;\n"
    "                     ? lists the keys); with OLD NEW, what changed\n"
    "  -h, --help         this text\n"
    "  --version          the version\n"
    "\n"
    "Of two reports, --top N shows each change once, at the directory that holds\n"
    "it: a directory in both reports with the change of its own files, a new or\n"
    "gone one with its whole total. The records of two reports have the fields\n"
    "path, host_path, before, after, change and state (same, grown, shrunk, new,\n"
    "gone).\n"
    "\n"
    "Exit status: 0 done; 1 done, but a report stops early (standard error\n"
    "says where); 2 nothing written (a file that is not a report, a bad option,\n"
    "a failed write).\n";

}  // namespace dgmap
