#!/usr/bin/env python3
"""Checks that every file of a unity build compiles on its own.

A unity batch includes its files one after another, so a file that forgot
an #include, or calls a function only another file declares, still compiles
in its batch as long as a file before it brings the declaration. A plain
configure (file by file) then fails. This check parses every file of every
batch alone (-fsyntax-only) with its batch's own command line (flags,
definitions, include paths, the tests' precompiled header), in parallel; the
first file of a batch is skipped, its batch already compiles it with nothing
before it.

Usage: unity_check.py <build folder> [jobs]. Reads compile_commands.json of
the build (a configured and built unity build: the batch files and the
precompiled header must exist). Exits 1 naming every file that does not
compile alone, with the compiler's messages.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

MEMBER = re.compile(r'^#include "(.+)"$', re.M)


def alone_commands(build):
    """(directory, arguments, file, batch) for each file after the first of its batch."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    work = []
    for e in entries:
        batch = e["file"]
        if "/Unity/unity_" not in batch:
            continue
        with open(batch) as f:
            members = MEMBER.findall(f.read())
        args = shlex.split(e["command"])
        at = args.index("-o")
        del args[at:at + 2]
        args = [a for a in args if a not in ("-c", batch)]
        args.insert(1, "-fsyntax-only")
        for member in members[1:]:
            work.append((e["directory"], args + [member], member, batch))
    return work


def main():
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 1
    work = alone_commands(build)
    if not work:
        print("unity_check: no unity batch in %s (not a unity build?)" % build)
        return 1

    def parse(w):
        r = subprocess.run(w[1], cwd=w[0], capture_output=True, text=True)
        return w, r.returncode, r.stdout + r.stderr

    start = time.time()
    failed = []
    with ThreadPoolExecutor(jobs) as pool:
        for (directory, _, member, batch), rc, output in pool.map(parse, work):
            if rc != 0:
                failed.append(member)
                print("NOT ALONE: %s compiles only inside its batch %s:\n%s"
                      % (os.path.relpath(member), os.path.relpath(batch, build), output))
    print("unity_check: %d files parsed alone, %d failed, %.0f s"
          % (len(work), len(failed), time.time() - start))
    for member in failed:
        print("NOT ALONE: %s" % os.path.relpath(member))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
