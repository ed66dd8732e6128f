#!/usr/bin/env python3
"""scripts/check_layers.py on small source trees: an include or a link that points up is reported, one within its
floor or down is not.

Usage: check_layers_test.py <check_layers.py>
"""
import os
import subprocess
import sys
import tempfile


def run(script, files):
    """Writes files ({path: text}) into a new source tree and runs the script on it: (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
        return done.returncode, done.stdout


def tree(document_deps, document_include="", exchange_links=""):
    return {
        "shell/CMakeLists.txt": "senvara_library(senvara_shell DEPS Qt6::Widgets)\n",
        "shell/Hub.h": "#pragma once\n",
        "flow/CMakeLists.txt": "senvara_library(senvara_flow DEPS senvara_shell)\n",
        "flow/Flow.h": '#pragma once\n#include "shell/Hub.h"\n',
        "document/CMakeLists.txt": "# the core\nsenvara_library(senvara_document DEPS %s\n    Qt6::Widgets)\n"
        % document_deps,
        "document/Core.cpp": document_include + '#include "document/Core.h"\n',
        "exchange/CMakeLists.txt": "senvara_library(senvara_exchange DEPS senvara_document)\n" + exchange_links,
    }


def main():
    script = sys.argv[1]
    cases = [
        # (what, files, expected exit code, text the output must hold)
        ("all down", tree("senvara_shell"), 0, "every include and every link points down"),
        ("a link up in DEPS", tree("senvara_shell senvara_flow"), 1,
         "senvara_document (document core) links senvara_flow"),
        ("a link up in target_link_libraries",
         tree("senvara_shell", exchange_links="target_link_libraries(senvara_document PUBLIC senvara_exchange)\n"),
         1, "senvara_document (document core) links senvara_exchange"),
        ("a link up named only in a comment", tree("senvara_shell # not senvara_flow"), 0, "points down"),
        ("an include up", tree("senvara_shell", document_include='#include "flow/Flow.h"\n'), 1,
         "document core includes flow/Flow.h"),
    ]
    failed = 0
    for what, files, code, text in cases:
        got, out = run(script, files)
        if got != code or text not in out:
            failed += 1
            print(f"{what}: exit {got} (expected {code}), output:\n{out}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
