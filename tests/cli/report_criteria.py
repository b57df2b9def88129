#!/usr/bin/env python3
"""nmqolba report --where as a user types the criteria: each criterion selects
exactly the contracts that a hand-written query on the seeded SQLite file
selects, on SQLite and, when VARUNO_TEST_PG names a server, on PostgreSQL
(the same seed in a schema of its own); a value that cannot be read is a
Spanish message naming the accepted forms, never a silent empty run."""
import json, os, shutil, sqlite3, subprocess, sys, tempfile

nmqolba = sys.argv[1]
failures = []

def check(cond, what):
    if not cond:
        failures.append(what)

# Criterion, then the condition on B (NM_CONTR) and A (BI_EMPLE) that it means.
SELECTS = [
    ("NOM_EMPL=Inés", "A.NOM_EMPL = 'Inés'"),
    ("NOM_EMPL=inés%", "A.NOM_EMPL LIKE 'Inés%'"),
    ("FEC_INGR=26/05/2026", "B.FEC_INGR = '2026-05-26'"),
    ("FEC_INGR=2026-05-26", "B.FEC_INGR = '2026-05-26'"),
    ("FEC_INGR=2026/05/26", "B.FEC_INGR = '2026-05-26'"),
    ("FEC_INGR=05/26/2026", "B.FEC_INGR = '2026-05-26'"),
    ("FEC_INGR=20260526", "B.FEC_INGR = '2026-05-26'"),
    ("FEC_INGR=20262605", "B.FEC_INGR = '2026-05-26'"),
    ("FEC_INGR=2026/may/26", "B.FEC_INGR = '2026-05-26'"),
    ("FEC_INGR=2026-MAY-26", "B.FEC_INGR = '2026-05-26'"),
    ("FEC_INGR=between '2026/05/01' and '05/31/2026'", "B.FEC_INGR BETWEEN '2026-05-01' AND '2026-05-31'"),
    ("SUE_BASI=1067625,0", "B.SUE_BASI = 1067625"),
    ("SUE_BASI=1067625.0", "B.SUE_BASI = 1067625"),
    ("SUE_BASI=> 1067625,5", "B.SUE_BASI > 1067625.5"),
]
# Criterion, then a part of the message.
REFUSED = [
    ("FEC_INGR=26-05-2026", "no es una fecha válida: escríbala en el formato de la sesión (dd/mm/yyyy) o en uno de «Formato Fecha»"),
    ("SUE_BASI=1.067.625", "no es un número válido: escriba las cifras sin separador de miles y «,» o «.» antes de los decimales"),
    ("SUE_BASI=> 1.067.625", "sin separador de miles"),
    ("SUE_BASI=> 1.500", "«1.500» es ambiguo: escriba 1500 sin separador de miles, o 1,500 si son decimales"),
]
# Two employees get the names the criteria look for (the seed has none).
RENAMES = [("Inés", 0), ("Inés María", 1)]

def key(row):
    return (int(row["COD_EMPL"]), row["NRO_CONT"])

def pg_schema(base, schema, sql):
    subprocess.run(["psql", base, "-q", "-v", "ON_ERROR_STOP=1", "-c", sql], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return base + ("&" if "?" in base else "?") + "options=-csearch_path%3D" + schema

with tempfile.TemporaryDirectory() as tmp:
    env = dict(os.environ, VARUNO_PASSWORD="clave-cli", TZ="UTC", LC_ALL="C.UTF-8")
    path = os.path.join(tmp, "demo.db")
    databases = {"SQLite": "sqlite:" + path}
    pg, schema = os.environ.get("VARUNO_TEST_PG", ""), f"criterios_{os.getpid()}"
    if pg and shutil.which("psql"):
        databases["PostgreSQL"] = pg_schema(pg, schema, f"DROP SCHEMA IF EXISTS {schema} CASCADE; CREATE SCHEMA {schema}")
    try:
        for uri in databases.values():
            subprocess.run([nmqolba, "seed", "--db", uri, "--hasta", "2026-06"], env=env, check=True,
                           stdout=subprocess.DEVNULL)

        lite = sqlite3.connect(path)
        codes = [c for (c,) in lite.execute("SELECT DISTINCT A.COD_EMPL FROM BI_EMPLE A, NM_CONTR B WHERE "
                                            "A.COD_EMPR = 1 AND B.COD_EMPR = 1 AND B.COD_EMPL = A.COD_EMPL "
                                            "AND B.IND_ACTI = 'A' ORDER BY A.COD_EMPL LIMIT 2")]
        renames = "; ".join(f"UPDATE BI_EMPLE SET NOM_EMPL = '{name}' WHERE COD_EMPL = {codes[i]}" for name, i in RENAMES)
        lite.executescript(renames)
        lite.commit()
        if "PostgreSQL" in databases:
            pg_schema(pg, schema, f"SET search_path TO {schema}; {renames}")

        def wanted(condition):
            return {(int(c), n) for c, n in lite.execute(
                "SELECT B.COD_EMPL, B.NRO_CONT FROM NM_CONTR B, BI_EMPLE A WHERE B.COD_EMPR = 1 AND "
                f"A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND ({condition})")}

        for name, uri in databases.items():
            def report(*extra):
                out = os.path.join(tmp, "out.json")
                p = subprocess.run([nmqolba, "report", "--db", uri, "--user", "DEMO", "--company", "1",
                                    "--from", "2026-05-01", "--to", "2026-06-30", "--format", "json", "--out", out,
                                    *extra], env=env, capture_output=True, text=True)
                rows = {key(r) for r in json.load(open(out))["resultados"]} if p.returncode == 0 else None
                if os.path.exists(out):
                    os.remove(out)
                return p, rows

            p, everyone = report()
            check(p.returncode == 0, f"{name}: sin criterio: {p.stderr}")
            if everyone is None:
                continue
            for criterion, condition in SELECTS:
                expected = wanted(condition) & everyone
                check(expected, f"{name}: {criterion}: la consulta escrita a mano no halla contratos")
                p, rows = report("--where", criterion)
                check(p.returncode == 0 and rows == expected,
                      f"{name}: {criterion}: {p.stderr.strip()!r}, {len(rows or [])} contratos en vez de {len(expected)}")
            for criterion, message in REFUSED:
                p, _ = report("--where", criterion)
                check(p.returncode == 1 and message in p.stderr, f"{name}: {criterion}: {p.returncode} {p.stderr!r}")
    finally:
        if "PostgreSQL" in databases:
            pg_schema(pg, schema, f"DROP SCHEMA IF EXISTS {schema} CASCADE")

for f in failures:
    print("FALLA:", f)
sys.exit(1 if failures else 0)
