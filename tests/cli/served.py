"""vnmqolba-server for the command tests that also go through it."""
import contextlib, re, subprocess


@contextlib.contextmanager
def served(server_bin, db, env):
    """The server on db at a free port, its URL while the block runs; killed after."""
    server = subprocess.Popen([server_bin, "--db", db, "--listen", "127.0.0.1:0"], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        yield re.search(r"(http://\S+)", server.stdout.readline()).group(1)
    finally:
        server.kill()
        server.wait()
