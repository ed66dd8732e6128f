#!/usr/bin/env python3
"""The include graph and the link graph of source/ run one way: a library folder includes only from its own floor
or lower ones, and its target links only targets of its own floor or lower ones.

Usage: check_layers.py <source folder>

The floors, lowest first, are the layer list of the README. A folder not named takes the floor of the closest
folder above it that is named (source/lease/machinery: source/lease's); a folder with no named ancestor is an
error, so a new top folder is given its floor here. The links are read from each folder's CMakeLists.txt: the DEPS
of its senvara_library and the targets of its target_link_libraries. Prints every arrow that runs up and exits 1
when there is one.
"""
import os
import re
import sys

FLOORS = [
    ("platform", ["platform"]),
    ("util", ["util"]),
    ("data core", ["DB/Engine"]),
    ("toolkit", ["toolkit"]),
    ("organisation", ["basedata/organisation"]),
    ("shell and material library", ["shell", "basedata/materials"]),
    # the master data's glue that registers with the shell's hub
    ("master data glue", ["basedata/organisation/module", "basedata/materials/module"]),
    ("stock ledger", ["ledger"]),
    ("document core", ["document"]),
    # what the document families use beside the core
    ("services of the families", ["flow", "reports", "middleware"]),
    ("stock documents", ["stock"]),
    # the families and windows above the stock documents: the purchase chain, settlement, costs, finance, sales,
    # leasing, queries, exchange, cloud, the middleware's glue, the service manager
    ("business modules", ["purchase", "settlement", "projectcost", "finance", "sales", "lease", "reports/queries",
                          "reports/summary", "exchange", "cloud", "middleware/module", "servicemanager"]),
    ("program", ["program"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
LIBRARY = re.compile(r'\bsenvara_library\s*\(\s*([A-Za-z0-9_]+)([^)]*)\)', re.S)
LINKS = re.compile(r'\btarget_link_libraries\s*\(\s*([A-Za-z0-9_]+)([^)]*)\)', re.S)
COMMENT = re.compile(r'#[^\n]*')


def cmake_links(text):
    """The library a folder's CMakeLists.txt makes, and the targets it links: {target: [linked targets]}."""
    text = COMMENT.sub("", text)
    links = {}
    for m in LIBRARY.finditer(text):
        words = m.group(2).split()
        links.setdefault(m.group(1), []).extend(words[words.index("DEPS") + 1:] if "DEPS" in words else [])
    for m in LINKS.finditer(text):
        words = [w for w in m.group(2).split() if w not in ("PUBLIC", "PRIVATE", "INTERFACE")]
        links.setdefault(m.group(1), []).extend(words)
    return links


def floor_of(folder, named):
    path = folder
    while path:
        if path in named:
            return named[path]
        path = os.path.dirname(path)
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    named = {f: i for i, (_, folders) in enumerate(FLOORS) for f in folders}
    libraries = sorted(os.path.relpath(d, root) for d, _, files in os.walk(root)
                       if "CMakeLists.txt" in files and d != root)
    faults = []
    for lib in libraries:
        if floor_of(lib, named) is None:
            faults.append(f"source/{lib}: on no floor (give it one in {os.path.basename(__file__)})")
    for lib in libraries:
        own = floor_of(lib, named)
        if own is None:
            continue
        for name in sorted(os.listdir(os.path.join(root, lib))):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(root, lib, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = os.path.dirname(m.group(1))
                    if not target or target == lib or not os.path.isdir(os.path.join(root, target)):
                        continue
                    other = floor_of(target, named)
                    if other is not None and other > own:
                        faults.append(f"source/{lib}/{name}:{number}: {FLOORS[own][0]} includes {m.group(1)} "
                                      f"({FLOORS[other][0]}, a higher floor)")
    # the link graph: each library target's links, by the floors of the folders that make them
    folder_of, links_of = {}, {}
    for lib in libraries:
        with open(os.path.join(root, lib, "CMakeLists.txt"), encoding="utf-8") as f:
            for target, links in cmake_links(f.read()).items():
                folder_of.setdefault(target, lib)
                links_of.setdefault(target, []).extend(links)
    for target, links in sorted(links_of.items()):
        lib = folder_of[target]
        own = floor_of(lib, named)
        if own is None:
            continue
        for linked in links:
            if linked not in folder_of:
                continue
            other = floor_of(folder_of[linked], named)
            if other is not None and other > own:
                faults.append(f"source/{lib}/CMakeLists.txt: {target} ({FLOORS[own][0]}) links {linked} "
                              f"({FLOORS[other][0]}, a higher floor)")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(libraries)} library folders, every include and every link points down or within its floor")
    return 0


if __name__ == "__main__":
    sys.exit(main())
