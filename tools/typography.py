#!/usr/bin/env python3
"""Typography of the texts: French texts by French rules, English texts by English ones.

French, in the sources' string literals: a space before « : ; ? ! » and inside « guillemets » is a
no-break space: U+00A0 before ":" and inside the guillemets, U+202F before ";", "?" and "!".

English: the second text of each `Bilingual{"français", "English"}` pair in the sources (or
`Bilingual name{…}`), and every finished translation of translations/vantrove_*.ts whose language
is English: no space of any kind before ":", ";", "?" and "!", no no-break space before
punctuation, and “curly quotes” rather than « guillemets ».

Checks by default (exit 1 and one line per text at fault); --fix rewrites the literals of the
sources in place (the translation files are only checked: lupdate owns their layout).

usage: typography.py [--fix] ROOT
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

NBSP, NNBSP = '\u00a0', '\u202f'
LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')
# A pair of texts without Qt: the French, then the English, each one literal or several adjacent.
LITERALS = r'"(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*'
PAIR = re.compile(r'Bilingual(?:\s+\w+)?\s*\{\s*(' + LITERALS + r')\s*,\s*(' + LITERALS + r')\s*\}')
FOLDERS = ('src', 'tests', 'tools', 'bench')
SUFFIXES = ('.cpp', '.h', '.qml')
# The update log's step markers are read back by other versions: they keep their plain spaces.
KEPT = re.compile(r'^"(?:[^"]*\s)?(?:début|échec|réussite) :')


def fixed(literal):
    if KEPT.match(literal):
        return literal
    text = literal.replace('« ', '«' + NBSP).replace(' »', NBSP + '»')
    text = re.sub(r'(?<=\S) :(?=\s|"|\\n)', NBSP + ':', text)
    text = re.sub(r'^" :(?=\s)', '"' + NBSP + ':', text)
    return re.sub(r'(?<=\S) ([;?!])(?=\s|"|\\n)', NNBSP + r'\1', text)


def english(text):
    """The text (a literal or a translation) with English typography."""
    text = re.sub('«[ ' + NBSP + NNBSP + ']*', '“', text)
    text = re.sub('[ ' + NBSP + NNBSP + ']*»', '”', text)
    text = re.sub(r'(?<=\S)[ ' + NBSP + NNBSP + r']+([:;?!])(?=\s|"|\\n|$)', r'\1', text)
    return re.sub('[' + NBSP + NNBSP + r'](?=[.,:;?!)])', '', text)


def english_spans(source):
    """Where the English literals of the source's pairs are: (start, end) of each literal."""
    spans = []
    for pair in PAIR.finditer(source):
        for literal in LITERAL.finditer(source, pair.start(2), pair.end(2)):
            spans.append((literal.start(), literal.end()))
    return spans


def check_source(path, root, fix):
    source = path.read_text(encoding='utf-8')
    english_starts = {start for start, _ in english_spans(source)}
    faults = 0

    def mended(match):
        literal = match.group(0)
        return english(literal) if match.start() in english_starts else fixed(literal)

    for match in LITERAL.finditer(source):
        if mended(match) != match.group(0):
            faults += 1
            line = source.count('\n', 0, match.start()) + 1
            rules = 'English' if match.start() in english_starts else 'French'
            print(f'{path.relative_to(root)}:{line}: ({rules}) {match.group(0)}')
    if fix and faults:
        path.write_text(LITERAL.sub(mended, source), encoding='utf-8')
    return faults


def check_translations(path, root):
    tree = ElementTree.parse(path)
    language = tree.getroot().get('language', '')
    if not language.startswith('en'):
        return 0
    faults = 0
    for context in tree.getroot().iter('context'):
        name = context.findtext('name', '')
        for message in context.iter('message'):
            translation = message.find('translation')
            if translation is None or translation.get('type') in ('unfinished', 'obsolete', 'vanished'):
                continue
            text = translation.text or ''
            if english(text) != text:
                faults += 1
                print(f'{path.relative_to(root)}: ({name}) {message.findtext("source", "")!r}: '
                      f'{text!r}')
    return faults


def main():
    fix = '--fix' in sys.argv[1:]
    roots = [a for a in sys.argv[1:] if not a.startswith('--')]
    root = pathlib.Path(roots[0] if roots else '.')
    faults = 0
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob('*')):
            if path.suffix not in SUFFIXES or path.name == 'swapscript.cpp':
                continue
            faults += check_source(path, root, fix)
    for path in sorted((root / 'translations').glob('*.ts')):
        faults += check_translations(path, root)
    return 0 if fix or faults == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
