#!/usr/bin/env python3
"""Cases for check-unity-names.py: two-file folders built in a temporary tree."""

import importlib.util
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_unity_names", os.path.join(HERE, "check-unity-names.py"))
checker = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checker)

CMAKE = """set(OMR_UNITY_SKIP
  # kept apart
  lib/Apart.cpp)
omr_library(lib lib DEPS core)
omr_library(loose loose NO_UNITY DEPS lib)
"""

# (case, {file: text}, expected problems)
CASES = [
    ("a string literal would take the bool overload of the file before",
     {"lib/tests/MirrorTest.cpp": "namespace {\nstd::string Scenario(bool mirrored, const std::string& s) { return s; }\n}\n",
      "lib/tests/ShotTest.cpp": "namespace {\nstd::string Scenario(const std::string& extra,\n"
                                "                     const std::string& s, int w = 4) { return s; }\n}  // namespace\n"
                                "TEST(Shot, Runs) { Run(Scenario(\"a\", \"b\")); }\n"},
     ["Scenario: file-local in lib/tests/MirrorTest.cpp, lib/tests/ShotTest.cpp"]),
    ("a static helper would take the calls of a header's function",
     {"lib/Index.cpp": "static bool SameText(const std::string& a, const std::string& b) { return a == b; }\n",
      "lib/Filter.cpp": "#include \"core/Strings.h\"\nbool Match(const std::string& a) { return SameText(a, \"x\"); }\n"},
     ["SameText: file-local in lib/Index.cpp, called in lib/Filter.cpp"]),
    ("distinct names, variables, classes, members and comments pass",
     {"lib/A.cpp": "namespace {\nconstexpr int kMargin = 3, kGap = 2;\nclass TGrid { int Width() const; };\n"
                   "int WidthOf(const TGrid& g) { return 1; }  // Size(x)\nconst char* kText = \"Size(\";\n}\n",
      "lib/B.cpp": "namespace {\nconstexpr int kMargin = 3;\n}\nint TBox::Area() { return Width() * g.Size(2); }\n"
                   "// WidthOf(g)\n"},
     []),
    ("files kept out of the batches and folders built file by file are left alone",
     {"lib/Apart.cpp": "namespace {\nvoid Helper(int) {}\n}\n",
      "lib/Main.cpp": "namespace {\nvoid Helper(double) {}\n}\nvoid Go() { Helper(1.0); }\n",
      "loose/One.cpp": "namespace {\nconst char* kTarget() { return \"a\"; }\n}\n",
      "loose/Two.cpp": "namespace {\nconst char* kTarget() { return \"b\"; }\n}\n"},
     []),
]


def run_case(files):
    with tempfile.TemporaryDirectory() as root:
        files = dict(files, **{"CMakeLists.txt": CMAKE})
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        folders, skip = checker.unity_folders(root)
        cwd = os.getcwd()
        os.chdir(root)
        try:
            return [p for folder in folders for p in checker.check_folder(folder, skip)]
        finally:
            os.chdir(cwd)


def main():
    failed = 0
    for name, files, expected in CASES:
        got = run_case(files)
        if got != expected:
            failed += 1
            print(f"FAIL {name}\n  expected {expected}\n  got      {got}")
        else:
            print(f"ok   {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
