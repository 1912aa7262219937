#!/usr/bin/env python3
"""Finds file-local names that a unity build would let one file take from another.

A unity build compiles the sources of a folder in batches, each batch one
translation unit, so what a file declares in an anonymous namespace or as
`static` is seen by the files after it. Two files declaring the same name
fail to compile when the declarations match, but with different parameters
they become overloads, and a call in the second file can silently bind to
the first file's function (a string literal prefers a `bool` parameter to a
`std::string` one). A file-local function of the same name as one a header
declares can likewise take that header's calls in the files after it.

The rule checked here: a function declared file-locally in one source file
of a folder is neither declared file-locally in another source of that
folder nor called (unqualified) there. (Two file-local classes, variables or
aliases of one name do not compile in a batch, so the compiler shows those.) Usage: check-unity-names.py ROOT [FOLDER...]
(by default the library and test folders CMakeLists.txt builds in batches,
leaving out the sources it lists in OMR_UNITY_SKIP).
"""
import collections
import os
import re
import sys

KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "static_cast", "const_cast",
    "reinterpret_cast", "dynamic_cast", "noexcept", "operator", "catch", "throw", "new", "delete", "typeid",
    "static_assert", "defined", "TEST", "TEST_F", "TEST_P", "INSTANTIATE_TEST_SUITE_P", "template", "namespace",
    "void", "bool", "char", "int", "long", "short", "unsigned", "signed", "float", "double", "auto", "const",
}


def strip(text):
    """The code without comments, string and character literals or preprocessor lines."""
    text = re.sub(r'R"(\w*)\((.*?)\)\1"', '""', text, flags=re.S)
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append('""' if c == '"' else "0")
            i = j + 1
        else:
            out.append(c)
            i += 1
    lines = []
    continued = False
    for line in "".join(out).split("\n"):
        directive = continued or line.lstrip().startswith("#")
        continued = directive and line.endswith("\\")
        lines.append("" if directive else line)
    return "\n".join(lines)


def declared_function(statement):
    """The name of the function a namespace-scope statement declares or defines, or None."""
    s = " ".join(statement.split())
    if not s or s.startswith(("using ", "namespace", "extern", "friend", "static_assert", "typedef")):
        return None
    s = re.sub(r"^template ?<.*?> ?", "", s)
    if re.search(r"\b(?:class|struct|union|enum)\b", s.split("(")[0]):
        return None
    paren = s.find("(")
    eq = re.search(r"(?<![=!<>+\-*/%&|^])=(?!=)", s)
    if paren < 0 or (eq and eq.start() < paren) or "{" in s[:paren]:
        return None  # a variable
    m = re.search(r"(?:^|[\s*&>:])(\w+) ?$", s[:paren])
    if not m or m.group(1) in KEYWORDS or not re.search(r"\w[\s*&>]+\w+ ?$", s[:paren]):
        return None  # a cast or call, not a declaration with a return type
    return m.group(1)


def names_in_scope(body):
    """Functions declared directly in a namespace body (not inside classes or functions)."""
    names, depth, statement = set(), 0, []
    for c in body:
        if c == "{":
            if depth == 0:
                name = declared_function("".join(statement))
                if name:
                    names.add(name)
                statement = []
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                statement = []
        elif depth == 0:
            if c == ";":
                name = declared_function("".join(statement))
                if name:
                    names.add(name)
                statement = []
            else:
                statement.append(c)
    return names


def file_locals(code):
    names = set()
    for m in re.finditer(r"\bnamespace\s*\{", code):
        depth, j = 1, m.end()
        while depth and j < len(code):
            depth += {"{": 1, "}": -1}.get(code[j], 0)
            j += 1
        names |= names_in_scope(code[m.end(): j - 1])
    for m in re.finditer(r"^static\s+(?:inline\s+|constexpr\s+)*[\w:<>,*& ]+?[\s*&](\w+)\s*\(", code, re.M):
        names.add(m.group(1))
    return names - KEYWORDS


def calls(code):
    return set(re.findall(r"(?<![\w.>:~])([A-Za-z_]\w*)\s*\(", code))


def check_folder(folder, skip):
    sources = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".cpp"))
    sources = [f for f in sources if f not in skip]
    code = {f: strip(open(f, encoding="utf-8", errors="replace").read()) for f in sources}
    local = {f: file_locals(code[f]) for f in sources}
    called = {f: calls(code[f]) for f in sources}
    problems = []
    owners = collections.defaultdict(list)
    for f in sources:
        for name in local[f]:
            owners[name].append(f)
    for name, files in sorted(owners.items()):
        if len(files) > 1:
            problems.append(f"{name}: file-local in {', '.join(files)}")
    for f in sources:
        for name in sorted(local[f]):
            users = [g for g in sources if g != f and name in called[g] and name not in local[g]]
            if users:
                problems.append(f"{name}: file-local in {f}, called in {', '.join(users)}")
    return problems


def unity_folders(root):
    """The folders CMakeLists.txt compiles in unity batches, and the sources it keeps out."""
    text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    text = re.sub(r"#[^\n]*", "", text)
    skip = set()
    m = re.search(r"set\(OMR_UNITY_SKIP([^)]*)\)", text)
    if m:
        skip = set(m.group(1).split())
    folders = []
    for m in re.finditer(r"^omr_library\((\w+)\s+(\S+)([^)]*)\)", text, re.M):
        if "NO_UNITY" not in m.group(3).split():
            folders += [m.group(2), m.group(2) + "/tests"]
    return [f for f in folders if os.path.isdir(os.path.join(root, f))], skip


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    folders, skip = unity_folders(root)
    if len(sys.argv) > 2:
        folders = sys.argv[2:]
    problems = []
    cwd = os.getcwd()
    os.chdir(root)
    try:
        for folder in folders:
            problems += check_folder(folder, skip)
    finally:
        os.chdir(cwd)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} file-local functions a unity batch could mix up: rename the file-local one "
              "(see the unity notes in CMakeLists.txt)")
        return 1
    print("unity names: every file-local function stays in its file")
    return 0


if __name__ == "__main__":
    sys.exit(main())
