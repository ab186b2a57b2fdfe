#!/usr/bin/env bash
# Runs qmllint over the window's QML module, through the target Qt generates for it (so that the
# module's own types, its resources and Qt's import paths are those of the build), and fails on
# any warning that is not one of the known false reports of Qt 6.4's qmllint listed below.
#
#   tests/ui/qmllint.sh BUILD_DIR
set -uo pipefail
BUILD_DIR=${1:?usage: qmllint.sh BUILD_DIR}

output=$(cmake --build "$BUILD_DIR" --target vantrove_ui_qmllint 2>&1)
status=$?
printf '%s\n' "$output"

printf '%s\n' "$output" | /usr/bin/python3 -c '
import re
import sys

# Known false reports of qmllint 6.4, matched by message; each was checked to be wrong (the
# scene loads without warnings and the layout and window tests pass).
NOISE = [
    # Qt namespace enumerations (Qt.AlignHCenter, Qt.AlignTop) and the Layout attached
    # property they are assigned to: 6.4 does not resolve the attached type of QtQuick.Layouts
    # nor the Qt namespace enumerations through the QtQml builtins.
    r"No type found for property \"alignment\"",
    r"Property \"Align[A-Za-z]+\" not found on type \"Qt\"",
    # Qt.application.font exists since Qt 5.9; the 6.4 type description of the application
    # object lacks it.
    r"Property \"font\" not found on type \"QtApplication\"",
    # QAbstractItemModel, the base of every list model, is described in no type file 6.4
    # ships; models derived from it (TrackOptions) are then reported as unresolved.
    r"QAbstractItemModel was not found",
    r"Type TrackOptions is used but it is not resolved",
    # The same, once for each property the scene sets on it (source, packageName).
    r"\x27TrackOptions\x27 is used but it is not resolved",
    # IconImage comes from QtQuick.Controls.impl, whose type file 6.4 does not install:
    # the properties SymbolIcon sets on it (sourceSize, width, height) are reported unknown.
    r"SymbolIcon\.qml:.*(sourceSize|Binding assigned to \"(width|height)\")",
]

def false_unqualified(line):
    """An id of the same file read inside a delegate that declares required properties: 6.4
    reports it as unqualified although ids of the document are always in scope."""
    m = re.match(r"Warning: (.+\.qml):(\d+):(\d+): Unqualified access", line)
    if not m:
        return False
    path, row, col = m.group(1), int(m.group(2)), int(m.group(3))
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return False
    name = re.match(r"[A-Za-z_][A-Za-z0-9_]*", text.splitlines()[row - 1][col - 1:])
    return bool(name) and re.search(r"\bid:\s*" + name.group(0) + r"\b", text) is not None

left = []
for line in sys.stdin.read().splitlines():
    if not re.match(r"(Warning|Info|Error):", line):
        continue
    if line.startswith("Info:"):
        continue  # hints attached to a warning (\"Did you mean …\")
    if any(re.search(p, line) for p in NOISE) or false_unqualified(line):
        continue
    left.append(line)
if left:
    print("--- qmllint : avertissements ---")
    print("\n".join(sorted(set(left))))
    sys.exit(1)
print("--- qmllint : aucun avertissement (hors faux positifs connus de Qt 6.4) ---")
'
filtered=$?
if [ $filtered -ne 0 ]; then
    exit 1
fi
if [ $status -ne 0 ] && ! printf '%s\n' "$output" | grep -q '^Warning:'; then
    echo "--- qmllint : la cible a échoué (code $status) ---"
    exit 1
fi
