#!/usr/bin/env python3
"""nmqolba certificado and verificar on a temporary SQLite file: the PDF
carries the report's figures for the contract, the instalment is read with
either decimal mark, `verificar` prints what was kept, and refusals write
no file and exit 1 (2 for a wrong command line)."""
import json, os, subprocess, sys, tempfile

nmqolba = sys.argv[1]
failures = []

def check(cond, what):
    if not cond:
        failures.append(what)

def pesos(v):
    return "$ " + f"{round(v):,}".replace(",", ".")

with tempfile.TemporaryDirectory() as tmp:
    db = "sqlite:" + os.path.join(tmp, "demo.db")
    env = dict(os.environ, VARUNO_PASSWORD="clave-cli", TZ="UTC", LC_ALL="C.UTF-8")
    subprocess.run([nmqolba, "seed", "--db", db, "--hasta", "2026-06"], env=env, check=True, stdout=subprocess.DEVNULL)
    login = ["--db", db, "--user", "DEMO", "--company", "1"]
    period = ["--from", "2026-06-01", "--to", "2026-06-30"]

    def run(*args):
        return subprocess.run([nmqolba, *args], env=env, capture_output=True, text=True)

    out = os.path.join(tmp, "r.json")
    p = run("report", *login, *period, "--out", out)
    check(p.returncode == 0, f"report: {p.stderr}")
    row = next(r for r in json.load(open(out))["resultados"] if r["VAL_INGR"] > 0 and r["VAL_DISP"] > 1)
    emp, cont = str(int(row["COD_EMPL"])), row["NRO_CONT"]
    disp = round(row["VAL_DISP"])

    pdf = os.path.join(tmp, "c.pdf")
    p = run("certificado", *login, *period, "--empleado", emp, "--cuota", f"{disp},00", "--out", pdf)
    check(p.returncode == 0, f"certificado: {p.returncode} {p.stderr}")
    check("cabe dentro de la capacidad disponible (quedan $ 0)" in p.stdout, f"veredicto: {p.stdout!r}")
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True).stdout
    for field in ("VAL_INGR", "VAL_EGRE", "VAL_MAXI", "VAL_DISP"):
        check(pesos(row[field]) in text, f"{field} {pesos(row[field])} no está en el PDF")
    check(cont in text and emp in text, "contrato o empleado ausente del PDF")
    number = p.stdout.split()[1] if p.returncode == 0 else "0"

    p = run("certificado", *login, *period, "--empleado", emp, "--contrato", cont, "--cuota", f"{disp + 1}.00",
            "--out", os.path.join(tmp, "c2.pdf"))
    check(p.returncode == 0 and "no cabe dentro de la capacidad disponible (faltan $ 1)" in p.stdout,
          f"cuota + 1: {p.stdout!r} {p.stderr!r}")

    p = run("verificar", *login, "--numero", number)
    check(p.returncode == 0 and f"Certificado número: {number}\n" in p.stdout and f"Contrato: {cont}\n" in p.stdout
          and f"Disponible: {pesos(row['VAL_DISP'])}\n" in p.stdout, f"verificar: {p.stdout!r} {p.stderr!r}")
    p = run("verificar", *login, "--numero", "999")
    check(p.returncode == 1 and "No existe el certificado 999 en la empresa de la sesión" in p.stderr,
          f"verificar 999: {p.returncode} {p.stderr!r}")

    # A designer's copy of the template wins over the compiled one.
    designs = os.path.join(tmp, "plantillas")
    os.mkdir(designs)
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "modulereports", "templates", "frxRNmCerti.json")
    with open(source, encoding="utf-8") as f, open(os.path.join(designs, "frxRNmCerti.json"), "w", encoding="utf-8") as g:
        g.write(f.read().replace("CERTIFICADO DE CAPACIDAD DE ENDEUDAMIENTO", "CONSTANCIA DE CAPACIDAD"))
    designed = os.path.join(tmp, "d.pdf")
    p = subprocess.run([nmqolba, "certificado", *login, *period, "--empleado", emp, "--out", designed],
                       env=dict(env, VARUNO_TEMPLATE_DIR=designs), capture_output=True, text=True)
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", designed, "-"], capture_output=True, text=True).stdout
    check(p.returncode == 0 and "CONSTANCIA DE CAPACIDAD" in text, f"plantilla del diseñador: {p.stderr!r}")

    refused = os.path.join(tmp, "no.pdf")
    for args, message, code in [
        (["--empleado", emp, "--contrato", "NOEXISTE"], f"El contrato 'NOEXISTE' del empleado {emp} no es un contrato activo de la empresa 1", 1),
        (["--empleado", emp, "--cuota", "1.500"], "La cuota «1.500» no es un valor válido", 1),
        (["--empleado", "abc"], "--empleado: debe ser un número", 2),
    ]:
        p = run("certificado", *login, *period, *args, "--out", refused)
        check(p.returncode == code and message in p.stderr, f"{args}: {p.returncode} {p.stderr!r}")
        check(not os.path.exists(refused), f"{args}: quedó el archivo")
    p = run("certificado", *login, "--from", "2020-01-01", "--to", "2020-01-31", "--empleado", emp, "--out", refused)
    check(p.returncode == 1 and "no tiene ingresos de nómina" in p.stderr and not os.path.exists(refused),
          f"sin nómina: {p.returncode} {p.stderr!r}")

    p = run()
    check(p.returncode == 2 and "certificado, verificar" in p.stderr, f"sin orden: {p.returncode} {p.stderr!r}")

for f in failures:
    print("FALLA:", f)
sys.exit(1 if failures else 0)
