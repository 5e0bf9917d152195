#!/usr/bin/env python3
"""Fails on text in src/ and app/ that names another system's facilities.

A string literal may not name macOS, a Mac, Finder, System Settings,
Privacy & Security, VoiceOver, the Dock or a Mac key glyph; code outside
literals and comments may not be named after that system's frameworks.
The few literals that must stay are listed in ALLOWED with their reason.
Prints each finding as file:line, then exits 1.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FOLDERS = ("src", "app")
SUFFIXES = {".h", ".cpp"}

TEXT = re.compile(
    r"macOS|\bMac\b|Finder|System Settings|Privacy & Security|VoiceOver|\bDock\b|"
    # Mac key glyphs: Command, Option, Control, Shift, Escape, Return, Enter,
    # Delete, Forward Delete, Tab, Back Tab, Caps Lock, Eject, Page Up/Down,
    # Home and End.
    r"[\u2318\u2325\u2303\u21e7\u238b\u21a9\u2324\u2305\u23ce\u232b\u2326\u21e5\u21e4\u21ea\u23cf"
    r"\u21de\u21df\u2196\u2198]"
)
CODE = re.compile(r"VoiceOver|ScreenCaptureKit|AVOutputSettings|DockIcon|Finder")

# (file, literal) -> why it stays.
ALLOWED = {
    ("src/account/AuthService.cpp", "Mac mini"): "Apple hardware's own model name, sent as the device name",
    ("src/account/AuthService.cpp", "Mac Pro"): "Apple hardware's own model name, sent as the device name",
    ("src/account/AuthService.cpp", "Mac"): "matches the firmware's Apple model identifiers",
    ("src/account/AuthService.cpp", "Mac Studio"): "Apple hardware's own model name, sent as the device name",
    ("src/logging/problem_report/ProblemReportPlatform.cpp", "Mac mini"): "Apple hardware's own model name, sent in the report's device_model",
    ("src/logging/problem_report/ProblemReportPlatform.cpp", "Mac Pro"): "Apple hardware's own model name, sent in the report's device_model",
    ("src/logging/problem_report/ProblemReportPlatform.cpp", "Mac"): "matches the firmware's Apple model identifiers",
    ("src/logging/problem_report/ProblemReportPlatform.cpp", "Mac Studio"): "Apple hardware's own model name, sent in the report's device_model",
}

LITERAL = re.compile(r'(?:u8|u|U|L)?R"([^(\s]*)\((.*?)\)\1"|(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"|\'(?:[^\'\\\n]|\\.)*\'', re.S)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
ESCAPE = re.compile(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})")


def decoded(text):
    return ESCAPE.sub(lambda m: chr(int(m.group(1) or m.group(2), 16)), text)


def scan(path, relative):
    source = path.read_text(encoding="utf-8")
    findings = []
    code_parts = []
    position = 0
    # Walk literals and comments in order so neither hides inside the other.
    token = re.compile(LITERAL.pattern + "|" + COMMENT.pattern, re.S)
    for match in token.finditer(source):
        code_parts.append((position, source[position:match.start()]))
        position = match.end()
        piece = match.group(0)
        if piece.startswith(("//", "/*", "'")):
            continue
        if source[max(0, source.rfind("\n", 0, match.start())):match.start()].lstrip().startswith("#include"):
            continue
        text = decoded(match.group(2) if match.group(2) is not None else (match.group(3) or ""))
        if TEXT.search(text) and (relative, text) not in ALLOWED:
            line = source.count("\n", 0, match.start()) + 1
            findings.append(f"{relative}:{line}: text names another system: {text!r}")
    code_parts.append((position, source[position:]))
    for start, part in code_parts:
        for hit in CODE.finditer(part):
            line = source.count("\n", 0, start + hit.start()) + 1
            findings.append(f"{relative}:{line}: code named after another system: {hit.group(0)}")
    return findings


def main():
    findings = []
    for folder in FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                findings += scan(path, path.relative_to(ROOT).as_posix())
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
