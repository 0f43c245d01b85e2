#!/usr/bin/env python3
"""Builds a delay-import library for one system DLL.

The functions of the DLL's import library are listed in a module definition,
dlltool turns that into a delay-import library (the DLL is loaded by the
first call into it, not at process start), and the import sections of every
member are renamed from .idata$N to .didat$N. Under their usual names the
linker takes the members for plain imports: it drops the stubs the delay
slots point at, and lays the slots out among the plain import tables.
cmake/delay_import.ld collects the renamed sections.

Only functions are listed: a data export has no stub in the import library
and cannot be delay-loaded, so a use of one still goes to the plain import.
"""
import argparse
import os
import subprocess
import sys
import tempfile


def run(*command, cwd=None):
    return subprocess.run(command, cwd=cwd, check=True, capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--dlltool", required=True)
    parser.add_argument("--objcopy", required=True)
    parser.add_argument("--ar", required=True)
    parser.add_argument("--import-lib", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    imports, stubs = set(), set()
    for line in run(args.nm, "-g", "--defined-only", args.import_lib).splitlines():
        parts = line.split()
        if len(parts) != 3:
            continue
        kind, name = parts[1], parts[2]
        if name.startswith("__imp__"):
            imports.add(name[len("__imp__"):])
        elif kind == "T" and name.startswith("_"):
            stubs.add(name[1:])
    functions = sorted(imports & stubs)
    if not functions:
        sys.exit(f"delay_import: no functions found in {args.import_lib}")

    with tempfile.TemporaryDirectory() as work:
        definition = os.path.join(work, "exports.def")
        with open(definition, "w") as f:
            f.write(f'LIBRARY "{args.dll}"\nEXPORTS\n')
            f.writelines(f"{name}\n" for name in functions)
        raw = os.path.join(work, "raw.a")
        # --kill-at: the DLL exports the names without the @n of stdcall.
        run(args.dlltool, "--input-def", definition, "--dllname", args.dll, "--output-delaylib", raw, "--kill-at")

        members_dir = os.path.join(work, "members")
        os.mkdir(members_dir)
        members = run(args.ar, "t", raw).split()
        run(args.ar, "x", raw, cwd=members_dir)
        renames = []
        for n in (2, 4, 5, 6, 7):
            renames += ["--rename-section", f".idata${n}=.didat${n}"]
        for member in members:
            run(args.objcopy, *renames, member, cwd=members_dir)
        out = os.path.abspath(args.out)
        if os.path.exists(out):
            os.remove(out)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        run(args.ar, "rcs", out, *members, cwd=members_dir)


if __name__ == "__main__":
    main()
