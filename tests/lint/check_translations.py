#!/usr/bin/env python3
"""check_translations.py SOURCE_DIR LUPDATE: the English translation is complete and has nothing left over.

Runs lupdate over SOURCE_DIR/src into a copy of translations/stakeboard_en.ts (the file in the tree is not
touched) and fails on any message that is new or unfinished (a source text without a finished translation),
vanished or obsolete (a translation of a text the sources no longer have), on an empty translation, and on
a translation whose placeholders (%1, %2 ...) differ from its source's. Each finding is printed with its
context and source text.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%L?(\d+)")


def placeholders(text):
    return sorted(set(PLACEHOLDER.findall(text or "")))


def translations(message):
    translation = message.find("translation")
    if translation is None:
        return None, []
    forms = translation.findall("numerusform")
    texts = [form.text or "" for form in forms] if forms else [translation.text or ""]
    return translation, texts


def main():
    source_dir, lupdate = sys.argv[1], sys.argv[2]
    ts_file = os.path.join(source_dir, "translations", "stakeboard_en.ts")
    findings = []
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "stakeboard_en.ts")
        shutil.copyfile(ts_file, copy)
        run = subprocess.run(
            [lupdate, "-locations", "none", "-source-language", "zh_CN", "-target-language", "en",
             os.path.join(source_dir, "src"), "-ts", copy],
            capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            print("lupdate failed with status", run.returncode)
            return 1
        root = ET.parse(copy).getroot()
        if root.get("language") != "en" or root.get("sourcelanguage") != "zh_CN":
            findings.append("the file should say language=\"en\" sourcelanguage=\"zh_CN\", it says "
                            f"language={root.get('language')!r} sourcelanguage={root.get('sourcelanguage')!r}")
        count = 0
        for context in root.iter("context"):
            name = context.findtext("name")
            for message in context.findall("message"):
                count += 1
                source = message.findtext("source") or ""
                where = f"[{name}] {source!r}"
                translation, texts = translations(message)
                kind = translation.get("type") if translation is not None else "missing"
                if kind in ("unfinished", "vanished", "obsolete", "missing"):
                    what = {"unfinished": "no finished translation", "missing": "no translation",
                            "vanished": "translation of a text the sources no longer have",
                            "obsolete": "translation of a text the sources no longer have"}[kind]
                    findings.append(f"{where}: {what} (type={kind})")
                    continue
                if any(not text.strip() for text in texts):
                    findings.append(f"{where}: empty translation")
                    continue
                for text in texts:
                    if placeholders(text) != placeholders(source):
                        findings.append(f"{where}: placeholders {placeholders(source)} in the source but "
                                        f"{placeholders(text)} in {text!r}")
    for finding in findings:
        print(finding)
    print(f"{count} messages, {len(findings)} findings")
    return 1 if findings or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
