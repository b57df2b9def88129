#!/usr/bin/env python3
"""The includes of the sources keep to the table of layers, and the check
catches what crosses it."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

TABLE = """
platform:
calc:     platform
report:   calc
report/qt: report
forms:    report/qt
"""


def tree(files, table=TABLE):
    folder = tempfile.TemporaryDirectory()
    for path, text in files.items():
        full = os.path.join(folder.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as out:
            out.write(text)
    with open(os.path.join(folder.name, 'edges.txt'), 'w', encoding='utf-8') as out:
        out.write(table)
    return folder


class TheProject(unittest.TestCase):
    def test_no_include_crosses_an_edge_the_table_does_not_list(self):
        self.assertEqual(check_includes.main(['check_includes.py', ROOT]), 0)


class TheCheck(unittest.TestCase):
    def test_what_it_reports(self):
        cases = [
            ('downwards through another layer', {'forms/A.cpp': '#include "calc/B.h"\n'}, []),
            ('own layer and outside folders', {'calc/A.cpp': '#include "calc/B.h"\n#include "tests/X.h"\n#include <report/Y.h>\n'}, []),
            ('upwards', {'calc/A.cpp': '\n#include "report/B.h"\n'},
             ['calc/A.cpp:2: calc incluye report/B.h (report), arista fuera de la tabla']),
            ('core into its Qt half', {'report/A.h': '#  include "report/qt/B.h"\n'},
             ['report/A.h:1: report incluye report/qt/B.h (report/qt), arista fuera de la tabla']),
            ('a subfolder belongs to its layer', {'calc/deep/A.cpp': '#include "forms/B.h"\n'},
             ['calc/deep/A.cpp:1: calc incluye forms/B.h (forms), arista fuera de la tabla']),
        ]
        for name, files, expected in cases:
            with self.subTest(name), tree(files) as folder:
                self.assertEqual(check(folder), expected)

    def test_a_bad_table_is_refused(self):
        for table, message in [
            ('calc: nada\n', 'no define: nada'),
            ('calc: report\nreport: calc\n', 'ciclo'),
            ('calc platform\n', 'se esperaba'),
        ]:
            with self.subTest(table), tree({}, table) as folder:
                with self.assertRaisesRegex(check_includes.TableError, message):
                    check_includes.reachable(check_includes.read_table(os.path.join(folder, 'edges.txt')))


def check(folder):
    below = check_includes.read_table(os.path.join(folder, 'edges.txt'))
    return list(check_includes.crossings(folder, below))


if __name__ == '__main__':
    unittest.main()
