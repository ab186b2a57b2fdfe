#!/usr/bin/env python3
"""French typography of the texts in the sources' string literals.

A space before « : ; ? ! » and inside « guillemets » is a no-break space: U+00A0 before ":" and
inside the guillemets, U+202F before ";", "?" and "!". Checks by default (exit 1 and one line
per literal at fault); --fix rewrites the literals in place.

usage: typography.py [--fix] ROOT
"""
import pathlib
import re
import sys

NBSP, NNBSP = '\u00a0', '\u202f'
LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')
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


def main():
    fix = '--fix' in sys.argv[1:]
    roots = [a for a in sys.argv[1:] if not a.startswith('--')]
    root = pathlib.Path(roots[0] if roots else '.')
    faults = 0
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob('*')):
            if path.suffix not in SUFFIXES or path.name == 'swapscript.cpp':
                continue
            source = path.read_text(encoding='utf-8')
            result = LITERAL.sub(lambda m: fixed(m.group(0)), source)
            if result == source:
                continue
            for match in LITERAL.finditer(source):
                if fixed(match.group(0)) != match.group(0):
                    faults += 1
                    line = source.count('\n', 0, match.start()) + 1
                    print(f'{path.relative_to(root)}:{line}: {match.group(0)}')
            if fix:
                path.write_text(result, encoding='utf-8')
    return 0 if fix or faults == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
