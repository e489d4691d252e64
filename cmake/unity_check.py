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

Where clang++ is installed and the batches are built by GCC, clang parses
first: it parses the same files in about half of GCC's CPU time (test files
in less than half), and a missing declaration is an error to both. Its
warnings are off (-w): the batch build reports warnings, as errors, with the
build's own compiler. A file clang rejects is parsed once more by the
batch's own compiler, whose verdict and messages count, so a construct only
clang refuses never fails the check. The tests' precompiled header, built by
GCC, is built once more by clang for each distinct command line that uses
it, holding the same headers.

The standard library's C++17 special mathematical functions (std::beta,
std::riemann_zeta, ...) are left out of every parse: <cmath> brings them in
through <bits/specfun.h>, a fifth of a small file's parse, and no file uses
them. An empty header of that name, found first on the include path, stands
in. Nothing a file needs can be hidden by it: what <cmath> then lacks is only
what the C++ standard does not promise from it, so a file that took, say,
std::max from it fails here, as it would with another standard library.

Usage: unity_check.py <build folder> [jobs]. Reads compile_commands.json of
the build (a configured and built unity build: the batch files and the
precompiled header must exist). KOO_UNITY_CHECK_CLANG=0 parses with the
batch's own compiler only. Exits 1 naming every file that does not compile
alone, with the compiler's messages.
"""
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

MEMBER = re.compile(r'^#include "(.+)"$', re.M)
# GCC options clang does not know (with -w it would only warn of them).
GCC_ONLY = {"-Wno-subobject-linkage"}


def without_special_functions(build):
    """The folder whose bits/specfun.h, empty, stands in for the standard
    library's (see above); returns the options that put it first."""
    folder = os.path.join(build, "unity_check", "std")
    os.makedirs(os.path.join(folder, "bits"), exist_ok=True)
    with open(os.path.join(folder, "bits", "specfun.h"), "w") as f:
        f.write("// The check parses without the C++17 special mathematical functions.\n#pragma once\n")
    return ["-isystem", folder]


def alone_commands(build, extra=()):
    """(directory, arguments, file, batch) for each file after the first of
    its batch; extra: options put before the batch's own."""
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
        args[1:1] = ["-fsyntax-only"] + list(extra)
        for member in members[1:]:
            work.append((e["directory"], args + [member], member, batch))
    return work


def is_gcc(compiler):
    name = os.path.basename(compiler)
    return "clang" not in name and ("g++" in name or name in ("c++", "cc", "gcc"))


class Clang:
    """Turns a GCC parse command into clang's, with a clang precompiled
    header in place of GCC's."""

    def __init__(self, clang, build):
        self.clang = clang
        self.folder = os.path.join(build, "unity_check")
        self.pchs = {}

    def command(self, args):
        """(clang command, precompiled header it needs or None)."""
        out = [self.clang, "-w"] + [a for a in args[1:-1] if a not in GCC_ONLY and a != "-Winvalid-pch"]
        pch = None
        if "-include" in out:
            at = out.index("-include")
            header = out[at + 1]
            if os.path.exists(header + ".gch"):
                del out[at:at + 2]
                key = hashlib.sha1((header + "\0" + "\0".join(out)).encode()).hexdigest()[:16]
                pch = os.path.join(self.folder, key + ".pch")
                self.pchs.setdefault(pch, (header, [a for a in out if a != "-fsyntax-only"]))
                out += ["-include-pch", pch]
        return out + [args[-1]], pch

    def build_pch(self, pch, directory):
        """Builds one precompiled header; returns the compiler's messages on failure."""
        header, args = self.pchs[pch]
        os.makedirs(self.folder, exist_ok=True)
        # The header itself holds "#pragma GCC system_header", which clang
        # refuses in its main file: a one-line wrapper includes it.
        wrapper = pch[:-len(".pch")] + ".h"
        with open(wrapper, "w") as f:
            f.write('#include "%s"\n' % header)
        r = subprocess.run(args + ["-x", "c++-header", wrapper, "-o", pch],
                           cwd=directory, capture_output=True, text=True)
        return None if r.returncode == 0 else r.stdout + r.stderr


def main():
    # Absolute: the compilers run in each command's own directory.
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 1
    work = alone_commands(build, without_special_functions(build))
    if not work:
        print("unity_check: no unity batch in %s (not a unity build?)" % build)
        return 1

    clang_path = shutil.which("clang++")
    use_clang = (clang_path and os.environ.get("KOO_UNITY_CHECK_CLANG", "1") != "0"
                 and all(is_gcc(w[1][0]) for w in work))
    clang = Clang(clang_path, build) if use_clang else None
    first = [clang.command(w[1]) if clang else (None, None) for w in work]

    def own(w):
        r = subprocess.run(w[1], cwd=w[0], capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr

    start = time.time()
    broken = {}
    with ThreadPoolExecutor(jobs) as pool:
        if clang:
            directory = {pch: w[0] for w, (_, pch) in zip(work, first) if pch}
            for pch, output in zip(directory, pool.map(lambda p: clang.build_pch(p, directory[p]), directory)):
                if output is not None:
                    broken[pch] = output
                    print("unity_check: clang could not build %s, its files are parsed by %s:\n%s"
                          % (pch, work[0][1][0], output))

        def parse(item):
            w, (command, pch) = item
            if command and pch not in broken:
                r = subprocess.run(command, cwd=w[0], capture_output=True, text=True)
                if r.returncode == 0:
                    return w, 0, "", False
                return (w,) + own(w) + (True,)
            return (w,) + own(w) + (False,)

        failed = []
        again = 0
        for (directory, _, member, batch), rc, output, rejected in pool.map(parse, zip(work, first)):
            again += rejected
            if rc != 0:
                failed.append(member)
                print("NOT ALONE: %s compiles only inside its batch %s:\n%s"
                      % (os.path.relpath(member), os.path.relpath(batch, build), output))
    print("unity_check: %d files parsed alone, %d failed, %.0f s%s"
          % (len(work), len(failed), time.time() - start,
             " (clang first; %d it rejected parsed again by %s)" % (again, work[0][1][0]) if clang else ""))
    for member in failed:
        print("NOT ALONE: %s" % os.path.relpath(member))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
