// The helper program that drives the spreadsheet application: a Python
// script over the office suite's UNO bridge, run by TCalcApplication. It
// starts one headless office process, connects to it and then answers one
// command per line on its standard input, one reply per line on its
// standard output.

#include "platform/office/CalcBridgeScript.h"

// Holds a Python script's text. Each input line is tab-separated fields, each unescaped (a
// backslash with t, n, r or backslash; any other escaped character stands for itself), and each
// reply is a status, a tab and text escaped the same way. Workbook ids count up from 1 and are
// never reused; sheet, row and column numbers are taken from 1 and lowered by one for the office
// calls. Start-up waits up to 90 seconds, starts the office at most 3 more times, and exits with
// status 2 without the bridge or 3 if the office does not come up.
const char* const kCalcBridgeScript = R"PY(
import fcntl, os, re, subprocess, sys, time, uuid
from pathlib import Path

def reply(status, text=""):
    text = str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
    sys.stdout.write(status + "\t" + text + "\n")
    sys.stdout.flush()

def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(n, n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)

# Arguments: the office program, the profile kept between runs (may be
# empty) and a private profile for when that one is busy or unusable.
office, kept_profile, own_profile = sys.argv[1], sys.argv[2], sys.argv[3]

# The office program itself rather than its start script: the script only
# adds a splash-screen and Java look-up process. The restart a new profile
# asks for is done below.
program = office
binary = os.path.join(os.path.dirname(os.path.realpath(office)), "soffice.bin")
if os.access(binary, os.X_OK):
    program = binary
    os.environ["SAL_ENABLE_FILE_LOCKING"] = "1"
os.environ.setdefault("SAL_USE_VCLPLUGIN", "svp")

def lock_profile(path, wait):
    # One office process per profile: the kept profile is used only when no
    # other process of this program has it; a run that is just ending may
    # keep it for a moment.
    try:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        fd = os.open(path + ".lock", os.O_RDWR | os.O_CREAT, 0o600)
    except OSError:
        return None
    deadline = time.time() + wait
    while True:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return fd
        except OSError:
            if time.time() >= deadline:
                os.close(fd)
                return None
            time.sleep(0.02)

def suite_version():
    # The version the suite's own registry states, as "7.4".
    registry = os.path.join(os.path.dirname(os.path.realpath(office)), "..", "share", "registry", "main.xcd")
    try:
        with open(registry, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    m = re.search(r'<prop oor:name="ooSetupVersion">\s*<value>([0-9.]+)</value>', text)
    return m.group(1) if m else None

def prepare_profile(path):
    # A profile that records the suite's version as already run: otherwise
    # every start of a headless office runs its graphics self-test, which
    # takes seconds.
    settings = os.path.join(path, "user", "registrymodifications.xcu")
    if os.path.exists(settings):
        return
    version = suite_version()
    if not version:
        return
    try:
        os.makedirs(os.path.dirname(settings), exist_ok=True)
        with open(settings, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                    '<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                    'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
                    '<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" '
                    'oor:op="fuse"><value>%s</value></prop></item>\n'
                    '</oor:items>\n' % version)
    except OSError:
        pass

profile_lock = lock_profile(kept_profile, 1.0) if kept_profile else None
profile = kept_profile if profile_lock is not None else own_profile
pipe_name = "calcbridge_" + uuid.uuid4().hex

def start_office():
    prepare_profile(profile)
    return subprocess.Popen([program, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
                             "--nolockcheck", "-env:UserInstallation=" + Path(profile).absolute().as_uri(),
                             "--accept=pipe,name=%s;urp;" % pipe_name],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

# The office starts while Python loads the bridge.
proc = start_office()
try:
    import uno
    from com.sun.star.beans import PropertyValue
except Exception as e:
    proc.kill()
    proc.wait()
    reply("ERR", "The office suite's Python bridge is missing: %s" % e)
    sys.exit(2)

local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
ctx, deadline, restarts = None, time.time() + 90, 0
while ctx is None:
    try:
        ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe_name)
    except Exception:
        code = proc.poll()
        if code is not None and restarts < 3:
            # A new profile makes the office ask to be started again (81,
            # or 79 after a crash); a kept profile it cannot use is left
            # for a private one.
            restarts += 1
            if code not in (79, 81) and profile != own_profile:
                profile = own_profile
            proc = start_office()
            continue
        if code is not None or time.time() > deadline:
            if code is None:
                proc.kill()
            reply("ERR", "The spreadsheet application did not start.")
            sys.exit(3)
        time.sleep(0.02)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)

def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p

docs = {}
next_id = [1]

def record_version():
    # Keeps the profile's record of the version run last current, so that
    # the next start skips the self-test too.
    try:
        provider = ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", ctx)
        node = (prop("nodepath", "/org.openoffice.Setup/Product"),)
        product = provider.createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess", node)
        version = product.getByName("ooSetupVersion")
        if product.getByName("ooSetupLastVersion") != version:
            product.replaceByName("ooSetupLastVersion", version)
            product.commitChanges()
    except Exception:
        pass

# Writing many cells: a small Basic routine in the (private) profile's
# application library runs inside the office process, so a whole column is
# one call across the bridge rather than two per cell.
SET_CELLS_BASIC = """
Sub SetCells(oSheet As Object, aRows, aColumns, aTexts)
    Dim i As Long
    For i = LBound(aRows) To UBound(aRows)
        oSheet.getCellByPosition(aColumns(i) - 1, aRows(i) - 1).setString(aTexts(i))
    Next i
End Sub
"""
set_cells_script = []

def cells_script():
    if not set_cells_script:
        try:
            libs = ctx.ServiceManager.createInstanceWithContext(
                "com.sun.star.script.ApplicationScriptLibraryContainer", ctx)
            if not libs.hasByName("Standard"):
                libs.createLibrary("Standard")
            libs.loadLibrary("Standard")
            lib = libs.getByName("Standard")
            if lib.hasByName("CalcBridge"):
                # A kept profile has it from an earlier run.
                if lib.getByName("CalcBridge") != SET_CELLS_BASIC:
                    lib.replaceByName("CalcBridge", SET_CELLS_BASIC)
            else:
                lib.insertByName("CalcBridge", SET_CELLS_BASIC)
            factory = ctx.ServiceManager.createInstanceWithContext(
                "com.sun.star.script.provider.MasterScriptProviderFactory", ctx)
            provider = factory.createScriptProvider("")
            set_cells_script.append(provider.getScript(
                "vnd.sun.star.script:Standard.CalcBridge.SetCells?language=Basic&location=application"))
        except Exception:
            set_cells_script.append(None)
    return set_cells_script[0]

def sheet(doc, index):
    sheets = docs[doc].getSheets()
    if index < 1 or index > sheets.getCount():
        raise RuntimeError("The workbook has no sheet %d." % index)
    return sheets.getByIndex(index - 1)

def close_documents():
    for d in list(docs.values()):
        try:
            d.close(True)
        except Exception:
            pass
    docs.clear()

def end_office():
    try:
        desktop.terminate()
    except Exception:
        pass
    try:
        proc.wait(timeout=20)
    except Exception:
        proc.kill()
        proc.wait()

reply("OK", "ready")
record_version()
for line in sys.stdin:
    parts = [unescape(p) for p in line.rstrip("\n").split("\t")]
    cmd, args = parts[0], parts[1:]
    try:
        if cmd == "open":
            props = (prop("Hidden", True), prop("ReadOnly", args[1] == "1"))
            d = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(args[0])), "_blank", 0, props)
            if d is None or not hasattr(d, "getSheets"):
                raise RuntimeError("Cannot open the workbook %s." % args[0])
            docs[next_id[0]] = d
            reply("OK", next_id[0])
            next_id[0] += 1
        elif cmd == "new":
            d = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
            sheets = d.getSheets()
            while sheets.getCount() < int(args[0]):
                sheets.insertNewByName("Sheet%d" % (sheets.getCount() + 1), sheets.getCount())
            docs[next_id[0]] = d
            reply("OK", next_id[0])
            next_id[0] += 1
        elif cmd == "count":
            reply("OK", docs[int(args[0])].getSheets().getCount())
        elif cmd == "maxcolumns":
            # The columns a sheet keeps when the workbook is stored in its
            # own format: the Excel 97 and older formats end at column 256.
            d = docs[int(args[0])]
            columns = d.getSheets().getByIndex(0).getColumns().getCount()
            kind = ""
            for p in d.getArgs():
                if p.Name == "FilterName":
                    kind = p.Value
            if kind.startswith("MS Excel") and "2003" not in kind:
                columns = min(columns, 256)
            reply("OK", columns)
        elif cmd == "unprotect":
            s = sheet(int(args[0]), int(args[1]))
            s.unprotect(args[2])
            if s.isProtected():
                raise RuntimeError("The sheet password is wrong.")
            reply("OK")
        elif cmd == "protect":
            sheet(int(args[0]), int(args[1])).protect(args[2])
            reply("OK")
        elif cmd == "protected":
            reply("OK", 1 if sheet(int(args[0]), int(args[1])).isProtected() else 0)
        elif cmd == "set":
            s = sheet(int(args[0]), int(args[1]))
            s.getCellByPosition(int(args[3]) - 1, int(args[2]) - 1).setString(args[4])
            reply("OK")
        elif cmd == "setformula":
            s = sheet(int(args[0]), int(args[1]))
            s.getCellByPosition(int(args[3]) - 1, int(args[2]) - 1).setFormula(args[4])
            reply("OK")
        elif cmd == "setcells":
            # Many cells of one sheet in one call: row, column and text for
            # each, in turn. Cells not named are left as they are.
            s = sheet(int(args[0]), int(args[1]))
            cells = args[2:]
            if len(cells) % 3:
                raise RuntimeError("Cells come as row, column and text.")
            for k in range(0, len(cells), 3):
                if int(cells[k]) < 1 or int(cells[k + 1]) < 1:
                    raise RuntimeError("Cell rows and columns count from 1.")
            rows = tuple(int(cells[k]) for k in range(0, len(cells), 3))
            columns = tuple(int(cells[k + 1]) for k in range(0, len(cells), 3))
            texts = tuple(cells[k + 2] for k in range(0, len(cells), 3))
            script = cells_script() if rows else None
            if script is not None:
                script.invoke((s, rows, columns, texts), (), ())
            else:
                for row, column, text in zip(rows, columns, texts):
                    s.getCellByPosition(column - 1, row - 1).setString(text)
            reply("OK")
        elif cmd == "get":
            s = sheet(int(args[0]), int(args[1]))
            reply("OK", s.getCellByPosition(int(args[3]) - 1, int(args[2]) - 1).getString())
        elif cmd == "save":
            d = docs[int(args[0])]
            d.store()
            reply("OK")
        elif cmd == "saveas":
            d = docs[int(args[0])]
            d.storeToURL(uno.systemPathToFileUrl(os.path.abspath(args[1])), (prop("FilterName", args[2]),))
            reply("OK")
        elif cmd == "close":
            docs.pop(int(args[0])).close(True)
            reply("OK")
        elif cmd == "quit":
            # The caller goes on once the workbooks are closed; the office
            # ends after the reply.
            close_documents()
            reply("OK")
            break
        else:
            reply("ERR", "Unknown command %s." % cmd)
    except Exception as e:
        msg = getattr(e, "Message", "") or str(e) or type(e).__name__
        reply("ERR", msg)
close_documents()
end_office()
)PY";
