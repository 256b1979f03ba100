#!/usr/bin/env python3
"""The layering of src/, checked from its #include lines.

Fails on a new breach, and on an exception listed here that is no longer needed (so the lists only shrink):
- core, rpc, poll and store include no Qt header and nothing of ui/ or app/; core includes nothing of rpc/,
  poll/ or store/, rpc nothing of poll/ or store/; poll and store, side by side, nothing of each other; ui
  nothing of app/;
- ui/dialogs and ui/panels include nothing of ui/pages (a dialog tells its page through a callback);
- ui/pages, ui/panels, ui/dialogs and ui/widgets do not include core/registry.h: the window reaches the
  registry and its lock only through ui/models;
- nlohmann/json and curl are included only by the files listed below, and no unit of ui/ or app/ reaches
  either through the project's own headers.

    check_layers.py [SOURCE_ROOT]   (the repository's root; by default the one holding this script)
"""
import pathlib
import re
import sys

# Files that may include nlohmann/json (json.hpp or json_fwd.hpp).
JSON_FILES = {
    "src/rpc/client.cpp",
    "src/rpc/decode.h",
    "src/rpc/event_transport.h",
    "src/rpc/multi_transport.h",
    "src/rpc/post.h",
    "src/rpc/post_result.h",
    "src/rpc/requests.h",
    "src/rpc/stats_client.cpp",
    "src/rpc/wire_format.h",
}

# Files that may include curl.
CURL_FILES = {
    "src/rpc/http_exchange.h",
    "src/rpc/post.cpp",
    "src/rpc/stats_client.cpp",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)

# Layer → include prefixes it may not use.
FORBIDDEN = {
    "src/core/": ("ui/", "app/", "rpc/", "poll/", "store/"),
    "src/rpc/": ("ui/", "app/", "poll/", "store/"),
    "src/poll/": ("ui/", "app/", "store/"),
    "src/store/": ("ui/", "app/", "rpc/", "poll/"),
    "src/ui/": ("app/",),
    "src/ui/dialogs/": ("ui/pages/", "core/registry.h"),
    "src/ui/panels/": ("ui/pages/", "core/registry.h"),
    "src/ui/pages/": ("core/registry.h",),
    "src/ui/widgets/": ("core/registry.h",),
}
WITHOUT_QT = ("src/core/", "src/rpc/", "src/poll/", "src/store/")


def is_qt(header):
    return header.startswith("Qt") or re.match(r"^Q[A-Z]\w*$", header) is not None


def reached(name, includes, seen=None):
    """The outside headers `name` reaches through the project's own headers."""
    seen = set() if seen is None else seen
    outside = set()
    for header in includes.get(name, ()):
        project = "src/" + header
        if project in includes:
            if project not in seen:
                seen.add(project)
                outside |= reached(project, includes, seen)
        else:
            outside.add(header)
    return outside


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    problems = []
    json_seen = set()
    curl_seen = set()
    includes = {}
    for path in sorted((root / "src").rglob("*")):
        if path.suffix in (".h", ".hpp", ".cpp"):
            includes[path.relative_to(root).as_posix()] = INCLUDE.findall(path.read_text(encoding="utf-8"))
    for name, headers in includes.items():
        if name.startswith(("src/ui/", "src/app/")):
            for header in sorted(reached(name, includes)):
                if header.startswith(("nlohmann/", "curl/")):
                    problems.append(f"{name}: reaches {header} through the project's headers")
        for header in headers:
            if name.startswith(WITHOUT_QT) and is_qt(header):
                problems.append(f"{name}: includes the Qt header <{header}>")
            for layer, prefixes in FORBIDDEN.items():
                if name.startswith(layer) and header.startswith(prefixes):
                    problems.append(f"{name}: includes {header} (its layer may not)")
            if header.startswith("nlohmann/"):
                json_seen.add(name)
                if name not in JSON_FILES:
                    problems.append(f"{name}: includes {header} (not a file listed for nlohmann/json)")
            if header.startswith("curl/"):
                curl_seen.add(name)
                if name not in CURL_FILES:
                    problems.append(f"{name}: includes {header} (not a file listed for curl)")
    for listed in sorted(JSON_FILES - json_seen):
        problems.append(f"{listed}: listed for nlohmann/json but no longer includes it: take it off the list")
    for listed in sorted(CURL_FILES - curl_seen):
        problems.append(f"{listed}: listed for curl but no longer includes it: take it off the list")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
