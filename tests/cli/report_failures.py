#!/usr/bin/env python3
"""nmqolba report when it must fail: every message in Spanish, usage errors
exit 2 and run errors exit 1, and the target left exactly as it was (an old
file keeps its bytes, an absent one stays absent, no temporary behind) when
the server refuses the run, dies in the middle of it, or the disk fills."""
import os, re, resource, signal, subprocess, sys, tempfile, time

nmqolba, server_bin = sys.argv[1], sys.argv[2]
failures = []
ENGLISH = re.compile(r"Run with|not in|is required|not expected|Could not|Non successful|Failed|\[ERROR\]")

def check(cond, what):
    if not cond:
        failures.append(what)

def spanish(p, what):
    check(not ENGLISH.search(p.stderr), f"{what}: texto en inglés: {p.stderr!r}")

class Server:
    """vnmqolba-server on a free port; --verbose shows each call as it ends."""
    def __init__(self, db, log):
        self.log = open(log, "w+")
        self.proc = subprocess.Popen([server_bin, "--db", db, "--listen", "127.0.0.1:0", "--verbose"],
                                     env=env, stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        self.url = re.search(r"(http://\S+)", line).group(1)

    def calls(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()

with tempfile.TemporaryDirectory() as tmp:
    env = dict(os.environ, VARUNO_PASSWORD="clave-cli", TZ="UTC", LC_ALL="C.UTF-8")
    demo = "sqlite:" + os.path.join(tmp, "demo.db")
    subprocess.run([nmqolba, "seed", "--db", demo, "--hasta", "2026-06"], env=env, check=True, stdout=subprocess.DEVNULL)
    out_dir = os.path.join(tmp, "salida")
    os.mkdir(out_dir)
    old_bytes = b'{"resultados": ["anterior"]}\n'

    def report(*extra, company="1", db=None, server=None, out=None, preexec=None, wait=True):
        where = ["--server", server] if server else ["--db", db or demo]
        args = [nmqolba, "report", *where, "--user", "DEMO", "--company", company,
                "--from", "2026-06-01", "--to", "2026-06-30", "--out", out or os.path.join(out_dir, "r.json"), *extra]
        if not wait:
            return subprocess.Popen(args, env=env, stderr=subprocess.PIPE, text=True)
        return subprocess.run(args, env=env, capture_output=True, text=True, preexec_fn=preexec)

    def old_target(name):
        path = os.path.join(out_dir, name)
        with open(path, "wb") as f:
            f.write(old_bytes)
        return path

    def untouched(path, what, existed=True):
        if existed:
            check(open(path, "rb").read() == old_bytes, f"{what}: el archivo anterior cambió")
        else:
            check(not os.path.exists(path), f"{what}: quedó un archivo")
        stray = [n for n in os.listdir(out_dir) if n != os.path.basename(path)]
        check(not stray, f"{what}: quedaron temporales {stray}")
        for n in os.listdir(out_dir):
            os.remove(os.path.join(out_dir, n))

    # Usage errors: the parser's own messages reworded, exit 2.
    for args, expected in [
        (["--threads", "0"], "--threads: debe ser un número entre 1 y 255"),
        (["--threads", "dos"], "--threads: debe ser un número entre 1 y 255"),
        (["--type", "Z"], "--type: debe ser N o P"),
        (["--format", "pdf"], "--format: debe ser D, R, X, G o json"),
        (["--opcion-inexistente"], "no se reconoce: --opcion-inexistente"),
        (["--threads"], "falta el valor de --threads"),
    ]:
        p = report(*args)
        check(p.returncode == 2 and expected in p.stderr, f"{args}: {p.returncode} {p.stderr!r}")
        spanish(p, str(args))
    p = subprocess.run([nmqolba, "report", "--db", demo], env=env, capture_output=True, text=True)
    check(p.returncode == 2 and "falta la opción --user" in p.stderr, f"sin --user: {p.returncode} {p.stderr!r}")
    spanish(p, "sin --user")
    # The commands that log in share their connection options and refuse alike.
    own = {"report": ["--out", "x"], "solicitudes": ["--in", "x", "--out", "y"],
           "certificado": ["--empleado", "1", "--out", "x"], "verificar": ["--numero", "1"]}
    for command, extra in own.items():
        base = [nmqolba, command, "--user", "DEMO", *extra]
        if command != "verificar":
            base += ["--from", "2026-06-01", "--to", "2026-06-30"]
        for args, expected in [
            (["--company", "1"], "indique --db o --server"),
            (["--db", demo, "--server", "http://127.0.0.1:1", "--company", "1"], "--db no se puede usar junto con --server"),
            (["--db", demo, "--company", "0"], "--company: debe ser un número entre 1 y 32767"),
        ]:
            p = subprocess.run(base + args, env=env, capture_output=True, text=True)
            check(p.returncode == 2 and expected in p.stderr, f"{command} {args}: {p.returncode} {p.stderr!r}")
    untouched(os.path.join(out_dir, "r.json"), "uso", existed=False)

    # A criterion the dialog would leave out must not widen the run to every contract.
    p = report("--where", "COD_EMPL=10508047; DELETE")
    check(p.returncode == 1 and "COD_EMPL=10508047; DELETE" in p.stderr and "DELETE" in p.stderr,
          f"criterio rechazado: {p.returncode} {p.stderr!r}")
    untouched(os.path.join(out_dir, "r.json"), "criterio rechazado", existed=False)

    # Nobody listens on a port that was just free.
    free = Server(demo, os.path.join(tmp, "libre.log"))
    dead_url = free.url
    free.stop()
    p = report(server=dead_url)
    check(p.returncode == 1 and f"No se pudo conectar con el servidor {dead_url}: conexión rechazada" in p.stderr,
          f"servidor caído: {p.returncode} {p.stderr!r}")
    spanish(p, "servidor caído")

    # The folder is checked before logging in: the file's error, not the connection's.
    p = report(server=dead_url, out=os.path.join(tmp, "no-existe", "r.json"))
    check(p.returncode == 1 and "No se puede escribir el archivo" in p.stderr and "conectar" not in p.stderr,
          f"carpeta inexistente: {p.returncode} {p.stderr!r}")
    check(not os.path.exists(os.path.join(tmp, "no-existe")), "carpeta inexistente: se creó")

    server = Server(demo, os.path.join(tmp, "demo.log"))
    try:
        # Refused by the server: a company the user may not open.
        target = old_target("r.json")
        p = report(server=server.url, company="2")
        check(p.returncode == 1 and "no tiene permisos para la empresa 2" in p.stderr, f"empresa: {p.stderr!r}")
        untouched(target, "empresa ajena")
        p = report(server=server.url, company="2", out=os.path.join(out_dir, "nuevo.json"))
        untouched(os.path.join(out_dir, "nuevo.json"), "empresa ajena, sin archivo", existed=False)

        # A full disk for the listing: the file size limit stands in for it.
        def small_disk():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        target = old_target("listado.xlsx")
        p = report("--format", "X", server=server.url, out=target, preexec=small_disk)
        check(p.returncode == 1 and "nmqolba: " in p.stderr, f"disco lleno: {p.returncode} {p.stderr!r}")
        spanish(p, "disco lleno")
        untouched(target, "disco lleno")
    finally:
        server.stop()

    # The server killed while the threads compute: once the first slice has
    # come back, the other slices are still to come or inside their calls.
    big = "sqlite:" + os.path.join(tmp, "grande.db")
    subprocess.run([nmqolba, "seed", "--db", big, "--contracts", "20000", "--months", "6", "--seed", "7",
                    "--hasta", "2026-06"],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    for fmt, name in (("json", "grande.json"), ("D", "grande.pdf")):
        server = Server(big, os.path.join(tmp, "grande.log"))
        target = old_target(name)
        run = report("--format", fmt, "--threads", "2", server=server.url, out=target, wait=False)
        deadline = time.monotonic() + 120
        while "RPC Generic" not in server.calls() and run.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        server.stop()
        err = run.communicate()[1]
        check(run.returncode == 1 and "quedó como estaba" in err, f"servidor muerto ({fmt}): {run.returncode} {err!r}")
        check(not ENGLISH.search(err), f"servidor muerto ({fmt}): texto en inglés: {err!r}")
        untouched(target, f"servidor muerto ({fmt})")

for f in failures:
    print("FALLA:", f)
sys.exit(1 if failures else 0)
