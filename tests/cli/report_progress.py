#!/usr/bin/env python3
"""nmqolba report's progress: on a terminal (a pty as standard error) the
line shows the phases, contracts done of the total, the slices and the
time, drawn in place; on a pipe standard error holds the final message
only, and the output file is the same either way."""
import os, pty, re, subprocess, sys, tempfile

nmqolba = sys.argv[1]
failures = []

def check(cond, what):
    if not cond:
        failures.append(what)

def read_all(fd):
    chunks = []
    while True:
        try:
            data = os.read(fd, 65536)
        except OSError:  # the other end closed
            break
        if not data:
            break
        chunks.append(data)
    return b"".join(chunks).decode("utf-8")

with tempfile.TemporaryDirectory() as tmp:
    db = "sqlite:" + os.path.join(tmp, "demo.db")
    env = dict(os.environ, VARUNO_PASSWORD="clave-cli", TZ="UTC", LC_ALL="C.UTF-8")
    subprocess.run([nmqolba, "seed", "--db", db, "--hasta", "2026-06"], env=env, check=True, stdout=subprocess.DEVNULL)

    def command(out, *extra):
        return [nmqolba, "report", "--db", db, "--user", "DEMO", "--company", "1", "--from", "2026-05-01",
                "--to", "2026-06-30", "--threads", "2", "--out", out, *extra]

    for fmt in ("json", "R"):
        terminal_out = os.path.join(tmp, "terminal." + fmt)
        pipe_out = os.path.join(tmp, "tubo." + fmt)
        master, slave = pty.openpty()
        p = subprocess.Popen(command(terminal_out, "--format", fmt), env=env, stdout=subprocess.DEVNULL,
                             stderr=slave)
        os.close(slave)
        shown = read_all(master)
        os.close(master)
        check(p.wait() == 0, f"{fmt} terminal: salida {p.returncode}: {shown!r}")
        text = shown.replace("\r\n", "\n")
        for part in ("Población: leyendo los contratos... 00:0", "Terminado exitosamente!"):
            check(part in text, f"{fmt} terminal: falta {part!r} en {text!r}")
        done = re.findall(r"Cálculo: (\d+) de (\d+) contratos, (\d+) de (\d+) tramos, 2 hilos 00:\d\d", text)
        check(done and done[-1][0] == done[-1][1] and done[-1][2] == done[-1][3] and int(done[-1][1]) > 100,
              f"{fmt} terminal: el cálculo no llega al total: {done}")
        check(done and done[0][0] == "0", f"{fmt} terminal: el cálculo no empieza en 0: {done}")
        writing = r"Escritura: (\d+) de (\d+) filas" if fmt == "json" else r"Escritura del reporte\.\.\. "
        check(re.search(writing, text), f"{fmt} terminal: falta la escritura en {text!r}")
        check(text.endswith("\r") or text.rstrip(" ").endswith("\r"), f"{fmt} terminal: la línea no se borra al final")

        p = subprocess.run(command(pipe_out, "--format", fmt), env=env, capture_output=True, text=True)
        check(p.returncode == 0, f"{fmt} tubería: salida {p.returncode}: {p.stderr!r}")
        check(re.fullmatch(r"Terminado exitosamente!\nTiempo total de proceso: \S+\n", p.stderr),
              f"{fmt} tubería: algo más que el mensaje final: {p.stderr!r}")
        if fmt == "json":
            check(open(terminal_out, "rb").read() == open(pipe_out, "rb").read(), "json: la salida cambia con la terminal")

for f in failures:
    print("FALLA:", f)
sys.exit(1 if failures else 0)
