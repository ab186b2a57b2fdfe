#!/bin/bash
# complete.sh LUPDATE SOURCES TS: lupdate gathers the texts of SOURCES into a copy of TS; every
# text must come out translated. Lists the texts left unfinished and fails when there is one.
set -euo pipefail
lupdate=$1 sources=$2 ts=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrove-ts.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/check.ts"
"$lupdate" -silent -locations none -no-obsolete -source-language fr_FR -target-language en_US \
    "$sources" -ts "$work/check.ts" >"$work/lupdate.log" 2>&1 || { cat "$work/lupdate.log"; exit 1; }
# A message whose translation lupdate marks unfinished: new in the code, or changed since.
unfinished=$(python3 - "$work/check.ts" <<'PY'
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
for context in root.iter('context'):
    for message in context.iter('message'):
        translation = message.find('translation')
        forms = [translation.text or ''] if translation is not None else []
        if translation is not None and message.get('numerus') == 'yes':
            forms = [form.text or '' for form in translation.iter('numerusform')]
        if translation is None or translation.get('type') == 'unfinished' or not all(f.strip() for f in forms):
            print(f"{context.findtext('name')}: {message.findtext('source')}")
PY
)
if [ -n "$unfinished" ]; then
    echo "Texts without an English translation in $ts (run the update_translations target, then translate them):"
    echo "$unfinished"
    exit 1
fi
echo "Every text has its English translation."
