#!/usr/bin/env python3
"""tools/typography.py on small trees: each French text judged by French rules, each English one
(the second text of a Bilingual pair, an English translation) by English rules, so that a text
right in one language is never reported, or "mended", by the other's rules."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

TOOL = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else 'tools/typography.py').resolve()
NBSP, NNBSP = '\u00a0', '\u202f'

TS = '''<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="{language}" sourcelanguage="fr_FR">
<context>
    <name>Test</name>
    <message>
        <source>Texte</source>
        <translation{kind}>{text}</translation>
    </message>
</context>
</TS>
'''


def run(tree, *options):
    return subprocess.run([sys.executable, str(TOOL), *options, str(tree)], capture_output=True,
                          text=True, check=False)


class TypographyRules(unittest.TestCase):
    def tree(self, source=None, translation=None):
        folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(lambda: subprocess.run(['rm', '-rf', str(folder)], check=True))
        (folder / 'src').mkdir()
        if source is not None:
            (folder / 'src' / 'texts.cpp').write_text(source, encoding='utf-8')
        if translation is not None:
            (folder / 'translations').mkdir()
            (folder / 'translations' / 'vantrove_en.ts').write_text(translation, encoding='utf-8')
        return folder

    def test_sources(self):
        cases = [
            ('French by French rules', f'auto t = "Échec{NBSP}: tout";', True),
            ('French with a plain space', 'auto t = "Échec : tout";', False),
            ('pair right in both', f'Bilingual{{"Échec{NBSP}: «{NBSP}a{NBSP}»", "Failure: “a”"}}',
             True),
            ('English with a no-break space before a colon',
             f'Bilingual{{"Échec{NBSP}: a", "Failure{NBSP}: a"}}', False),
            ('English with a space before a semicolon',
             f'Bilingual{{"a{NNBSP}; b", "a ; b"}}', False),
            ('English with guillemets', 'Bilingual{"a", "the “b” and « c »"}', False),
            ('English across adjacent literals',
             f'Bilingual{{"a", "first, "\n          "then{NNBSP}?"}}', False),
            ('English of a named pair', 'constexpr Bilingual t{"a", "b ; c"};', False),
            ('French of a pair by French rules', 'Bilingual{"Échec : a", "Failure: a"}', False),
            ('English written by French rules in a plain literal is French',
             'auto t = "Failure: a";', True),
        ]
        for name, source, right in cases:
            with self.subTest(name):
                result = run(self.tree(source=source))
                self.assertEqual(result.returncode, 0 if right else 1, result.stdout)

    def test_translations(self):
        cases = [
            ('English translation right', 'en_US', '', 'Unknown option: --%1', True),
            ('English translation with a no-break space', 'en_US', '',
             f'Unknown option{NBSP}: --%1', False),
            ('English translation with guillemets', 'en_US', '', f'«{NBSP}%1{NBSP}»', False),
            ('English translation with a space before ?', 'en_US', '', 'Send it ?', False),
            ('an unfinished one is not yet a translation', 'en_US', ' type="unfinished"',
             'Send it ?', True),
            ('another language keeps its own rules', 'de_DE', '', f'«{NBSP}%1{NBSP}»', True),
        ]
        for name, language, kind, text, right in cases:
            with self.subTest(name):
                result = run(self.tree(translation=TS.format(language=language, kind=kind,
                                                             text=text)))
                self.assertEqual(result.returncode, 0 if right else 1, result.stdout)

    def test_fix_mends_each_language_by_its_rules(self):
        source = 'auto a = "Échec : a";\nauto b = Bilingual{"« x » ; y", "« x » ; y ?"};\n'
        tree = self.tree(source=source)
        self.assertEqual(run(tree, '--fix').returncode, 0)
        mended = (tree / 'src' / 'texts.cpp').read_text(encoding='utf-8')
        self.assertEqual(mended,
                         f'auto a = "Échec{NBSP}: a";\n'
                         f'auto b = Bilingual{{"«{NBSP}x{NBSP}»{NNBSP}; y", "“x”; y?"}};\n')
        self.assertEqual(run(tree).returncode, 0)


if __name__ == '__main__':
    unittest.main()
