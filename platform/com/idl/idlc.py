#!/usr/bin/env python3
"""Interface description compiler of our COM layer.

Reads an interface description written in a subset of the Microsoft IDL and
writes the C++ header (the GUIDs as inline constants, one abstract struct per
interface) and the binary type library that a module embeds as resource
TYPELIB 1.

    idlc.py INPUT.idl --header OUT.h --tlb OUT.tlb

The subset:
    import "file";                      ignored
    [attributes] interface Name : Base { methods };
    [attributes] library Name { importlib("file"); items };
    [attributes] dispinterface Name { properties: methods: methods };
    [attributes] coclass Name { [default, source] interface Name; ... };
    [uuid(GUID)] appid Name;            a module application id (an
                                        extension of ours: only its GUID is
                                        emitted, as APPID_Name)
A method is  [id(n), helpstring("text")] HRESULT Name([in] Type name, ...);
with the parameter attributes in, out, retval and the types BSTR, long, int,
short, VARIANT_BOOL, double, float, VARIANT, IDispatch*, IUnknown*, HRESULT,
void, each optionally followed by '*'. Recognised type attributes: uuid,
version, helpstring, dual, oleautomation, nonextensible, hidden, control,
restricted, object, pointer_default (ignored), lcid. Help strings are written
to the type library in the library's code page: 936 (GBK), set by the
attribute codepage(n) of the library when another is wanted.

Type library format (all integers little-endian):
    file    := "QTLB" u32(1) lib u32(count) type*
    lib     := guid u16(major) u16(minor) u32(lcid) u16(libflags) u32(codepage)
               str(name) str(helpstring)
    type    := u16(typekind) u16(typeflags) guid str(name) str(helpstring)
               u16(major) u16(minor)
               u16(count) impl*  u16(count) func*
    impl    := u32(ref) i32(impltypeflags)   ref: index of a type of this
               library, 0xFFFFFFFF for IDispatch, 0xFFFFFFFE for IUnknown
    func    := i32(memid) u16(invkind) i16(vtable offset, -1 for a pure
               dispatch member) typedesc(result) str(name) str(helpstring)
               u16(count) param*
    param   := str(name) u16(paramflags) typedesc
    typedesc:= u16(vt) [typedesc when vt is VT_PTR]
    guid    := u32 u16 u16 u8[8]
    str     := u32(byte length) bytes in the code page
typekind, typeflags, impltypeflags, invkind, paramflags and vt carry the
values of TYPEKIND, TYPEFLAGS, IMPLTYPEFLAG_*, INVOKEKIND, PARAMFLAG_* and
VARENUM. Methods of a dual or plain interface get vtable offsets after the
slots of their base (3 for IUnknown, 7 for IDispatch), 8 bytes a slot.
"""
import argparse
import re
import struct
import sys

VT = {"BSTR": 8, "long": 3, "LONG": 3, "int": 22, "INT": 22, "short": 2, "SHORT": 2, "VARIANT_BOOL": 11,
      "double": 5, "float": 4, "VARIANT": 12, "IDispatch": 9, "IUnknown": 13, "HRESULT": 25, "void": 24,
      "unsigned long": 19, "ULONG": 19, "BYTE": 17}
CPP = {"long": "LONG", "int": "INT", "short": "SHORT", "double": "double", "float": "FLOAT",
       "unsigned long": "ULONG"}
VT_PTR = 26
TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS = 3, 4, 5
TF = {"control": 0x20, "dual": 0x40, "nonextensible": 0x80, "oleautomation": 0x100, "restricted": 0x200,
      "hidden": 0x10}
TYPEFLAG_FCANCREATE, TYPEFLAG_FDISPATCHABLE = 0x2, 0x1000
PF = {"in": 1, "out": 2, "lcid": 4, "retval": 8, "optional": 0x10}
REF_IDISPATCH, REF_IUNKNOWN = 0xFFFFFFFF, 0xFFFFFFFE


class Error(Exception):
    pass


class Scanner:
    TOKEN = re.compile(r'\s*(?:(?P<str>"(?:[^"\\]|\\.)*")|(?P<word>[A-Za-z_][A-Za-z0-9_]*)|(?P<num>[0-9][0-9A-Fa-fx.]*)|(?P<p>[\[\](){};:,*=-]))')

    def __init__(self, text):
        text = re.sub(r"/\*.*?\*/", lambda m: " " * len(m.group(0)), text, flags=re.S)
        self.text = re.sub(r"//[^\n]*", "", text)
        self.pos = 0

    def peek(self):
        saved = self.pos
        tok = self.next()
        self.pos = saved
        return tok

    def next(self):
        if self.text[self.pos:].strip() == "":
            return None
        m = self.TOKEN.match(self.text, self.pos)
        if not m:
            raise Error("unexpected text near: " + self.text[self.pos:self.pos + 40].strip())
        self.pos = m.end()
        return m.group(m.lastgroup)

    def expect(self, tok):
        got = self.next()
        if got != tok:
            raise Error("expected %r, found %r" % (tok, got))

    def raw_until(self, close):
        """The raw text up to the closing bracket that matches the one just read."""
        depth, start = 1, self.pos
        opener = {"]": "[", ")": "("}[close]
        in_str = False
        while self.pos < len(self.text):
            c = self.text[self.pos]
            if in_str:
                if c == "\\":
                    self.pos += 1
                elif c == '"':
                    in_str = False
            elif c == '"':
                in_str = True
            elif c == opener:
                depth += 1
            elif c == close:
                depth -= 1
                if depth == 0:
                    raw = self.text[start:self.pos]
                    self.pos += 1
                    return raw
            self.pos += 1
        raise Error("missing " + close)


def parse_attributes(raw):
    attrs = {}
    for m in re.finditer(r'\s*([A-Za-z_]\w*)\s*(?:\(((?:"(?:[^"\\]|\\.)*"|[^()"])*)\))?\s*(?:,|$)', raw):
        name, arg = m.group(1), m.group(2)
        if arg is not None:
            arg = arg.strip()
            if arg.startswith('"'):
                arg = bytes(arg[1:-1], "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
        attrs[name] = arg if arg is not None else True
    return attrs


def parse_guid(text):
    m = re.fullmatch(r"\s*\{?([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\}?\s*", text or "")
    if not m:
        raise Error("bad uuid: %r" % text)
    tail = bytes.fromhex(m.group(4) + m.group(5))
    return (int(m.group(1), 16), int(m.group(2), 16), int(m.group(3), 16), tail)


def parse_type(text):
    text = text.strip()
    pointers = text.count("*")
    base = text.replace("*", "").strip()
    base = re.sub(r"\s+", " ", base)
    if base not in VT:
        raise Error("unknown type " + base)
    return base, pointers


def parse_method(sc, attrs):
    ret = sc.next()
    name = sc.next()
    sc.expect("(")
    raw = sc.raw_until(")")
    sc.expect(";")
    params = []
    for part in split_params(raw):
        part = part.strip()
        if not part or part == "void":
            continue
        pattrs = {}
        if part.startswith("["):
            close = part.index("]")
            pattrs = parse_attributes(part[1:close])
            part = part[close + 1:]
        m = re.fullmatch(r"\s*(.*?[\s*])\s*([A-Za-z_]\w*)\s*", part)
        if not m:
            raise Error("bad parameter: " + part)
        flags = 0
        for key, bit in PF.items():
            if key in pattrs:
                flags |= bit
        params.append({"name": m.group(2), "type": parse_type(m.group(1)), "flags": flags})
    if "id" not in attrs:
        raise Error("method %s has no id" % name)
    return {"name": name, "ret": parse_type(ret), "params": params, "id": int(attrs["id"], 0),
            "help": attrs.get("helpstring", ""), "attrs": attrs}


def split_params(raw):
    parts, depth, current = [], 0, ""
    for c in raw:
        if c == "[":
            depth += 1
        elif c == "]":
            depth -= 1
        if c == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += c
    parts.append(current)
    return parts


def parse_block_methods(sc):
    methods = []
    while True:
        tok = sc.next()
        if tok == "}":
            return methods
        if tok in ("properties", "methods"):
            sc.expect(":")
            continue
        if tok != "[":
            raise Error("expected a method, found %r" % tok)
        methods.append(parse_method(sc, parse_attributes(sc.raw_until("]"))))


def parse_items(sc, out, in_library):
    while True:
        tok = sc.next()
        if tok is None or tok == "}":
            if (tok == "}") != in_library:
                raise Error("unbalanced braces")
            return
        attrs = {}
        if tok == "import" or tok == "importlib":
            while sc.next() != ";":
                pass
            continue
        if tok == "[":
            attrs = parse_attributes(sc.raw_until("]"))
            tok = sc.next()
        name = sc.next()
        if tok == "interface":
            base = "IUnknown"
            if sc.peek() == ":":
                sc.next()
                base = sc.next()
            sc.expect("{")
            out["types"].append({"kind": "interface", "name": name, "base": base, "attrs": attrs,
                                 "methods": parse_block_methods(sc)})
            sc.expect(";")
        elif tok == "dispinterface":
            sc.expect("{")
            out["types"].append({"kind": "dispinterface", "name": name, "base": "IDispatch", "attrs": attrs,
                                 "methods": parse_block_methods(sc)})
            sc.expect(";")
        elif tok == "coclass":
            sc.expect("{")
            impls = []
            while True:
                t = sc.next()
                if t == "}":
                    break
                iattrs = {}
                if t == "[":
                    iattrs = parse_attributes(sc.raw_until("]"))
                    t = sc.next()
                impls.append({"name": sc.next(), "attrs": iattrs})
                sc.expect(";")
            out["types"].append({"kind": "coclass", "name": name, "attrs": attrs, "impls": impls})
            sc.expect(";")
        elif tok == "library":
            sc.expect("{")
            out["library"] = {"name": name, "attrs": attrs}
            parse_items(sc, out, True)
            sc.expect(";")
        elif tok == "appid":
            out["appids"].append({"name": name, "attrs": attrs})
            sc.expect(";")
        else:
            raise Error("unexpected %r" % tok)


class Writer:
    def __init__(self, codepage):
        self.data = bytearray()
        self.codepage = "gbk" if codepage == 936 else "cp%d" % codepage

    def u16(self, v):
        self.data += struct.pack("<H", v & 0xFFFF)

    def i16(self, v):
        self.data += struct.pack("<h", v)

    def u32(self, v):
        self.data += struct.pack("<I", v & 0xFFFFFFFF)

    def i32(self, v):
        self.data += struct.pack("<i", v)

    def guid(self, g):
        self.data += struct.pack("<IHH", g[0], g[1], g[2]) + g[3]

    def str(self, s):
        b = s.encode(self.codepage)
        self.u32(len(b))
        self.data += b

    def typedesc(self, t):
        base, pointers = t
        for _ in range(pointers):
            self.u16(VT_PTR)
        self.u16(VT[base])


def version(attrs):
    text = attrs.get("version", "1.0")
    major, _, minor = str(text).partition(".")
    return int(major), int(minor or 0)


def write_tlb(desc, path):
    lib = desc["library"]
    codepage = int(lib["attrs"].get("codepage", 936))
    w = Writer(codepage)
    w.data += b"QTLB"
    w.u32(1)
    w.guid(parse_guid(lib["attrs"]["uuid"]))
    major, minor = version(lib["attrs"])
    w.u16(major)
    w.u16(minor)
    w.u32(int(lib["attrs"].get("lcid", "0"), 0))
    w.u16(0)
    w.u32(codepage)
    w.str(lib["name"])
    w.str(lib["attrs"].get("helpstring", ""))
    types = desc["types"]
    index = {t["name"]: i for i, t in enumerate(types)}
    w.u32(len(types))
    for t in types:
        a = t["attrs"]
        flags = 0
        for key, bit in TF.items():
            if key in a:
                flags |= bit
        if t["kind"] == "coclass":
            kind = TKIND_COCLASS
            flags |= TYPEFLAG_FCANCREATE
        elif t["kind"] == "dispinterface" or "dual" in a:
            kind = TKIND_DISPATCH
            flags |= TYPEFLAG_FDISPATCHABLE
        else:
            kind = TKIND_INTERFACE
        w.u16(kind)
        w.u16(flags)
        w.guid(parse_guid(a["uuid"]))
        w.str(t["name"])
        w.str(a.get("helpstring", ""))
        major, minor = version(a)
        w.u16(major)
        w.u16(minor)
        if t["kind"] == "coclass":
            w.u16(len(t["impls"]))
            for impl in t["impls"]:
                w.u32(index[impl["name"]])
                iflags = (1 if "default" in impl["attrs"] else 0) | (2 if "source" in impl["attrs"] else 0)
                w.i32(iflags)
            w.u16(0)
            continue
        w.u16(1)
        w.u32(REF_IDISPATCH if t["base"] == "IDispatch" else REF_IUNKNOWN if t["base"] == "IUnknown"
              else index[t["base"]])
        w.i32(0)
        w.u16(len(t["methods"]))
        first_slot = 7 if t["base"] == "IDispatch" else 3
        for n, m in enumerate(t["methods"]):
            w.i32(m["id"])
            w.u16(1)  # INVOKE_FUNC
            w.i16(-1 if t["kind"] == "dispinterface" else (first_slot + n) * 8)
            w.typedesc(m["ret"])
            w.str(m["name"])
            w.str(m["help"])
            w.u16(len(m["params"]))
            for p in m["params"]:
                w.str(p["name"])
                w.u16(p["flags"])
                w.typedesc(p["type"])
    with open(path, "wb") as f:
        f.write(bytes(w.data))


def guid_init(g):
    return "{0x%08X, 0x%04X, 0x%04X, {%s}}" % (g[0], g[1], g[2], ", ".join("0x%02X" % b for b in g[3]))


def cpp_type(t):
    base, pointers = t
    name = CPP.get(base, base)
    if base in ("IDispatch", "IUnknown"):
        pointers = max(pointers, 1)
    return name + "*" * pointers


def write_header(desc, path, source):
    lines = ["#pragma once",
             "// Generated from %s by idlc.py; do not edit." % source,
             "#include <windows.h>",
             "#include <ocidl.h>",
             ""]
    lib = desc["library"]
    lines.append("inline constexpr GUID LIBID_%s = %s;" % (lib["name"], guid_init(parse_guid(lib["attrs"]["uuid"]))))
    for a in desc["appids"]:
        lines.append("inline constexpr GUID APPID_%s = %s;" % (a["name"], guid_init(parse_guid(a["attrs"]["uuid"]))))
    for t in desc["types"]:
        prefix = {"interface": "IID_", "dispinterface": "DIID_", "coclass": "CLSID_"}[t["kind"]]
        lines.append("inline constexpr GUID %s%s = %s;" % (prefix, t["name"], guid_init(parse_guid(t["attrs"]["uuid"]))))
    lines.append("")
    for t in desc["types"]:
        if t["kind"] == "coclass":
            lines.append("class %s;" % t["name"])
            continue
        if t["attrs"].get("helpstring"):
            lines.append("// %s" % t["attrs"]["helpstring"])
        if t["kind"] == "dispinterface":
            lines.append("// Members reached through IDispatch::Invoke only:")
            for m in t["methods"]:
                args = ", ".join("%s %s" % (cpp_type(p["type"]), p["name"]) for p in m["params"])
                lines.append("//   dispid %d: %s %s(%s)" % (m["id"], cpp_type(m["ret"]), m["name"], args))
            lines.append("struct %s : public IDispatch {};" % t["name"])
            lines.append("")
            continue
        lines.append("struct %s : public %s {" % (t["name"], t["base"]))
        for m in t["methods"]:
            args = ", ".join("%s %s" % (cpp_type(p["type"]), p["name"]) for p in m["params"])
            lines.append("    // dispid %d: %s" % (m["id"], m["help"]) if m["help"] else "    // dispid %d" % m["id"])
            lines.append("    virtual %s STDMETHODCALLTYPE %s(%s) = 0;" % (cpp_type(m["ret"]), m["name"], args))
        lines.append("};")
        lines.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("--header", required=True)
    parser.add_argument("--tlb", required=True)
    args = parser.parse_args()
    with open(args.input, encoding="utf-8") as f:
        text = f.read()
    desc = {"types": [], "appids": [], "library": None}
    try:
        parse_items(Scanner(text), desc, False)
        if not desc["library"]:
            raise Error("no library block")
        write_tlb(desc, args.tlb)
        write_header(desc, args.header, args.input.rsplit("/", 1)[-1])
    except (Error, KeyError, ValueError) as e:
        sys.exit("%s: %s" % (args.input, e))


if __name__ == "__main__":
    main()
