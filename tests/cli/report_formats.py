#!/usr/bin/env python3
"""nmqolba report --format D, R, X and G on the demo company: the detailed PDF
has a page per contract with its totals, the summary ends with the count of
contracts, the listing has a title row and a row per contract and marks
those without capacity, the picture counts every contract and names every
cost centre; an
unwritable target fails with its Spanish message and leaves no file."""
import json, os, re, subprocess, sys, tempfile

nmqolba = sys.argv[1]
failures = []

def check(cond, what):
    if not cond:
        failures.append(what)

with tempfile.TemporaryDirectory() as tmp:
    db = "sqlite:" + os.path.join(tmp, "demo.db")
    env = dict(os.environ, VARUNO_PASSWORD="clave-cli", TZ="UTC", LC_ALL="C.UTF-8")
    subprocess.run([nmqolba, "seed", "--db", db, "--hasta", "2026-06"], env=env, check=True, stdout=subprocess.DEVNULL)

    def report(fmt, out):
        return subprocess.run([nmqolba, "report", "--db", db, "--user", "DEMO", "--company", "1",
                               "--from", "2026-06-01", "--to", "2026-06-30", "--format", fmt, "--out", out],
                              env=env, capture_output=True, text=True)

    p = report("json", os.path.join(tmp, "r.json"))
    check(p.returncode == 0, f"json: {p.stderr}")
    results = json.load(open(os.path.join(tmp, "r.json")))["resultados"] if p.returncode == 0 else []
    contracts = len(results)

    detailed = os.path.join(tmp, "detallado.pdf")
    p = report("D", detailed)
    check(p.returncode == 0 and "Terminado exitosamente!" in p.stderr, f"D: {p.returncode} {p.stderr!r}")
    if p.returncode == 0:
        info = subprocess.run(["pdfinfo", detailed], capture_output=True, text=True).stdout
        pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
        check(pages == contracts, f"D: {pages} páginas para {contracts} contratos")
        text = subprocess.run(["pdftotext", "-layout", detailed, "-"], capture_output=True, text=True).stdout
        for caption in ("NÓMINA - Nivel de Endeudamiento", "Total Ingresos", "Valor Máximo", "Página: 1"):
            check(caption in text, f"D: falta {caption!r}")
        check(re.search(r"\$ \d{1,3}(\.\d{3})+", text) is not None, "D: montos sin formato de moneda")

    summary = os.path.join(tmp, "resumen.pdf")
    p = report("R", summary)
    check(p.returncode == 0, f"R: {p.returncode} {p.stderr!r}")
    if p.returncode == 0:
        text = subprocess.run(["pdftotext", "-layout", summary, "-"], capture_output=True, text=True).stdout
        count = re.search(r"Número de Registros de Detalle:\s*(\d+)", text)
        check(count is not None and int(count.group(1)) == contracts, f"R: cuenta {count and count.group(1)} de {contracts}")

    listing = os.path.join(tmp, "listado.xlsx")
    p = report("X", listing)
    check(p.returncode == 0, f"X: {p.returncode} {p.stderr!r}")
    if p.returncode == 0:
        sheet = subprocess.run(["unzip", "-p", listing, "xl/worksheets/sheet1.xml"], capture_output=True, text=True).stdout
        rows = len(re.findall(r"<row ", sheet))
        check(rows == contracts + 1, f"X: {rows} filas para {contracts} contratos")
        book = subprocess.run(["unzip", "-p", listing, "xl/workbook.xml"], capture_output=True, text=True).stdout
        check('name="Nivel Endeudamiento"' in book, "X: hoja sin su nombre")
        check(re.search(r'<conditionalFormatting sqref="A2:P%d">.*ROUND\(\$K2,2\)&lt;=0' % (contracts + 1), sheet) is not None,
              "X: sin el formato condicional de los contratos sin capacidad")

    picture = os.path.join(tmp, "panorama.pdf")
    p = report("G", picture)
    check(p.returncode == 0, f"G: {p.returncode} {p.stderr!r}")
    if p.returncode == 0:
        text = subprocess.run(["pdftotext", "-layout", picture, "-"], capture_output=True, text=True).stdout
        check(f"Contratos: {contracts}" in text, "G: sin el total de contratos")
        for centre in {r["NOM_CCOS"] for r in results}:
            check(centre in text, f"G: falta el centro de costo {centre!r}")
        check("Sin capacidad" in text and "50 % y más" in text, "G: sin las bandas")

    missing = os.path.join(tmp, "no-existe", "r.pdf")
    p = report("D", missing)
    check(p.returncode != 0 and "No se puede escribir el archivo" in p.stderr, f"destino inválido: {p.returncode} {p.stderr!r}")
    check(not os.path.exists(os.path.dirname(missing)), "destino inválido: quedó algo escrito")

for f in failures:
    print("FALLA:", f)
sys.exit(1 if failures else 0)
