#!/usr/bin/env python3
"""nmqolba seed + report --format json on a temporary SQLite file: one row
per population contract, each once, detail only for reported contracts,
the same rows with 1, 2 and 4 threads; a wrong password's
login fails with its Spanish message; --where COD_EMPL selects one."""
import json, os, subprocess, sys, tempfile

nmqolba = sys.argv[1]
failures = []

def check(cond, what):
    if not cond:
        failures.append(what)

with tempfile.TemporaryDirectory() as tmp:
    db = "sqlite:" + os.path.join(tmp, "demo.db")
    env = dict(os.environ, VARUNO_PASSWORD="clave-cli", TZ="UTC", LC_ALL="C.UTF-8")
    subprocess.run([nmqolba, "seed", "--db", db, "--hasta", "2026-06"], env=env, check=True, stdout=subprocess.DEVNULL)

    def report(*extra, password=None):
        out = os.path.join(tmp, "out.json")
        e = dict(env, VARUNO_PASSWORD=password or env["VARUNO_PASSWORD"])
        p = subprocess.run([nmqolba, "report", "--db", db, "--user", "DEMO", "--company", "1",
                            "--from", "2026-05-01", "--to", "2026-06-30", "--out", out, *extra],
                           env=e, capture_output=True, text=True)
        data = json.load(open(out)) if p.returncode == 0 else None
        if os.path.exists(out):
            os.remove(out)
        return p, data

    def key(row):
        return (row["COD_EMPL"], row["NRO_CONT"])

    runs = {}
    for threads in ("1", "2", "4"):
        p, data = report("--threads", threads)
        check(p.returncode == 0, f"{threads} hilos: salida {p.returncode}: {p.stderr}")
        check("Terminado exitosamente!" in p.stderr, f"{threads} hilos: mensaje {p.stderr!r}")
        if data is None:
            continue
        keys = [key(r) for r in data["resultados"]]
        check(len(keys) == len(set(keys)) and len(keys) > 100, f"{threads} hilos: contratos repetidos o pocos")
        check(all(key(d) in set(keys) for d in data["detalle"]), f"{threads} hilos: detalle sin contrato")
        check(all(isinstance(r["VAL_INGR"], (int, float)) for r in data["resultados"]), "números como texto")
        check(all(len(r["FEC_INGR"]) == 10 and r["FEC_INGR"][4] == "-" for r in data["resultados"]
                  if r["FEC_INGR"] is not None), "fechas sin AAAA-MM-DD")
        runs[threads] = (sorted(data["resultados"], key=key), sorted(data["detalle"], key=lambda d: json.dumps(d, sort_keys=True)))
    check(len(set(json.dumps(v, sort_keys=True) for v in runs.values())) == 1, "filas distintas según los hilos")

    if runs:
        one = runs["1"][0][0]
        p, data = report("--where", f"COD_EMPL={int(one['COD_EMPL'])}")
        check(p.returncode == 0, f"--where: {p.stderr}")
        if data:
            check({key(r) for r in data["resultados"]} <= {key(r) for r in runs["1"][0] if r["COD_EMPL"] == one["COD_EMPL"]}
                  and key(one) in {key(r) for r in data["resultados"]}, f"--where: {[key(r) for r in data['resultados']]}")

    p, _ = report(password="equivocada")
    check(p.returncode != 0 and "Error al iniciar sesión: " in p.stderr, f"clave errada: {p.returncode} {p.stderr!r}")

for f in failures:
    print("FALLA:", f)
sys.exit(1 if failures else 0)
