#!/usr/bin/env python3
"""Scans the program code for the forms of C++ that g++ accepts and bcc, the
DOS build's C compiler, rejects or compiles to something else, and fails
naming file:line and the rule for each one found. The rules and their
reasons are the table RULES below. Parameters are checked in the functions
declared at file scope, where the program code declares them all.

Code that only g++ sees is skipped: the lines inside `#ifdef __cplusplus`
(or `#if defined(__cplusplus)`, `#ifndef __BCC__`) up to its `#else` or
`#endif`, and the `#else` branch of `#ifdef __BCC__` (or `#ifndef
__cplusplus`).

Left to the real-mode gate, which compiles every file with bcc and fails on
its errors: declarations after statements in a block (and in a `for`),
variable-length arrays, a struct tag used without `struct`, and other plain
syntax errors of C89. Not checked at all: plain `char` used for numbers
(unsigned under bcc, signed under g++, and hard to tell from text), and a value
narrowed into `bool` (g++ makes it 0 or 1, bcc's `bool` is a byte).

usage: check_subset.py SOURCE_ROOT FILE...
  SOURCE_ROOT  where #include "..." paths start (the build's -I)
"""
import os
import re
import sys

# --- The rules: name, reason. -----------------------------------------------

RULES = {
    "struct-by-value": "a struct or union parameter without `*`: bcc compiles the call wrongly, without a word",
    "pragma-once": "bcc does not act on `#pragma once`: use an include guard",
    "token-paste": "`##` is left out of the subset: its macros expand alike in bcc's preprocessor and g++'s",
    "line-comment": "bcc's preprocessor loses a directive on the line after a `//` comment line: use /* */",
    "namespace": "`namespace` is C++ only",
    "class": "`class` is C++ only: use struct",
    "template": "`template` is C++ only",
    "constexpr": "`constexpr` is C++ only: use PC_CONSTANT or an enum",
    "cast": "C++ casts are C++ only: use a C cast",
    "nullptr": "`nullptr` is C++ only: use NULL",
    "keyword": "a keyword of C++ that C does not have",
    "reference": "a reference parameter is C++ only: use a pointer",
    "default-argument": "bcc drops a default argument without a word, and a call that leaves it out passes nothing",
    "no-prototype": "`()` in C declares a function without a prototype: write `(void)`",
    "subset-name": "used before platform/subset.h is included: bcc has no <stdint.h> or bool, the subset header gives them",
    "system-header": "bcc's <...> headers are those of another system's C library, which the DOS executables do not link",
    "local-initialiser": "bcc cannot initialise a local array or struct: assign it or make it static",
    "designated-initialiser": "designated initialisers are C99 and C++20, not C89",
    "anonymous-member": "an anonymous union or struct member is C11 and C++, not C89",
    "inline": "bcc has no `inline` and the subset header does not define it away",
    "attribute": "`[[...]]` attributes are C++11 and C23: use a macro of the subset header",
    "gnu-attribute": "`__attribute__` is a GCC extension",
    "long-long": "bcc has no 64-bit integer type",
    "literal": "binary literals and digit separators are not C89",
}

# Keywords with a rule of their own, named after them; the casts; the other
# keywords of C++ that C89 does not have.
OWN_RULE_KEYWORDS = {"namespace", "class", "template", "constexpr", "nullptr", "inline"}
CPP_CASTS = {"static_cast", "reinterpret_cast", "const_cast", "dynamic_cast"}
OTHER_CPP_KEYWORDS = {
    "alignas", "alignof", "catch", "char8_t", "char16_t", "char32_t", "concept", "consteval", "constinit",
    "co_await", "co_return", "co_yield", "decltype", "delete", "explicit", "friend", "mutable", "new",
    "noexcept", "operator", "private", "protected", "public", "requires", "static_assert", "this",
    "thread_local", "throw", "try", "typeid", "typename", "using", "virtual", "wchar_t",
}
# What platform/subset.h supplies under bcc.
SUBSET_NAMES = {"bool", "true", "false", "uint8_t", "int8_t", "uint16_t", "int16_t", "uint32_t", "int32_t",
                "uintptr_t", "NULL", "NORETURN", "PROGRAM_STATE", "memcpy", "memset"}
SUBSET_HEADER = "platform/subset.h"
# Words before `(` that do not name a function being declared.
NOT_DECLARATORS = {"sizeof", "if", "while", "for", "switch", "return", "defined"}

# --- Reading a file: directives, the tokens of the code bcc sees, // comments.

TOKEN = re.compile(r"""
    (?P<space>[ \t\f\v]+)
  | (?P<block>/\*)
  | (?P<line>//)
  | (?P<number>\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)
  | (?P<string>"(?:\\.|[^"\\\n])*"?)
  | (?P<char>'(?:\\.|[^'\\\n])*'?)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>\.\.\.|\#\#|&&|->|<<|>>|\[\[|[-+*/%<>=!&|^]=|\+\+|--|::|\S)
""", re.VERBOSE)


class Token:
    def __init__(self, kind, text, line, directive):
        self.kind, self.text, self.line, self.directive = kind, text, line, directive


def condition_side(keyword, words):
    """For #if, #ifdef and #ifndef: "cpp" when its first branch is for g++
    alone, "bcc" when its #else branch is, None when both are for both."""
    expression = " ".join(words)
    match = re.fullmatch(r"(!?)\s*(?:defined\s*\(\s*(\w+)\s*\)|defined\s+(\w+))", expression)
    if keyword == "if" and match:
        negated, name = match.group(1) == "!", match.group(2) or match.group(3)
    elif keyword in ("ifdef", "ifndef") and len(words) == 1:
        negated, name = keyword == "ifndef", words[0]
    else:
        return None
    if name not in ("__cplusplus", "__BCC__"):
        return None
    return "cpp" if (name == "__cplusplus") != negated else "bcc"


def read(path):
    """The file's tokens that bcc compiles (directive lines included, marked),
    its #include "..." lines and the lines of its // comments, all active."""
    with open(path, encoding="utf-8") as file:
        text = file.read()
    # Each logical line: physical lines joined at a backslash newline.
    lines = []
    number = 1
    pending, start = "", 1
    for physical in text.split("\n"):
        if physical.endswith("\\"):
            if not pending:
                start = number
            pending += physical[:-1] + " "
        else:
            lines.append((start if pending else number, pending + physical))
            pending = ""
        number += 1
    tokens, includes, comments = [], [], []
    # Conditionals: for each, whether the current branch is seen by bcc.
    stack = []
    in_comment = False
    for line_number, line in lines:
        active = all(branch for branch, _ in stack)
        stripped = line.lstrip()
        directive = not in_comment and stripped.startswith("#")
        position, line_tokens = 0, []
        while position < len(line):
            if in_comment:
                end = line.find("*/", position)
                if end < 0:
                    break
                in_comment, position = False, end + 2
                continue
            match = TOKEN.match(line, position)
            kind, position = match.lastgroup, match.end()
            if kind == "block":
                in_comment = True
            elif kind == "line":
                if active:
                    comments.append(line_number)
                break
            elif kind != "space":
                line_tokens.append(Token(kind, match.group(), line_number, directive))
        if directive:
            keyword = line_tokens[1].text if len(line_tokens) > 1 else ""
            if keyword in ("if", "ifdef", "ifndef"):
                side = condition_side(keyword, [t.text for t in line_tokens[2:]])
                stack.append((side != "cpp", side))
            elif keyword in ("else", "elif") and stack:
                _, side = stack[-1]
                stack[-1] = (side != "bcc", side)
            elif keyword == "endif" and stack:
                stack.pop()
            elif keyword == "include" and active and len(line_tokens) > 2:
                includes.append((line_number, line_tokens[2].text))
        if active:
            tokens.extend(line_tokens)
    return tokens, includes, comments


# --- The checks. -------------------------------------------------------------

def struct_names(files):
    """Every struct or union tag and typedef of one, in all the files."""
    names = set()
    for tokens in files:
        code = [t for t in tokens if not t.directive]
        for i, token in enumerate(code[:-1]):
            if token.text in ("struct", "union") and code[i + 1].kind == "name":
                names.add(code[i + 1].text)
            if token.text == "typedef":
                depth, last, j, is_struct = 0, None, i + 1, False
                while j < len(code) and not (depth == 0 and code[j].text == ";"):
                    depth += {"{": 1, "}": -1, "(": 1, ")": -1}.get(code[j].text, 0)
                    is_struct |= code[j].text in ("struct", "union") or code[j].text in names
                    if depth == 0 and code[j].kind == "name":
                        last = code[j].text
                    j += 1
                if is_struct and last:
                    names.add(last)
    return names


def split_parameters(tokens):
    parameters, current, depth = [], [], 0
    for token in tokens:
        if token.text == "," and depth == 0:
            parameters.append(current)
            current = []
            continue
        depth += {"(": 1, ")": -1, "[": 1, "]": -1}.get(token.text, 0)
        current.append(token)
    parameters.append(current)
    return parameters


def check_parameters(parameters, opening, structs, report):
    if len(parameters) == 1 and not parameters[0]:
        report(opening.line, "no-prototype")
        return
    for parameter in parameters:
        texts = [t.text for t in parameter]
        line = parameter[0].line if parameter else opening.line
        if "&" in texts or "&&" in texts:
            report(line, "reference")
        if "=" in texts:
            report(line, "default-argument")
        if any(t in structs or t in ("struct", "union") for t in texts) and not {"*", "[", "("} & set(texts):
            report(line, "struct-by-value")


def check_code(code, structs, report):
    """The rules that need the shape of the code: parameter lists of the
    functions declared at file scope, initialisers in function bodies and
    untagged struct members."""
    braces = []  # for each open brace, whether it is a function body
    statement = []  # the tokens of the current statement at file scope
    i = 0
    while i < len(code):
        token = code[i]
        text = token.text
        in_body = any(braces)
        if text == "{":
            # A function body opens after the ) of its parameters.
            braces.append(in_body or bool(not braces and statement and statement[-1].text == ")"))
        elif text == "}":
            if braces and braces.pop() and not braces:
                statement = []
        elif text == ";" and not braces:
            statement = []
        elif not braces:
            statement.append(token)
            # A function declarator: name ( or (*name) ( at file scope, not in an initialiser.
            if text == "(" and i > 0 and "=" not in [t.text for t in statement]:
                before = code[i - 1]
                if (before.kind == "name" and before.text not in NOT_DECLARATORS) or before.text == ")":
                    depth, j = 1, i + 1
                    while j < len(code) and depth:
                        depth += {"(": 1, ")": -1}.get(code[j].text, 0)
                        j += 1
                    inner = code[i + 1:j - 1]
                    if not (len(inner) >= 1 and inner[0].text == "*"):
                        check_parameters(split_parameters(inner), token, structs, report)
                    statement.extend(code[i + 1:j])
                    i = j
                    continue
        if in_body and text == "=" and i + 1 < len(code) and code[i + 1].text == "{":
            # The statement's first token: back to the previous ; { or }.
            j = i
            while j > 0 and code[j - 1].text not in (";", "{", "}"):
                j -= 1
            if code[j].text != "static":
                report(token.line, "local-initialiser")
        if text in (",", "{") and i + 2 < len(code):
            after = code[i + 1]
            if (after.text == "." and code[i + 2].kind == "name") or (after.text == "[" and not in_body):
                report(after.line, "designated-initialiser")
        if text in ("struct", "union") and i + 1 < len(code) and code[i + 1].text == "{":
            depth, j = 0, i + 1
            while j < len(code):
                depth += {"{": 1, "}": -1}.get(code[j].text, 0)
                j += 1
                if depth == 0:
                    break
            if j < len(code) and code[j].text == ";":
                report(token.line, "anonymous-member")
        i += 1


def check_tokens(tokens, subset_line, is_subset_header, report):
    """The rules of single tokens, directives included."""
    previous = None
    for token in tokens:
        text = token.text
        if token.kind == "name":
            if text in OWN_RULE_KEYWORDS:
                report(token.line, text)
            elif text in CPP_CASTS:
                report(token.line, "cast")
            elif text in OTHER_CPP_KEYWORDS:
                report(token.line, "keyword")
            elif text == "__attribute__":
                report(token.line, "gnu-attribute")
            elif text == "long" and previous is not None and previous.text == "long":
                report(token.line, "long-long")
            elif (text in SUBSET_NAMES and not token.directive and not is_subset_header
                  and (subset_line is None or token.line < subset_line)):
                report(token.line, "subset-name")
        elif token.kind == "number":
            if "'" in text or re.match(r"0[bB]", text):
                report(token.line, "literal")
            elif re.search(r"(ll|LL)[uU]?$", text):
                report(token.line, "long-long")
        elif text == "::":
            report(token.line, "keyword")
        elif text == "[[":
            report(token.line, "attribute")
        elif text == "##" and token.directive:
            report(token.line, "token-paste")
        previous = token


def check_directives(tokens, report):
    lines = {}
    for token in tokens:
        if token.directive:
            lines.setdefault(token.line, []).append(token.text)
    for line, words in lines.items():
        if words[1:3] == ["pragma", "once"]:
            report(line, "pragma-once")
        if words[1:2] == ["include"] and len(words) > 2 and words[2] == "<":
            report(line, "system-header")


def main(arguments):
    if len(arguments) < 2:
        print("usage: check_subset.py SOURCE_ROOT FILE...", file=sys.stderr)
        return 2
    root, paths = arguments[0], arguments[1:]
    read_files = {}

    def parsed(path):
        if path not in read_files:
            read_files[path] = read(path)
        return read_files[path]

    def resolve(including, name):
        for base in (os.path.dirname(including), root):
            candidate = os.path.normpath(os.path.join(base, name.strip('"')))
            if os.path.isfile(candidate):
                return candidate
        return None

    subset = os.path.normpath(os.path.join(root, SUBSET_HEADER))
    brings_subset = {}

    def includes_subset(path, seen=()):
        """Whether including `path` brings platform/subset.h in."""
        if path == subset:
            return True
        if path not in brings_subset:
            if path in seen:
                return False
            found = False
            for _, name in parsed(path)[1]:
                target = resolve(path, name)
                if target and includes_subset(target, seen + (path,)):
                    found = True
                    break
            brings_subset[path] = found
        return brings_subset[path]

    files = [os.path.normpath(p if os.path.isabs(p) else os.path.join(root, p)) for p in paths]
    structs = struct_names(parsed(path)[0] for path in files)
    findings = []
    for path in files:
        tokens, includes, comments = parsed(path)
        shown = os.path.relpath(path, root)
        if shown.startswith(".."):
            shown = path

        def report(line, rule, shown=shown):
            findings.append((shown, line, rule))

        subset_line = None
        for line, name in includes:
            target = resolve(path, name)
            if target and includes_subset(target):
                subset_line = line
                break
        for line in comments:
            report(line, "line-comment")
        check_directives(tokens, report)
        check_tokens(tokens, subset_line, path == subset, report)
        check_code([t for t in tokens if not t.directive], structs, report)

    findings = sorted(set(findings))
    for shown, line, rule in findings:
        print(f"{shown}:{line}: {rule}: {RULES[rule]}")
    if findings:
        print(f"FAIL: {len(findings)} forms that bcc does not compile as g++ does")
        return 1
    print(f"PASS: {len(files)} files in the subset")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
