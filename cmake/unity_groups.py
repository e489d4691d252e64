#!/usr/bin/env python3
"""Packs the sources of unity-built targets into batches whose files cannot
disturb one another (cmake/koo.cmake, koo_unity).

Input: lines "<directory>\t<target>\t<source>". Output: a CMake script that
sets UNITY_GROUP on every source, group names being per directory, so that a
file that two targets of one folder share has one group in both.

Two files may share a batch only when neither defines a file-local name the
other one uses: a name in an anonymous namespace, a static function or
variable, a const variable, a type or alias defined in the file, or a macro.
Such a name would otherwise collide (a redefinition error) or, worse, join
the other file's overload set and be called in place of the function meant.
A file-scope "using namespace" leaks into the files after it, so a file with
one is followed only by files with the same directive. A using-declaration,
an alias or a typedef may be declared again to the same thing, so two files
that declare one the same way ("using ns::Name;", "using Name = Type;",
"typedef Type Name;") share it.

A macro a file #undefs again, with no #include between its #define and that
#undef, reaches no other file of the batch and no header: files that each
define it so share a batch, and only a file that uses the name without
defining it so (a header's macro, say) must not follow one that undefines it.
A const variable a header the file includes declares extern has external
linkage, as does a function pointer variable neither static nor const.
"""
import glob
import hashlib
import json
import os
import re
import sys

KEYWORDS_BEFORE_PAREN = {"__attribute__", "alignas", "decltype", "noexcept", "sizeof",
                         "alignof", "static_assert", "requires", "operator"}
IDENT = re.compile(r"[A-Za-z_]\w*")


LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|\bR"([^(\s"]*)\(.*?\)\1"'
                     r'|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
USED = re.compile(r"(?<![.\w])(?<!->)(?<!\w::)(?<!>::)[A-Za-z_]\w*")


def strip(text):
    """Source without comments, string and character literals; keeps lines."""
    def blank(m):
        t = m.group(0)
        keep = "\n" * t.count("\n")
        return keep if t.startswith("/") else '""' + keep
    return LITERAL.sub(blank, text)


def used_identifiers(code):
    """Identifiers not reached through a member access or a named qualifier."""
    return set(USED.findall(code))


UNNAMED_ENUM = re.compile(r"^(?:typedef\s+)?enum(?:\s+class|\s+struct)?\s*(?::.*)?$")


def head_names(head):
    """File-local names a namespace-scope declaration head introduces."""
    head = " ".join(head.split())
    head = re.sub(r"^template\s*<.*?>\s*(?=[A-Za-z_])", "", head)
    head = re.sub(r"\[\[.*?\]\]", "", head)
    if UNNAMED_ENUM.match(head):
        return []  # its enumerators are read from its body
    if head.startswith("using namespace") or head.startswith("namespace") or head.startswith("extern \"\""):
        return []
    m = re.match(r"^(?:typedef\s+)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:alignas\s*\(.*?\)\s*)?([A-Za-z_]\w*)", head)
    if m:
        if head.startswith("typedef"):
            return IDENT.findall(head)[-1:]
        return [m.group(1)]
    m = re.match(r"^using\s+([A-Za-z_]\w*)\s*=", head)
    if m:
        return [m.group(1)]
    m = re.match(r"^using\s+.*::\s*([A-Za-z_]\w*)$", head)
    if m:
        return [m.group(1)]
    if head.startswith("typedef"):
        return IDENT.findall(head)[-1:]
    words = set(IDENT.findall(head.split("=")[0].split("(")[0]))
    static = "static" in words
    is_const = ("const" in words or "constexpr" in words) and "extern" not in words and "inline" not in words
    # The declarator names: before the first "(" not after a keyword, "=", "[" or end.
    names = []
    for decl in split_top(head, ","):
        fp = re.search(r"\(\s*\*\s*(const\s+)?([A-Za-z_]\w*)\s*\)\s*\(", decl)
        if fp:
            if static or is_const or fp.group(1):
                names.append(fp.group(2))
            continue
        m = None
        for p in re.finditer(r"([A-Za-z_]\w*)\s*(?:\(|=|\[|$|:(?!:))", decl):
            if p.group(1) in KEYWORDS_BEFORE_PAREN:
                if p.group(1) == "operator":
                    m = None
                    break
                continue
            m = p
            break
        if m is None:
            continue
        if decl[:m.start()].rstrip().endswith("::"):
            continue
        is_function = decl[m.end() - 1:m.end()] == "(" and "=" not in decl[:m.start()]
        if is_function and not static:
            return []
        if not is_function and not (static or is_const):
            return []
        if len(IDENT.findall(decl[:m.start()])) == 0 and not names:
            return []  # a macro call such as TEST(...) or a lone expression
        names.append(m.group(1))
        if is_function:
            break
    return names


def split_top(text, sep):
    parts, depth, cur = [], 0, []
    for c in text:
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth = max(0, depth - 1)
        if c == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    parts.append("".join(cur))
    return parts


def scoped_macros(code):
    """The macros code #defines and #undefs again with no #include between:
    {name: True when so scoped}."""
    first, last, includes = {}, {}, []
    for m in re.finditer(r"^[ \t]*#[ \t]*(define|undef|include)\b[ \t]*([A-Za-z_]\w*)?", code, re.M):
        kind, name = m.group(1), m.group(2)
        if kind == "include":
            includes.append(m.start())
        elif name:
            if kind == "define":
                first.setdefault(name, m.start())
            last[name] = (kind, m.start())
    return {name: last[name][0] == "undef" and
            not any(start < i < last[name][1] for i in includes)
            for name, start in first.items()}


def quoted_includes(text, code):
    """The "..." includes of a source: text as read, code as strip() left it."""
    lines = text.split("\n")
    found = []
    for m in re.finditer(r"^[ \t]*#[ \t]*include\b", code, re.M):
        line = lines[code.count("\n", 0, m.start())]
        inc = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
        if inc:
            found.append(inc.group(1))
    return found


def scan(path):
    """(file-local names, names used, using-directives, the using-declarations
    and aliases among the file-local names, the scoped macros, the const
    variables among the file-local names that are outside an anonymous
    namespace and not static, at file scope, the "..." includes) of one
    source file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code = strip(text)
    macros = scoped_macros(code)
    defines = {name for name, scoped in macros.items() if not scoped}
    scoped = {name for name, scoped in macros.items() if scoped}
    consts = set()
    directives = set()
    body = re.sub(r"^\s*#.*?(?<!\\)$", "", code, flags=re.M | re.S)
    body = re.sub(r"^\s*#.*$", "", body, flags=re.M)
    # Scopes: "anon", "ns" (named namespace or extern "C") or "block".
    # A named namespace inside an anonymous one ("anonns") is itself the
    # file-local name: what it declares is reached only through it.
    stack, head, local = [], [], set()
    shared = {}  # file-local names declared by a using-declaration or alias: their text
    enum_body = None
    # The declaration whose brace initialiser just closed: "T a{1}, b{2};"
    # goes on with ", b", which declares b the same way.
    carry = initialiser = None
    for tok in re.finditer(r"[{};]|[^{};]+", body):
        t = tok.group(0)
        at_ns = all(s != "block" for s in stack)
        nested = "anonns" in stack
        if t in ("{", ";"):
            h = " ".join("".join(head).split())
            if carry and h.startswith(","):
                h = carry + " " + h
                head = [h]
            carry = None
        if t == "{":
            h = " ".join("".join(head).split())
            if at_ns:
                if re.match(r"^(inline\s+)?namespace\s*$", h):
                    stack.append("anon")
                elif re.match(r"^(inline\s+)?namespace\s+[\w:]+$", h) and "anon" in stack:
                    if not nested:
                        local.add(h.split()[-1].split("::")[0])
                    stack.append("anonns")
                elif re.match(r"^(inline\s+)?namespace\s+[\w:]+$", h) or re.match(r'^extern\s*""$', h):
                    stack.append("ns")
                else:
                    names = [] if nested else head_names(h)
                    anon = "anon" in stack and not nested
                    if anon or names:
                        local.update(names if names else anon_names(h))
                    if not stack:
                        consts.update(const_names(h, names))
                    if re.match(r"^(typedef\s+)?enum(?!\s+(class|struct))\b", h) and not nested:
                        enum_body = []
                    stack.append("block")
                    initialiser = h
            else:
                stack.append("block")
            head = []
        elif t == "}":
            if stack:
                s = stack.pop()
                if s == "block" and all(x != "block" for x in stack):
                    # A declaration's own braces, not a body's or a type's.
                    if initialiser and not re.search(r"\)|\b(struct|class|union|enum|namespace)\b", initialiser):
                        carry = initialiser
                    initialiser = None
                if s == "block" and enum_body is not None and all(x != "block" for x in stack):
                    local.update(re.findall(r"(?:^|,)\s*([A-Za-z_]\w*)", "".join(enum_body)))
                    enum_body = None
            head = []
        elif t == ";":
            if at_ns:
                h = " ".join("".join(head).split())
                m = re.match(r"^using namespace\s+([\w:]+)$", h)
                if m:
                    directives.add(m.group(1))
                elif nested:
                    names = []
                else:
                    names = head_names(h)
                    if not stack:
                        consts.update(const_names(h, names))
                    elif not names and "anon" in stack:
                        names = anon_names(h)
                    local.update(names)
                    if len(names) == 1 and re.match(r"^(using|typedef)\s", h):
                        shared[names[0]] = h
            head = []
        else:
            if enum_body is not None and len(stack) >= 1 and stack[-1] == "block":
                enum_body.append(t)
            head.append(t)
    local.update(defines)
    return local, used_identifiers(code), directives, shared, scoped, consts, quoted_includes(text, code)


def const_names(head, names):
    """names, when head declares const variables that are not static."""
    words = set(IDENT.findall(head.split("=")[0].split("(")[0]))
    if "static" in words or not words & {"const", "constexpr"} or "(" in head.split("=")[0]:
        return []
    return names


def statements(code):
    """(brace or semicolon, the text before it since the last one, its white
    space folded) for each brace and semicolon of code."""
    head = []
    for tok in re.finditer(r"[{};]|[^{};]+", code):
        t = tok.group(0)
        if t in ("{", "}", ";"):
            yield t, " ".join("".join(head).split())
            head = []
        else:
            head.append(t)


def extern_names(path, seen):
    """Variables the header at path declares extern at file scope (seen: the
    headers read so far)."""
    if path not in seen:
        with open(path, encoding="utf-8", errors="replace") as f:
            code = re.sub(r"^\s*#.*$", "", strip(f.read()), flags=re.M)
        found, stack = set(), []
        for t, h in statements(code):
            if t == "{":
                stack.append("c" if re.match(r'^extern\s*""$', h) else "block")
            elif t == "}":
                if stack:
                    stack.pop()
            else:
                m = re.match(r'^extern\s+(?!"")[^()"]*?([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*$', h)
                if m and all(s == "c" for s in stack):
                    found.add(m.group(1))
        seen[path] = found
    return seen[path]


def anon_names(head):
    """Every name a declaration in an anonymous namespace introduces."""
    head = re.sub(r"^template\s*<.*?>\s*", "", " ".join(head.split()))
    if UNNAMED_ENUM.match(head):
        return []
    m = re.match(r"^(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+([A-Za-z_]\w*)", head)
    if m:
        return [m.group(1)]
    fp = re.search(r"\(\s*\*\s*(?:const\s+)?([A-Za-z_]\w*)\s*\)\s*\(", head)
    if fp:
        return [fp.group(1)]
    for p in re.finditer(r"([A-Za-z_]\w*)\s*(?:\(|=|\[|$)", head):
        if p.group(1) in KEYWORDS_BEFORE_PAREN or head[:p.start()].rstrip().endswith("::"):
            continue
        if not IDENT.search(head[:p.start()]):
            return []  # a macro call such as TEST_F(...)
        return [p.group(1)]
    return []


def namespace_names(roots, wanted):
    """Names declared at the scope of each wanted namespace in the headers."""
    found = {n: set() for n in wanted}
    for root in roots:
        for path in glob.glob(os.path.join(root, "**", "*.h"), recursive=True):
            with open(path, encoding="utf-8", errors="replace") as f:
                code = strip(f.read())
            if not any(w.split("::")[-1] in code for w in wanted):
                continue
            code = re.sub(r"^\s*#.*$", "", code, flags=re.M)
            stack = []
            for t, h in statements(code):
                names = [s for s in stack if s != "{block}"]
                at_ns = len(names) == len(stack)
                current = "::".join(n for n in names if n)
                if t == "{":
                    m = re.match(r"^(?:inline\s+)?namespace\s*([\w:]*)$", h)
                    if at_ns and m:
                        stack.append(m.group(1))
                    else:
                        if at_ns and current in found:
                            found[current].update(anon_names(h) or head_names(h))
                        stack.append("{block}")
                elif t == "}":
                    if stack:
                        stack.pop()
                elif at_ns and current in found:
                    found[current].update(anon_names(h) or head_names(h))
    return found


def clash(a, b, ns):
    """True when a (earlier in the batch) and b must not share a batch."""
    local_a, used_a, dir_a, shared_a, scoped_a = a
    local_b, used_b, dir_b, shared_b, scoped_b = b
    for name in (local_a & used_b) | (local_b & used_a):
        if name not in shared_a or shared_a[name] != shared_b.get(name):
            return True
    # A scoped macro is undefined after its file: a file that uses the name
    # without scoping it itself may mean a macro the first one undid.
    if (scoped_a & used_b) - scoped_b or (scoped_b & used_a) - scoped_a:
        return True
    # a's using-directives reach b too; harmless only for names b never uses.
    for d in dir_a - dir_b:
        if ns.get(d, {"*"}) & used_b or d.split("::")[-1] in used_b:
            return True
    # A name b defines that a namespace b itself uses also declares is
    # ambiguous in b once an earlier file of the batch includes that
    # namespace's header: b can only open a batch.
    for d in dir_b:
        if ns.get(d, set()) & local_b:
            return True
    return False


def scan_all(files, cache_path, roots):
    """scan() of every file, reusing the last run's result for an unchanged
    one; the file-local names lose the consts an included header declares
    extern."""
    # A cached scan is only as good as the scanner that made it.
    with open(os.path.abspath(__file__), "rb") as f:
        version = hashlib.sha1(f.read()).hexdigest()
    try:
        with open(cache_path) as f:
            cache = json.load(f)
    except (OSError, ValueError):
        cache = {}
    if cache.get("\0version") != version:
        cache = {}
    info, fresh, headers = {}, {}, {}
    for path in files:
        st = os.stat(path)
        key = f"{st.st_mtime_ns}:{st.st_size}"
        hit = cache.get(path)
        if hit and hit[0] == key:
            found = hit[1]
        else:
            found = [sorted(x) if isinstance(x, set) else x for x in scan(path)]
        fresh[path] = [key, found]
        local, used, dirs, shared, scoped, consts, includes = found
        local = set(local)
        for inc in includes:
            for root in [os.path.dirname(path)] + roots:
                header = os.path.join(root, inc)
                if os.path.isfile(header):
                    local -= set(consts) & extern_names(header, headers)
                    break
        info[path] = (local, set(used), set(dirs), shared, set(scoped))
    fresh["\0version"] = version
    with open(cache_path, "w") as f:
        json.dump(fresh, f)
    return info


def main():
    spec, out, size, roots = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    per_dir = {}
    with open(spec) as f:
        for line in f:
            d, _target, src = line.rstrip("\n").split("\t")
            files = per_dir.setdefault(d, [])
            if src not in files:
                files.append(src)
    info = scan_all([f for files in per_dir.values() for f in files], out + ".scan3.json", roots)
    ns = namespace_names(roots, set().union(*(i[2] for i in info.values())))
    lines = []
    for d, files in per_dir.items():
        batches = []
        for f in files:
            for batch in batches:
                if len(batch) < size and not any(clash(info[g], info[f], ns) for g in batch):
                    batch.append(f)
                    break
            else:
                batches.append([f])
        for i, batch in enumerate(batches):
            lines.append("set_source_files_properties(\n  " + "\n  ".join(batch) +
                         f"\n  DIRECTORY {d} PROPERTIES UNITY_GROUP g{i})\n")
    with open(out, "w") as f:
        f.write("".join(lines))


if __name__ == "__main__":
    main()
