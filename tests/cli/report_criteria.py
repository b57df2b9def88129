#!/usr/bin/env python3
"""nmqolba report --where as a user types the criteria: each criterion selects
exactly the contracts that a hand-written query on the seeded SQLite file
selects, on SQLite and, when VARUNO_TEST_PG names a server, on PostgreSQL
(the same seed in a schema of its own); a value that cannot be read is a
Spanish message naming the accepted forms, never a silent empty run. The
EXPR( ) criteria run through vnmqolba-server too, when it is given."""
import json, os, shutil, sqlite3, subprocess, sys, tempfile
from served import served

nmqolba = sys.argv[1]
server_bin = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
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
    # A typed backslash is itself (PostgreSQL would read it as an escape).
    ("NOM_EMPL=Ana\\Lu%", "A.NOM_EMPL = 'Ana\\Luisa'"),
]
# EXPR( ) as users write it. LIKE ignores letter case on both databases, as
# SQLite's own LIKE does for ASCII; accented letters too.
EXPRS = [
    ("NOM_EMPL=EXPR(A.NOM_EMPL LIKE 'Juan%')", "A.NOM_EMPL LIKE 'juan%'"),
    ("NOM_EMPL=EXPR(UPPER(A.NOM_EMPL) LIKE 'JUAN%')", "A.NOM_EMPL LIKE 'juan%'"),
    ("NOM_EMPL=expr(a.nom_empl like 'inés%')", "A.NOM_EMPL IN ('Inés', 'Inés María')"),
    ("APE_EMPL=EXPR(A.APE_EMPL NOT LIKE '%!_%' ESCAPE '!' AND A.APE_EMPL LIKE 'p%')", "A.APE_EMPL LIKE 'P%'"),
    ("SUE_BASI=EXPR(B.SUE_BASI > 2 * B.CON_FIJ1)", "B.SUE_BASI > 2 * B.CON_FIJ1"),
    ("SUE_BASI=EXPR(B.SUE_BASI - 15 * B.CON_FIJ1 > -(100000 + 50000))", "B.SUE_BASI - 15 * B.CON_FIJ1 > -150000"),
    # A zero divisor gives no row (PostgreSQL alone would stop with an error).
    ("SUE_BASI=EXPR(B.SUE_BASI / B.CON_FIJ1 > 13)", "B.CON_FIJ1 <> 0 AND B.SUE_BASI / B.CON_FIJ1 > 13"),
    # Integers divide as integers on both.
    ("COD_EMPL=EXPR(A.COD_EMPL / 2 * 2 = A.COD_EMPL)", "A.COD_EMPL % 2 = 0"),
    ("SUE_BASI=EXPR(ROUND(B.SUE_BASI / 1000000) = 2 AND ABS(-B.CON_FIJ1) = 0)",
     "B.SUE_BASI >= 1500000 AND B.SUE_BASI < 2500000 AND B.CON_FIJ1 = 0"),
    ("SUE_BASI=EXPR(ROUND(B.SUE_BASI / 7, 2) = 313571.43)", "round(B.SUE_BASI / 7, 2) = 313571.43"),
    # Characters, not bytes: "Inés" has four.
    ("NOM_EMPL=EXPR(LENGTH(A.NOM_EMPL) = 4 AND SUBSTR(A.NOM_EMPL, 2, 3) = 'nés')", "A.NOM_EMPL = 'Inés'"),
    ("APE_EMPL=EXPR(LOWER(TRIM(A.NOM_EMPL) || ' ' || A.APE_EMPL) LIKE '% ospina')", "A.APE_EMPL LIKE '% Ospina'"),
    ("FEC_VENC=EXPR(NVL(B.FEC_VENC, '2099/12/31') > '2030-01-01')",
     "B.FEC_VENC IS NULL OR B.FEC_VENC > '2030-01-01'"),
    ("FEC_INGR=EXPR(COALESCE(B.FEC_INGR, B.FEC_VENC) BETWEEN '2011/01/01' AND '31/12/2012')",
     "B.FEC_INGR BETWEEN '2011-01-01' AND '2012-12-31'"),
]
SELECTS += EXPRS
# Criterion, then a part of the message.
REFUSED = [
    ("FEC_INGR=26-05-2026", "no es una fecha válida: escríbala en el formato de la sesión (dd/mm/yyyy) o en uno de «Formato Fecha»"),
    ("SUE_BASI=1.067.625", "no es un número válido: escriba las cifras sin separador de miles y «,» o «.» antes de los decimales"),
    ("SUE_BASI=> 1.067.625", "sin separador de miles"),
    ("SUE_BASI=> 1.500", "«1.500» es ambiguo: escriba 1500 sin separador de miles, o 1,500 si son decimales"),
    ("NOM_EMPL=EXPR(A.NOM_EMPL = 'x'; VACUUM)", "el carácter «;» no está permitido"),
    ("COD_EMPL=EXPR(A.COD_EMPL > 1 -- y)", "los comentarios («--») no están permitidos"),
    ("NOM_EMPL=EXPR(REVERSE(A.NOM_EMPL) = 'x')", "la función «REVERSE» no está permitida"),
    ("NOM_EMPL=EXPR(X.CLAVE = 'x')", "«X.CLAVE» no es un campo de la consulta"),
    ("COD_EMPL=EXPR((A.COD_EMPL > 1)", "la expresión está incompleta"),
    ("SUE_BASI=EXPR(B.SUE_BASI LIKE '1%')", "LIKE compara textos"),
]
# Two employees get the names the criteria look for (the seed has none).
RENAMES = [("Inés", 0), ("Inés María", 1), ("Ana\\Luisa", 2)]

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
    check(not pg or shutil.which("psql"), "VARUNO_TEST_PG sin psql para preparar el esquema")
    if pg and shutil.which("psql"):
        databases["PostgreSQL"] = pg_schema(pg, schema, f"DROP SCHEMA IF EXISTS {schema} CASCADE; CREATE SCHEMA {schema}")
    else:
        print("PostgreSQL omitido: VARUNO_TEST_PG no está definida")
    try:
        for uri in databases.values():
            subprocess.run([nmqolba, "seed", "--db", uri, "--hasta", "2026-06"], env=env, check=True,
                           stdout=subprocess.DEVNULL)

        lite = sqlite3.connect(path)
        codes = [c for (c,) in lite.execute("SELECT DISTINCT A.COD_EMPL FROM BI_EMPLE A, NM_CONTR B WHERE "
                                            "A.COD_EMPR = 1 AND B.COD_EMPR = 1 AND B.COD_EMPL = A.COD_EMPL "
                                            "AND B.IND_ACTI = 'A' ORDER BY A.COD_EMPL LIMIT " + str(len(RENAMES)))]
        renames = "; ".join(f"UPDATE BI_EMPLE SET NOM_EMPL = '{name}' WHERE COD_EMPL = {codes[i]}" for name, i in RENAMES)
        lite.executescript(renames)
        lite.commit()
        if "PostgreSQL" in databases:
            pg_schema(pg, schema, f"SET search_path TO {schema}; {renames}")

        def wanted(condition):
            return {(int(c), n) for c, n in lite.execute(
                "SELECT B.COD_EMPL, B.NRO_CONT FROM NM_CONTR B, BI_EMPLE A WHERE B.COD_EMPR = 1 AND "
                f"A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND ({condition})")}

        def run_on(name, where, cases):
            def report(*extra):
                out = os.path.join(tmp, "out.json")
                p = subprocess.run([nmqolba, "report", *where, "--user", "DEMO", "--company", "1",
                                    "--from", "2026-05-01", "--to", "2026-06-30", "--format", "json", "--out", out,
                                    *extra], env=env, capture_output=True, text=True)
                rows = {key(r) for r in json.load(open(out))["resultados"]} if p.returncode == 0 else None
                if os.path.exists(out):
                    os.remove(out)
                return p, rows

            p, everyone = report()
            check(p.returncode == 0, f"{name}: sin criterio: {p.stderr}")
            if everyone is None:
                return
            for criterion, condition in cases:
                expected = wanted(condition) & everyone
                check(expected, f"{name}: {criterion}: la consulta escrita a mano no halla contratos")
                p, rows = report("--where", criterion)
                check(p.returncode == 0 and rows == expected,
                      f"{name}: {criterion}: {p.stderr.strip()!r}, {len(rows or [])} contratos en vez de {len(expected)}")
            for criterion, message in REFUSED if cases is SELECTS else []:
                p, _ = report("--where", criterion)
                check(p.returncode == 1 and message in p.stderr, f"{name}: {criterion}: {p.returncode} {p.stderr!r}")

        for name, uri in databases.items():
            run_on(name, ["--db", uri], SELECTS)
            if not server_bin:
                continue
            # The server checks each statement before its database reads it.
            with served(server_bin, uri, env) as url:
                run_on(name + " (servidor)", ["--server", url], EXPRS)
    finally:
        if "PostgreSQL" in databases:
            pg_schema(pg, schema, f"DROP SCHEMA IF EXISTS {schema} CASCADE")

for f in failures:
    print("FALLA:", f)
sys.exit(1 if failures else 0)
