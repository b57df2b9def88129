#!/usr/bin/env python3
"""nmqolba solicitudes on a temporary SQLite file: the answer workbook has a
row per request with the report's available amount, an instalment equal to
it is approved and the next one on the same contract is not; a file without
the expected columns, or a wrong command line, leaves the target as it was
(exit 1 and 2). Through vnmqolba-server, when it is given, the answers are
the same."""
import json, os, subprocess, sys, tempfile, zipfile
import xml.etree.ElementTree as ET
from served import served

nmqolba = sys.argv[1]
server_bin = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
failures = []
NS = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"

def check(cond, what):
    if not cond:
        failures.append(what)

def rows(path):
    z = zipfile.ZipFile(path)
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        shared = ["".join(t.text or "" for t in si.iter(NS + "t"))
                  for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall(NS + "si")]
    out = []
    for row in ET.fromstring(z.read("xl/worksheets/sheet1.xml")).find(NS + "sheetData"):
        cells = []
        for c in row:
            v = c.find(NS + "v")
            if c.get("t") == "s":
                cells.append(shared[int(v.text)])
            elif c.get("t") == "inlineStr":
                cells.append("".join(t.text or "" for t in c.iter(NS + "t")))
            else:
                cells.append(v.text if v is not None else "")
        out.append(cells)
    return out

with tempfile.TemporaryDirectory() as tmp:
    db = "sqlite:" + os.path.join(tmp, "demo.db")
    env = dict(os.environ, VARUNO_PASSWORD="clave-cli", TZ="UTC", LC_ALL="C.UTF-8")
    subprocess.run([nmqolba, "seed", "--db", db, "--hasta", "2026-06"], env=env, check=True, stdout=subprocess.DEVNULL)
    login = ["--db", db, "--user", "DEMO", "--company", "1", "--from", "2026-06-01", "--to", "2026-06-30"]

    def run(*args):
        return subprocess.run([nmqolba, *args], env=env, capture_output=True, text=True)

    report = os.path.join(tmp, "r.json")
    p = run("report", *login, "--out", report)
    check(p.returncode == 0, f"report: {p.stderr}")
    row = next(r for r in json.load(open(report))["resultados"] if r["VAL_DISP"] > 1)
    emp, disp = str(int(row["COD_EMPL"])), round(row["VAL_DISP"])

    requests = os.path.join(tmp, "solicitudes.csv")
    with open(requests, "w", encoding="utf-8-sig") as f:
        f.write(f"IDENTIFICACIÓN;Cuota;Entidad\n{emp};{disp},00;Banco Uno\n{emp};1;Banco Dos\n")
    answers = os.path.join(tmp, "respuestas.xlsx")
    p = run("solicitudes", *login, "--in", requests, "--out", answers)
    check(p.returncode == 0 and "2 solicitudes: 1 aprobadas, 1 rechazadas" in p.stderr, f"solicitudes: {p.stderr}")
    if p.returncode == 0:
        r = rows(answers)
        check(len(r) == 3, f"filas: {r}")
        check(r[1][8] == "Aprobada" and float(r[1][6]) == disp and float(r[1][10]) == 0, f"primera: {r[1]}")
        check(r[2][8] == "Rechazada" and r[2][9] == "Sin capacidad disponible", f"segunda: {r[2]}")
    before = open(answers, "rb").read() if os.path.exists(answers) else b""

    if server_bin:
        with served(server_bin, db, env) as url:
            remote = os.path.join(tmp, "remotas.xlsx")
            p = run("solicitudes", "--server", url, *login[2:], "--in", requests, "--out", remote)
            check(p.returncode == 0 and rows(remote) == rows(answers), f"por el servidor: {p.stderr}")
            os.remove(remote)

    bad = os.path.join(tmp, "malo.csv")
    with open(bad, "w") as f:
        f.write("Nombre;Valor\nx;1\n")
    p = run("solicitudes", *login, "--in", bad, "--out", answers)
    check(p.returncode == 1 and "se esperan Identificacion y Cuota" in p.stderr, f"sin columnas: {p.returncode} {p.stderr}")
    p = run("solicitudes", *login, "--out", answers)
    check(p.returncode == 2, f"sin --in: {p.returncode} {p.stderr}")
    check(open(answers, "rb").read() == before, "la respuesta anterior cambió")
    check(sorted(os.listdir(tmp)) == ["demo.db", "malo.csv", "r.json", "respuestas.xlsx", "solicitudes.csv"],
          f"quedaron temporales: {os.listdir(tmp)}")

    # Answers aimed at the request file itself, by its name or another path to it.
    for target in (requests, os.path.join(tmp, ".", "solicitudes.csv")):
        original = open(requests, "rb").read()
        p = run("solicitudes", *login, "--in", requests, "--out", target)
        check(p.returncode == 1 and "mismo archivo de solicitudes" in p.stderr, f"sobre la entrada: {p.stderr}")
        check(open(requests, "rb").read() == original, "el archivo de solicitudes cambió")

for f in failures:
    print("FALLA:", f)
sys.exit(1 if failures else 0)
