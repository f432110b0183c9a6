#!/usr/bin/env python3
"""Lists the functions that Asyncify must instrument in the web build: those that can reach an
import that pauses the program (the animation-frame wait, emscripten_sleep, fd_sync, ...).

Usage: asyncify-only.py PROGRAM.wasm OPTIMISED.wasm OUT.txt

PROGRAM.wasm is a link of the same objects with function names kept (--profiling-funcs) and
without Asyncify, unoptimised, so that its calls are the source's. OPTIMISED.wasm is the same link
optimised as the real one is before Asyncify runs (-Os): a function that no longer exists there
was inlined into its callers, which can pause too and are listed in its place. The list names only
functions the real link has, so its link can refuse any name it does not find
(tools/web/asyncify-link.sh). A function can pause when it calls one that can, or when it makes an
indirect call whose signature matches a function in the table that can, where both the caller and
that function are among GAME_INDIRECT: the indirect calls that lead to a wait (the frame pacer
calling its clock's functions, the scene loop calling the scenes' virtual methods, SDL's present
reaching its pause through its driver tables). Other indirect calls in the libraries (SDL's drivers,
libpng's callbacks, the C library's streams) never lead to a wait in this program: SDL_Delay is
called only by SDL's threads and drivers the page does not use, and fd_sync returns at once for
the in-memory files the game writes. Without this, Asyncify counts every indirect call as a
possible pause and instruments most of the program.

Each name is written as a pattern in which every character the list format cannot carry is '*',
so a pattern may match a few more functions than its own (instrumenting more is always safe).
"""
import re
import subprocess
import sys

# emcc's own list of pausing imports (DEFAULT_ASYNCIFY_IMPORTS), as "module.field" patterns.
PAUSING_IMPORTS = [
    "env.emscripten_sleep", "env.emscripten_wget", "env.emscripten_wget_data",
    "env.emscripten_idb_load", "env.emscripten_idb_store", "env.emscripten_idb_delete",
    "env.emscripten_idb_exists", "env.emscripten_idb_load_blob", "env.emscripten_idb_store_blob",
    "env.SDL_Delay", "env.emscripten_scan_registers", "env.emscripten_lazy_load_code",
    "env.emscripten_fiber_swap", "wasi_snapshot_preview1.fd_sync", "env.__wasi_fd_sync",
    "env._emval_await", "env._dlopen_js", "env.__asyncjs__*",
]

# The functions that make or receive an indirect call on the way to a wait: the game's frame pacer
# and scene loop, and SDL's present, which hands control to the browser for a moment (a zero-length
# sleep) after every frame through its renderer's and its window's function tables.
GAME_INDIRECT = re.compile(
    r"^(AppMain|Visit<|FramePacer::|sc\w+::|StageFire::|StageScene::|Scene::)"
    r"|^std::__2::__function::__(value_)?func<(SystemPacerClock|void \(int\))"
    r"|^(SDL_RenderPresent|SDL_GL_SwapWindow|SDL_UpdateWindowSurface|GLES2_RenderPresent"
    r"|SW_RenderPresent|Emscripten_GLES_SwapWindow|Emscripten_UpdateWindowFramebuffer)")

IMPORT = re.compile(r'^ \(import "([^"]+)" "([^"]+)" \(func \$(\S+?)[ )]')
FUNC = re.compile(r"^ \(func \$(\S+)(.*)$")
PARAM = re.compile(r"\(param \$\S+ (\w+)\)")
RESULT = re.compile(r"\(result (\w+)\)")
CALL = re.compile(r"\((?:return_)?call \$(\S+?)(?:\)|\s|$)")
CALL_INDIRECT = re.compile(r"\((?:return_)?call_indirect (?:\$\S+ )?\(type \$(\S+?)\)")
ELEM = re.compile(r"^ \(elem ")


def pausing(module, field):
    full = module + "." + field
    return any(
        re.fullmatch(re.escape(p).replace(r"\*", ".*"), full) for p in PAUSING_IMPORTS)


def signature_of_type(name):
    params, results = name.split("_=>_", 1)
    return (() if params == "none" else tuple(params.split("_")),
            () if results == "none" else tuple(results.split("_")))


def unescape(name):
    return re.sub(r"\\([0-9a-fA-F]{2})", lambda m: chr(int(m.group(1), 16)), name)


def pattern(name):
    text = re.sub(r"[^A-Za-z0-9_:~$.]", "*", unescape(name))
    return re.sub(r"\*+", "*", text)


def disassemble(wasm):
    return subprocess.run(["wasm-dis", wasm], check=True, capture_output=True,
                          text=True).stdout


def main():
    wasm, optimised, out = sys.argv[1], sys.argv[2], sys.argv[3]
    through = GAME_INDIRECT
    text = disassemble(wasm)
    kept = {m.group(1) for m in map(FUNC.match, disassemble(optimised).splitlines()) if m}
    calls = {}      # function -> functions it calls directly
    indirect = {}   # function -> signatures it calls indirectly
    signature = {}  # function -> (params, results)
    table = set()
    paused = set()  # functions known to pause (imports first)
    current = None
    for line in text.splitlines():
        m = IMPORT.match(line)
        if m:
            if pausing(m.group(1), m.group(2)):
                paused.add(m.group(3))
            continue
        m = FUNC.match(line)
        if m:
            current = m.group(1)
            rest = m.group(2)
            signature[current] = (tuple(PARAM.findall(rest)), tuple(RESULT.findall(rest)))
            calls[current] = set()
            indirect[current] = set()
            continue
        if ELEM.match(line):
            table.update(re.findall(r"\$([^\s)]+)", line))
            current = None
            continue
        if current is None:
            continue
        for callee in CALL.findall(line):
            calls[current].add(callee)
        for type_name in CALL_INDIRECT.findall(line):
            indirect[current].add(signature_of_type(type_name))
    if not paused:
        sys.exit("asyncify-only: no pausing import found in " + wasm)

    changed = True
    while changed:
        changed = False
        reachable = {signature[f] for f in table
                     if f in paused and f in signature and through.search(unescape(f))}
        for function in calls:
            if function in paused:
                continue
            own = through.search(unescape(function))
            if calls[function] & paused or (own and indirect[function] & reachable):
                paused.add(function)
                changed = True

    can_pause = {f for f in paused if f in calls}
    names = sorted({pattern(f) for f in can_pause & kept})
    with open(out, "w") as f:
        f.write("\n".join(names) + "\n")
    print(f"asyncify-only: {len(can_pause)} of {len(calls)} functions can pause; "
          f"{len(can_pause - kept)} of them inlined in the optimised link", file=sys.stderr)


if __name__ == "__main__":
    main()
