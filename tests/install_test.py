#!/usr/bin/env python3
"""make install and make uninstall (tools/install.sh) on this build, under
a temporary prefix: everything the package holds is installed, uninstalling
removes the files and the folders the install made (and no folder that was
there before, or that holds something else now), and a second uninstall
has nothing to do and succeeds.

    install_test.py --build build/dev --tool tools/install.sh
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def run(*command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise AssertionError("%s: status %d\n%s" % (" ".join(command), done.returncode, done.stdout))
    return done.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--tool", required=True)
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="dg-install-")
    try:
        prefix = os.path.join(root, "prefix")
        os.makedirs(os.path.join(prefix, "share"))  # there before: it stays
        run(args.tool, "install", args.build, prefix)
        for path in ["bin/dirgauge", "bin/dirgauge16", "bin/dirgauge-map", "bin/dirgauge-snapshot",
                     "lib/systemd/system/dirgauge-snapshot@.service", "lib/systemd/system/dirgauge-snapshot@.timer",
                     "etc/default/dirgauge", "share/man/man1/dirgauge-snapshot.1.gz",
                     "share/doc/dirgauge/copyright"]:
            assert os.path.isfile(os.path.join(prefix, path)), path + " is not installed"
        assert os.access(os.path.join(prefix, "bin/dirgauge-snapshot"), os.X_OK)
        # Something of the user's in a folder the install made keeps it.
        with open(os.path.join(prefix, "etc", "default", "mine"), "w") as out:
            out.write("x\n")
        said = run(args.tool, "uninstall", args.build)
        assert "kept %s/etc/default/: not empty" % prefix in said, said
        left = sorted(os.path.relpath(os.path.join(d, n), prefix) for d, dirs, files in os.walk(prefix)
                      for n in dirs + files)
        assert left == ["etc", "etc/default", "etc/default/mine", "share"], left
        said = run(args.tool, "uninstall", args.build)
        assert said.startswith("uninstall: nothing to remove"), said
    finally:
        for name in ["install_manifest.txt", "install_folders.txt"]:
            path = os.path.join(args.build, name)
            if os.path.exists(path):
                os.remove(path)
        shutil.rmtree(root)
    print("install and uninstall leave the prefix as it was")
    return 0


if __name__ == "__main__":
    sys.exit(main())
