#!/usr/bin/env python3
"""varuno-host under Xvfb, driven only by real X input (xdotool: mouse
moves, clicks, keys) and read only from real windows (their titles, xwd
captures, the files it writes). Two sessions: the demo company the host
seeds on first use (preview, a listing per period), and a company of
100,000 contracts that nmqolba seeds, whose run must move the progress page.

usage: host_acceptance.py VARUNO_HOST [CAPTURES_DIR]
With CAPTURES_DIR the form, its calendar, the question box and the progress
page during a run are saved there as PNG (the README's pictures in docs/).
"""
import datetime
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import re
import zlib

HOST = sys.argv[1]
CAPTURES = sys.argv[2] if len(sys.argv) > 2 else None
NMQOLBA = os.path.join(os.path.dirname(os.path.abspath(HOST)), 'nmqolba')
# Contracts of the second session's company: a run long enough for a few
# presses of Actualizar (each holds the form over a second) before its end,
# on a loaded machine and in the sanitizer build too.
GRANDE = 100000
CLAVE_GRANDE = 'clave-prueba-gui'  # its user's password, given to the seed
DISPLAY = None  # the one Xvfb chose
WAIT = 30.0  # seconds for any window or file: the ASan build is slow

# Positions in the form, relative to the host window: the form's layout at
# its default font, as the captures in docs/ show it.
FECHA_INICIAL = (288, 143)
FECHA_FINAL = (288, 177)
CALENDARIO_INICIAL = (354, 143)
LISTADO_EXCEL = (410, 183)
BOTON_ARCHIVO = (1026, 224)
ABRIR_EXCEL = (1064, 224)
PRELIMINAR = (527, 825)
ACEPTAR_QBE = (583, 51)
ACTUALIZAR = (1184, 385)  # on the progress page
FILA_GRILLA = (180, 300)  # the grid's first row; the next ones 18 pixels below
ALTO_FILA = 18
# The progress page's gauge: its top border line and the rows inside it.
GAUGE_X = range(40, 1230)
GAUGE_BORDER_Y = 294
GAUGE_Y = range(300, 313)


def fail(message):
    print('FALLO: ' + message)
    try:
        path = os.path.join(tempfile.gettempdir(), 'varuno-gui-fallo.png')
        capture('root', path, always=True)
        print('pantalla al fallar: ' + path)
    except Exception:
        pass
    sys.exit(1)


def x(*args, check=True):
    r = subprocess.run(['xdotool', *map(str, args)], capture_output=True, text=True,
                       env=dict(os.environ, DISPLAY=DISPLAY))
    if check and r.returncode != 0:
        fail('xdotool %s: %s' % (' '.join(map(str, args)), r.stderr.strip()))
    return r.stdout.strip()


names = {}  # window id -> title when last seen


def visible(pattern):
    """Ids of the program's viewable windows whose title matches the regex
    (from the window tree: xdotool's search misses some message boxes)."""
    tree = subprocess.run(['xwininfo', '-root', '-tree'], capture_output=True,
                          env=dict(os.environ, DISPLAY=DISPLAY)).stdout.decode('utf-8', 'replace')
    shown = []
    for w, name in re.findall(r'(0x[0-9a-f]+) "((?:[^"\\]|\\.)*)": \("varuno-host"', tree):
        if re.search(pattern, name):
            info = subprocess.run(['xwininfo', '-id', w], capture_output=True,
                                  env=dict(os.environ, DISPLAY=DISPLAY)).stdout.decode('utf-8', 'replace')
            if 'IsViewable' in info:
                shown.append(w)
                names[w] = name
    return shown


def wait_window(pattern, what, gone=False):
    end = time.time() + WAIT
    while time.time() < end:
        found = visible(pattern)
        if bool(found) != gone:
            return found[-1] if found else None
        time.sleep(0.2)
    fail('%s: %s' % (what, 'sigue abierta' if gone else 'no apareció ninguna ventana «%s»' % pattern))


def title(w):
    return names.get(w, '')


def click(w, pos, times=1):
    x('mousemove', '--window', w, pos[0], pos[1])
    x('click', '--repeat', times, '1')
    time.sleep(0.2)


def key(*keys):
    x('key', '--delay', 40, *keys)
    time.sleep(0.1)


def type_text(text):
    x('type', '--delay', 30, text)
    time.sleep(0.1)


def retype(w, pos, text):
    """Clicks into a field, deletes what it holds and types text."""
    click(w, pos)
    key('End', *(['BackSpace'] * 12))
    type_text(text)


class Shot:
    """A window's pixels as xwd reads them (24- or 32-bit)."""

    def __init__(self, w):
        self.data = subprocess.run(['xwd', '-silent'] + (['-root'] if w == 'root' else ['-id', w]),
                                   capture_output=True, check=True, env=dict(os.environ, DISPLAY=DISPLAY)).stdout
        f = struct.unpack('>25I', self.data[:100])
        header, self.width, self.height, self.order, bpp, self.line, ncolors = f[0], f[4], f[5], f[7], f[11], f[12], f[19]
        self.n, self.start = bpp // 8, header + ncolors * 12

    def pixel(self, px, py):
        i = self.start + py * self.line + px * self.n
        p = self.data[i:i + self.n] if self.order == 0 else self.data[i:i + self.n][::-1]
        return p[2], p[1], p[0]

    def png(self):
        rows = [b'\0' + b''.join(bytes(self.pixel(px, py)) for px in range(self.width)) for py in range(self.height)]

        def chunk(kind, body):
            return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.width, self.height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b''))


def capture(w, name, always=False, shot=None):
    """The window (or a shot taken before) as a PNG in CAPTURES."""
    if not CAPTURES and not always:
        return
    with open(os.path.join(CAPTURES or '', name), 'wb') as out:
        out.write((shot or Shot(w)).png())


def on_progress_page(shot):
    """The gauge's border (grey, or under the gauge's colour) runs across
    the page: the progress page is shown."""
    return sum(1 for px in GAUGE_X if min(shot.pixel(px, GAUGE_BORDER_Y)) < 200) > len(GAUGE_X) * 0.9


def gauge_fill(shot):
    """The share of the gauge painted in its colour (the text on it is grey)."""
    def coloured(p):
        return max(p) - min(p) > 60
    return max(sum(1 for px in GAUGE_X if coloured(shot.pixel(px, py))) for py in GAUGE_Y) / len(GAUGE_X)


def xlsx_contracts(path):
    """The rows below the heading of the workbook's first sheet, each as
    {column letter: cell text}."""
    with zipfile.ZipFile(path) as z:
        sheet = z.read('xl/worksheets/sheet1.xml').decode('utf-8')
    rows = []
    for row in re.findall(r'<row\b.*?</row>', sheet, re.S)[1:]:
        rows.append({col: (v or t) for col, v, t in re.findall(
            r'<c r="([A-Z]+)\d+"[^>]*?(?:/>|>(?:<v>([^<]*)</v>|<is><t>([^<]*)</t></is>)?</c>)', row)})
    return rows


def answer_question_yes(save=True):
    """The question after an empty selection: Alt+S is Spanish "&Sí"; in
    English ("&Yes") the box would stay."""
    box = wait_window('^varuno-host$', 'la pregunta de la selección')
    if save:
        capture(box, 'anfitrion-pregunta.png')
    key('alt+s')
    end = time.time() + 5
    while box in visible('^varuno-host$'):
        if time.time() > end:
            key('alt+y')
            fail('la pregunta no tiene el botón «Sí» (Alt+S): ¿botones en inglés?')
        time.sleep(0.2)


def select_all(save=True):
    """Selección with empty criteria: every contract, after the question."""
    key('alt+s')
    qbe = wait_window('^VARUNO QBE', 'el diálogo de selección')
    # It reads its saved criteria after showing: click until it answers.
    end = time.time() + WAIT
    while not visible('^varuno-host$') and time.time() < end:
        if qbe in visible('^VARUNO QBE'):
            click(qbe, ACEPTAR_QBE)
        time.sleep(1)
    answer_question_yes(save)


def type_period(form, first, last):
    retype(form, FECHA_INICIAL, first.strftime('%d/%m/%Y'))
    retype(form, FECHA_FINAL, last.strftime('%d/%m/%Y'))


def finish_run(what):
    """The run's closing note, accepted with Enter."""
    note = wait_window('^Nota - ', what)
    key('Return')
    wait_window('^Nota - ', what, gone=True)
    return note


def list_to(form, target):
    """Listado Excel into target, its name typed in the file dialog; the
    notes of the run are accepted until the workbook is complete."""
    click(form, BOTON_ARCHIVO)
    dialog = wait_window('Excel|Archivo|Guardar', 'el diálogo del archivo')
    time.sleep(0.5)
    key('ctrl+a')
    type_text(target)
    key('Return')
    wait_window('^' + re.escape(title(dialog)) + '$', 'el diálogo del archivo', gone=True)
    click(form, PRELIMINAR)
    end = time.time() + WAIT
    while time.time() < end:
        if visible('^Nota - '):
            key('Return')
        elif os.path.exists(target):
            try:
                rows = xlsx_contracts(target)
            except (zipfile.BadZipFile, KeyError, OSError):
                rows = None  # still being written
            if rows is not None:
                wait_window('^(?!Varuno - Reporte Nivel de Endeudamiento$)', 'las ventanas de la corrida', gone=True)
                return rows
        time.sleep(0.2)
    fail('no se escribió %s' % target)


def start_host(env, log_name):
    """varuno-host on the database env names, its form maximised and logged in."""
    log = open(os.path.join(env['HOME'], log_name), 'w')
    host = subprocess.Popen([HOST], env=env, stdout=log, stderr=subprocess.STDOUT)
    form = wait_window('^Varuno - Reporte Nivel de Endeudamiento$', 'la ventana del anfitrión')
    end = time.time() + WAIT
    while int(re.search(r'Width: (\d+)', subprocess.run(['xwininfo', '-id', form], capture_output=True,
                                                       text=True, env=env).stdout).group(1)) < 1200:
        if time.time() > end:
            fail('el gestor de ventanas no maximizó la forma')
        time.sleep(0.1)
    time.sleep(2)  # the form logs in and fills its lists when first shown
    return host, form


def stop(proc):
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()


def month(first):
    """The first and last day of first's month."""
    return first, (first.replace(day=28) + datetime.timedelta(days=4)).replace(day=1) - datetime.timedelta(days=1)


def certificate_from_row(form):
    """The grid's context menu on a row certifies its contract for the period
    just run, after the instalment typed into the question, in a preview of
    its own. A contract without income in the period is refused with a
    message; then the next row is tried."""
    for row in range(8):
        click(form, (FILA_GRILLA[0], FILA_GRILLA[1] + row * ALTO_FILA))
        x('click', '3')
        time.sleep(0.5)
        key('Down', 'Return')  # the menu's one entry
        wait_window('^Certificado de capacidad$', 'la pregunta de la cuota')
        type_text('100000')
        key('Return')
        wait_window('^Certificado de capacidad$', 'la pregunta de la cuota', gone=True)
        other = wait_window('^(?!Varuno - Reporte Nivel de Endeudamiento$)', 'el certificado o su rechazo')
        if title(other).startswith('Vista previa - Certificado'):
            key('Escape')
            wait_window('^Vista previa - Certificado', 'la vista previa del certificado', gone=True)
            print('certificado desde la fila %d de la grilla' % (row + 1))
            return
        key('Return')  # the refusal's message box
        wait_window('^' + re.escape(title(other)) + '$', 'el mensaje del rechazo', gone=True)
    fail('ninguna de las primeras filas de la grilla dio un certificado')


def demo_session(env):
    """The demo company: calendar, selection, a preview of the last month and
    one listing per period; the second period's rows are computed anew."""
    host, form = start_host(env, 'host-demo.log')
    try:
        # The calendar in Spanish, then cancelled with its cross (Escape).
        click(form, CALENDARIO_INICIAL)
        calendar = wait_window('^Varuno Calendario$', 'el calendario')
        time.sleep(0.5)
        capture(calendar, 'anfitrion-calendario.png')
        key('Escape')
        wait_window('^Varuno Calendario$', 'el calendario', gone=True)

        select_all()

        # The last month of the history the host seeded, typed into the form.
        last_month = month((datetime.date.today().replace(day=1) - datetime.timedelta(days=1)).replace(day=1))
        type_period(form, *last_month)
        capture(form, 'anfitrion-forma.png')
        click(form, PRELIMINAR)
        finish_run('el aviso del fin del reporte')
        preview = wait_window('^Vista previa - ', 'la vista previa')
        m = re.search(r'Página 1 de (\d+)', title(preview))
        if not m:
            fail('el título de la vista previa no dice la página: «%s»' % title(preview))
        pages = int(m.group(1))
        if pages < 2:
            fail('la vista previa tiene %d páginas' % pages)
        key('Escape')
        if visible('^Vista previa - '):
            x('windowclose', preview, check=False)
        wait_window('^Vista previa - ', 'la vista previa', gone=True)
        certificate_from_row(form)

        # The same period as a listing, then a period two years before the
        # history: no income, so every row must change.
        click(form, LISTADO_EXCEL)
        click(form, ABRIR_EXCEL)
        before = list_to(form, os.path.join(env['HOME'], 'listado-reciente.xlsx'))
        type_period(form, *month(last_month[0].replace(year=last_month[0].year - 2)))
        after = list_to(form, os.path.join(env['HOME'], 'listado-antiguo.xlsx'))
        for name, rows in (('del último mes', before), ('de hace dos años', after)):
            # One row per contract below the heading: as many as the pages.
            if len(rows) != pages:
                fail('el listado %s tiene %d filas de contratos para %d páginas' % (name, len(rows), pages))
        income = [float(r.get('G') or 0) for r in before]
        if not any(income):
            fail('el listado del último mes no tiene ingresos: ¿la historia de la demostración no llega al mes actual?')
        same = sum(1 for a, b in zip(before, after) if (a.get('G'), a.get('H')) == (b.get('G'), b.get('H')))
        if same == len(before):
            fail('el listado del periodo cambiado repite las filas del anterior')
        print('vista previa: %d páginas; listados: %d filas, %d iguales en ambos periodos' % (pages, len(after), same))
    finally:
        stop(host)


def progress_session(env, db):
    """A run of GRANDE contracts: the progress page's gauge leaves 0 while
    the run goes on. The display re-reads the server every ten seconds, a
    run this size may end sooner, so the user presses Actualizar too."""
    env = dict(env, VARUNO_EMBEDDED_DB='sqlite:' + db)
    host, form = start_host(env, 'host-grande.log')
    try:
        select_all(save=False)
        type_period(form, datetime.date(2026, 6, 1), datetime.date(2026, 6, 30))
        click(form, PRELIMINAR)
        end = time.time() + 4 * WAIT
        shown, filled, next_press, next_look = None, None, 0.0, 0.0
        while time.time() < end and not filled:
            shot = Shot(form)
            if on_progress_page(shot):
                shown = shown or shot
                if gauge_fill(shot) > 0:
                    filled = shot
                elif time.time() >= next_press:
                    # Each refresh holds the form for over a second: one press at a time.
                    x('mousemove', '--window', form, *ACTUALIZAR)
                    x('click', '1')
                    next_press = time.time() + 2
            elif shown:
                break  # the run ended and the form went back to its grid
            if time.time() >= next_look:
                if visible('^Nota - '):
                    break  # the run ended: the gauge keeps what it showed last
                next_look = time.time() + 0.5
        final = filled or (Shot(form) if shown else None)
        if not shown:
            fail('la página de progreso no apareció durante la corrida de %d contratos' % GRANDE)
        fill = gauge_fill(final) if on_progress_page(final) else 0
        if not fill:
            fail('la barra de progreso siguió en 0 durante la corrida de %d contratos' % GRANDE)
        capture(form, 'anfitrion-progreso.png', shot=final)
        print('progreso: barra al %d %% durante la corrida de %d contratos' % (round(fill * 100), GRANDE))
    finally:
        stop(host)


def start_display(work, procs):
    """Xvfb and the window manager, which gives the keyboard focus and a
    maximised form (the positions above); the display's name once the
    manager runs. A manager that cannot reach the display Xvfb announced
    (seen on a loaded machine) is tried again on a new one."""
    global DISPLAY
    for attempt in range(3):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x900x24',
                                 '-nolisten', 'tcp'], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as chosen:
            number = chosen.readline().strip()
        if not number:
            fail('Xvfb no arrancó')
        DISPLAY = ':' + number
        env = dict(os.environ, DISPLAY=DISPLAY)
        wm_log = open(os.path.join(work, 'wm.log'), 'w')
        wm = subprocess.Popen(['matchbox-window-manager', '-use_titlebar', 'yes'], env=env,
                              stdin=subprocess.DEVNULL, stdout=wm_log, stderr=subprocess.STDOUT)
        procs.append(wm)
        end = time.time() + WAIT
        while wm.poll() is None and time.time() < end:
            if '_NET_SUPPORTING_WM_CHECK(WINDOW)' in subprocess.run(
                    ['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], capture_output=True, text=True, env=env).stdout:
                return DISPLAY
            time.sleep(0.1)
        wm_log.flush()
        message = open(wm_log.name).read().strip()
        stop(wm)
        stop(xvfb)
        print('el gestor de ventanas no arrancó en %s: %s' % (DISPLAY, message))
    fail('el gestor de ventanas no arrancó: ' + message)


def main():
    if not shutil.which('Xvfb'):
        print('OMITIDA: falta Xvfb (scripts/install lo instala)')
        return 0
    for tool in ('xdotool', 'xwd', 'xwininfo', 'xprop', 'matchbox-window-manager', NMQOLBA):
        if not shutil.which(tool):
            fail('falta %s: ejecute scripts/install' % tool)
    work = tempfile.mkdtemp(prefix='varuno-gui-')
    procs = []
    try:
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, 'datos'),
                   XDG_CONFIG_HOME=os.path.join(work, 'config'), XDG_RUNTIME_DIR=work,
                   HOME=work, LANG='C.UTF-8', LC_ALL='C.UTF-8')
        for name in ('QT_QPA_PLATFORM', 'VARUNO_EMBEDDED_DB', 'VARUNO_PASSWORD'):
            env.pop(name, None)
        # The large company is seeded while the demo session runs; its user
        # logs in with the password the seed was given.
        big = os.path.join(work, 'grande.db')
        seed_log = open(os.path.join(work, 'seed.log'), 'w')
        seed = subprocess.Popen([NMQOLBA, 'seed', '--db', 'sqlite:' + big, '--contracts', str(GRANDE),
                                 '--months', '1', '--hasta', '2026-06'],
                                env=dict(env, VARUNO_PASSWORD=CLAVE_GRANDE), stdin=subprocess.DEVNULL,
                                stdout=seed_log, stderr=subprocess.STDOUT)
        procs.append(seed)
        env['DISPLAY'] = start_display(work, procs)

        demo_session(env)
        try:
            seeded = seed.wait(4 * WAIT)
        except subprocess.TimeoutExpired:
            seeded = None
        if seeded != 0:
            seed_log.flush()
            fail('nmqolba seed no sembró la empresa grande: ' + open(seed_log.name).read().strip())
        progress_session(dict(env, VARUNO_PASSWORD=CLAVE_GRANDE), big)
        print('2 passed, 0 failed')
        return 0
    finally:
        for p in reversed(procs):
            stop(p)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
