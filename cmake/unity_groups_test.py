#!/usr/bin/env python3
"""Checks of the rules cmake/unity_groups.py packs unity batches by: each case
writes a few sources (and headers) to a temporary tree and asks whether two
files may share a batch, or packs a whole folder."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unity_groups  # noqa: E402


class Tree:
    """A temporary source tree: src/ holds the files written to it."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        self.src = os.path.join(self.dir.name, "src")

    def write(self, name, text):
        path = os.path.join(self.src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def info(self, *paths):
        return unity_groups.scan_all(list(paths), os.path.join(self.dir.name, "scan.json"), [self.src])

    def clash(self, first, second):
        """Whether the source texts first and second (in that order) clash."""
        a, b = self.write("mod/a.cpp", first), self.write("mod/b.cpp", second)
        info = self.info(a, b)
        return unity_groups.clash(info[a], info[b], {})


MODULE_FILE = """#include "mod/Assert.h"

#define MODULE "Common/%s"

void %s() { CHECK(1); }

#undef MODULE
"""


class ScopedMacroTest(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.tree.write("mod/Assert.h", '#pragma once\n#define CHECK(x) Report(x, MODULE)\nvoid Report(int, const char*);\n')

    def test_files_that_each_scope_the_macro_share_a_batch(self):
        self.assertFalse(self.tree.clash(MODULE_FILE % ("A", "A"), MODULE_FILE % ("B", "B")))

    def test_a_macro_left_defined_reaches_the_next_file(self):
        left = MODULE_FILE.replace("#undef MODULE\n", "")
        self.assertTrue(self.tree.clash(left, MODULE_FILE % ("B", "B")))
        self.assertTrue(self.tree.clash(MODULE_FILE % ("A", "A"), left % ("B", "B")))

    def test_an_include_inside_the_scope_keeps_the_macro_file_local(self):
        # The header's text would read the macro the first time only.
        inside = '#define MODULE "Common/A"\n#include "mod/Assert.h"\nvoid A() { CHECK(1); }\n#undef MODULE\n'
        self.assertTrue(self.tree.clash(inside, MODULE_FILE % ("B", "B")))

    def test_defined_again_after_its_undef_stays_file_local(self):
        again = MODULE_FILE % ("A", "A") + '#define MODULE "Common/Z"\n'
        self.assertTrue(self.tree.clash(again, MODULE_FILE % ("B", "B")))

    def test_a_file_that_uses_the_name_without_scoping_it_may_not_follow(self):
        # It may mean a macro of a header that the first file undid.
        user = '#include "mod/Assert.h"\nvoid B() { CHECK(1); }\nconst char* Name() { return MODULE; }\n'
        self.assertTrue(self.tree.clash(MODULE_FILE % ("A", "A"), user))
        self.assertTrue(self.tree.clash(user, MODULE_FILE % ("A", "A")))

    def test_a_folder_of_scoping_files_packs_into_one_batch(self):
        files = [self.tree.write("mod/%s.cpp" % n, MODULE_FILE % (n, n)) for n in ("A", "B", "C")]
        spec = os.path.join(self.tree.dir.name, "spec.txt")
        out = os.path.join(self.tree.dir.name, "groups.cmake")
        with open(spec, "w") as f:
            f.writelines("%s\tlib\t%s\n" % (os.path.dirname(p), p) for p in files)
        subprocess.run([sys.executable, unity_groups.__file__, spec, out, "16", self.tree.src], check=True)
        with open(out) as f:
            groups = re.findall(r"UNITY_GROUP (g\d+)", f.read())
        self.assertEqual(groups, ["g0"])


class LinkageTest(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.tree.write("mod/Rows.h", "#pragma once\nstruct Row { int id; };\nextern const Row g_RowA;\n")

    def test_a_const_a_header_it_includes_declares_extern_is_not_file_local(self):
        definer = '#include "mod/Rows.h"\nconst Row g_RowA = {1};\n'
        user = '#include "mod/Rows.h"\nint Id() { return g_RowA.id; }\n'
        self.assertFalse(self.tree.clash(definer, user))

    def test_a_const_without_that_header_is_file_local(self):
        for definer in ('struct Row { int id; };\nconst Row g_RowA = {1};\n',
                        '#include "mod/Rows.h"\nstatic const Row g_RowA = {1};\n',
                        '#include "mod/Rows.h"\nnamespace\n{\nconst Row g_RowA = {1};\n}\n'):
            with self.subTest(definer=definer):
                self.assertTrue(self.tree.clash(definer, "int Id() { return g_RowA.id; }\n"))

    def test_a_function_pointer_variable_is_file_local_only_when_static_or_const(self):
        user = "int Call() { return g_pfn_Get(1); }\n"
        self.assertFalse(self.tree.clash("int None(int) { return 0; }\nint (*g_pfn_Get)(int) = None;\n", user))
        self.assertTrue(self.tree.clash("int None(int) { return 0; }\nstatic int (*g_pfn_Get)(int) = None;\n", user))
        self.assertTrue(self.tree.clash("int None(int) { return 0; }\nint (*const g_pfn_Get)(int) = None;\n", user))


class UnnamedEnumTest(unittest.TestCase):
    def test_its_enumerators_are_file_local_and_its_underlying_type_is_not(self):
        tree = Tree()
        path = tree.write("mod/a.cpp", "#include <cstdint>\nnamespace\n{\nenum : uint8_t\n{\n    kSpace,\n    kDigit\n};\n}\n")
        local = unity_groups.scan(path)[0]
        self.assertEqual(local, {"kSpace", "kDigit"})


class DeclaratorTest(unittest.TestCase):
    def test_every_brace_initialised_declarator_of_a_declaration_is_file_local(self):
        tree = Tree()
        for text in ("namespace\n{\nconstexpr int kZ{1}, kNull{0};\n}\n",
                     "constexpr int kZ{1}, kNull{0}, kOne = 1;\n",
                     "static const int kZ[] = {1}, kNull[] = {0};\n"):
            with self.subTest(text=text):
                local = unity_groups.scan(tree.write("mod/a.cpp", text))[0]
                self.assertLessEqual({"kZ", "kNull"}, local)

    def test_a_namespace_inside_the_anonymous_one_is_the_file_local_name(self):
        tree = Tree()
        nested = "namespace\n{\nnamespace glow\n{\nfloat Now() { return 1; }\nconstexpr int kOn = 1;\n}\n}\n" \
                 "float Fade() { return glow::Now() * glow::kOn; }\n"
        self.assertEqual(unity_groups.scan(tree.write("mod/a.cpp", nested))[0], {"glow"})
        # Its own Now is no file-local name that namespace hero also declares,
        # so a file that uses namespace hero need not open a batch for it.
        a = tree.write("mod/a.cpp", "int Other() { return 1; }\n")
        b = tree.write("mod/b.cpp", "using namespace hero;\n" + nested)
        info = tree.info(a, b)
        self.assertFalse(unity_groups.clash(info[a], info[b], {"hero": {"Now"}}))
        flat = tree.write("mod/b.cpp", "using namespace hero;\nnamespace\n{\nfloat Now() { return 1; }\n}\n")
        info = tree.info(a, flat)
        self.assertTrue(unity_groups.clash(info[a], info[flat], {"hero": {"Now"}}))
        self.assertTrue(tree.clash(nested, "namespace\n{\nnamespace glow\n{\nint Other() { return 3; }\n}\n}\n"))


if __name__ == "__main__":
    unittest.main()
