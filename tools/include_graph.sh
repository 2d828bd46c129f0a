#!/usr/bin/env bash
# The drawing of the includes between the project's own files: one edge a
# line, "from -> to", where a file and its implementations (foo.h, foo.cpp,
# foo_linux.cpp, foo_portable.cpp) count as one module. Fails when modules
# include each other in a circle, or when an include runs back up:
#   platform/ (the interface and what every flavour shares)
#     <- the flavours' folders below it (platform/posix/, platform/windows/)
#     <- report/ <- dirgauge/, dirgauge16/ (and dirgauge-map/, which includes
#        of them only report/report_format.h and the shared leaves of platform/)
# Inside platform/, folder by folder: a folder stands on the folders below
# it and on platform/ itself, never on the folder above it nor on one beside
# it (platform/posix/ on platform/posix/read_ahead/, that on
# platform/posix/read_ahead/system/; a flavour never on another), so the
# folders' includes make no circle either. Tests, the bench and the fuzz
# harnesses may include anything.
# Usage: tools/include_graph.sh [--dot]
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "include graph: skipped: not a git checkout"
  exit 77
fi
git ls-files --cached --others --exclude-standard '*.h' '*.cpp' | grep -v -e '^tests/' -e '/tests/' -e '^bench/' -e '/bench/' -e '^fuzz/' |
  python3 -c '
import re, sys
dot = "--dot" in sys.argv[1:]
files = sys.stdin.read().split()
def module(path):
    return re.sub(r"(_linux|_portable)?\.(h|cpp)$", "", path)
edges = set()
for path in files:
    with open(path, encoding="utf-8") as source:
        for line in source:
            found = re.match(r"\s*#\s*include\s+\"([^\"]+)\"", line)
            if not found:
                continue
            target = found.group(1)
            if "/" not in target:  # the flavour header the include path picks
                target = "platform/<flavour>/" + target
            if module(target) != module(path):
                edges.add((module(path), module(target)))

def folder_of(name):
    return name.rsplit("/", 1)[0]

def layer(folder):
    if folder in ("platform", "platform/<flavour>"):  # the flavour header is a leaf of the interface
        return 0
    if folder.startswith("platform/"):
        return 1
    if folder == "report":
        return 2
    return 3

def below(folder, other):
    """Whether `other` is `folder` or a folder inside it."""
    return other == folder or other.startswith(folder + "/")

problems = []
for source, target in sorted(edges):
    source_folder, target_folder = folder_of(source), folder_of(target)
    low, high = layer(source_folder), layer(target_folder)
    if high > low:
        problems.append("runs back up: %s -> %s" % (source, target))
    elif low == high == 1 and not below(source_folder, target_folder):
        if below(target_folder, source_folder):
            problems.append("runs back up: %s -> %s" % (source, target))
        else:
            problems.append("runs across: %s -> %s" % (source, target))

# A circle is a strongly connected set of more than one module (Tarjan).
graph = {}
for source, target in edges:
    graph.setdefault(source, []).append(target)
    graph.setdefault(target, [])
index, low, stack, on_stack, counter = {}, {}, [], set(), [0]
def connect(node):
    index[node] = low[node] = counter[0]
    counter[0] += 1
    stack.append(node)
    on_stack.add(node)
    for next_node in graph[node]:
        if next_node not in index:
            connect(next_node)
            low[node] = min(low[node], low[next_node])
        elif next_node in on_stack:
            low[node] = min(low[node], index[next_node])
    if low[node] == index[node]:
        members = []
        while True:
            member = stack.pop()
            on_stack.discard(member)
            members.append(member)
            if member == node:
                break
        if len(members) > 1:
            problems.append("circle: " + " ".join(sorted(members)))
sys.setrecursionlimit(10000)
for node in sorted(graph):
    if node not in index:
        connect(node)

if dot:
    print("digraph includes {")
    for source, target in sorted(edges):
        print("  \"%s\" -> \"%s\";" % (source, target))
    print("}")
else:
    for source, target in sorted(edges):
        print("%s -> %s" % (source, target))
for problem in problems:
    print("include graph: " + problem, file=sys.stderr)
print("include graph: %d modules, %d edges, %d problems" % (len(graph), len(edges), len(problems)), file=sys.stderr)
sys.exit(1 if problems else 0)
' "$@"
