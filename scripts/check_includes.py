#!/usr/bin/env python3
"""Checks that each folder of ours includes only files of the folders it may use.

    check_includes.py --root SOURCE_DIR --rule FOLDER=USED,USED... [--rule ...] [--stamp FILE]

Every rule names a folder (relative to the source root, e.g. "engine" or "tools/skinview") and the
other folders it may use; the build passes the libraries' declared dependencies, so that this table
and the link cannot drift apart. An include is resolved as the compiler does for quoted names: next
to the including file first, then from the source root (the one include folder of ours). Includes
that resolve to no file of the source tree (system and third-party headers) are not ours to check.
A resolved file inside another folder of the rules that the including folder may not use is a
violation; so is a file of the source tree outside every folder of the rules (tests, tools of their
own), which none of our folders may use. Violations are printed as FILE:LINE; the exit status is 1
when there is one, 2 on bad arguments, 0 otherwise (then the stamp file is written).
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")


def parse_rules(texts):
    rules = {}
    for text in texts:
        folder, sep, used = text.partition("=")
        folder = folder.strip().strip("/")
        if not sep or not folder:
            raise ValueError("a rule is FOLDER=USED,USED...: %r" % text)
        if folder in rules:
            raise ValueError("two rules for %s" % folder)
        rules[folder] = {u.strip().strip("/") for u in used.split(",") if u.strip()}
    for folder, used in rules.items():
        unknown = used - rules.keys()
        if unknown:
            raise ValueError("%s uses %s, which has no rule" % (folder, ", ".join(sorted(unknown))))
    return rules


def owner(path, folders):
    """The folder of the rules that holds path (relative, with "/"), the deepest one; None if none."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def resolve(root, including, name, quoted):
    """The included file relative to root, or None when it is no file of the source tree."""
    candidates = []
    if quoted:
        candidates.append(os.path.join(os.path.dirname(including), name))
    candidates.append(os.path.join(root, name))
    for candidate in candidates:
        if os.path.isfile(candidate):
            rel = os.path.relpath(os.path.realpath(candidate), os.path.realpath(root))
            if rel.startswith(".."):
                return None
            return rel.replace(os.sep, "/")
    return None


def source_files(root, folder):
    for base, dirs, files in os.walk(os.path.join(root, folder)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def check(root, rules):
    violations = []
    for folder in sorted(rules):
        allowed = rules[folder] | {folder}
        for path in source_files(root, folder):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            # A nested folder with a rule of its own is checked under that rule.
            if owner(rel, rules) != folder:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = resolve(root, path, m.group(2), m.group(1) == '"')
                    if target is None:
                        continue
                    used = owner(target, rules)
                    if used in allowed:
                        continue
                    what = "%s/" % used if used else "a file outside our folders"
                    violations.append(
                        "%s:%d: includes %s%s%s (%s), but %s may use only %s"
                        % (rel, number, m.group(1), m.group(2), ">" if m.group(1) == "<" else '"', what,
                           folder, ", ".join(sorted(allowed))))
    return violations


def main():
    parser = argparse.ArgumentParser(description="Checks the includes of each folder against its rule.")
    parser.add_argument("--root", required=True)
    parser.add_argument("--rule", action="append", default=[], metavar="FOLDER=USED,...")
    parser.add_argument("--stamp")
    args = parser.parse_args()
    try:
        rules = parse_rules(args.rule)
    except ValueError as e:
        print("check_includes: %s" % e, file=sys.stderr)
        return 2
    if not rules:
        print("check_includes: no rules given", file=sys.stderr)
        return 2
    missing = [f for f in rules if not os.path.isdir(os.path.join(args.root, f))]
    if missing:
        print("check_includes: no folder %s in %s" % (", ".join(missing), args.root), file=sys.stderr)
        return 2
    violations = check(args.root, rules)
    for v in violations:
        print(v, file=sys.stderr)
    if violations:
        print("check_includes: %d include(s) against the direction of the dependencies" % len(violations),
              file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
